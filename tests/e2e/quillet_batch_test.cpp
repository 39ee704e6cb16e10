// quillet --decode against the interactive program: every message's work file as M writes it in
// the terminal is what batch decoding prints for its line; the exit statuses and warnings of
// batch decoding.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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

// The standard DSS1 reading, chosen on the command line or by the configuration file, is the
// same for M and --decode; the other messages are as without it, and --dss1 default overrides
// the configuration's choice.
TEST(QuilletBatch, TheStandardDss1ReadingIsChosenByOptionOrConfiguration) {
  BatchDir b;
  InteractiveMatchesBatch(b, "trace.txt", "--dss1 standard", 27, 7);
  const CommandResult specified = b.Run("--decode --all trace.txt");
  const CommandResult standard = b.Run("--decode --all --dss1 standard trace.txt");
  ASSERT_EQ(standard.status, 0) << standard.err;
  EXPECT_NE(standard.out.find("  Message type = 05 (SETUP)\r\n"), std::string::npos) << standard.out;
  EXPECT_NE(standard.out.find("    Component = A1 (invoke)\r\n"), std::string::npos);
  EXPECT_EQ(standard.out.find("PROT DESCR"), std::string::npos);
  const std::vector<Message> a = SplitAll(specified.out);
  const std::vector<Message> c = SplitAll(standard.out);
  ASSERT_EQ(a.size(), c.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].text.find("4 DSS1") == std::string::npos) {
      EXPECT_EQ(a[i].text, c[i].text);
    }

  testsupport::WriteFileBytes("QUILLET.CFG", testsupport::ReadFileBytes("QUILLET.CFG") + "dss1 = standard\r\n");
  EXPECT_EQ(b.Run("--decode --all trace.txt").out, standard.out);
  EXPECT_EQ(b.Run("--decode --all --dss1 default trace.txt").out, specified.out);

  // In JSON the items are the same, a problem a warning object in its item.
  const CommandResult json = b.Run("--decode --line 14 --format json trace.txt");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"Protocol profile\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("extension bit of the protocol profile octet is 0"), std::string::npos) << json.out;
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
  // Names in a configuration given with --config are taken from its folder.
  testsupport::WriteFileBytes("conf/mine.cfg", "VMI FILE = ../SAMPLE.VMI\r\nBID FILE = ../SAMPLE.BNM\r\n"
                                               "MSG FILE = ../SAMPLE.msg\r\nMODE FILE = ..\\SAMPLE\r\n");
  fs::remove(fs::path(b.dir.path) / "QUILLET.CFG");
  InteractiveMatchesBatch(b, "odd.txt", "--config conf/mine.cfg", 27 + 3 + 2 + 1, 7);
  const CommandResult all = b.Run("--decode --config conf/mine.cfg odd.txt");
  EXPECT_EQ(all.out.substr(0, 16), "=== line 8 ===\r\n");  // without --line: every message
}

