/*
 * Keeps the start offset and length of each recorded line in a doubly linked chain of blocks,
 * storing one offset per group and summing lengths for the rest. CreateLineIndex comes first,
 * AddLine and AddLines then fill the chain at the scan position, and EndLines closes it so that
 * the lookups and moves can work. currentNode and currentBlock serve both phases, first as the
 * place being filled and then as the top line's place, so recording and navigating must not be
 * mixed. ReopenLastLine switches a finished index back to recording, and FreeLineIndex gives the
 * memory back.
 */
#include "browser/line_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/memory_blocks.h"

namespace browser {

namespace {

// 20 * 2600 = 52000 lines. Nodes before the last are full, so moving between nodes is adding or
// subtracting this number.
constexpr std::int64_t LinesPerBlock = std::int64_t{LinesPerGroup} * GroupsPerBlock;

// The allocator counts in units of 16 bytes, so a size is rounded up: 17 bytes take 2 units.
std::uint32_t Paragraphs(std::size_t bytes) { return static_cast<std::uint32_t>((bytes + 15) / 16); }

IndexNode* NewNode() {
  void* memory = platform::DosAllocate(Paragraphs(sizeof(IndexNode)));
  // The memory is raw; constructing the node in it sets its three pointers to null.
  return memory ? new (memory) IndexNode() : nullptr;
}

IndexBlock* NewBlock() {
  void* memory = platform::DosAllocate(Paragraphs(sizeof(IndexBlock)));
  if (!memory) return nullptr;
  std::memset(memory, 0, sizeof(IndexBlock));
  return static_cast<IndexBlock*>(memory);
}

// Groups and slots count from 1, the arrays from 0.
const LineGroup& Group(const IndexNode* node, std::int64_t group) { return node->block->groups[group - 1]; }

// Offset of a slot's line: the group's start plus the lengths before it.
std::int64_t SlotOffset(const LineGroup& group, std::int64_t slot) {
  std::int64_t offset = group.start;
  for (std::int64_t s = 1; s < slot; ++s) offset += group.length[s - 1];
  return offset;
}

// Line ordinal (0-based) inside a node, and back.
std::int64_t Ordinal(std::int64_t group, std::int64_t slot) { return (group - 1) * LinesPerGroup + (slot - 1); }

// The ordinal must not be negative and must lie inside one block. Ordinal 45 gives group 3, slot
// 6, and Ordinal(3, 6) gives 45 again.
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
  // A negative ordinal lies in an earlier node: 10 lines up from ordinal 5 is -5, which becomes
  // 51995 in the node before.
  while (ordinal < 0 && node->previous) {
    node = node->previous;
    ordinal += LinesPerBlock;
  }
  if (ordinal < 0) ordinal = 0;
  while (ordinal >= LinesPerBlock && node->next) {
    node = node->next;
    ordinal -= LinesPerBlock;
  }
  // The last node may be partly filled, so its limit is the last recorded line, not the end of the
  // block. This relies on lastGroup and lastSlot as EndLines set them.
  if (!node->next && ordinal > LastOrdinal(index)) ordinal = LastOrdinal(index);
  return FromOrdinal(node, ordinal);
}

// A node and its block, both from the platform's memory blocks, or neither.
IndexNode* NewNodeWithBlock() {
  IndexNode* node = NewNode();
  if (!node) return nullptr;
  node->block = NewBlock();
  if (!node->block) {
    platform::DosFree(node);
    return nullptr;
  }
  return node;
}

// A new block only when a line needs it, so that the last node always holds the last line.
[[gnu::noinline]] bool StartBlock(LineIndex& index) {
  IndexNode* node = NewNodeWithBlock();
  // Nothing is linked yet, so on failure the index still holds the lines recorded so far and
  // EndLines can finish it.
  if (!node) return false;
  IndexBlock* block = node->block;
  node->previous = index.currentNode;
  index.currentNode->next = node;
  index.currentNode = node;
  index.currentBlock = block;
  index.scanGroup = 1;
  index.scanSlot = 1;
  return true;
}

}  // namespace

