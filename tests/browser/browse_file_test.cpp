/*
 * Runs the file browser on a headless screen with queued keys and compares cells, attributes and
 * handed-back positions with values worked out by hand. A typical test writes f.txt, queues keys
 * up to the one that ends the browser, runs the call and then reads the screen, which stays drawn
 * after the return. The position is read and written by each run, so loops start from a fresh
 * call. Some tests work on a view state they build themselves, and others start the whole program.
 * The browser variant is a global setting, which the fixture puts back around each test.
 */
#include "browser/browse_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/browse_program.h"
#include "browser/browser_movement.h"
#include "browser/browser_variant.h"
#include "browser/browser_view.h"
#include "browser/line_index_build.h"
#include "platform/console.h"
#include "platform/directory_search.h"
#include "platform/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/memory_blocks.h"
#include "platform/video_adapter.h"
#include "support/test_support.h"
#include "toolkit/text_conversions.h"
#include "toolkit/window_stack.h"

using namespace toolkit;

using namespace browser;

namespace {

namespace Scan = platform::Scan;
using namespace std::string_literals;

// A screen attribute holds the foreground in its low four bits and the background above them. The
// first pair is expected on colour screens, the second in monochrome mode 7; the Bar values belong
// to the header and status rows.
constexpr std::uint8_t Colour = 0x1E, ColourBar = 0x60, Mono = 0x0F, MonoBar = 0x70;
// The hint starts with the four arrow glyphs of the PC character set and is 51 cells long. It
// follows 28 cells of status text, so on 80 columns it fills columns 29 to 79 and leaves column 80
// blank.
const std::string KeyHint = "\x18\x19\x1A\x1B PgUp/PgDn/Home/End/L/H/U/D/P/S/F3. Esc to exit";

// One call of the browser with the values of the browse program, each changeable.
struct BrowseCall {
  // Window edges, counted from 1. The header takes the first row and the status line the last, so
  // 25 rows leave 23 for data, screen rows 2 to 24. Most expected rows and top lines below rest on
  // that 23.
  std::uint8_t left = 1, top = 1, right = 80, bottom = 25;
  ShortString fileName = "f.txt";
  std::uint8_t allowPicker = 0, cursorStyle = 1, enterSelects = 0;
  // A marker text: a test that still finds it knows that the browser returned without writing the
  // selected line. The -5 of the next field, which is no possible offset, does the same for the
  // cursor line.
  ShortString selectedLine = "untouched";
  std::int64_t cursorLinePos = -5;
  ShortString title = "f.txt";
  std::uint8_t colourCodes = 1;
  // A byte offset into the file, not a line number. 0 is the start, -1 opens at the end, and an
  // offset inside a line opens at the start of that line.
  std::int64_t topLinePos = 0;
  // The row counts data rows from 1, so row 1 is screen row 2. The column includes the sideways
  // scroll, so it can exceed the screen width.
  std::uint8_t cursorColumn = 1, cursorRow = 1, exitKey = 0;
  bool callerKeys = false;
  BrowseEnd end = BrowseEnd::NotShown;  // how the last run ended

  // The request is built anew from the fields, while the position goes in and comes back changed.
  // A second run without a reset therefore reopens where the first one ended.
  void Run() {
    BrowseRequest request;
    request.left = left;
    request.top = top;
    request.right = right;
    request.bottom = bottom;
    request.allowPicker = allowPicker != 0;
    request.cursorStyle = static_cast<CursorStyle>(cursorStyle);
    request.enterSelects = enterSelects == 1;
    request.title = title;
    // The cast checks nothing, so a test can pass a number outside the known settings, as the
    // colour code test does with 2.
    request.colourCodes = static_cast<ColourCodes>(colourCodes);
    request.callerKeys = callerKeys;
    // The values are matched by place, so they must keep the order in which BrowsePosition takes
    // them.
    BrowsePosition position{topLinePos, cursorColumn, cursorRow, cursorLinePos, selectedLine, exitKey};
    end = BrowseFile(request, fileName, position);
    topLinePos = position.topLinePos;
    cursorColumn = position.cursorColumn;
    cursorRow = position.cursorRow;
    cursorLinePos = position.cursorLinePos;
    selectedLine = position.selectedLine;
    exitKey = position.exitKey;
  }
};

// A key script: ordinary text and extended keys.
struct Key {
  // Zero marks an extended key; the scan code counts only then.
  std::uint8_t ch;
  std::uint8_t scan;
};
Key Ext(std::uint8_t scan) { return {0, scan}; }
Key Ch(char c) { return {static_cast<std::uint8_t>(c), 0}; }
void Push(const std::vector<Key>& keys) {
  // The character decides which queue call is made, so a NUL character cannot be sent as text.
  // Text and extended keys go in one after the other, in the order of the script.
  for (const Key& k : keys) k.ch ? platform::PushKeys(std::string(1, static_cast<char>(k.ch))) : platform::PushExtended(k.scan);
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}
std::int64_t OffsetOfNumberedLine(int k) { return static_cast<std::int64_t>(NumberedLines(k - 1).size()); }

// Resizing also shortens: text longer than the width loses its end, so an expected row has exactly
// the given width.
std::string Padded(std::string text, std::size_t width = 80) {
  text.resize(width, ' ');
  return text;
}

// Row and columns count from 1 and both end columns are included. A NUL cell stays in the string
// as a character, which the plain view test relies on.
std::string Cells(int row, int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(platform::CellChar(c, row));
  return text;
}

// True when every cell of the row range has that attribute.
::testing::AssertionResult RowAttrs(int row, int first, int last, std::uint8_t attr) {
  // Stops at the first cell that differs and names it. A range with first beyond last passes
  // without looking at a cell.
  for (int c = first; c <= last; ++c)
    if (platform::CellAttr(c, row) != attr)
      return ::testing::AssertionFailure() << "row " << row << " column " << c << " has "
                                           << int(platform::CellAttr(c, row)) << ", not " << int(attr);
  return ::testing::AssertionSuccess();
}

// Holds one call with its default values for each test. Tests that loop over cases assign a new
// BrowseCall themselves, because a run changes the position fields.
class BrowseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::StartHeadless();
    SetBrowserVariant(BrowseVariant);
  }
  // Several tests end with the other variant switched on; without this it would stay set for code
  // that runs after them in the same process.
  void TearDown() override { SetBrowserVariant(BrowseVariant); }
  testsupport::ScopedTempDir dir;
  BrowseCall call;

  // Adds the closing Esc itself, so the keys given must not end the browser: the Esc would then
  // stay in the queue and fail the check for leftover keys. Tests that end with Enter or a caller
  // key use Run directly.
  void Browse(const std::string& bytes, const std::vector<Key>& keys) {
    testsupport::WriteFileBytes("f.txt", bytes);
    Push(keys);
    Push({Ch(27)});
    call.Run();
    EXPECT_EQ(platform::KeysLeft(), 0u);
    EXPECT_EQ(call.end, BrowseEnd::Browsed);
  }
};

