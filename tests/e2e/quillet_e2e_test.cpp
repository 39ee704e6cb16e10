// The real quillet in a pseudo-terminal: the configuration's failures, a conversion and the
// way back to the trace, a warning window, and the keys that end the program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/pty_session.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The sample the build writes beside the programs: trace, QUILLET.CFG and database.
const fs::path SampleDir = fs::path(QUILLET_BIN_DIR).parent_path() / "samples";

struct Quillet {
  testsupport::ScopedTempDir dir;
  e2e::PtySession s;

  void CopySample() {
    for (const auto& entry : fs::directory_iterator(SampleDir))
      fs::copy_file(entry.path(), fs::path(dir.path) / entry.path().filename());
  }
  bool Start(const std::vector<std::string>& args, const std::string& program = testsupport::ProgramPath("quillet")) {
    e2e::PtyOptions options;
    options.cwd = dir.path;
    return s.Start(program, args, options);
  }
  // The trace's header, with the sample trace's line count (a CR LF at the end of each line).
  bool ShowsTrace() {
    const std::string trace = testsupport::ReadFileBytes((SampleDir / "trace.txt").string());
    const auto lines = std::count(trace.begin(), trace.end(), '\n');
    return s.WaitForText("# Lines = " + std::to_string(lines) + " ") && s.WaitQuiet();
  }
  void Ends(int code) {
    e2e::ExitStatus status;
    ASSERT_TRUE(s.WaitForExit(status)) << s.Dump();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, code);
    EXPECT_FALSE(s.AltScreen());
  }
};

TEST(QuilletEndToEnd, AMissingConfigurationEndsWithStatus1AndItsLinesStay) {
  Quillet q;
  ASSERT_TRUE(q.Start({"trace.txt"}));
  q.Ends(1);
  const std::string screen = q.s.ScreenText();
  EXPECT_NE(screen.find("Couldn't find the Configuration File"), std::string::npos) << q.s.Dump();
  EXPECT_NE(screen.find("The Configuration File used = " + std::string(QUILLET_BIN_DIR) + "/QUILLET.CFG"),
            std::string::npos)
      << q.s.Dump();
}

TEST(QuilletEndToEnd, MissingKeysAreListedAfterTheProgramEnds) {
  Quillet q;
  testsupport::WriteFileBytes("QUILLET.CFG", "vmi file = a.vmi\r\nMODE FILE = SAMPLE\r\n");
  ASSERT_TRUE(q.Start({"trace.txt"}));
  q.Ends(1);
  const std::string screen = q.s.ScreenText();
  for (const char* line : {"Not all File Names were found in the configuration file.",
                           "The Configuration File used = QUILLET.CFG", "The not found Name(s) :", "BID FILE =",
                           "MSG FILE =", "Add the above lines with the correct file name."})
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << q.s.Dump();
  EXPECT_EQ(screen.find("VMI FILE ="), std::string::npos);
}

TEST(QuilletEndToEnd, MConvertsAndTheTraceComesBackAtTheSamePlace) {
  Quillet q;
  q.CopySample();
  ASSERT_TRUE(q.Start({"trace.txt"}));
  e2e::PtySession& s = q.s;
  ASSERT_TRUE(q.ShowsTrace()) << s.Dump();
  for (int i = 0; i < 6; ++i) s.SendKey(VTERM_KEY_DOWN);  // to message 2
  ASSERT_TRUE(s.WaitForText("Line # =  7")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  s.Send("m");
  ASSERT_TRUE(s.WaitForText(" Convert mode.")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(2), "2 STATUS");
  EXPECT_EQ(s.RowText(3), "         DATA =  0001 0002 0003 0004 0005 0006 0007 0008");
  EXPECT_EQ(s.RowText(4), "         DATA =  0009 000A");
  EXPECT_EQ(s.RowText(24).substr(0, 9), "F1 = Help");
  EXPECT_EQ(testsupport::ReadFileBytes("zep.w##"),
            "2 STATUS\r\n         DATA =  0001 0002 0003 0004 0005 0006 0007 0008\r\n         DATA =  0009 000A\r\n");
  // M leaves the work file too, and the trace is where it was.
  s.Send("M");
  ASSERT_TRUE(q.ShowsTrace()) << s.Dump();
  EXPECT_NE(s.RowText(1).find("Line # =  7"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.CursorRow(), 8);
  EXPECT_EQ(s.RowText(2).substr(0, 5), "Trace");

  // A line that starts no message only beeps.
  const int bells = s.Bells();
  s.SendKey(VTERM_KEY_UP);
  ASSERT_TRUE(s.WaitForText("Line # =  6")) << s.Dump();
  s.Send("M");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() > bells; })) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(1).find("Convert mode"), std::string::npos);

  s.SendKey(VTERM_KEY_ENTER);
  q.Ends(0);
}