bool CreateLineIndex(LineIndex& index, std::uint8_t splitLength) {
  // The reset drops the old pointers without freeing them, so an index that still owns blocks must
  // go through FreeLineIndex first.
  index = LineIndex();
  // A split length of 0 would make the scanner's OrdinaryRun take nothing off a long run and
  // record empty pieces without getting further.
  index.splitLength = splitLength < 2 ? 2 : splitLength;
  IndexNode* node = NewNodeWithBlock();
  if (!node) return false;
  IndexBlock* block = node->block;
  index.firstNode = index.currentNode = index.lastNode = node;
  index.currentBlock = block;
  return true;
}

bool AddLine(LineIndex& index, std::uint8_t length) {
  if (index.scanGroup > GroupsPerBlock && !StartBlock(index)) return false;
  LineGroup& group = index.currentBlock->groups[index.scanGroup - 1];
  // Each group's start is the sum of the lengths before it, so that the two always agree.
  if (index.scanSlot == 1) group.start = index.nextStart;
  group.length[index.scanSlot - 1] = length;
  index.nextStart += length;
  index.lines += 1;
  // A full group moves the scan position to slot 1 of the next. After group 2600 scanGroup is
  // 2601, which the next call sees as a full block.
  if (++index.scanSlot > LinesPerGroup) {
    index.scanSlot = 1;
    index.scanGroup = static_cast<std::int16_t>(index.scanGroup + 1);
  }
  index.currentLength = 0;
  return true;
}

// A group at a time.
bool AddLines(LineIndex& index, const std::uint8_t* lengths, std::size_t count) {
  while (count > 0) {
    if (index.scanGroup > GroupsPerBlock && !StartBlock(index)) return false;
    LineGroup& group = index.currentBlock->groups[index.scanGroup - 1];
    const auto slot = static_cast<std::size_t>(index.scanSlot - 1);
    // Fills up the current group at most: 50 lengths starting at slot 19 are taken as 2, 20, 20
    // and 8. When a later block cannot be had, the groups already copied stay recorded.
    const std::size_t take = std::min<std::size_t>(LinesPerGroup - slot, count);
    if (slot == 0) group.start = index.nextStart;
    std::memcpy(group.length + slot, lengths, take);
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < take; ++i) bytes += lengths[i];
    index.nextStart += bytes;
    index.lines += static_cast<std::int64_t>(take);
    index.scanSlot = static_cast<std::int16_t>(index.scanSlot + take);
    if (index.scanSlot > LinesPerGroup) {
      index.scanSlot = 1;
      index.scanGroup = static_cast<std::int16_t>(index.scanGroup + 1);
    }
    lengths += take;
    count -= take;
  }
  index.currentLength = 0;
  return true;
}

void EndLines(LineIndex& index) {
  // The scan position steps back to the last recorded line.
  std::int64_t ordinal = Ordinal(index.scanGroup, index.scanSlot) - 1;
  // With the scan position at group 3, slot 1, the ordinal is 39, so the last line is group 2,
  // slot 20.
  IndexNode* node = index.currentNode;
  if (ordinal < 0) {
    if (node->previous) {
      node = node->previous;
      ordinal = LinesPerBlock - 1;
    } else {
      // An empty index still gets group 1, slot 1 as its last position, so lines == 0 is what
      // tells it apart from an index of one line.
      ordinal = 0;
    }
  }
  IndexPosition last = FromOrdinal(node, ordinal);
  index.lastNode = node;
  index.lastGroup = last.group;
  index.lastSlot = last.slot;
  // From now on the current node names the top line.
  index.currentNode = index.firstNode;
  // The scan position is left alone but the block is now the first one, so no line may be added
  // until ReopenLastLine has set the block back.
  index.currentBlock = index.firstNode->block;
  index.topGroup = 1;
  index.topSlot = 1;
}

