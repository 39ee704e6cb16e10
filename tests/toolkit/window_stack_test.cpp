/*
 * Opens and closes text windows on a headless screen painted with a known pattern, and checks the
 * frame, shadow, title and stored record, and what closing puts back. MachineState::Take copies
 * the screen memory, attribute, text window and cursor; a test takes one before opening and
 * compares it with a later one through ExpectSameState. Entry 0 of the stack stands for the screen
 * itself, so the first window opened is entries[1]. The screen, the stack and the memory limit are
 * shared by the whole program, so the tests set up the first two anew and lift the limit after
 * using it. The last tests change the terminal size under open windows.
 */
#include "toolkit/window_stack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless_backend.h"
#include "platform/memory_blocks.h"
#include "platform/video_adapter.h"

using namespace toolkit;

namespace {

using platform::CellAttr;
using platform::CellChar;

// Everything a window must put back when it closes.
struct MachineState {
  // The whole video memory rather than the visible rows, so a stray write below the last row is
  // noticed as well.
  std::vector<std::uint8_t> cells;
  std::uint8_t attr = 0;
  platform::TextWindow window;
  // Counted from 0, unlike the corners of the text window, which count from 1.
  std::uint8_t cursorRow = 0, cursorColumn = 0;

  // Copies the cells out of video memory, so the snapshot stays as it is when windows are drawn
  // later.
  static MachineState Take() {
    MachineState s;
    const std::uint8_t* memory = platform::ActiveVideoMemory();
    s.cells.assign(memory, memory + platform::VideoMemoryBytes);
    s.attr = platform::TextAttr();
    s.window = platform::GetTextWindow();
    platform::BiosGetCursorPos(0, s.cursorRow, s.cursorColumn);
    return s;
  }
};

void ExpectSameState(const MachineState& before, const MachineState& after) {
  // A plain true or false check: on a difference it prints one short message in place of the whole
  // video memory.
  EXPECT_TRUE(before.cells == after.cells) << "screen cells differ";
  EXPECT_EQ(before.attr, after.attr);
  EXPECT_EQ(before.window.left, after.window.left);
  EXPECT_EQ(before.window.top, after.window.top);
  EXPECT_EQ(before.window.right, after.window.right);
  EXPECT_EQ(before.window.bottom, after.window.bottom);
  EXPECT_EQ(before.cursorRow, after.cursorRow);
  EXPECT_EQ(before.cursorColumn, after.cursorColumn);
}

void ExpectTextWindow(int left, int top, int right, int bottom) {
  platform::TextWindow w = platform::GetTextWindow();
  EXPECT_EQ(w.left, left);
  EXPECT_EQ(w.top, top);
  EXPECT_EQ(w.right, right);
  EXPECT_EQ(w.bottom, bottom);
}

// Fills every cell of video memory with a character and attribute that differ from their
// neighbours', so a cell put back in the wrong place shows.
void FillScreenPattern() {
  std::uint8_t* memory = platform::ActiveVideoMemory();
  // Characters repeat after 26 cells and attributes after 32, since 32 x 7 is 0xE0. A pair of both
  // comes back only after 416 cells, which is more than five rows of 80.
  for (std::uint32_t i = 0; i < platform::VideoMemoryBytes / 2; ++i) {
    memory[2 * i] = static_cast<std::uint8_t>('A' + i % 26);
    memory[2 * i + 1] = static_cast<std::uint8_t>(0x10 + (i * 7) % 0xE0);
  }
}

// Reads a cell out of any snapshot, with or without windows in it. Column and row count from 1 and
// a cell takes two bytes, character then attribute: column 20 of row 6 has its attribute at (5 x
// 80 + 19) x 2 + 1 = 839.
std::uint8_t PatternAttr(const MachineState& s, int column, int row, int columns = 80) {
  return s.cells[(static_cast<std::size_t>(row - 1) * columns + (column - 1)) * 2 + 1];
}
std::uint8_t PatternChar(const MachineState& s, int column, int row, int columns = 80) {
  return s.cells[(static_cast<std::size_t>(row - 1) * columns + (column - 1)) * 2];
}

// Leaves an empty stack over an 80 by 25 screen filled with the pattern. Snapshots of the screen
// beneath must be taken after this call and before the first window opens.
void Start(platform::AdapterProfile profile = platform::AdapterProfile::Svga, std::uint8_t mode = 3) {
  platform::StartHeadless(profile, mode);
  InitWindowStack(1, 1, 80, 25);
  FillScreenPattern();
}

// Opens a framed window with text in 14 on 1 (0x1E) and the frame in 15 on 4 (0x4F), the values
// the tests compare with. The corners must fit a byte, so 0 to 255.
void OpenPlain(int left, int top, int right, int bottom, std::string_view title = "") {
  OpenWindow(static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(right),
             static_cast<std::uint8_t>(bottom), 14, 1, 15, 4, title, true);
}

// Also closes windows that were only counted in hiddenAbove, which a loop over the depth alone
// would leave behind.
void CloseAll() {
  while (TheWindowStack().depth > 0 || TheWindowStack().hiddenAbove > 0) CloseWindow();
}

// The shadow adds two columns and one row to the stored rectangle, so 76 becomes 78 and 5 becomes
// 6. The saved cells cover it as well: 59 columns x 6 rows x 2 bytes = 708.
TEST(WindowStack, ColourWindowWithShadow) {
  Start();
  MachineState before = MachineState::Take();
  OpenPlain(20, 1, 76, 5);

  const WindowStack& stack = TheWindowStack();
  ASSERT_EQ(stack.depth, 1);
  const WindowRecord& w = stack.entries[1];
  EXPECT_EQ(w.left, 20);
  EXPECT_EQ(w.right, 78);
  EXPECT_EQ(w.top, 1);
  EXPECT_EQ(w.bottom, 6);
  EXPECT_EQ(w.savedSize, 708);
  EXPECT_NE(w.savedScreen, nullptr);
  EXPECT_TRUE(w.framed);
  EXPECT_TRUE(w.shadow);
  EXPECT_EQ(w.attribute, before.attr);
  // The text window lies inside the frame and takes no account of the shadow.
  ExpectTextWindow(21, 2, 75, 4);
  EXPECT_EQ(platform::TextAttr(), 1 * 16 + 14);

  const std::uint8_t frame = 4 * 16 + 15;
  for (int x = 20; x <= 78; ++x) {
    for (int y = 1; y <= 7; ++y) {
      SCOPED_TRACE("column " + std::to_string(x) + " row " + std::to_string(y));
      bool inFrame = x <= 76 && y <= 5;
      bool border = inFrame && (x == 20 || x == 76 || y == 1 || y == 5);
      // The shadow is the frame's rectangle moved right and down: columns 77 and 78 in rows 2 to
      // 6, and columns 21 to 76 in row 6. The loops go one row further, to row 7, to catch a
      // shadow that is too deep.
      bool shadowCell = !inFrame && y <= 6 && x >= 21 && (y >= 2 || x <= 76);
      if (border) {
        // The double-line characters of code page 437: 205 across, 186 down, then the four
        // corners.
        std::uint8_t ch = (y == 1 || y == 5) ? 205 : 186;
        if (x == 20 && y == 1) ch = 201;
        if (x == 76 && y == 1) ch = 187;
        if (x == 20 && y == 5) ch = 200;
        if (x == 76 && y == 5) ch = 188;
        EXPECT_EQ(CellChar(x, y), ch);
        EXPECT_EQ(CellAttr(x, y), frame);
      } else if (inFrame) {
        EXPECT_EQ(CellChar(x, y), ' ');
        EXPECT_EQ(CellAttr(x, y), 0x1E);
      } else if (shadowCell) {
        EXPECT_EQ(CellChar(x, y), PatternChar(before, x, y));
        // The mask keeps the low three foreground bits and drops brightness and background, so the
        // text beneath still shows, dark on black: 0x2B becomes 3.
        EXPECT_EQ(CellAttr(x, y), PatternAttr(before, x, y) & 7);
      } else {
        EXPECT_EQ(CellChar(x, y), PatternChar(before, x, y));
        EXPECT_EQ(CellAttr(x, y), PatternAttr(before, x, y));
      }
    }
  }
  // Row 1 right of the frame and the cell left of the shadow row are not shadow.
  EXPECT_EQ(CellAttr(77, 1), PatternAttr(before, 77, 1));
  EXPECT_EQ(CellAttr(20, 6), PatternAttr(before, 20, 6));
  EXPECT_EQ(CellAttr(19, 3), PatternAttr(before, 19, 3));
  CloseAll();
}

// The first four numbers are the corners asked for; the stored ones are those of the record, which
// include the shadow.
struct EdgeCase {
  int left, top, right, bottom;
  bool shadow;
  int storedRight, storedBottom;
};

// A shadow needs two free columns up to 80 and one free row up to 25. Right edge 78 and bottom row
// 24 are the last that leave room, and the cases stand on both sides of these limits.
TEST(WindowStack, ShadowOnlyWhereItFits) {
  const EdgeCase cases[] = {
      {10, 5, 79, 9, false, 79, 9},     {10, 5, 80, 9, false, 80, 9},   {10, 20, 40, 25, false, 40, 25},
      {10, 5, 78, 9, true, 80, 10},     {10, 20, 40, 24, true, 42, 25},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.right) + "," + std::to_string(c.bottom));
    Start();
    MachineState before = MachineState::Take();
    OpenPlain(c.left, c.top, c.right, c.bottom);
    const WindowRecord& w = TheWindowStack().entries[1];
    EXPECT_EQ(w.shadow, c.shadow);
    EXPECT_EQ(w.right, c.storedRight);
    EXPECT_EQ(w.bottom, c.storedBottom);
    if (c.shadow) {
      // Taking the shadow and then the frame off the stored corners gives the inside: 80 - 3 = 77
      // for a frame that ends at 78, and 10 - 2 = 8 for one that ends at 9.
      ExpectTextWindow(c.left + 1, c.top + 1, c.storedRight - 3, c.storedBottom - 2);
      EXPECT_EQ(CellChar(c.storedRight - 2, c.top), 187);
    } else {
      ExpectTextWindow(c.left + 1, c.top + 1, c.right - 1, c.bottom - 1);
      EXPECT_EQ(CellChar(c.right, c.top), 187);
      EXPECT_EQ(CellChar(c.right, c.bottom), 188);
      // Nothing beside or below the frame is darkened.
      if (c.right < 80) {
        EXPECT_EQ(CellAttr(c.right + 1, c.top + 1), PatternAttr(before, c.right + 1, c.top + 1));
      }
      if (c.bottom < 25) {
        EXPECT_EQ(CellAttr(c.left + 1, c.bottom + 1), PatternAttr(before, c.left + 1, c.bottom + 1));
      }
    }
    CloseAll();
  }
}

TEST(WindowStack, MonochromeFrameTextAndNoShadow) {
  Start(platform::AdapterProfile::Svga, 7);
  ASSERT_TRUE(platform::IsMonochrome());
  MachineState before = MachineState::Take();
  // Blue on cyan asked for: the window text becomes light grey on black, 14 stays white.
  OpenWindow(20, 1, 76, 5, 1, 3, 15, 4, "Help", true);
  const WindowRecord& w = TheWindowStack().entries[1];
  EXPECT_FALSE(w.shadow);
  EXPECT_EQ(w.right, 76);
  EXPECT_EQ(w.bottom, 5);
  // Without a shadow just the frame's own rectangle is saved, 57 columns by 5 rows.
  EXPECT_EQ(w.savedSize, 57 * 5 * 2);
  ExpectTextWindow(21, 2, 75, 4);
  EXPECT_EQ(platform::TextAttr(), 0x07);
  EXPECT_EQ(CellAttr(30, 3), 0x07);
  // The four corners and a cell of each side. 112 is 0x70, black on light grey, whatever frame
  // colours were asked for.
  for (auto [x, y] : {std::pair{20, 1}, {76, 1}, {20, 5}, {76, 5}, {40, 1}, {40, 5}, {20, 3}, {76, 3}}) {
    EXPECT_EQ(CellAttr(x, y), 112) << x << "," << y;
  }
  EXPECT_EQ(platform::RowText(1).substr(21, 6), " Help ");
  EXPECT_EQ(CellAttr(77, 2), PatternAttr(before, 77, 2));
  EXPECT_EQ(CellAttr(30, 6), PatternAttr(before, 30, 6));
  CloseWindow();
  ExpectSameState(before, MachineState::Take());

  OpenWindow(20, 1, 76, 5, 14, 1, 15, 4, "", true);
  EXPECT_EQ(platform::TextAttr(), 0x0F);
  CloseAll();
}

// Columns are held to 1 to 80 and rows to 1 to 43, so a bottom row of 60 becomes 43 even on a
// screen of 25 rows. Corners given the wrong way round are swapped: 60,20 to 10,5 becomes 10,5 to
// 60,20, and the shadow then makes it 62,21.
TEST(WindowStack, ClampsAndOrdersCorners) {
  struct Case {
    int left, top, right, bottom;
    int l, t, r, b;
  };
  const Case cases[] = {
      {0, 0, 200, 60, 1, 1, 80, 43},
      {60, 20, 10, 5, 10, 5, 62, 21},  // reversed, then a shadow
      {255, 255, 0, 0, 1, 1, 80, 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + "," + std::to_string(c.right) + "," +
                 std::to_string(c.bottom));
    Start();
    MachineState before = MachineState::Take();
    OpenPlain(c.left, c.top, c.right, c.bottom);
    const WindowRecord& w = TheWindowStack().entries[1];
    EXPECT_EQ(w.left, c.l);
    EXPECT_EQ(w.top, c.t);
    EXPECT_EQ(w.right, c.r);
    EXPECT_EQ(w.bottom, c.b);
    // The largest case saves 43 x 80 x 2 = 6880 bytes, rows below the 25th included.
    EXPECT_EQ(w.savedSize, (c.b - c.t + 1) * (c.r - c.l + 1) * 2);
    EXPECT_EQ(CellChar(c.l, c.t), 201);
    CloseWindow();
    ExpectSameState(before, MachineState::Take());
  }
}

