#include "platform/replace_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "platform/dos_names.h"
#include "platform/exit_signals.h"
#include "platform/io_result.h"

namespace platform {
namespace {

// The fresh files being written, in fixed buffers so that a signal handler can remove them.
constexpr int MaxLive = 16;   // a description database replaces nine files at once
char livePaths[MaxLive][PATH_MAX] = {};

void RemoveLive() {
  for (auto& path : livePaths) {
    if (path[0] != '\0') unlink(path);
    path[0] = '\0';
  }
}

bool AddLive(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  AddExitCleanup(RemoveLive);
  AddEmergencyCleanup(RemoveLive);
  for (auto& slot : livePaths) {
    if (slot[0] == '\0') {
      std::memcpy(slot, path.c_str(), path.size() + 1);
      return true;
    }
  }
  return false;
}

void DropLive(const std::string& path) {
  for (auto& slot : livePaths)
    if (path == slot) slot[0] = '\0';
}

bool Fail(int code) {
  SetIoResult(code);
  return false;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

// Follows the chain of symbolic links to the file that would be written through it (which
// need not exist yet). False after too many links.
bool EndOfLinks(std::string path, std::string& end) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      end = path;
      return true;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return false;
    link.resize(static_cast<std::size_t>(n));
    path = !link.empty() && link[0] == '/' ? link : DirectoryOf(path) + link;
  }
  return false;
}

bool OpenStraight(FileReplacement& r, DosFile& file, const std::string& path, bool fifo) {
  // Nobody reading a pipe would leave the bytes in it when it closes: that is a failure.
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
  if (fd < 0) {
    r.noReader = fifo && errno == ENXIO;
    return Fail(r.noReader ? IoDeviceWriteFault : IoCodeFromErrno(errno));
  }
  if (fifo) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);  // a reader that goes away must give a write error, not end us
  }
  file.fd = fd;
  return true;
}

}  // namespace

std::string FreshNameBeside(const std::string& target) {
  std::size_t slash = target.rfind('/');
  std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  static std::mt19937_64 generator{std::random_device{}()};
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "~%016llX.", static_cast<unsigned long long>(generator()));
  constexpr std::size_t LongestName = 255;
  const std::size_t prefixLength = std::strlen(prefix);
  if (prefixLength + base.size() > LongestName) base.resize(LongestName - prefixLength);
  return directory + prefix + base;
}

std::string ReplaceFailureText(const FileReplacement& r, int code) {
  if (r.noReader) return "no process reads the pipe";
  return std::string(IoErrorPhrase(code));
}

