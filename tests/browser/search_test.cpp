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

using namespace toolkit;

using namespace browser;

namespace {

// Window size shared by the plain reading and the cases. Two forward windows lie Win minus the
// text's length apart, so with a five-byte text they start at 0, 6139, 12278 and so on.
constexpr std::int64_t Win = 6144;

// Folds ASCII capitals alone, so bytes above 127 keep their case even in an any-case search. The
// unsigned parameter keeps such bytes from comparing as negative numbers.
std::uint8_t Folded(std::uint8_t c, bool exact) { return (!exact && c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The range check is done in signed 64-bit numbers, so a negative start or one that runs over the
// end gives false before text is indexed.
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
  // Compared against the keys the real search takes, so the exact count matters as much as the
  // position.
  int polls = 0;
};
WindowedResult PlainWindowedSearch(const std::string& text, const std::string& s, bool exact, std::int64_t p,
                                   bool forward) {
  WindowedResult r;
  const std::int64_t L = static_cast<std::int64_t>(s.size());
  const std::int64_t size = static_cast<std::int64_t>(text.size());
  // A backward search from 0 starts with nothing left to do, yet the loop condition below still
  // counts one poll for it.
  bool more = forward || p > 0;
  auto windowBytes = [&](std::int64_t at) { return std::clamp<std::int64_t>(size - at, 0, Win); };
  // The order of the three tests sets the poll count: a match ends the loop before a further poll,
  // while running out of file is noticed after one. A match in the first window gives 1; "abcd" in
  // the three-byte file "abc" gives 2, one for the window that is too short and one on the way
  // out.
  while (!r.found && (++r.polls, true) && more) {
    if (forward) {
      const std::int64_t n = windowBytes(p);
      if (L > n) {
        more = false;
        continue;
      }
      // The start n - L is left to the next window, which begins exactly there: with L = 5 a full
      // window tries 0 to 6138 and the next starts at 6139. In the file's last window there is no
      // such successor, so a match ending on the last byte is not seen by this reading.
      for (std::int64_t k = 0; k <= n - L - 1 && !r.found; ++k) {
        if (MatchAt(text, p + k, s, exact)) r.found = true, r.position = p + k;
      }
      // Progress depends on the text being shorter than the window; the longest text in the cases
      // has 39 bytes.
      p += Win - L;
    } else {
      std::int64_t i;
      // The window is laid so that the start position is the last one it can hold. From 20000 with
      // L = 5, p becomes 13861 and i 6139, covering 20000 down to 13861; the next window begins at
      // 7722 and looks at 13861 once more. When less than that remains, the window starts at 0 and
      // i is the old p.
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
      // The second bound matters near the end of the file. Going back from 39999 in 40000 bytes,
      // the window starts at 33860 and holds 6140 bytes, so k begins at 6135, not 6139, and the
      // first start tried is 39995.
      for (std::int64_t k = std::min(i, n - L); k >= 0 && !r.found; --k) {
        if (MatchAt(text, p + k, s, exact)) r.found = true, r.position = p + k;
      }
      // A window at 0 has no predecessor. Clearing the flag, instead of leaving the loop, lets the
      // condition count the closing poll.
      if (!r.found && p == 0) more = false;
    }
  }
  return r;
}

// Every match, including one that ends at the last byte or starts at the first.
WindowedResult EveryPosition(const std::string& text, const std::string& s, bool exact, std::int64_t start,
                             bool forward) {
  WindowedResult r;
  // Negative when the text is longer than the file; then neither loop below runs and the result
  // stays not found. The poll count is left at 0 here because callers compare just the match.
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
  // A fixed seed gives the same bytes on each run, so a failing case can be repeated.
  std::mt19937 rng(seed);
  std::string s(size, ' ');
  // The modulus 7 covers the seven characters and leaves out the terminating zero. No X or x can
  // come up, so a planted text with an X in it is the sole match.
  for (auto& c : s) c = alphabet[rng() % 7];
  return s;
}

// Overwrites instead of inserting, so the size and the other offsets stay as they were provided
// the text fits before the end. The argument is a copy, which lets the cases share one base
// string.
std::string Plant(std::string text, std::int64_t at, const std::string& what) {
  text.replace(static_cast<std::size_t>(at), what.size(), what);
  return text;
}

struct ScanCase {
  const char* name;
  std::string text;
  std::string search;
  bool exact;
  // First position looked at, in either direction: a backward search tries this start itself and
  // then lower ones.
  std::int64_t start;
  bool forward;
};

// An Esc typed while the search runs: the keyboard reports it from its nth question on.
platform::Backend scanBackend;
int keyboardQuestions = 0, escTypedAtQuestion = 0;
// The count goes up before it is compared, so with 3 the first two questions answer no and the
// third looks at the real keyboard. The Esc is in the queue from the beginning and merely hidden
// until then.
bool EscTypedDuringScan() { return ++keyboardQuestions >= escTypedAtQuestion && scanBackend.keyWaiting(); }

// Runs one search on scan.txt, which the caller must have written. A keysBeforeEsc of -1 queues
// nothing, while 0 queues the Esc alone; an escTypedAt of 0 leaves the keyboard as it is.
SearchOutcome RunScan(const ScanCase& c, int keysBeforeEsc, int escTypedAt = 0, const SearchPlan& plan = {}) {
  platform::StartHeadless();
  if (keysBeforeEsc >= 0) {
    platform::PushKeys(std::string(static_cast<std::size_t>(keysBeforeEsc), 'x'));
    platform::PushKeys("\x1b");
  }
  if (escTypedAt > 0) {
    platform::PushKeys("\x1b");
    // Saved before the replacement goes in, because EscTypedDuringScan passes its question on to
    // this copy; a copy taken afterwards would make it call itself.
    scanBackend = platform::CurrentBackend();
    platform::Backend backend = scanBackend;
    backend.keyWaiting = EscTypedDuringScan;
    platform::SetBackend(backend);
    keyboardQuestions = 0;
    escTypedAtQuestion = escTypedAt;
  }
  platform::DosFile file;
  EXPECT_TRUE(platform::FileOpenRead(file, "scan.txt"));
  SearchOutcome outcome = SearchWindows(file, MakeSearchPattern(c.search, c.exact), c.start, c.forward, plan);
  platform::FileClose(file);
  return outcome;
}

}  // namespace

TEST(SearchScan, FindsWhatWindowByWindowReadingFindsAndPollsAsOften) {
  const std::string base = Filler(40000, 7);
  const std::string big = Filler(3'500'000, 11);
  // Distance between two forward windows for the five-byte text, 6139, used to aim plants at later
  // window borders.
  const std::int64_t step5 = Win - 5;
  // Plants sit around the joins. One at 6139 still fits whole into the first window but is first
  // tried by the second; one at 6142 crosses byte 6144. The third-window case starts at 17, so
  // that window covers 12295 to 18438 and the plant at 18436 runs over its end.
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
      {"backwards any case passes a high letter of the other case",
       Plant(Plant(base, 700, "a\xC4" "B"), 20000, "a\xE4" "b"), "A\xC4" "b", false, 30000, false},
      {"backwards far in a large file", Plant(big, 7, "abXab"), "abXab", true, 3'499'000, false},
      {"backwards in a file shorter than the text", "abc", "abcd", true, 2, false},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileBytes("scan.txt", c.text);
    const WindowedResult plain = PlainWindowedSearch(c.text, c.search, c.exact, c.start, c.forward);
    const WindowedResult every = EveryPosition(c.text, c.search, c.exact, c.start, c.forward);
    // The two references must agree before either is used as the expectation. A case whose match
    // ends on the last byte, or starts at 0 for a backward search from 0, would fail here and
    // belongs in the test of the file's edges.
    ASSERT_EQ(plain.found, every.found);
    if (plain.found) {
      ASSERT_EQ(plain.position, every.position);
    }

    // Without threads, and scanned ahead on threads in chunks that end anywhere in a window,
    // also in chunks so small that one window waits for many of them.
    for (const SearchPlan& plan : {SearchPlan{}, SearchPlan{3, 10007}, SearchPlan{2, 2 * Win + 1}, SearchPlan{2, 100}}) {
      // Names the thread count alone, so the two plans with two threads look the same in a failure
      // message.
      SCOPED_TRACE(plan.threads);
      const SearchOutcome outcome = RunScan(c, -1, 0, plan);
      EXPECT_EQ(outcome.found, plain.found);
      if (plain.found) {
        EXPECT_EQ(outcome.position, plain.position);
      }
      EXPECT_FALSE(outcome.stopped);

      // Keys typed during the search are taken one per window: Esc as the last of polls keys
      // stops it, one key later it is still waiting afterwards.
      const SearchOutcome escAtLastPoll = RunScan(c, plain.polls - 1, 0, plan);
      // The poll comes before its window is searched, so the Esc wins even over a match in that
      // same window. With polls = 1 no x is queued and the first key taken is the Esc.
      EXPECT_TRUE(escAtLastPoll.stopped);
      EXPECT_FALSE(escAtLastPoll.found);
      EXPECT_EQ(platform::KeysLeft(), 0u);
      // With one more x in front, the Esc must be left over. The two runs pin the count from both
      // sides: a missing poll would leave the first Esc untaken, an extra one would take this one.
      const SearchOutcome escTooLate = RunScan(c, plain.polls, 0, plan);
      EXPECT_FALSE(escTooLate.stopped);
      EXPECT_EQ(escTooLate.found, plain.found);
      EXPECT_EQ(platform::KeysLeft(), 1u);

      // Esc typed during the search, however far the reads have gone ahead: the last window's
      // poll sees it and nothing is found.
      const SearchOutcome escDuringSearch = RunScan(c, -1, plain.polls, plan);
      // No keys are queued ahead of the Esc here, and it becomes visible at question number polls.
      // A search that asked less often would finish without noticing it.
      EXPECT_TRUE(escDuringSearch.stopped);
      EXPECT_FALSE(escDuringSearch.found);
    }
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
  // PlainWindowedSearch does not report these matches, so the planted position itself is the
  // expectation. In the file of exactly one window the match starts at 6139, the start a full
  // window hands on to the next.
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
    // Turns an offset from the end into a position: -5 in 1000 bytes gives 995, so the five-byte
    // text ends on byte 999.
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
    // Cut out of the text itself, so a match is certain to exist somewhere, though not necessarily
    // on the wanted side of the bound.
    std::string s = text.substr(from, length);
    // About a third of the rounds get a byte the filler does not contain in either case, which
    // makes them searches without a match.
    if (rng() % 3 == 0) s[rng() % length] = 'X';
    const bool exact = rng() % 2 == 0;
    SCOPED_TRACE(s);
    const SearchPattern pattern = MakeSearchPattern(s, exact);
    const std::int64_t lastStart = static_cast<std::int64_t>(text.size() - length);
    // The bound is the highest start to try and is itself included. The finders get no data size,
    // so it must not pass lastStart: for eight bytes in 3000 that is 2992, and the last byte read
    // is 2999.
    const std::int64_t bound = static_cast<std::int64_t>(rng() % static_cast<std::uint32_t>(lastStart + 1));
    const WindowedResult first = EveryPosition(text, s, exact, 0, true);
    // EveryPosition looks through the whole text, so a first match beyond the bound has to be
    // turned into -1 here.
    EXPECT_EQ(FindForward(pattern, data, bound), first.found && first.position <= bound ? first.position : -1);
    const WindowedResult back = EveryPosition(text, s, exact, bound, false);
    EXPECT_EQ(FindBackward(pattern, data, bound), back.found ? back.position : -1);
  }
}

