#pragma once
// Small helpers the test programs share.
#include <string>
#include <string_view>


namespace testsupport {

// A fresh temporary directory that is the current directory while the object lives.
struct ScopedTempDir {
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  std::string path;
  std::string previous;
};

void WriteFileBytes(const std::string& path, std::string_view bytes);
std::string ReadFileBytes(const std::string& path);
bool PathExists(const std::string& path);

// Runs a shell command line; returns its exit status (or -1), stdout and stderr captured.
struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};
CommandResult RunCommand(const std::string& commandLine);

// The built program of that name (browse, debuglog, vidprobe, quillet).
std::string ProgramPath(const std::string& name);

// Copies the sample trace, its configuration and the sample description database the build
// made into the directory.
void CopySamples(const std::string& directory);

}  // namespace testsupport