TEST_F(BrowseFileTest, DrawsHeaderStatusAndDataRowsOnColourAndMonochromeScreens) {
  struct ScreenCase {
    std::uint8_t mode;
    std::uint8_t text, bar;
  };
  // Modes 3 and 7 are the 80-column colour and monochrome text modes.
  for (ScreenCase screen : {ScreenCase{3, Colour, ColourBar}, ScreenCase{7, Mono, MonoBar}}) {
    SCOPED_TRACE(int(screen.mode));
    platform::StartHeadless(platform::AdapterProfile::Vga, screen.mode);
    call = BrowseCall();
    call.title = "sample.txt";
    Browse("alpha\r\n beta\r\n", {});
    // The header has fixed columns: the line count starts in column 11, the line number in column
    // 30 and the title in column 41.
    EXPECT_EQ(platform::RowText(1), Padded("# Lines = 2         Line # = 1          sample.txt"));
    EXPECT_TRUE(RowAttrs(1, 1, 80, screen.bar));
    EXPECT_EQ(platform::RowText(25), Padded("F1 = Help                   " + KeyHint));
    EXPECT_TRUE(RowAttrs(25, 1, 80, screen.bar));
    EXPECT_EQ(platform::RowText(2), Padded("alpha"));
    EXPECT_EQ(platform::RowText(3), Padded(" beta"));
    EXPECT_EQ(platform::RowText(4), Padded(""));
    // The rows below the two lines of text must carry the text attribute too, down to the row
    // above the status line.
    for (int row = 2; row <= 24; ++row) EXPECT_TRUE(RowAttrs(row, 1, 80, screen.text));
    platform::AdapterState adapter = platform::GetAdapterState();
    // The adapter counts from 0, so row 1 and column 0 mean screen row 2, column 1: the first data
    // cell.
    EXPECT_EQ(adapter.cursorRow, 1);
    EXPECT_EQ(adapter.cursorColumn, 0);
    EXPECT_TRUE(platform::CursorVisible());
  }
}

TEST_F(BrowseFileTest, HeaderAlignsTheLineNumberToTheDigitsOfTheLineCount) {
  Browse(NumberedLines(1234), {Ext(Scan::Down), Ext(Scan::Down)});
  EXPECT_EQ(Cells(1, 1, 40), Padded("# Lines = 1234      Line # =    3", 40));
  Browse(NumberedLines(1234), {Ext(Scan::CtrlEnd)});
  EXPECT_EQ(Cells(1, 21, 33), "Line # = 1234");
}

TEST_F(BrowseFileTest, MovesByLinePageAndFileEnd) {
  struct MoveCase {
    const char* name;
    int lines;
    std::vector<Key> keys;
    // The three values depend on each other: cursorLine is topLine + cursorRow - 1. The second
    // page down, for example, gives 23 + 23 - 1 = 45.
    int cursorLine, cursorRow, topLine;
  };
  const std::vector<MoveCase> cases = {
      {"down stops on the last of 10", 10, std::vector<Key>(11, Ext(Scan::Down)), 10, 10, 1},
      {"page down within a short file", 10, {Ext(Scan::Down), Ext(Scan::PgDn)}, 10, 10, 1},
      {"end of a short file", 10, {Ext(Scan::CtrlEnd)}, 10, 10, 1},
      {"first page down moves the cursor only", 100, {Ext(Scan::PgDn)}, 23, 23, 1},
      {"second page down scrolls", 100, {Ext(Scan::PgDn), Ext(Scan::PgDn)}, 45, 23, 23},
      {"end of file", 100, {Ext(Scan::CtrlEnd)}, 100, 23, 78},
      {"start of file", 100, {Ext(Scan::CtrlEnd), Ext(Scan::CtrlHome)}, 1, 1, 1},
      {"up on line 1", 100, {Ext(Scan::Up)}, 1, 1, 1},
      {"page up from the end moves the cursor only", 100, {Ext(Scan::CtrlEnd), Ext(Scan::PgUp)}, 78, 1, 78},
      {"second page up scrolls", 100, {Ext(Scan::CtrlEnd), Ext(Scan::PgUp), Ext(Scan::PgUp)}, 56, 1, 56},
      {"down on the last row scrolls one", 100, {Ext(Scan::PgDn), Ext(Scan::Down)}, 24, 23, 2},
      {"up on the first row scrolls one", 100, {Ext(Scan::CtrlEnd), Ext(Scan::PgUp), Ext(Scan::Up)}, 77, 1, 77},
      {"page down near the end stops at the last line", 100,
       {Ext(Scan::CtrlEnd), Ext(Scan::PgUp), Ext(Scan::PgUp), Ext(Scan::PgDn), Ext(Scan::PgDn), Ext(Scan::PgDn)},
       100, 23, 78},
      {"empty file", 0, {Ext(Scan::Down), Ext(Scan::PgDn), Ext(Scan::CtrlEnd), Ext(Scan::Up)}, 1, 1, 1},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    call = BrowseCall();
    Browse(NumberedLines(c.lines), c.keys);
    EXPECT_EQ(call.cursorRow, c.cursorRow);
    EXPECT_EQ(call.topLinePos, OffsetOfNumberedLine(c.topLine));
    EXPECT_EQ(call.cursorLinePos, OffsetOfNumberedLine(c.cursorLine));
    std::string number = std::to_string(c.cursorLine);
    std::string digits = std::to_string(c.lines);
    EXPECT_EQ(Cells(1, 30, 29 + static_cast<int>(digits.size())),
              std::string(digits.size() - number.size(), ' ') + number);
    // An empty file has no top line whose text could be compared.
    if (c.lines > 0) {
      EXPECT_EQ(Cells(2, 1, 10), Padded("line " + std::to_string(c.topLine), 10));
    }
    // The adapter's row from 0 equals the data row from 1, because the header takes exactly one
    // row.
    EXPECT_EQ(platform::GetAdapterState().cursorRow, c.cursorRow);
  }
}

TEST_F(BrowseFileTest, EmptyFileShowsNoLinesAndLineOne) {
  Browse("", {Ext(Scan::Down)});
  // Column 31 is part of the comparison to show that the line number is one digit wide, as the
  // count 0 asks for.
  EXPECT_EQ(Cells(1, 1, 31), "# Lines = 0         Line # = 1 ");
  EXPECT_EQ(call.cursorLinePos, 0);
  EXPECT_EQ(call.cursorRow, 1);
}

// An LF text file with blank lines: every row drawn is a line of its own.
TEST_F(BrowseFileTest, BlankLinesOfAnLfFileKeepRowsAndLinesTogether) {
  call.enterSelects = 1;
  // The six lines start at offsets 0, 2, 3, 5, 6 and 7, so five times Down must reach the c at 7.
  // Enter ends this run, which is why Browse with its added Esc is not used.
  testsupport::WriteFileBytes("f.txt", "a\n\nb\n\n\nc\n");
  Push({Ext(Scan::Down), Ext(Scan::Down), Ext(Scan::Down), Ext(Scan::Down), Ext(Scan::Down), Ch(13)});
  call.Run();
  EXPECT_EQ(Cells(1, 1, 11), "# Lines = 6");
  EXPECT_EQ(call.selectedLine.str(), "c");
  EXPECT_EQ(call.cursorRow, 6);
  EXPECT_EQ(call.cursorLinePos, 7);
  EXPECT_EQ(platform::RowText(7), Padded("c"));
}

