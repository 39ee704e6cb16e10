#include "quillet/trace_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "browser/browser_variant.h"

namespace {
constexpr std::size_t ChunkSize = 1 << 16;
}  // namespace

TraceStream::TraceStream(platform::DosFile& file, std::int64_t limit, Lines lines)
    : TraceStream(file, limit, lines, ChunkSize) {}

TraceStream::TraceStream(platform::DosFile& file, std::int64_t limit, Lines lines, std::size_t chunk)
    : file_(file), limit_(limit), lines_(lines), chunk_(chunk == 0 ? 1 : chunk) {}

bool TraceStream::Fill() {
  if (atEnd_) return false;
  // The bytes released go once they are half of the window, so that what stays is moved
  // seldom; what stays is at most the lines of one message and a read.
  const auto released = static_cast<std::size_t>(std::clamp<std::int64_t>(released_ - windowStart_, 0,
                                                                          static_cast<std::int64_t>(window_.size())));
  if (released > 0 && released >= window_.size() / 2) {
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(released));
    windowStart_ += static_cast<std::int64_t>(released);
  }
  std::size_t want = chunk_;
  if (limit_ >= 0)
    want = static_cast<std::size_t>(std::clamp<std::int64_t>(limit_ - end(), 0, static_cast<std::int64_t>(chunk_)));
  std::size_t got = 0;
  if (want > 0) {
    const std::size_t before = window_.size();
    window_.resize(before + want);
    platform::FileReadSome(file_, window_.data() + before, want, got);  // a read error ends the program
    window_.resize(before + got);
    if (got > 0 && lines_ == Lines::Browser)
      browser::ScanBytes(lengths_, scan_, browser::QuilletVariant.lineSplitLength,
                         reinterpret_cast<const std::uint8_t*>(window_.data() + before), got);
  }
  if (got == 0) {
    atEnd_ = true;
    if (lines_ == Lines::Browser) browser::EndLastLine(lengths_, scan_);
  }
  if (scan_.failed) throw std::bad_alloc();
  return got > 0;
}

void TraceStream::Reach(std::int64_t to) {
  while (end() < to && Fill()) {
  }
}

bool TraceStream::NextLine(std::int64_t& start) {
  while (taken_ == lengths_.count) {
    lengths_.count = 0;
    taken_ = 0;
    if (!Fill() && lengths_.count == 0) return false;
  }
  start = nextStart_;
  nextStart_ += lengths_.lengths[taken_++];
  ++linesSeen_;
  return true;
}

std::int64_t TraceStream::LineFeedLineStart(std::int64_t line, std::int64_t& lines) {
  if (line == 1) return 0;
  std::int64_t ended = 0;      // lines ended so far
  std::int64_t lastStart = 0;  // where the line after the last LF starts
  std::int64_t at = windowStart_;
  for (;;) {
    if (at >= end() && !Fill()) break;
    const char* from = window_.data() + (at - windowStart_);
    const char* found = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end() - at)));
    if (found == nullptr) {
      at = end();
      Release(at);
      continue;
    }
    lastStart = at + (found - from) + 1;
    at = lastStart;
    Release(at);
    if (++ended == line - 1) {
      // After the last LF of the input no line starts.
      Reach(lastStart + 1);
      if (end() > lastStart) return lastStart;
    }
  }
  lines = ended + (end() > lastStart ? 1 : 0);
  return -1;
}

void TraceStream::Release(std::int64_t position) { released_ = std::max(released_, position); }

void TraceStream::CopyOut(std::int64_t from, std::int64_t to, std::vector<char>& bytes) {
  Reach(to);
  const std::int64_t first = std::clamp(from, windowStart_, end());
  const std::int64_t last = std::clamp(to, first, end());
  bytes.assign(window_.begin() + (first - windowStart_), window_.begin() + (last - windowStart_));
}

void TraceStream::Cover(decoding::HeldTrace& held, std::int64_t position, std::size_t count) {
  Reach(position + static_cast<std::int64_t>(count));
  // The rest of the window: the reads that follow in order take it before they come back.
  const std::int64_t first = std::clamp(position, windowStart_, end());
  held.bytes.assign(window_.begin() + (first - windowStart_), window_.end());
  held.start = first;
  held.reachesEnd = atEnd_;
}
