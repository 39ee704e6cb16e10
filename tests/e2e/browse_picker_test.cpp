// The directory picker of the real browse, as a user meets it in a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::PtySession;

// The header row from column 41, where the title is; the terminal shows 40 of its characters.
std::string Title(const PtySession& s) {
  std::string row = s.RowText(1);
  return row.size() > 40 ? row.substr(40) : "";
}

TEST(BrowsePicker, WalksIntoASubdirectoryAndBackThenOpensAFile) {
  testsupport::ScopedTempDir scratch;  // the program's temporary directory
  testsupport::ScopedTempDir work;
  fs::create_directory("sub");
  testsupport::WriteFileBytes("sub/inner.txt", "inside\r\n");
  testsupport::WriteFileBytes("top.txt", "top line\r\n");
  const std::string cwd = fs::current_path().string() + "/";
  auto titleOf = [&](const std::string& pattern) { return ("Directory : " + cwd + pattern).substr(0, 40); };

  PtySession s;
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {}, {.cwd = work.path, .env = {"TMPDIR=" + scratch.path}}));
  ASSERT_TRUE(s.WaitForText("Give Filename :")) << s.Dump();
  s.Send("\r");  // no name: the picker lists the current directory
  ASSERT_TRUE(s.WaitForText("top.txt")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(Title(s), titleOf("*.*"));
  EXPECT_EQ(s.RowText(2), "..             <DIR>");
  EXPECT_EQ(s.RowText(3), "sub            <DIR>");
  EXPECT_EQ(s.RowText(4).substr(0, 23), "top.txt" + std::string(14, ' ') + "10");
  EXPECT_FALSE(fs::is_empty(scratch.path));  // the listing lives there while the picker runs

  s.SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("inner.txt")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(Title(s), titleOf("sub/*.*"));
  EXPECT_EQ(s.RowText(2), "..             <DIR>");

  s.Send("\r");  // on ".."
  ASSERT_TRUE(s.WaitForText("top.txt")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(Title(s), titleOf("*.*"));

  s.SendKey(VTERM_KEY_DOWN);
  s.SendKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  s.Send("\r");
  ASSERT_TRUE(s.WaitForText("top line")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(1).substr(0, 11), "# Lines = 1");

  s.Send("\x1b");
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  // The listing went with the picker and never stood in the current directory.
  EXPECT_TRUE(fs::is_empty(scratch.path));
  EXPECT_FALSE(testsupport::PathExists("Browse.$$$"));
}

TEST(BrowsePicker, AnEmptyNameOnTheCommandLineBringsUpThePicker) {
  testsupport::ScopedTempDir scratch;
  testsupport::ScopedTempDir work;
  testsupport::WriteFileBytes("top.txt", "top line\r\n");
  PtySession s;
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {""}, {.cwd = work.path, .env = {"TMPDIR=" + scratch.path}}));
  ASSERT_TRUE(s.WaitForText("top.txt")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(Title(s).substr(0, 12), "Directory : ");
  s.Send("\x1b");
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  EXPECT_EQ(status.code, 0);
}

// A picker that cannot show its listing ends the program with status 1, its message left on the
// terminal; giving up in a listing that was shown is an orderly end.
TEST(BrowsePicker, AListingThatCannotBeBuiltEndsWithStatus1AndIsReportedAfterTheProgramEnds) {
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    const char* typed;       // at "Give Filename : ", when asked
    bool tmpdirIsFile;       // else a directory that does not exist
    bool listable;           // the listing is shown; Esc leaves it
  } cases[] = {
      {"browse: a name that cannot be opened", "browse", {"missing.txt"}, nullptr, false, false},
      {"browse: Enter at the prompt", "browse", {}, "\r", true, false},
      {"quillet: Enter at the prompt", "quillet", {}, "\r", true, false},
      {"quillet: a name that cannot be opened", "quillet", {"missing.txt"}, nullptr, false, false},
      {"quillet: Esc in the listing", "quillet", {"missing.txt"}, nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScopedTempDir scratch;
    testsupport::ScopedTempDir work;
    // The configuration only has to name the four files: nothing is converted.
    testsupport::WriteFileBytes("QUILLET.CFG", "VMI FILE = A.VMI\r\nBID FILE = A.BID\r\nMSG FILE = A.MSG\r\nMODE FILE = A\r\n");
    testsupport::WriteFileBytes("plain-file", "not a directory\r\n");
    const std::string tmpdir = c.listable ? scratch.path : work.path + (c.tmpdirIsFile ? "/plain-file" : "/none");
    PtySession s;
    ASSERT_TRUE(s.Start(testsupport::ProgramPath(c.program), c.args, {.cwd = work.path, .env = {"TMPDIR=" + tmpdir}}));
    if (c.typed) {
      ASSERT_TRUE(s.WaitForText("Give Filename :")) << s.Dump();
      s.Send(c.typed);
    }
    if (c.listable) {
      ASSERT_TRUE(s.WaitForText("Directory : ")) << s.Dump();
      ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
      s.Send("\x1b");
    }
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, c.listable ? 0 : 1);
    EXPECT_EQ(s.ScreenText().find("Cannot build directory file.") != std::string::npos, !c.listable) << s.Dump();
  }
}

}  // namespace
