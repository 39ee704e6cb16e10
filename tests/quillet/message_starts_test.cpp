// Where N and B step to: the messages' start lines, the same lines --decode --all converts.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "browser/browser_variant.h"
#include "browser/line_index.h"
#include "browser/line_index_build.h"
#include "platform/dos_files.h"
#include "quillet/message_starts.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const fs::path SampleDir = fs::path(QUILLET_BIN_DIR).parent_path() / "samples";

// The sample's trace and some lines that are easy to take for start lines: a long data line
// (the reader takes it in pieces of 255 bytes, the index in pieces of 132), a header line with
// message number 0 (its user buffer line is taken by none), MBID continuation lines that read
// as header lines, and a start line without a line end at the end of the file.
std::string TrickyTrace() {
  std::string trace = testsupport::ReadFileBytes((SampleDir / "trace.txt").string());
  trace += "    6 LONG      LTG-01-02 CP-000001 6400 0010 0003 0004A000  ....\r\nDATA =";
  for (int i = 0; i < 100; ++i) trace += " 1F";
  trace += "\r\n    0 ZERO      LTG-01-02 CP-000001 0600 0010 .... 0004A000  0002\r\nUBUF = 01 02\r\n";
  trace += "MBID 0021 = 0102\r\n0001 0002\r\n0003 0004\r\n\r\nMBID_0072";
  return trace;
}

// The line numbers (as the browser counts them) of those positions.
std::vector<std::int64_t> LineNumbers(const std::vector<std::int64_t>& positions) {
  browser::LineIndex index;
  EXPECT_TRUE(browser::CreateLineIndex(index, browser::QuilletVariant.lineSplitLength));
  platform::DosFile file;
  EXPECT_TRUE(platform::FileOpenRead(file, "trace.txt"));
  EXPECT_TRUE(browser::BuildLineIndex(index, file));
  platform::FileClose(file);
  std::vector<std::int64_t> numbers;
  for (const std::int64_t position : positions) {
    const browser::LocatedLine line = browser::LocatePosition(index, position);
    if (!line.found) numbers.push_back(index.lines + 1);  // the last line, without a line end
    else if (line.distance != 0) numbers.push_back(-1);  // no line starts there
    else numbers.push_back(line.lineNumber);
  }
  browser::FreeLineIndex(index);
  return numbers;
}

TEST(MessageStarts, AreTheLinesDecodeAllConverts) {
  testsupport::ScopedTempDir dir;
  for (const auto& entry : fs::directory_iterator(SampleDir))
    if (entry.path().filename() != "trace.txt") fs::copy_file(entry.path(), fs::path(dir.path) / entry.path().filename());
  testsupport::WriteFileBytes("trace.txt", TrickyTrace());

  const testsupport::CommandResult all =
      testsupport::RunCommand(testsupport::ProgramPath("quillet") + " --decode --all trace.txt");
  std::vector<std::int64_t> converted;
  const std::regex heading("=== line ([0-9]+) ===");
  for (std::sregex_iterator it(all.out.begin(), all.out.end(), heading), end; it != end; ++it)
    converted.push_back(std::stoll((*it)[1].str()));
  ASSERT_EQ(converted, (std::vector<std::int64_t>{3, 7, 11, 14, 18, 21, 25, 28, 32, 34, 38})) << all.out << all.err;

  decoding::Conversion conversion;
  EXPECT_EQ(LineNumbers(FindMessageStarts(conversion, "trace.txt")), converted);
}

TEST(MessageStarts, StepForwardAndBackFromAnyLineAndFollowTheFile) {
  testsupport::ScopedTempDir dir;
  // Lines at 0, 3 (a message), 12 (its data) and 23 (a message).
  testsupport::WriteFileBytes("trace.txt", "x\r\n    1 A\r\nDATA = 01\r\n    2 B\r\n");
  TraceMessageStarts starts;
  struct Case {
    std::int64_t from;
    bool forward;
    std::int64_t step;
  } cases[] = {
      {0, true, 3},   {3, true, 23},  {5, true, 23},  {12, true, 23}, {23, true, -1}, {40, true, -1},
      {0, false, -1}, {3, false, -1}, {12, false, 3}, {23, false, 3}, {40, false, 23},
  };
  for (const Case& c : cases)
    EXPECT_EQ(starts.Step("trace.txt", c.from, c.forward), c.step) << c.from << (c.forward ? " forward" : " back");

  // A trace that grew has its new messages found; one that is gone has none.
  testsupport::WriteFileBytes("trace.txt", "x\r\n    1 A\r\nDATA = 01\r\n    2 B\r\n    3 C\r\n");
  EXPECT_EQ(starts.Step("trace.txt", 23, true), 32);
  fs::remove("trace.txt");
  EXPECT_EQ(starts.Step("trace.txt", 0, true), -1);
}

}  // namespace
