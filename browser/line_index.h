#pragma once
// Where every line of the browsed file starts, without holding the file: per group of 20 lines
// the offset of its first line and the length of each line.
#include <cstddef>
#include <cstdint>

#include "platform/dos_files.h"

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
  // Scan state of BuildLineIndex.
  std::int16_t scanGroup = 1, scanSlot = 1;
  std::uint16_t currentLength = 0;
  std::int64_t base = 0;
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
bool BuildLineIndex(LineIndex& index, platform::DosFile& file);

// How BuildLineIndex shares out its scan: a large file is cut into chunks of chunkBytes that up
// to `threads` threads scan at once, joined in order; with one thread the file is scanned in
// order. The index is the same either way.
struct LineScanPlan {
  int threads = 1;
  std::size_t chunkBytes = std::size_t{8} << 20;
  std::size_t readBytes = std::size_t{256} << 10;  // each thread's reads, at most that
};
LineScanPlan DefaultLineScanPlan(std::int64_t fileBytes);
// Threads for scanning this many bytes of a file in chunks of chunkBytes: one unless there are
// several chunks, and no more than a few (beyond them the copies from the page cache set the pace).
int ScanThreads(std::int64_t bytes, std::size_t chunkBytes);
bool BuildLineIndex(LineIndex& index, platform::DosFile& file, const LineScanPlan& plan);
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
// Scans bytes of the file in order; a scan may be fed any number of chunks of any size.
struct LineScan {
  std::uint16_t length = 0;   // bytes of the line being scanned
  bool crPending = false, lfPending = false;
  bool failed = false;
};
void ScanBytes(LineIndex& index, LineScan& scan, const std::uint8_t* bytes, std::size_t count);
// Records the line the end of the file ends (one without a terminator too) and fixes the last
// position.
bool FinishLineScan(LineIndex& index, LineScan& scan);

// Bytes one index takes from the memory blocks.
std::uint64_t LineIndexBytes(const LineIndex& index);