// ---------------------------------------------------------------------------------------------
// The whole flow through the browser's keys.

#include "browser/browse_file.h"
#include "browser/browser_variant.h"
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/video_adapter.h"

namespace {

namespace Scan = platform::Scan;

// A nonzero ch is typed as a character; a zero ch means that scan is pushed as an extended key. A
// zero character can therefore not be typed this way.
struct Key {
  std::uint8_t ch;
  std::uint8_t scan;
};
Key Ext(std::uint8_t scan) { return {0, scan}; }
std::vector<Key> Typed(const std::string& text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
  return keys;
}
// Lets key sequences be written as sums. The left side is taken by value, so shared constants such
// as F3 and Enter are not changed.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const std::vector<Key> Enter = Typed("\r");
const std::vector<Key> EscKey = Typed("\x1b");
const std::vector<Key> F3 = {Ext(Scan::F3)}, F9 = {Ext(Scan::F9)}, F1 = {Ext(Scan::F1)};
// Takes two keys more than the text has letters, which the tests count on when they index screens.
std::vector<Key> Search(const std::string& key, const std::string& text) { return Typed(key) + Typed(text) + Enter; }

// Must stay above the two status strings built from it, since objects in one file are initialised
// in the order they are written. The first four bytes are the arrow glyphs of code page 437.
const std::string KeyHint = "\x18\x19\x1A\x1B PgUp/PgDn/Home/End/L/H/U/D/P/S/F3. Esc to exit";
// The status row of an 80-column screen.
const std::string FoundStatus = ("*** Found ***               " + KeyHint + "   ").substr(0, 80);
// 28 columns of message, 51 of hint and one blank make the full 80, as the tests compare the whole
// row.
const std::string NotFoundStatus = "*** Not Found ***           " + KeyHint + " ";
constexpr std::uint8_t TextAttr = 0x1E, FoundAttr = 0x60;

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The screen as the browser left it just before it took a key.
struct Screen {
  std::vector<std::string> rows;
  std::vector<std::vector<std::uint8_t>> attrs;
  int cursorColumn = 0, cursorRow = 0;  // 1-based
  // Row and columns are 1-based and both ends are included: Text(1, 21, 32) gives twelve
  // characters from index 20 of the first row.
  std::string Text(int row, int first, int last) const {
    return rows[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(first - 1),
                                                          static_cast<std::size_t>(last - first + 1));
  }
  // Takes the column first, unlike Text, which takes the row first. Swapped arguments would
  // compile.
  std::uint8_t Attr(int column, int row) const {
    return attrs[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
};

Screen TakeScreen() {
  Screen s;
  for (int row = 1; row <= 25; ++row) {
    s.rows.push_back(platform::RowText(row));
    std::vector<std::uint8_t> attrs;
    for (int column = 1; column <= 80; ++column) attrs.push_back(platform::CellAttr(column, row));
    s.attrs.push_back(attrs);
  }
  const platform::AdapterState adapter = platform::GetAdapterState();
  // The adapter counts from 0, the rest of these tests from 1.
  s.cursorColumn = adapter.cursorColumn + 1;
  s.cursorRow = adapter.cursorRow + 1;
  return s;
}

// Keys typed ahead are normally out of sight of the search's keyboard polls, as if the user
// waited for each search to finish; a test can let the polls see them.
platform::Backend headlessBackend;
bool pollsSeeTypedKeys = false;
// Replaces the question whether a key waits, not the reading of keys, so the browser still gets
// its typed keys while the polls see none.
bool KeyWaitingForPolls() { return pollsSeeTypedKeys && headlessBackend.keyWaiting(); }

// The context is the fixture's vector of screens, so it must be alive for as long as the observer
// is set.
void RememberScreen(platform::DosKey, void* context) { static_cast<std::vector<Screen>*>(context)->push_back(TakeScreen()); }

class SearchFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::StartHeadless();
    // The copy is taken before the replacement is installed, since KeyWaitingForPolls asks it; the
    // other way round it would call itself.
    headlessBackend = platform::CurrentBackend();
    platform::Backend backend = headlessBackend;
    backend.keyWaiting = KeyWaitingForPolls;
    platform::SetBackend(backend);
    pollsSeeTypedKeys = false;
    SetBrowserVariant(BrowseVariant);
    platform::SetKeyObserver(RememberScreen, &screens);
  }
  void TearDown() override {
    // The observer points into this fixture, which is about to be destroyed, so it has to be
    // removed first. The variant is global too and is put back for the next test.
    platform::SetKeyObserver(nullptr, nullptr);
    SetBrowserVariant(BrowseVariant);
  }

