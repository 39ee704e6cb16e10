#include "browser/line_index.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/console.h"
#include "platform/memory_blocks.h"

namespace {

constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;
constexpr std::int64_t LinesPerBlock = std::int64_t{LinesPerGroup} * GroupsPerBlock;

// The index is built in reads much larger than the view's, for speed; the result does not
// depend on the read size.
constexpr std::size_t ScanReadSize = 256 * 1024;

std::uint32_t Paragraphs(std::size_t bytes) { return static_cast<std::uint32_t>((bytes + 15) / 16); }

IndexNode* NewNode() {
  void* memory = platform::DosAllocate(Paragraphs(sizeof(IndexNode)));
  return memory ? new (memory) IndexNode() : nullptr;
}

IndexBlock* NewBlock() {
  void* memory = platform::DosAllocate(Paragraphs(sizeof(IndexBlock)));
  if (!memory) return nullptr;
  std::memset(memory, 0, sizeof(IndexBlock));
  return static_cast<IndexBlock*>(memory);
}

const LineGroup& Group(const IndexNode* node, std::int64_t group) { return node->block->groups[group - 1]; }

// Offset of a slot's line: the group's start plus the lengths before it.
std::int64_t SlotOffset(const LineGroup& group, std::int64_t slot) {
  std::int64_t offset = group.start;
  for (std::int64_t s = 1; s < slot; ++s) offset += group.length[s - 1];
  return offset;
}

// Line ordinal (0-based) inside a node, and back.
std::int64_t Ordinal(std::int64_t group, std::int64_t slot) { return (group - 1) * LinesPerGroup + (slot - 1); }

IndexPosition FromOrdinal(IndexNode* node, std::int64_t ordinal) {
  IndexPosition p;
  p.node = node;
  p.group = static_cast<std::int16_t>(ordinal / LinesPerGroup + 1);
  p.slot = static_cast<std::int16_t>(ordinal % LinesPerGroup + 1);
  return p;
}

std::int64_t LastOrdinal(const LineIndex& index) { return Ordinal(index.lastGroup, index.lastSlot); }

// Moves a position by d lines, stopping at the first and the last line.
IndexPosition Step(const LineIndex& index, const IndexPosition& from, std::int64_t d) {
  IndexNode* node = from.node;
  std::int64_t ordinal = Ordinal(from.group, from.slot) + d;
  while (ordinal < 0 && node->previous) {
    node = node->previous;
    ordinal += LinesPerBlock;
  }
  if (ordinal < 0) ordinal = 0;
  while (ordinal >= LinesPerBlock && node->next) {
    node = node->next;
    ordinal -= LinesPerBlock;
  }
  if (!node->next && ordinal > LastOrdinal(index)) ordinal = LastOrdinal(index);
  return FromOrdinal(node, ordinal);
}

std::size_t FindTerminator(const std::uint8_t* bytes, std::size_t i, std::size_t count) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(CR));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(LF));
  while (i + 16 <= count) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (mask) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
#endif
  while (i < count && bytes[i] != CR && bytes[i] != LF) ++i;
  return i;
}

void Record(LineIndex& index, LineScan& scan, std::uint16_t length) {
  if (!scan.failed && !AddLine(index, static_cast<std::uint8_t>(length))) scan.failed = true;
}

void Terminator(LineIndex& index, LineScan& scan, std::uint8_t byte) {
  const std::uint16_t split = index.splitLength;
  bool& same = byte == CR ? scan.crPending : scan.lfPending;
  bool& other = byte == CR ? scan.lfPending : scan.crPending;
  if (same && byte == LF) {
    // The first LF ended its line; this one ends an empty line of its own, which may still
    // pair with a CR that follows.
    Record(index, scan, scan.length);
    scan.length = 1;
    return;
  }
  if (same || other) {
    // A pair ends one line; when its second byte would not fit the length byte, the pair
    // becomes a line of its own.
    if (scan.length + 1 > split) {
      Record(index, scan, static_cast<std::uint16_t>(scan.length - 1));
      Record(index, scan, 2);
    } else {
      Record(index, scan, static_cast<std::uint16_t>(scan.length + 1));
    }
    scan.crPending = scan.lfPending = false;
    scan.length = 0;
    return;
  }
  if (scan.length + 1 > split) {
    Record(index, scan, scan.length);
    scan.length = 0;
  }
  scan.length = static_cast<std::uint16_t>(scan.length + 1);
  same = true;
}

}  // namespace

