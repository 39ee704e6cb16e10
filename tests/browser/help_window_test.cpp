/*
 * Runs the help window against the headless backend, first by calling ShowHelp directly and then
 * through the key loop of BrowseFile. Keys are queued before the call, because the call returns
 * only once it has taken the Esc that ends it. An observer copies the whole video memory each time
 * a key is taken, so the tests can look at the screen as it was while the window was open. They
 * compare these copies with the expected text and with the screen before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browse_file.h"
#include "browser/browser_variant.h"
#include "browser/help_window.h"
#include "platform/console.h"
#include "platform/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/video_adapter.h"
#include "support/test_support.h"
#include "toolkit/window_stack.h"

using namespace toolkit;

using namespace browser;

namespace {

constexpr std::uint8_t HelpTextAttr = 0x1F;  // white on blue

// The whole screen, characters and attributes, as it was just before each key was taken.
struct Screens {
  std::vector<std::string> taken;
  static std::string Now() {
    const std::uint8_t* memory = platform::ActiveVideoMemory();
    // The length is given because a cell byte may be zero, which would end a plain C string; 80 *
    // 25 cells of two bytes make 4000.
    return std::string(reinterpret_cast<const char*>(memory), 80 * 25 * 2);
  }
  // Static, since the observer is a plain function pointer; SetUp passes the fixture's Screens as
  // the context.
  static void Capture(platform::DosKey, void* context) { static_cast<Screens*>(context)->taken.push_back(Now()); }
};

// Columns and rows count from 1 and each cell is a character byte followed by its attribute, so
// column 2 of row 1 is byte 2 and column 80 of row 25 is byte 3998.
char CharAt(const std::string& screen, int column, int row) { return screen[((row - 1) * 80 + column - 1) * 2]; }
std::uint8_t AttrAt(const std::string& screen, int column, int row) {
  return static_cast<std::uint8_t>(screen[((row - 1) * 80 + column - 1) * 2 + 1]);
}
std::string TextArea(const std::string& screen, int row) {
  std::string text;
  for (int column = 2; column <= 79; ++column) text += CharAt(screen, column, row);
  return text;
}

// A screen that shows whether anything beneath the window was lost.
void FillScreenWithPattern() {
  std::uint8_t* memory = platform::ActiveVideoMemory();
  for (int i = 0; i < 80 * 25; ++i) {
    memory[i * 2] = static_cast<std::uint8_t>('A' + i % 26);
    // The attributes run from 0x20 to 0x26, so none equals HelpTextAttr and a cell the window
    // failed to paint can't pass by chance.
    memory[i * 2 + 1] = static_cast<std::uint8_t>(0x20 + i % 7);
  }
}

// The quillet variant lists its message keys in two of the blank lines below K.
std::vector<std::string> ExpectedTextArea(bool listsWordByte, bool listsMessageKeys, const std::string& version) {
  // Entry 0 is screen row 2 and entry 21 is row 23, so the order and the blank entries matter.
  std::vector<std::string> lines = {
      "",
      "",
      "Function Keys                       Normal Keys",
      "-------------                       -----------",
      "F1 = Help                           D = Dump marked to file",
      "F2 =                                F = Find any case  ",
      "F3 = Find next                      H = Help   ",
      "F4 =                                L = Mark Line",
      "F5 = Follow file as it grows        M = Convert Mode ",
      "F6 =                                P = Print marked",
      "F7 =                                S = Search exact case",
      "F8 =                                U = Unmark",
      listsWordByte ? "F9 = Find Previous                  W/B = Convert Word/Byte to Mode"
                    : "F9 = Find Previous                             ",
      "                                    G = Go to line",
      "                                    K = keep this screen on exit",
      listsMessageKeys ? "                                    N = Next message" : "",
      listsMessageKeys ? "                                    B = Back to the previous message" : "",
      "",
      "",
      "",
      "Version " + version + " - source and issues: the quillet project repository",
      "",
  };
  // Blank cells count too: padding to the 78 inner columns makes leftovers of the pattern fail the
  // comparison.
  for (std::string& line : lines) line.resize(78, ' ');
  return lines;
}

struct HelpTest : ::testing::Test {
  Screens screens;
  void SetUp() override {
    platform::StartHeadless();
    InitWindowStack(1, 1, 80, 25);
    platform::SetKeyObserver(Screens::Capture, &screens);
  }
  void TearDown() override {
    // The observer holds a pointer into this fixture, so it is removed before the fixture is
    // destroyed.
    platform::SetKeyObserver(nullptr, nullptr);
    SetBrowserVariant(BrowseVariant);
  }
};

TEST_F(HelpTest, ShowsTheKeysOfEachVariantUntilEsc) {
  struct Case {
    const char* name;
    const BrowserVariant* variant;
    const char* version;
  } cases[] = {{"browse", &BrowseVariant, "1.05"}, {"quillet", &QuilletVariant, "1.04"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBrowserVariant(*c.variant);
    screens.taken.clear();
    FillScreenWithPattern();
    const std::string before = Screens::Now();
    // Ordinary keys, an extended key whose scan code is the Esc byte, and F1 leave it open.
    platform::PushKeys("xh");
    platform::PushExtended(27);
    platform::PushExtended(platform::Scan::F1);
    platform::PushKeys("\x1b");

    ShowHelp();

    EXPECT_EQ(platform::KeysLeft(), 0u);
    // One copy for each key: x, h, the two extended keys and Esc. An extended key counts once.
    ASSERT_EQ(screens.taken.size(), 5u);
    const std::vector<std::string> expected = ExpectedTextArea(c.variant->helpListsWordByte, c.variant == &QuilletVariant, c.version);
    for (const std::string& shown : screens.taken) {
      for (int row = 2; row <= 23; ++row) {
        EXPECT_EQ(TextArea(shown, row), expected[static_cast<std::size_t>(row - 2)]) << "row " << row;
        for (int column = 2; column <= 79; ++column) ASSERT_EQ(AttrAt(shown, column, row), HelpTextAttr);
      }
      std::string top;
      for (int column = 1; column <= 80; ++column) top += CharAt(shown, column, 1);
      EXPECT_EQ(top.substr(2, 34), " Help screen. Press esc to leave. ");
      // The frame takes the outer cells of rows 1 to 24; the status row 25 stays as it was.
      for (int row = 1; row <= 24; ++row)
        for (int column : {1, 80}) EXPECT_NE(AttrAt(shown, column, row), AttrAt(before, column, row));
      // Row 25 begins at byte 24 * 160 = 3840, at 160 bytes a row.
      EXPECT_EQ(shown.substr(24 * 160), before.substr(24 * 160));
    }
    EXPECT_EQ(Screens::Now(), before);
  }
}

TEST_F(HelpTest, F1AndHInTheBrowserOpenItAndLeaveTheViewAsItWas) {
  testsupport::ScopedTempDir dir;
  testsupport::WriteFileBytes("notes.txt", "first line\r\nsecond line\r\n");
  struct Case {
    const char* name;
    void (*open)();
  } cases[] = {
      {"F1", [] { platform::PushExtended(platform::Scan::F1); }},
      {"h", [] { platform::PushKeys("h"); }},
      {"H", [] { platform::PushKeys("H"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screens.taken.clear();
    c.open();
    platform::PushKeys("q\x1b\x1b");  // q inside the help, Esc closes it, Esc ends the browser

    ShortString fileName("notes.txt");
    BrowseRequest request;
    request.title = "notes.txt";
    BrowsePosition position;
    BrowseFile(request, fileName, position);

    // The four copies are the view as the opening key is taken, the help at q, the help at Esc and
    // the view at the last Esc.
    ASSERT_EQ(screens.taken.size(), 4u);
    const std::string& view = screens.taken[0];
    const std::string& help = screens.taken[1];
    EXPECT_EQ(TextArea(help, 4).substr(0, 13), "Function Keys");
    EXPECT_EQ(help.substr(24 * 160), view.substr(24 * 160));  // the browser's status row
    EXPECT_EQ(screens.taken[3], view);                         // back to the same view
    EXPECT_EQ(position.exitKey, 27);
  }
}

}  // namespace