  // Browses the bytes with the keys, then Esc; `last` is the screen the final Esc met and
  // screens[i] the one key i met.
  void Browse(const std::string& bytes, const std::vector<Key>& keys, std::uint8_t colourCodes = 1) {
    testsupport::WriteFileBytes("f.txt", bytes);
    // Tests call Browse several times; without this, screens[i] would no longer belong to key i of
    // the latest run.
    screens.clear();
    // The whole input, closing Esc included, is queued before the browser starts, so it runs to
    // its end without waiting for a user.
    for (const Key& k : keys + EscKey) {
      if (k.ch) {
        platform::PushKeys(std::string(1, static_cast<char>(k.ch)));
      } else {
        platform::PushExtended(k.scan);
      }
    }
    ShortString name = "f.txt";
    BrowseRequest request;
    request.title = name;
    request.colourCodes = static_cast<ColourCodes>(colourCodes);
    BrowsePosition position;
    BrowseFile(request, name, position);
    // Leftover keys would mean that the browser ended before the closing Esc, and `last` would
    // then be the wrong screen.
    EXPECT_EQ(platform::KeysLeft(), 0u);
    EXPECT_EQ(position.exitKey, 27);
    last = screens.back();
  }

  // Exactly the cells first..last of the row are in the found attribute, the rest of the
  // data rows in the text attribute.
  ::testing::AssertionResult HighlightIs(int row, int firstColumn, int lastColumn) const {
    // Rows 1 and 25 are the header and the status and are left out. Row 0, or a first column
    // greater than the last, matches no cell and so asks for a screen without a highlight.
    for (int r = 2; r <= 24; ++r)
      for (int c = 1; c <= 80; ++c) {
        const std::uint8_t want = (r == row && c >= firstColumn && c <= lastColumn) ? FoundAttr : TextAttr;
        if (last.Attr(c, r) != want)
          return ::testing::AssertionFailure() << "row " << r << " column " << c << " has attribute "
                                               << int(last.Attr(c, r));
      }
    return ::testing::AssertionSuccess();
  }

