#include "quillet/batch_decoding.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/browse_program.h"
#include "browser/browser_variant.h"
#include "browser/line_index.h"
#include "browser/line_index_build.h"
#include "decoding/conversion.h"
#include "decoding/decode_budget.h"
#include "decoding/description_database.h"
#include "decoding/message_decoding.h"
#include "decoding/trace_reader.h"
#include "decoding/warnings.h"
#include "quillet/batch_output.h"
#include "quillet/configuration.h"
#include "quillet/decoding_pipeline.h"
#include "quillet/sqlite_output.h"
#include "quillet/trace_stream.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/cp437.h"
#include "platform/io_result.h"
#include "platform/processors.h"
#include "platform/terminal_charset.h"
#include "toolkit/text_conversions.h"

namespace {

// A UTF-8 character of text at at that a terminal shows as it is: well formed, shortest form,
// no C1 control. Its length, or 0.
std::size_t ShownUtf8Length(std::string_view text, std::size_t at) {
  std::size_t next = at;
  char32_t ch = 0;
  if (!platform::DecodeUtf8(text, next, ch)) return 0;
  const std::size_t length = next - at;
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF) || ch <= 0x9F) return 0;
  return length;
}

}  // namespace

std::string StandardErrorText(std::string_view text) {
  // A name or a text may hold control bytes; on a terminal they would act instead of being
  // read. A terminal that does not take UTF-8 reads 80h-9Fh as C1 controls (the screen never
  // sends it those either); one that does reads them so when they are encoded.
  const bool utf8 = platform::TerminalTakesUtf8();
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      shown += byte < 0x20 || byte == 0x7F ? '?' : text[at];
      ++at;
    } else if (!utf8) {
      shown += byte <= 0x9F ? '?' : text[at];
      ++at;
    } else if (const std::size_t length = ShownUtf8Length(text, at); length > 0) {
      shown.append(text.substr(at, length));
      at += length;
    } else {
      // An encoded C1 control is one character, a byte that is no UTF-8 one of its own.
      std::size_t next = at;
      char32_t ch = 0;
      at = platform::DecodeUtf8(text, next, ch) && ch >= 0x80 && ch <= 0x9F ? next : at + 1;
      shown += '?';
    }
  }
  return shown;
}

