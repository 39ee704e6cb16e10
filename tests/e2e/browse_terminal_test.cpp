// browse in a real terminal: the file's bytes as their glyphs, and Esc leaves the terminal as
// it was.
#include <gtest/gtest.h>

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

}  // namespace