// --source-line counts as grep -n does: a line of 300 characters is one line, a lone CR ends
// none; --line keeps the browser's rows. Warnings and JSON name the line as it was given.
TEST(QuilletBatch, SourceLineCountsLinesAsGrepDoes) {
  BatchDir b;
  const std::string sample = testsupport::ReadFileBytes("trace.txt");
  const std::string header = "    2 STATUS    LTG-01-02 CP-000001 1400 0010 .... 0004A000  ....";
  // grep -n: line 1 the long one, 2 "one\rtwo", the sample from 3 to 29, its last message's
  // header unended at 30.
  testsupport::WriteFileBytes("odd.txt", std::string(300, 'c') + "\r\none\rtwo\n" + sample + header);
  const CommandResult message2 = b.Run("--decode --line 7 trace.txt");
  ASSERT_EQ(message2.status, 0) << message2.err;
  struct Case {
    const char* what;
    std::string args;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"after a 300-character line and a lone CR", "--source-line 9 odd.txt", 0, message2.out, ""},
      {"the browser's count of the same line", "--line 12 odd.txt", 0, message2.out, ""},
      {"the unended last line", "--source-line 30 odd.txt", 0, "2 STATUS\r\n", ""},
      {"the long line itself", "--source-line 1 odd.txt", 3, "", "quillet: odd.txt:1: line 1 starts no message\n"},
      {"a line that starts no message", "--source-line 2 odd.txt", 3, "",
       "quillet: odd.txt:2: line 2 starts no message\n"},
      {"past the end", "--source-line 31 odd.txt", 3, "",
       "quillet: odd.txt:31: line 31 starts no message (the trace has 30 lines)\n"},
      {"past the end of a trace whose last line ends", "--source-line 28 trace.txt", 3, "",
       "quillet: trace.txt:28: line 28 starts no message (the trace has 27 lines)\n"},
      {"an empty trace", "--source-line 1 empty.txt", 3, "", "quillet: empty.txt:1: line 1 starts no message\n"},
  };
  testsupport::WriteFileBytes("empty.txt", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandResult r = b.Run("--decode " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  const CommandResult json = b.Run("--decode --format json --source-line 9 odd.txt");
  EXPECT_EQ(json.out.rfind("{\"line\":9,", 0), 0u) << json.out;
  for (const char* bad : {"--source-line 0 odd.txt", "--source-line 9 --line 9 odd.txt", "--source-line 9 --all odd.txt",
                          "--all --source-line 9 odd.txt", "--source-line 9 --source-line 9 odd.txt"})
    EXPECT_EQ(b.Run(std::string("--decode ") + bad).status, 2) << bad;
  EXPECT_EQ(b.Run("--source-line 9 odd.txt").status, 2);
}

// The lines of the messages a JSON Lines output holds.
std::vector<int> JsonLines(const std::string& out) {
  std::vector<int> lines;
  for (std::size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
    if (out.compare(at, 8, "{\"line\":") != 0) return {};
    lines.push_back(std::stoi(out.substr(at + 8)));
  }
  return lines;
}

// --message and --identity pick among the messages --all converts, in both formats, each as --all
// printed it; a message left out still owns its lines (the sample's continuation line 0708 of
// MBID 0021 is no message 708). Sample: 1 SETUP at line 3, 2 STATUS 7, 3 CHAIN 11, 4 DSS1 14,
// 5 KEEPALIVE 18, MBID 0021 at 21, MBID 0072 at 25.
TEST(QuilletBatch, FiltersPickMessagesByNumberMbidAndIdentity) {
  BatchDir b;
  const CommandResult all = b.Run("--decode --all trace.txt");
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<Message> every = SplitAll(all.out);
  ASSERT_EQ(every.size(), 7u);
  struct Case {
    std::string args;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"--message 2", {7}},
      {"--message 4,1-2", {3, 7, 14}},
      {"--message 3-5", {11, 14, 18}},
      {"--message mbid:0021", {21}},
      {"--message MBID:72,1", {3, 25}},
      {"--message mbid:0000-ffff", {21, 25}},
      {"--message 0-65535", {3, 7, 11, 14, 18}},
      {"--message 708", {}},
      {"--message 6-9", {}},
      {"--identity STAT", {7}},
      {"--identity E", {3, 18}},  // exact case: "CHAIN" has none, "KEEPALIVE" and "SETUP" do
      {"--identity TRUNK", {}},  // an MBID message has no identity
      {"--identity E --message 2-9", {18}},
      {"--identity setup", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandResult text = b.Run("--decode " + c.args + " trace.txt");
    EXPECT_EQ(text.status, c.lines.empty() ? 3 : 0) << text.err;
    EXPECT_EQ(text.err, "");
    const std::vector<Message> got = SplitAll(text.out);
    std::vector<int> lines;
    for (const Message& m : got) {
      lines.push_back(m.line);
      for (const Message& e : every)
        if (e.line == m.line) {
          EXPECT_EQ(m.text, e.text);
        }
    }
    EXPECT_EQ(lines, c.lines);
    const CommandResult json = b.Run("--decode --format json " + c.args + " trace.txt");
    EXPECT_EQ(json.status, text.status);
    EXPECT_EQ(JsonLines(json.out), c.lines);
  }
  // With one line: the message there, if it passes; else nothing and status 3.
  EXPECT_EQ(b.Run("--decode --line 7 --message 2 trace.txt").out, every[1].text);
  EXPECT_EQ(b.Run("--decode --source-line 7 --identity STATUS trace.txt").out, every[1].text);
  const CommandResult left = b.Run("--decode --line 7 --message 1 trace.txt");
  EXPECT_EQ(left.status, 3);
  EXPECT_EQ(left.out, "");
  EXPECT_EQ(left.err, "");
  EXPECT_EQ(b.Run("--decode --line 21 --identity T trace.txt").status, 3);
  EXPECT_EQ(b.Run("--decode --line 1 --message 1 trace.txt").err, "quillet: trace.txt:1: line 1 starts no message\n");

  struct Bad {
    std::string args;
    std::string err;
  };
  const Bad bad[] = {
      {"--decode --message '' trace.txt", "--message: an empty item"},
      {"--decode --message 4, trace.txt", "--message: an empty item"},
      {"--decode --message 9-7 trace.txt", "--message: '9-7' is no message number or range of them (0-65535)"},
      {"--decode --message 65536 trace.txt", "--message: '65536' is no message number or range of them (0-65535)"},
      {"--decode --message ' 4' trace.txt", "--message: ' 4' is no message number or range of them (0-65535)"},
      {"--decode --message mbid:12345 trace.txt",
       "--message: 'mbid:12345' is no MBID or range of them (hexadecimal, 0000-FFFF)"},
      {"--decode --message mbid:g trace.txt", "--message: 'mbid:g' is no MBID or range of them (hexadecimal, 0000-FFFF)"},
      {"--decode --message 1 --message 2 trace.txt", "--message is given twice"},
      {"--decode --identity '' trace.txt", "--identity needs a text"},
      {"--decode --identity A --identity B trace.txt", "--identity is given twice"},
      {"--message 1 trace.txt", "--message needs --decode"},
      {"--identity A trace.txt", "--identity needs --decode"},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.args);
    const CommandResult r = b.Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quillet: " + c.err + "\nTry 'quillet --help' for more information.\n");
  }
}