std::string WarningAsOneLine(int messageNumber, std::uint16_t code, const toolkit::ShortString& text) {
  std::string joined;
  for (toolkit::ShortString line : decoding::WarningLines(messageNumber, code, text)) {
    toolkit::TrimSpaces(line);
    if (line.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += line.str();
  }
  return joined;
}

namespace {

constexpr std::size_t FlushSize = 1 << 16;

// The trace's lines as the converter's browser counts them, so that line numbers are the ones
// the screen shows.
struct TraceLines {
  browser::LineIndex index;
  std::int64_t length = 0;  // the trace's bytes when it was indexed

  // The index records no line after the last line end; the trace's last line still counts.
  bool LastLineUnended() const { return length > index.nextStart; }
  // A file without any line end still shows one line, the one the cursor starts on.
  std::int64_t Count() const { return std::max<std::int64_t>(1, index.lines + (LastLineUnended() ? 1 : 0)); }
  // Where line (1 to Count()) starts; the index's top moves there.
  std::int64_t Start(std::int64_t line) {
    if (line > index.lines) return index.nextStart;
    browser::SetTopPosition(index, {index.firstNode, 1, 1});
    browser::MoveTop(index, line - 1);
    return browser::TopLinePosition(index);
  }
  // Where line starts when the index's top is at the line before it; the top moves on.
  std::int64_t StartOfNext(std::int64_t line) {
    if (line > index.lines) return index.nextStart;
    browser::MoveTop(index, 1);
    return browser::TopLinePosition(index);
  }
};

// Where line (from 1) starts when every LF ends a line, whatever its length and whatever CRs it
// holds: the count of grep -n and editors, so that a line found there converts directly. lines
// receives how many the trace has (an unended last line counts). -1 past the end.
std::int64_t SourceLineStart(platform::DosFile& file, std::int64_t line, std::int64_t& lines) {
  if (line == 1) return 0;
  std::vector<char> block(FlushSize);
  std::int64_t offset = 0;
  std::int64_t ended = 0;      // lines ended so far
  std::int64_t lastStart = 0;  // where the line after the last LF starts
  for (std::size_t got = 0; platform::FileBlockRead(file, block.data(), block.size(), got) && got > 0;) {
    for (std::size_t i = 0; i < got; ++i) {
      if (block[i] != '\n') continue;
      lastStart = offset + static_cast<std::int64_t>(i) + 1;
      // After the last LF of the trace no line starts.
      if (++ended == line - 1 && (i + 1 < got || lastStart < platform::FileSize(file))) return lastStart;
    }
    offset += static_cast<std::int64_t>(got);
  }
  lines = ended + (offset > lastStart ? 1 : 0);
  return -1;
}

constexpr int SqliteThreads = 4;

// One run of quillet --decode: the conversion record, and where its lines and warnings go.
class BatchRun {
 public:
  BatchRun(const BatchRequest& request, std::string traceName, bool labelled, SqliteOutput* database, std::size_t trace)
      : layout_{std::move(traceName), labelled, request.format == OutputFormat::Json, request.lf,
                request.format == OutputFormat::Sqlite},
        writer_(layout_, outputs_), filter_(request.filter) {
    outputs_.SetDatabase(database, trace);
    writer_.Attach(conversion_);
  }
  int Run(const BatchRequest& request);
  bool ConfigurationFailed() const { return configurationFailed_; }

 private:
  void Tell(std::string_view text, bool withLine = true, bool warning = true) { writer_.Tell(text, withLine, warning); }
  void TellConsoleLines(bool withTrace);
  bool OpenTrace(platform::DosFile& file);
  bool IndexTrace(TraceLines& lines);
  bool TraceBecameShorter();
  void TellCutOutput();
  void TellNoSuchLine(std::int64_t line, std::int64_t lines);
  void DecodeOneLine(TraceLines& lines, std::int64_t line);
  void DecodeOneSourceLine(std::int64_t line);
  void DecodeOneAt(std::int64_t position, std::int64_t line);
  bool SelectedAt(std::int64_t position, decoding::StartLine& kind);
  std::int64_t SkipMessageAt(std::int64_t position);
  void DecodeAllLines(TraceLines& lines);
  void DecodeInStream(TraceStream& stream, int threads, std::int64_t length);
  void DecodeStandardInput(const BatchRequest& request, int threads);
  void DecodeFileInStream(int threads);

  decoding::Conversion conversion_;
  MessageLayout layout_;
  StandardOutputs outputs_;
  MessageWriter writer_;
  bool configurationFailed_ = false;
  toolkit::ShortString traceFile_;  // the name it is opened under
  MessageFilter filter_;
  bool warned_ = false;             // besides what the writer was told
  std::int64_t converted_ = 0;      // besides what the writer wrote
};

// The console lines of a failure before any conversion (the configuration, the memory for the
// line index): the terminal would keep them on the screen; here they go to standard error.
void BatchRun::TellConsoleLines(bool withTrace) {
  const std::string& lines = platform::ConsoleTranscript();
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(start, end - start);
    if (withTrace) Tell(line, false);
    else outputs_.Tell("quillet: " + StandardErrorText(line) + "\n");
    start = end + 1;
  }
  platform::ClearConsoleTranscript();
  warned_ = true;
}

bool BatchRun::OpenTrace(platform::DosFile& file) {
  if (platform::FileOpenRead(file, traceFile_.view())) return true;
  const int code = platform::IoResult();
  Tell("Unable to open file (" +
           std::string(platform::FileOpenErrorPhrase(file, code == 0 ? platform::IoFileNotFound : code)) + ")",
       false);
  return false;
}

bool BatchRun::IndexTrace(TraceLines& lines) {
  platform::DosFile file;
  if (!OpenTrace(file)) return false;
  // Measured first: bytes added while the lines are counted are not taken for an unended line.
  const std::int64_t size = platform::FileSize(file);
  browser::LineIndex& index = lines.index;
  bool built = browser::CreateLineIndex(index, browser::QuilletVariant.lineSplitLength);
  if (!built) platform::ConsoleWriteLn("Not enough memory");
  else built = browser::BuildLineIndex(index, file);  // frees the index when memory runs out
  if (built) lines.length = std::max(index.nextStart, size);
  platform::FileClose(file);
  platform::ClearIoResult();
  if (!built) TellConsoleLines(true);
  return built;
}

// A trace cut while it was read has lost the messages after the cut, and may have lost the end
// of the one being read: that is told, and the run ends.
bool BatchRun::TraceBecameShorter() {
  if (!decoding::HeldTraceBecameShorter(conversion_.trace)) return false;
  Tell("the trace became shorter while it was read", false);
  return true;
}

// A cut output ends with its own line in the work file text; that is a warning, too.
void BatchRun::TellCutOutput() {
  if (decoding::ConversionCut(conversion_)) Tell(decoding::ConversionCutReason);
}

void BatchRun::TellNoSuchLine(std::int64_t line, std::int64_t lines) {
  Tell("line " + std::to_string(line) + " starts no message (the trace has " + std::to_string(lines) + " lines)", true,
       false);
}

void BatchRun::DecodeOneLine(TraceLines& lines, std::int64_t line) {
  writer_.SetLine(line);
  if (line > lines.Count()) {
    TellNoSuchLine(line, lines.Count());
    return;
  }
  DecodeOneAt(lines.Start(line), line);
}

// The line is named as it was given, in the warnings and in JSON, not as the browser counts it.
void BatchRun::DecodeOneSourceLine(std::int64_t line) {
  writer_.SetLine(line);
  platform::DosFile file;
  if (!platform::FileOpenRead(file, traceFile_.view())) {  // it opened a moment ago
    Tell("Unable to open file", false);
    return;
  }
  std::int64_t count = 0;
  const std::int64_t position = SourceLineStart(file, line, count);
  platform::FileClose(file);
  if (position < 0) {
    TellNoSuchLine(line, count);
    return;
  }
  DecodeOneAt(position, line);
}

// Whether the message that starts at position (if one does) passes the filter.
bool BatchRun::SelectedAt(std::int64_t position, decoding::StartLine& kind) {
  decoding::ClearTraceMessage(conversion_.message);
  toolkit::ShortString text;
  kind = decoding::RecognizeStartLine(conversion_, position, text);
  return kind == decoding::StartLine::None || MessageSelected(filter_, kind, conversion_.message);
}

// A message the filter leaves out still owns its lines: they are read as its conversion would
// read them, so that none of them is taken for the start of another message. Where they end.
std::int64_t BatchRun::SkipMessageAt(std::int64_t position) {
  decoding::Conversion& c = conversion_;
  decoding::ItemTree* items = c.items;
  c.items = nullptr;
  writer_.SetSkipping(true);
  decoding::ResetConversionBudget(c);
  decoding::ClearTraceMessage(c.message);
  toolkit::ShortString text;
  decoding::RecognizeStartLine(c, position, text);
  std::int64_t end = decoding::CollectDataLines(c, position, text);
  if (c.message.MessageNumber != 0) {
    c.message.DataCount = 0;
    end = decoding::CollectUserbufferLines(c, position, text, end);
  }
  writer_.SetSkipping(false);
  c.items = items;
  return end;
}

void BatchRun::DecodeOneAt(std::int64_t position, std::int64_t line) {
  // As M does: the database first, then the line.
  decoding::OpenDescriptionDatabase(conversion_);
  if (!conversion_.database.Open) return;
  decoding::StartLine kind = decoding::StartLine::None;
  if (!SelectedAt(position, kind)) {  // nothing to tell: the status says no message was converted
    decoding::CloseDescriptionDatabase(conversion_.database);
    TraceBecameShorter();
    return;
  }
  const decoding::MessageOutcome outcome = decoding::DecodeMessageAt(conversion_, position);
  if (outcome == decoding::MessageOutcome::Written) writer_.MessageWritten(line, conversion_.message);
  decoding::CloseDescriptionDatabase(conversion_.database);
  TellCutOutput();
  if (TraceBecameShorter()) return;
  if (outcome == decoding::MessageOutcome::NoMessage)
    Tell("line " + std::to_string(line) + " starts no message", true, false);
}

// Every message in order. The database is opened once, at the first message; the lines a
// message took are not looked at again as start lines.
void BatchRun::DecodeAllLines(TraceLines& lines) {
  std::int64_t resume = 0;
  const std::int64_t count = lines.Count();
  for (std::int64_t line = 1; line <= count; ++line) {
    const std::int64_t position = line == 1 ? lines.Start(1) : lines.StartOfNext(line);
    if (position < resume) continue;
    std::int64_t after = position;
    toolkit::ShortString text;
    const decoding::StartLine kind = decoding::RecognizeStartLine(conversion_, after, text);
    if (TraceBecameShorter()) break;
    if (kind == decoding::StartLine::None) continue;
    if (!MessageSelected(filter_, kind, conversion_.message)) {
      resume = SkipMessageAt(position);
      if (TraceBecameShorter()) break;
      continue;
    }
    writer_.SetLine(line);
    if (!conversion_.database.Open) {
      decoding::OpenDescriptionDatabase(conversion_);
      if (!conversion_.database.Open) return;  // every further message would meet the same warning
    }
    writer_.PrepareHeading();
    if (decoding::DecodeMessageAt(conversion_, position, &resume) == decoding::MessageOutcome::Written)
      writer_.MessageWritten(line, conversion_.message);
    writer_.DropHeading();
    TellCutOutput();
    if (TraceBecameShorter() || outputs_.DatabaseFailed()) break;
  }
  decoding::CloseDescriptionDatabase(conversion_.database);
}

// Every message, read in order through the stream's window and converted on that many threads.
void BatchRun::DecodeInStream(TraceStream& stream, int threads, std::int64_t length) {
  PipelineSettings settings;
  settings.names = conversion_.database.names;
  settings.dss1 = conversion_.dss1;
  settings.layout = layout_;
  settings.filter = filter_;
  settings.threads = threads;
  settings.length = length;
  const PipelineResult result = DecodeStream(stream, settings, outputs_, writer_);
  if (result.warned) warned_ = true;
  converted_ += result.converted;
}

// The file read once in order, without an index of its lines.
void BatchRun::DecodeFileInStream(int threads) {
  platform::DosFile file;
  if (!OpenTrace(file)) return;
  const std::int64_t size = platform::FileSize(file);
  TraceStream stream(file, size, TraceStream::Lines::Browser);
  DecodeInStream(stream, threads, size);
  platform::FileClose(file);
  platform::ClearIoResult();
}

// Standard input is read as it comes and never again: a line is found by reading up to it.
void BatchRun::DecodeStandardInput(const BatchRequest& request, int threads) {
  platform::DosFile file;
  if (!platform::FileOpenStandardHandle(file, platform::StandardHandle::Input)) {
    Tell("Unable to open file", false);
    return;
  }
  const std::int64_t line = request.line;
  if (line == 0) {
    TraceStream stream(file, -1, TraceStream::Lines::Browser);
    DecodeInStream(stream, threads, 0);
  } else if (request.sourceLine) {
    TraceStream stream(file, -1, TraceStream::Lines::LineFeeds);
    writer_.SetLine(line);
    std::int64_t count = 0;
    const std::int64_t position = stream.LineFeedLineStart(line, count);
    if (position < 0) {
      TellNoSuchLine(line, count);
    } else {
      decoding::HoldTraceBytes(conversion_.trace, 0, &stream);
      DecodeOneAt(position, line);
    }
  } else {
    TraceStream stream(file, -1, TraceStream::Lines::Browser);
    writer_.SetLine(line);
    std::int64_t position = 0;
    bool found = false;
    while (!found && stream.NextLine(position)) {
      stream.Release(position);
      found = stream.LinesSeen() == line;
    }
    // An empty trace still shows one line, which starts no message.
    if (!found && !(line == 1 && stream.LinesSeen() == 0)) {
      TellNoSuchLine(line, std::max<std::int64_t>(1, stream.LinesSeen()));
    } else {
      decoding::HoldTraceBytes(conversion_.trace, 0, &stream);
      DecodeOneAt(found ? position : 0, line);
    }
  }
  decoding::ReleaseTraceFile(conversion_.trace);
  platform::FileClose(file);
  platform::ClearIoResult();
}

int BatchRun::Run(const BatchRequest& request) {
  platform::InitConsole();
  Configuration configuration;
  if (!ReadConfiguration(configuration, request.configFile)) {
    TellConsoleLines(false);
    configurationFailed_ = true;
    return BatchWarned;
  }
  conversion_.database.names = DescriptionNamesOf(configuration);
  conversion_.dss1 = Dss1StandardChosen(configuration, request.dss1) ? decoding::Dss1Reading::Standard : decoding::Dss1Reading::Specified;
  // A database is written on one thread, which a few converting threads keep busy: more would
  // only hold more converted messages waiting for it.
  const int usable = request.format == OutputFormat::Sqlite ? std::min(platform::UsableProcessors(), SqliteThreads)
                                                             : platform::UsableProcessors();
  const int threads = request.threads > 0 ? request.threads : usable;
  if (layout_.traceName == StandardInputName) {
    conversion_.trace.fileName = toolkit::ShortString(StandardInputName);
    DecodeStandardInput(request, threads);
  } else {
    // A name too long to hold would be cut and name another file, as on the screen.
    const std::string name = browser::CommandLineFileName(layout_.traceName);
    if (name.empty() && !layout_.traceName.empty()) {
      Tell("File name too long", false);
      return BatchWarned;
    }
    traceFile_ = toolkit::ShortString(name);
    conversion_.trace.fileName = traceFile_;
    TraceLines lines;
    if (request.line == 0 && threads > 1) {
      DecodeFileInStream(threads);
    } else if (IndexTrace(lines)) {
      if (!decoding::HoldTraceFileOpen(conversion_.trace, lines.length)) {
        Tell("Unable to open file", false);
      } else if (request.line > 0 && request.sourceLine) {
        DecodeOneSourceLine(request.line);
      } else if (request.line > 0) {
        DecodeOneLine(lines, request.line);
      } else {
        DecodeAllLines(lines);
      }
      decoding::ReleaseTraceFile(conversion_.trace);
      browser::FreeLineIndex(lines.index);
    }
  }
  outputs_.Flush();
  // A script tells "nothing there" from "something went wrong"; a warning says more.
  const bool warned = warned_ || writer_.Warned();
  return warned ? BatchWarned : converted_ + writer_.Converted() == 0 ? BatchNoMessage : BatchClean;
}

}  // namespace

