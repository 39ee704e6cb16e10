// Finding a text in the browsed file.
//
// The search walks the file in overlapping 6144-byte windows and polls the keyboard once
// before each window, as the view reads it. The windows are served from much larger reads so
// that a search through a big file costs few system calls; which match is found, where the
// search start ends up and how many keys the polls consume stay what window-sized reads give.
#include "browser/search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "browser/browser_variant.h"
#include "browser/browser_view.h"
#include "browser/chunked_scan.h"
#include "browser/line_index.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "toolkit/line_editor.h"
#include "toolkit/window_stack.h"

namespace browser {

namespace {

constexpr std::int64_t Window = ReadBufferSize;

// Up to this length the skip tables skip too little to be worth a change of scan.
constexpr int ShortPattern = 2;

// Bytes roughly from the most to the least common in text files and captures; the search scans
// for the byte of its text that comes last here (or is missing).
constexpr std::string_view CommonBytes =
    " \r\n0123456789ABCDEFetaoinsrhldcumfpgwybvkxjqzTIOSMNRHLPUGWYVKXJQZ.,-:;/()=*#'\"!?\t";

int Commonness(std::uint8_t c) {
  const std::size_t at = CommonBytes.find(static_cast<char>(c));
  return at == std::string_view::npos ? 0 : static_cast<int>(CommonBytes.size() - at);
}

std::uint8_t FoldCase(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c + 32) : c;
}

}  // namespace

SearchPattern MakeSearchPattern(std::string_view text, bool exactCase) {
  SearchPattern pattern;
  pattern.length = static_cast<int>(std::min<std::size_t>(text.size(), SearchStringMax));
  pattern.exactCase = exactCase;
  for (int c = 0; c < 256; ++c) {
    auto b = static_cast<std::uint8_t>(c);
    pattern.fold[c] = exactCase ? b : FoldCase(b);
  }
  for (int i = 0; i < pattern.length; ++i) {
    auto b = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
    pattern.bytes[i] = b;
    pattern.folded[i] = pattern.fold[b];
  }
  const int L = pattern.length;
  // Forward skip: how far the pattern may move when the byte under its last position is c.
  // Backward skip: the same for the byte under its first position.
  std::uint8_t forwardSkip[256], backwardSkip[256];
  for (int c = 0; c < 256; ++c) forwardSkip[c] = backwardSkip[c] = static_cast<std::uint8_t>(L);
  for (int i = 0; i + 1 < L; ++i) forwardSkip[pattern.folded[i]] = static_cast<std::uint8_t>(L - 1 - i);
  for (int j = L - 1; j >= 1; --j) backwardSkip[pattern.folded[j]] = static_cast<std::uint8_t>(j);
  for (int c = 0; c < 256; ++c) {
    pattern.forwardSkip[c] = forwardSkip[pattern.fold[c]];
    pattern.backwardSkip[c] = backwardSkip[pattern.fold[c]];
  }
  // Any-case scans for both cases of a letter: they count together.
  int best = 0;
  for (int i = 0; i < L; ++i) {
    const std::uint8_t b = pattern.bytes[i];
    int weight = Commonness(b);
    if (!exactCase && pattern.folded[i] >= 'a' && pattern.folded[i] <= 'z') {
      weight = Commonness(pattern.folded[i]) + Commonness(static_cast<std::uint8_t>(pattern.folded[i] - 32));
    }
    if (i == 0 || weight < best) {
      best = weight;
      pattern.scanIndex = i;
    }
  }
  return pattern;
}

static bool MatchesAt(const SearchPattern& pattern, const std::uint8_t* at) {
  if (pattern.exactCase) return std::memcmp(at, pattern.bytes, static_cast<std::size_t>(pattern.length)) == 0;
  for (int i = 0; i < pattern.length; ++i) {
    if (pattern.fold[at[i]] != pattern.folded[i]) return false;
  }
  return true;
}

