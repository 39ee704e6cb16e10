// The programs in the terminal size most emulators open with, 80 x 24; resizing; Ctrl-Z and fg.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

const std::string StatusRow =
    "F1 = Help                   \u2191\u2193\u2192\u2190 PgUp/PgDn/Home/End/L/H/U/D/P/S/F3. Esc to exit";

struct Browse {
  testsupport::ScopedTempDir dir;
  e2e::PtySession s;

  bool Start(int rows) {
    testsupport::WriteFileBytes("f.txt", NumberedLines(100));
    e2e::PtyOptions options;
    options.cwd = dir.path;
    options.rows = rows;
    return s.Start(testsupport::ProgramPath("browse"), {"f.txt"}, options) && s.WaitForText("# Lines = 100") &&
           s.WaitQuiet();
  }
  void Leave() {
    s.SendKey(VTERM_KEY_ESCAPE);
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
  }
};

TEST(SmallTerminal, BrowseLaysItsScreenOutOn24Rows) {
  Browse b;
  ASSERT_TRUE(b.Start(24)) << b.s.Dump();
  e2e::PtySession& s = b.s;
  EXPECT_EQ(s.RowText(1), "# Lines = 100       Line # =   1        f.txt");
  EXPECT_EQ(s.RowText(24), StatusRow);
  EXPECT_EQ(s.RowText(23), "line 22");
  // 22 data rows: the end of the file puts line 100 on the last of them.
  s.SendKey(VTERM_KEY_END, VTERM_MOD_CTRL);
  ASSERT_TRUE(s.WaitForText("Line # = 100")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(2), "line 79");
  EXPECT_EQ(s.RowText(23), "line 100");
  EXPECT_EQ(s.CursorRow(), 23);

  // A dialog at the top, and its search placing the match.
  s.SendKey(VTERM_KEY_HOME, VTERM_MOD_CTRL);
  ASSERT_TRUE(s.WaitForText("Line # =   1")) << s.Dump();
  s.Send("s");
  ASSERT_TRUE(s.WaitForText("Search string info.")) << s.Dump();
  s.Send("line 57\r");
  ASSERT_TRUE(s.WaitForText("*** Found ***")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(2), "line 41");
  EXPECT_EQ(s.CursorRow(), 18);
  EXPECT_EQ(s.RowText(24).substr(0, 13), "*** Found ***");

  // The help window ends above the status row with every line of its text.
  s.SendFunctionKey(1);
  ASSERT_TRUE(s.WaitForText("Help screen. Press esc to leave.")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_NE(s.RowText(22).find("Version 1.05"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.RowText(23).substr(0, 6), "\u255a\u2550");
  EXPECT_EQ(s.RowText(24), StatusRow);
  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(2) == "line 41"; })) << s.Dump();
  b.Leave();
}

TEST(SmallTerminal, ResizeTo24RowsAndBackReLaysTheScreen) {
  Browse b;
  ASSERT_TRUE(b.Start(25)) << b.s.Dump();
  e2e::PtySession& s = b.s;
  s.SendKey(VTERM_KEY_END, VTERM_MOD_CTRL);
  ASSERT_TRUE(s.WaitForText("Line # = 100")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  const std::string at25 = s.ScreenText();
  EXPECT_EQ(s.CursorRow(), 24);

  s.Resize(80, 24);
  ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(24) == StatusRow; })) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  // The cursor keeps its line; the view follows it up.
  EXPECT_EQ(s.RowText(23), "line 100");
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.RowText(1), "# Lines = 100       Line # = 100        f.txt");

  // With the help window open, which loses its last blank row and gets it back.
  s.SendFunctionKey(1);
  ASSERT_TRUE(s.WaitForText("Help screen. Press esc to leave.")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(23).substr(0, 6), "\u255a\u2550");
  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(25) == StatusRow; })) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(24).substr(0, 6), "\u255a\u2550");
  EXPECT_EQ(s.RowText(23), "\u2551" + std::string(78, ' ') + "\u2551");
  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("Help screen") == std::string::npos; })) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  // Back on 25 rows the top line is kept, and the end of the file is where it was before.
  EXPECT_EQ(s.RowText(25), StatusRow);
  EXPECT_EQ(s.RowText(23), "line 100");
  EXPECT_EQ(s.CursorRow(), 23);
  s.SendKey(VTERM_KEY_END, VTERM_MOD_CTRL);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText() == at25; })) << s.Dump();
  b.Leave();
}

// An interactive shell with job control runs the program, as a user's would.
struct Shell {
  testsupport::ScopedTempDir dir;
  e2e::PtySession s;
  bool Start() {
    testsupport::WriteFileBytes("f.txt", NumberedLines(100));
    e2e::PtyOptions options;
    options.cwd = dir.path;
    options.env = {"PS1=shell> ", "HISTFILE=/dev/null"};
    return s.Start("/bin/bash", {"--norc", "--noprofile", "-i"}, options) && s.WaitForText("shell>");
  }
};

