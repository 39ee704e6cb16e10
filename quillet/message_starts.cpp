/*
 * Finds where the messages of a trace begin and steps from one to another. FindMessageStarts first
 * builds a line index of the file and closes it, then holds the trace open for the decoder and
 * asks it, line by line, whether a message starts there. TraceMessageStarts keeps that list for
 * the last trace and searches it by halving, which relies on the positions being in ascending
 * order.
 */
#include "quillet/message_starts.h"

#include <algorithm>

#include "browser/browser_variant.h"
#include "browser/line_index.h"
#include "browser/line_index_build.h"
#include "decoding/message_decoding.h"
#include "decoding/trace_reader.h"
#include "platform/dos_files.h"
#include "platform/io_result.h"

std::vector<std::int64_t> FindMessageStarts(decoding::Conversion& c, std::string_view fileName) {
  std::vector<std::int64_t> starts;
  platform::DosFile file;
  if (!platform::FileOpenRead(file, fileName, platform::IoErrors::Returned)) {
    platform::ClearIoResult();
    return starts;
  }
  // The lines as the trace browser counts them: every start is a line M can be pressed on.
  const std::int64_t size = platform::FileSize(file);
  browser::LineIndex index;
  bool built = browser::CreateLineIndex(index, browser::QuilletVariant.lineSplitLength);
  if (built) built = browser::BuildLineIndex(index, file);  // frees the index when memory runs out
  platform::FileClose(file);
  platform::ClearIoResult();
  // Nothing is left to free here, so FreeLineIndex is called only once the build has succeeded.
  if (!built) return starts;

  c.trace.fileName = toolkit::ShortString(fileName);
  // Never less than nextStart, so any excess is a last line without a line end. With nextStart 100
  // and size 108, the last 8 bytes count as one more line.
  const std::int64_t length = std::max(index.nextStart, size);
  if (decoding::HoldTraceFileOpen(c.trace, length)) {
    // The last line needs no line end of its own; the lines a message took start none.
    const std::int64_t lines = index.lines + (length > index.nextStart ? 1 : 0);
    std::int64_t resume = 0;
    browser::SetTopPosition(index, {index.firstNode, 1, 1});
    for (std::int64_t line = 1; line <= lines; ++line) {
      // The move comes before the test that skips lines, so the index stays in step with line even
      // inside a message. The unended last line is not in the index; its position is nextStart.
      if (line > 1 && line <= index.lines) browser::MoveTop(index, 1);
      const std::int64_t position = line > index.lines ? index.nextStart : browser::TopLinePosition(index);
      // Lines before resume belong to the message found last; the line exactly at resume may start
      // the next one.
      if (position < resume) continue;
      const std::int64_t end = decoding::MessageLinesEnd(c, position);
      if (end < 0) continue;
      starts.push_back(position);
      resume = end;
    }
    decoding::ReleaseTraceFile(c.trace);
  }
  platform::ClearIoResult();
  browser::FreeLineIndex(index);
  return starts;
}

TraceMessageStarts::TraceMessageStarts() : conversion_(std::make_unique<decoding::Conversion>()) {}

bool TraceMessageStarts::Refresh(std::string_view fileName) {
  platform::DosFile file;
  if (!platform::FileOpenRead(file, fileName, platform::IoErrors::Returned)) {
    platform::ClearIoResult();
    starts_.clear();
    // No file has this size, so the next successful open searches again even under the same name.
    size_ = -1;
    return false;
  }
  const std::int64_t size = platform::FileSize(file);
  platform::FileClose(file);
  platform::ClearIoResult();
  if (fileName == fileName_ && size == size_) return true;
  starts_ = FindMessageStarts(*conversion_, fileName);
  fileName_ = std::string(fileName);
  size_ = size;
  return true;
}

// Looks strictly past from in either direction. With starts at 0, 500 and 900, going from 500
// gives 900 forward and 0 backward, while 600 backward gives 500. The result is -1 when there is
// no such start or the trace cannot be opened.
std::int64_t TraceMessageStarts::Step(std::string_view fileName, std::int64_t from, bool forward) {
  if (!Refresh(fileName)) return -1;
  if (forward) {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), from);
    return next == starts_.end() ? -1 : *next;
  }
  // Finds the first start not below from, so the entry before it is the nearest earlier one.
  const auto at = std::lower_bound(starts_.begin(), starts_.end(), from);
  return at == starts_.begin() ? -1 : *(at - 1);
}