namespace {

// Scanning for bytes eight at a time; any-case looks for a letter in both its cases at once.

constexpr std::uint64_t EveryByte = 0x0101010101010101ULL;

// A set high bit in each byte of the word that equals one of the two broadcast bytes.
std::uint64_t ByteHits(std::uint64_t word, std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
  auto zeroBytes = [](std::uint64_t v) { return ~(((v & low7) + low7) | v | low7); };
  return zeroBytes(word ^ a) | zeroBytes(word ^ b);
}

std::uint64_t LoadWord(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

constexpr bool WordScan = std::endian::native == std::endian::little;

#if defined(__SSE2__)
// Bit i is set when byte i of the 32 at `at` is c1 or c2.
inline std::uint32_t PairHits(const std::uint8_t* at, __m128i a, __m128i b) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  const auto lowBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(low, a), _mm_cmpeq_epi8(low, b))));
  const auto highBits =
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(high, a), _mm_cmpeq_epi8(high, b))));
  return lowBits | (highBits << 16);
}
#endif

// The first position in lo..hi holding c1 or c2, or -1.
std::int64_t ScanUp(const std::uint8_t* data, std::int64_t lo, std::int64_t hi, std::uint8_t c1, std::uint8_t c2) {
  if (lo > hi) return -1;
  if (c1 == c2) {
    const void* hit = std::memchr(data + lo, c1, static_cast<std::size_t>(hi - lo + 1));
    return hit ? static_cast<const std::uint8_t*>(hit) - data : -1;
  }
  std::int64_t k = lo;
#if defined(__SSE2__)
  {
    const __m128i a = _mm_set1_epi8(static_cast<char>(c1)), b = _mm_set1_epi8(static_cast<char>(c2));
    for (; k + 31 <= hi; k += 32) {
      const std::uint32_t hits = PairHits(data + k, a, b);
      if (hits) return k + std::countr_zero(hits);
    }
  }
#endif
  if (WordScan) {
    const std::uint64_t a = c1 * EveryByte, b = c2 * EveryByte;
    for (; k + 7 <= hi; k += 8) {
      const std::uint64_t hits = ByteHits(LoadWord(data + k), a, b);
      if (hits) return k + std::countr_zero(hits) / 8;
    }
  }
  for (; k <= hi; ++k) {
    if (data[k] == c1 || data[k] == c2) return k;
  }
  return -1;
}

// The last position in lo..hi holding c1 or c2, or -1.
std::int64_t ScanDown(const std::uint8_t* data, std::int64_t lo, std::int64_t hi, std::uint8_t c1, std::uint8_t c2) {
  std::int64_t k = hi;
#if defined(__SSE2__)
  {
    const __m128i a = _mm_set1_epi8(static_cast<char>(c1)), b = _mm_set1_epi8(static_cast<char>(c2));
    for (; k - 31 >= lo; k -= 32) {
      const std::uint32_t hits = PairHits(data + k - 31, a, b);
      if (hits) return k - 31 + (31 - std::countl_zero(hits));
    }
  }
#endif
  if (WordScan) {
    const std::uint64_t a = c1 * EveryByte, b = c2 * EveryByte;
    for (; k - 7 >= lo; k -= 8) {
      const std::uint64_t hits = ByteHits(LoadWord(data + k - 7), a, b);
      if (hits) return k - 7 + (63 - std::countl_zero(hits)) / 8;
    }
  }
  for (; k >= lo; --k) {
    if (data[k] == c1 || data[k] == c2) return k;
  }
  return -1;
}

// Both cases of the pattern's byte at index i (the same byte twice when it has only one).
void ByteCases(const SearchPattern& pattern, int i, std::uint8_t& c1, std::uint8_t& c2) {
  c1 = c2 = pattern.bytes[i];
  const std::uint8_t folded = pattern.folded[i];
  if (!pattern.exactCase && folded >= 'a' && folded <= 'z') {
    c1 = folded;
    c2 = static_cast<std::uint8_t>(folded - 32);
  }
}

// Skip-table scans (Horspool) from position k: forwards up to last, backwards down to 0.
std::int64_t SkipScanForward(const SearchPattern& pattern, const std::uint8_t* data, std::int64_t k,
                             std::int64_t last) {
  const int L = pattern.length;
  const std::uint8_t tail = pattern.folded[L - 1];
  while (k <= last) {
    const std::uint8_t c = data[k + L - 1];
    if (pattern.fold[c] == tail && MatchesAt(pattern, data + k)) return k;
    k += pattern.forwardSkip[c];
  }
  return -1;
}

