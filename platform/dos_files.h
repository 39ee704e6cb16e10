#pragma once
// DOS-shaped file services. Every call leaves its result in IoResult(); opening never ends the
// program, but a read, seek or write error on an open file does (FatalIoError) unless the open
// asked for its errors to be returned, as for a dump file whose writer shows its own error
// windows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What a read, seek or write error on an opened file does: end the program (Fatal), or stay in
// IoResult() and the call's result for a caller that tells it itself (Returned).
enum class IoErrors : std::uint8_t { Fatal, Returned };

struct DosFile {
  int fd = -1;
  int printerPid = -1;       // the spooler process when the file is the printer device
  bool checkIo = true;       // errors after opening are fatal; every open sets it from its IoErrors
  std::uint64_t openSerial = 0;  // new for every successful open: tells a reopened file from the old one
  std::string name;          // as the program gave it
  // Why the last open was refused where the system says more than the DOS code can ("not a
  // regular file" for a pipe or device, a loop of links); empty otherwise.
  std::string_view refusal;
  // Text line reading keeps a small buffer.
  std::string lineBuffer;
  std::size_t linePos = 0;
  bool atEof = false;
};

int IoResult();          // result of the last file operation, then reset to 0
void ClearIoResult();
void SetIoResult(int code);  // for services built on these that fail before any file is open

// Each open starts a new file record and gives it the errors argument.
bool FileOpenRead(DosFile& f, std::string_view name, IoErrors errors = IoErrors::Fatal);       // read-only
bool FileOpenReadWrite(DosFile& f, std::string_view name, IoErrors errors = IoErrors::Fatal);  // existing file
// Create or truncate, read and write; PRN is the printer.
bool FileCreate(DosFile& f, std::string_view name, IoErrors errors = IoErrors::Fatal);
// Create only if no such name exists (never through a link).
bool FileCreateNew(DosFile& f, std::string_view name, IoErrors errors = IoErrors::Fatal);
// Create or truncate a file of a fixed name in a directory others may write to: a symbolic link
// at the name is refused, not followed, and so is anything but a regular file of one link, so
// that nobody can turn the name onto another file (access denied). Never the printer.
bool FileCreateNoFollow(DosFile& f, std::string_view name, IoErrors errors = IoErrors::Fatal);
// The phrase for code after f failed to open: its refusal where there is one, else the code's own.
std::string_view FileOpenErrorPhrase(const DosFile& f, int code);
// The program's standard input (0) to read from, or its standard output (1) or standard error (2)
// handle to write to, for a program that runs in a script; closing it leaves the handle itself
// open.
enum class StandardHandle { Input = 0, Output = 1, Error = 2 };
bool FileOpenStandardHandle(DosFile& f, StandardHandle handle, IoErrors errors = IoErrors::Fatal);
bool FileIsOpen(const DosFile& f);
void FileClose(DosFile& f);
// Whether the name opens for reading; leaves no I/O result behind.
bool FileExists(std::string_view name);
bool FileErase(std::string_view name);
bool FileRename(std::string_view from, std::string_view to);

bool FileSeek(DosFile& f, std::int64_t position);
std::int64_t FilePosition(DosFile& f);
std::int64_t FileSize(DosFile& f);
bool FileEof(DosFile& f);

// Block transfer; the counts moved are returned in got / written.
bool FileBlockRead(DosFile& f, void* buffer, std::size_t count, std::size_t& got);
bool FileBlockWrite(DosFile& f, const void* buffer, std::size_t count, std::size_t& written);

// One read of what has arrived, for a pipe or a terminal that is read as it comes: got is 0
// only at the end of the input.
bool FileReadSome(DosFile& f, void* buffer, std::size_t count, std::size_t& got);

// A read at a position that leaves the file's position and the I/O result alone, so that several
// threads may read one open file at once. An error is returned in code, not reported:
// FileReportError does that afterwards on the program's own thread.
bool FileReadAt(const DosFile& f, std::int64_t position, void* buffer, std::size_t count, std::size_t& got,
                int& code);
void FileReportError(DosFile& f, int code);  // as a failed read of f would (fatal unless its errors are returned)

// Text lines end CR LF; reading also accepts a lone LF or CR and drops the terminator. A line
// longer than maxLength keeps its first maxLength characters and the rest of it is skipped, so
// that a file without line ends costs no more memory than a short line.
bool FileReadLine(DosFile& f, std::string& line, std::size_t maxLength);
bool FileWriteText(DosFile& f, std::string_view text);
bool FileWriteLine(DosFile& f, std::string_view text);  // text + CR LF

// Test hooks: make writes to files whose resolved name ends in suffix fail with an error code,
// or stop short (a full disk) after a number of bytes. An empty suffix removes the fault.
struct WriteFault {
  std::string nameSuffix;
  int errorCode = 0;               // when non-zero: every write fails with it
  std::int64_t shortAfter = -1;    // when >= 0: writes stop moving bytes after this many
};
void SetWriteFault(const WriteFault& fault);

// The printer device sends its bytes to this command's standard input (default "lp");
// tests point it at a script. When it cannot be started, opening PRN fails.
void SetPrinterCommand(std::string_view command);

}  // namespace platform
