#include "platform/temp_files.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "platform/io_result.h"

namespace platform {

namespace {

// The path must survive the DOS name resolution of the file services unchanged.
bool UsableBase(std::string_view base) {
  return !base.empty() && base.front() == '/' && base.find_first_of("\\:") == std::string_view::npos;
}

std::set<std::string>& Live() {
  static std::set<std::string> dirs;
  return dirs;
}

// A program that ends abnormally (a signal, a fatal I/O error) still takes its scratch files along.
void RemoveLiveDirs() {
  for (const std::string& dir : Live()) {
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
      }
      closedir(d);
    }
    rmdir(dir.c_str());
  }
  Live().clear();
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
  static bool registered = false;
  if (!registered) {
    AddExitCleanup(RemoveLiveDirs);
    registered = true;
  }
  Live().insert(buffer.data());
  return std::string(buffer.data());
}

bool RemovePrivateTempDir(std::string_view path) {
  std::string name(path);
  if (name.empty() || rmdir(name.c_str()) != 0) return false;
  Live().erase(name);
  return true;
}

}  // namespace platform
