// The real browse in a terminal: lines marked with L and written out with D and P.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

const std::string Lines = "Line 1\r\nLine 2\r\nLine 3\r\nLine 4\r\nLine 5\r\n";

struct BrowseRun {
  testsupport::ScopedTempDir dir;
  e2e::PtySession session;

  void Start(const std::vector<std::string>& env = {}) {
    WriteFileBytes("FIVE.TXT", Lines);
    e2e::PtyOptions options;
    options.cwd = dir.path;
    options.env = env;
    ASSERT_TRUE(session.Start(testsupport::ProgramPath("browse"), {"FIVE.TXT"}, options));
    ASSERT_TRUE(session.WaitForText("# Lines = 5")) << session.Dump();
  }
  // Lines 2 to 4 marked, the cursor left on line 4.
  void MarkTwoToFour() {
    session.SendKey(VTERM_KEY_DOWN);
    session.Send("L");
    session.SendKey(VTERM_KEY_DOWN);
    session.SendKey(VTERM_KEY_DOWN);
    session.Send("l");
    ASSERT_TRUE(session.WaitForText("Line # = 4")) << session.Dump();
    ASSERT_TRUE(session.WaitQuiet());
  }
  void Finish() {
    ASSERT_TRUE(session.WaitForText("F1 = Help")) << session.Dump();
    session.Send("\x1b");
    e2e::ExitStatus status;
    ASSERT_TRUE(session.WaitForExit(status)) << session.Dump();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
  }
};

TEST(BrowseDump, MarkedLinesGoToANewFile) {
  BrowseRun run;
  run.Start();
  run.MarkTwoToFour();
  // The marked rows stand out from the rest of the text.
  const int markedBg = run.session.CellAt(1, 3).bg;
  EXPECT_NE(markedBg, run.session.CellAt(1, 2).bg) << run.session.Dump();
  EXPECT_EQ(markedBg, run.session.CellAt(1, 5).bg);
  EXPECT_NE(markedBg, run.session.CellAt(1, 6).bg);

  run.session.Send("D");
  ASSERT_TRUE(run.session.WaitForText("Enter file name    :")) << run.session.Dump();
  run.session.Send("OUT.TXT\r");
  ASSERT_TRUE(run.session.WaitUntil([] { return ReadFileBytes("OUT.TXT").size() == 24; })) << run.session.Dump();
  ASSERT_TRUE(run.session.WaitQuiet());
  EXPECT_EQ(run.session.CellAt(1, 3).bg, run.session.CellAt(1, 2).bg) << "the mark is cleared";
  run.Finish();
  EXPECT_EQ(ReadFileBytes("OUT.TXT"), Lines.substr(8, 24));
}

// Overwriting the browsed file itself: the file gets exactly the marked lines, keeps its mode,
// and the view shows the new file, the cursor on its last line (line 4 is gone).
TEST(BrowseDump, MarkedLinesOverwriteTheBrowsedFileItself) {
  BrowseRun run;
  run.Start();
  ASSERT_EQ(chmod("FIVE.TXT", 0640), 0);
  run.MarkTwoToFour();
  run.session.Send("D");
  ASSERT_TRUE(run.session.WaitForText("Enter file name    :")) << run.session.Dump();
  run.session.Send("FIVE.TXT\r");
  ASSERT_TRUE(run.session.WaitForText("( O/C/A ) ?")) << run.session.Dump();
  run.session.Send("O");
  ASSERT_TRUE(run.session.WaitUntil([] { return ReadFileBytes("FIVE.TXT").size() == 24; })) << run.session.Dump();
  ASSERT_TRUE(run.session.WaitForText("# Lines = 3")) << run.session.Dump();
  ASSERT_TRUE(run.session.WaitQuiet());
  EXPECT_EQ(run.session.RowText(1).substr(0, 30), "# Lines = 3         Line # = 3") << run.session.Dump();
  EXPECT_EQ(run.session.RowText(2), "Line 2");
  EXPECT_EQ(run.session.RowText(4), "Line 4");
  EXPECT_EQ(run.session.RowText(5), "");
  EXPECT_EQ(run.session.CursorRow(), 4);
  run.Finish();
  EXPECT_EQ(ReadFileBytes("FIVE.TXT"), Lines.substr(8, 24));
  struct stat st;
  ASSERT_EQ(stat("FIVE.TXT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
}

TEST(BrowseDump, PrintoutReachesTheSpoolerWithAFormFeed) {
  BrowseRun run;
  WriteFileBytes("lp", "#!/bin/sh\ncat > printed\n");
  testsupport::RunCommand("chmod +x lp");
  run.Start({"PATH=" + run.dir.path + ":/usr/bin:/bin"});
  run.MarkTwoToFour();
  run.session.Send("P");
  ASSERT_TRUE(run.session.WaitForText("Enter Printer name : PRN")) << run.session.Dump();
  run.session.Send("\r");
  ASSERT_TRUE(run.session.WaitUntil([] { return ReadFileBytes("printed").size() == 25; })) << run.session.Dump();
  run.Finish();
  EXPECT_EQ(ReadFileBytes("printed"), Lines.substr(8, 24) + "\f");
}

// A printer that keeps the program waiting: the terminal must show that the printout is under
// way, not the question answered before it.
TEST(BrowseDump, StatusRowTellsOfAPrintoutThatTakesItsTime) {
  BrowseRun run;
  // The spooler waits (at most five seconds) until the test lets it go on.
  WriteFileBytes("lp", "#!/bin/sh\ni=0\nwhile [ ! -f go ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
                       "cat > printed\n");
  testsupport::RunCommand("chmod +x lp");
  run.Start({"PATH=" + run.dir.path + ":/usr/bin:/bin"});
  run.session.Send("P");
  ASSERT_TRUE(run.session.WaitForText("Enter Printer name : PRN")) << run.session.Dump();
  run.session.Send("\r");
  ASSERT_TRUE(run.session.WaitForText("( Y/N ) ?")) << run.session.Dump();
  run.session.Send("y");
  const bool shown = run.session.WaitForText("*** Dumping/Printing ***", 3000);
  const std::string screen = run.session.Dump();
  const e2e::Cell status = run.session.CellAt(5, 25);
  WriteFileBytes("go", "");
  ASSERT_TRUE(shown) << screen;
  EXPECT_TRUE(status.blink) << screen;
  EXPECT_EQ(screen.find("( Y/N ) ?"), std::string::npos) << screen;
  ASSERT_TRUE(run.session.WaitUntil([] { return ReadFileBytes("printed").size() == Lines.size() + 1; }))
      << run.session.Dump();
  run.Finish();
}

}  // namespace