// The sample's configuration names its database by bare names: given with --config from
// another directory, it still finds them beside itself.
TEST(QuilletBatch, AConfigurationGivenFromAnotherDirectoryFindsItsDatabase) {
  BatchDir b;
  const CommandResult here = b.Run("--decode --all trace.txt");
  ASSERT_EQ(here.status, 0) << here.err;
  const fs::path site = fs::path(b.dir.path) / "site";
  fs::create_directory(site);
  for (const auto& entry : fs::directory_iterator(b.dir.path))
    if (entry.path() != site) fs::rename(entry.path(), site / entry.path().filename());
  const CommandResult there = b.Run("--decode --all --config site/QUILLET.CFG site/trace.txt");
  EXPECT_EQ(there.status, 0) << there.err;
  EXPECT_EQ(there.err, "");
  EXPECT_EQ(there.out, here.out);
  const CommandResult searched = b.Run("--decode --all site/trace.txt");
  EXPECT_EQ(searched.status, 1);
  EXPECT_NE(searched.err.find("quillet: Looked for: QUILLET.CFG in the current directory, then "), std::string::npos)
      << searched.err;
}

// The converter reads a line as far as the browser's row goes, whatever ends it: no message
// loses its DATA or UBUF lines, a DATA line of exactly 255 characters keeps the line after it,
// and a start line that is the trace's last line, without a line end, converts too.
TEST(QuilletBatch, EveryLineEndTheBrowserTakesConvertsWholeMessages) {
  const std::string header = "    2 STATUS    LTG-01-02 CP-000001 1400 0010 .... 0004A000  ....";
  // Lines end with "\n" here; each case puts its own line end there.
  const std::string messages =
      header + "\nDATA = 01 02 03 04\nDATA 0506\nUBUF = 0a 0b\nMBID 0021 = 0102 0304\n0506\n" + header;
  const std::string messagesOut =
      "=== line 1 ===\r\n2 STATUS\r\n         DATA =  0201 0403 0506\r\n** Userbuffer **\r\n"
      "         UBUF =  0B0A\r\n=== line 5 ===\r\nMBID_0021_TRUNK_GROUP              \r\n"
      " DATA = 02 01 04 03 06 05 \r\n=== line 7 ===\r\n2 STATUS\r\n";
  std::string longData = "DATA = 01";
  while (longData.size() < 255) longData += " 01";
  const std::string longTrace = header + "\n" + longData + "\nDATA = 7F\n";
  std::string longOut = "=== line 1 ===\r\n2 STATUS\r\n";
  for (int i = 0; i < 5; ++i) longOut += "         DATA =  0101 0101 0101 0101 0101 0101 0101 0101\r\n";
  longOut += "         DATA =  0101 7F01\r\n";
  struct Case {
    const char* what;
    std::string lines;
    std::string end;
    std::string out;  // of --all
  };
  const Case cases[] = {
      {"CR LF", messages, "\r\n", messagesOut},
      {"LF CR", messages, "\n\r", messagesOut},
      {"LF", messages, "\n", messagesOut},
      {"a lone CR", messages, "\r", messagesOut},
      {"a DATA line of 255 characters, CR LF", longTrace, "\r\n", longOut},
      {"a DATA line of 255 characters, LF CR", longTrace, "\n\r", longOut},
      {"a DATA line of 255 characters, LF", longTrace, "\n", longOut},
      {"a start line alone at the end", "a comment\n" + header, "\r\n", "=== line 2 ===\r\n2 STATUS\r\n"},
  };
  BatchDir b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string trace;
    for (char ch : c.lines) trace += ch == '\n' ? c.end : std::string(1, ch);
    testsupport::WriteFileBytes("ends.txt", trace);
    const CommandResult all = b.Run("--decode --all ends.txt");
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(all.out, c.out);
    for (const Message& m : SplitAll(c.out)) {
      const CommandResult one = b.Run("--decode --line " + std::to_string(m.line) + " ends.txt");
      EXPECT_EQ(one.status, 0) << one.err;
      EXPECT_EQ(one.out, m.text) << "line " << m.line;
    }
  }
}