// Character i is 'A' + i % 26, so the line starts with B and repeats after 26 characters. A view
// shifted by a column or two shows different text.
std::string LetterLine(int length) {
  std::string text;
  for (int i = 1; i <= length; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

TEST_F(BrowseFileTest, ScrollsSidewaysOverTheVirtualScreen) {
  const std::string line = LetterLine(200);
  struct SideCase {
    const char* name;
    std::vector<Key> keys;
    int column;         // cursor column + offset at exit
    int firstShown;     // the line's character in screen column 1
  };
  // The virtual screen is 132 columns wide. End puts the cursor in column 132, and an 80-column
  // window then starts at 132 - 79 = 53. Tab stops are 8 apart: ten tabs from column 1 reach 81,
  // Right makes it 82, and the window starts at 82 - 79 = 3.
  const std::vector<SideCase> cases = {
      {"left in column 1", {Ext(Scan::Left)}, 1, 1},
      {"right moves the cursor", {Ext(Scan::Right), Ext(Scan::Right)}, 3, 1},
      {"end shows the last columns", {Ext(Scan::End)}, 132, 53},
      {"home returns", {Ext(Scan::End), Ext(Scan::Home)}, 1, 1},
      {"tab and shift-tab", {Ch(9), Ch(9), Ext(Scan::ShiftTab)}, 9, 1},
      {"right beyond the window scrolls", {Ext(Scan::End), Ext(Scan::Home), Ch(9), Ch(9), Ch(9), Ch(9), Ch(9),
                                          Ch(9), Ch(9), Ch(9), Ch(9), Ch(9), Ext(Scan::Right)}, 82, 3},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    call = BrowseCall();
    Browse(line + "\r\nnext\r\n", c.keys);
    EXPECT_EQ(call.cursorColumn, c.column);
    EXPECT_EQ(platform::RowText(2), line.substr(static_cast<std::size_t>(c.firstShown - 1), 80));
    // The start is held to 4, the length of the word, because substr throws beyond the end of a
    // string. Scrolled by 52 columns, the expected row is blank.
    EXPECT_EQ(platform::RowText(3),
              Padded(std::string("next").substr(std::min<std::size_t>(4, static_cast<std::size_t>(c.firstShown - 1)))));
    // The header and status rows never scroll.
    EXPECT_EQ(Cells(25, 1, 9), "F1 = Help");
  }
}

TEST_F(BrowseFileTest, WideModeScrolledSidewaysShowsBlanksBeyondTheVirtualScreen) {
  // This mode has 132 columns. End still scrolls by 52, so columns 53 to 132 of the virtual screen
  // fill the first 80 cells and the other 52 have nothing to show.
  platform::StartHeadless(platform::AdapterProfile::Svga, 0x55);
  const std::string line = LetterLine(200);
  Browse(line + "\r\n", {Ext(Scan::End)});
  EXPECT_EQ(Cells(2, 1, 80), line.substr(52, 80));
  EXPECT_EQ(Cells(2, 81, 132), std::string(52, ' '));
  for (int row = 2; row <= 24; ++row) EXPECT_TRUE(RowAttrs(row, 81, 132, Colour));
  EXPECT_EQ(Cells(1, 41, 45), "f.txt");
}

TEST_F(BrowseFileTest, ShowsColourCodesOrTheirBytes) {
  // A colour code is a NUL and two hex digits, here 4F. The literal is split after the NUL because
  // a digit 4 directly behind it would be read as part of the octal escape, and the s suffix keeps
  // the NUL from ending the string.
  const std::string bytes = "\0" "4Fklm\r\n" "a\tb\r\n"s;
  // Interpreted: no cells for the code, the CR colours the rest of the row.
  Browse(bytes, {});
  EXPECT_EQ(Cells(2, 1, 4), "klm ");
  EXPECT_TRUE(RowAttrs(2, 1, 80, 0x4F));
  // The colour holds to the end of the view, not of the line.
  EXPECT_EQ(Cells(3, 1, 4), "a\tb ");
  EXPECT_TRUE(RowAttrs(3, 1, 80, 0x4F));
  EXPECT_TRUE(RowAttrs(4, 1, 80, Colour));
  // Plain: every byte one cell, a tab too.
  call = BrowseCall();
  call.colourCodes = 0;
  Browse(bytes, {});
  EXPECT_EQ(Cells(2, 1, 6), "\0" "4Fklm"s);
  EXPECT_TRUE(RowAttrs(2, 1, 80, Colour));
  // Any other value draws no data.
  call = BrowseCall();
  call.colourCodes = 2;
  Browse(bytes, {});
  EXPECT_EQ(platform::RowText(2), Padded(""));
  EXPECT_EQ(platform::RowText(3), Padded(""));
}

// Overwrites the flag at each key, so after a run it tells how the cursor was at the last key, the
// Esc.
void NoteCursorVisible(platform::DosKey, void* seen) { *static_cast<bool*>(seen) = platform::CursorVisible(); }

TEST_F(BrowseFileTest, CursorStylesHideOrBarTheCursorRow) {
  bool visibleBeforeLastKey = true;
  platform::SetKeyObserver(NoteCursorVisible, &visibleBeforeLastKey);
  call.cursorStyle = 2;
  Browse(NumberedLines(5), {Ext(Scan::Down)});
  EXPECT_FALSE(visibleBeforeLastKey);
  // Down put the cursor on data row 2, which is screen row 3. The plain attribute on the row above
  // shows that the bar moved along and left nothing behind.
  EXPECT_TRUE(RowAttrs(3, 1, 80, 0x0E));
  EXPECT_TRUE(RowAttrs(2, 1, 80, Colour));
  call = BrowseCall();
  call.cursorStyle = 0;
  Browse(NumberedLines(5), {});
  // Style 0 hides the cursor like style 2 but draws no bar, so the cursor row keeps the ordinary
  // attribute.
  EXPECT_FALSE(visibleBeforeLastKey);
  EXPECT_TRUE(RowAttrs(2, 1, 80, Colour));
  // Leaving restores the normal cursor.
  EXPECT_TRUE(platform::CursorVisible());
  call = BrowseCall();
  Browse(NumberedLines(5), {});
  EXPECT_TRUE(visibleBeforeLastKey);
  // The observer holds the address of a local variable, so it has to be removed before the test
  // returns.
  platform::SetKeyObserver(nullptr, nullptr);
}

TEST_F(BrowseFileTest, KeysThatEndTheBrowserInEachVariant) {
  struct EndCase {
    const char* name;
    bool quillet;
    bool callerKeys;
    char key;
    bool ends;
    const char* selected;  // after the key ended it
  };
  // M, B and W hand back the cursor line's text, while K ends the browser with an empty one. In
  // the browse variant they work only with callerKeys; the quillet variant takes M and K without
  // it and ignores B and W even with it.
  const std::vector<EndCase> cases = {
      {"browse: M without caller keys", false, 0, 'M', false, ""},
      {"browse: K without caller keys", false, 0, 'k', false, ""},
      {"browse: m with caller keys", false, 1, 'm', true, "line 2"},
      {"browse: B with caller keys", false, 1, 'B', true, "line 2"},
      {"browse: w with caller keys", false, 1, 'w', true, "line 2"},
      {"browse: K with caller keys", false, 1, 'K', true, ""},
      {"browse: Enter without EnterSelects", false, 1, 13, false, ""},
      {"quillet: M always", true, 0, 'M', true, "line 2"},
      {"quillet: k always", true, 0, 'k', true, ""},
      {"quillet: B never", true, 1, 'B', false, ""},
      {"quillet: W never", true, 1, 'W', false, ""},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetBrowserVariant(c.quillet ? QuilletVariant : BrowseVariant);
    call = BrowseCall();
    call.callerKeys = c.callerKeys;
    testsupport::WriteFileBytes("f.txt", NumberedLines(3));
    Push({Ext(Scan::Down), Ch(c.key)});
    // A key that does not end the browser leaves it waiting, so an Esc must follow. For the other
    // keys an extra Esc would stay in the queue.
    if (!c.ends) Push({Ch(27)});
    call.Run();
    EXPECT_EQ(platform::KeysLeft(), 0u);
    // The exit key comes back in the case it was typed: a small m is returned as m, not M.
    EXPECT_EQ(call.exitKey, c.ends ? static_cast<std::uint8_t>(c.key) : 27);
    EXPECT_EQ(call.selectedLine.str(), c.selected);
    EXPECT_EQ(call.cursorLinePos, OffsetOfNumberedLine(2));
  }
}

TEST_F(BrowseFileTest, EnterReturnsTheTrimmedCursorRowWithoutColourCodes) {
  call.enterSelects = 1;
  // The second line starts at offset 7. It holds two colour codes, 1A and 07, between blanks at
  // both ends; the codes and outer blanks must go, while the blank before "here" stays.
  testsupport::WriteFileBytes("f.txt", "first\r\n   \0" "1Ait is\0" "07 here   \r\n"s);
  Push({Ext(Scan::Down), Ch(13)});
  call.Run();
  EXPECT_EQ(call.exitKey, 13);
  EXPECT_EQ(call.selectedLine.str(), "it is here");
  EXPECT_EQ(call.cursorRow, 2);
  EXPECT_EQ(call.cursorLinePos, 7);
}

TEST_F(BrowseFileTest, QuilletVariantHasItsOwnKeysAndLeavesTheColumn) {
  SetBrowserVariant(QuilletVariant);
  struct QuilletCase {
    std::vector<Key> keys;
    int cursorLine, topLine;
  };
  for (const QuilletCase& c : {QuilletCase{{Ext(Scan::End)}, 100, 78},
                               QuilletCase{{Ext(Scan::End), Ext(Scan::Home)}, 1, 1},
                               QuilletCase{{Ext(Scan::CtrlEnd)}, 1, 1},
                               QuilletCase{{Ext(Scan::Down), Ext(Scan::CtrlHome), Ch(9), Ext(Scan::Right)}, 2, 1}}) {
    call = BrowseCall();
    call.cursorColumn = 1;
    Browse(NumberedLines(100), c.keys);
    EXPECT_EQ(call.cursorLinePos, OffsetOfNumberedLine(c.cursorLine));
    EXPECT_EQ(call.topLinePos, OffsetOfNumberedLine(c.topLine));
    EXPECT_EQ(call.cursorColumn, 1);  // not written back
  }
  // The cursor did move with Right: column 2 on the screen.
  EXPECT_EQ(platform::GetAdapterState().cursorColumn, 1);
}

// A line of 300 bytes is two lines in the viewer and three in the converter's browser.
TEST_F(BrowseFileTest, EachVariantSplitsLongLinesAtItsOwnLength) {
  struct SplitCase {
    bool quillet;
    const char* lines;
    std::int64_t secondLinePos;
  };
  // With a limit of 255 the 300 bytes split into 255 and 45, with 132 into 132, 132 and 36. The
  // header's count is one higher each time because of the line "end".
  for (SplitCase c : {SplitCase{false, "# Lines = 3", 255}, SplitCase{true, "# Lines = 4", 132}}) {
    SCOPED_TRACE(c.quillet);
    SetBrowserVariant(c.quillet ? QuilletVariant : BrowseVariant);
    call = BrowseCall();
    Browse(std::string(300, 'x') + "\r\nend\r\n", {Ext(Scan::Down)});
    EXPECT_EQ(Cells(1, 1, 11), c.lines);
    EXPECT_EQ(call.cursorLinePos, c.secondLinePos);
  }
}

// The cursor line's number as the header shows it.
int HeaderLineNumber() { return std::stoi(Cells(1, 30, 40)); }

// Every line the index records has a row of its own: the k-th data row shows line k, the one
// Down k - 1 times and Enter hand back, and the line a mark or a dump takes.
TEST_F(BrowseFileTest, EveryIndexedLineIsDrawnOnItsOwnRow) {
  // What one data row must show: its text, the offset of its line in the file, and the attribute
  // of its first cell.
  struct Row {
    std::string text;
    std::int64_t linePos;
    std::uint8_t attr = Colour;
  };
  struct RenderCase {
    const char* name;
    bool quillet;
    std::uint8_t colourCodes;
    std::string bytes;
    std::vector<Row> rows;
  };
  // 300 letters exceed the limits of both variants. The expected texts are cut at 132 columns, the
  // width of the virtual screen, though the line in the index may run to 255 bytes.
  const std::string letters = LetterLine(300);
  // Each of these leaves exactly one byte free in a full line, 255 for browse and 132 for quillet.
  // The NUL of the colour code takes that byte and its digits open the next line, which then
  // starts at 255 or 132 but must show only xyz.
  const std::string a254(254, 'a'), a131(131, 'a');
  const RenderCase cases[] = {
      {"browse splits after 255 bytes", false, 1, letters + "\r\nend\r\n",
       {{letters.substr(0, 132), 0}, {letters.substr(255), 255}, {"end", 302}}},
      {"quillet splits every 132 bytes", true, 1, letters + "\r\nend\r\n",
       {{letters.substr(0, 132), 0}, {letters.substr(132, 132), 132}, {letters.substr(264), 264}, {"end", 302}}},
      {"plain view splits too", false, 0, letters + "\nend\n",
       {{letters.substr(0, 132), 0}, {letters.substr(255), 255}, {"end", 301}}},
      {"a lone CR ends its row", false, 1, "ab\rcd\r\nef\n", {{"ab", 0}, {"cd", 3}, {"ef", 7}}},
      {"CR CR ends one row", false, 0, "ab\r\rcd\r\n\r\rx\r\n", {{"ab", 0}, {"cd", 4}, {"", 8}, {"x", 10}}},
      {"LF CR ends one row", false, 1, "ab\n\rcd\n", {{"ab", 0}, {"cd", 4}}},
      {"LF and CR LF lines as ever", false, 1, "a\n\nb\r\n\r\nc\r\n", {{"a", 0}, {"", 2}, {"b", 3}, {"", 6}, {"c", 8}}},
      {"a colour code cut by the split colours the next row", false, 1,
       a254 + "\0" "4Fxyz\r\nok\r\n"s, {{a254.substr(0, 132), 0}, {"xyz", 255, 0x4F}, {"ok", 262, 0x4F}}},
      {"the same in quillet", true, 1, a131 + "\0" "4Fxyz\r\n"s, {{a131, 0}, {"xyz", 132, 0x4F}}},
      {"a last line without a line end", false, 1, "ab\r\ncd", {{"ab", 0}, {"cd", 4}}},
      {"the same in quillet", true, 1, "ab\ncd", {{"ab", 0}, {"cd", 3}}},
      {"a long last line without a line end", false, 0, letters, {{letters.substr(0, 132), 0}, {letters.substr(255), 255}}},
      {"the same in quillet", true, 0, letters,
       {{letters.substr(0, 132), 0}, {letters.substr(132, 132), 132}, {letters.substr(264), 264}}},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetBrowserVariant(c.quillet ? QuilletVariant : BrowseVariant);
    call = BrowseCall();
    call.colourCodes = c.colourCodes;
    Browse(c.bytes, {});
    EXPECT_EQ(Cells(1, 1, 11), "# Lines = " + std::to_string(c.rows.size()));
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      SCOPED_TRACE(k + 1);
      // k counts from 0 and the header is on row 1, so the first line belongs on row 2.
      const int row = static_cast<int>(k) + 2;
      EXPECT_EQ(platform::RowText(row), Padded(c.rows[k].text.substr(0, 80)));
      EXPECT_EQ(platform::CellAttr(1, row), c.rows[k].attr);
    }
    // The row after the last line must be blank; otherwise a line would have been drawn that the
    // index does not count.
    EXPECT_EQ(platform::RowText(static_cast<int>(c.rows.size()) + 2), Padded(""));
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      SCOPED_TRACE(k + 1);
      call = BrowseCall();
      call.colourCodes = c.colourCodes;
      call.enterSelects = 1;
      std::vector<Key> keys(k, Ext(Scan::Down));
      keys.push_back(Ch(13));
      testsupport::WriteFileBytes("f.txt", c.bytes);
      Push(keys);
      call.Run();
      EXPECT_EQ(call.selectedLine.str(), c.rows[k].text.substr(0, 80));
      EXPECT_EQ(call.cursorLinePos, c.rows[k].linePos);
      EXPECT_EQ(call.cursorRow, k + 1);
      EXPECT_EQ(HeaderLineNumber(), static_cast<int>(k) + 1);
    }
  }
}

