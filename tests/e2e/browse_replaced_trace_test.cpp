// The real quillet in a terminal: marked lines dumped over the browsed trace itself. The trace
// browser then shows the new trace, and M converts the message on the line under the cursor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The sample the build writes beside the programs: trace, QUILLET.CFG and database.
const fs::path SampleDir = fs::path(QUILLET_BIN_DIR).parent_path() / "samples";

TEST(BrowseReplacedTrace, MConvertsTheMessageShownAfterTheTraceWasDumpedOverItself) {
  testsupport::ScopedTempDir dir;
  for (const auto& entry : fs::directory_iterator(SampleDir))
    fs::copy_file(entry.path(), fs::path(dir.path) / entry.path().filename());
  e2e::PtySession s;
  e2e::PtyOptions options;
  options.cwd = dir.path;
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("quillet"), {"trace.txt"}, options));
  ASSERT_TRUE(s.WaitForText("F1 = Help")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();

  // Lines 3 to 9 of the sample: message 1, a blank line and message 2. The cursor ends on line 3.
  for (int i = 0; i < 8; ++i) s.SendKey(VTERM_KEY_DOWN);
  s.Send("L");
  for (int i = 0; i < 6; ++i) s.SendKey(VTERM_KEY_UP);
  s.Send("L");
  ASSERT_TRUE(s.WaitForText("Line # =  3")) << s.Dump();
  s.Send("D");
  ASSERT_TRUE(s.WaitForText("Enter file name    :")) << s.Dump();
  s.Send("trace.txt\r");
  ASSERT_TRUE(s.WaitForText("( O/C/A ) ?")) << s.Dump();
  s.Send("O");

  // The view is the new trace, the cursor still on line 3, row 3: message 1's user buffer line.
  ASSERT_TRUE(s.WaitForText("# Lines = 7")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(1).substr(0, 30), "# Lines = 7         Line # = 3") << s.Dump();
  EXPECT_EQ(s.RowText(2).substr(0, 11), "    1 SETUP");
  EXPECT_EQ(s.RowText(4), "UBUF = 0a 0b 0c 0d 0e 0f");
  EXPECT_EQ(s.RowText(6).substr(0, 12), "    2 STATUS");
  EXPECT_EQ(s.RowText(9), "");
  EXPECT_EQ(s.CursorRow(), 4);

  // Line 5 of the new trace starts message 2, which is what M converts.
  s.SendKey(VTERM_KEY_DOWN);
  s.SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(s.WaitForText("Line # = 5")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  s.Send("M");
  ASSERT_TRUE(s.WaitForText(" Convert mode.")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(2), "2 STATUS");
  EXPECT_EQ(testsupport::ReadFileBytes("zep.w##"),
            "2 STATUS\r\n         DATA =  0001 0002 0003 0004 0005 0006 0007 0008\r\n         DATA =  0009 000A\r\n");

  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForText("# Lines = 7")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(6).substr(0, 12), "    2 STATUS");
  EXPECT_EQ(s.CursorRow(), 6);
  s.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
}

}  // namespace
