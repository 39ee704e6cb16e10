// The real browse program in a pseudo-terminal: opening, moving, colour codes, leaving.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

using namespace std::string_literals;

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

std::string LetterLine(int length) {
  std::string text;
  for (int i = 1; i <= length; ++i) text += static_cast<char>('A' + (i / 10) % 26);
  return text;
}

// Yellow on blue for text, white on red from the colour code (the terminal's palette numbers).
constexpr int TextForeground = 11, TextBackground = 4, CodedForeground = 15, CodedBackground = 1;

// Each wait for a text is followed by a wait for quiet: a screen is drawn row by row.
struct Browse {
  testsupport::ScopedTempDir dir;
  e2e::PtySession s;

  bool Start(const std::vector<std::string>& args) {
    e2e::PtyOptions options;
    options.cwd = dir.path;
    return s.Start(testsupport::ProgramPath("browse"), args, options);
  }
  void Leave() {
    s.SendKey(VTERM_KEY_ESCAPE);
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
    EXPECT_FALSE(s.AltScreen());
  }
};

TEST(BrowseEndToEnd, OpensMovesAndLeaves) {
  Browse b;
  testsupport::WriteFileBytes("f.txt", "\0" "4Fklm\r\n"s + LetterLine(200) + "\r\n" + NumberedLines(98));
  ASSERT_TRUE(b.Start({"f.txt"}));
  e2e::PtySession& s = b.s;
  ASSERT_TRUE(s.WaitForText("# Lines = 100")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(1), "# Lines = 100       Line # =   1        f.txt");
  EXPECT_EQ(s.RowText(25), "F1 = Help                   \u2191\u2193\u2192\u2190 PgUp/PgDn/Home/End/L/H/U/D/P/S/F3. Esc to exit");
  EXPECT_EQ(s.RowText(2), "klm");
  EXPECT_EQ(s.RowText(3), LetterLine(80));
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_TRUE(s.CursorVisible());
  // The colour code colours its text and, through the CR, the rest of the row.
  for (int column : {1, 3, 4, 80}) {
    EXPECT_EQ(s.CellAt(column, 2).fg, CodedForeground) << column;
    EXPECT_EQ(s.CellAt(column, 2).bg, CodedBackground) << column;
  }
  // The code holds to the end of the view.
  EXPECT_EQ(s.CellAt(1, 3).bg, CodedBackground);
  EXPECT_EQ(s.CellAt(1, 1).bg, s.CellAt(1, 25).bg);

  s.SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(s.WaitForText("Line # =   2")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.CursorRow(), 3);
  s.SendKey(VTERM_KEY_END);
  ASSERT_TRUE(s.WaitForText(LetterLine(200).substr(52, 80))) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(4), "");
  s.SendKey(VTERM_KEY_HOME);
  ASSERT_TRUE(s.WaitForText(LetterLine(80))) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.CursorColumn(), 1);
  s.SendKey(VTERM_KEY_RIGHT);
  s.SendKey(VTERM_KEY_RIGHT);
  ASSERT_TRUE(s.WaitUntil([&] { return s.CursorColumn() == 3; })) << s.Dump();
  EXPECT_EQ(s.RowText(3), LetterLine(80));

  s.SendKey(VTERM_KEY_PAGEDOWN);
  // The cursor would leave the window: it keeps its row and the view scrolls.
  ASSERT_TRUE(s.WaitForText("Line # =  24")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.RowText(2), "line 21");
  s.SendKey(VTERM_KEY_END, VTERM_MOD_CTRL);
  ASSERT_TRUE(s.WaitForText("Line # = 100")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(2), "line 76");
  EXPECT_EQ(s.RowText(24), "line 98");
  EXPECT_EQ(s.CursorRow(), 24);
  EXPECT_EQ(s.CellAt(1, 24).fg, TextForeground);
  EXPECT_EQ(s.CellAt(1, 24).bg, TextBackground);
  s.SendKey(VTERM_KEY_HOME, VTERM_MOD_CTRL);
  ASSERT_TRUE(s.WaitForText("Line # =   1")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(2), "klm");
  b.Leave();
}

TEST(BrowseEndToEnd, AsksForTheNameWithoutAParameter) {
  Browse b;
  testsupport::WriteFileBytes("named.txt", "a\n\nb\n");
  ASSERT_TRUE(b.Start({}));
  e2e::PtySession& s = b.s;
  ASSERT_TRUE(s.WaitForText("Give Filename :")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  s.Send("named.txt\r");
  ASSERT_TRUE(s.WaitForText("# Lines = 3")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(1).substr(40), "named.txt");
  // The blank line of an LF file is a line of its own.
  s.SendKey(VTERM_KEY_DOWN);
  s.SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(s.WaitForText("Line # = 3")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(4), "b");
  EXPECT_EQ(s.CursorRow(), 4);
  b.Leave();
}

// An unquoted pattern the shell expands to several names: the first is browsed, the rest ignored.
// Its last line has no line end and is a line like the others.
TEST(BrowseEndToEnd, SeveralNamesBrowseTheFirstToItsLastLine) {
  Browse b;
  testsupport::WriteFileBytes("a.txt", "first\r\nsecond\r\nlast, without a line end");
  testsupport::WriteFileBytes("b.txt", "other\r\n");
  ASSERT_TRUE(b.Start({"a.txt", "b.txt", "missing.txt"}));
  e2e::PtySession& s = b.s;
  ASSERT_TRUE(s.WaitForText("# Lines = 3")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(1).substr(40), "a.txt");
  s.SendKey(VTERM_KEY_END, VTERM_MOD_CTRL);
  ASSERT_TRUE(s.WaitForText("Line # = 3")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(s.RowText(4), "last, without a line end");
  s.SendKey(VTERM_KEY_UP);
  s.SendKey(VTERM_KEY_DOWN);
  s.SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.CursorRow(), 4);
  b.Leave();
}

}  // namespace