std::int64_t SkipScanBackward(const SearchPattern& pattern, const std::uint8_t* data, std::int64_t k) {
  const std::uint8_t head = pattern.folded[0];
  while (k >= 0) {
    const std::uint8_t c = data[k];
    if (pattern.fold[c] == head && MatchesAt(pattern, data + k)) return k;
    k -= pattern.backwardSkip[c];
  }
  return -1;
}

// When the scanned-for byte turns up everywhere, the skip tables do better from there on.
bool TooManyMisses(std::int64_t misses, std::int64_t scanned) { return misses > 16 + scanned / 32; }

}  // namespace

// Candidates come from a fast scan for one byte of the text, the one least common in text
// files, and are then compared in full.
std::int64_t FindForward(const SearchPattern& pattern, const std::uint8_t* data, std::int64_t last) {
  const int L = pattern.length;
  if (L <= 0 || last < 0) return -1;
  const int r = pattern.scanIndex;
  std::uint8_t c1, c2;
  ByteCases(pattern, r, c1, c2);
  std::int64_t misses = 0;
  for (std::int64_t k = 0; k <= last;) {
    const std::int64_t hit = ScanUp(data, k + r, last + r, c1, c2);
    if (hit < 0) return -1;
    k = hit - r;
    if (MatchesAt(pattern, data + k)) return k;
    ++k;
    if (L > ShortPattern && TooManyMisses(++misses, k)) return SkipScanForward(pattern, data, k, last);
  }
  return -1;
}

std::int64_t FindBackward(const SearchPattern& pattern, const std::uint8_t* data, std::int64_t from) {
  const int L = pattern.length;
  if (L <= 0 || from < 0) return -1;
  const int r = pattern.scanIndex;
  std::uint8_t c1, c2;
  ByteCases(pattern, r, c1, c2);
  std::int64_t misses = 0;
  for (std::int64_t k = from; k >= 0;) {
    const std::int64_t hit = ScanDown(data, r, k + r, c1, c2);
    if (hit < 0) return -1;
    k = hit - r;
    if (MatchesAt(pattern, data + k)) return k;
    --k;
    if (L > ShortPattern && TooManyMisses(++misses, from - k)) return SkipScanBackward(pattern, data, k);
  }
  return -1;
}

namespace {

// Hands out the 6144-byte windows of the file from large reads (of the scan buffer's size at most).
using ReadBuffer = ScanBuffer;

struct WindowSource {
  platform::DosFile& file;
  std::unique_ptr<ReadBuffer> buffer;
  std::int64_t bufferStart = 0;
  std::int64_t bufferCount = 0;
  bool bufferReachesEnd = false;  // the read that filled the buffer stopped at the end of the file
  std::size_t nextReadSize = 64 * 1024;
  static constexpr std::size_t MaxReadSize = ReadBuffer::Size;

  explicit WindowSource(platform::DosFile& f) : file(f) {}

  bool Holds(std::int64_t p) const {
    if (!buffer || p < bufferStart) return false;
    return p + Window <= bufferStart + bufferCount || bufferReachesEnd;
  }

  void Fill(std::int64_t start) {
    const std::size_t size = std::max<std::size_t>(nextReadSize, static_cast<std::size_t>(Window));
    nextReadSize = std::min(nextReadSize * 2, MaxReadSize);
    if (!buffer) buffer = std::make_unique_for_overwrite<ReadBuffer>();
    bufferStart = start;
    std::size_t got = 0;
    if (platform::FileSeek(file, start)) platform::FileBlockRead(file, buffer->bytes, size, got);
    bufferCount = static_cast<std::int64_t>(got);
    bufferReachesEnd = got < size;
  }

