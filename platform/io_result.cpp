/*
 * Translates between errno values, DOS-style codes and their phrases, and carries out the ordered
 * teardown before a program ends on a fatal I/O error. FatalIoError offers the error to an
 * installed handler first, then runs the shutdown, and only then builds and prints its message, so
 * the text lands on the terminal as the shutdown left it. The cleanups and the hook are kept in
 * file-level state that the shutdown empties as it goes.
 */
#include "platform/io_result.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal_charset.h"

namespace platform {

namespace {

struct CodePhrase {
  int code;
  std::string_view phrase;
};

// Every phrase of a code the system or the run-time gives; the warning windows show them too.
constexpr CodePhrase IoPhrases[] = {
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "No more files"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Bad drive request struct length"},
    {152, "Drive not ready"},
    {154, "CRC error in data"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector Not Found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream registration error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
    {215, "Arithmetic overflow error"},
    {216, "General Protection fault"},
};

}  // namespace

// The search is linear over the table. An unlisted code such as 7 gives an empty view, which
// FatalIoError turns into a message without a phrase. The views point at string literals, so a
// caller may keep one.
std::string_view IoErrorPhrase(int code) {
  for (const CodePhrase& p : IoPhrases)
    if (p.code == code) return p.phrase;
  return {};
}

int IoCodeFromErrno(int err) {
  switch (err) {
    case 0: return IoOk;
    case ENOENT: return IoFileNotFound;
    case ENOTDIR: return IoPathNotFound;
    case ENAMETOOLONG: case ELOOP: return IoPathNotFound;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case ETXTBSY: return IoAccessDenied;
    // The enum has no name for 150, but the phrase table knows it as a write-protected disk.
    case EROFS: return 150;
    case EMFILE: case ENFILE: return IoTooManyOpenFiles;
    case EBADF: return IoInvalidHandle;
    case ENOSPC: case EDQUOT: return IoDiskWriteError;
    case ESPIPE: case EINVAL: return IoDiskSeekError;
    case EIO: return IoDiskReadError;
    // An errno not listed above still becomes an error, so a failure can't come back as IoOk.
    default: return IoDiskReadError;
  }
}

namespace {
FatalIoHandler fatalHandler = nullptr;
ShutdownHook shutdownHook = nullptr;
constexpr int MaxCleanups = 8;
// Only the first cleanupCount entries are valid. The fixed array means registering needs no
// allocation.
ExitCleanup cleanups[MaxCleanups] = {};
int cleanupCount = 0;
}  // namespace

void AddExitCleanup(ExitCleanup cleanup) {
  for (int i = 0; i < cleanupCount; ++i)
    if (cleanups[i] == cleanup) return;
  // With eight cleanups already held, a further one is not recorded.
  if (cleanupCount < MaxCleanups) cleanups[cleanupCount++] = cleanup;
}

void SetFatalIoHandler(FatalIoHandler handler) { fatalHandler = handler; }
void SetShutdownHook(ShutdownHook hook) { shutdownHook = hook; }

void RunShutdownHook() {
  int n = cleanupCount;
  // Reset before the first cleanup runs: if one of them comes back here, say through FatalIoError,
  // the list looks empty and no cleanup runs twice.
  cleanupCount = 0;
  for (int i = 0; i < n; ++i) cleanups[i]();
  ShutdownHook hook = shutdownHook;
  shutdownHook = nullptr;  // once only, whichever way out comes first
  if (hook) hook();
}

void FatalIoError(int code, std::string_view fileName) {
  // A handler that throws leaves from here, before any shutdown; one that returns lets the normal
  // ending go on.
  if (fatalHandler) fatalHandler(code, fileName);
  RunShutdownHook();
  std::string phrase(IoErrorPhrase(code));
  // A name may hold control bytes; on a terminal they would act instead of being read. A
  // terminal that is not in UTF-8 mode gets no byte above 7Fh either.
  std::string name;
  const bool utf8 = TerminalTakesUtf8();
  for (char c : fileName) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) AppendTerminalGlyph(name, byte);
    else if (byte >= 0x80 && !utf8) name += '?';
    else name += c;
  }
  // Code 2 with the name A.TXT prints "Runtime error 2: File not found on file A.TXT"; an empty
  // phrase or name drops out together with its separator.
  std::fprintf(stderr, "Runtime error %d%s%s%s%s\n", code, phrase.empty() ? "" : ": ", phrase.c_str(),
               name.empty() ? "" : " on file ", name.c_str());
  std::fflush(stderr);
  // An exit status keeps only eight bits, so a code such as 256 would read as success and becomes
  // 1 instead. _Exit runs no atexit handlers or static destructors, which is why the shutdown and
  // the flush are done by hand above.
  std::_Exit(code & 0xFF ? code & 0xFF : 1);
}

}  // namespace platform
