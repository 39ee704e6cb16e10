#pragma once
// Finding where lines end: CR, LF, CR LF and LF CR each end one line, a line longer than the split
// length is recorded in pieces, and the end of the file ends the last line. The bytes may come in
// any number of pieces of any size; the lines are the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "browser/line_index.h"

namespace browser {

// What a scan carries from one piece of bytes to the next.
struct LineScan {
  std::uint16_t length = 0;   // bytes of the line being scanned
  bool crPending = false, lfPending = false;
  bool failed = false;
};

// Records the lines of the bytes into the index.
void ScanBytes(LineIndex& index, LineScan& scan, const std::uint8_t* bytes, std::size_t count);
// Records the line the end of the file ends (one without a terminator too) and fixes the last
// position.
bool FinishLineScan(LineIndex& index, LineScan& scan);

// The lengths of a chunk's lines, for a chunk scanned apart from the index.
struct LineLengths {
  std::vector<std::uint8_t> lengths;
  std::size_t count = 0;
  bool Record(std::uint8_t length) {
    try {
      if (count == lengths.size()) lengths.resize(std::max<std::size_t>(4096, lengths.size() * 2));
    } catch (const std::bad_alloc&) {
      return false;
    }
    lengths[count++] = length;
    return true;
  }
  struct Cursor {
    std::uint8_t* out;
    std::uint8_t* end;
    std::uint8_t* begin;
    explicit Cursor(LineLengths& sink)
        : out(sink.lengths.data() + sink.count), end(sink.lengths.data() + sink.lengths.size()),
          begin(sink.lengths.data()) {}
    bool Put(std::uint8_t length) {
      if (out == end) return false;
      *out++ = length;
      return true;
    }
    void Store(LineLengths& sink) const { sink.count = static_cast<std::size_t>(out - begin); }
  };
};

void ScanBytes(LineLengths& lengths, LineScan& scan, std::uint16_t split, const std::uint8_t* bytes,
               std::size_t count);
// A line start follows: the pending line ends.
void EndPendingLine(LineLengths& lengths, LineScan& scan);
// The end of the file ends the line being scanned.
void EndLastLine(LineLengths& lengths, LineScan& scan);

}  // namespace browser
