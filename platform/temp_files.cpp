#include "platform/temp_files.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// The path must survive the DOS name resolution of the file services unchanged.
bool UsableBase(std::string_view base) {
  return !base.empty() && base.front() == '/' && base.find_first_of("\\:") == std::string_view::npos;
}

}  // namespace

std::string CreatePrivateTempDir() {
  std::string base = "/tmp";
  if (const char* env = std::getenv("TMPDIR"); env && UsableBase(env)) base = env;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = (base == "/" ? "" : base) + "/quillet-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp creates the directory exclusively with mode 0700.
  if (!mkdtemp(buffer.data())) return {};
  return std::string(buffer.data());
}

bool RemovePrivateTempDir(std::string_view path) {
  std::string name(path);
  return !name.empty() && rmdir(name.c_str()) == 0;
}

}  // namespace platform
