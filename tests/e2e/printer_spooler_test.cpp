// The printer in a real terminal: what the spooler says or does does not land on the program's
// screen.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

// browse with this spooler script as lp, line 1 printed; returns once the spooler took it.
void PrintLineOne(testsupport::ScopedTempDir& dir, e2e::PtySession& s, const std::string& spooler) {
  testsupport::WriteFileBytes("lp", spooler);
  testsupport::RunCommand("chmod +x lp");
  testsupport::WriteFileBytes("F.TXT", "one\r\ntwo\r\n");
  e2e::PtyOptions options;
  options.cwd = dir.path;
  options.env = {"PATH=" + dir.path + ":/usr/bin:/bin"};
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("browse"), {"F.TXT"}, options));
  ASSERT_TRUE(s.WaitForText("# Lines = 2")) << s.Dump();
  s.Send("LP");
  ASSERT_TRUE(s.WaitForText("Enter Printer name : PRN")) << s.Dump();
  s.Send("\r");
  ASSERT_TRUE(s.WaitUntil([] { return testsupport::ReadFileBytes("taken").size() == 6; })) << s.Dump();
}

void EndBrowse(e2e::PtySession& s) {
  ASSERT_TRUE(s.WaitForText("F1 = Help")) << s.Dump();
  s.Send("\x1b");
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
}

TEST(PrinterSpooler, ItsComplaintsStayOffTheScreen) {
  testsupport::ScopedTempDir dir;
  e2e::PtySession s;
  ASSERT_NO_FATAL_FAILURE(
      PrintLineOne(dir, s, "#!/bin/sh\ncat > taken\necho 'lp: no default destination' >&2\nexit 1\n"));
  // A spooler that fails after taking the bytes is a failed printout, not a silent success.
  ASSERT_TRUE(s.WaitForText("Write error = 160 occured")) << s.Dump();
  s.Send(" ");
  ASSERT_NO_FATAL_FAILURE(EndBrowse(s));
  // Anything it wrote would have gone over cells the screen's drawing believes are unchanged.
  EXPECT_EQ(s.Output().find("no default destination"), std::string::npos) << s.Dump();
}

// The spooler runs in a session of its own, without the terminal: it cannot reach the screen
// even by opening the terminal itself.
TEST(PrinterSpooler, RunsWithoutTheTerminal) {
  testsupport::ScopedTempDir dir;
  e2e::PtySession s;
  ASSERT_NO_FATAL_FAILURE(PrintLineOne(
      dir, s,
      "#!/bin/sh\n"
      "if (printf 'SPOOLER WAS HERE' > /dev/tty) 2>/dev/null; then echo tty > where; else echo none > where; fi\n"
      "cat > taken\n"));
  ASSERT_NO_FATAL_FAILURE(EndBrowse(s));
  EXPECT_EQ(testsupport::ReadFileBytes("where"), "none\n");
  EXPECT_EQ(s.Output().find("SPOOLER WAS HERE"), std::string::npos) << s.Dump();
}

}  // namespace