// A last line without a line end is a line like the others: every way down reaches it, and the
// offset handed back (to quillet's M) is that line's start.
TEST_F(BrowseFileTest, EveryWayDownReachesALastLineWithoutALineEnd) {
  const std::string file = NumberedLines(29) + "line 30";
  struct EndCase {
    const char* name;
    bool quillet;
    std::vector<Key> keys;
    int cursorRow;
  };
  const std::vector<EndCase> cases = {
      {"browse: Ctrl-End", false, {Ext(Scan::CtrlEnd)}, 23},
      {"browse: PgDn twice", false, {Ext(Scan::PgDn), Ext(Scan::PgDn)}, 23},
      {"browse: Down past the end", false, std::vector<Key>(35, Ext(Scan::Down)), 23},
      {"browse: Ctrl-End, Up, Down", false, {Ext(Scan::CtrlEnd), Ext(Scan::Up), Ext(Scan::Down)}, 23},
      {"quillet: End", true, {Ext(Scan::End)}, 23},
      {"quillet: PgDn twice", true, {Ext(Scan::PgDn), Ext(Scan::PgDn)}, 23},
      {"quillet: Down past the end", true, std::vector<Key>(35, Ext(Scan::Down)), 23},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetBrowserVariant(c.quillet ? QuilletVariant : BrowseVariant);
    call = BrowseCall();
    call.enterSelects = 1;
    call.callerKeys = true;
    testsupport::WriteFileBytes("f.txt", file);
    Push(c.keys);
    // The quillet runs hand the line back with M, the browse runs with Enter.
    Push({Ch(c.quillet ? 'M' : 13)});
    call.Run();
    EXPECT_EQ(platform::KeysLeft(), 0u);
    EXPECT_EQ(Cells(1, 1, 12), "# Lines = 30");
    EXPECT_EQ(HeaderLineNumber(), 30);
    EXPECT_EQ(call.selectedLine.str(), "line 30");
    EXPECT_EQ(call.cursorLinePos, OffsetOfNumberedLine(30));
    EXPECT_EQ(call.cursorRow, c.cursorRow);
    EXPECT_EQ(platform::RowText(24), Padded("line 30"));
  }
}

