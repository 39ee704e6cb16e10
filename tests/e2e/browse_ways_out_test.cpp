// The real browse leaving a terminal: a file whose reading fails, and the signals that end it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

// A file that opens but cannot be read: the first page of a process's own memory is never
// mapped, so reading it fails with an I/O error.
bool UnreadableFileWorks() {
  const int fd = open("/proc/self/mem", O_RDONLY);
  if (fd < 0) return false;
  char byte;
  const bool fails = read(fd, &byte, 1) < 0;
  close(fd);
  return fails;
}

TEST(BrowseWaysOut, ReadErrorEndsWithItsNumberAndAReadableMessage) {
  if (!UnreadableFileWorks()) GTEST_SKIP() << "no file here whose reading fails";
  testsupport::ScopedTempDir dir;
  // A name with a terminal command in it is told, not obeyed.
  const std::string trap = "t\x1B]0;taken\x07.txt";
  ASSERT_EQ(symlink("/proc/self/mem", trap.c_str()), 0);
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"/proc/self/mem", "/proc/self/mem"},
      {trap, "t\u2190]0;taken\u2022.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    e2e::PtySession s;
    e2e::PtyOptions options;
    options.cwd = dir.path;
    ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {c.name}, options));
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 100);
    EXPECT_FALSE(s.AltScreen());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_TRUE(s.WaitForText("Runtime error 100: Disk read error on file " + c.shown, 1000)) << s.Dump();
    EXPECT_EQ(s.Output().find("\x1B]0;"), std::string::npos);
  }
}

// Every signal that ends the program from outside restores the terminal (cooked, echoing, the
// main screen back) and removes the picker's scratch directory on the way.
TEST(BrowseWaysOut, SignalsRestoreTheTerminalAndRemoveTheScratchFiles) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    testsupport::ScopedTempDir scratch;
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileBytes("f.txt", "some text\r\n");
    e2e::PtySession s;
    e2e::PtyOptions options;
    options.cwd = dir.path;
    options.env = {"TMPDIR=" + scratch.path};
    ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {"*.txt"}, options));
    ASSERT_TRUE(s.WaitForText("f.txt")) << s.Dump();
    ASSERT_TRUE(s.AltScreen());
    ASSERT_FALSE(std::filesystem::is_empty(scratch.path));
    termios raw;
    ASSERT_TRUE(s.TerminalModes(raw));
    ASSERT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    s.Signal(signal);
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
    EXPECT_TRUE(status.signalled);
    EXPECT_EQ(status.signal, signal);
    EXPECT_FALSE(s.AltScreen()) << s.Dump();
    EXPECT_TRUE(s.CursorVisible());
    termios restored;
    ASSERT_TRUE(s.TerminalModes(restored));
    EXPECT_EQ(restored.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path));
  }
}

// A terminal made too small hides the dialogs: keys typed then are dropped, so no question is
// answered blind, and Ctrl-C ends the program cleanly.
TEST(BrowseWaysOut, KeysWhileTheTerminalIsTooSmallAreDroppedAndCtrlCEnds) {
  testsupport::ScopedTempDir dir;
  testsupport::WriteFileBytes("f.txt", "some text\r\n");
  testsupport::WriteFileBytes("old.txt", "keep me\r\n");
  e2e::PtySession s;
  e2e::PtyOptions options;
  options.cwd = dir.path;
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {"f.txt"}, options));
  ASSERT_TRUE(s.WaitForText("some text")) << s.Dump();
  s.Send("D");
  ASSERT_TRUE(s.WaitForText("Enter file name    :")) << s.Dump();
  s.Send("old.txt\r");
  ASSERT_TRUE(s.WaitForText("( Y/N ) ?")) << s.Dump();
  s.Send("y");
  ASSERT_TRUE(s.WaitForText("( O/C/A ) ?")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet());

  s.Resize(70, 20);
  ASSERT_TRUE(s.WaitForText("press Ctrl-C to end.")) << s.Dump();
  s.Send("O");
  s.Send("A");
  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitForText("( O/C/A ) ?")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet());
  EXPECT_NE(s.ScreenText().find("( O/C/A ) ?"), std::string::npos) << s.Dump();
  EXPECT_EQ(testsupport::ReadFileBytes("old.txt"), "keep me\r\n");

  s.Resize(70, 20);
  ASSERT_TRUE(s.WaitForText("press Ctrl-C to end.")) << s.Dump();
  s.Send("\x03");
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 130);
  EXPECT_FALSE(s.AltScreen()) << s.Dump();
  EXPECT_TRUE(s.CursorVisible());
  termios restored;
  ASSERT_TRUE(s.TerminalModes(restored));
  EXPECT_EQ(restored.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  EXPECT_EQ(testsupport::ReadFileBytes("old.txt"), "keep me\r\n");
}

TEST(BrowseWaysOut, ARefusedNameEndsWithStatus1) {
  testsupport::ScopedTempDir dir;
  e2e::PtySession s;
  e2e::PtyOptions options;
  options.cwd = dir.path;
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {std::string(300, 'n')}, options));
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
  EXPECT_TRUE(status.exited);
  EXPECT_EQ(status.code, 1);
  EXPECT_TRUE(s.WaitForText("File name too long", 1000)) << s.Dump();
}

}  // namespace