std::int64_t ReopenLastLine(LineIndex& index) {
  IndexNode* node = index.lastNode;
  // This overwrites the node of the top line. A caller that wants to keep the top takes
  // TopPosition before this call and sets it again after EndLines, as AppendNewLines does.
  index.currentNode = node;
  index.currentBlock = node->block;
  index.currentLength = 0;
  if (index.lines == 0) {
    index.scanGroup = 1;
    index.scanSlot = 1;
    return index.nextStart;
  }
  // Goes back to the last line's first byte: a group start of 1000 and lengths 10 and 20 before
  // slot 3 give 1030. The old length stays in its slot until the next recorded line overwrites it.
  index.nextStart = SlotOffset(Group(node, index.lastGroup), index.lastSlot);
  index.scanGroup = index.lastGroup;
  index.scanSlot = index.lastSlot;
  index.lines -= 1;
  return index.nextStart;
}

void FreeLineIndex(LineIndex& index) {
  IndexNode* node = index.firstNode;
  while (node) {
    // The links and the block pointer live in the node, so both are used before it is freed.
    IndexNode* next = node->next;
    if (node->block) platform::DosFree(node->block);
    node->~IndexNode();
    platform::DosFree(node);
    node = next;
  }
  // With null pointers a second call does nothing, and the lookups that test their node return
  // empty results.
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

// The position is not checked, so it must belong to this index. The block is set along with the
// node so that the two keep agreeing.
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

// The top line does not move. A negative k counts as 0, and a k past the end gives the last line,
// so the result alone does not show that k was too large.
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
  // Group 0 is no valid group; it marks a position that was not found.
  result.position.group = 0;
  if (!index.firstNode || index.lines == 0 || offset < 0) return result;
  // Group starts rise with the offsets, so whole blocks and groups are passed by their starts.
  std::int64_t firstLine = 1;
  IndexNode* node = index.firstNode;
  while (node->next && Group(node->next, 1).start <= offset) {
    node = node->next;
    firstLine += LinesPerBlock;
  }
  // In the last node the groups after lastGroup hold no lines and their starts do not rise, so the
  // search must not reach them.
  std::int64_t groups = node->next ? GroupsPerBlock : index.lastGroup;
  std::int64_t low = 1, high = groups;  // the last group whose start is not above the offset
  while (low < high) {
    // Rounding up keeps the loop moving: with low 1 and high 2 the middle is 2, while 1 would
    // leave low unchanged for ever.
    std::int64_t middle = (low + high + 1) / 2;
    if (Group(node, middle).start <= offset) low = middle;
    else high = middle - 1;
  }
  const LineGroup& group = Group(node, low);
  std::int64_t slots = (!node->next && low == index.lastGroup) ? index.lastSlot : LinesPerGroup;
  std::int64_t end = group.start;
  for (std::int64_t slot = 1; slot <= slots; ++slot) {
    end += group.length[slot - 1];
    // `end` is the first byte after the slot's line. With group start 100, lengths 30 and 20 and
    // offset 135, slot 1 ends at 130 and slot 2 at 150, so slot 2 is found at distance 5.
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
  // An offset at or past the end of the last line, such as the file size itself, belongs to no
  // line.
  return result;
}

void MoveTop(LineIndex& index, std::int64_t d) {
  if (d == 0 || !index.currentNode) return;
  SetTopPosition(index, Step(index, TopPosition(index), d));
}

// Counts the rounded sizes that were requested: a block is 2600 groups of 28 bytes, 72800 bytes or
// 4550 units.
std::uint64_t LineIndexBytes(const LineIndex& index) {
  std::uint64_t bytes = 0;
  for (IndexNode* node = index.firstNode; node; node = node->next) {
    bytes += std::uint64_t{Paragraphs(sizeof(IndexNode))} * 16;
    if (node->block) bytes += std::uint64_t{Paragraphs(sizeof(IndexBlock))} * 16;
  }
  return bytes;
}

}  // namespace browser