// G asks for a line number; the view is placed as for a search match: the line's group of 20
// lines at the top, the cursor on the line, the column kept.
TEST_F(BrowseFileTest, GoToLineMovesTheCursorToTheGivenLine) {
  struct GoCase {
    const char* name;
    std::string typed;
    int line, row;        // where the cursor ends
    std::uint32_t bells;  // rung for the answers refused
  };
  // Three answers are refused in the fifth case: 12x, then the field emptied by three backspaces,
  // then 0. After one more backspace 41 is accepted, which makes three bells. The twenty nines do
  // not fit 64 bits and must still count as past the end.
  const GoCase cases[] = {
      {"a line in the middle", "57\r", 57, 17, 0},
      {"blanks around it", " 3 \r", 3, 3, 0},
      {"past the last line", "500\r", 100, 20, 0},
      {"far past it", "99999999999999999999\r", 100, 20, 0},
      {"refused, then a good one", "12x\r\b\b\b\r0\r\b41\r", 41, 1, 3},
      {"refused, then Esc", "-4\r\x1b", 1, 1, 1},
  };
  for (const GoCase& c : cases) {
    SCOPED_TRACE(c.name);
    call = BrowseCall();
    call.enterSelects = 1;
    platform::ResetBellCount();
    testsupport::WriteFileBytes("f.txt", NumberedLines(100));
    // Two steps right put the cursor in column 3, so the check below can tell a kept column from
    // one reset to 1.
    Push({Ext(Scan::Right), Ext(Scan::Right), Ch('g')});
    platform::PushKeys(c.typed);
    Push({Ch(13)});
    call.Run();
    EXPECT_EQ(platform::KeysLeft(), 0u);
    EXPECT_EQ(call.selectedLine.str(), "line " + std::to_string(c.line));
    EXPECT_EQ(call.cursorRow, c.row);
    EXPECT_EQ(call.cursorColumn, 3);
    EXPECT_EQ(call.topLinePos, OffsetOfNumberedLine((c.line - 1) / 20 * 20 + 1));
    EXPECT_EQ(platform::BellCount(), c.bells);
  }
  // The window and its field.
  call = BrowseCall();
  testsupport::WriteFileBytes("f.txt", NumberedLines(100));
  bool shown = false;
  // The observer is a plain function pointer, so the lambda captures nothing and gets the flag
  // through the void pointer. It looks at each key and sets the flag once the window's title and
  // label are on screen.
  platform::SetKeyObserver([](platform::DosKey, void* seen) {
    if (Cells(1, 27, 39) == " Go to line. " && Cells(3, 26, 40) == " Line number : ") *static_cast<bool*>(seen) = true;
  }, &shown);
  // The first Esc closes the question window, the second leaves the browser.
  Push({Ch('G'), Ch(27), Ch(27)});
  call.Run();
  platform::SetKeyObserver(nullptr, nullptr);
  EXPECT_TRUE(shown);
}

// On 24 rows a browser window ends a row higher: the browse window's status row is row 24, the
// converter's work-file window (one row shorter) keeps its status row above it.
TEST_F(BrowseFileTest, LaysItsWindowOutOnTheRowsTheScreenShows) {
  struct RowsCase {
    int terminalRows;
    std::uint8_t bottom;
    int statusRow, lastLineRow;
  };
  // Of the terminal heights tried, only 24 changes the layout; 0, 23 and 30 keep the 25-row one.
  // The cursor row expected below is the last data row counted from screen row 2, so 23 gives 22.
  for (RowsCase c : {RowsCase{0, 25, 25, 24}, RowsCase{24, 25, 24, 23}, RowsCase{24, 24, 23, 22},
                     RowsCase{23, 25, 25, 24}, RowsCase{30, 25, 25, 24}}) {
    SCOPED_TRACE(std::to_string(c.terminalRows) + " rows, bottom " + std::to_string(c.bottom));
    platform::StartHeadless();
    platform::SetTerminalRows(c.terminalRows);
    call = BrowseCall();
    call.bottom = c.bottom;
    Browse(NumberedLines(100), {Ext(Scan::CtrlEnd)});
    EXPECT_EQ(platform::RowText(c.statusRow), Padded("F1 = Help                   " + KeyHint));
    EXPECT_EQ(platform::RowText(c.lastLineRow), Padded("line 100"));
    EXPECT_EQ(call.cursorRow, c.lastLineRow - 1);
  }
}

// The screen a resize to 24 rows and back leaves is the one never resized, also with the help
// window open meanwhile.
TEST_F(BrowseFileTest, ResizeTo24RowsAndBackLeavesTheScreenAsItWas) {
  auto screenAfter = [&](bool resize) {
    platform::StartHeadless();
    InitWindowStack(1, 1, 80, 25);
    call = BrowseCall();
    std::string seen;
    testsupport::WriteFileBytes("f.txt", NumberedLines(100));
    // Page down and Up leave the cursor on data row 22. A 24-row screen has exactly 22 data rows,
    // so the smaller window need not move it.
    Push({Ext(Scan::PgDn), Ext(Scan::Up)});
    if (resize) platform::PushResize(24);
    Push({Ext(Scan::F1)});
    // The help window opens on 24 rows, sees the change to 25 and back, and is closed on 24. The
    // browser must then redraw correctly when the full height returns.
    if (resize) {
      platform::PushResize(25);
      platform::PushResize(24);
    }
    Push({Ch(27)});
    if (resize) platform::PushResize(25);
    // A lambda with captures cannot become the observer's function pointer, but it may use a
    // static variable without capturing it. The pointer is set again in each run because seen is a
    // new local each time.
    static std::string* capture;
    capture = &seen;
    // The screen just before the last Esc, as the user sees it.
    platform::SetKeyObserver([](platform::DosKey, void*) { *capture = platform::ScreenText(); }, nullptr);
    Push({Ch(27)});
    call.Run();
    platform::SetKeyObserver(nullptr, nullptr);
    // The cursor row is not part of the screen text, so it is appended; a run that differs only
    // there then fails too.
    return seen + std::to_string(platform::GetAdapterState().cursorRow);
  };
  EXPECT_EQ(screenAfter(true), screenAfter(false));
}

