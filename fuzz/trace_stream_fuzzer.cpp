// A trace read once through a small window, as standard input is read: its lines start where
// the browser's index of the whole file starts them, wherever a read ends, and the LF-counted
// line starts are where a count of LFs puts them; the bytes copied out of the window are the
// file's.
//
// Input: one byte for the size of each read (1 to 256), then the trace's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "browser/browser_variant.h"
#include "browser/line_index.h"
#include "browser/line_index_build.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_files.h"
#include "quillet/trace_stream.h"

namespace {

// Where every line starts in the browser's index of the whole file, the unended last one too.
bool IndexedStarts(const std::string& path, std::int64_t size, std::vector<std::int64_t>& starts) {
  browser::LineIndex index;
  if (!browser::CreateLineIndex(index, browser::QuilletVariant.lineSplitLength)) return false;
  platform::DosFile file;
  FUZZ_CHECK(platform::FileOpenRead(file, path));
  const bool built = browser::BuildLineIndex(index, file);  // frees the index when memory runs out
  platform::FileClose(file);
  if (!built) return false;
  for (std::int64_t k = 0; k < index.lines; ++k) starts.push_back(browser::LinePosition(index, k).position);
  if (index.nextStart < size) starts.push_back(index.nextStart);
  browser::FreeLineIndex(index);
  return true;
}

// Where line (from 1) starts when every LF ends one; -1 past the last line.
std::int64_t LineFeedStart(const std::string& trace, std::int64_t line) {
  if (line == 1) return 0;
  std::int64_t ended = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i] == '\n' && ++ended == line - 1) return i + 1 < trace.size() ? static_cast<std::int64_t>(i + 1) : -1;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = std::size_t{data[0]} + 1;
  const std::string trace(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto length = static_cast<std::int64_t>(trace.size());
  const std::string path = fuzzsupport::ScratchPath("trace.txt");
  fuzzsupport::WriteScratchFile(path, trace);

  std::vector<std::int64_t> indexed;
  if (IndexedStarts(path, length, indexed)) {
    platform::DosFile file;
    FUZZ_CHECK(platform::FileOpenRead(file, path));
    TraceStream stream(file, -1, TraceStream::Lines::Browser, chunk);
    std::vector<std::int64_t> starts;
    std::vector<char> bytes;
    for (std::int64_t start = 0; stream.NextLine(start);) {
      FUZZ_CHECK(start >= 0 && start <= length);
      if (!starts.empty()) {
        // The line before, copied out of the window, is the file's.
        stream.CopyOut(starts.back(), start, bytes);
        FUZZ_CHECK(std::string(bytes.begin(), bytes.end()) ==
                   trace.substr(static_cast<std::size_t>(starts.back()), static_cast<std::size_t>(start - starts.back())));
        stream.Release(starts.back());
      }
      starts.push_back(start);
    }
    platform::FileClose(file);
    FUZZ_CHECK(starts == indexed);
    FUZZ_CHECK(stream.LinesSeen() == static_cast<std::int64_t>(starts.size()));
  }

  // Lines as grep -n counts them, each from a stream of its own read from the start.
  std::int64_t lineFeeds = 0;
  for (char ch : trace) lineFeeds += ch == '\n' ? 1 : 0;
  // The first lines, one in the middle, the last and those past it.
  for (const std::int64_t line : {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, lineFeeds / 2 + 1, lineFeeds,
                                  lineFeeds + 1, lineFeeds + 2}) {
    if (line < 1) continue;
    platform::DosFile file;
    FUZZ_CHECK(platform::FileOpenRead(file, path));
    TraceStream stream(file, -1, TraceStream::Lines::LineFeeds, chunk);
    std::int64_t lines = 0;
    const std::int64_t start = stream.LineFeedLineStart(line, lines);
    platform::FileClose(file);
    FUZZ_CHECK(start == LineFeedStart(trace, line));
    const bool unended = !trace.empty() && trace.back() != '\n';
    if (start < 0) FUZZ_CHECK(lines == lineFeeds + (unended ? 1 : 0));
  }
  return 0;
}
