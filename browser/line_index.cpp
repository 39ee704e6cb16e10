#include "browser/line_index.h"

#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <immintrin.h>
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
// Page aligned: the system copies into a misaligned buffer several times slower.
struct alignas(4096) ScanBuffer {
  std::uint8_t bytes[ScanReadSize];
};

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

// A new block only when a line needs it, so that the last node always holds the last line.
[[gnu::noinline]] bool StartBlock(LineIndex& index) {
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
  return true;
}

inline bool RecordLine(LineIndex& index, std::uint8_t length) {
  if (index.scanGroup > GroupsPerBlock && !StartBlock(index)) return false;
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

std::uint64_t ScalarMask(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] == CR || bytes[i] == LF) mask |= std::uint64_t{1} << i;
  return mask;
}

// Bit i is set when byte i of the 64 is CR or LF.
#if defined(__SSE2__)
inline std::uint64_t Sse2Mask(const std::uint8_t* bytes) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(CR));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(LF));
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    mask |= std::uint64_t{bits} << (16 * k);
  }
  return mask;
}
#else
inline std::uint64_t Sse2Mask(const std::uint8_t* bytes) { return ScalarMask(bytes, 64); }
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILLET_AVX2_SCAN 1
[[gnu::target("avx2")]] inline std::uint64_t Avx2Mask(const std::uint8_t* bytes) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(CR));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(LF));
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  auto lowBits = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, lf))));
  auto highBits = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, lf))));
  return std::uint64_t{lowBits} | (std::uint64_t{highBits} << 32);
}
#endif

void Record(LineIndex& index, LineScan& scan, std::uint16_t length) {
  if (!scan.failed && !RecordLine(index, static_cast<std::uint8_t>(length))) scan.failed = true;
}

// The split length limits a line's ordinary bytes; its terminator bytes are limited only by what
// the length byte holds.
constexpr int LongestLength = 255;

void Terminator(LineIndex& index, LineScan& scan, std::uint8_t byte) {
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
    if (scan.length + 1 > LongestLength) {
      Record(index, scan, static_cast<std::uint16_t>(scan.length - 1));
      Record(index, scan, 2);
    } else {
      Record(index, scan, static_cast<std::uint16_t>(scan.length + 1));
    }
    scan.crPending = scan.lfPending = false;
    scan.length = 0;
    return;
  }
  if (scan.length + 1 > LongestLength) {
    Record(index, scan, scan.length);
    scan.length = 0;
  }
  scan.length = static_cast<std::uint16_t>(scan.length + 1);
  same = true;
}

// Ordinary bytes: they end a pending line and begin the next; a long run is recorded in pieces
// of the split length.
void OrdinaryRun(LineIndex& index, LineScan& scan, std::size_t run) {
  if (run == 0) return;
  if (scan.crPending || scan.lfPending) {
    Record(index, scan, scan.length);
    scan.crPending = scan.lfPending = false;
    scan.length = 0;
  }
  const std::uint16_t split = index.splitLength;
  std::uint64_t total = scan.length + run;
  while (total > split && !scan.failed) {
    Record(index, scan, split);
    total -= split;
  }
  scan.length = static_cast<std::uint16_t>(total);
}

// The scan position kept in locals for the common line, so that the stores of the lengths do not
// make the compiler reload it.
struct FastCursor {
  LineGroup* groups;
  std::int32_t group, slot;
  std::int64_t nextStart, lines;

  explicit FastCursor(const LineIndex& index)
      : groups(index.currentBlock->groups), group(index.scanGroup), slot(index.scanSlot),
        nextStart(index.nextStart), lines(index.lines) {}
  void Store(LineIndex& index) const {
    index.scanGroup = static_cast<std::int16_t>(group);
    index.scanSlot = static_cast<std::int16_t>(slot);
    index.nextStart = nextStart;
    index.lines = lines;
  }
  // False when the line needs a new block.
  bool Put(std::uint8_t length) {
    if (group > GroupsPerBlock) return false;
    LineGroup& g = groups[group - 1];
    if (slot == 1) g.start = nextStart;
    g.length[slot - 1] = length;
    nextStart += length;
    ++lines;
    if (++slot > LinesPerGroup) {
      slot = 1;
      ++group;
    }
    return true;
  }
};

constexpr std::size_t ScanWindow = 4096;