TEST(SmallTerminal, CtrlZSuspendsAndFgRedrawsTheScreen) {
  Shell sh;
  ASSERT_TRUE(sh.Start()) << sh.s.Dump();
  e2e::PtySession& s = sh.s;
  s.Send(testsupport::ProgramPath("browse") + " f.txt\r");
  ASSERT_TRUE(s.WaitForText("# Lines = 100")) << s.Dump();
  s.SendKey(VTERM_KEY_DOWN);
  s.SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(s.WaitForText("Line # =   3")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  const std::string before = s.ScreenText();
  const int row = s.CursorRow(), column = s.CursorColumn();

  // The shell's lines stay on its screen, so an earlier prompt is there before this stop is done:
  // each stop is waited for by the shell's "Stopped" line it adds.
  int stops = 0;
  auto stoppedAgain = [&] {
    ++stops;
    return s.WaitUntil([&] {
      if (s.AltScreen()) return false;
      const std::string text = s.ScreenText();
      int seen = 0;
      for (std::size_t at = text.find("Stopped"); at != std::string::npos; at = text.find("Stopped", at + 1)) ++seen;
      return seen >= stops && text.rfind("shell>") > text.rfind("Stopped");
    });
  };
  s.Send("\x1a");
  ASSERT_TRUE(stoppedAgain()) << s.Dump();
  s.Send("fg\r");
  ASSERT_TRUE(s.WaitUntil([&] { return s.AltScreen() && s.ScreenText() == before; })) << s.Dump();
  EXPECT_EQ(s.CursorRow(), row);
  EXPECT_EQ(s.CursorColumn(), column);

  // Resized while stopped: fg lays the screen out on the new rows.
  s.Send("\x1a");
  ASSERT_TRUE(stoppedAgain()) << s.Dump();
  s.Resize(80, 24);
  s.Send("fg\r");
  ASSERT_TRUE(s.WaitUntil([&] { return s.AltScreen() && s.RowText(24) == StatusRow; })) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(4), "line 3");
  EXPECT_EQ(s.CursorRow(), 4);
  // Also while the terminal is too small to show the screen.
  s.Resize(70, 20);
  ASSERT_TRUE(s.WaitForText("This screen needs 80 x 24")) << s.Dump();
  s.Send("\x1a");
  ASSERT_TRUE(stoppedAgain()) << s.Dump();
  s.Resize(80, 24);
  s.Send("fg\r");
  ASSERT_TRUE(s.WaitUntil([&] { return s.AltScreen() && s.RowText(24) == StatusRow; })) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(4), "line 3");
  // The program goes on with its keys and ends as usual.
  s.SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(s.WaitForText("Line # =   4")) << s.Dump();
  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForText("shell>")) << s.Dump();
  s.Send("exit\r");
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
}

// quillet on 24 rows: the trace's status row is row 24, the work-file browser's row 23 above it,
// and a warning window keeps its place.
struct Quillet24 {
  testsupport::ScopedTempDir dir;
  e2e::PtySession s;
  bool Start(const std::vector<std::string>& args) {
    const fs::path samples = fs::path(QUILLET_BIN_DIR).parent_path() / "samples";
    for (const auto& entry : fs::directory_iterator(samples))
      fs::copy_file(entry.path(), fs::path(dir.path) / entry.path().filename());
    e2e::PtyOptions options;
    options.cwd = dir.path;
    options.rows = 24;
    return s.Start(testsupport::ProgramPath("quillet"), args, options) && s.WaitForText("# Lines = ") &&
           s.WaitQuiet();
  }
};


TEST(SmallTerminal, QuilletConvertViewAndWarningOn24Rows) {
  {
    Quillet24 q;
    ASSERT_TRUE(q.Start({"trace.txt"})) << q.s.Dump();
    e2e::PtySession& s = q.s;
    EXPECT_EQ(s.RowText(24), StatusRow);
    for (int i = 0; i < 6; ++i) s.SendKey(VTERM_KEY_DOWN);  // to message 2
    ASSERT_TRUE(s.WaitForText("Line # =  7")) << s.Dump();
    s.Send("m");
    ASSERT_TRUE(s.WaitForText(" Convert mode.")) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
    EXPECT_EQ(s.RowText(2), "2 STATUS");
    EXPECT_EQ(s.RowText(23), StatusRow);
    EXPECT_EQ(s.RowText(24), StatusRow);
    EXPECT_EQ(s.CursorRow(), 2);
    s.Send("M");
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(1).find("Convert mode") == std::string::npos; })) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
    EXPECT_EQ(s.CursorRow(), 8);
    EXPECT_EQ(s.RowText(24), StatusRow);
    s.SendKey(VTERM_KEY_ESCAPE);
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  }
  {
    Quillet24 q;
    fs::path usb = fs::path(q.dir.path) / "SAMPLE.usb";
    ASSERT_TRUE(q.Start({"trace.txt"})) << q.s.Dump();
    fs::remove(usb);
    e2e::PtySession& s = q.s;
    s.Send("M");
    ASSERT_TRUE(s.WaitForText("The file = SAMPLE.usb doesn't exist. Correct in the ALT-T window")) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
    EXPECT_NE(s.RowText(2).find(" Error ! "), std::string::npos) << s.Dump();
    EXPECT_NE(s.RowText(5).find(" Press any key."), std::string::npos) << s.Dump();
    EXPECT_EQ(s.RowText(24), StatusRow);
    s.Send("x");
    ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("Press any key") == std::string::npos; })) << s.Dump();
    s.SendKey(VTERM_KEY_ESCAPE);
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  }
}

}  // namespace
