#include "browser/line_end_scanner.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace browser {

namespace {

constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;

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
// a chunk scanned on a thread of its own (LineLengths). A sink records one line at a time
// (Record, false when memory ran out) and lends a cursor for the common line that keeps the
// position in locals (Put, false when the cursor cannot take the line; Store hands it back).
struct FastCursor;
struct IndexSink {
  LineIndex& index;
  bool Record(std::uint8_t length) { return AddLine(index, length); }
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
void EndPending(Sink& sink, LineScan& scan) {
  if (scan.crPending || scan.lfPending) {
    Record(sink, scan, scan.length);
    scan.crPending = scan.lfPending = false;
    scan.length = 0;
  }
}

// The end of the file ends the line being scanned, with or without its terminator: a last line
// without one is a line like any other, which the cursor reaches and a dump copies.
template <typename Sink>
void EndLast(Sink& sink, LineScan& scan) {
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
  EndPending(sink, scan);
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

void ScanBytes(LineIndex& index, LineScan& scan, const std::uint8_t* bytes, std::size_t count) {
  IndexSink sink{index};
  ScanInto(sink, scan, index.splitLength, bytes, count);
  index.currentLength = scan.length;
}

bool FinishLineScan(LineIndex& index, LineScan& scan) {
  IndexSink sink{index};
  EndLast(sink, scan);
  if (scan.failed) return false;
  EndLines(index);
  return true;
}

void ScanBytes(LineLengths& lengths, LineScan& scan, std::uint16_t split, const std::uint8_t* bytes,
               std::size_t count) {
  ScanInto(lengths, scan, split, bytes, count);
}

void EndPendingLine(LineLengths& lengths, LineScan& scan) { EndPending(lengths, scan); }
void EndLastLine(LineLengths& lengths, LineScan& scan) { EndLast(lengths, scan); }

}  // namespace browser
