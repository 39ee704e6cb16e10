// quillet --decode against the interactive program: every message's work file as M writes it in
// the terminal is what batch decoding prints for its line; the exit statuses and warnings of
// batch decoding.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CommandResult;

const fs::path SampleDir = fs::path(QUILLET_BIN_DIR).parent_path() / "samples";

struct BatchDir {
  testsupport::ScopedTempDir dir;
  BatchDir() {
    for (const auto& entry : fs::directory_iterator(SampleDir))
      fs::copy_file(entry.path(), fs::path(dir.path) / entry.path().filename());
  }
  CommandResult Run(const std::string& args) {
    return testsupport::RunCommand(testsupport::ProgramPath("quillet") + " " + args);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path)) names.insert(entry.path().filename().string());
    return names;
  }
};

struct Message {
  int line;
  std::string text;  // its work-file text
};

// Takes --all's output apart at the lines that name each message's line.
std::vector<Message> SplitAll(const std::string& out) {
  std::vector<Message> messages;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find("\r\n", at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    at = end + 2;
    if (line.rfind("=== line ", 0) == 0 && line.size() > 13 && line.substr(line.size() - 4) == " ===") {
      messages.push_back({std::stoi(line.substr(9)), ""});
    } else {
      if (messages.empty()) return {};
      messages.back().text += line + "\r\n";
    }
  }
  return messages;
}

std::string LineNumberText(int line, int lines) {
  std::string number = std::to_string(line);
  return "Line # = " + std::string(std::to_string(lines).size() - number.size(), ' ') + number;
}

// For each message --all names: M with the browser's cursor on that line writes zep.w## as
// --line prints it and as --all printed it.
void InteractiveMatchesBatch(BatchDir& b, const std::string& trace, const std::string& options, int lines,
                             std::size_t expectedMessages) {
  const CommandResult all = b.Run(options + " --decode --all " + trace);
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.err, "");
  const std::vector<Message> messages = SplitAll(all.out);
  ASSERT_EQ(messages.size(), expectedMessages) << all.out;

  e2e::PtySession s;
  e2e::PtyOptions pty;
  pty.cwd = b.dir.path;
  std::vector<std::string> args;
  if (!options.empty()) args = {options.substr(0, options.find(' ')), options.substr(options.find(' ') + 1)};
  args.push_back(trace);
  ASSERT_TRUE(s.Start(testsupport::ProgramPath("quillet"), args, pty));
  const std::string count = "# Lines = " + std::to_string(lines);
  ASSERT_TRUE(s.WaitForText(count) && s.WaitQuiet()) << s.Dump();
  int at = 1;
  for (const Message& m : messages) {
    SCOPED_TRACE("line " + std::to_string(m.line));
    for (; at < m.line; ++at) s.SendKey(VTERM_KEY_DOWN);
    ASSERT_TRUE(s.WaitForText(LineNumberText(m.line, lines)) && s.WaitQuiet()) << s.Dump();
    s.Send("M");
    ASSERT_TRUE(s.WaitForText(" Convert mode.") && s.WaitQuiet()) << s.Dump();
    const std::string workFile = testsupport::ReadFileBytes((fs::path(b.dir.path) / "zep.w##").string());
    EXPECT_EQ(workFile, m.text);
    const CommandResult one = b.Run(options + " --decode --line " + std::to_string(m.line) + " " + trace);
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, workFile);
    s.SendKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(s.WaitForText(count) && s.WaitQuiet()) << s.Dump();
  }
  s.SendKey(VTERM_KEY_ESCAPE);
  e2e::ExitStatus status;
  ASSERT_TRUE(s.WaitForExit(status));
  EXPECT_EQ(status.code, 0);
}

TEST(QuilletBatch, EverySampleMessageIsPrintedAsMWritesIt) {
  BatchDir b;
  InteractiveMatchesBatch(b, "trace.txt", "", 27, 7);
}

// Line numbers are the browser's: a long line takes a row per 132 characters and a lone CR
// ends a row. The configuration is named on the command line, for both modes.
TEST(QuilletBatch, LineNumbersAreTheBrowsersAndConfigNamesTheConfiguration) {
  BatchDir b;
  const std::string sample = testsupport::ReadFileBytes("trace.txt");
  const std::size_t message2 = sample.find("    2 STATUS");
  testsupport::WriteFileBytes("odd.txt", std::string(300, 'c') + "\r\none\rtwo\r\n" + sample.substr(0, message2) +
                                             "tail\r" + sample.substr(message2));
  fs::create_directory(fs::path(b.dir.path) / "conf");
  fs::rename(fs::path(b.dir.path) / "QUILLET.CFG", fs::path(b.dir.path) / "conf" / "mine.cfg");
  InteractiveMatchesBatch(b, "odd.txt", "--config conf/mine.cfg", 27 + 3 + 2 + 1, 7);
  const CommandResult all = b.Run("--decode --config conf/mine.cfg odd.txt");
  EXPECT_EQ(all.out.substr(0, 16), "=== line 8 ===\r\n");  // without --line: every message
}

