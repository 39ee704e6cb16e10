// The search: the windowed file scan against a plain window-by-window reading, and the whole
// flow through the browser's keys on the headless screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "browser/search.h"
#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "support/test_support.h"

namespace {

constexpr std::int64_t Win = 6144;

std::uint8_t Folded(std::uint8_t c, bool exact) { return (!exact && c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool MatchAt(const std::string& text, std::int64_t q, const std::string& s, bool exact) {
  if (q < 0 || q + static_cast<std::int64_t>(s.size()) > static_cast<std::int64_t>(text.size())) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (Folded(static_cast<std::uint8_t>(text[q + i]), exact) != Folded(static_cast<std::uint8_t>(s[i]), exact))
      return false;
  }
  return true;
}

// The search as a window-by-window reading gives it: 6144-byte reads overlapping by the text's
// length, start positions 0 to n - L - 1 of each window, a backward search from 0 looking at
// nothing, and one keyboard poll before every window and once more when the file runs out.
struct WindowedResult {
  bool found = false;
  std::int64_t position = 0;
  int polls = 0;
};
WindowedResult PlainWindowedSearch(const std::string& text, const std::string& s, bool exact, std::int64_t p,
                                   bool forward) {
  WindowedResult r;
  const std::int64_t L = static_cast<std::int64_t>(s.size());
  const std::int64_t size = static_cast<std::int64_t>(text.size());
  bool more = forward || p > 0;
  auto windowBytes = [&](std::int64_t at) { return std::clamp<std::int64_t>(size - at, 0, Win); };
  while (!r.found && (++r.polls, true) && more) {
    if (forward) {
      const std::int64_t n = windowBytes(p);
      if (L > n) {
        more = false;
        continue;
      }
      for (std::int64_t k = 0; k <= n - L - 1 && !r.found; ++k) {
        if (MatchAt(text, p + k, s, exact)) r.found = true, r.position = p + k;
      }
      p += Win - L;
    } else {
      std::int64_t i;
      if (p - Win + L < 0) {
        i = p, p = 0;
      } else {
        p = p - Win + L, i = Win - L;
      }
      const std::int64_t n = windowBytes(p);
      if (L > n) {
        more = false;
        continue;
      }
      for (std::int64_t k = std::min(i, n - L); k >= 0 && !r.found; --k) {
        if (MatchAt(text, p + k, s, exact)) r.found = true, r.position = p + k;
      }
      if (!r.found && p == 0) more = false;
    }
  }
  return r;
}

// Every match, including one that ends at the last byte or starts at the first.
WindowedResult EveryPosition(const std::string& text, const std::string& s, bool exact, std::int64_t start,
                             bool forward) {
  WindowedResult r;
  const std::int64_t last = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(s.size());
  if (forward) {
    for (std::int64_t q = std::max<std::int64_t>(start, 0); q <= last; ++q)
      if (MatchAt(text, q, s, exact)) return {true, q, 0};
  } else {
    for (std::int64_t q = std::min(start, last); q >= 0; --q)
      if (MatchAt(text, q, s, exact)) return {true, q, 0};
  }
  return r;
}

std::string Filler(std::size_t size, unsigned seed) {
  // Few distinct bytes, so that partial matches of the searched texts are everywhere.
  static const char alphabet[] = "abAB \r\n";
  std::mt19937 rng(seed);
  std::string s(size, ' ');
  for (auto& c : s) c = alphabet[rng() % 7];
  return s;
}

std::string Plant(std::string text, std::int64_t at, const std::string& what) {
  text.replace(static_cast<std::size_t>(at), what.size(), what);
  return text;
}

struct ScanCase {
  const char* name;
  std::string text;
  std::string search;
  bool exact;
  std::int64_t start;
  bool forward;
};

SearchOutcome RunScan(const ScanCase& c, int keysBeforeEsc) {
  platform::StartHeadless();
  if (keysBeforeEsc >= 0) {
    platform::PushKeys(std::string(static_cast<std::size_t>(keysBeforeEsc), 'x'));
    platform::PushKeys("\x1b");
  }
  platform::DosFile file;
  EXPECT_TRUE(platform::FileOpenRead(file, "scan.txt"));
  SearchOutcome outcome = SearchWindows(file, MakeSearchPattern(c.search, c.exact), c.start, c.forward);
  platform::FileClose(file);
  return outcome;
}

}  // namespace

TEST(SearchScan, FindsWhatWindowByWindowReadingFindsAndPollsAsOften) {
  const std::string base = Filler(40000, 7);
  const std::string big = Filler(3'500'000, 11);
  const std::int64_t step5 = Win - 5;
  const ScanCase cases[] = {
      {"on the first window", Plant(base, 100, "abXab"), "abXab", true, 0, true},
      {"straddling two windows", Plant(base, Win - 2, "abXab"), "abXab", true, 0, true},
      {"at the last start of a full window", Plant(base, Win - 5, "abXab"), "abXab", true, 0, true},
      {"at the first start of the second window", Plant(base, Win - 4, "abXab"), "abXab", true, 0, true},
      {"straddling the third window from a late start", Plant(base, 17 + 2 * step5 + Win - 3, "abXab"), "abXab",
       true, 17, true},
      {"skipped when before the start", Plant(Plant(base, 50, "abXab"), 30000, "abXab"), "abXab", true, 51, true},
      {"nothing forwards", base, "abXab", true, 3, true},
      {"any case finds capitals", Plant(base, 9000, "ABxaB"), "abXab", false, 0, true},
      {"exact case does not", Plant(base, 9000, "ABxaB"), "abXab", true, 0, true},
      {"high letters are not folded", Plant(base, 500, "a\xC4" "b"), "a\xE4" "b", false, 0, true},
      {"one byte", Plant(base, 12000, "X"), "X", true, 1, true},
      {"one letter any case", Plant(base, 12000, "x"), "X", false, 1, true},
      {"two bytes any case", Plant(base, 20000, "Xy"), "xY", false, 0, true},
      {"longest text", Plant(base, Win - 20, std::string(39, 'Z')), std::string(39, 'z'), false, 0, true},
      {"longer than the file", "abc", "abcd", true, 0, true},
      {"longer than what remains", Plant(base, 39000, "abXab"), "abXab", true, 39997, true},
      {"far into a large file", Plant(big, 3'400'001, "abXab"), "abXab", true, 12345, true},
      {"not in a large file", big, "abXab", false, 0, true},
      {"backwards on the start's own position", Plant(base, 20000, "abXab"), "abXab", true, 20000, false},
      {"backwards straddling", Plant(base, 20000 - step5 - 2, "abXab"), "abXab", true, 20000, false},
      {"backwards at a window's lowest start", Plant(base, 20000 - step5, "abXab"), "abXab", true, 20000, false},
      {"backwards the last of two", Plant(Plant(base, 100, "abXab"), 900, "abXab"), "abXab", true, 5000, false},
      {"backwards from near the end", Plant(base, 39995, "abXab"), "abXab", true, 39999, false},
      {"backwards at the first byte from 5", Plant(base, 0, "abXab"), "abXab", true, 5, false},
      {"backwards nothing", base, "ABxAB", false, 30000, false},
      {"backwards far in a large file", Plant(big, 7, "abXab"), "abXab", true, 3'499'000, false},
      {"backwards in a file shorter than the text", "abc", "abcd", true, 2, false},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileBytes("scan.txt", c.text);
    const WindowedResult plain = PlainWindowedSearch(c.text, c.search, c.exact, c.start, c.forward);
    const WindowedResult every = EveryPosition(c.text, c.search, c.exact, c.start, c.forward);
    ASSERT_EQ(plain.found, every.found);
    if (plain.found) {
      ASSERT_EQ(plain.position, every.position);
    }

    const SearchOutcome outcome = RunScan(c, -1);
    EXPECT_EQ(outcome.found, plain.found);
    if (plain.found) {
      EXPECT_EQ(outcome.position, plain.position);
    }
    EXPECT_FALSE(outcome.stopped);

    // Keys typed during the search are taken one per window: Esc as the last of polls keys
    // stops it, one key later it is still waiting afterwards.
    const SearchOutcome escAtLastPoll = RunScan(c, plain.polls - 1);
    EXPECT_TRUE(escAtLastPoll.stopped);
    EXPECT_FALSE(escAtLastPoll.found);
    EXPECT_EQ(platform::KeysLeft(), 0u);
    const SearchOutcome escTooLate = RunScan(c, plain.polls);
    EXPECT_FALSE(escTooLate.stopped);
    EXPECT_EQ(escTooLate.found, plain.found);
    EXPECT_EQ(platform::KeysLeft(), 1u);
  }
}

TEST(SearchScan, FindsMatchesAtTheFilesEdges) {
  // A match ending on the last byte, and one on the first byte looked for backwards from 0.
  struct EdgeCase {
    const char* name;
    std::size_t size;
    std::int64_t plantAt;  // from the end when negative
    std::int64_t start;
    bool forward;
  };
  const EdgeCase cases[] = {
      {"end of a short file", 1000, -5, 0, true},
      {"end of a file of exactly one window", static_cast<std::size_t>(Win), -5, 0, true},
      {"end of a file one byte over a window", static_cast<std::size_t>(Win) + 1, -5, 0, true},
      {"end of a file of several windows", 50000, -5, 40000, true},
      {"whole file", 5, 0, 0, true},
      {"first byte backwards from 0", 1000, 0, 0, false},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedTempDir dir;
    const std::int64_t at = c.plantAt < 0 ? static_cast<std::int64_t>(c.size) + c.plantAt : c.plantAt;
    const std::string text = Plant(Filler(c.size, 3), at, "abXab");
    testsupport::WriteFileBytes("scan.txt", text);
    const SearchOutcome outcome = RunScan({c.name, text, "abXab", true, c.start, c.forward}, -1);
    EXPECT_TRUE(outcome.found);
    EXPECT_EQ(outcome.position, at);
  }
}

TEST(SearchScan, SkipTablesFindTheSameAsComparingEveryPosition) {
  const std::string text = Filler(3000, 5);
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  std::mt19937 rng(99);
  for (int round = 0; round < 400; ++round) {
    const std::size_t length = 1 + rng() % 8;
    const std::size_t from = rng() % (text.size() - length);
    std::string s = text.substr(from, length);
    if (rng() % 3 == 0) s[rng() % length] = 'X';
    const bool exact = rng() % 2 == 0;
    SCOPED_TRACE(s);
    const SearchPattern pattern = MakeSearchPattern(s, exact);
    const std::int64_t lastStart = static_cast<std::int64_t>(text.size() - length);
    const std::int64_t bound = static_cast<std::int64_t>(rng() % static_cast<std::uint32_t>(lastStart + 1));
    const WindowedResult first = EveryPosition(text, s, exact, 0, true);
    EXPECT_EQ(FindForward(pattern, data, bound), first.found && first.position <= bound ? first.position : -1);
    const WindowedResult back = EveryPosition(text, s, exact, bound, false);
    EXPECT_EQ(FindBackward(pattern, data, bound), back.found ? back.position : -1);
  }
}