// The trace is cut while --all reads it: the program waits for the reader of its output with far
// more of the trace to read, and the trace is cut at a place it has not read yet.
TEST(QuilletBatch, ATraceThatBecomesShorterWhileItIsReadIsToldWithStatus1) {
  BatchDir b;
  const std::string message = "    2 STATUS    LTG-01-02 CP-000001 1400 0010 .... 0004A000  ....\r\n"
                              "DATA = 01 02 03 04 05 06 07 08\r\n";
  std::string trace;
  while (trace.size() < (std::size_t{4} << 20)) trace += message;
  testsupport::WriteFileBytes("big.txt", trace);
  const CommandResult whole = b.Run("--decode --all big.txt");
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::vector<Message> wholeMessages = SplitAll(whole.out);

  const std::size_t cut = 1'000'000 + message.size() / 2;  // in the middle of a message
  FILE* out = popen((testsupport::ProgramPath("quillet") + " --decode --all big.txt 2>err.txt").c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string printed(4096, '\0');
  printed.resize(std::fread(printed.data(), 1, printed.size(), out));
  ASSERT_FALSE(printed.empty());  // the trace is indexed: the conversion has begun
  fs::resize_file(fs::path(b.dir.path) / "big.txt", cut);
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, out)) > 0;) printed.append(chunk, got);
  const int status = pclose(out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(testsupport::ReadFileBytes("err.txt"), "quillet: big.txt: the trace became shorter while it was read\n");
  // Every message before the one being read at the cut as without the cut; none after it.
  const std::vector<Message> messages = SplitAll(printed);
  ASSERT_FALSE(messages.empty());
  const std::size_t atCut = cut / message.size();
  EXPECT_LE(messages.size(), atCut + 1);
  EXPECT_GT(messages.size(), atCut - 20);
  for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
    EXPECT_EQ(messages[i].line, wholeMessages[i].line);
    EXPECT_EQ(messages[i].text, wholeMessages[i].text);
  }
}

