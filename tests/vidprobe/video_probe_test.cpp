/*
 * Checks the wide-mode probe from two sides. Some tests run the built program through a shell and
 * judge its exit status, its output and the Video.fil it leaves. Others call ProbeVideoModes in
 * this process after StartHeadless, which lets them inject write faults and read back the
 * adapter's mode and generation count. Files are named by relative paths, so a ScopedTempDir has
 * to exist before a test touches them.
 */
#include "vidprobe/video_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "platform/io_result.h"
#include "platform/video_adapter.h"
#include "support/test_support.h"

namespace {

using platform::AdapterProfile;
using testsupport::CommandResult;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;

const std::string SvgaList =
    "Function number 84 gave 132 number of columns\r\n"
    "Function number 85 gave 132 number of columns\r\n";

// Empty args add nothing to the command, not even a trailing blank, so the default case runs the
// bare program path.
CommandResult RunVidprobe(const std::string& args = "") {
  return RunCommand(testsupport::ProgramPath("vidprobe") + (args.empty() ? "" : " " + args));
}

TEST(VidprobeProgram, ListsTheWideModesOfEachProfile) {
  struct Case {
    std::string args;
    std::string list;
  };
  // No argument must give the svga list. The start mode must not influence the result: vga stays
  // empty even when started in mode 84, which is a wide mode on svga.
  const Case cases[] = {
      {"", SvgaList},
      {"--adapter svga", SvgaList},
      {"--adapter vga", ""},
      {"--video-mode 7", SvgaList},
      {"--adapter vga --video-mode 84", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    testsupport::ScopedTempDir dir;
    // The old text must be gone afterwards. Where the expected list is empty, as for vga, a single
    // byte left of it fails the comparison.
    testsupport::WriteFileBytes("Video.fil", "an earlier list that is longer than the new one\r\n");
    CommandResult r = RunVidprobe(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFileBytes("Video.fil"), c.list);
  }
}

TEST(VidprobeProgram, UnwritableListIsReportedAsFailure) {
  testsupport::ScopedTempDir dir;
  std::filesystem::create_directory("Video.fil");  // not even root can create a file there
  CommandResult r = RunVidprobe();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Video.fil"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::is_directory("Video.fil"));
}

// A list that cannot be written in full leaves the earlier one as it was; a pipe that nobody
// reads is a failure too, not a list that vanishes.
TEST(VidprobeProgram, AFailedWriteIsReportedAndKeepsTheEarlierList) {
  const std::string earlier = "an earlier list\r\n";
  struct Case {
    const char* what;
    std::string setUp;     // shell commands before the program
    std::string message;   // in what it says on stderr
  };
  // The limit is set inside the subshell, so it binds the program but not the test process.
  const Case cases[] = {
      {"file size limit", "ulimit -f 0; ", "Disk write error"},
      {"pipe without a reader", "rm Video.fil; mkfifo Video.fil; ", "no process reads the pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileBytes("Video.fil", earlier);
    // Its messages go through a pipe, which the size limit does not touch.
    CommandResult r = RunCommand("(" + c.setUp + testsupport::ProgramPath("vidprobe") +
                                 " 2>&1; echo \"status $?\") | cat");
    EXPECT_NE(r.out.find("vidprobe: cannot "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Video.fil: " + c.message), std::string::npos) << r.out;
    // The pipeline's own exit status is that of cat, so the subshell echoes the program's status
    // into the captured text.
    EXPECT_NE(r.out.find("status 1\n"), std::string::npos) << r.out;
    // In the second case the name is a pipe without a writer, and opening it for reading would
    // block the test.
    if (std::filesystem::is_regular_file("Video.fil")) {
      EXPECT_EQ(ReadFileBytes("Video.fil"), earlier);
    }
    // One entry means that the failed run left no extra file beside Video.fil.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);
  }
}

TEST(VidprobeProgram, ALinkedListIsWrittenAtItsTargetWithItsMode) {
  testsupport::ScopedTempDir dir;
  testsupport::WriteFileBytes("lists.fil", "earlier\r\n");
  ASSERT_EQ(chmod("lists.fil", 0600), 0);
  ASSERT_EQ(symlink("lists.fil", "Video.fil"), 0);
  // Under this umask a newly created file could have mode 0644 at most, never exactly the 0600
  // expected below by accident of a default 0666 request: 0666 without 022 is 0644.
  CommandResult r = RunCommand("umask 022; " + testsupport::ProgramPath("vidprobe"));
  EXPECT_EQ(r.status, 0) << r.err;
  // Replacing the link by a regular file would put the right text under the name but leave
  // lists.fil stale.
  EXPECT_TRUE(std::filesystem::is_symlink("Video.fil"));
  EXPECT_EQ(ReadFileBytes("lists.fil"), SvgaList);
  struct stat st;
  ASSERT_EQ(stat("lists.fil", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(VidprobeProgram, HelpAndVersion) {
  testsupport::ScopedTempDir dir;
  CommandResult help = RunVidprobe("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Video.fil"), std::string::npos) << help.out;
  CommandResult version = RunVidprobe("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("vidprobe"), std::string::npos) << version.out;
  // Checked after both runs: neither option may start a probe that writes the list.
  EXPECT_FALSE(testsupport::PathExists("Video.fil"));
}

// Only modes 1 to 127 are tried, and only a count above 80 makes a line.
TEST(VideoProbe, ListsExactlyTheModesAbove80ColumnsInRange) {
  for (AdapterProfile profile : {AdapterProfile::Svga, AdapterProfile::Vga}) {
    // Built from DescribeMode in rising mode order, because the comparison covers the order of the
    // lines too. A mode of exactly 80 columns adds nothing.
    std::string expected;
    for (unsigned m = 1; m <= 127; ++m) {
      platform::ModeInfo info = platform::DescribeMode(profile, static_cast<std::uint8_t>(m));
      if (info.supported && info.columns > 80) {
        expected += "Function number " + std::to_string(m) + " gave " + std::to_string(info.columns) +
                    " number of columns\r\n";
      }
    }
    testsupport::ScopedTempDir dir;
    platform::StartHeadless(profile, 3);
    EXPECT_EQ(ProbeVideoModes(), 0);
    EXPECT_EQ(ReadFileBytes("Video.fil"), expected);
  }
}

TEST(VideoProbe, EndsInMode3WhateverTheStartAndWhateverTheFile) {
  struct Case {
    AdapterProfile profile;
    std::uint8_t startMode;
    bool listIsDirectory;
    platform::WriteFault fault;
    int status;
  };
  // In the last case a line takes 47 bytes with its CR LF, so a limit of 50 is reached three bytes
  // into the line for mode 85.
  const Case cases[] = {
      {AdapterProfile::Svga, 3, false, {}, 0},
      {AdapterProfile::Svga, 7, false, {}, 0},
      {AdapterProfile::Svga, 84, false, {}, 0},
      {AdapterProfile::Vga, 1, false, {}, 0},
      {AdapterProfile::Svga, 7, true, {}, 1},
      {AdapterProfile::Svga, 85, false, {"Video.fil", platform::IoDiskWriteError, -1}, 1},
      {AdapterProfile::Svga, 3, false, {"Video.fil", 0, 50}, 1},  // the disk fills up in line 2
  };
  for (const auto& c : cases) {
    // Without the cast the mode would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.startMode));
    testsupport::ScopedTempDir dir;
    platform::StartHeadless(c.profile, c.startMode);
    if (c.listIsDirectory) std::filesystem::create_directory("Video.fil");
    platform::SetWriteFault(c.fault);
    // Read after StartHeadless, so that setting the start mode is not counted.
    std::uint32_t generation = platform::VideoGeneration();
    ::testing::internal::CaptureStderr();
    int status = ProbeVideoModes();
    std::string err = ::testing::internal::GetCapturedStderr();
    // The fault is process-wide state and must not outlive the case.
    platform::SetWriteFault({});
    EXPECT_EQ(status, c.status);
    // Something is said on stderr exactly when the status is not 0.
    EXPECT_EQ(err.empty(), c.status == 0) << err;
    EXPECT_EQ(platform::GetAdapterState().mode, 3);
    EXPECT_EQ(platform::GetAdapterState().columns, 80);
    // Each try changes the mode once when the mode exists, and the return to mode 3 once more:
    // every mode from 1 to 127 was tried, and no other, failure or not.
    std::uint32_t supported = 0;
    for (unsigned m = 1; m <= 127; ++m) {
      if (platform::DescribeMode(c.profile, static_cast<std::uint8_t>(m)).supported) ++supported;
    }
    // A mode that exists adds 2 and one that does not adds 1. With 20 supported modes the
    // difference would be 147.
    EXPECT_EQ(platform::VideoGeneration() - generation, 127 + supported);
  }
}

}  // namespace