bool BeginReplace(FileReplacement& r, DosFile& file, std::string_view name) {
  if (FileIsOpen(file)) FileClose(file);
  r = FileReplacement{};
  file = DosFile{};
  file.checkIo = false;
  file.name = std::string(name);
  if (name.empty()) return Fail(IoFileNotFound);
  if (IsPrinterName(name)) return FileCreate(file, name, IoErrors::Returned);
  if (!EndOfLinks(ResolveDosPath(name), r.target)) return Fail(IoPathNotFound);

  struct stat old;
  const bool exists = stat(r.target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Fail(IoCodeFromErrno(errno));
  if (exists && S_ISDIR(old.st_mode)) return Fail(IoAccessDenied);
  if (exists && !S_ISREG(old.st_mode)) return OpenStraight(r, file, r.target, S_ISFIFO(old.st_mode));
  // A write-protected file would refuse being opened for writing; the rename would not.
  if (exists && (!(old.st_mode & S_IWUSR) || access(r.target.c_str(), W_OK) != 0)) return Fail(IoAccessDenied);

  CatchExitSignals();
  HeldSignals held;
  HoldExitSignals(held);
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    r.fresh = FreshNameBeside(r.target);
    fd = open(r.fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  const int openError = errno;
  const bool recorded = fd >= 0 && AddLive(r.fresh);
  if (fd >= 0 && !recorded) {
    close(fd);
    unlink(r.fresh.c_str());
  }
  ReleaseExitSignals(held);
  if (!recorded) {
    const int code = fd >= 0 ? IoTooManyOpenFiles : IoCodeFromErrno(openError);
    r.fresh.clear();
    return Fail(code == IoFileNotFound ? IoPathNotFound : code);
  }
  if (exists) {
    // The owner first: a change of owner clears the set-user and set-group bits.
    bool sameOwner = fchown(fd, old.st_uid, old.st_gid) == 0;
    if (!sameOwner) {
      static_cast<void>(fchown(fd, static_cast<uid_t>(-1), old.st_gid));
    }
    struct stat now;
    if (fstat(fd, &now) == 0) sameOwner = now.st_uid == old.st_uid && now.st_gid == old.st_gid;
    // Set-id bits are kept only on a file that keeps its owner and group.
    fchmod(fd, old.st_mode & (sameOwner ? 07777 : 0777));
  }
  file.fd = fd;
  ClearIoResult();
  return true;
}

bool CompleteReplace(FileReplacement& r, DosFile& file) {
  if (!FileIsOpen(file)) {
    AbandonReplace(r, file);
    return Fail(IoFileNotOpen);
  }
  // A full disk may show only when the data reaches it.
  const bool synced = r.fresh.empty() || fsync(file.fd) == 0 || errno == EINVAL;
  FileClose(file);
  int code = IoResult();
  if (code == IoOk && !synced) code = IoDiskWriteError;
  if (code != IoOk) {
    AbandonReplace(r, file);
    return Fail(code);
  }
  ClearIoResult();
  return true;
}

bool CommitReplace(FileReplacement& r) {
  if (!r.fresh.empty() && rename(r.fresh.c_str(), r.target.c_str()) != 0) {
    const int code = IoCodeFromErrno(errno);
    DosFile closed;
    AbandonReplace(r, closed);
    return Fail(code);
  }
  DropLive(r.fresh);
  r.fresh.clear();
  ClearIoResult();
  return true;
}

namespace {
CommitStepHook commitStepHook = nullptr;
}  // namespace

void SetCommitStepHook(CommitStepHook hook) { commitStepHook = hook; }

bool CommitReplaceAll(FileReplacement* replacements, std::size_t count, std::size_t& failed) {
  CatchExitSignals();
  HeldSignals held;
  HoldExitSignals(held);
  bool ok = true;
  for (std::size_t i = 0; i < count && ok; ++i) {
    if (i > 0 && commitStepHook) commitStepHook(i);
    if (!CommitReplace(replacements[i])) {
      const int code = IoResult();
      failed = i;
      DosFile closed;
      for (std::size_t j = i + 1; j < count; ++j) AbandonReplace(replacements[j], closed);
      SetIoResult(code);
      ok = false;
    }
  }
  ReleaseExitSignals(held);
  return ok;
}

std::string ReplaceTargetKey(std::string_view name) {
  if (IsPrinterName(name)) return "printer:" + std::string(name);
  std::string path = ResolveDosPath(name), end;
  if (!EndOfLinks(path, end)) return "name:" + path;   // not replaceable: refused when begun
  struct stat st;
  if (stat(end.c_str(), &st) == 0)
    return "file:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  // Not there yet: the same name in the same directory, wherever that is written from.
  const std::size_t slash = end.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : end.substr(0, slash);
  const std::string base = slash == std::string::npos ? end : end.substr(slash + 1);
  std::unique_ptr<char, decltype(&std::free)> real(realpath(directory.c_str(), nullptr), &std::free);
  if (!real) return "name:" + end;
  return "new:" + std::string(real.get()) + "/" + base;
}

bool FinishReplace(FileReplacement& r, DosFile& file) { return CompleteReplace(r, file) && CommitReplace(r); }

void AbandonReplace(FileReplacement& r, DosFile& file) {
  if (FileIsOpen(file)) FileClose(file);
  if (!r.fresh.empty()) {
    unlink(r.fresh.c_str());
    DropLive(r.fresh);
    r.fresh.clear();
  }
  ClearIoResult();
}

}  // namespace platform