  testsupport::ScopedTempDir dir;
  std::vector<Screen> screens;
  Screen last;
};

}  // namespace

TEST_F(SearchFlowTest, PlacesTheMatchHighlightsItAndMovesOnWithF3AndF9) {
  struct FlowCase {
    const char* name;
    std::string file;
    std::vector<Key> keys;
    std::string lineNumber;  // header columns 21..32
    std::string topRow;      // start of data row 1
    int row, first, last;    // highlighted cells, also the cursor's row and column
  };
  std::string straddling;
  for (int i = 0; i < 100; ++i) straddling += std::string(59, '.') + "\r\n";
  straddling += std::string(40, '-') + "needle\r\n";  // bytes 6140 to 6145
  const FlowCase cases[] = {
      {"match in line 35 of 100", NumberedLines(100), Search("S", "line 35"), "Line # =  35", "line 21", 16, 1, 7},
      {"match on the cursor line", "abc abc\r\nabc\r\n", Search("S", "abc"), "Line # = 1", "abc abc", 2, 1, 3},
      {"F3 finds the next, not the same", "abc abc\r\nabc\r\n", Search("S", "abc") + F3, "Line # = 1", "abc abc", 2, 5,
       7},
      {"F3 again goes to the next line", "abc abc\r\nabc\r\n", Search("S", "abc") + F3 + F3, "Line # = 2", "abc abc", 3,
       1, 3},
      {"F9 finds the previous on the same line", "abc abc\r\nabc\r\n", Search("S", "abc") + F3 + F9, "Line # = 1",
       "abc abc", 2, 1, 3},
      {"F9 finds a match on the first byte", "aaa\r\n", Search("S", "aa") + F3 + F9, "Line # = 1", "aaa", 2, 1, 2},
      {"F finds capitals", "one\r\nTWO Two\r\n", Search("F", "two"), "Line # = 2", "one", 3, 1, 3},
      {"F3 keeps any case", "one\r\nTWO Two\r\n", Search("F", "two") + F3, "Line # = 2", "one", 3, 5, 7},
      {"straddling two windows", straddling, Search("S", "needle"), "Line # = 101", std::string(10, '-'), 2, 41, 46},
      {"beyond the window's width", std::string(100, 'x') + "needle" + std::string(20, 'y') + "\r\n",
       Search("S", "needle"), "Line # = 1", std::string(10, 'x'), 2, 49, 54},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Browse(c.file, c.keys);
    EXPECT_EQ(last.rows[24], FoundStatus);
    // Compares as many columns as the expected text has, because the number is padded in the
    // longer file and not in the short ones.
    EXPECT_EQ(last.Text(1, 21, 20 + static_cast<int>(c.lineNumber.size())), c.lineNumber);
    EXPECT_EQ(last.Text(2, 1, static_cast<int>(c.topRow.size())), c.topRow);
    EXPECT_TRUE(HighlightIs(c.row, c.first, c.last));
    EXPECT_EQ(last.cursorRow, c.row);
    EXPECT_EQ(last.cursorColumn, c.first);
  }
}

