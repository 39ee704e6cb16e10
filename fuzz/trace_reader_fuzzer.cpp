// The trace reader: any trace file reads as lines that each move on through the file and end
// where the browser's line index ends them, and any line taken as a message's start line gives
// a message whose data fits its buffer, the same every time it is read.
//
// Input: the trace file's bytes, then (the last two bytes) which line the message starts at,
// or an offset inside a line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_variant.h"
#include "browser/line_index.h"
#include "browser/line_index_build.h"
#include "decoding/conversion.h"
#include "decoding/trace_reader.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_files.h"

using namespace toolkit;

using namespace decoding;

using namespace browser;

namespace {

struct Output : LineSink, WarningSink {
  int warnings = 0;
  std::vector<std::string> lines;
  void Line(std::string_view line) override { lines.emplace_back(line); }
  void Warning(int, std::uint16_t, const ShortString&) override { ++warnings; }
};

// Every line read moves the position on, stays inside the file and holds no line end and no
// control byte of a colour code.
void CheckLines(Conversion& c, std::int64_t size) {
  std::int64_t position = 0;
  while (position < size) {
    const std::int64_t before = position;
    ShortString line;
    FUZZ_CHECK(ReadTraceLine(c, position, line));
    FUZZ_CHECK(position > before && position <= size);
    FUZZ_CHECK(line.size() <= 255);
    for (char ch : line.view()) FUZZ_CHECK(ch != '\r' && ch != '\n' && static_cast<std::uint8_t>(ch) >= 8);
  }
}

// A line read from where a row of the browser's line index begins a line ends with the row that
// ends that line, so that M on any row reads that row's line; only a line of more than 255
// bytes ends inside, after 255 of them.
void CheckLinesEndAsTheIndexEndsThem(Conversion& c, const std::string& trace, const std::string& path) {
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
    FUZZ_CHECK(ReadTraceLine(c, position, line));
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
Reading ReadMessage(Conversion& c, Output& output, std::int64_t start) {
  Reading r;
  output.lines.clear();
  c.message = TraceMessage{};
  r.position = start;
  ShortString line;
  r.kind = RecognizeStartLine(c, r.position, line);
  if (r.kind != StartLine::None) {
    CollectDataLines(c, r.position, line);
    FUZZ_CHECK(c.message.DataCount <= DataBufferSize);
    r.dataCount = c.message.DataCount;
    r.data.assign(reinterpret_cast<const char*>(c.message.Data), c.message.DataCount);
    if (c.message.MessageNumber != 0) {
      CollectUserbufferLines(c, r.position, line);
      FUZZ_CHECK(c.message.DataCount <= DataBufferSize);
      r.userCount = c.message.DataCount;
      r.userData.assign(reinterpret_cast<const char*>(c.message.Data), c.message.DataCount);
    }
  }
  FUZZ_CHECK(r.position >= start);
  r.line = line.str();
  r.identity = c.message.Identity.str();
  r.number = c.message.MessageNumber;
  r.mbid = c.message.MbidNumber;
  r.userbufferSize = c.message.UserbufferSize;
  r.headerLength = c.message.HeaderLength;
  r.workLines = output.lines;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartTarget();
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
  auto conversion = std::make_unique<Conversion>();
  Conversion& c = *conversion;
  Output output;
  c.lines = &output;
  c.warnings = &output;
  c.trace.fileName = ShortString(path);

  CheckLines(c, std::int64_t(trace.size()));
  CheckLinesEndAsTheIndexEndsThem(c, trace, path);

  // The start of a line (most often), or any offset up to just past the end.
  std::vector<std::int64_t> starts{0};
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i] == '\n' || (trace[i] == '\r' && (i + 1 == trace.size() || trace[i + 1] != '\n')))
      starts.push_back(std::int64_t(i + 1));
  const std::int64_t start = (choice & 0x8000) ? std::int64_t((choice & 0x7FFF) % (trace.size() + 2))
                                               : starts[choice % starts.size()];
  const Reading first = ReadMessage(c, output, start);
  FUZZ_CHECK(ReadMessage(c, output, start) == first);
  FUZZ_CHECK(output.warnings == 0);
  return 0;
}
