/*
 * Starts a fuzz target without a display, keeps its scratch files in one directory per process and
 * ends the run on a broken check. The file helpers take paths made by ScratchPath; a failed write
 * aborts through Fail, while reading or removing a missing file is tolerated.
 */
#include "fuzz/fuzz_support.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/exit_signals.h"
#include "platform/headless_backend.h"
#include "platform/temp_files.h"


namespace fuzzsupport {

void StartTarget() {
  platform::StartHeadless();
  // Must come before the loop below, which would otherwise have its defaults replaced by these
  // handlers.
  platform::CatchExitSignals();
  // libFuzzer leaves a signal alone that already has a handler.
  for (int signal : {SIGALRM, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGABRT}) std::signal(signal, SIG_DFL);
}

std::string ScratchPath(std::string_view fileName) {
  // The platform removes the directory when the process ends, however it ends.
  static const std::string directory = platform::CreatePrivateTempDir();
  // Without a directory the path would start at the root.
  if (directory.empty()) Fail("no scratch directory", __FILE__, __LINE__);
  return directory + "/" + std::string(fileName);
}

void WriteScratchFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open stays failed, so this one test covers opening too.
  if (!out) Fail("cannot write a scratch file", __FILE__, __LINE__);
}

std::string ReadScratchFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ScratchFileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

void RemoveScratchFile(const std::string& path) {
  // With an error code the call reports failure instead of throwing.
  std::error_code error;
  std::filesystem::remove(path, error);
}

void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed: %s at %s:%d\n", what, file, line);
  std::abort();
}

}  // namespace fuzzsupport