// The width in this table is the stored right column less the left one, and six fewer characters
// than that fit. With a shadow 22 - 10 = 12 leaves six, without one 20 - 10 = 10 leaves four, and
// a width of 6 leaves room for the two blanks alone.
TEST(WindowStack, TitlePlacementAndCutting) {
  struct Case {
    int left, top, right, bottom;
    std::string title;
    int start;
    std::string shown;  // what the top row holds from column start on
  };
  const Case cases[] = {
      {2, 1, 78, 5, "Error!", 2, "\xC9\xCD Error! \xCD\xCD"},
      // With a shadow: the width counts the shadow columns, six characters fit.
      {10, 5, 20, 8, "ABCDEFGHIJ", 11, "\xCD ABCDEF \xBB"},
      // Without one (bottom row 25): four characters fit.
      {10, 20, 20, 25, "ABCDEFGHIJ", 11, "\xCD ABCD \xCD\xCD\xBB"},
      {10, 5, 14, 8, "Long", 10, "\xC9\xCD  \xBB"},      // width 6: only the blanks
      {10, 5, 13, 8, "Long", 10, "\xC9\xCD\xCD\xBB"},  // width 5: no title
      {10, 5, 30, 8, "", 10, "\xC9\xCD\xCD\xCD\xCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + " at " + std::to_string(c.left));
    Start();
    OpenPlain(c.left, c.top, c.right, c.bottom, c.title);
    EXPECT_EQ(platform::RowText(c.top).substr(static_cast<std::size_t>(c.start - 1), c.shown.size()), c.shown);
    // The first blank is the one in front of the title, so this finds where the title begins. A
    // top row without a title has no blank, and the colour check is skipped.
    std::size_t titleStart = c.shown.find(' ');
    if (titleStart != std::string::npos) {
      EXPECT_EQ(CellAttr(c.start + static_cast<int>(titleStart), c.top), 4 * 16 + 15);
    }
    CloseAll();
  }
}

TEST(WindowStack, TallScreenWindowBelowRow25HasItsTitleAndNoShadow) {
  platform::StartHeadless(platform::AdapterProfile::Svga, 0x54);  // 132 columns, 43 rows
  InitWindowStack(1, 1, 80, 25);
  OpenPlain(10, 30, 60, 40, "Low");
  const WindowRecord& w = TheWindowStack().entries[1];
  // The shadow is bound to the first 25 rows, not to the height of the screen: a window that ends
  // on row 40 gets none although there are rows below it.
  EXPECT_FALSE(w.shadow);
  EXPECT_EQ(platform::RowText(30).substr(9, 8), "\xC9\xCD Low \xCD");
  EXPECT_EQ(CellAttr(12, 30), 4 * 16 + 15);
  EXPECT_EQ(CellChar(60, 40), 188);
  ExpectTextWindow(11, 31, 59, 39);
  CloseAll();
}

TEST(WindowStack, OpenAndCloseLeaveEverythingAsBefore) {
  struct Case {
    platform::AdapterProfile profile;
    std::uint8_t mode;
    int left, top, right, bottom;
  };
  const Case cases[] = {
      {platform::AdapterProfile::Svga, 3, 20, 1, 76, 5},   {platform::AdapterProfile::Svga, 3, 1, 3, 80, 10},
      {platform::AdapterProfile::Svga, 3, 0, 0, 200, 60},  {platform::AdapterProfile::Svga, 3, 70, 20, 79, 25},
      {platform::AdapterProfile::Svga, 7, 20, 1, 76, 5},   {platform::AdapterProfile::Svga, 7, 1, 1, 80, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " window " + std::to_string(c.left) + "," +
                 std::to_string(c.top) + "," + std::to_string(c.right) + "," + std::to_string(c.bottom));
    Start(c.profile, c.mode);
    // The attribute and the cursor are moved away from their starting values before the snapshot,
    // so a CloseWindow that merely reset them would fail.
    platform::SetTextAttr(0x2B);
    platform::GotoXY(33, 17);
    MachineState before = MachineState::Take();
    OpenPlain(c.left, c.top, c.right, c.bottom, "Title");
    // Wrapping text, a new colour and a moved cursor change what CloseWindow has to put back. None
    // of this may reach cells outside the saved rectangle.
    platform::ConsoleWrite("some text\r\nand more that is long enough to wrap in the narrow windows of the table");
    platform::TextColor(12);
    platform::GotoXY(2, 2);
    CloseWindow();
    EXPECT_EQ(TheWindowStack().depth, 0);
    ExpectSameState(before, MachineState::Take());
  }
}

TEST(WindowStack, NestedWindowsCloseInnermostFirst) {
  Start();
  platform::GotoXY(5, 6);
  std::vector<MachineState> states;
  // The rectangles overlap, so closing one has to bring back parts of the windows beneath it and
  // not just the pattern.
  const int rects[][4] = {{5, 3, 60, 12}, {20, 8, 75, 20}, {1, 10, 80, 15}, {30, 2, 45, 24}};
  for (const auto& r : rects) {
    // Taken before each window opens, so the snapshot includes the text written into the windows
    // beneath. The loop below compares them in reverse order, the last one first.
    states.push_back(MachineState::Take());
    OpenPlain(r[0], r[1], r[2], r[3], "Nested");
    platform::ConsoleWrite("inside");
  }
  EXPECT_EQ(TheWindowStack().depth, 4);
  while (!states.empty()) {
    CloseWindow();
    ExpectSameState(states.back(), MachineState::Take());
    states.pop_back();
  }
  ExpectTextWindow(1, 1, 80, 25);
}

TEST(WindowStack, LowMemoryWindowIsPushedButNotShown) {
  Start();
  OpenPlain(5, 3, 60, 12, "Outer");
  platform::SetTextAttr(0x3C);
  platform::GotoXY(4, 2);
  MachineState before = MachineState::Take();

  // The 20,1,76,5 window needs 708 bytes and a reserve of 100 beyond them.
  platform::SetMemoryCapacity(platform::MemoryInUse() + 808);
  ASSERT_LE(platform::LargestFreeBlockBytes(), 808u);
  OpenPlain(20, 1, 76, 5, "Inner");
  ASSERT_EQ(TheWindowStack().depth, 2);
  // A size of 0 and a null pointer mark a window that is on the stack but not on the screen. It
  // still takes a place, so its CloseWindow pairs up with its OpenWindow.
  EXPECT_EQ(TheWindowStack().entries[2].savedSize, 0);
  EXPECT_EQ(TheWindowStack().entries[2].savedScreen, nullptr);
  ExpectSameState(before, MachineState::Take());

  // Its output lands in the outer window.
  platform::ConsoleWrite("X");
  // The cursor was at 4,2 of a text window that starts at 6,4, which is column 9, row 5 of the
  // screen.
  EXPECT_EQ(CellChar(6 + 3, 4 + 1), 'X');
  platform::SetTextAttr(0x70);
  platform::GotoXY(1, 1);
  CloseWindow();
  EXPECT_EQ(TheWindowStack().depth, 1);
  MachineState after = MachineState::Take();
  // The attribute and cursor come back as they were when the inner window was opened, before the X
  // was written and the colour changed, although no cells were saved.
  EXPECT_EQ(after.attr, 0x3C);
  EXPECT_EQ(after.cursorRow, before.cursorRow);
  EXPECT_EQ(after.cursorColumn, before.cursorColumn);
  ExpectTextWindow(6, 4, 59, 11);
  platform::ResetMemoryCapacity();
  CloseAll();
}

// A window that could not be shown sends its output to the window beneath; a smaller window
// opened over it and closed again must not change that.
TEST(WindowStack, WindowOverAnUnshownOneGivesBackTheWindowBeneath) {
  Start();
  OpenPlain(5, 3, 60, 12, "Outer");
  platform::SetMemoryCapacity(platform::MemoryInUse() + 808);
  OpenPlain(20, 1, 76, 5, "Not shown");
  ASSERT_EQ(TheWindowStack().entries[2].savedScreen, nullptr);
  platform::GotoXY(7, 3);
  MachineState before = MachineState::Take();

  // Needs far fewer bytes than the window before it, so this one is shown although that one is
  // not.
  OpenPlain(30, 14, 40, 16, "Small");  // 2 x 13 x 4 x 2 bytes fit
  ASSERT_EQ(TheWindowStack().depth, 3);
  ASSERT_NE(TheWindowStack().entries[3].savedScreen, nullptr);
  CloseWindow();
  ExpectSameState(before, MachineState::Take());
  // This is the inside of the outer window. Taking it from the record just below would give 21,2
  // to 75,4, a window that is not on the screen.
  ExpectTextWindow(6, 4, 59, 11);

  CloseWindow();
  ExpectTextWindow(6, 4, 59, 11);
  platform::ResetMemoryCapacity();
  CloseAll();
  ExpectTextWindow(1, 1, 80, 25);
}

TEST(WindowStack, SavedScreenNeedsMoreThanAHundredSpareBytes) {
  for (std::uint64_t spare : {808u, 809u, 840u}) {
    SCOPED_TRACE(spare);
    Start();
    platform::SetMemoryCapacity(platform::MemoryInUse() + spare);
    // The expectation follows the largest free block rather than the spare count, so the test also
    // holds where the block comes out smaller than the bytes set free. The block must be larger
    // than 708 + 100; exactly 808 is not enough.
    bool roomy = platform::LargestFreeBlockBytes() > 808;
    OpenPlain(20, 1, 76, 5);
    EXPECT_EQ(TheWindowStack().entries[1].savedSize, roomy ? 708 : 0);
    // The pattern holds letters only, so a 201 in this cell can only come from a frame that was
    // drawn.
    EXPECT_EQ(CellChar(20, 1) == 201, roomy);
    CloseAll();
    platform::ResetMemoryCapacity();
  }
}

TEST(WindowStack, WindowsBeyondTheEighthAreCountedNotShown) {
  Start();
  MachineState initial = MachineState::Take();
  // Shifts each window three columns right and one row down, so the eighth still ends at column
  // 61, row 17, and has room for its shadow.
  for (int i = 0; i < WindowStack::MaxWindows; ++i) OpenPlain(2 + 3 * i, 2 + i, 40 + 3 * i, 10 + i, "Stacked");
  ASSERT_EQ(TheWindowStack().depth, 8);
  platform::GotoXY(3, 4);
  MachineState eighth = MachineState::Take();

  OpenPlain(1, 1, 30, 5, "Ninth");
  OpenPlain(1, 1, 30, 5, "Tenth");
  EXPECT_EQ(TheWindowStack().depth, 8);
  // Calls past the eighth leave the stack's depth alone and raise this count, so that later closes
  // can be matched with them.
  EXPECT_EQ(TheWindowStack().hiddenAbove, 2);
  ExpectSameState(eighth, MachineState::Take());

  platform::SetTextAttr(0x4E);
  platform::GotoXY(1, 1);
  platform::SetTextWindow(1, 1, 80, 25);
  // These two closes belong to the ninth and tenth windows. They bring the count back to 0 and
  // must also undo the attribute, cursor and text window changed meanwhile, while the eighth
  // window stays open.
  CloseWindow();
  CloseWindow();
  EXPECT_EQ(TheWindowStack().hiddenAbove, 0);
  EXPECT_EQ(TheWindowStack().depth, 8);
  ExpectSameState(eighth, MachineState::Take());

  CloseAll();
  ExpectSameState(initial, MachineState::Take());
}

TEST(WindowStack, CloseWithNothingOpenChangesNothing) {
  Start();
  platform::SetTextAttr(0x1F);
  // Narrower than the screen on purpose: a close that fell back on entry 0 would set 1,1 to 80,25
  // and fail the comparison.
  platform::SetTextWindow(3, 3, 50, 20);
  MachineState before = MachineState::Take();
  CloseWindow();
  EXPECT_EQ(TheWindowStack().depth, 0);
  ExpectSameState(before, MachineState::Take());
}

TEST(WindowStack, InitTakesTheCurrentAttributeAndClosingTheLastRestoresTheScreenWindow) {
  platform::StartHeadless();
  // Must come before InitWindowStack, which stores the attribute it finds in entry 0. Closing the
  // last window goes back to that entry.
  platform::SetTextAttr(0x1F);
  InitWindowStack(1, 1, 80, 25);
  const WindowRecord& screen = TheWindowStack().entries[0];
  EXPECT_EQ(screen.attribute, 0x1F);
  EXPECT_EQ(screen.savedSize, 0);
  EXPECT_FALSE(screen.framed);
  OpenPlain(10, 10, 30, 15);
  platform::SetTextWindow(5, 5, 9, 9);  // a caller narrowing the window meanwhile
  // The text window comes from entry 0, not from what the caller set in the meantime, so the full
  // screen returns.
  CloseWindow();
  ExpectTextWindow(1, 1, 80, 25);
  EXPECT_EQ(platform::TextAttr(), 0x1F);
}

// Without a frame there is no border to leave out, so the text window equals the stored rectangle,
// and the title is not drawn. The columns and rows added for a shadow become part of the cleared
// area instead of being darkened.
TEST(WindowStack, UnframedWindowUsesItsWholeRectangle) {
  Start();
  MachineState before = MachineState::Take();
  OpenWindow(10, 5, 30, 8, 15, 2, 15, 4, "ignored", false);
  const WindowRecord& w = TheWindowStack().entries[1];
  EXPECT_FALSE(w.framed);
  // The shadow rule still widens the rectangle; nothing is drawn but the cleared window.
  ExpectTextWindow(w.left, w.top, w.right, w.bottom);
  EXPECT_EQ(CellChar(10, 5), ' ');
  EXPECT_EQ(CellAttr(10, 5), 0x2F);
  EXPECT_EQ(CellAttr(w.right + 1, 6), PatternAttr(before, w.right + 1, 6));
  CloseWindow();
  ExpectSameState(before, MachineState::Take());
}

// The buffer holds character and attribute pairs, row after row without gaps. The arguments go
// left, right, top, bottom, unlike those of OpenWindow, which go left, top, right, bottom.
TEST(WindowStack, CopyScreenRectKeepsRowsInOrder) {
  Start();
  MachineState before = MachineState::Take();
  // A part of a row and the full width, which is moved as one block.
  struct Case {
    int left, right, top, bottom;
  };
  for (const Case& c : {Case{3, 5, 2, 4}, Case{1, 80, 7, 9}}) {
    SCOPED_TRACE(c.left);
    int cells = (c.right - c.left + 1) * (c.bottom - c.top + 1);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(cells) * 2);
    CopyScreenRect(static_cast<std::uint8_t>(c.left), static_cast<std::uint8_t>(c.right),
                   static_cast<std::uint8_t>(c.top), static_cast<std::uint8_t>(c.bottom), buffer.data(),
                   CopyDirection::Save);
    std::size_t at = 0;
    for (int y = c.top; y <= c.bottom; ++y) {
      for (int x = c.left; x <= c.right; ++x, at += 2) {
        ASSERT_EQ(buffer[at], PatternChar(before, x, y));
        ASSERT_EQ(buffer[at + 1], PatternAttr(before, x, y));
      }
    }
    // 7 does not divide the bytes of a row in either case, so the second row starts with another
    // value than the first: 6 % 7 = 6 for three columns and 160 % 7 = 6 for eighty.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i % 7);
    CopyScreenRect(static_cast<std::uint8_t>(c.left), static_cast<std::uint8_t>(c.right),
                   static_cast<std::uint8_t>(c.top), static_cast<std::uint8_t>(c.bottom), buffer.data(),
                   CopyDirection::Restore);
    EXPECT_EQ(CellChar(c.left, c.top), 0);
    EXPECT_EQ(CellAttr(c.left, c.top), 1);
    EXPECT_EQ(CellChar(c.left, c.top + 1), static_cast<std::uint8_t>(((c.right - c.left + 1) * 2) % 7));
    if (c.left > 1) {
      EXPECT_EQ(CellChar(c.left - 1, c.top), PatternChar(before, c.left - 1, c.top));
    }
    if (c.right < 80) {
      EXPECT_EQ(CellChar(c.right + 1, c.bottom), PatternChar(before, c.right + 1, c.bottom));
    }
    // Paints the pattern again, so the next rectangle starts from the cells the first snapshot
    // holds.
    Start();
  }
}

}  // namespace