// Warnings with status 1; a line or a trace that holds no message with status 3.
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
      {"a line that starts no message: 3, no warning", nullptr, "--line 1 trace.txt", 3,
       "quillet: trace.txt:1: line 1 starts no message\n", false},
      {"a line past the end", nullptr, "--line 28 trace.txt", 3,
       "quillet: trace.txt:28: line 28 starts no message (the trace has 27 lines)\n", false},
      {"a trace without a message", [](BatchDir&) { testsupport::WriteFileBytes("none.txt", "a comment\r\n"); },
       "--all none.txt", 3, "", false},
      {"an empty trace", [](BatchDir&) { testsupport::WriteFileBytes("empty.txt", ""); }, "empty.txt", 3, "", false},
      {"a missing description file",
       [](BatchDir& d) { fs::remove(fs::path(d.dir.path) / "SAMPLE.usb"); }, "--line 7 trace.txt", 1,
       "quillet: trace.txt:7: The file = SAMPLE.usb doesn't exist. Correct in the ALT-T window\n", false},
      {"--all stops at a database that does not open: every message would meet it; the warning's 1, not 3",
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
       "quillet: Couldn't find the Configuration File\nquillet: The Configuration File used = none.cfg\n"
       "quillet: Looked for: none.cfg (given with --config)\n",
       false},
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

