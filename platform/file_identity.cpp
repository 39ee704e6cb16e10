/*
 * Compares files by device and inode number, which do not depend on the name or link that leads to
 * them.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

#include <string>

#include "platform/dos_names.h"

namespace platform {

bool SameFile(const DosFile& a, const DosFile& b) {
  struct stat first, second;
  if (!FileIsOpen(a) || !FileIsOpen(b) || fstat(a.fd, &first) != 0 || fstat(b.fd, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool NameNowNamesAnotherFile(const DosFile& file) {
  if (!FileIsOpen(file) || file.name.empty()) return false;
  // Resolved afresh on each call, and stat follows links, so a link turned to another file also
  // counts as a replacement.
  const std::string path = ResolveDosPath(file.name);
  struct stat open, named;
  if (fstat(file.fd, &open) != 0 || stat(path.c_str(), &named) != 0) return false;
  return open.st_dev != named.st_dev || open.st_ino != named.st_ino;
}

}  // namespace platform
