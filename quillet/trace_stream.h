#pragma once
// A trace read once from its start to its end through a window of bounded size: a file, or
// standard input as it arrives. It tells where the lines start, one after another, and lends
// its window to a conversion, so that no index of the whole trace and no copy of it is kept.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "browser/line_end_scanner.h"
#include "decoding/trace_reader.h"
#include "platform/dos_files.h"

class TraceStream final : public decoding::HeldBytesSource {
 public:
  // Lines as the browser counts them (a long line in pieces), or only where each LF ends one.
  enum class Lines { Browser, LineFeeds };

  // file is open for reading and stays open while the stream reads it; at most limit bytes are
  // read (a file's size when it was measured), or without one (-1) up to the end of the input.
  TraceStream(platform::DosFile& file, std::int64_t limit, Lines lines);
  // With reads of at most chunk bytes (the default is 64 KB), for a window cut anywhere.
  TraceStream(platform::DosFile& file, std::int64_t limit, Lines lines, std::size_t chunk);

  // Where the next line starts (the first call gives line 1); false after the last line.
  bool NextLine(std::int64_t& start);
  std::int64_t LinesSeen() const { return linesSeen_; }

  // Where line (from 1) starts when every LF ends a line, whatever its length and CRs: -1 when
  // the input has fewer lines, lines then receives how many it has (an unended last line
  // counts). Only for a stream of Lines::LineFeeds, read from its start.
  std::int64_t LineFeedLineStart(std::int64_t line, std::int64_t& lines);

  // The bytes before position are needed no longer.
  void Release(std::int64_t position);
  // Bytes [from, to) as far as the input has them, which must still be in the window.
  void CopyOut(std::int64_t from, std::int64_t to, std::vector<char>& bytes);
  // Fewer bytes came than the limit said there were.
  bool EndedShort() const { return atEnd_ && limit_ >= 0 && end() < limit_; }

  void Cover(decoding::HeldTrace& held, std::int64_t position, std::size_t count) override;

 private:
  std::int64_t end() const { return windowStart_ + static_cast<std::int64_t>(window_.size()); }
  // Reads more of the input into the window; false at its end.
  bool Fill();
  // The window holds bytes up to `to`, or all there are.
  void Reach(std::int64_t to);

  platform::DosFile& file_;
  std::int64_t limit_;
  Lines lines_;
  std::size_t chunk_;
  std::vector<char> window_;
  std::int64_t windowStart_ = 0;  // offset of window_[0]
  std::int64_t released_ = 0;     // bytes before this may be dropped
  bool atEnd_ = false;
  browser::LineScan scan_;
  browser::LineLengths lengths_;  // of the lines scanned but not yet handed out
  std::size_t taken_ = 0;         // of lengths_, handed out
  std::int64_t nextStart_ = 0;    // where the next line handed out starts
  std::int64_t linesSeen_ = 0;
};
