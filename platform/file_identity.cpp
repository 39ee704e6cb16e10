#include "platform/file_identity.h"

#include <sys/stat.h>

namespace platform {

bool SameFile(const DosFile& a, const DosFile& b) {
  struct stat first, second;
  if (!FileIsOpen(a) || !FileIsOpen(b) || fstat(a.fd, &first) != 0 || fstat(b.fd, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform
