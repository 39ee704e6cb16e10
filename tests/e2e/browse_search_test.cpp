// The real browse program in a pseudo-terminal: searching with S, F, F3 and F9.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace

TEST(BrowseSearchEndToEnd, FindsPlacesAndHighlightsMatchesThroughTheKeys) {
  testsupport::ScopedTempDir dir;
  testsupport::WriteFileBytes("lines.txt", NumberedLines(2000) + "Last Words\r\n");
  e2e::PtySession s;
  e2e::PtyOptions options;
  options.cwd = dir.path;
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {"lines.txt"}, options));
  ASSERT_TRUE(s.WaitForText("# Lines = 2001")) << s.Dump();

  // Line 1500 is the last of its group of 20: the group's first line goes to the top.
  s.Send("S");
  ASSERT_TRUE(s.WaitForText("Search string info.")) << s.Dump();
  s.Send("line 1500\r");
  ASSERT_TRUE(s.WaitForText("*** Found ***")) << s.Dump();
  EXPECT_EQ(s.RowText(1).substr(0, 34), "# Lines = 2001      Line # = 1500 ");
  EXPECT_EQ(s.RowText(2), "line 1481");
  EXPECT_EQ(s.RowText(21), "line 1500");
  const int highlight = s.CellAt(1, 1).bg;  // the header has the found attribute too
  for (int column = 1; column <= 9; ++column) EXPECT_EQ(s.CellAt(column, 21).bg, highlight) << column;
  EXPECT_NE(s.CellAt(10, 21).bg, highlight);
  EXPECT_NE(s.CellAt(1, 20).bg, highlight);
  EXPECT_EQ(s.CursorRow(), 21);
  EXPECT_EQ(s.CursorColumn(), 1);

  s.SendFunctionKey(3);
  ASSERT_TRUE(s.WaitForText("*** Not Found ***")) << s.Dump();
  EXPECT_EQ(s.RowText(1).substr(20, 14), "Line # = 1500 ");

  // Any case, from the cursor line, with the old text cleared by F1.
  s.Send("F");
  ASSERT_TRUE(s.WaitForText("Search string info.")) << s.Dump();
  s.SendFunctionKey(1);
  s.Send("last WORDS\r");
  ASSERT_TRUE(s.WaitForText("Line # = 2001")) << s.Dump();
  EXPECT_TRUE(s.WaitForText("*** Found ***")) << s.Dump();

  // Back to the previous match of the same text: there is none before it.
  s.SendFunctionKey(9);
  ASSERT_TRUE(s.WaitForText("*** Not Found ***")) << s.Dump();

  s.Send("\x1b");
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
}