TEST_F(SearchFlowTest, ReportsNotFoundAndLeavesTheViewAlone) {
  struct MissCase {
    const char* name;
    std::string file;
    std::vector<Key> keys;
  };
  // S searches in the exact case and F in either. The literals with high bytes are split because b
  // and c are hex digits and would otherwise be read as part of the escape.
  const MissCase cases[] = {
      {"S keeps the case", "one\r\nTWO Two\r\n", Search("S", "two")},
      {"letters above 127 are not folded", "\x8E" "bc\r\n", Search("F", "\x84" "bc")},
      {"longer than the file", "ab\r\n", Search("S", "abcdef")},
      {"F3 past the last match", "abc\r\nxyz\r\n", Search("S", "abc") + F3},
      {"F9 before the first match", "xyz\r\nabc\r\n", Search("S", "abc") + F9},
  };
  for (const MissCase& c : cases) {
    SCOPED_TRACE(c.name);
    Browse(c.file, c.keys);
    EXPECT_EQ(last.rows[24], NotFoundStatus);
  }
}

TEST_F(SearchFlowTest, CursorAndOffsetFollowTheVariantAndTheColourCodes) {
  struct PlacementCase {
    const char* name;
    const BrowserVariant* variant;
    std::uint8_t colourCodes;
    std::string file;
    std::vector<Key> keys;
    // Kept apart from the highlight because the two can differ: the quillet cases expect the
    // cursor in column 1 wherever the match is.
    int row, first, last, cursorColumn;
  };
  // The explicit length of 19 keeps the zero bytes, which would otherwise end the string. Each
  // colour code is a zero and two digits, so the target is at column 12 with the codes shown as
  // text and at 12 - 6 = 6 without them. The literal is split so that \0 does not take the 1 as an
  // octal digit.
  const std::string codes = std::string("\0" "1Eab\0" "1Ecd target\r\n", 19);
  const std::string wide = std::string(100, 'x') + "needle\r\n" + std::string(10, 'y') + "needle\r\n";
  // The pair 81, 80 is an empty range, so HighlightIs then demands that no cell is highlighted.
  // The second needle of `wide` is in columns 11 to 16: browse shows it there, quillet moves the
  // view by ten and shows it at 1 to 6.
  const PlacementCase cases[] = {
      {"two colour codes before the match", &BrowseVariant, 1, codes, Search("S", "target"), 2, 6, 11, 6},
      {"colour codes shown as text", &BrowseVariant, 0, codes, Search("S", "target"), 2, 12, 17, 12},
      {"browse scrolls back for a match near the line start", &BrowseVariant, 1, wide, Search("S", "needle") + F3, 3,
       11, 16, 11},
      {"a match past column 132 is not shown, the cursor waits at the right edge", &BrowseVariant, 1,
       std::string(150, 'x') + "needle\r\n", Search("S", "needle"), 2, 81, 80, 80},
      {"quillet scrolls, the cursor stays", &QuilletVariant, 1, wide, Search("S", "needle"), 2, 49, 54, 1},
      {"quillet scrolls back to the match", &QuilletVariant, 1, wide, Search("S", "needle") + F3, 3, 1, 6, 1},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetBrowserVariant(*c.variant);
    Browse(c.file, c.keys, c.colourCodes);
    EXPECT_EQ(last.rows[24], FoundStatus);
    EXPECT_TRUE(HighlightIs(c.row, c.first, c.last));
    EXPECT_EQ(last.cursorRow, c.row);
    EXPECT_EQ(last.cursorColumn, c.cursorColumn);
  }
}

