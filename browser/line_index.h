#pragma once
// Where every line of the browsed file starts, without holding the file: per group of 20 lines
// the offset of its first line and the length of each line.
#include <cstddef>
#include <cstdint>

namespace browser {

constexpr int LinesPerGroup = 20;
constexpr int GroupsPerBlock = 2600;

#pragma pack(push, 1)
struct LineGroup {
  std::int64_t start;                   // offset of the group's first line
  std::uint8_t length[LinesPerGroup];   // bytes of each line, terminator included
};
#pragma pack(pop)

struct IndexBlock {
  LineGroup groups[GroupsPerBlock];
};

struct IndexNode {
  IndexBlock* block = nullptr;
  IndexNode* previous = nullptr;
  IndexNode* next = nullptr;
};

struct IndexPosition {
  IndexNode* node = nullptr;
  std::int16_t group = 1;  // 1..GroupsPerBlock
  std::int16_t slot = 1;   // 1..LinesPerGroup
};

struct LineIndex {
  IndexNode* firstNode = nullptr;
  IndexNode* currentNode = nullptr;    // while building: the node being filled; then the top line's
  IndexBlock* currentBlock = nullptr;
  std::int16_t topGroup = 1, topSlot = 1;
  std::int16_t lastGroup = 1, lastSlot = 1;
  IndexNode* lastNode = nullptr;
  std::int64_t lines = 0;
  std::uint8_t splitLength = 255;      // a longer line is recorded in pieces of this length
  // Where the next line is recorded while the index is built.
  std::int16_t scanGroup = 1, scanSlot = 1;
  std::uint16_t currentLength = 0;     // bytes of the line being scanned
  std::int64_t base = 0;               // bytes scanned
  std::int64_t nextStart = 0;          // offset of the line after the last recorded one
};

struct LineSpan {
  std::int64_t position = 0;
  std::uint8_t length = 0;
};

struct LocatedLine {
  bool found = false;
  IndexPosition position;
  std::int64_t lineNumber = 0;   // 1-based
  std::int64_t distance = 0;     // from the line's first byte
};

bool CreateLineIndex(LineIndex& index, std::uint8_t splitLength);
void FreeLineIndex(LineIndex& index);

IndexPosition TopPosition(const LineIndex& index);
void SetTopPosition(LineIndex& index, const IndexPosition& position);
IndexPosition LastPosition(const LineIndex& index);

std::int64_t TopLinePosition(const LineIndex& index);
LineSpan LinePosition(const LineIndex& index, std::int64_t k);   // k lines below the top line
LocatedLine LocatePosition(const LineIndex& index, std::int64_t offset);
void MoveTop(LineIndex& index, std::int64_t d);

// Records one line of that many bytes at the scan position; false when memory ran out.
bool AddLine(LineIndex& index, std::uint8_t length);
// Records lines whose lengths are already known, in order; false when memory ran out.
bool AddLines(LineIndex& index, const std::uint8_t* lengths, std::size_t count);
// After the last line is recorded: fixes the last position, and the top line is the first.
void EndLines(LineIndex& index);
// Takes the last line back out of a finished index and puts the scan position on it, so that a
// scan of the file from that line's first byte (the result) records the lines a file that grew
// now has there: the end of the file may have ended the line early, and a CR at the old end may
// pair with an LF after it. From any line's first byte a scan records what the scan of the whole
// file does. The top line stays named by its position; lines before the last are kept.
std::int64_t ReopenLastLine(LineIndex& index);

// Bytes one index takes from the memory blocks.
std::uint64_t LineIndexBytes(const LineIndex& index);

}  // namespace browser