  // The bytes a read of one window at p gives, and their count.
  const std::uint8_t* At(std::int64_t p, bool forward, std::int64_t& n) {
    if (!Holds(p)) {
      // Backwards the next windows lie below p: fill the buffer so that it ends with this one.
      // Reads from page boundaries of the file copy fastest.
      constexpr std::int64_t Page = 4096;
      std::int64_t start = p / Page * Page;
      if (!forward) {
        const std::int64_t size = static_cast<std::int64_t>(std::max<std::size_t>(nextReadSize, static_cast<std::size_t>(Window)));
        start = std::min(p, (std::max<std::int64_t>(0, p + Window - size) + Page - 1) / Page * Page);
      }
      Fill(start);
      if (!Holds(p)) Fill(p);
    }
    n = std::clamp<std::int64_t>(bufferStart + bufferCount - p, 0, Window);
    return buffer->bytes + (p - bufferStart);
  }
};

// A forward search through a large file, scanned ahead on several threads: the file as it is
// when the search starts is cut into chunks of start positions, each thread finds the first
// match of the chunks it takes, and the search's own thread, window by window as ever, takes
// the answer for each window that lies inside that file from the chunks. Windows beyond it
// (the file grew) are read as without threads.
class ScanAhead {
 public:
  ScanAhead(platform::DosFile& file, const SearchPattern& pattern, std::int64_t first, const SearchPlan& plan)
      : file_(file), pattern_(pattern), first_(first), chunkBytes_(static_cast<std::int64_t>(plan.chunkBytes)),
        size_(platform::FileSize(file)) {
    const std::int64_t L = pattern.length;
    // The start positions whose whole text lies in the file as it is now.
    const std::int64_t starts = size_ - L + 1 - first;
    if (plan.threads <= 1 || chunkBytes_ <= 0 || starts <= 0) return;
    chunks_.resize(static_cast<std::size_t>((starts + chunkBytes_ - 1) / chunkBytes_));
    scan_ = std::make_unique<ChunkedScan>(chunks_.size(), plan.threads, [this](std::size_t c, ScanBuffer& buffer, const ChunkedScan& scan) {
      ScanChunk(c, buffer, scan, chunks_[c]);
    });
    if (!scan_->Running()) {
      scan_.reset();
      chunks_.clear();
    }
  }

  // Whether the window at p lies whole inside the file the threads scan.
  bool Covers(std::int64_t p) const { return !chunks_.empty() && p >= first_ && p + Window <= size_; }

  static constexpr std::int64_t Unknown = -2;

  // The first match at a start position in a..b of a window that Covers, -1 for none, or Unknown
  // when a thread could not scan it; earlier windows have found none before a. A read error is
  // reported as the window's own read would.
  std::int64_t FirstMatch(std::int64_t a, std::int64_t b) {
    const auto lowest = static_cast<std::size_t>((a - first_) / chunkBytes_);
    const auto highest = static_cast<std::size_t>((b - first_) / chunkBytes_);
    for (std::size_t c = lowest; c <= highest && c < chunks_.size(); ++c) {
      const bool scanned = scan_->Wait(c);
      const Chunk& chunk = chunks_[c];
      if (chunk.ioCode != 0) platform::FileReportError(file_, chunk.ioCode);
      if (!scanned) return Unknown;  // the search's own thread reads it
      if (chunk.match >= 0 && chunk.match <= b) return chunk.match;
    }
    return -1;
  }

 private:
  struct Chunk {
    std::int64_t match = -1;
    int ioCode = 0;
  };

  void ScanChunk(std::size_t c, ReadBuffer& buffer, const ChunkedScan& scan, Chunk& chunk) const {
    const std::int64_t L = pattern_.length;
    const std::int64_t from = first_ + static_cast<std::int64_t>(c) * chunkBytes_;
    const std::int64_t to = std::min(from + chunkBytes_, size_ - L + 1);  // start positions from..to-1
    // Each read holds the text at every start position it scans.
    const auto startsPerRead = static_cast<std::int64_t>(ReadBuffer::Size) - L + 1;
    for (std::int64_t at = from; at < to && !scan.Stopping(); at += startsPerRead) {
      const std::int64_t starts = std::min(startsPerRead, to - at);
      std::size_t got = 0;
      int code = 0;
      if (!platform::FileReadAt(file_, at, buffer.bytes, static_cast<std::size_t>(starts + L - 1), got, code)) {
        chunk.ioCode = code;
        return;
      }
      // A file cut short meanwhile has fewer bytes; its windows find what is there.
      const std::int64_t last = std::min(starts, static_cast<std::int64_t>(got) - L + 1) - 1;
      if (last < 0) return;
      const std::int64_t k = FindForward(pattern_, buffer.bytes, last);
      if (k >= 0) {
        chunk.match = at + k;
        return;
      }
    }
  }