TEST_F(SearchFlowTest, EscStopsASearchAndOtherKeysAreLost) {
  pollsSeeTypedKeys = true;
  const std::string file = NumberedLines(600);  // line 500 lies several windows on
  Browse(file, Search("S", "line 500") + EscKey);
  // S, eight letters and Enter are keys 0 to 9, so index 10 is the Esc meant for the search; the
  // one Browse adds comes after it.
  const Screen& searching = screens[10];  // as the search's first poll takes the Esc
  EXPECT_EQ(searching.Text(25, 1, 28), "*** Searching ***           ");
  // 0x80 is the blink bit of a text attribute, set on top of the highlight's colours.
  EXPECT_EQ(searching.Attr(1, 25), 0x60 | 0x80);
  EXPECT_EQ(last.rows[24], NotFoundStatus);
  EXPECT_EQ(last.Text(1, 21, 32), "Line # =   1");
  EXPECT_EQ(last.Text(2, 1, 7), "line 1 ");
  EXPECT_TRUE(HighlightIs(0, 0, 0));

  // U would clear the highlight and the status: taken by the search, it does nothing.
  Browse(file, Search("S", "line 500") + Typed("U"));
  EXPECT_EQ(last.rows[24], FoundStatus);
  EXPECT_EQ(last.Text(1, 21, 32), "Line # = 500");
  EXPECT_TRUE(HighlightIs(21, 1, 8));
}

