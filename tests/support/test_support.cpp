/*
 * Gives the tests a private working directory, byte-exact file access and a way to run a command
 * and collect its status and output. ScopedTempDir changes the working directory of the whole
 * process, so relative paths passed to the other helpers depend on it while it lives.
 */
#include "support/test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>


namespace testsupport {

// mkdtemp fills in the X characters in place, so path is copied only afterwards. The previous
// directory is saved before the move, for the destructor to return to.
ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillet-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
  previous = std::filesystem::current_path().string();
  std::filesystem::current_path(path);
}

// Leaves the directory before removing it. Errors go into ec, since a destructor must not throw.
ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  std::filesystem::current_path(previous, ec);
  // Make everything writable again so that tests of unwritable directories clean up.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path, ec);
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as an empty string, without an error.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Follows symbolic links, so a dangling link counts as absent.
bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

static std::string ReadAll(const std::string& path) {
  std::string s = ReadFileBytes(path);
  std::remove(path.c_str());
  return s;
}

CommandResult RunCommand(const std::string& commandLine) {
  char outName[] = "/tmp/quillet-out-XXXXXX";
  char errName[] = "/tmp/quillet-err-XXXXXX";
  int o = mkstemp(outName);
  int e = mkstemp(errName);
  if (o >= 0) close(o);
  if (e >= 0) close(e);
  // The parentheses make the redirections cover the whole command line, including lists such as
  // "ulimit ... && program".
  std::string full = "(" + commandLine + ") >" + outName + " 2>" + errName + " </dev/null";
  int rc = std::system(full.c_str());
  CommandResult r;
  // -1 means that the shell could not be started or was ended by a signal.
  r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
  r.out = ReadAll(outName);
  r.err = ReadAll(errName);
  return r;
}

std::string ProgramPath(const std::string& name) { return std::string(QUILLET_BIN_DIR) + "/" + name; }

// copy_file throws if the target exists, so the directory must not hold files of the same names.
void CopySamples(const std::string& directory) {
  const std::filesystem::path samples = std::filesystem::path(QUILLET_BIN_DIR).parent_path() / "samples";
  for (const auto& entry : std::filesystem::directory_iterator(samples))
    std::filesystem::copy_file(entry.path(), std::filesystem::path(directory) / entry.path().filename());
}

}  // namespace testsupport