// A screen that fits the terminal: every row of the view is filled, also with long lines that
// take more than the emulated modes' 6144 bytes a view (253 characters and CR LF are the longest
// line of one row); the status row is the last one shown. Video memory holds 64 rows of 255; a
// terminal below 80 x 25 gets the screen of 80 x 25.
TEST_F(BrowseFileTest, FitsTheTerminalWithEveryRowFilled) {
  struct FitCase {
    int columns, rows;
    std::size_t lineLength;
    int statusRow;
  };
  // The status row is the terminal's last, except that 100 rows are held to 64 and 60 x 20 becomes
  // 80 x 25. The window given in the call stays 80 x 25 and must be stretched to the screen.
  for (FitCase c : {FitCase{120, 60, 200, 60}, FitCase{80, 24, 10, 24}, FitCase{255, 100, 253, 64},
                    FitCase{60, 20, 10, 25}}) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    platform::StartHeadless();
    platform::SetScreenSizing(platform::ScreenSizing::Fit);
    platform::SetTerminalSize(c.columns, c.rows);
    // Asked from the adapter because the width can differ from the one requested: 60 becomes 80.
    const int columns = platform::GetAdapterState().columns;
    std::string text;
    for (int i = 1; i <= 200; ++i) {
      std::string line = "line " + std::to_string(i) + " ";
      line.resize(c.lineLength, '-');
      text += line + "\r\n";
    }
    call = BrowseCall();
    Browse(text, {});
    EXPECT_EQ(platform::RowText(c.statusRow), Padded("F1 = Help                   " + KeyHint, columns));
    EXPECT_TRUE(RowAttrs(1, 1, columns, ColourBar));
    std::string last = "line " + std::to_string(c.statusRow - 2) + " ";
    last.resize(std::min<std::size_t>(c.lineLength, static_cast<std::size_t>(columns)), '-');
    EXPECT_EQ(platform::RowText(c.statusRow - 1), Padded(last, columns));
  }
}

// A resize of a fitted screen, narrower and lower and back, with the help window open meanwhile,
// leaves the screen as it was never resized.
TEST_F(BrowseFileTest, FittedScreenResizedAndBackIsAsItWas) {
  auto screenAfter = [&](bool resize) {
    platform::StartHeadless();
    platform::SetScreenSizing(platform::ScreenSizing::Fit);
    platform::SetTerminalSize(120, 40);
    InitWindowStack(1, 1, 80, 25);
    call = BrowseCall();
    std::string seen;
    testsupport::WriteFileBytes("f.txt", NumberedLines(100));
    // The cursor on row 18, which every size keeps: line 55 of lines 38 to 75.
    Push({Ext(Scan::PgDn), Ext(Scan::PgDn)});
    for (int i = 0; i < 20; ++i) Push({Ext(Scan::Up)});
    if (resize) platform::PushResize(100, 30);
    Push({Ext(Scan::F1)});
    if (resize) {
      platform::PushResize(90, 24);
      platform::PushResize(120, 40);
    }
    Push({Ch(27)});
    // As in the test above, a static pointer lets the lambda without captures reach this run's
    // string.
    static std::string* capture;
    capture = &seen;
    platform::SetKeyObserver([](platform::DosKey, void*) { *capture = platform::ScreenText(); }, nullptr);
    Push({Ch(27)});
    call.Run();
    platform::SetKeyObserver(nullptr, nullptr);
    const platform::AdapterState state = platform::GetAdapterState();
    return seen + std::to_string(state.cursorRow) + "," + std::to_string(state.cursorColumn);
  };
  const std::string never = screenAfter(false);
  EXPECT_EQ(screenAfter(true), never);
  // Two equal screens could both be wrong, so the run without a resize is also checked for its
  // line number and for the last line in view. The number has a blank more because the count has
  // three digits.
  EXPECT_NE(never.find("Line # =  55"), std::string::npos) << never;
  EXPECT_NE(never.find("line 75"), std::string::npos) << never;
}

TEST_F(BrowseFileTest, ReopensWhereItWasLeft) {
  Browse(NumberedLines(100), {Ext(Scan::PgDn), Ext(Scan::PgDn), Ext(Scan::Up), Ext(Scan::Right), Ext(Scan::Right)});
  const std::string screen = platform::ScreenText();
  const std::int64_t cursorLinePos = call.cursorLinePos;
  EXPECT_EQ(call.topLinePos, OffsetOfNumberedLine(23));
  EXPECT_EQ(call.cursorRow, 22);
  EXPECT_EQ(call.cursorColumn, 3);
  // Reset alone, while the other position values stay as returned. The second run gets top, row
  // and column and must work out the cursor line's offset again.
  call.cursorLinePos = -5;
  Browse(NumberedLines(100), {});
  EXPECT_EQ(platform::ScreenText(), screen);
  EXPECT_EQ(call.cursorLinePos, cursorLinePos);
  EXPECT_EQ(Cells(1, 30, 32), " 44");
}

TEST_F(BrowseFileTest, StartsAtTheEndOrFallsBackToTheStart) {
  call.topLinePos = -1;
  Browse(NumberedLines(100), {});
  EXPECT_EQ(call.topLinePos, OffsetOfNumberedLine(78));
  EXPECT_EQ(call.cursorLinePos, OffsetOfNumberedLine(100));
  EXPECT_EQ(call.cursorRow, 23);
  call = BrowseCall();
  call.topLinePos = OffsetOfNumberedLine(101) + 10;
  call.cursorRow = 5;
  Browse(NumberedLines(100), {});
  EXPECT_EQ(call.topLinePos, 0);
  EXPECT_EQ(call.cursorRow, 1);
  // An offset inside a line opens at that line.
  call = BrowseCall();
  call.topLinePos = OffsetOfNumberedLine(40) + 3;
  call.cursorRow = 2;
  Browse(NumberedLines(100), {});
  EXPECT_EQ(call.topLinePos, OffsetOfNumberedLine(40));
  EXPECT_EQ(call.cursorLinePos, OffsetOfNumberedLine(41));
  EXPECT_EQ(Cells(1, 30, 32), " 41");
  // A row beyond the window is taken as its last row, and the line number follows the row.
  struct RowCase {
    std::int64_t topLinePos;
    int topLine, cursorLine;
    const char* header;  // the line number after Up
  };
  for (RowCase c : {RowCase{0, 1, 23, " 22"}, RowCase{OffsetOfNumberedLine(40), 40, 62, " 61"}}) {
    SCOPED_TRACE(c.topLine);
    call = BrowseCall();
    call.topLinePos = c.topLinePos;
    call.cursorRow = 30;
    Browse(NumberedLines(100), {Ext(Scan::Up)});
    EXPECT_EQ(call.cursorRow, 22);
    EXPECT_EQ(call.topLinePos, OffsetOfNumberedLine(c.topLine));
    EXPECT_EQ(call.cursorLinePos, OffsetOfNumberedLine(c.cursorLine - 1));
    EXPECT_EQ(Cells(1, 30, 32), c.header);
  }
}

