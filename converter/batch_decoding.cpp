#include "converter/batch_decoding.h"

#include <string_view>

#include "browser/browse_file.h"
#include "browser/browser_variant.h"
#include "browser/line_index.h"
#include "converter/configuration.h"
#include "converter/conversion_driver.h"
#include "converter/description_database.h"
#include "converter/trace_reader.h"
#include "converter/warnings.h"
#include "converter/work_file.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/io_result.h"
#include "toolkit/text_conversions.h"

namespace {

platform::DosFile standardOutput;
platform::DosFile standardError;
std::string pending;                 // work-file text not yet written
constexpr std::size_t FlushSize = 1 << 16;

std::string traceName;               // as given, to name it in the warnings
ShortString traceFile;               // the name it is opened under
std::int64_t currentLine = 0;        // the line of the message being converted
bool warned = false;
std::string pendingHeading;          // --all: the line naming the message, before its first line

void Flush() {
  if (pending.empty()) return;
  platform::FileWriteText(standardOutput, pending);  // an error here is fatal in the platform
  pending.clear();
}

void EmitText(std::string_view text) {
  pending.append(text);
  pending.append("\r\n");
  if (pending.size() >= FlushSize) Flush();
}

void EmitHeading() {
  if (pendingHeading.empty()) return;
  EmitText(pendingHeading);
  pendingHeading.clear();
}

void SinkLine(std::string_view text) {
  EmitHeading();
  EmitText(text);
}

// A name or a text may hold control bytes; on a terminal they would act instead of being read.
std::string Printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

// "quillet: TRACE:LINE: text", or without the line when the text is about the whole trace.
void Tell(std::string_view text, bool withLine = true) {
  Flush();  // what was converted before the warning comes before it
  std::string told = "quillet: " + Printable(traceName) + ":";
  if (withLine) told += std::to_string(currentLine) + ":";
  told += " " + Printable(text) + "\n";
  platform::FileWriteText(standardError, told);
  warned = true;
}

void SinkWarning(int messageNumber, std::uint16_t code, const ShortString& text) {
  Tell(WarningAsOneLine(messageNumber, code, text));
}

// The console lines of a failure before any conversion (the configuration, the memory for the
// line index): the terminal would keep them on the screen; here they go to standard error.
void TellConsoleLines(bool withTrace) {
  const std::string& lines = platform::ConsoleTranscript();
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(start, end - start);
    if (withTrace) Tell(line, false);
    else platform::FileWriteText(standardError, "quillet: " + Printable(line) + "\n");
    start = end + 1;
  }
  platform::ClearConsoleTranscript();
  warned = true;
}

// The line index of the trace as the converter's browser builds it, so that line numbers are
// the ones the screen shows.
bool IndexTrace(LineIndex& index) {
  platform::DosFile file;
  if (!platform::FileOpenRead(file, traceFile.view())) {
    const int code = platform::IoResult();
    Tell("Unable to open file (" +
             std::string(platform::FileOpenErrorPhrase(file, code == 0 ? platform::IoFileNotFound : code)) + ")",
         false);
    return false;
  }
  bool built = CreateLineIndex(index, QuilletVariant.lineSplitLength);
  if (!built) platform::ConsoleWriteLn("Not enough memory");
  else built = BuildLineIndex(index, file);  // frees the index when memory runs out
  platform::FileClose(file);
  platform::ClearIoResult();
  if (!built) TellConsoleLines(true);
  return built;
}

// A file without any line end still shows one line, the one the cursor starts on.
std::int64_t LinesShown(const LineIndex& index) { return index.lines > 0 ? index.lines : 1; }

std::int64_t LineStart(LineIndex& index, std::int64_t line) {
  SetTopPosition(index, {index.firstNode, 1, 1});
  MoveTop(index, line - 1);
  return TopLinePosition(index);
}

void DecodeOneLine(LineIndex& index, std::int64_t line) {
  currentLine = line;
  if (line > LinesShown(index)) {
    Tell("line " + std::to_string(line) + " starts no message (the trace has " + std::to_string(LinesShown(index)) +
         " lines)");
    return;
  }
  const std::int64_t position = LineStart(index, line);
  // As M does: the database first, then the line.
  OpenDescriptionDatabase();
  if (!gDatabase.Open) return;
  const MessageOutcome outcome = DecodeMessageAt(position, WorkLines::ToSinkOnly);
  CloseDescriptionDatabase();
  if (outcome == MessageOutcome::NoMessage) Tell("line " + std::to_string(line) + " starts no message");
}

// Every message in order. The database is opened once, at the first message; the lines a
// message took are not looked at again as start lines.
void DecodeAllLines(LineIndex& index) {
  SetTopPosition(index, {index.firstNode, 1, 1});
  std::int64_t resume = 0;
  const std::int64_t lines = LinesShown(index);
  for (std::int64_t line = 1; line <= lines; ++line, MoveTop(index, 1)) {
    const std::int64_t position = TopLinePosition(index);
    if (position < resume) continue;
    std::int64_t after = position;
    ShortString text;
    if (RecognizeStartLine(after, text) == StartLine::None) continue;
    currentLine = line;
    if (!gDatabase.Open) {
      OpenDescriptionDatabase();
      if (!gDatabase.Open) return;  // every further message would meet the same warning
    }
    pendingHeading = "=== line " + std::to_string(line) + " ===";
    if (DecodeMessageAt(position, WorkLines::ToSinkOnly, &resume) == MessageOutcome::Written) EmitHeading();
    pendingHeading.clear();
  }
  CloseDescriptionDatabase();
}

}  // namespace

std::string WarningAsOneLine(int messageNumber, std::uint16_t code, const ShortString& text) {
  std::string joined;
  for (ShortString line : WarningLines(messageNumber, code, text)) {
    TrimSpaces(line);
    if (line.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += line.str();
  }
  return joined;
}

int DecodeInBatch(const BatchRequest& request) {
  platform::FileOpenStandardHandle(standardOutput, platform::StandardHandle::Output);
  platform::FileOpenStandardHandle(standardError, platform::StandardHandle::Error);
  standardError.checkIo = false;  // nowhere to tell that the warnings could not be told
  traceName = request.traceName;
  warned = false;
  platform::InitConsole();
  if (!ReadConfiguration(request.configFile)) {
    TellConsoleLines(false);
    return 1;
  }
  // A name too long to hold would be cut and name another file, as on the screen.
  const std::string name = CommandLineFileName(traceName);
  if (name.empty() && !traceName.empty()) {
    Tell("File name too long", false);
    return 1;
  }
  traceFile = ShortString(name);
  SetWarningSink(SinkWarning);
  SetWorkLineSink(SinkLine);
  BindTraceFile(traceFile);
  LineIndex index;
  if (IndexTrace(index)) {
    if (!HoldTraceFileOpen()) {
      Tell("Unable to open file", false);
    } else if (request.line > 0) {
      DecodeOneLine(index, request.line);
    } else {
      DecodeAllLines(index);
    }
    ReleaseTraceFile();
    FreeLineIndex(index);
  }
  Flush();
  SetWorkLineSink(nullptr);
  SetWarningSink(nullptr);
  platform::FileClose(standardOutput);
  platform::FileClose(standardError);
  platform::ClearIoResult();
  return warned ? 1 : 0;
}
