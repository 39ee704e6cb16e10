#pragma once
// Runs part of a test in a forked child whose memory may grow only so far, so that code that
// holds a whole file fails there instead of taking the machine's memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>


namespace testsupport {

constexpr int OutOfMemoryStatus = 99;

// The child's address space may grow by headroom bytes beyond what it has when it starts (a
// sanitizer's reservations are already mapped by then). The result is what body returns,
// OutOfMemoryStatus when a std::bad_alloc reached it, 128 + the signal that ended the child.
inline int RunWithMemoryHeadroom(std::uint64_t headroom, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1) _exit(98);
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(97);
    int status = 0;
    try {
      status = body();
    } catch (const std::bad_alloc&) {
      status = OutOfMemoryStatus;
    }
    _exit(status);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file of before, then a hole of holeSize bytes (NUL bytes that take no disk), then after.
inline bool WriteSparseFile(const std::string& path, std::string_view before, std::uint64_t holeSize,
                            std::string_view after) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const auto at = static_cast<off_t>(before.size() + holeSize);
  bool ok = write(fd, before.data(), before.size()) == static_cast<ssize_t>(before.size()) &&
            pwrite(fd, after.data(), after.size(), at) == static_cast<ssize_t>(after.size()) &&
            ftruncate(fd, at + static_cast<off_t>(after.size())) == 0;
  return close(fd) == 0 && ok;
}

}  // namespace testsupport
