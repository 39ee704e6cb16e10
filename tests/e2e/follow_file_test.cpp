// The real browsers in a terminal following a file that another program writes: F5, the lines
// as they come, a file cut short, and in quillet a message that came meanwhile converted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path SampleDir = fs::path(QUILLET_BIN_DIR).parent_path() / "samples";

std::string NumberedLines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The stream closes on return, so the bytes have been handed to the file before the test starts
// waiting for them. A relative name resolves in the test's own current directory, which must be
// the one the browser runs in.
void Append(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::app);
  out << bytes;
}

// Both messages are compared with the whole of row 25, so the spacing inside them counts.
const std::string Following = "*** Following (F5) ***      The view keeps to the end. Any key stops following.";
const std::string IndexedAnew = "*** Indexed anew (F5) ***   It shrank or was replaced. Any key stops following.";

// The directory is declared before the terminal session and so is destroyed after it. Make a
// Session before writing files by relative name.
struct Session {
  testsupport::ScopedTempDir dir;
  e2e::PtySession s;

  bool Start(const std::string& program, const std::string& file) {
    e2e::PtyOptions options;
    options.cwd = dir.path;
    return s.Start(testsupport::ProgramPath(program), {file}, options);
  }
  bool Shows(int row, const std::string& text) {
    return s.WaitUntil([&] { return s.RowText(row) == text; });
  }
  // Stop following before calling this: the key that ends following is used up by that, and the
  // Escape sent here would not end the program.
  void Leave() {
    s.SendKey(VTERM_KEY_ESCAPE);
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
  }
};

TEST(FollowFileEndToEnd, BrowseShowsTheLinesOfAGrowingFileAsTheyCome) {
  Session b;
  e2e::PtySession& s = b.s;
  testsupport::WriteFileBytes("f.txt", NumberedLines(1, 30));
  ASSERT_TRUE(b.Start("browse", "f.txt"));
  ASSERT_TRUE(s.WaitForText("# Lines = 30")) << s.Dump();
  s.SendFunctionKey(5);
  ASSERT_TRUE(b.Shows(25, Following)) << s.Dump();
  ASSERT_TRUE(b.Shows(24, "line 30")) << s.Dump();
  EXPECT_EQ(s.CursorRow(), 24);

  Append("f.txt", NumberedLines(31, 40));
  ASSERT_TRUE(b.Shows(1, "# Lines = 40        Line # = 40         f.txt")) << s.Dump();
  ASSERT_TRUE(b.Shows(24, "line 40")) << s.Dump();
  // A line as far as it is written, then whole.
  Append("f.txt", "line 41 par");
  ASSERT_TRUE(b.Shows(24, "line 41 par")) << s.Dump();
  Append("f.txt", "tial\r\n" + NumberedLines(42, 45));
  ASSERT_TRUE(b.Shows(24, "line 45")) << s.Dump();
  EXPECT_EQ(s.RowText(20), "line 41 partial");
  EXPECT_EQ(s.RowText(1).substr(0, 31), "# Lines = 45        Line # = 45");

  // Any key ends following, here Up, which does nothing else; the view stays.
  s.SendKey(VTERM_KEY_UP);
  ASSERT_TRUE(s.WaitForText("F1 = Help")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(24), "line 45");
  EXPECT_EQ(s.CursorRow(), 24);
  // The lines do reach the file, but the count must stay at 45. This wait has to run out for the
  // test to pass.
  Append("f.txt", NumberedLines(46, 50));
  EXPECT_FALSE(s.WaitForText("# Lines = 50", 400)) << s.Dump();
  b.Leave();
}

TEST(FollowFileEndToEnd, BrowseIndexesATruncatedFileAnewAndSaysSo) {
  Session b;
  e2e::PtySession& s = b.s;
  testsupport::WriteFileBytes("f.txt", NumberedLines(1, 50));
  ASSERT_TRUE(b.Start("browse", "f.txt"));
  ASSERT_TRUE(s.WaitForText("# Lines = 50")) << s.Dump();
  s.SendFunctionKey(5);
  ASSERT_TRUE(b.Shows(25, Following)) << s.Dump();

  std::filesystem::resize_file("f.txt", NumberedLines(1, 3).size());
  ASSERT_TRUE(b.Shows(25, IndexedAnew)) << s.Dump();
  ASSERT_TRUE(s.WaitForText("# Lines = 3 ")) << s.Dump();
  ASSERT_TRUE(b.Shows(4, "line 3")) << s.Dump();
  // An empty row here shows that the longer file's lines were cleared from the screen.
  EXPECT_EQ(s.RowText(5), "");
  // Following goes on in what the file now holds.
  Append("f.txt", NumberedLines(4, 6));
  ASSERT_TRUE(b.Shows(7, "line 6")) << s.Dump();
  EXPECT_EQ(s.RowText(1).substr(0, 30), "# Lines = 6         Line # = 6");
  EXPECT_EQ(s.RowText(25), IndexedAnew);
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("F1 = Help")) << s.Dump();
  b.Leave();
}

// A message written to the trace while quillet follows it: M on its start line converts it.
TEST(FollowFileEndToEnd, QuilletConvertsAMessageThatArrivedWhileFollowing) {
  Session q;
  e2e::PtySession& s = q.s;
  // Work on copies, since the test appends to the trace. copy_file takes no directories, so the
  // samples must be plain files.
  for (const auto& entry : fs::directory_iterator(SampleDir))
    fs::copy_file(entry.path(), fs::path(q.dir.path) / entry.path().filename());
  ASSERT_TRUE(q.Start("quillet", "trace.txt"));
  ASSERT_TRUE(s.WaitForText("F1 = Help")) << s.Dump();
  s.SendFunctionKey(5);
  ASSERT_TRUE(q.Shows(25, Following)) << s.Dump();

  // The start line, the data line and the blank line land on rows 22, 23 and 24.
  Append("trace.txt", "    2 STATUS    LTG-01-02 CP-000001 1400 0010 .... 0004A000  ....\r\n"
                      "DATA 0011 0012 0013\r\n\r\n");
  ASSERT_TRUE(q.Shows(23, "DATA 0011 0012 0013")) << s.Dump();
  // This key only stops following. Without it the first Up would be spent on that, and the cursor
  // would end on row 23 instead of the start line.
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("F1 = Help")) << s.Dump();
  s.SendKey(VTERM_KEY_UP);
  s.SendKey(VTERM_KEY_UP);
  ASSERT_TRUE(s.WaitUntil([&] { return s.CursorRow() == 22; })) << s.Dump();
  s.Send("M");
  ASSERT_TRUE(s.WaitForText(" Convert mode.")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(2), "2 STATUS");
  EXPECT_EQ(testsupport::ReadFileBytes("zep.w##"), "2 STATUS\r\n         DATA =  0011 0012 0013\r\n");
  // This Escape leaves the converted message; the one in Leave ends quillet.
  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitForText("F1 = Help")) << s.Dump();
  q.Leave();
}

}  // namespace