TEST_F(BrowseFileTest, EarlyReturnsLeaveTheOutValuesAndSayWhy) {
  // A missing file without the picker.
  call.fileName = "missing.txt";
  call.Run();
  EXPECT_EQ(call.end, BrowseEnd::Failed);
  EXPECT_EQ(call.exitKey, 27);
  EXPECT_EQ(call.selectedLine.str(), "untouched");
  EXPECT_EQ(call.cursorLinePos, -5);
  EXPECT_NE(platform::ConsoleTranscript().find("Input file does not exist\n"), std::string::npos);
  // An empty name without the picker says the same.
  platform::ClearConsoleTranscript();
  call.fileName = "";
  // Set to 0 so that the 27 found afterwards must come from this run.
  call.exitKey = 0;
  call.Run();
  EXPECT_EQ(call.end, BrowseEnd::Failed);
  EXPECT_EQ(call.exitKey, 27);
  EXPECT_EQ(platform::ConsoleTranscript(), "Input file does not exist\n");
  EXPECT_EQ(call.cursorLinePos, -5);
  // No memory for the index: the bell and the message, nothing read from the keyboard.
  testsupport::WriteFileBytes("f.txt", NumberedLines(3));
  call.fileName = "f.txt";
  call.exitKey = 0;
  // Too little for creating the index, so the call fails before the file is scanned. This message
  // has no full stop; the one for memory that runs out during the scan has one, which tells the
  // two failures apart.
  platform::SetMemoryCapacity(64);
  std::uint32_t bells = platform::BellCount();
  call.Run();
  EXPECT_EQ(call.end, BrowseEnd::Failed);
  EXPECT_EQ(call.exitKey, 27);
  EXPECT_EQ(platform::BellCount(), bells + 1);
  EXPECT_NE(platform::ConsoleTranscript().find("Not enough memory\n"), std::string::npos);
  // A failed call must give back whatever it had taken.
  EXPECT_EQ(platform::MemoryInUse(), 0u);
  EXPECT_EQ(call.cursorLinePos, -5);
  // Memory runs out while the file is scanned: the index says so and the browser returns.
  std::string lines;
  for (int i = 0; i < 60000; ++i) lines += "x\n";
  testsupport::WriteFileBytes("f.txt", lines);
  // Enough to create the index but not to record 60000 lines, so the failure comes in the middle
  // of the scan, when memory is already in use and must be released.
  platform::SetMemoryCapacity(100'000);
  platform::ClearConsoleTranscript();
  call.exitKey = 0;
  call.Run();
  EXPECT_EQ(call.end, BrowseEnd::Failed);
  EXPECT_EQ(call.exitKey, 27);
  EXPECT_EQ(platform::BellCount(), bells + 2);
  EXPECT_EQ(platform::ConsoleTranscript(), "Not enough memory.\n");
  EXPECT_EQ(platform::MemoryInUse(), 0u);
  EXPECT_EQ(call.cursorLinePos, -5);
  EXPECT_EQ(call.selectedLine.str(), "untouched");
}

// The view operations the dialogs use, on a state of their own.
TEST_F(BrowseFileTest, RedrawHighlightsMarkedAndFoundBytes) {
  testsupport::WriteFileBytes("f.txt", "one\r\ntwo\r\nthree\r\n");
  // Stands in for what the browser sets up on entry: the edges of the data area, an open file and
  // a built index. The index has to be created before it is built, and the file must be open by
  // then.
  auto state = std::make_unique<BrowserState>();
  state->top = 2;
  state->bottom = 24;
  state->headerRow = 1;
  state->statusRow = 25;
  ASSERT_TRUE(platform::FileOpenRead(state->file, "f.txt"));
  ASSERT_TRUE(CreateLineIndex(state->index, 255));
  ASSERT_TRUE(BuildLineIndex(state->index, state->file));
  state->marksOn = true;
  // Marked and found ranges are byte offsets with both ends included. The lines start at 0, 5 and
  // 10, so 5 to 9 is the whole second line with its CR LF, and 11 to 12 falls on columns 2 and 3
  // of the third.
  state->markFirst = 5;  // "two" CR LF
  state->markLast = 9;
  state->found = true;
  state->foundFirst = 11;  // "hr"
  state->foundLast = 12;
  Redraw(*state);
  EXPECT_TRUE(RowAttrs(2, 1, 80, Colour));
  EXPECT_TRUE(RowAttrs(3, 1, 80, ColourBar));  // the CR carries the mark to the right edge
  EXPECT_TRUE(RowAttrs(4, 1, 1, Colour));
  EXPECT_TRUE(RowAttrs(4, 2, 3, ColourBar));
  EXPECT_TRUE(RowAttrs(4, 4, 80, Colour));
  // In the plain view a CR fills nothing, so the mark covers just the three letters of "two".
  state->colourCodes = ColourCodes::Plain;
  Redraw(*state);
  EXPECT_TRUE(RowAttrs(3, 1, 3, ColourBar));
  EXPECT_TRUE(RowAttrs(3, 4, 80, Colour));
  // The data row, counted from 1, selects the line: row 3 is the third line.
  state->y = 3;
  EXPECT_EQ(GetCursorLineText(*state).str(), "three");
  struct StatusCase {
    std::uint8_t mode;
    std::string text;
    std::uint8_t attr;
  };
  // Work in progress is shown in an attribute of its own, 0xE0, and a result in the bar colour.
  // The text has the first 28 columns to itself; the key hint after it must not change.
  for (const StatusCase& c : {StatusCase{StatusSearching, "*** Searching ***", 0xE0},
                              StatusCase{StatusNotFound, "*** Not Found ***", ColourBar},
                              StatusCase{StatusFound, "*** Found ***", ColourBar},
                              StatusCase{StatusDumping, "*** Dumping/Printing ***", 0xE0}}) {
    state->statusMode = c.mode;
    ShowStatus(*state);
    EXPECT_EQ(platform::RowText(25).substr(0, 28), Padded(c.text, 28));
    EXPECT_TRUE(RowAttrs(25, 1, 28, c.attr));
    EXPECT_EQ(platform::RowText(25).substr(28), Padded(KeyHint, 52));
    EXPECT_TRUE(RowAttrs(25, 29, 79, ColourBar));
    if (c.mode == StatusFound) {
      // Three highlighted blanks follow the hint, beyond an 80-column screen.
      for (int column = 80; column <= 82; ++column) {
        // The array counts from 0, so index 24 is screen row 25 and column - 1 the cell.
        EXPECT_EQ(state->virtualScreen[24][column - 1].ch, ' ') << column;
        EXPECT_EQ(state->virtualScreen[24][column - 1].attr, ColourBar) << column;
      }
    }
  }
  // The same state must give another text under this variant, so the variant is consulted at each
  // drawing and not kept in the state.
  SetBrowserVariant(QuilletVariant);
  state->statusMode = StatusDumping;
  ShowStatus(*state);
  EXPECT_EQ(platform::RowText(25).substr(0, 28), "*** Printing ***            ");
  platform::FileClose(state->file);
  FreeLineIndex(state->index);
}

// Every vertical movement from a given view: where the cursor and the top end, whether the found
// highlight survives, and that the search starts at the cursor line afterwards.
TEST_F(BrowseFileTest, VerticalMovesSwitchTheFoundHighlightOffOnlyWhenTheyScroll) {
  struct MoveCase {
    const char* name;
    int topLine, row;  // the view before: L = topLine + row - 1
    bool up;
    // The number of lines to move; 0 stands for the whole way to the start or end of the file.
    std::int64_t n;
    int toTop, toRow;
    bool foundStays;
  };
  const std::vector<MoveCase> cases = {
      {"start of file", 10, 5, true, 0, 1, 1, false},
      {"up inside the window", 10, 5, true, 1, 10, 4, true},
      {"up on the first row scrolls", 10, 1, true, 1, 9, 1, false},
      {"up further than the lines above", 4, 2, true, 22, 1, 1, true},
      {"end of file", 1, 5, false, 0, 78, 23, false},
      {"down inside the window", 1, 5, false, 1, 1, 6, true},
      {"down on the last row scrolls", 1, 23, false, 1, 2, 23, false},
      {"page down past the last line", 70, 23, false, 22, 78, 23, true},
      {"page down scrolls a page", 10, 23, false, 22, 32, 23, false},
  };
  testsupport::WriteFileBytes("f.txt", NumberedLines(100));
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_unique<BrowserState>();
    state->top = 2;
    state->bottom = 24;
    ASSERT_TRUE(platform::FileOpenRead(state->file, "f.txt"));
    ASSERT_TRUE(CreateLineIndex(state->index, 255));
    ASSERT_TRUE(BuildLineIndex(state->index, state->file));
    MoveTop(state->index, c.topLine - 1);
    state->y = c.row;
    // Has to match the top line and the row, because the moves work on from these values and do
    // not look the line up again here.
    state->lineNumber = c.topLine + c.row - 1;
    state->found = true;
    // No possible offset, so the check below fails if a move forgets to set the search start to
    // the cursor line.
    state->searchStart = -1;
    if (c.up) MoveUp(*state, c.n);
    else MoveDown(*state, c.n);
    EXPECT_EQ(TopLinePosition(state->index), OffsetOfNumberedLine(c.toTop));
    EXPECT_EQ(state->y, c.toRow);
    EXPECT_EQ(state->lineNumber, c.toTop + c.toRow - 1);
    EXPECT_EQ(state->found, c.foundStays);
    EXPECT_EQ(state->searchStart, OffsetOfNumberedLine(c.toTop + c.toRow - 1));
    platform::FileClose(state->file);
    FreeLineIndex(state->index);
  }
}

