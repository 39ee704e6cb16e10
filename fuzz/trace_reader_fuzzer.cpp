// The trace reader: any trace file reads as lines that each move on through the file and end
// where the browser's line index ends them, and any line taken as a message's start line gives
// a message whose data fits its buffer, the same every time it is read.
//
// Input: the trace file's bytes, then (the last two bytes) which line the message starts at,
// or an offset inside a line.
#include <cstdint>
#include <string>
#include <vector>

#include "browser/browser_variant.h"
#include "browser/line_index.h"
#include "browser/line_index_build.h"
#include "converter/trace_message.h"
#include "converter/trace_reader.h"
#include "converter/warnings.h"
#include "converter/work_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_files.h"

namespace {

int warnings = 0;
std::vector<std::string> workLines;

void CountWarning(int, std::uint16_t, const ShortString&) { ++warnings; }
void CollectLine(std::string_view line) { workLines.emplace_back(line); }

// Every line read moves the position on, stays inside the file and holds no line end and no
// control byte of a colour code.
void CheckLines(std::int64_t size) {
  std::int64_t position = 0;
  while (position < size) {
    const std::int64_t before = position;
    ShortString line;
    FUZZ_CHECK(ReadTraceLine(position, line));
    FUZZ_CHECK(position > before && position <= size);
    FUZZ_CHECK(line.size() <= 255);
    for (char c : line.view()) FUZZ_CHECK(c != '\r' && c != '\n' && static_cast<std::uint8_t>(c) >= 8);
  }
}

// A line read from where a row of the browser's line index begins a line ends with the row that
// ends that line, so that M on any row reads that row's line; only a line of more than 255
// bytes ends inside, after 255 of them.
void CheckLinesEndAsTheIndexEndsThem(const std::string& trace, const std::string& path) {
  LineIndex index;
  if (!CreateLineIndex(index, QuilletVariant.lineSplitLength)) return;
  platform::DosFile file;
  FUZZ_CHECK(platform::FileOpenRead(file, path));
  const bool built = BuildLineIndex(index, file);  // frees the index when memory runs out
  platform::FileClose(file);
  if (!built) return;
  std::vector<std::pair<std::int64_t, std::int64_t>> rows;  // start and end of each row
  for (std::int64_t k = 0; k < index.lines; ++k) {
    const LineSpan span = LinePosition(index, k);
    rows.emplace_back(span.position, span.position + span.length);
  }
  const auto size = std::int64_t(trace.size());
  if (index.nextStart < size) rows.emplace_back(index.nextStart, size);  // the last line, unended
  FreeLineIndex(index);
  auto endsLine = [&](std::int64_t at) { return trace[std::size_t(at)] == '\r' || trace[std::size_t(at)] == '\n'; };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::int64_t start = rows[r].first;
    if (start > 0 && !endsLine(start - 1)) continue;  // a piece of a long line
    std::size_t last = r;
    while (last + 1 < rows.size() && !endsLine(rows[last].second - 1)) ++last;
    std::int64_t position = start;
    ShortString line;
    FUZZ_CHECK(ReadTraceLine(position, line));
    if (position != rows[last].second)
      FUZZ_CHECK(position < rows[last].second && !endsLine(position - 1) && !endsLine(position) &&
                 position - start >= 255);
  }
}

struct Reading {
  StartLine kind = StartLine::None;
  std::int64_t position = 0;
  std::string line;
  std::string identity;
  std::uint16_t number = 0, mbid = 0, userbufferSize = 0, dataCount = 0, userCount = 0;
  std::int16_t headerLength = 0;
  std::string data, userData;
  std::vector<std::string> workLines;
  bool operator==(const Reading&) const = default;
};

// What the conversion driver reads of the message that starts at the position.
Reading ReadMessage(std::int64_t start) {
  Reading r;
  workLines.clear();
  gTraceMessage = TraceMessage{};
  r.position = start;
  ShortString line;
  r.kind = RecognizeStartLine(r.position, line);
  if (r.kind != StartLine::None) {
    CollectDataLines(r.position, line);
    FUZZ_CHECK(gTraceMessage.DataCount <= DataBufferSize);
    r.dataCount = gTraceMessage.DataCount;
    r.data.assign(reinterpret_cast<const char*>(gTraceMessage.Data), gTraceMessage.DataCount);
    if (gTraceMessage.MessageNumber != 0) {
      CollectUserbufferLines(r.position, line);
      FUZZ_CHECK(gTraceMessage.DataCount <= DataBufferSize);
      r.userCount = gTraceMessage.DataCount;
      r.userData.assign(reinterpret_cast<const char*>(gTraceMessage.Data), gTraceMessage.DataCount);
    }
  }
  FUZZ_CHECK(r.position >= start);
  r.line = line.str();
  r.identity = gTraceMessage.Identity.str();
  r.number = gTraceMessage.MessageNumber;
  r.mbid = gTraceMessage.MbidNumber;
  r.userbufferSize = gTraceMessage.UserbufferSize;
  r.headerLength = gTraceMessage.HeaderLength;
  r.workLines = workLines;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartTarget();
  SetWarningSink(CountWarning);
  SetWorkLineSink(CollectLine);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t choice = 0;
  if (size >= 2) {
    choice = std::size_t(data[size - 2]) << 8 | data[size - 1];
    size -= 2;
  }
  const std::string trace(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzzsupport::ScratchPath("trace.txt");
  fuzzsupport::WriteScratchFile(path, trace);
  BindTraceFile(ShortString(path));
  warnings = 0;

  CheckLines(std::int64_t(trace.size()));
  CheckLinesEndAsTheIndexEndsThem(trace, path);

  // The start of a line (most often), or any offset up to just past the end.
  std::vector<std::int64_t> starts{0};
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i] == '\n' || (trace[i] == '\r' && (i + 1 == trace.size() || trace[i + 1] != '\n')))
      starts.push_back(std::int64_t(i + 1));
  const std::int64_t start = (choice & 0x8000) ? std::int64_t((choice & 0x7FFF) % (trace.size() + 2))
                                               : starts[choice % starts.size()];
  const Reading first = ReadMessage(start);
  FUZZ_CHECK(ReadMessage(start) == first);
  FUZZ_CHECK(warnings == 0);
  return 0;
}
