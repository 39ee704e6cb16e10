// A trace read once through the stream's window: its lines start where the browser's index of
// the whole file starts them, across every window boundary, and where grep -n counts them; a
// conversion reading through it gets the file's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "browser/browser_variant.h"
#include "browser/line_index.h"
#include "browser/line_index_build.h"
#include "decoding/conversion.h"
#include "platform/dos_files.h"
#include "quillet/trace_stream.h"
#include "support/test_support.h"

namespace {

// Runs of characters of any length (past the browser's rows and the 255 of a length byte),
// every pairing of CR and LF, control bytes.
std::string AwkwardBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  const char* ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r", "\n\n", "\r\n\r\n", "\x01"};
  std::string bytes;
  while (bytes.size() < size) {
    const std::size_t run = random() % 4 == 0 ? random() % 700 : random() % 60;
    bytes.append(run, static_cast<char>('a' + random() % 26));
    bytes += ends[random() % 8];
  }
  bytes.resize(size);
  return bytes;
}

// Where each line starts, as the browser's index of the whole file has them.
std::vector<std::int64_t> IndexedStarts(const std::string& name) {
  platform::DosFile file;
  EXPECT_TRUE(platform::FileOpenRead(file, name));
  browser::LineIndex index;
  EXPECT_TRUE(browser::CreateLineIndex(index, browser::QuilletVariant.lineSplitLength));
  EXPECT_TRUE(browser::BuildLineIndex(index, file));
  platform::FileClose(file);
  std::vector<std::int64_t> starts;
  browser::SetTopPosition(index, {index.firstNode, 1, 1});
  for (std::int64_t line = 1; line <= index.lines; ++line) {
    if (line > 1) browser::MoveTop(index, 1);
    starts.push_back(browser::TopLinePosition(index));
  }
  browser::FreeLineIndex(index);
  return starts;
}

TEST(TraceStream, LinesStartWhereTheBrowsersIndexStartsThem) {
  testsupport::ScopedTempDir dir;
  // Sizes about the window's 64 KB, so that a line end, a pair or a long run is cut by it.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65537}, std::size_t{300'000}}) {
    for (unsigned seed : {1u, 2u}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, seed " + std::to_string(seed));
      const std::string bytes = AwkwardBytes(size, seed);
      testsupport::WriteFileBytes("t.txt", bytes);
      platform::DosFile file;
      ASSERT_TRUE(platform::FileOpenRead(file, "t.txt"));
      TraceStream stream(file, -1, TraceStream::Lines::Browser);
      std::vector<std::int64_t> starts;
      for (std::int64_t start = 0; stream.NextLine(start);) {
        starts.push_back(start);
        stream.Release(start);
      }
      platform::FileClose(file);
      EXPECT_EQ(starts, IndexedStarts("t.txt"));
      EXPECT_EQ(stream.LinesSeen(), static_cast<std::int64_t>(starts.size()));
      EXPECT_FALSE(stream.EndedShort());
    }
  }
}

TEST(TraceStream, LineFeedLinesAreCountedAsGrepCountsThem) {
  testsupport::ScopedTempDir dir;
  const std::string bytes = AwkwardBytes(200'000, 3) + "\nlast";
  testsupport::WriteFileBytes("t.txt", bytes);
  std::vector<std::int64_t> starts = {0};
  for (std::size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos;) starts.push_back(static_cast<std::int64_t>(++at));
  const auto count = static_cast<std::int64_t>(starts.size());
  for (std::int64_t line : {std::int64_t{1}, std::int64_t{2}, count / 2, count, count + 1}) {
    SCOPED_TRACE("line " + std::to_string(line));
    platform::DosFile file;
    ASSERT_TRUE(platform::FileOpenRead(file, "t.txt"));
    TraceStream stream(file, -1, TraceStream::Lines::LineFeeds);
    std::int64_t lines = 0;
    const std::int64_t start = stream.LineFeedLineStart(line, lines);
    platform::FileClose(file);
    if (line <= count) {
      EXPECT_EQ(start, starts[static_cast<std::size_t>(line - 1)]);
    } else {
      EXPECT_EQ(start, -1);
      EXPECT_EQ(lines, count);
    }
  }
}

// A conversion reads lines through the stream as it reads them from the file held open; fewer
// bytes than the measured length are a trace that became shorter.
TEST(TraceStream, AConversionReadsTheFilesBytesThroughIt) {
  testsupport::ScopedTempDir dir;
  const std::string bytes = AwkwardBytes(150'000, 4);
  testsupport::WriteFileBytes("t.txt", bytes);
  const std::vector<std::int64_t> starts = IndexedStarts("t.txt");
  for (std::int64_t length : {static_cast<std::int64_t>(bytes.size()), static_cast<std::int64_t>(bytes.size()) + 10}) {
    SCOPED_TRACE("measured length " + std::to_string(length));
    auto streamed = std::make_unique<decoding::Conversion>();
    auto held = std::make_unique<decoding::Conversion>();
    held->trace.fileName = "t.txt";
    ASSERT_TRUE(decoding::HoldTraceFileOpen(held->trace, length));
    platform::DosFile file;
    ASSERT_TRUE(platform::FileOpenRead(file, "t.txt"));
    TraceStream stream(file, -1, TraceStream::Lines::Browser);
    decoding::HoldTraceBytes(streamed->trace, length, &stream);
    std::size_t k = 0;
    for (std::int64_t start = 0; stream.NextLine(start); ++k) {
      ASSERT_LT(k, starts.size());
      ASSERT_EQ(start, starts[k]);
      std::int64_t a = start, b = start;
      toolkit::ShortString lineA, lineB;
      ASSERT_TRUE(decoding::ReadTraceLine(*streamed, a, lineA));
      ASSERT_TRUE(decoding::ReadTraceLine(*held, b, lineB));
      ASSERT_EQ(a, b) << "line " << k + 1;
      ASSERT_EQ(lineA.view(), lineB.view()) << "line " << k + 1;
      stream.Release(start);
    }
    EXPECT_EQ(k, starts.size());
    EXPECT_EQ(decoding::HeldTraceBecameShorter(streamed->trace), decoding::HeldTraceBecameShorter(held->trace));
    EXPECT_EQ(decoding::HeldTraceBecameShorter(streamed->trace), length > static_cast<std::int64_t>(bytes.size()));
    decoding::ReleaseTraceFile(streamed->trace);
    decoding::ReleaseTraceFile(held->trace);
    platform::FileClose(file);
  }
}

}  // namespace