namespace {

// "quillet: FILE: problem" for the database file, which names no trace.
void TellDatabaseProblem(const BatchRequest& request, const SqliteOutput& database) {
  platform::DosFile standardError;
  platform::FileOpenStandardHandle(standardError, platform::StandardHandle::Error, platform::IoErrors::Returned);
  platform::FileWriteText(standardError,
                          "quillet: " + StandardErrorText(request.output) + ": " + StandardErrorText(database.Problem()) + "\n");
  platform::FileClose(standardError);
  platform::ClearIoResult();
}

}  // namespace

int DecodeInBatch(const BatchRequest& request) {
  const bool labelled = request.traces.size() > 1;
  std::unique_ptr<SqliteOutput> database;
  if (request.format == OutputFormat::Sqlite) {
    database = std::make_unique<SqliteOutput>();
    if (const int refused = database->Open(request.output, request.traces); refused != 0) {
      TellDatabaseProblem(request, *database);
      return refused;
    }
  }
  int status = BatchClean;
  for (std::size_t i = 0; i < request.traces.size(); ++i) {
    // The run's record holds the message buffer: on the heap, not the stack.
    auto run = std::make_unique<BatchRun>(request, request.traces[i], labelled, database.get(), i);
    const int traceStatus = run->Run(request);
    if (traceStatus == BatchWarned || status == BatchClean) status = traceStatus;
    if (run->ConfigurationFailed()) {
      database.reset();  // nothing could be converted: a new database is not made
      break;  // every trace would meet it again
    }
    if (database && database->Failed()) break;
  }
  // Nothing of a run whose database failed is kept: its status is the failure's.
  if (database) {
    if (const int failed = database->Finish(); failed != 0) {
      TellDatabaseProblem(request, *database);
      return failed;
    }
  }
  return status;
}
