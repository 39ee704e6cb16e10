// browse in a real terminal: the file's bytes as their glyphs, and Esc leaves the terminal as
// it was.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

TEST(BrowseInTerminal, ShowsTheFileAndEndsOnEsc) {
  testsupport::ScopedTempDir dir;
  testsupport::WriteFileBytes(dir.path + "/BOX.TXT", "first line\r\nsecond \xC9\xCD\xBB \x1B[2J\r\n");
  e2e::PtySession s;
  e2e::PtyOptions options;
  options.cwd = dir.path;
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {"BOX.TXT"}, options));
  ASSERT_TRUE(s.WaitForText("second \u2554\u2550\u2557 \u2190[2J")) << s.Dump();
  EXPECT_TRUE(s.WaitForText("first line")) << s.Dump();
  EXPECT_TRUE(s.AltScreen());
  s.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(s.AltScreen());
}

// Under a locale that is not UTF-8, bytes whose UTF-8 glyphs would hold 9Bh (CSI), 9Dh (OSC)
// and 9Ch (ST) are drawn from the terminal's own line-drawing set: the screen is not cleared, no title is set, and
// not one byte at or above 80h is sent, the frames of the dialogs included.
TEST(BrowseInTerminal, AFileCannotControlATerminalThatIsNotInUtf8Mode) {
  testsupport::ScopedTempDir dir;
  testsupport::WriteFileBytes(dir.path + "/TRAP.TXT", "first line\r\nclear \xBE" "2J title \xBD" "0;owned\xBC end\r\n");
  e2e::PtySession s;
  e2e::PtyOptions options;
  options.cwd = dir.path;
  options.env = {"LC_ALL=", "LC_CTYPE=", "LANG=C"};
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {"TRAP.TXT"}, options));
  ASSERT_TRUE(s.WaitForText("clear \u25182J title \u25180;owned\u2518 end")) << s.Dump();
  EXPECT_TRUE(s.WaitForText("first line")) << s.Dump();
  s.Send("H");  // the help window's frame
  ASSERT_TRUE(s.WaitForText("Esc")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet());
  s.SendKey(VTERM_KEY_ESCAPE);
  s.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  EXPECT_EQ(status.code, 0);
  for (std::size_t i = 0; i < s.Output().size(); ++i)
    ASSERT_LT(static_cast<unsigned char>(s.Output()[i]), 0x80u) << "byte " << i << " of the output";
}

// Under the C locale a UTF-8 terminal's e acute is no key: it is dropped, and the letters typed
// after it at the prompt, H, and Esc all still work.
TEST(BrowseInTerminal, AKeyTheLocaleCannotReadLeavesTheKeysAfterIt) {
  testsupport::ScopedTempDir dir;
  testsupport::WriteFileBytes(dir.path + "/NAMED.TXT", "first line\r\nsecond line\r\n");
  e2e::PtySession s;
  e2e::PtyOptions options;
  options.cwd = dir.path;
  options.env = {"LC_ALL=", "LC_CTYPE=", "LANG=C"};
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {}, options));
  ASSERT_TRUE(s.WaitForText("Give Filename :")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet());
  s.Send("\xC3\xA9" "NAMED.TXT\r");
  ASSERT_TRUE(s.WaitForText("first line")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet());
  s.Send("\xC3\xA9" "H");
  ASSERT_TRUE(s.WaitForText("Help screen. Press esc to leave.")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet());
  s.Send("\xC3\xA9");
  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("Help screen") == std::string::npos; })) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet());
  s.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  EXPECT_EQ(status.code, 0);
}

// Keys typed ahead are taken before the screen is drawn: a burst of PgDn costs a few screens of
// output, not one per key, and ends on the screen that the same keys one by one give.
TEST(BrowseInTerminal, ABurstOfKeysIsDrawnAtItsEnd) {
  testsupport::ScopedTempDir dir;
  std::string text;
  for (int n = 1; n <= 600; ++n) text += "line " + std::to_string(n) + " of the file\r\n";
  testsupport::WriteFileBytes(dir.path + "/MANY.TXT", text);
  e2e::PtyOptions options;
  options.cwd = dir.path;
  constexpr int Keys = 20;
  const std::string pageDown = "\x1B[6~";

  e2e::PtySession oneByOne;
  ASSERT_TRUE(oneByOne.Start(testsupport::ProgramPath("browse"), {"MANY.TXT"}, options));
  ASSERT_TRUE(oneByOne.WaitForText("line 2 of the file")) << oneByOne.Dump();
  ASSERT_TRUE(oneByOne.WaitQuiet());
  std::size_t before = oneByOne.Output().size();
  for (int k = 0; k < Keys; ++k) {
    const std::string header = oneByOne.RowText(1);  // shows the line number
    oneByOne.Send(pageDown);
    ASSERT_TRUE(oneByOne.WaitUntil([&] { return oneByOne.RowText(1) != header; })) << oneByOne.Dump();
    ASSERT_TRUE(oneByOne.WaitQuiet());
  }
  const std::size_t eachDrawn = oneByOne.Output().size() - before;

  e2e::PtySession burst;
  ASSERT_TRUE(burst.Start(testsupport::ProgramPath("browse"), {"MANY.TXT"}, options));
  ASSERT_TRUE(burst.WaitForText("line 2 of the file")) << burst.Dump();
  ASSERT_TRUE(burst.WaitQuiet());
  before = burst.Output().size();
  std::string keys;
  for (int k = 0; k < Keys; ++k) keys += pageDown;
  burst.Send(keys);
  ASSERT_TRUE(burst.WaitUntil([&] { return burst.ScreenText() == oneByOne.ScreenText(); }))
      << burst.Dump() << "\none by one:\n" << oneByOne.Dump();
  ASSERT_TRUE(burst.WaitQuiet());
  EXPECT_EQ(burst.ScreenText(), oneByOne.ScreenText());
  EXPECT_LT(burst.Output().size() - before, eachDrawn / 4) << "one by one: " << eachDrawn << " bytes";
  for (e2e::PtySession* s : {&oneByOne, &burst}) {
    s->SendKey(VTERM_KEY_ESCAPE);
    e2e::ExitStatus status;
    ASSERT_TRUE(s->WaitForExit(status)) << s->Dump();
    EXPECT_EQ(status.code, 0);
  }
}

}  // namespace
