/*
 * Opens warning windows on a headless 25 by 80 screen and checks them cell by cell. Keys are
 * queued before the call because the window waits for one. A key observer copies text and
 * attributes while the window is still up, since after the call the old screen is back. The
 * fixture runs its tests on a colour and a monochrome screen; two plain tests cover typed-ahead
 * keys and wrapping.
 */
#include "quillet/warning_window.h"

#include "decoding/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless_backend.h"
#include "platform/keyboard.h"

using namespace toolkit;

using namespace decoding;

namespace {

// Code page 437 codes of the double-line frame. Characters read from the screen are cast to
// unsigned before the comparison, because these values lie above 127 and a plain char may be
// signed.
constexpr std::uint8_t TopLeft = 201, Horizontal = 205, Vertical = 186, BottomRight = 188;

// The screen as it stood when the last key was read. A key already waiting when a warning
// opens is dropped, so each test types one ahead and then the one that closes the window.
struct ShownScreen {
  std::vector<std::string> rows;
  std::vector<std::vector<std::uint8_t>> attrs;
  bool taken = false;
  // Runs at every key read while registered, so it clears the old rows first and the last read
  // wins. The context must point to a ShownScreen that outlives the registration.
  static void Take(platform::DosKey, void* context) {
    auto* s = static_cast<ShownScreen*>(context);
    s->taken = true;
    s->rows.clear();
    s->attrs.clear();
    for (int row = 1; row <= 25; ++row) {
      s->rows.push_back(platform::RowText(row));
      std::vector<std::uint8_t> a;
      for (int column = 1; column <= 80; ++column) a.push_back(platform::CellAttr(column, row));
      s->attrs.push_back(a);
    }
  }
  char Char(int column, int row) const { return rows[row - 1][column - 1]; }
  std::uint8_t Attr(int column, int row) const { return attrs[row - 1][column - 1]; }
  // Both columns are included and count from 1: Text(2, 4, 11) takes substr(3, 8) of the second
  // row, the eight characters of " Error! ".
  std::string Text(int row, int first, int last) const { return rows[row - 1].substr(first - 1, last - first + 1); }
};

// A text longer than the width is cut, not refused, so an expected value must fit the width it is
// given.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

struct Screen {
  bool mono;
  std::uint8_t mode;
  std::uint8_t textAttr, frameAttr;
  int frameRight;    // the shadow takes two columns beyond the frame
};

class WarningWindowTest : public ::testing::TestWithParam<Screen> {
 protected:
  void SetUp() override {
    platform::StartHeadless(platform::AdapterProfile::Svga, GetParam().mode);
    // Something to cover and to find again.
    platform::SetTextAttr(0x1E);
    // The last row gets 79 characters, because writing its 80th cell would move the cursor past
    // the bottom right corner and scroll a DOS screen.
    for (int row = 1; row <= 25; ++row) platform::ConsoleWrite(std::string(row < 25 ? 80 : 79, 'x'));
    before = platform::ScreenText();
  }
  // The observer is taken off again after the call, so that it keeps no pointer to this fixture's
  // member.
  char Show(int message, std::uint16_t code, const ShortString& text) {
    platform::SetKeyObserver(ShownScreen::Take, &shown);
    const char key = ShowWarning(message, code, text);
    platform::SetKeyObserver(nullptr, nullptr);
    return key;
  }
  std::string before;
  ShownScreen shown;
};

TEST_P(WarningWindowTest, TheOpenErrorWindowCellByCell) {
  const Screen& screen = GetParam();
  platform::PushKeys("xq");
  EXPECT_EQ(Show(14, 2, "x.ver"), 'q');
  ASSERT_TRUE(shown.taken);
  // Frame on columns 2 to 78, rows 2 to 9, the title from column 4.
  EXPECT_EQ(static_cast<std::uint8_t>(shown.Char(2, 2)), TopLeft);
  EXPECT_EQ(static_cast<std::uint8_t>(shown.Char(3, 2)), Horizontal);
  EXPECT_EQ(shown.Text(2, 4, 11), " Error! ");
  EXPECT_EQ(static_cast<std::uint8_t>(shown.Char(2, 5)), Vertical);
  EXPECT_EQ(static_cast<std::uint8_t>(shown.Char(78, 9)), BottomRight);
  for (int column : {2, 4, 40, 78}) EXPECT_EQ(shown.Attr(column, 2), screen.frameAttr) << column;
  EXPECT_EQ(shown.Attr(78, 9), screen.frameAttr);
  // The lines inside, columns 3 to 77.
  EXPECT_EQ(shown.Text(3, 3, 77), std::string(75, ' '));
  EXPECT_EQ(shown.Text(4, 3, 77), Padded(" Disk error when trying to open a file. ", 75));
  EXPECT_EQ(shown.Text(5, 3, 77), Padded(" The file = x.ver", 75));
  // Code 2 is turned into its DOS text and padded to 33 characters; the rest of the 75 inner
  // columns stays blank.
  EXPECT_EQ(shown.Text(6, 3, 77), Padded(" Error = " + Padded("File not found", 33), 75));
  EXPECT_EQ(shown.Text(7, 3, 77), Padded(" Press any key.", 75));
  EXPECT_EQ(shown.Text(8, 3, 77), std::string(75, ' '));
  for (int row = 3; row <= 8; ++row)
    for (int column : {3, 20, 77}) EXPECT_EQ(shown.Attr(column, row), screen.textAttr) << column << "," << row;
  if (screen.mono) {
    // No shadow: the cells beside and below keep their colour.
    EXPECT_EQ(shown.Attr(79, 3), 0x1E);
    EXPECT_EQ(shown.Attr(3, 10), 0x1E);
  } else {
    // The shadow darkens the cells: their foreground's low bits on black.
    EXPECT_EQ(shown.Char(79, 3), 'x');
    // 0x1E & 7 is 6: the background and the bright bit go, the character stays.
    EXPECT_EQ(shown.Attr(79, 3), 0x1E & 7);
    EXPECT_EQ(shown.Attr(80, 10), 0x1E & 7);
    EXPECT_EQ(shown.Attr(3, 10), 0x1E & 7);
    EXPECT_EQ(shown.Attr(2, 10), 0x1E);
  }
  EXPECT_EQ(platform::ScreenText(), before);
}

TEST_P(WarningWindowTest, TheReadErrorAndThePlainWindows) {
  platform::PushKeys("xa");
  // The text stands here without the " The file = " that message 14 puts before it.
  Show(13, 100, "Unable to read in the msg index file");
  EXPECT_EQ(shown.Text(4, 3, 77), Padded(" Disk error when trying to read in trace file. ", 75));
  EXPECT_EQ(shown.Text(5, 3, 77), Padded("Unable to read in the msg index file", 75));
  EXPECT_EQ(shown.Text(6, 3, 77), Padded(" Error = " + Padded("Disk read error", 33), 75));
  EXPECT_EQ(platform::BellCount(), 0u);

  // Starts from an empty record, so that nothing of the first window can satisfy the checks on the
  // second.
  shown = ShownScreen{};
  platform::PushKeys("xb");
  Show(16, 0, "Unable to open file");
  EXPECT_EQ(platform::BellCount(), 1u);
  EXPECT_EQ(shown.Text(2, 4, 12), " Error ! ");
  // Without an error line the frame ends on row 8, one row higher than for the disk errors.
  EXPECT_EQ(static_cast<std::uint8_t>(shown.Char(78, 8)), BottomRight);
  EXPECT_EQ(shown.Text(4, 3, 77), Padded("Unable to open file", 75));
  EXPECT_EQ(shown.Text(5, 3, 77), Padded(" Press any key.", 75));
  EXPECT_EQ(platform::ScreenText(), before);
}

INSTANTIATE_TEST_SUITE_P(Screens, WarningWindowTest,
                         ::testing::Values(Screen{false, 3, 0x4B, 0x24, 78}, Screen{true, 7, 0x0F, 0x70, 78}),
                         [](const ::testing::TestParamInfo<Screen>& p) { return p.param.mono ? "Monochrome" : "Colour"; });

TEST(WarningWindow, AKeyTypedAheadDoesNotCloseItAndAnExtendedKeyGivesItsScanCode) {
  platform::StartHeadless();
  platform::PushExtended(platform::Scan::F2);  // typed ahead, both bytes dropped
  platform::PushExtended(platform::Scan::F1);
  EXPECT_EQ(static_cast<std::uint8_t>(ShowWarning(16, 0, "text")), platform::Scan::F1);
  EXPECT_EQ(platform::KeysLeft(), 0u);
}

TEST(WarningWindow, AWarningTooLongForOneLineWraps) {
  platform::StartHeadless();
  ShownScreen shown;
  platform::SetKeyObserver(ShownScreen::Take, &shown);
  platform::PushKeys("xk");
  // 78 characters meet 75 inner columns, so the last three go to the next row.
  ShowWarning(16, 0, ShortString(std::string(75, 'a') + "bcd"));
  platform::SetKeyObserver(nullptr, nullptr);
  EXPECT_EQ(shown.Text(4, 3, 77), std::string(75, 'a'));
  EXPECT_EQ(shown.Text(5, 3, 5), "bcd");
}

}  // namespace