namespace {

// On a terminal of 24 rows a window laid out for 25 moves up to end on row 24, or (the help
// window's fit) ends on row 23; a change of rows while windows are open moves them there and
// back without losing a cell of theirs or of the screen beneath.
TEST(WindowStack, WindowsFitTheRowsTheScreenShows) {
  // The top and bottom are those asked for, without the shadow; the expected rows are those stored
  // in the record.
  struct FitCase {
    const char* name;
    int top, bottom;
    WindowFit fit;
    int topOn24, bottomOn24;  // shadow included
  };
  const FitCase cases[] = {
      {"above the last row: stays", 2, 9, WindowFit::MoveUp, 2, 10},
      {"with its shadow on row 25: moves up", 19, 24, WindowFit::MoveUp, 18, 24},
      {"full height: ends above the last row", 1, 24, WindowFit::EndAboveLastRow, 1, 23},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened on 24 rows.
    Start();
    platform::SetTerminalRows(24);
    const MachineState screen = MachineState::Take();
    // The right edge decides about the shadow: at 60 there is room for one, at 80 there is none.
    // So rows 19 to 24 are stored as 19 to 25 and must move up one, while the full-height window
    // has its bottom brought up to row 23.
    OpenWindow(10, static_cast<std::uint8_t>(c.top), c.fit == WindowFit::MoveUp ? 60 : 80,
               static_cast<std::uint8_t>(c.bottom), 14, 1, 15, 4, "T", true, c.fit);
    EXPECT_EQ(TheWindowStack().entries[1].top, c.topOn24);
    EXPECT_EQ(TheWindowStack().entries[1].bottom, c.bottomOn24);
    CloseWindow();
    ExpectSameState(screen, MachineState::Take());

    // Opened on 25 rows, then the terminal loses a row and gets it back.
    Start();
    const MachineState beneath = MachineState::Take();
    OpenWindow(10, static_cast<std::uint8_t>(c.top), c.fit == WindowFit::MoveUp ? 60 : 80,
               static_cast<std::uint8_t>(c.bottom), 14, 1, 15, 4, "T", true, c.fit);
    platform::ConsoleWrite("x");
    // A copy, because putting the windows back changes the record and the old rows are still
    // needed for comparison.
    const WindowRecord opened = TheWindowStack().entries[1];
    const MachineState at25 = MachineState::Take();
    platform::SetTerminalRows(24);
    LiftWindows();
    PutBackWindows();
    const WindowRecord& w = TheWindowStack().entries[1];
    EXPECT_EQ(w.top, c.topOn24);
    EXPECT_EQ(w.bottom, c.bottomOn24);
    // -1 for the window that moves up and 0 for the two others. Cursor and text window must move
    // by the same amount, or output would land in the wrong row.
    const int shift = c.topOn24 - c.top;
    const MachineState at24 = MachineState::Take();
    EXPECT_EQ(at24.cursorRow, at25.cursorRow + shift);
    EXPECT_EQ(at24.window.top, at25.window.top + shift);
    // The window's top row moved with it; below it the screen beneath shows again.
    for (int x = w.left; x <= w.right; ++x) {
      // The characters of the top and bottom rows are compared with those of the old rows, so the
      // frame must arrive complete even where the window has become one row shorter.
      EXPECT_EQ(PatternChar(at24, x, w.top), PatternChar(at25, x, opened.top)) << x;
      EXPECT_EQ(PatternChar(at24, x, w.bottom), PatternChar(at25, x, opened.bottom)) << x;
    }
    // Checks the row the window gave up. A bottom on row 25 is left out, as that row is beyond the
    // 24 shown.
    if (opened.bottom != w.bottom && opened.bottom < 25) {
      EXPECT_EQ(PatternChar(at24, w.left, opened.bottom), PatternChar(beneath, w.left, opened.bottom));
    }
    // 0 takes the limit of 24 rows away again, and the windows must return to exactly the cells,
    // cursor and text window they had.
    platform::SetTerminalRows(0);
    LiftWindows();
    PutBackWindows();
    ExpectSameState(at25, MachineState::Take());
    CloseWindow();
    ExpectSameState(beneath, MachineState::Take());
  }
}

}  // namespace

