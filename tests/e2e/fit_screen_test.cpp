// --screen fit: the screen as big as the terminal, through resizes, and the default options of
// BROWSE_OPTIONS and QUILLET_OPTIONS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string StatusRow =
    "F1 = Help                   \u2191\u2193\u2192\u2190 PgUp/PgDn/Home/End/L/H/U/D/P/S/F3. Esc to exit";
constexpr char32_t TopLeft = U'\u2554', BottomRight = U'\u255d';
constexpr int Brown = 3;  // the header and status bars' background

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

struct Program {
  testsupport::ScopedTempDir dir;
  e2e::PtySession s;

  bool Start(const std::string& program, const std::vector<std::string>& args, int columns, int rows,
             std::vector<std::string> env = {}) {
    e2e::PtyOptions options;
    options.cwd = dir.path;
    options.columns = columns;
    options.rows = rows;
    options.env = std::move(env);
    return s.Start(testsupport::ProgramPath(program), args, options) && s.WaitForText("# Lines = ") && s.WaitQuiet();
  }
  bool Quiet() { return s.WaitQuiet(); }
  void Leave() {
    s.SendKey(VTERM_KEY_ESCAPE);
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
  }
};

// The view on every row and column: the header bar to the last column, the data rows down to
// the status row on the last row.
void ExpectView(const e2e::PtySession& s, int columns, int rows, int lastLine) {
  SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
  EXPECT_EQ(s.RowText(1).substr(0, 20), "# Lines = 100       ") << s.Dump();
  EXPECT_EQ(s.CellAt(columns, 1).bg, Brown) << s.Dump();
  EXPECT_EQ(s.RowText(rows), StatusRow) << s.Dump();
  EXPECT_EQ(s.CellAt(columns, rows).bg, Brown) << s.Dump();
  EXPECT_EQ(s.RowText(rows - 1), "line " + std::to_string(lastLine)) << s.Dump();
}

// A dialog keeps its size and its rows and stands centred, as it stood on 80 columns.
void ExpectWindow(const e2e::PtySession& s, int left, int top, int right, int bottom) {
  EXPECT_EQ(s.CellAt(left, top).ch, TopLeft) << s.Dump();
  EXPECT_EQ(s.CellAt(right, bottom).ch, BottomRight) << s.Dump();
  EXPECT_NE(s.CellAt(left - 1, top).ch, TopLeft) << s.Dump();
}

TEST(FitScreen, BrowseTakesTheWholeTerminalAndFollowsItsResize) {
  Program p;
  testsupport::WriteFileBytes("f.txt", NumberedLines(100));
  ASSERT_TRUE(p.Start("browse", {"--screen", "fit", "f.txt"}, 120, 40)) << p.s.Dump();
  e2e::PtySession& s = p.s;
  ExpectView(s, 120, 40, 38);
  s.SendKey(VTERM_KEY_END, VTERM_MOD_CTRL);
  ASSERT_TRUE(s.WaitForText("Line # = 100")) << s.Dump();
  ASSERT_TRUE(p.Quiet()) << s.Dump();
  ExpectView(s, 120, 40, 100);
  EXPECT_EQ(s.RowText(2), "line 63");
  EXPECT_EQ(s.CursorRow(), 39);

  // The search window: columns 17 to 76 of 80, 20 columns further right.
  s.Send("s");
  ASSERT_TRUE(s.WaitForText("Search string info.")) << s.Dump();
  ASSERT_TRUE(p.Quiet()) << s.Dump();
  ExpectWindow(s, 37, 1, 96, 5);
  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("Search string") == std::string::npos; })) << s.Dump();

  // The help window ends above the status row as on 25 rows, and moves with the resize.
  s.SendFunctionKey(1);
  ASSERT_TRUE(s.WaitForText("Help screen. Press esc to leave.")) << s.Dump();
  ASSERT_TRUE(p.Quiet()) << s.Dump();
  ExpectWindow(s, 21, 1, 100, 24);
  EXPECT_EQ(s.RowText(40), StatusRow);
  s.Resize(100, 30);
  ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(30) == StatusRow; })) << s.Dump();
  ASSERT_TRUE(p.Quiet()) << s.Dump();
  ExpectWindow(s, 11, 1, 90, 24);
  EXPECT_NE(s.ScreenText().find("Help screen. Press esc to leave."), std::string::npos) << s.Dump();
  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("Help screen") == std::string::npos; })) << s.Dump();
  ASSERT_TRUE(p.Quiet()) << s.Dump();
  // The cursor keeps its line, on the last data row of the smaller view.
  ExpectView(s, 100, 30, 100);
  EXPECT_EQ(s.CursorRow(), 29);
  EXPECT_EQ(s.RowText(1), "# Lines = 100       Line # = 100        f.txt");

  s.Send("s");
  ASSERT_TRUE(s.WaitForText("Search string info.")) << s.Dump();
  ASSERT_TRUE(p.Quiet()) << s.Dump();
  ExpectWindow(s, 27, 1, 86, 5);
  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("Search string") == std::string::npos; })) << s.Dump();
  // PgUp moves by the new page.
  s.SendKey(VTERM_KEY_PAGEUP);
  ASSERT_TRUE(s.WaitForText("Line # =  73")) << s.Dump();
  p.Leave();
}