TEST(QuilletBatch, WarningsAreOneLineEachOnStderrWithStatus1) {
  struct Case {
    const char* what;
    void (*setUp)(BatchDir&);
    std::string args;
    int status;
    std::string err;
    bool convertedToo;  // the message is still on stdout
  };
  const Case cases[] = {
      {"a line that starts no message", nullptr, "--line 1 trace.txt", 1,
       "quillet: trace.txt:1: line 1 starts no message\n", false},
      {"a line past the end", nullptr, "--line 28 trace.txt", 1,
       "quillet: trace.txt:28: line 28 starts no message (the trace has 27 lines)\n", false},
      {"a missing description file",
       [](BatchDir& d) { fs::remove(fs::path(d.dir.path) / "SAMPLE.usb"); }, "--line 7 trace.txt", 1,
       "quillet: trace.txt:7: The file = SAMPLE.usb doesn't exist. Correct in the ALT-T window\n", false},
      {"--all stops at a database that does not open: every message would meet it",
       [](BatchDir& d) { fs::remove(fs::path(d.dir.path) / "SAMPLE.usb"); }, "--all trace.txt", 1,
       "quillet: trace.txt:3: The file = SAMPLE.usb doesn't exist. Correct in the ALT-T window\n", false},
      {"a name file that cannot be opened (14)",
       [](BatchDir& d) { fs::remove(fs::path(d.dir.path) / "SAMPLE.VMI"); }, "--line 7 trace.txt", 1,
       "quillet: trace.txt:7: Disk error when trying to open a file. The file = SAMPLE.VMI Error = File not found\n",
       true},
      {"an index entry past the end of the .msg file (13)",
       [](BatchDir&) { testsupport::WriteFileBytes("t.txt", "  777 STRAY\r\nDATA = 01\r\n"); }, "--line 1 t.txt", 1,
       "quillet: t.txt:1: Disk error when trying to read in trace file. Unable to read in the msg index file "
       "Error = Disk read error\n",
       true},
      {"an empty MODE FILE: no window to ask in",
       [](BatchDir&) {
         testsupport::WriteFileBytes("QUILLET.CFG", "VMI FILE = SAMPLE.VMI\r\nBID FILE =\r\nMSG FILE =\r\nMODE FILE =\r\n");
       },
       "--line 7 trace.txt", 1, "quillet: trace.txt:7: No trace file specified. Enter the file name in the ALT-T window\n",
       false},
      {"no configuration", [](BatchDir& d) { fs::remove(fs::path(d.dir.path) / "QUILLET.CFG"); },
       "--config none.cfg trace.txt", 1,
       "quillet: Couldn't find the Configuration File\nquillet: The Configuration File used = none.cfg\n", false},
      {"no trace", nullptr, "gone.txt", 1, "quillet: gone.txt: Unable to open file (File not found)\n", false},
      {"a trace name too long to hold", nullptr, "/" + std::string(300, 'x'), 1,
       "quillet: /" + std::string(300, 'x') + ": File name too long\n", false},
      // What DOS has no code for is said as it is, and a pipe is not waited on.
      {"a trace that is a pipe", [](BatchDir&) { ASSERT_EQ(mkfifo("pipe.txt", 0644), 0); }, "pipe.txt", 1,
       "quillet: pipe.txt: Unable to open file (not a regular file)\n", false},
      {"standard input for a trace", nullptr, "/dev/stdin </dev/null", 1,
       "quillet: /dev/stdin: Unable to open file (not a regular file)\n", false},
      {"a trace that is a loop of links", [](BatchDir&) { ASSERT_EQ(symlink("loop.txt", "loop.txt"), 0); },
       "loop.txt", 1, "quillet: loop.txt: Unable to open file (Too many levels of symbolic links)\n", false},
      {"a configuration that is a pipe", [](BatchDir&) { ASSERT_EQ(mkfifo("pipe.cfg", 0644), 0); },
       "--config pipe.cfg trace.txt", 1,
       "quillet: Couldn't open the Configuration File (not a regular file)\n"
       "quillet: The Configuration File used = pipe.cfg\n",
       false},
      {"standard input for the configuration", nullptr, "--config /dev/stdin trace.txt </dev/null", 1,
       "quillet: Couldn't open the Configuration File (not a regular file)\n"
       "quillet: The Configuration File used = /dev/stdin\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BatchDir b;
    if (c.setUp) c.setUp(b);
    const std::set<std::string> before = b.Files();
    const CommandResult r = b.Run("--decode " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(!r.out.empty(), c.convertedToo) << r.out;
    EXPECT_EQ(b.Files(), before);  // nothing is written to the current directory
  }
}

TEST(QuilletBatch, AWriteErrorOnStdoutEndsWithItsNumber) {
  BatchDir b;
  const CommandResult r = b.Run("--decode --all trace.txt >/dev/full");
  EXPECT_EQ(r.status, 101);
  EXPECT_NE(r.err.find("Disk write error"), std::string::npos) << r.err;
}

}  // namespace