// Lists the offsets of the CR and LF bytes of one window, in order; returns how many. The
// writes do not depend on the count, so that the loop has no branch per line.
template <typename MaskOf>
[[gnu::always_inline]] inline std::size_t ListLineEnds(const std::uint8_t* bytes, std::size_t count,
                                                       std::uint32_t* ends, MaskOf maskOf) {
  std::uint32_t* out = ends;
  for (std::size_t block = 0; block < count; block += 64) {
    std::uint64_t mask = count - block >= 64 ? maskOf(bytes + block) : ScalarMask(bytes + block, count - block);
    const auto base = static_cast<std::uint32_t>(block);
    const auto found = static_cast<std::size_t>(__builtin_popcountll(mask));
    // The high bit keeps the count of trailing zeros defined once the mask is empty.
    const std::uint64_t stop = std::uint64_t{1} << 63;
    out[0] = base + static_cast<std::uint32_t>(__builtin_ctzll(mask | stop));
    mask &= mask - 1;
    out[1] = base + static_cast<std::uint32_t>(__builtin_ctzll(mask | stop));
    mask &= mask - 1;
    out[2] = base + static_cast<std::uint32_t>(__builtin_ctzll(mask | stop));
    mask &= mask - 1;
    out[3] = base + static_cast<std::uint32_t>(__builtin_ctzll(mask | stop));
    mask &= mask - 1;
    for (std::size_t k = 4; k < found; ++k) {
      out[k] = base + static_cast<std::uint32_t>(__builtin_ctzll(mask));
      mask &= mask - 1;
    }
    out += found;
  }
  return static_cast<std::size_t>(out - ends);
}

// Only the line ends are visited; the ordinary bytes between them are counted as runs.
template <typename MaskOf>
[[gnu::always_inline]] inline void ScanLoop(LineIndex& index, LineScan& scan, const std::uint8_t* bytes,
                                            std::size_t count, MaskOf maskOf) {
  const std::uint32_t split = index.splitLength;
  std::uint32_t ends[ScanWindow + 8];
  for (std::size_t window = 0; window < count; window += ScanWindow) {
    const std::uint8_t* w = bytes + window;
    const std::size_t size = std::min(ScanWindow, count - window);
    const std::size_t n = ListLineEnds(w, size, ends, maskOf);
    FastCursor cursor(index);
    std::uint32_t length = scan.length;
    bool pending = scan.crPending || scan.lfPending;
    std::size_t done = 0;  // bytes of the window before this one are recorded or counted in the length
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t at = ends[k];
      const std::size_t run = at - done;
      // The common line: CR LF after ordinary bytes, nothing pending, short enough.
      if (!pending && w[at] == CR && k + 1 < n && ends[k + 1] == at + 1 && w[at + 1] == LF &&
          length + run <= split && length + run + 2 <= std::uint32_t{LongestLength}) {
        auto lineLength = static_cast<std::uint8_t>(length + run + 2);
        if (!cursor.Put(lineLength)) {
          cursor.Store(index);
          if (!RecordLine(index, lineLength)) {
            scan.failed = true;
            return;
          }
          cursor = FastCursor(index);
        }
        length = 0;
        done = at + 2;
        ++k;
        continue;
      }
      cursor.Store(index);
      scan.length = static_cast<std::uint16_t>(length);
      OrdinaryRun(index, scan, run);
      Terminator(index, scan, w[at]);
      if (scan.failed) return;
      cursor = FastCursor(index);
      length = scan.length;
      pending = scan.crPending || scan.lfPending;
      done = at + 1;
    }
    cursor.Store(index);
    scan.length = static_cast<std::uint16_t>(length);
    OrdinaryRun(index, scan, size - done);
    if (scan.failed) return;
  }
  index.currentLength = scan.length;
}

#if defined(QUILLET_AVX2_SCAN)
[[gnu::target("avx2,bmi,popcnt")]] void ScanAvx2(LineIndex& index, LineScan& scan, const std::uint8_t* bytes,
                                      std::size_t count) {
  ScanLoop(index, scan, bytes, count, Avx2Mask);
}
#endif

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

bool AddLine(LineIndex& index, std::uint8_t length) { return RecordLine(index, length); }

void ScanBytes(LineIndex& index, LineScan& scan, const std::uint8_t* bytes, std::size_t count) {
#if defined(QUILLET_AVX2_SCAN)
  static const bool avx2 =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
  if (avx2) {
    ScanAvx2(index, scan, bytes, count);
    return;
  }
#endif
  ScanLoop(index, scan, bytes, count, Sse2Mask);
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
  auto buffer = std::make_unique<ScanBuffer>();
  platform::FileSeek(file, 0);
  index.base = 0;
  for (;;) {
    std::size_t got = 0;
    if (!platform::FileBlockRead(file, buffer->bytes, ScanReadSize, got) || got == 0) break;
    ScanBytes(index, scan, buffer->bytes, got);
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