TEST(FitScreen, ThePickerTakesTheWholeTerminalToo) {
  Program p;
  testsupport::WriteFileBytes("a.txt", NumberedLines(100));
  ASSERT_TRUE(p.Start("browse", {"--screen", "fit", "*.txt"}, 120, 40)) << p.s.Dump();
  e2e::PtySession& s = p.s;
  ASSERT_TRUE(s.WaitForText("Directory : ")) << s.Dump();
  EXPECT_EQ(s.RowText(40), StatusRow);
  EXPECT_EQ(s.CellAt(120, 1).bg, Brown) << s.Dump();
  // The selection bar lights the whole row.
  const int row = 2;  // the first name
  EXPECT_EQ(s.CellAt(120, row).bg, s.CellAt(1, row).bg) << s.Dump();
  EXPECT_NE(s.CellAt(1, row).bg, s.CellAt(1, row + 1).bg) << s.Dump();
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("# Lines = 100")) << s.Dump();
  ASSERT_TRUE(p.Quiet()) << s.Dump();
  ExpectView(s, 120, 40, 38);
  p.Leave();
}

TEST(FitScreen, SidewaysToTheLastCharacterOfAPiece) {
  // Every line piece a browse index makes is at most 255 characters; End goes to the right end
  // of the widest one on the screen.
  struct Case {
    int pieceLength;
    int columnAfterEnd;
    std::string endOfRowAfterEnd;  // the last characters the row shows
  };
  const Case cases[] = {
      {255, 120, "xx255"},
      {100, 100, "xx100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieceLength);
    Program p;
    const std::string digits = std::to_string(c.pieceLength);
    const std::string piece = std::string(static_cast<std::size_t>(c.pieceLength) - digits.size(), 'x') + digits;
    testsupport::WriteFileBytes("f.txt", "short\r\n" + piece + "\r\nshort\r\n");
    ASSERT_TRUE(p.Start("browse", {"--screen", "fit", "f.txt"}, 120, 40)) << p.s.Dump();
    e2e::PtySession& s = p.s;
    s.SendKey(VTERM_KEY_END);
    ASSERT_TRUE(s.WaitUntil([&] { return s.CursorColumn() == c.columnAfterEnd; })) << s.Dump();
    ASSERT_TRUE(p.Quiet()) << s.Dump();
    const std::string row = s.RowText(3);
    EXPECT_EQ(row.substr(row.size() - c.endOfRowAfterEnd.size()), c.endOfRowAfterEnd) << s.Dump();
    EXPECT_EQ(static_cast<int>(row.size()), c.columnAfterEnd) << s.Dump();
    EXPECT_EQ(s.RowText(1).substr(0, 10), "# Lines = ") << "the header does not scroll";
    s.SendKey(VTERM_KEY_HOME);
    ASSERT_TRUE(s.WaitUntil([&] { return s.CursorColumn() == 1 && s.RowText(3).substr(0, 3) == "xxx"; })) << s.Dump();
    p.Leave();
  }
}

TEST(FitScreen, RightScrollsPastColumn132) {
  Program p;
  std::string piece(132, '.');
  piece += "ABCDEFGH";
  testsupport::WriteFileBytes("f.txt", piece + "\r\n");
  ASSERT_TRUE(p.Start("browse", {"--screen", "fit", "f.txt"}, 120, 40)) << p.s.Dump();
  e2e::PtySession& s = p.s;
  // 119 steps to the window's last column, 20 more scroll the view to show column 140 there.
  for (int i = 0; i < 139; ++i) s.SendKey(VTERM_KEY_RIGHT);
  ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(2).size() == 120 && s.RowText(2).back() == 'H'; })) << s.Dump();
  EXPECT_EQ(s.CursorColumn(), 120);
  p.Leave();
}