  platform::DosFile& file_;
  const SearchPattern& pattern_;
  const std::int64_t first_;
  const std::int64_t chunkBytes_;
  const std::int64_t size_;
  std::vector<Chunk> chunks_;
  // Last, so that its threads are joined before the chunks they fill go.
  std::unique_ptr<ChunkedScan> scan_;
};

}  // namespace

SearchPlan DefaultSearchPlan(std::int64_t bytesAhead) {
  SearchPlan plan;
  plan.threads = ScanThreads(bytesAhead, plan.chunkBytes);
  return plan;
}

SearchOutcome SearchWindows(platform::DosFile& file, const SearchPattern& pattern, std::int64_t start, bool forward) {
  const SearchPlan plan = forward ? DefaultSearchPlan(platform::FileSize(file) - std::max<std::int64_t>(start, 0))
                                  : SearchPlan{};
  return SearchWindows(file, pattern, start, forward, plan);
}

SearchOutcome SearchWindows(platform::DosFile& file, const SearchPattern& pattern, std::int64_t start, bool forward,
                            const SearchPlan& plan) {
  SearchOutcome outcome;
  const std::int64_t L = pattern.length;
  if (L <= 0) return outcome;
  WindowSource source(file);
  std::int64_t p = forward ? std::max<std::int64_t>(start, 0) : start;
  std::unique_ptr<ScanAhead> ahead;
  if (forward && plan.threads > 1) ahead = std::make_unique<ScanAhead>(file, pattern, p, plan);
  bool found = false;
  // Backwards a start of 0 still looks at the file's first byte.
  bool more = forward || p >= 0;
  // The keyboard is asked before every window, however large the reads behind them, so that
  // Esc stops the search within one window.
  while (!found && !(outcome.stopped = EscapePressed()) && more) {
    std::int64_t n = 0;
    // A full window scanned ahead: its start positions up to the one it leaves to the next.
    const std::int64_t scanned =
        forward && ahead && ahead->Covers(p) ? ahead->FirstMatch(p, p + Window - L - 1) : ScanAhead::Unknown;
    if (scanned != ScanAhead::Unknown) {
      if (scanned >= 0) {
        found = true;
        p = scanned;
      } else {
        p += Window - L;
      }
    } else if (forward) {
      const std::uint8_t* data = source.At(p, true, n);
      if (L > n) {
        more = false;
      } else {
        // A full window leaves its last start position to the next window, which begins
        // there; the window that meets the end of the file scans up to it.
        const std::int64_t last = n == Window ? n - L - 1 : n - L;
        const std::int64_t k = FindForward(pattern, data, last);
        if (k >= 0) {
          found = true;
          p += k;
        } else {
          p += Window - L;
        }
      }
    } else {
      std::int64_t i;
      if (p - Window + L < 0) {
        i = p;
        p = 0;
      } else {
        p = p - Window + L;
        i = Window - L;
      }
      const std::uint8_t* data = source.At(p, false, n);
      if (L > n) {
        more = false;
      } else {
        const std::int64_t k = FindBackward(pattern, data, std::min(i, n - L));
        if (k >= 0) {
          found = true;
          p += k;
        } else if (p == 0) {
          more = false;
        }
      }
    }
  }
  outcome.found = found;
  if (found) outcome.position = p;
  return outcome;
}

bool EscapePressed() {
  if (!platform::KeyPressed()) return false;
  std::uint8_t key = platform::ReadKey();
  while (key == 0) key = platform::ReadKey();
  return key == platform::KeyCode::Esc;
}

static void RunSearch(BrowserState& state, bool forward, bool exactCase) {
  state.forward = forward;
  const SearchPattern pattern = MakeSearchPattern(state.searchString.view(), exactCase);
  const SearchOutcome outcome = SearchWindows(state.file, pattern, state.searchStart, forward);
  if (outcome.found) {
    state.statusMode = StatusFound;
    ShowStatus(state);
    ShowMatch(state, outcome.position);
  } else {
    state.statusMode = StatusNotFound;
    ShowStatus(state);
  }
}

void SearchExact(BrowserState& state, bool forward) { RunSearch(state, forward, true); }
void SearchAnyCase(BrowserState& state, bool forward) { RunSearch(state, forward, false); }

