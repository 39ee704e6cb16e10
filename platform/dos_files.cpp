/*
 * Gives DOS-style file operations on Linux descriptors, with a printer name leading to a spooler
 * process behind a pipe. An open resets the DosFile, checks what was opened and stores the
 * descriptor; the reads and writes then use that, and FileClose ends it. Most operations leave a
 * DOS code in a per-thread result that IoResult hands out and clears. Line reading fetches ahead
 * into a buffer in the DosFile, so the block reads, the position and the seek take that buffer
 * into account.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/dos_names.h"
#include "platform/io_result.h"

extern char** environ;

namespace platform {

namespace {

// The I/O result belongs to the thread that did the I/O, as errno does: conversions on two
// threads each see their own.
thread_local int lastResult = IoOk;
// Numbers the opens across threads; the first successful one gets 1.
std::atomic<std::uint64_t> openCount = 0;
// A fault to simulate: FileBlockWrite fails or stops early for files whose resolved path ends in
// nameSuffix. An empty suffix turns it off.
WriteFault writeFault;
std::string printerCommand = "lp";

// Common way out for failures: it stores the code first and returns false, so callers can return
// its result directly. The opens pass fatal as false and just report; reads, writes and seeks pass
// true, which reaches FatalIoError when the file has checkIo set.
bool Fail(DosFile& f, int code, bool fatal) {
  lastResult = code;
  if (fatal && f.checkIo) FatalIoError(code, f.name);
  return false;
}

bool FaultApplies(const DosFile& f) {
  if (writeFault.nameSuffix.empty()) return false;
  std::string resolved = ResolveDosPath(f.name);
  const std::string& s = writeFault.nameSuffix;
  // The length test comes first because the subtraction would wrap around for a path shorter than
  // the suffix.
  return resolved.size() >= s.size() && resolved.compare(resolved.size() - s.size(), s.size(), s) == 0;
}

// Looks for the command's first word before anything is started. The spooler runs through /bin/sh,
// which starts well enough even when the command does not exist, so a missing one would otherwise
// show up as late as the close.
bool CommandReachable(const std::string& command) {
  std::string first = command.substr(0, command.find_first_of(" \t"));
  if (first.empty()) return false;
  if (first.find('/') != std::string::npos) return access(first.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // With <= an empty last entry is still looked at: for "/bin:" the second round starts at 5, the
  // length, and the empty entry means the current directory.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    if (access((dir + "/" + first).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool OpenPrinter(DosFile& f) {
  if (!CommandReachable(printerCommand)) return Fail(f, IoDriveNotReady, false);
  int fds[2];
  // Close-on-exec keeps the child from inheriting the pipe's ends beyond the copy made as its
  // standard input. If it held the write end too, it would never see the end of the data.
  if (pipe2(fds, O_CLOEXEC) != 0) return Fail(f, IoDriveNotReady, false);
  signal(SIGPIPE, SIG_IGN);  // a spooler that dies must give a write error, not end us
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // Its messages would land on the full-screen display, over cells the drawing believes unchanged.
  int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devnull >= 0) {
    posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
  }
  // A session of its own has no controlling terminal: the spooler cannot open /dev/tty and
  // write over the screen, nor get the terminal's signals.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::string cmd = printerCommand;
  char shell[] = "/bin/sh", dashC[] = "-c";
  char* argv[] = {shell, dashC, cmd.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (devnull >= 0) close(devnull);
  // The parent drops its read end so that the spooler holds the last one; once the spooler is
  // gone, a write fails instead of filling a pipe nobody reads.
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return Fail(f, IoDriveNotReady, false);
  }
  f.fd = fds[1];
  // A positive printerPid marks the file as a printer: FileClose waits for that process, and write
  // errors get the device code.
  f.printerPid = pid;
  return true;
}

constexpr std::string_view NotRegular = "not a regular file";
constexpr std::string_view LinkLoop = "Too many levels of symbolic links";

// Starts an open of f under name; the path to open, or empty when the name is empty.
std::string BeginOpen(DosFile& f, std::string_view name, IoErrors errors) {
  // An open file is closed first, or its descriptor would be lost in the reset. The reset also
  // wipes f.name before name is copied, so name must not be a view of it.
  if (FileIsOpen(f)) FileClose(f);
  f = DosFile{};
  f.checkIo = errors == IoErrors::Fatal;
  f.name = std::string(name);
  return name.empty() ? std::string() : ResolveDosPath(name);
}

bool OpenFailed(DosFile& f, const std::string& path, int err) {
  int code = IoCodeFromErrno(err);
  if (err == ELOOP) f.refusal = LinkLoop;  // DOS has no links: its nearest code says too little
  // DOS tells a missing directory from a missing file.
  std::size_t slash = path.rfind('/');
  struct stat dirSt;
  // For /data/x/a.txt a missing /data/x turns the code into path not found. A file directly under
  // the root is left out, as the root exists.
  if (code == IoFileNotFound && slash != std::string::npos && slash > 0 &&
      stat(path.substr(0, slash).c_str(), &dirSt) != 0)
    code = IoPathNotFound;
  return Fail(f, code, false);
}

// Takes over fd and closes it. An empty reason makes FileOpenErrorPhrase fall back to the general
// phrase for the code.
bool Refused(DosFile& f, int fd, std::string_view why) {
  close(fd);
  f.refusal = why;
  return Fail(f, IoAccessDenied, false);
}

bool Opened(DosFile& f, int fd) {
  f.fd = fd;
  f.openSerial = ++openCount;
  lastResult = IoOk;
  return true;
}

bool OpenWith(DosFile& f, std::string_view name, int flags, IoErrors errors) {
  const std::string path = BeginOpen(f, name, errors);
  // An empty path means an empty name here, and nothing has been opened yet.
  if (path.empty()) return Fail(f, IoFileNotFound, false);
  // Opening a pipe for reading would wait for a writer; it is refused below anyway.
  const bool reading = (flags & O_CREAT) == 0;
  int fd = open(path.c_str(), flags | O_CLOEXEC | (reading ? O_NONBLOCK : 0), 0666);
  if (fd < 0) return OpenFailed(f, path, errno);
  struct stat st;
  // The open of a directory for reading succeeds on Linux, so it has to be refused afterwards.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return Refused(f, fd, {});
  // Only plain files are files here: a device or pipe has no size and may never end, so the
  // whole of it would be read into memory.
  if (reading && !S_ISREG(st.st_mode)) return Refused(f, fd, NotRegular);
  // O_NONBLOCK was wanted for the open alone; the later reads expect a blocking descriptor.
  if (reading) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Opened(f, fd);
}

bool RequireOpen(DosFile& f) {
  if (FileIsOpen(f)) return true;
  return Fail(f, IoFileNotOpen, true);
}

// Enough to skip the rest of a long line in few reads.
constexpr std::size_t LineChunk = 1 << 16;

// Refills the line buffer; false after a read error (fatal unless checkIo is off).
bool FillLineBuffer(DosFile& f, std::size_t count) {
  // Replaces the whole buffer, so it may be called only when linePos has reached its end; unread
  // bytes would be lost. The size is cut to what was really read, and a read of zero bytes sets
  // atEof.
  f.lineBuffer.resize(count);
  ssize_t n;
  do n = read(f.fd, f.lineBuffer.data(), count);
  while (n < 0 && errno == EINTR);
  f.lineBuffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  f.linePos = 0;
  if (n < 0) return Fail(f, IoDiskReadError, true);
  if (n == 0) f.atEof = true;
  return true;
}

}  // namespace

// Reading the result clears it, so a second call in a row gives IoOk. A caller that needs the code
// twice must keep it.
int IoResult() {
  int r = lastResult;
  lastResult = IoOk;
  return r;
}
void ClearIoResult() { lastResult = IoOk; }
void SetIoResult(int code) { lastResult = code; }

bool FileOpenRead(DosFile& f, std::string_view name, IoErrors errors) { return OpenWith(f, name, O_RDONLY, errors); }
bool FileOpenReadWrite(DosFile& f, std::string_view name, IoErrors errors) {
  return OpenWith(f, name, O_RDWR, errors);
}

bool FileCreate(DosFile& f, std::string_view name, IoErrors errors) {
  // Tested on the name as given, before it is resolved as a path, so a printer name never creates
  // a file on disk.
  if (IsPrinterName(name)) {
    if (FileIsOpen(f)) FileClose(f);
    f = DosFile{};
    f.checkIo = errors == IoErrors::Fatal;
    f.name = std::string(name);
    if (!OpenPrinter(f)) return false;
    f.openSerial = ++openCount;
    lastResult = IoOk;
    return true;
  }
  return OpenWith(f, name, O_RDWR | O_CREAT | O_TRUNC, errors);
}

bool FileCreateNew(DosFile& f, std::string_view name, IoErrors errors) {
  // O_EXCL makes the open fail when the name exists in any form, even as a link to nothing, so no
  // existing file is emptied.
  return OpenWith(f, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, errors);
}

bool FileCreateNoFollow(DosFile& f, std::string_view name, IoErrors errors) {
  const std::string path = BeginOpen(f, name, errors);
  if (path.empty()) return Fail(f, IoFileNotFound, false);
  // Truncated only once it is known to be the file itself; a pipe planted there must not block.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    struct stat linkSt;
    // ELOOP can also come from a loop among the directories of the path. lstat tells the cases
    // apart: if the last name is itself a link, the reason given is the link.
    if (err == ELOOP && lstat(path.c_str(), &linkSt) == 0 && S_ISLNK(linkSt.st_mode)) {
      f.refusal = "a symbolic link";
      return Fail(f, IoAccessDenied, false);
    }
    return OpenFailed(f, path, err);
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return Refused(f, fd, {});
  if (!S_ISREG(st.st_mode)) return Refused(f, fd, NotRegular);
  // The same file is reachable under another name, and truncating it would empty it there too.
  if (st.st_nlink > 1) return Refused(f, fd, "a file of several links");
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (ftruncate(fd, 0) != 0) {
    // Saved first, as close may change errno.
    const int err = errno;
    close(fd);
    return Fail(f, IoCodeFromErrno(err), false);
  }
  return Opened(f, fd);
}

// True when the name can be opened for reading as a plain file, so a directory or an unreadable
// file counts as absent. The probe also clears any I/O result still waiting, so fetch that before
// calling.
bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  DosFile file;
  const bool opened = FileOpenRead(file, name);
  if (opened) FileClose(file);
  ClearIoResult();
  return opened;
}

std::string_view FileOpenErrorPhrase(const DosFile& f, int code) {
  return f.refusal.empty() ? IoErrorPhrase(code) : f.refusal;
}

bool FileOpenStandardHandle(DosFile& f, StandardHandle handle, IoErrors errors) {
  if (FileIsOpen(f)) FileClose(f);
  f = DosFile{};
  f.checkIo = errors == IoErrors::Fatal;
  const int number = handle == StandardHandle::Input ? STDIN_FILENO
                     : handle == StandardHandle::Output ? STDOUT_FILENO : STDERR_FILENO;
  f.name = handle == StandardHandle::Input ? "standard input"
           : handle == StandardHandle::Output ? "standard output" : "standard error";
  // Works on a duplicate numbered 3 or higher: FileClose then closes the copy and leaves the
  // program's own standard stream open. No test for a plain file is made, so a pipe or terminal is
  // accepted here.
  const int fd = fcntl(number, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return Fail(f, IoInvalidHandle, false);
  f.fd = fd;
  f.openSerial = ++openCount;
  lastResult = IoOk;
  return true;
}

bool FileIsOpen(const DosFile& f) { return f.fd >= 0; }

void FileClose(DosFile& f) {
  int result = IoOk;
  // The close must come before the wait: it is what ends the spooler's input, and a spooler
  // reading to the end would otherwise never exit. An interrupted close is not repeated, since
  // Linux has released the descriptor by then.
  if (f.fd >= 0 && close(f.fd) != 0 && errno != EINTR) result = IoDiskWriteError;
  if (f.printerPid > 0) {
    RefreshScreen(true);  // a slow spooler may keep us here: the screen must say what runs
    // A spooler that took the bytes but then failed must not look like a printout.
    int status = 0;
    pid_t r;
    while ((r = waitpid(f.printerPid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A lost child, death by a signal or a non-zero exit status counts as a write fault and
    // replaces the result of the close.
    if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) result = IoDeviceWriteFault;
  }
  lastResult = result;
  f.fd = -1;
  f.printerPid = -1;
  f.lineBuffer.clear();
  f.linePos = 0;
  f.atEof = false;
}

bool FileErase(std::string_view name) {
  std::string path = ResolveDosPath(name);
  if (unlink(path.c_str()) != 0) {
    lastResult = IoCodeFromErrno(errno);
    return false;
  }
  lastResult = IoOk;
  return true;
}

bool FileRename(std::string_view from, std::string_view to) {
  std::string a = ResolveDosPath(from), b = ResolveDosPath(to);
  // Replacing a file is fine; replacing a device or pipe (a listing sent to /dev/null) is not.
  struct stat st;
  // lstat looks at the name itself, so a link there is replaced and its target stays untouched.
  // When the target name does not exist the test fails and the rename goes ahead.
  if (lstat(b.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    lastResult = IoAccessDenied;
    return false;
  }
  if (rename(a.c_str(), b.c_str()) != 0) {
    lastResult = IoCodeFromErrno(errno);
    return false;
  }
  lastResult = IoOk;
  return true;
}

bool FileSeek(DosFile& f, std::int64_t position) {
  if (!RequireOpen(f)) return false;
  // The buffered bytes belong to the old position and are dropped before the seek is tried; the
  // end mark goes too, so lines can be read again after the end.
  f.lineBuffer.clear();
  f.linePos = 0;
  f.atEof = false;
  if (position < 0 || lseek(f.fd, static_cast<off_t>(position), SEEK_SET) < 0) return Fail(f, IoDiskSeekError, true);
  lastResult = IoOk;
  return true;
}

std::int64_t FilePosition(DosFile& f) {
  if (!RequireOpen(f)) return 0;
  off_t p = lseek(f.fd, 0, SEEK_CUR);
  if (p < 0) return 0;
  // The descriptor is ahead of the reader by the unread part of the buffer: after one chunk of
  // 65536 bytes with 100 consumed, 65536 - 65436 = 100.
  return static_cast<std::int64_t>(p) - static_cast<std::int64_t>(f.lineBuffer.size() - f.linePos);
}

std::int64_t FileSize(DosFile& f) {
  if (!RequireOpen(f)) return 0;
  struct stat st;
  if (fstat(f.fd, &st) != 0) {
    Fail(f, IoDiskReadError, true);
    return 0;
  }
  lastResult = IoOk;
  return S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
}

bool FileEof(DosFile& f) {
  if (!RequireOpen(f)) return true;
  // Unread buffered bytes settle the question; otherwise the size is asked afresh, so a file that
  // has grown is no longer at its end.
  if (f.linePos < f.lineBuffer.size()) return false;
  return FilePosition(f) >= FileSize(f);
}

bool FileBlockRead(DosFile& f, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (!RequireOpen(f)) return false;
  RefreshScreen();
  auto* out = static_cast<char*>(buffer);
  // Bytes already buffered by line reading come first.
  while (got < count && f.linePos < f.lineBuffer.size()) out[got++] = f.lineBuffer[f.linePos++];
  // Reads on until the request is filled or the file ends, as one read may give less. A true
  // result with got below count therefore means the end of the file.
  while (got < count) {
    ssize_t n = read(f.fd, out + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(f, IoDiskReadError, true);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  lastResult = IoOk;
  return true;
}

bool FileReadSome(DosFile& f, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (!RequireOpen(f)) return false;
  auto* out = static_cast<char*>(buffer);
  while (got < count && f.linePos < f.lineBuffer.size()) out[got++] = f.lineBuffer[f.linePos++];
  // Unlike FileBlockRead this stops after the first read that brings something, so a pipe or
  // terminal gives what it has without waiting for the full count. A true result with got at 0
  // means the end, if count was not 0.
  while (got == 0 && count > 0) {
    const ssize_t n = read(f.fd, out, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(f, IoDiskReadError, true);
    }
    if (n == 0) break;
    got = static_cast<std::size_t>(n);
  }
  lastResult = IoOk;
  return true;
}

// Reads with pread, which leaves the file offset alone, and touches neither the line buffer nor
// the thread's I/O result. The code goes back through the parameter without a fatal stop;
// FileReportError can raise it afterwards.
bool FileReadAt(const DosFile& f, std::int64_t position, void* buffer, std::size_t count, std::size_t& got,
                int& code) {
  got = 0;
  code = IoOk;
  if (f.fd < 0) {
    code = IoFileNotOpen;
    return false;
  }
  if (position < 0) {
    code = IoDiskSeekError;
    return false;
  }
  auto* out = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = pread(f.fd, out + got, count - got, static_cast<off_t>(position) + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      code = IoDiskReadError;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void FileReportError(DosFile& f, int code) { Fail(f, code, true); }

// Writes at the descriptor's own offset. After FileReadLine that may lie beyond FilePosition, and
// a FileSeek brings the two together.
bool FileBlockWrite(DosFile& f, const void* buffer, std::size_t count, std::size_t& written) {
  written = 0;
  if (!RequireOpen(f)) return false;
  RefreshScreen();
  std::size_t allowed = count;
  if (FaultApplies(f)) {
    if (writeFault.errorCode != 0) return Fail(f, writeFault.errorCode, true);
    if (writeFault.shortAfter >= 0) {
      off_t pos = lseek(f.fd, 0, SEEK_CUR);
      // With shortAfter at 1000, the offset at 900 and 300 bytes to write, room is 100: 100 bytes
      // go out and the call still succeeds. A pipe has no offset and gets no room.
      std::int64_t room = pos < 0 ? 0 : writeFault.shortAfter - static_cast<std::int64_t>(pos);
      if (room < 0) room = 0;
      if (static_cast<std::int64_t>(allowed) > room) allowed = static_cast<std::size_t>(room);
    }
  }
  const auto* in = static_cast<const char*>(buffer);
  while (written < allowed) {
    ssize_t n = write(f.fd, in + written, allowed - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT) break;  // a full disk moves fewer bytes, as DOS reports it
      return Fail(f, f.printerPid > 0 ? IoDeviceWriteFault : IoDiskWriteError, true);
    }
    written += static_cast<std::size_t>(n);
  }
  lastResult = IoOk;
  // True does not mean that everything was written: a full disk also ends here, so callers must
  // compare written with count.
  return true;
}

// A line ends at LF, CR or CR LF, and the ending is not returned. False with a result of IoOk
// means the end of the file; an empty line gives true.
bool FileReadLine(DosFile& f, std::string& line, std::size_t maxLength) {
  line.clear();
  if (!RequireOpen(f)) return false;
  bool any = false;
  for (;;) {
    if (f.linePos >= f.lineBuffer.size()) {
      if (f.atEof) break;
      if (!FillLineBuffer(f, LineChunk)) return false;
      if (f.atEof) break;
    }
    any = true;
    const char* from = f.lineBuffer.data() + f.linePos;
    std::size_t count = f.lineBuffer.size() - f.linePos;
    // The second search covers just the part before the LF, so the earlier ending wins: in "ab",
    // CR, LF the LF cuts count to 3 and the CR then to 2.
    for (char end : {'\n', '\r'})
      if (const void* at = std::memchr(from, end, count))
        count = static_cast<std::size_t>(static_cast<const char*>(at) - from);
    if (line.size() < maxLength) line.append(from, std::min(count, maxLength - line.size()));
    // Moves past the whole piece, even what maxLength kept out of the line, so the excess does not
    // turn up as the next line.
    f.linePos += count;
    if (f.linePos >= f.lineBuffer.size()) continue;  // the line goes on in the next chunk
    const char end = f.lineBuffer[f.linePos++];
    if (end == '\r') {
      // A CR at the end of the buffer: the LF of a CR LF may follow in the file.
      if (f.linePos >= f.lineBuffer.size() && !f.atEof && !FillLineBuffer(f, 1)) return false;
      // If the byte after the CR is no LF it stays in the buffer and starts the next line.
      if (f.linePos < f.lineBuffer.size() && f.lineBuffer[f.linePos] == '\n') ++f.linePos;
    }
    break;
  }
  lastResult = IoOk;
  return any;
}

bool FileWriteText(DosFile& f, std::string_view text) {
  std::size_t written = 0;
  if (!FileBlockWrite(f, text.data(), text.size(), written)) return false;
  // Turns a short write, which FileBlockWrite reports as success, into an error.
  if (written < text.size()) return Fail(f, IoDiskWriteError, true);
  return true;
}

bool FileWriteLine(DosFile& f, std::string_view text) {
  // Text and line end are joined first, so they go to FileBlockWrite as one block.
  std::string s(text);
  s += "\r\n";
  return FileWriteText(f, s);
}

void SetWriteFault(const WriteFault& fault) { writeFault = fault; }
void SetPrinterCommand(std::string_view command) { printerCommand = std::string(command); }

}  // namespace platform
