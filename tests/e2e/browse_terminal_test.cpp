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

}  // namespace
