#include "platform/io_result.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/terminal_charset.h"

namespace platform {

std::string_view IoErrorPhrase(int code) {
  switch (code) {
    case 1: return "Invalid function number";
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Invalid file handle";
    case 12: return "Invalid file access code";
    case 15: return "Invalid drive number";
    case 16: return "Cannot remove current directory";
    case 17: return "Cannot rename across drives";
    case 18: return "No more files";
    case 100: return "Disk read error";
    case 101: return "Disk write error";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Invalid numeric format";
    case 150: return "Disk is write-protected";
    case 151: return "Bad drive request struct length";
    case 152: return "Drive not ready";
    case 154: return "CRC error in data";
    case 156: return "Disk seek error";
    case 157: return "Unknown media type";
    case 158: return "Sector Not Found";
    case 159: return "Printer out of paper";
    case 160: return "Device write fault";
    case 161: return "Device read fault";
    case 162: return "Hardware failure";
    case 200: return "Division by zero";
    case 201: return "Range check error";
    case 202: return "Stack overflow error";
    case 203: return "Heap overflow error";
    case 204: return "Invalid pointer operation";
    case 205: return "Floating point overflow";
    case 206: return "Floating point underflow";
    case 207: return "Invalid floating point operation";
    case 208: return "Overlay manager not installed";
    case 209: return "Overlay file read error";
    case 210: return "Object not initialized";
    case 211: return "Call to abstract method";
    case 212: return "Stream registration error";
    case 213: return "Collection index out of range";
    case 214: return "Collection overflow error";
    case 215: return "Arithmetic overflow error";
    case 216: return "General Protection fault";
    default: return {};
  }
}

int IoCodeFromErrno(int err) {
  switch (err) {
    case 0: return IoOk;
    case ENOENT: return IoFileNotFound;
    case ENOTDIR: return IoPathNotFound;
    case ENAMETOOLONG: case ELOOP: return IoPathNotFound;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case ETXTBSY: return IoAccessDenied;
    case EROFS: return 150;
    case EMFILE: case ENFILE: return IoTooManyOpenFiles;
    case EBADF: return IoInvalidHandle;
    case ENOSPC: case EDQUOT: return IoDiskWriteError;
    case ESPIPE: case EINVAL: return IoDiskSeekError;
    case EIO: return IoDiskReadError;
    default: return IoDiskReadError;
  }
}

namespace {
FatalIoHandler fatalHandler = nullptr;
ShutdownHook shutdownHook = nullptr;
constexpr int MaxCleanups = 8;
ExitCleanup cleanups[MaxCleanups] = {};
int cleanupCount = 0;
}  // namespace

void AddExitCleanup(ExitCleanup cleanup) {
  for (int i = 0; i < cleanupCount; ++i)
    if (cleanups[i] == cleanup) return;
  if (cleanupCount < MaxCleanups) cleanups[cleanupCount++] = cleanup;
}

void SetFatalIoHandler(FatalIoHandler handler) { fatalHandler = handler; }
void SetShutdownHook(ShutdownHook hook) { shutdownHook = hook; }

void RunShutdownHook() {
  int n = cleanupCount;
  cleanupCount = 0;
  for (int i = 0; i < n; ++i) cleanups[i]();
  ShutdownHook hook = shutdownHook;
  shutdownHook = nullptr;  // once only, whichever way out comes first
  if (hook) hook();
}

void FatalIoError(int code, std::string_view fileName) {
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
  std::fprintf(stderr, "Runtime error %d%s%s%s%s\n", code, phrase.empty() ? "" : ": ", phrase.c_str(),
               name.empty() ? "" : " on file ", name.c_str());
  std::fflush(stderr);
  std::_Exit(code & 0xFF ? code & 0xFF : 1);
}

}  // namespace platform