TEST(QuilletEndToEnd, AWarningWindowIsShownAndTheTraceComesBack) {
  Quillet q;
  q.CopySample();
  fs::remove(fs::path(q.dir.path) / "SAMPLE.usb");
  ASSERT_TRUE(q.Start({"--video-mode", "7", "trace.txt"}));
  e2e::PtySession& s = q.s;
  ASSERT_TRUE(q.ShowsTrace()) << s.Dump();
  s.Send("M");  // on the first line: the database is opened before the line is looked at
  ASSERT_TRUE(s.WaitForText("The file = SAMPLE.usb doesn't exist. Correct in the ALT-T window")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_NE(s.RowText(2).find(" Error ! "), std::string::npos) << s.Dump();
  EXPECT_NE(s.RowText(5).find(" Press any key."), std::string::npos) << s.Dump();
  s.Send("x");
  ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find("Press any key") == std::string::npos; })) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(2).substr(0, 5), "Trace");
  s.SendKey(VTERM_KEY_ESCAPE);
  q.Ends(0);
}

TEST(QuilletEndToEnd, ATraceNameTooLongToHoldIsRefusedNotCut) {
  Quillet q;
  q.CopySample();
  ASSERT_TRUE(q.Start({"/nowhere/" + std::string(300, 'n') + "/trace.txt"}));
  q.Ends(1);
  EXPECT_NE(q.s.ScreenText().find("File name too long"), std::string::npos) << q.s.Dump();
}

// A copy of quillet in install/ with the sample's database and a QUILLET.CFG naming it, a link
// to it at link, and the trace in work/.
struct Installed : Quillet {
  fs::path home, work, link;
  Installed() {
    home = fs::path(dir.path) / "install";
    work = fs::path(dir.path) / "work";
    link = fs::path(dir.path) / "link";
    fs::create_directories(home);
    fs::create_directories(work);
    fs::copy_file(testsupport::ProgramPath("quillet"), home / "quillet");
    for (const auto& entry : fs::directory_iterator(SampleDir)) {
      if (entry.path().filename() == "trace.txt") fs::copy_file(entry.path(), work / "trace.txt");
      else fs::copy_file(entry.path(), home / entry.path().filename());
    }
    // The database names in the configuration are taken as given: from the program's folder.
    testsupport::WriteFileBytes((home / "QUILLET.CFG").string(),
                                "VMI FILE = " + (home / "SAMPLE.VMI").string() + "\r\nBID FILE = " +
                                    (home / "SAMPLE.BNM").string() + "\r\nMSG FILE = x\r\nMODE FILE = " +
                                    (home / "SAMPLE").string() + "\r\n");
    fs::create_symlink(home / "quillet", link);
  }
  bool StartLinked(const std::vector<std::string>& args) {
    e2e::PtyOptions options;
    options.cwd = work.string();
    return s.Start(link.string(), args, options);
  }
};