TEST_F(BrowseFileTest, LeadingZerosBecomeBlanks) {
  // With false the blanks keep the width of 8, with true they are dropped. The last digit stays
  // even when it is 0, and zeros after the first other digit are not touched.
  EXPECT_EQ(LeadingZerosToBlanks("00001234", false).str(), "    1234");
  EXPECT_EQ(LeadingZerosToBlanks("00000000", false).str(), "       0");
  EXPECT_EQ(LeadingZerosToBlanks("00000000", true).str(), "0");
  EXPECT_EQ(LeadingZerosToBlanks("00100200", true).str(), "100200");
  // Twelve digits, more than 32 bits can hold.
  EXPECT_EQ(DecimalText(123456789012).str(), "123456789012");
}

}  // namespace

namespace {

// Rewrites the file as one short line at the moment Ctrl-End arrives, while the browser has it
// open and indexed.
void TruncateOnCtrlEnd(platform::DosKey key, void*) {
  if (key.ch == 0 && key.scan == platform::Scan::CtrlEnd) testsupport::WriteFileBytes("f.txt", "short\r\n");
}

// A file cut short while it is shown: the view shows what is left, the keys go on working.
TEST_F(BrowseFileTest, FileThatShrinksWhileShownKeepsTheBrowserRunning) {
  platform::SetKeyObserver(TruncateOnCtrlEnd, nullptr);
  Browse(NumberedLines(200), {Ext(Scan::CtrlEnd), Ext(Scan::Up), Ext(Scan::CtrlHome), Ext(Scan::PgDn)});
  platform::SetKeyObserver(nullptr, nullptr);
  EXPECT_EQ(platform::RowText(2), Padded("short"));
  EXPECT_EQ(platform::RowText(3), Padded(""));
  EXPECT_EQ(Cells(1, 1, 13), "# Lines = 200");
  EXPECT_EQ(call.cursorRow, 23);
}

struct MainCase {
  const char* name;
  std::vector<std::string> params;
  std::string typed;  // at the prompt
};

// Copies the header row at Esc only, so the name typed at the prompt is not taken for a browser
// screen. The program clears the screen when it ends, so the row has to be caught before.
void NoteHeader(platform::DosKey key, void* header) {
  if (key.ch == 27) *static_cast<std::string*>(header) = platform::RowText(1);
}

TEST_F(BrowseFileTest, BrowseProgramTakesTheNameFromTheCommandLineOrThePrompt) {
  for (const MainCase& c : {MainCase{"parameter", {"f.txt"}, ""}, MainCase{"prompt", {}, "f.txt\r"}}) {
    SCOPED_TRACE(c.name);
    platform::StartHeadless();
    testsupport::WriteFileBytes("f.txt", NumberedLines(3));
    std::string header;
    platform::SetKeyObserver(NoteHeader, &header);
    // Typed before the Esc, so the prompt gets the name and its Enter, and the browser gets the
    // Esc. With a name on the command line nothing is added here.
    platform::PushKeys(c.typed);
    platform::PushKeys("\x1b");
    EXPECT_EQ(BrowseMain(c.params), 0);
    platform::SetKeyObserver(nullptr, nullptr);
    EXPECT_EQ(header, Padded("# Lines = 3         Line # = 1          f.txt"));
    // Leaving clears the screen.
    std::string blank;
    // The screen text has a newline after each of its 25 rows.
    for (int row = 0; row < 25; ++row) blank += std::string(80, ' ') + "\n";
    EXPECT_EQ(platform::ScreenText(), blank);
  }
}

}  // namespace

namespace {

// A name given on the command line may be longer than the browser's file name can hold.
TEST_F(BrowseFileTest, BrowseProgramOpensAFileWhoseFullNameIsLongerThanANameHolds) {
  // Deep enough that the full name passes 255 characters while the name from here stays short.
  std::string nested;
  // Four folder names of 60 characters with their slashes make 244, so the name from here is 249
  // with f.txt. Each level is created before the next, since create_directory does not make
  // parents.
  for (int level = 0; level < 4; ++level) {
    nested += std::string(60, static_cast<char>('a' + level)) + "/";
    std::filesystem::create_directory(nested);
  }
  testsupport::WriteFileBytes(nested + "f.txt", NumberedLines(3));
  const std::string full = platform::GetCurrentDir() + "/" + nested + "f.txt";
  // Both lengths depend on the current folder and the name limit, so they are checked first: the
  // cases below mean something only when the full name is too long and the short one fits.
  ASSERT_GT(full.size(), ShortString::MaxLength);
  ASSERT_LE(nested.size() + 5, ShortString::MaxLength);

  struct LongCase {
    const char* name;
    std::string param;
    std::string header;  // the header row while browsing; empty: nothing is browsed
    int status;          // a refused name is a failure
  };
  // The full name must be opened through its shorter form, whose first 40 characters fill the
  // header from column 41. The other name goes up one folder and down three again; even without
  // the detour it has six long folders, 371 characters, and must be refused.
  const std::vector<LongCase> cases = {
      {"full name", full, Padded("# Lines = 3         Line # = 1          " + nested.substr(0, 40), 80), 0},
      {"no shorter name", "./" + nested + "../" + nested.substr(nested.find('/') + 1) + "f.txt", "", 1},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::StartHeadless();
    platform::ClearConsoleTranscript();
    std::string header;
    platform::SetKeyObserver(NoteHeader, &header);
    platform::PushKeys("\x1b");
    EXPECT_EQ(BrowseMain({c.param}), c.status);
    platform::SetKeyObserver(nullptr, nullptr);
    EXPECT_EQ(header, c.header);
    // After a refusal the observer has not seen the Esc, so the header is still empty and the
    // message is the only sign to look for.
    if (c.header.empty()) {
      EXPECT_NE(platform::ConsoleTranscript().find("File name too long"), std::string::npos);
      EXPECT_EQ(platform::KeysLeft(), 1u);  // neither a view nor the picker took the Esc
    }
  }
}

}  // namespace
