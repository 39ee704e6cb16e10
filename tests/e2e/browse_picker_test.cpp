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

TEST(BrowsePicker, AListingThatCannotBeBuiltIsReportedAfterTheProgramEnds) {
  testsupport::ScopedTempDir work;
  PtySession s;
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {"missing.txt"},
                      {.cwd = work.path, .env = {"TMPDIR=" + work.path + "/none"}}));
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 0);
  EXPECT_NE(s.ScreenText().find("Cannot build directory file."), std::string::npos) << s.Dump();
}

}  // namespace