TEST(QuilletEndToEnd, AProgramStartedThroughALinkFindsTheConfigurationBesideItself) {
  Installed q;
  ASSERT_TRUE(q.StartLinked({}));
  e2e::PtySession& s = q.s;
  ASSERT_TRUE(s.WaitForText("Give Filename :")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  s.Send("trace.txt\r");
  ASSERT_TRUE(q.ShowsTrace()) << s.Dump();
  for (int i = 0; i < 2; ++i) s.SendKey(VTERM_KEY_DOWN);  // to message 1
  ASSERT_TRUE(s.WaitForText("Line # =  3")) << s.Dump();
  s.Send("m");
  ASSERT_TRUE(s.WaitForText(" Convert mode.")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.RowText(2), "1 SETUP");
  EXPECT_TRUE(testsupport::PathExists((q.work / "zep.w##").string()));
  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(q.ShowsTrace()) << s.Dump();
  s.SendKey(VTERM_KEY_ESCAPE);
  q.Ends(0);
}

TEST(QuilletEndToEnd, TheConfigurationInTheCurrentDirectoryComesFirst) {
  Installed q;
  testsupport::WriteFileBytes((q.work / "QUILLET.CFG").string(), "MODE FILE = here\r\n");
  ASSERT_TRUE(q.StartLinked({"trace.txt"}));
  q.Ends(1);
  EXPECT_NE(q.s.ScreenText().find("The Configuration File used = QUILLET.CFG"), std::string::npos) << q.s.Dump();
}

TEST(QuilletEndToEnd, AnEmptyNameOffersTheDirectoryPicker) {
  // Typed at the prompt, or given as an empty parameter.
  for (const bool prompted : {true, false}) {
    SCOPED_TRACE(prompted ? "prompt" : "parameter");
    Installed q;
    ASSERT_TRUE(q.StartLinked(prompted ? std::vector<std::string>{} : std::vector<std::string>{""}));
    e2e::PtySession& s = q.s;
    if (prompted) {
      ASSERT_TRUE(s.WaitForText("Give Filename :")) << s.Dump();
      ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
      s.Send("\r");
    }
    ASSERT_TRUE(s.WaitForText("Directory :")) << s.Dump();
    ASSERT_TRUE(s.WaitForText("trace.txt")) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
    // Esc in the picker chooses nothing, which ends quillet as Esc in the trace would.
    s.SendKey(VTERM_KEY_ESCAPE);
    q.Ends(0);
  }
}

// "Line # = " and the cursor line's number, as the trace's header shows it (two digits).
std::string LineField(int line) { return std::string("Line # = ") + (line < 10 ? " " : "") + std::to_string(line); }

// N and B in the trace: from start line to start line of the sample's messages (the MBID
// message's continuation lines, which read like header lines, start none), the view placed as a
// search match places it, and the bell at either end with the cursor left where it was.
TEST(QuilletEndToEnd, NAndBMoveTheCursorFromMessageToMessage) {
  Quillet q;
  q.CopySample();
  ASSERT_TRUE(q.Start({"trace.txt"}));
  e2e::PtySession& s = q.s;
  ASSERT_TRUE(q.ShowsTrace()) << s.Dump();
  struct Step {
    const char* key;
    int line;     // the cursor line after it
    int row;      // its screen row
    int topLine;  // the line on the first data row
  } steps[] = {
      {"n", 3, 4, 1},  {"N", 7, 8, 1},   {"n", 11, 12, 1}, {"n", 14, 15, 1}, {"n", 18, 19, 1},
      {"n", 21, 2, 21}, {"n", 25, 6, 21}, {"b", 21, 2, 21}, {"B", 18, 19, 1}, {"b", 14, 15, 1},
  };
  const std::string trace = testsupport::ReadFileBytes("trace.txt");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < trace.size();) {
    const std::size_t end = trace.find("\r\n", at);
    lines.push_back(trace.substr(at, end - at));
    at = end + 2;
  }
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.key) + " to line " + std::to_string(step.line));
    s.Send(step.key);
    ASSERT_TRUE(s.WaitForText(LineField(step.line))) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
    EXPECT_EQ(s.CursorRow(), step.row) << s.Dump();
    EXPECT_EQ(s.RowText(2), lines[static_cast<std::size_t>(step.topLine - 1)].substr(0, 80)) << s.Dump();
  }

  // At the first and the last message only the bell.
  struct End {
    VTermKey move;
    const char* key;
    int line;
  } ends[] = {{VTERM_KEY_END, "n", 25}, {VTERM_KEY_HOME, "b", 1}};
  for (const End& end : ends) {
    SCOPED_TRACE(end.key);
    s.SendKey(end.move);
    if (end.move == VTERM_KEY_END) {
      for (int i = 0; i < 2; ++i) s.SendKey(VTERM_KEY_UP);  // onto the last message's line
    }
    ASSERT_TRUE(s.WaitForText(LineField(end.line))) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
    const std::string before = s.ScreenText();
    const int row = s.CursorRow();
    const int bells = s.Bells();
    s.Send(end.key);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() > bells; })) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
    EXPECT_EQ(s.ScreenText(), before);
    EXPECT_EQ(s.CursorRow(), row);
  }
  s.SendKey(VTERM_KEY_ESCAPE);
  q.Ends(0);
}

// N and B in the work file's browser convert the next or the previous message and show it; at
// the first message the bell, and the same work file stays; Esc brings the trace back on the
// message shown last.
TEST(QuilletEndToEnd, NAndBInTheWorkFileShowTheNextOrPreviousMessageDecoded) {
  Quillet q;
  q.CopySample();
  ASSERT_TRUE(q.Start({"trace.txt"}));
  e2e::PtySession& s = q.s;
  ASSERT_TRUE(q.ShowsTrace()) << s.Dump();
  for (int i = 0; i < 6; ++i) s.SendKey(VTERM_KEY_DOWN);  // to message 2
  ASSERT_TRUE(s.WaitForText(LineField(7))) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  s.Send("m");
  ASSERT_TRUE(s.WaitForText(" Convert mode.")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  ASSERT_EQ(s.RowText(2), "2 STATUS");

  s.Send("n");
  ASSERT_TRUE(s.WaitForText("3 CHAIN")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_NE(s.RowText(1).find(" Convert mode."), std::string::npos) << s.Dump();
  EXPECT_EQ(testsupport::ReadFileBytes("zep.w##").rfind("3 CHAIN\r\n", 0), 0u);
  s.Send("B");
  ASSERT_TRUE(s.WaitForText("2 STATUS")) << s.Dump();
  s.Send("b");
  ASSERT_TRUE(s.WaitForText("1 SETUP")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  const std::string first = s.ScreenText();
  const std::string workFile = testsupport::ReadFileBytes("zep.w##");
  EXPECT_EQ(workFile.rfind("1 SETUP\r\n", 0), 0u);

  const int bells = s.Bells();
  s.Send("b");
  ASSERT_TRUE(s.WaitUntil([&] { return s.Bells() > bells; })) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet()) << s.Dump();
  EXPECT_EQ(s.ScreenText(), first);
  EXPECT_EQ(testsupport::ReadFileBytes("zep.w##"), workFile);

  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(q.ShowsTrace()) << s.Dump();
  EXPECT_NE(s.RowText(1).find(LineField(3)), std::string::npos) << s.Dump();
  EXPECT_EQ(s.CursorRow(), 4);
  s.SendKey(VTERM_KEY_ESCAPE);
  q.Ends(0);
}

}  // namespace