bool CreateLineIndex(LineIndex& index, std::uint8_t splitLength) {
  index = LineIndex();
  index.splitLength = splitLength < 2 ? 2 : splitLength;
  IndexNode* node = NewNode();
  if (!node) return false;
  IndexBlock* block = NewBlock();
  if (!block) {
    platform::DosFree(node);
    return false;
  }
  node->block = block;
  index.firstNode = index.currentNode = index.lastNode = node;
  index.currentBlock = block;
  return true;
}

bool AddLine(LineIndex& index, std::uint8_t length) {
  if (index.scanGroup > GroupsPerBlock) {
    // A new block only when a line needs it, so that the last node always holds the last line.
    IndexNode* node = NewNode();
    if (!node) return false;
    IndexBlock* block = NewBlock();
    if (!block) {
      platform::DosFree(node);
      return false;
    }
    node->block = block;
    node->previous = index.currentNode;
    index.currentNode->next = node;
    index.currentNode = node;
    index.currentBlock = block;
    index.scanGroup = 1;
    index.scanSlot = 1;
  }
  LineGroup& group = index.currentBlock->groups[index.scanGroup - 1];
  // Each group's start is the sum of the lengths before it, so that the two always agree.
  if (index.scanSlot == 1) group.start = index.nextStart;
  group.length[index.scanSlot - 1] = length;
  index.nextStart += length;
  index.lines += 1;
  if (++index.scanSlot > LinesPerGroup) {
    index.scanSlot = 1;
    index.scanGroup = static_cast<std::int16_t>(index.scanGroup + 1);
  }
  index.currentLength = 0;
  return true;
}

void ScanBytes(LineIndex& index, LineScan& scan, const std::uint8_t* bytes, std::size_t count) {
  const std::uint16_t split = index.splitLength;
  std::size_t i = 0;
  while (i < count && !scan.failed) {
    std::uint8_t byte = bytes[i];
    if (byte == CR || byte == LF) {
      Terminator(index, scan, byte);
      ++i;
      continue;
    }
    std::size_t end = FindTerminator(bytes, i, count);
    if (scan.crPending || scan.lfPending) {
      Record(index, scan, scan.length);
      scan.crPending = scan.lfPending = false;
      scan.length = 0;
    }
    // A long run is recorded in pieces of the split length.
    std::uint64_t total = scan.length + (end - i);
    while (total > split && !scan.failed) {
      Record(index, scan, split);
      total -= split;
    }
    scan.length = static_cast<std::uint16_t>(total);
    i = end;
  }
  index.currentLength = scan.length;
}

bool FinishLineScan(LineIndex& index, LineScan& scan) {
  if (!scan.failed && (scan.crPending || scan.lfPending)) Record(index, scan, scan.length);
  scan.crPending = scan.lfPending = false;
  if (scan.failed) return false;
  // The scan position steps back to the last recorded line.
  std::int64_t ordinal = Ordinal(index.scanGroup, index.scanSlot) - 1;
  IndexNode* node = index.currentNode;
  if (ordinal < 0) {
    if (node->previous) {
      node = node->previous;
      ordinal = LinesPerBlock - 1;
    } else {
      ordinal = 0;
    }
  }
  IndexPosition last = FromOrdinal(node, ordinal);
  index.lastNode = node;
  index.lastGroup = last.group;
  index.lastSlot = last.slot;
  // From now on the current node names the top line.
  index.currentNode = index.firstNode;
  index.currentBlock = index.firstNode->block;
  index.topGroup = 1;
  index.topSlot = 1;
  return true;
}

