#include "browser/line_index.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/memory_blocks.h"
#include "platform/processors.h"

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

// Where a scan records its lines: the index itself (IndexSink), or a plain list of lengths for
// a chunk scanned on a thread of its own (LengthSink). A sink records one line at a time
// (Record, false when memory ran out) and lends a cursor for the common line that keeps the
// position in locals (Put, false when the cursor cannot take the line; Store hands it back).
struct FastCursor;
struct IndexSink {
  LineIndex& index;
  bool Record(std::uint8_t length) { return RecordLine(index, length); }
  using Cursor = FastCursor;
};

// The scan position kept in locals for the common line, so that the stores of the lengths do not
// make the compiler reload it.
struct FastCursor {
  LineGroup* groups;
  std::int32_t group, slot;
  std::int64_t nextStart, lines;

  explicit FastCursor(IndexSink& sink)
      : groups(sink.index.currentBlock->groups), group(sink.index.scanGroup), slot(sink.index.scanSlot),
        nextStart(sink.index.nextStart), lines(sink.index.lines) {}
  void Store(IndexSink& sink) const {
    sink.index.scanGroup = static_cast<std::int16_t>(group);
    sink.index.scanSlot = static_cast<std::int16_t>(slot);
    sink.index.nextStart = nextStart;
    sink.index.lines = lines;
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

struct LengthSink {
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
    explicit Cursor(LengthSink& sink)
        : out(sink.lengths.data() + sink.count), end(sink.lengths.data() + sink.lengths.size()),
          begin(sink.lengths.data()) {}
    bool Put(std::uint8_t length) {
      if (out == end) return false;
      *out++ = length;
      return true;
    }
    void Store(LengthSink& sink) const { sink.count = static_cast<std::size_t>(out - begin); }
  };
};

template <typename Sink>
void Record(Sink& sink, LineScan& scan, std::uint16_t length) {
  if (!scan.failed && !sink.Record(static_cast<std::uint8_t>(length))) scan.failed = true;
}

// The split length limits a line's ordinary bytes; its terminator bytes are limited only by what
// the length byte holds.
constexpr int LongestLength = 255;

// Terminator and OrdinaryRun stay out of the scan loop, which keeps the common line in registers.
template <typename Sink>
[[gnu::noinline]] void Terminator(Sink& sink, LineScan& scan, std::uint8_t byte) {
  bool& same = byte == CR ? scan.crPending : scan.lfPending;
  bool& other = byte == CR ? scan.lfPending : scan.crPending;
  if (same && byte == LF) {
    // The first LF ended its line; this one ends an empty line of its own, which may still
    // pair with a CR that follows.
    Record(sink, scan, scan.length);
    scan.length = 1;
    return;
  }
  if (same || other) {
    // A pair ends one line; when its second byte would not fit the length byte, the pair
    // becomes a line of its own.
    if (scan.length + 1 > LongestLength) {
      Record(sink, scan, static_cast<std::uint16_t>(scan.length - 1));
      Record(sink, scan, 2);
    } else {
      Record(sink, scan, static_cast<std::uint16_t>(scan.length + 1));
    }
    scan.crPending = scan.lfPending = false;
    scan.length = 0;
    return;
  }
  if (scan.length + 1 > LongestLength) {
    Record(sink, scan, scan.length);
    scan.length = 0;
  }
  scan.length = static_cast<std::uint16_t>(scan.length + 1);
  same = true;
}

// What an ordinary byte does first: the pending line ends before it. The end of a chunk (which
// is always followed by an ordinary byte) does the same.
template <typename Sink>
void EndPendingLine(Sink& sink, LineScan& scan) {
  if (scan.crPending || scan.lfPending) {
    Record(sink, scan, scan.length);
    scan.crPending = scan.lfPending = false;
    scan.length = 0;
  }
}

// The end of the file ends the line being scanned, with or without its terminator: a last line
// without one is a line like any other, which the cursor reaches and a dump copies.
template <typename Sink>
void EndLastLine(Sink& sink, LineScan& scan) {
  if (scan.crPending || scan.lfPending || scan.length > 0) {
    Record(sink, scan, scan.length);
    scan.crPending = scan.lfPending = false;
    scan.length = 0;
  }
}

// Ordinary bytes: they end a pending line and begin the next; a long run is recorded in pieces
// of the split length.
template <typename Sink>
[[gnu::noinline]] void OrdinaryRun(Sink& sink, LineScan& scan, std::uint16_t split, std::size_t run) {
  if (run == 0) return;
  EndPendingLine(sink, scan);
  std::uint64_t total = scan.length + run;
  while (total > split && !scan.failed) {
    Record(sink, scan, split);
    total -= split;
  }
  scan.length = static_cast<std::uint16_t>(total);
}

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
template <typename Sink, typename MaskOf>
[[gnu::always_inline]] inline void ScanLoop(Sink& sink, LineScan& scan, std::uint16_t split16,
                                            const std::uint8_t* bytes, std::size_t count, MaskOf maskOf) {
  const std::uint32_t split = split16;
  std::uint32_t ends[ScanWindow + 8];
  for (std::size_t window = 0; window < count; window += ScanWindow) {
    const std::uint8_t* w = bytes + window;
    const std::size_t size = std::min(ScanWindow, count - window);
    const std::size_t n = ListLineEnds(w, size, ends, maskOf);
    typename Sink::Cursor cursor(sink);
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
          cursor.Store(sink);
          if (!sink.Record(lineLength)) {
            scan.failed = true;
            return;
          }
          cursor = typename Sink::Cursor(sink);
        }
        length = 0;
        done = at + 2;
        ++k;
        continue;
      }
      cursor.Store(sink);
      scan.length = static_cast<std::uint16_t>(length);
      OrdinaryRun(sink, scan, split16, run);
      Terminator(sink, scan, w[at]);
      if (scan.failed) return;
      cursor = typename Sink::Cursor(sink);
      length = scan.length;
      pending = scan.crPending || scan.lfPending;
      done = at + 1;
    }
    cursor.Store(sink);
    scan.length = static_cast<std::uint16_t>(length);
    OrdinaryRun(sink, scan, split16, size - done);
    if (scan.failed) return;
  }
}