namespace {

// On a screen wider than 80 columns that fits the terminal, windows keep their size, rows and
// shadow from 80 columns and stand centred; a resize moves them along without losing a cell.
TEST(WindowStack, WindowsStandCentredOnAFittedScreen) {
  // The shift is half the extra width, (120 - 80) / 2 = 20: columns 17 to 76 become 37 to 96, and
  // the shadow ends at 98.
  struct CentreCase {
    int left, right;           // as asked, on 80 columns
    int leftOn120, rightOn120;  // shadow included
    bool shadow;
  };
  // Whether there is a shadow is settled on 80 columns, before the shift. Right edge 79 gets none,
  // although the wider screen would have room for it.
  const CentreCase cases[] = {
      {17, 76, 37, 98, true},    // the search window
      {1, 80, 21, 100, false},   // the help window: no shadow at the right edge on 80 columns either
      {2, 79, 22, 99, false},
      {1, 200, 21, 100, false},  // clamped to 80 columns first
  };
  for (const CentreCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "-" + std::to_string(c.right));
    platform::StartHeadless();
    platform::SetScreenSizing(platform::ScreenSizing::Fit);
    platform::SetTerminalSize(120, 30);
    // The stack is still set up for 80 columns; the centring is added when a window is opened or
    // put back.
    InitWindowStack(1, 1, 80, 25);
    FillScreenPattern();
    const MachineState beneath = MachineState::Take();
    OpenWindow(static_cast<std::uint8_t>(c.left), 2, static_cast<std::uint8_t>(c.right), 6, 14, 1, 15, 4, "T", true);
    platform::ConsoleWrite("x");
    // A reference, so the checks after PutBackWindows read the record's new columns.
    const WindowRecord& w = TheWindowStack().entries[1];
    EXPECT_EQ(w.left, c.leftOn120);
    EXPECT_EQ(w.right, c.rightOn120);
    EXPECT_EQ(w.shadow, c.shadow);
    EXPECT_EQ(w.bottom, c.shadow ? 7 : 6);
    EXPECT_EQ(CellChar(c.leftOn120, 2), 201);
    const MachineState at120 = MachineState::Take();

    // 100 columns: 10 to the left; back to 120: as it was. The screen beneath is drawn anew for
    // each size, as the browsers do.
    LiftWindows();
    platform::SetTerminalSize(100, 30);
    // Has to happen while the windows are lifted. Painted before the lift or after the putting
    // back, the pattern would overwrite the windows themselves.
    FillScreenPattern();
    PutBackWindows();
    // At 100 columns the shift is (100 - 80) / 2 = 10 in place of 20, so the frame, the text, the
    // cursor and the text window all stand ten columns further left.
    EXPECT_EQ(w.left, c.leftOn120 - 10);
    EXPECT_EQ(CellChar(c.leftOn120 - 10, 2), 201);
    EXPECT_EQ(CellChar(c.leftOn120 - 10 + 1, 3), 'x');
    const MachineState at100 = MachineState::Take();
    EXPECT_EQ(at100.cursorColumn, at120.cursorColumn - 10);
    EXPECT_EQ(at100.window.left, at120.window.left - 10);
    LiftWindows();
    platform::SetTerminalSize(120, 30);
    FillScreenPattern();
    PutBackWindows();
    ExpectSameState(at120, MachineState::Take());
    CloseWindow();
    // The cells beneath must be those of the repainted 120-column screen, not ones saved while it
    // was 100 columns wide.
    ExpectSameState(beneath, MachineState::Take());
  }
}

}  // namespace