static void SearchCurrentMode(BrowserState& state, bool forward) {
  if (state.exactCase) {
    SearchExact(state, forward);
  } else {
    SearchAnyCase(state, forward);
  }
}

void SearchDialog(BrowserState& state) {
  toolkit::OpenWindow(17, 1, 76, 5, 10, 1, 10, 1, "Search string info.", true);
  platform::ConsoleWriteLn();
  platform::ConsoleWriteLn(" Search string : ");
  toolkit::ShortString copy = state.searchString;
  for (;;) {
    const std::uint8_t result = toolkit::EditField(copy, SearchStringMax, SearchStringMax, 18, 2);
    if (result == platform::KeyCode::Enter) {
      copy.CutTo(SearchStringMax);
      state.searchString = copy;
      break;
    }
    if (result == platform::Scan::F1) {
      copy = toolkit::ShortString();
    } else if (result == platform::KeyCode::Esc) {
      toolkit::CloseWindow();
      return;
    }
  }
  toolkit::CloseWindow();
  if (state.searchString.empty()) return;
  state.searchStart = LinePosition(state.index, state.y - 1).position;
  state.statusMode = StatusSearching;
  ShowStatus(state);
  SearchCurrentMode(state, true);
}

void FindNext(BrowserState& state) {
  if (state.searchString.empty() || platform::FileSize(state.file) <= state.searchStart) return;
  state.statusMode = StatusSearching;
  ShowStatus(state);
  state.searchStart += 1;
  SearchCurrentMode(state, true);
}

void FindPrevious(BrowserState& state) {
  if (state.searchString.empty() || state.searchStart <= 0) return;
  state.statusMode = StatusSearching;
  ShowStatus(state);
  state.searchStart -= 1;
  SearchCurrentMode(state, false);
}

// Colour codes take no cell: the cursor column of a match counts only the bytes shown before it.
static std::int32_t ColourCodeCells(BrowserState& state, std::int64_t lineStart, std::int32_t column) {
  std::uint8_t bytes[256];
  std::size_t got = 0;
  if (platform::FileSeek(state.file, lineStart)) platform::FileBlockRead(state.file, bytes, sizeof bytes, got);
  const std::int32_t c0 = column & 0xFF;
  std::int32_t removed = 0;
  for (std::int32_t k = 1; k < c0; ++k) {
    if (static_cast<std::size_t>(k) <= got && bytes[k - 1] < 9) {
      removed += 3;
      k += 2;
    }
  }
  return removed;
}

void ShowMatch(BrowserState& state, std::int64_t position) {
  const LocatedLine line = LocatePosition(state.index, position);
  if (!line.found) return;
  SetTopPosition(state.index, IndexPosition{line.position.node, line.position.group, 1});
  state.y = line.position.slot;
  state.lineNumber = line.lineNumber;
  state.foundFirst = position;
  state.foundLast = position + state.searchString.length - 1;
  state.found = true;
  state.searchStart = position;

  const std::int32_t W = state.Width();
  const std::int32_t widest = std::max(0, state.virtualColumns - W);
  if (!CurrentBrowserVariant().matchSetsCursorColumn) {
    const std::int64_t d = line.distance;
    if (d < state.offset) {
      state.offset = static_cast<std::int32_t>(d);
    } else if (state.right + state.offset < d) {
      state.offset = static_cast<std::int32_t>(std::min<std::int64_t>(d, widest));
    }
    state.offset = std::min(state.offset, widest);
    return;
  }

  std::int32_t column = static_cast<std::int32_t>(line.distance) + 1;
  if (column <= state.offset) state.offset = 0;
  if (column >= W + state.offset) state.offset = widest;
  if (state.colourCodes == ColourCodes::Plain) {
    column -= state.offset;
  } else if (state.colourCodes == ColourCodes::Interpreted) {
    column -= ColourCodeCells(state, position - line.distance, column);
    column -= state.offset;
  }
  // A match past the last shown column, or pulled left of the view by colour codes, leaves
  // the cursor at the nearest edge of the window.
  state.cursorColumn = std::clamp(column, 1, std::max(1, W));
}

}  // namespace browser