bool BuildLineIndex(LineIndex& index, platform::DosFile& file) {
  LineScan scan;
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[ScanReadSize]);
  platform::FileSeek(file, 0);
  index.base = 0;
  for (;;) {
    std::size_t got = 0;
    if (!platform::FileBlockRead(file, buffer.get(), ScanReadSize, got) || got == 0) break;
    ScanBytes(index, scan, buffer.get(), got);
    if (scan.failed) break;
    index.base += static_cast<std::int64_t>(got);
  }
  if (!FinishLineScan(index, scan)) {
    FreeLineIndex(index);
    platform::Bell();
    platform::ConsoleWriteLn("Not enough memory.");
    return false;
  }
  return true;
}

void FreeLineIndex(LineIndex& index) {
  IndexNode* node = index.firstNode;
  while (node) {
    IndexNode* next = node->next;
    if (node->block) platform::DosFree(node->block);
    node->~IndexNode();
    platform::DosFree(node);
    node = next;
  }
  index.firstNode = index.currentNode = index.lastNode = nullptr;
  index.currentBlock = nullptr;
}

IndexPosition TopPosition(const LineIndex& index) {
  IndexPosition p;
  p.node = index.currentNode;
  p.group = index.topGroup;
  p.slot = index.topSlot;
  return p;
}

void SetTopPosition(LineIndex& index, const IndexPosition& position) {
  index.currentNode = position.node;
  index.currentBlock = position.node ? position.node->block : nullptr;
  index.topGroup = position.group;
  index.topSlot = position.slot;
}

IndexPosition LastPosition(const LineIndex& index) {
  IndexPosition p;
  p.node = index.lastNode;
  p.group = index.lastGroup;
  p.slot = index.lastSlot;
  return p;
}

std::int64_t TopLinePosition(const LineIndex& index) {
  if (!index.currentNode) return 0;
  return SlotOffset(Group(index.currentNode, index.topGroup), index.topSlot);
}

LineSpan LinePosition(const LineIndex& index, std::int64_t k) {
  LineSpan span;
  if (!index.currentNode) return span;
  if (k < 0) k = 0;
  IndexPosition p = Step(index, TopPosition(index), k);
  const LineGroup& group = Group(p.node, p.group);
  span.position = SlotOffset(group, p.slot);
  span.length = group.length[p.slot - 1];
  return span;
}

LocatedLine LocatePosition(const LineIndex& index, std::int64_t offset) {
  LocatedLine result;
  result.position.group = 0;
  if (!index.firstNode || index.lines == 0 || offset < 0) return result;
  // Group starts rise with the offsets, so whole blocks and groups are passed by their starts.
  std::int64_t firstLine = 1;
  IndexNode* node = index.firstNode;
  while (node->next && Group(node->next, 1).start <= offset) {
    node = node->next;
    firstLine += LinesPerBlock;
  }
  std::int64_t groups = node->next ? GroupsPerBlock : index.lastGroup;
  std::int64_t low = 1, high = groups;  // the last group whose start is not above the offset
  while (low < high) {
    std::int64_t middle = (low + high + 1) / 2;
    if (Group(node, middle).start <= offset) low = middle;
    else high = middle - 1;
  }
  const LineGroup& group = Group(node, low);
  std::int64_t slots = (!node->next && low == index.lastGroup) ? index.lastSlot : LinesPerGroup;
  std::int64_t end = group.start;
  for (std::int64_t slot = 1; slot <= slots; ++slot) {
    end += group.length[slot - 1];
    if (end > offset) {
      result.found = true;
      result.position.node = node;
      result.position.group = static_cast<std::int16_t>(low);
      result.position.slot = static_cast<std::int16_t>(slot);
      result.lineNumber = firstLine + Ordinal(low, slot);
      result.distance = offset - (end - group.length[slot - 1]);
      return result;
    }
  }
  return result;
}

void MoveTop(LineIndex& index, std::int64_t d) {
  if (d == 0 || !index.currentNode) return;
  SetTopPosition(index, Step(index, TopPosition(index), d));
}

std::uint64_t LineIndexBytes(const LineIndex& index) {
  std::uint64_t bytes = 0;
  for (IndexNode* node = index.firstNode; node; node = node->next) {
    bytes += std::uint64_t{Paragraphs(sizeof(IndexNode))} * 16;
    if (node->block) bytes += std::uint64_t{Paragraphs(sizeof(IndexBlock))} * 16;
  }
  return bytes;
}