// Names from the command line and the configuration reach standard error without a byte that
// a terminal would act on: C0 controls everywhere, C1 controls as the locale's character set
// has them (the bytes 80h-9Fh without UTF-8, their UTF-8 forms with it).
TEST(QuilletBatch, WarningsPassNoControlByteFromTheNames) {
  // ESC-less CSI 2J (clear screen), OSC and ST, BEL, é in UTF-8, an encoded CSI.
  const std::string name = "a\x9B[2Jb\x9D" "0;x\x07\x9C\xC3\xA9\xC2\x9B.txt";
  struct Case {
    const char* what;
    std::string locale;
    std::string args;
    std::string err;
    int status = 1;
  };
  const Case cases[] = {
      {"the trace name, no UTF-8", "C", "'" + name + "'",
       "quillet: a?[2Jb?0;x??\xC3\xA9\xC2?.txt: Unable to open file (File not found)\n"},
      {"the trace name, UTF-8", "C.UTF-8", "'" + name + "'",
       "quillet: a?[2Jb?0;x??\xC3\xA9?.txt: Unable to open file (File not found)\n"},
      {"a name from the configuration", "C", "--config odd.cfg --line 7 trace.txt",
       "quillet: trace.txt:7: The file = S?[2J.ver doesn't exist. Correct in the ALT-T window\n"},
      {"a bad line number", "C", "--line '\x9B[2J' trace.txt",
       "quillet: --line needs a line number from 1, not '?[2J'\nTry 'quillet --help' for more information.\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BatchDir b;
    testsupport::WriteFileBytes("odd.cfg", "VMI FILE = SAMPLE.VMI\r\nBID FILE = SAMPLE.BNM\r\nMSG FILE = SAMPLE.msg\r\n"
                                           "MODE FILE = S\x9B[2J\r\n");
    const CommandResult r = testsupport::RunCommand("LC_ALL=" + c.locale + " " + testsupport::ProgramPath("quillet") +
                                                    " --decode " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

// --lf: the same lines, each ending LF without the blanks that pad it, for grep and its kind;
// the headings too. The default stays the work file's bytes.
TEST(QuilletBatch, LfEndsLinesWithLfAndNoTrailingBlanks) {
  BatchDir b;
  const CommandResult crlf = b.Run("--decode --all trace.txt");
  const CommandResult lf = b.Run("--decode --all --lf trace.txt");
  ASSERT_EQ(lf.status, 0) << lf.err;
  EXPECT_EQ(lf.err, "");
  ASSERT_NE(crlf.out.find(" \r\n"), std::string::npos);  // the sample has padded lines
  std::string expected;
  for (std::size_t at = 0; at < crlf.out.size();) {
    const std::size_t end = crlf.out.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string line = crlf.out.substr(at, end - at);
    line.erase(line.find_last_not_of(' ') + 1);
    expected += line + "\n";
    at = end + 2;
  }
  EXPECT_EQ(lf.out, expected);
  EXPECT_EQ(lf.out.find('\r'), std::string::npos);
  EXPECT_EQ(lf.out.find(" \n"), std::string::npos);
  // --line too: message 2's lines as --all printed them.
  const std::size_t from = lf.out.find("=== line 7 ===\n") + 15;
  EXPECT_EQ(b.Run("--decode --line 7 --lf trace.txt").out, lf.out.substr(from, lf.out.find("=== line", from) - from));
  // Bad command lines.
  EXPECT_EQ(b.Run("--lf trace.txt").status, 2);
  EXPECT_EQ(b.Run("--decode --lf --format json trace.txt").status, 2);
}

// Each trace's output as it alone gives it, its headings naming it; the worst status of the
// traces (1 over 3 over 0), and a trace that cannot be opened does not stop the others.
TEST(QuilletBatch, SeveralTracesAreDecodedInTurnEachMessageNamingItsTrace) {
  BatchDir b;
  fs::copy_file(fs::path(b.dir.path) / "trace.txt", fs::path(b.dir.path) / "copy.txt");
  testsupport::WriteFileBytes((fs::path(b.dir.path) / "none.txt").string(), "no message here\r\n");
  const CommandResult alone = b.Run("--decode --all trace.txt");
  ASSERT_EQ(alone.status, 0) << alone.err;
  auto named = [&](const std::string& trace) {
    std::string text = alone.out;
    for (std::size_t at = 0; (at = text.find("=== line ", at)) != std::string::npos; at += 4 + trace.size())
      text.replace(at, 4, "=== " + trace + " ");
    return text;
  };
  const CommandResult both = b.Run("--decode --all trace.txt copy.txt");
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.err, "");
  EXPECT_EQ(both.out, named("trace.txt") + named("copy.txt"));
  EXPECT_NE(both.out.find("=== copy.txt line 7 ===\r\n"), std::string::npos);
  EXPECT_EQ(b.Run("--decode trace.txt copy.txt").out, both.out);  // without --all, the same
  const std::string lf = b.Run("--decode --all --lf trace.txt copy.txt").out;
  EXPECT_NE(lf.find("=== copy.txt line 7 ===\n"), std::string::npos);
  EXPECT_EQ(lf.find('\r'), std::string::npos);

  struct Case {
    const char* traces;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"trace.txt none.txt", 3, ""},
      {"none.txt none.txt", 3, ""},
      {"none.txt trace.txt", 3, ""},
      {"missing.txt trace.txt none.txt", 1, "quillet: missing.txt: Unable to open file (File not found)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.traces);
    const CommandResult r = b.Run(std::string("--decode --all ") + c.traces);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // The traces that hold messages are converted whatever the others do.
    EXPECT_EQ(r.out, std::string(c.traces).find("trace.txt") == std::string::npos ? "" : named("trace.txt"));
  }
  // A filter applies to every trace.
  const CommandResult two = b.Run("--decode --message 2 trace.txt copy.txt");
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(two.out.rfind("=== trace.txt line 7 ===\r\n", 0), 0u);
  EXPECT_NE(two.out.find("=== copy.txt line 7 ===\r\n"), std::string::npos);
  // A line number names a message of one trace only.
  EXPECT_EQ(b.Run("--decode --line 7 trace.txt copy.txt").status, 2);
  EXPECT_EQ(b.Run("--decode --source-line 7 trace.txt copy.txt").status, 2);
}

TEST(QuilletBatch, AWriteErrorOnStdoutEndsWithItsNumber) {
  BatchDir b;
  const CommandResult r = b.Run("--decode --all trace.txt >/dev/full");
  EXPECT_EQ(r.status, 101);
  EXPECT_NE(r.err.find("Disk write error"), std::string::npos) << r.err;
}

}  // namespace