TEST(FitScreen, QuilletTakesItFromQuilletOptionsAndTheCommandLineWins) {
  struct Case {
    std::vector<std::string> args;
    int statusRow;
  };
  const Case cases[] = {
      {{"trace.txt"}, 40},
      {{"--screen", "mode", "trace.txt"}, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statusRow);
    Program p;
    testsupport::CopySamples(p.dir.path);
    // With a default for --decode runs too, which the browser leaves alone.
    ASSERT_TRUE(p.Start("quillet", c.args, 120, 40, {"QUILLET_OPTIONS=--screen fit --format json"})) << p.s.Dump();
    e2e::PtySession& s = p.s;
    EXPECT_EQ(s.RowText(c.statusRow), StatusRow) << s.Dump();
    // The header bar ends on the screen's last column: 120, or 80 of the mode's 80 x 25.
    EXPECT_EQ(s.CellAt(81, 1).bg == Brown, c.statusRow == 40) << s.Dump();
    if (c.statusRow == 40) {
      // The work-file browser ends on the row above the trace's status row.
      for (int i = 0; i < 6; ++i) s.SendKey(VTERM_KEY_DOWN);
      ASSERT_TRUE(s.WaitForText("Line # =  7")) << s.Dump();
      s.Send("m");
      ASSERT_TRUE(s.WaitForText(" Convert mode.")) << s.Dump();
      ASSERT_TRUE(p.Quiet()) << s.Dump();
      EXPECT_EQ(s.RowText(2), "2 STATUS");
      EXPECT_EQ(s.RowText(39), StatusRow);
      EXPECT_EQ(s.RowText(40), StatusRow);
      s.SendKey(VTERM_KEY_ESCAPE);
      ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(1).find("Convert mode") == std::string::npos; })) << s.Dump();
      // Wider than the 132 columns of a trace line: the view grows with the screen.
      s.Resize(200, 40);
      ASSERT_TRUE(s.WaitUntil([&] { return s.CellAt(200, 1).bg == Brown && s.CellAt(200, 40).bg == Brown; }))
          << s.Dump();
    }
    p.Leave();
  }
}

TEST(FitScreen, ABadDefaultOptionIsRefusedNamingItsVariable) {
  struct Case {
    std::string program, variable, args, message;
  };
  const Case cases[] = {
      {"quillet", "QUILLET_OPTIONS=--screen huge", "", "quillet: in QUILLET_OPTIONS: --screen must be fit or mode, not 'huge'"},
      // Also an option a browser run leaves alone, or one the command line gives again.
      {"quillet", "QUILLET_OPTIONS=--format yaml", "", "quillet: in QUILLET_OPTIONS: --format is text, json or sqlite, not 'yaml'"},
      {"quillet", "QUILLET_OPTIONS=--config=", "--config x", "quillet: in QUILLET_OPTIONS: --config needs a file name"},
      {"browse", "BROWSE_OPTIONS=--no-such-option", "", "browse: in BROWSE_OPTIONS: unknown option '--no-such-option'"},
      {"browse", "BROWSE_OPTIONS=--help", "", "browse: in BROWSE_OPTIONS: --help belongs on the command line"},
      {"browse", "BROWSE_OPTIONS=f.txt", "", "browse: in BROWSE_OPTIONS: only options belong here, not the file name 'f.txt'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    const testsupport::CommandResult r =
        testsupport::RunCommand("env '" + c.variable + "' " + testsupport::ProgramPath(c.program) + " " + c.args + " f.txt");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message);
  }
}

// quillet --decode takes its defaults from the variable as well; --screen changes nothing there.
// Every run is --decode --line 7: message 2, "2 STATUS" in text.
TEST(FitScreen, QuilletDecodeTakesItsDefaultsFromTheVariable) {
  struct Case {
    std::string variable, args;
    char firstCharacter;  // of the output: a JSON object or the work file's first line
  };
  const Case cases[] = {
      {"--screen fit --format json", "", '{'},
      {"--screen fit --format json", "--format text", '2'},
      {"--screen fit", "", '2'},
      // The command line's --line stands instead of the variable's --all ("=== line 3 ===" first).
      {"--all", "", '2'},
  };
  const fs::path samples = fs::path(QUILLET_BIN_DIR).parent_path() / "samples";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable + " / " + c.args);
    const testsupport::CommandResult r =
        testsupport::RunCommand("cd '" + samples.string() + "' && QUILLET_OPTIONS='" + c.variable + "' " +
                                testsupport::ProgramPath("quillet") + " --decode --line 7 " + c.args + " trace.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty()) << r.err;
    EXPECT_EQ(r.out[0], c.firstCharacter) << r.out;
  }
}

}  // namespace