#if defined(QUILLET_AVX2_SCAN)
template <typename Sink>
[[gnu::target("avx2,bmi,popcnt")]] void ScanAvx2(Sink& sink, LineScan& scan, std::uint16_t split,
                                                 const std::uint8_t* bytes, std::size_t count) {
  ScanLoop(sink, scan, split, bytes, count, Avx2Mask);
}
#endif

template <typename Sink>
void ScanInto(Sink& sink, LineScan& scan, std::uint16_t split, const std::uint8_t* bytes, std::size_t count) {
#if defined(QUILLET_AVX2_SCAN)
  static const bool avx2 =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
  if (avx2) {
    ScanAvx2(sink, scan, split, bytes, count);
    return;
  }
#endif
  ScanLoop(sink, scan, split, bytes, count, Sse2Mask);
}

}  // namespace

bool CreateLineIndex(LineIndex& index, std::uint8_t splitLength) {
  index = LineIndex();
  index.splitLength = splitLength < 2 ? 2 : splitLength;
  IndexNode* node = NewNodeWithBlock();
  if (!node) return false;
  IndexBlock* block = node->block;
  index.firstNode = index.currentNode = index.lastNode = node;
  index.currentBlock = block;
  return true;
}

bool AddLine(LineIndex& index, std::uint8_t length) { return RecordLine(index, length); }

void ScanBytes(LineIndex& index, LineScan& scan, const std::uint8_t* bytes, std::size_t count) {
  IndexSink sink{index};
  ScanInto(sink, scan, index.splitLength, bytes, count);
  index.currentLength = scan.length;
}