TEST_F(SearchFlowTest, DialogEditsACopyOfTheSearchString) {
  const std::string file = NumberedLines(100);
  const std::vector<Key> home = {Ext(Scan::CtrlHome)};
  Browse(file, Search("S", "line 35") + home + Typed("Sline 36\x1b") + F3);
  EXPECT_EQ(last.Text(1, 21, 32), "Line # =  35") << "Esc leaves the old text in force";
  Browse(file, Search("S", "line 35") + home + Typed("S") + F1 + Typed("line 40\r"));
  EXPECT_EQ(last.Text(1, 21, 32), "Line # =  40") << "F1 empties the field";
  Browse(file, Search("S", "") + F3 + F9);
  // The first 28 columns are the message part of the status row; neither a found nor a not-found
  // message may have replaced it.
  EXPECT_EQ(last.rows[24].substr(0, 28), "F1 = Help                   ") << "an empty text searches nothing";

  // The dialog as the Enter key meets it, and the view back after it.
  Browse(file, Search("F", "line 7"));
  // F and the six letters are keys 0 to 6, which makes Enter number 7.
  const Screen& dialog = screens[7];
  EXPECT_NE(dialog.rows[0].find("Search string info."), std::string::npos);
  EXPECT_EQ(dialog.Text(3, 18, 41), " Search string : line 7 ");
  EXPECT_EQ(dialog.Attr(18, 3), 0x1A);
  // The header is back in the row where the dialog's title was.
  EXPECT_EQ(last.Text(1, 1, 9), "# Lines =");
  EXPECT_EQ(last.Text(8, 1, 6), "line 7");
  EXPECT_TRUE(HighlightIs(8, 1, 6));
}