bool FinishLineScan(LineIndex& index, LineScan& scan) {
  IndexSink sink{index};
  EndLastLine(sink, scan);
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

namespace {

// Records lines whose lengths are already known, a group at a time.
bool AppendLengths(LineIndex& index, const std::uint8_t* lengths, std::size_t count) {
  while (count > 0) {
    if (index.scanGroup > GroupsPerBlock && !StartBlock(index)) return false;
    LineGroup& group = index.currentBlock->groups[index.scanGroup - 1];
    const auto slot = static_cast<std::size_t>(index.scanSlot - 1);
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

bool IsLineEnd(std::uint8_t byte) { return byte == CR || byte == LF; }

// Whatever came before, an ordinary byte right after a CR or LF begins a line with nothing
// pending: a chunk that begins there is scanned as if the file began there. The first such
// place in bytes[from, to), or to; `before` is the byte before bytes[0].
std::size_t FindLineStart(const std::uint8_t* bytes, std::size_t from, std::size_t to, std::uint8_t before) {
  for (std::size_t p = from; p < to; ++p) {
    const std::uint8_t previous = p == 0 ? before : bytes[p - 1];
    if (IsLineEnd(previous) && !IsLineEnd(bytes[p])) return p;
  }
  return to;
}

struct ChunkResult {
  LengthSink sink;
  bool endsAtEof = false;  // the file ended before a line start after the chunk
  bool outOfMemory = false;
  int ioCode = 0;
  std::atomic<bool> done{false};
};

// Chunk [first, last) covers the lines from the first line start at or after `first` to the
// first line start at or after `last`; its lengths are those the scan of the whole file records.
void ScanChunk(const platform::DosFile& file, std::int64_t first, std::int64_t last, std::uint16_t split,
               ScanBuffer& buffer, std::size_t readBytes, ChunkResult& result) {
  LineScan scan;
  bool started = first == 0;
  std::int64_t at = first == 0 ? 0 : first - 1;  // the byte before the chunk tells whether a line starts
  std::uint8_t before = 0;
  bool haveBefore = false;
  for (;;) {
    std::size_t got = 0;
    if (!platform::FileReadAt(file, at, buffer.bytes, readBytes, got, result.ioCode)) return;
    const std::uint8_t* bytes = buffer.bytes;
    std::size_t from = 0;
    if (!haveBefore && first > 0 && got > 0) {
      before = bytes[0];
      from = 1;
    }
    haveBefore = true;
    const std::int64_t end = at + static_cast<std::int64_t>(got);
    if (!started) {
      const std::size_t limit = static_cast<std::size_t>(std::min(end, last) - at);
      const std::size_t p = FindLineStart(bytes, from, limit, before);
      if (p < limit) {
        started = true;
        from = p;
      } else if (end >= last) {
        return;  // no line starts here: the chunk before runs through this one
      }
    }
    if (started) {
      std::size_t stop = got;
      bool reachedNext = false;
      if (end > last) {
        const std::size_t next = std::max(from, static_cast<std::size_t>(std::max<std::int64_t>(last - at, 0)));
        stop = FindLineStart(bytes, next, got, before);
        reachedNext = stop < got;
      }
      ScanInto(result.sink, scan, split, bytes + from, stop - from);
      if (scan.failed) {
        result.outOfMemory = true;
        return;
      }
      if (reachedNext) {
        EndPendingLine(result.sink, scan);
        break;
      }
    }
    if (got < readBytes) {
      if (started) EndLastLine(result.sink, scan);
      result.endsAtEof = true;
      break;
    }
    before = bytes[got - 1];
    at = end;
  }
  result.outOfMemory = scan.failed;
}

void ReportNoMemory(LineIndex& index) {
  FreeLineIndex(index);
  platform::Bell();
  platform::ConsoleWriteLn("Not enough memory.");
}

bool BuildInOrder(LineIndex& index, platform::DosFile& file) {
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
    ReportNoMemory(index);
    return false;
  }
  return true;
}

// The threads only read the file and fill their own chunk's lengths; this thread joins the
// chunks in order into the index, so the index and its memory blocks are touched by it alone.
bool BuildInChunks(LineIndex& index, platform::DosFile& file, const LineScanPlan& plan, std::int64_t size) {
  const auto chunkBytes = static_cast<std::int64_t>(plan.chunkBytes);
  const auto chunks = static_cast<std::size_t>((size + chunkBytes - 1) / chunkBytes);
  const std::uint16_t split = index.splitLength;
  std::vector<std::unique_ptr<ChunkResult>> results(chunks);
  for (auto& result : results) result = std::make_unique<ChunkResult>();
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> joined{0};
  std::atomic<bool> stop{false};
  // Chunks scanned ahead of the join are bounded, and so is the memory their lengths take.
  const std::size_t ahead = 2 * static_cast<std::size_t>(plan.threads);
  const std::size_t readBytes = std::clamp<std::size_t>(plan.readBytes, 1, ScanReadSize);
  auto work = [&]() {
    std::unique_ptr<ScanBuffer> buffer;
    for (;;) {
      const std::size_t k = next.fetch_add(1);
      if (k >= chunks) return;
      ChunkResult& result = *results[k];
      for (std::size_t j = joined.load(); k >= j + ahead && !stop.load(); j = joined.load()) joined.wait(j);
      if (!stop.load()) {
        try {
          if (!buffer) buffer = std::make_unique<ScanBuffer>();
          result.sink.lengths.resize(plan.chunkBytes / 64);
          const std::int64_t first = static_cast<std::int64_t>(k) * chunkBytes;
          const std::int64_t last = k + 1 == chunks ? INT64_MAX : first + chunkBytes;
          ScanChunk(file, first, last, split, *buffer, readBytes, result);
        } catch (const std::bad_alloc&) {
          result.outOfMemory = true;
        }
      }
      result.done.store(true, std::memory_order_release);
      result.done.notify_one();
    }
  };
  std::vector<std::thread> threads;
  try {
    for (int t = 0; t < plan.threads; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than planned still finish the work.
  }
  if (threads.empty()) return BuildInOrder(index, file);

  bool noMemory = false;
  int ioCode = 0;
  for (std::size_t k = 0; k < chunks; ++k) {
    ChunkResult& result = *results[k];
    result.done.wait(false, std::memory_order_acquire);
    if (result.ioCode != 0) {
      ioCode = result.ioCode;
      break;
    }
    if (result.outOfMemory || !AppendLengths(index, result.sink.lengths.data(), result.sink.count)) {
      noMemory = true;
      break;
    }
    result.sink.lengths = std::vector<std::uint8_t>();
    joined.store(k + 1);
    joined.notify_all();
    platform::RefreshScreen();
    if (result.endsAtEof) break;
  }
  stop.store(true);
  joined.store(chunks);
  joined.notify_all();
  for (std::thread& thread : threads) thread.join();
  index.base = size;
  if (ioCode != 0) platform::FileReportError(file, ioCode);
  LineScan scan;
  if (noMemory || !FinishLineScan(index, scan)) {
    ReportNoMemory(index);
    return false;
  }
  return true;
}

}  // namespace

int ScanThreads(std::int64_t bytes, std::size_t chunkBytes) {
  if (bytes < 4 * static_cast<std::int64_t>(chunkBytes)) return 1;
  return std::min(platform::UsableProcessors(), 8);
}

LineScanPlan DefaultLineScanPlan(std::int64_t fileBytes) {
  LineScanPlan plan;
  plan.threads = ScanThreads(fileBytes, plan.chunkBytes);
  return plan;
}

bool BuildLineIndex(LineIndex& index, platform::DosFile& file) {
  const std::int64_t size = platform::FileSize(file);
  return BuildLineIndex(index, file, DefaultLineScanPlan(size));
}

bool BuildLineIndex(LineIndex& index, platform::DosFile& file, const LineScanPlan& plan) {
  const std::int64_t size = platform::FileSize(file);
  if (plan.threads <= 1 || plan.chunkBytes == 0 || size <= static_cast<std::int64_t>(plan.chunkBytes))
    return BuildInOrder(index, file);
  return BuildInChunks(index, file, plan, size);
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
