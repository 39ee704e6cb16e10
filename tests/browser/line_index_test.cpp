/*
 * Checks how a file is cut into lines and how the resulting index is navigated. Bytes reach the
 * index by a build from a file, by scanning chunks directly, or by appending to an index whose
 * file has grown; one test adds lines by hand. Builds with several threads and appended indexes
 * are compared block by block with a one-thread build, which serves as the reference. LinePosition
 * counts from the movable top line, so the top has to stand on the first line when k is meant to
 * count from the start of the file. An index built outside a BuiltIndex is freed by the test
 * itself.
 */
#include "browser/line_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "browser/line_end_scanner.h"
#include "browser/line_index_build.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "platform/memory_blocks.h"
#include "support/test_support.h"


using namespace browser;

namespace {

// Owns its index: the destructor frees the blocks when a test ends, also when an ASSERT leaves it
// early.
struct BuiltIndex {
  LineIndex index;
  std::vector<int> lengths;  // every recorded length, in order
  bool ok = false;
  ~BuiltIndex() { FreeLineIndex(index); }
};

// Builds the index of the bytes through the file path BrowseFile uses, and lists its lengths by
// walking the top line over every line.
void Build(BuiltIndex& built, const std::string& bytes, std::uint8_t split) {
  // An ASSERT here returns from Build only, not from the test. That is why ok starts false and
  // callers check it before they use the index.
  testsupport::WriteFileBytes("f.txt", bytes);
  platform::DosFile file;
  ASSERT_TRUE(platform::FileOpenRead(file, "f.txt"));
  ASSERT_TRUE(CreateLineIndex(built.index, split));
  built.ok = BuildLineIndex(built.index, file);
  platform::FileClose(file);
  if (!built.ok) return;
  for (std::int64_t i = 0; i < built.index.lines; ++i) {
    // LinePosition(index, 0) is the top line itself. On the last round MoveTop has no line to go
    // to and the top stays.
    built.lengths.push_back(LinePosition(built.index, 0).length);
    MoveTop(built.index, 1);
  }
  MoveTop(built.index, -built.index.lines);
}

struct IndexCase {
  const char* name;
  std::string bytes;
  std::uint8_t split;
  std::vector<int> lengths;
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

class LineIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::StartHeadless(); }
  testsupport::ScopedTempDir dir;
};

TEST_F(LineIndexTest, RecordsEveryLineWithTheBytesItCovers) {
  // Each length includes the terminator bytes. With split 255 a line and its pair must fit in 255
  // bytes together: 253 + 2 gives one line of 255, while 254 + 2 would be 256, so the pair becomes
  // a line of its own and the lengths are 254 and 2. With split 132 only the ordinary bytes are
  // limited: 132 + 2 gives 134, and 133 bytes are cut into 132 and 1 + 2 = 3.
  const std::vector<IndexCase> cases = {
      {"empty file", "", 255, {}},
      {"CR LF lines", "A\r\nB\r\n", 255, {3, 3}},
      // The end of the file ends the last line, with or without its terminator.
      {"no final terminator", "A\nB", 255, {2, 1}},
      {"CR LF, then a last line without one", "A\r\nBC", 255, {3, 2}},
      {"one byte", "x", 255, {1}},
      {"ends in a lone CR", "A\r", 255, {2}},
      {"CR LF CR LF", "A\r\n\r\n", 255, {3, 2}},
      {"LF CR pairs like CR LF", "A\n\rB\n\r", 255, {3, 3}},
      {"CR CR is one line end", "A\r\rB\r\n", 255, {3, 3}},
      {"LF LF ends two lines", "A\n\nB\n", 255, {2, 1, 2}},
      {"LF LF LF", "\n\n\n", 255, {1, 1, 1}},
      {"blank line of an LF file before a CR", "A\n\n\rB\n", 255, {2, 2, 2}},
      {"lone CR before text", "A\rB\r", 255, {2, 2}},
      {"300 bytes, long split", Repeat('x', 300) + "\r\n", 255, {255, 47}},
      {"300 bytes, short split", Repeat('x', 300) + "\r\n", 132, {132, 132, 38}},
      {"255 bytes: terminator pair on its own", Repeat('x', 255) + "\r\nB\r\n", 255, {255, 2, 3}},
      {"254 bytes: pair kept together", Repeat('x', 254) + "\r\nB\r\n", 255, {254, 2, 3}},
      {"253 bytes fit with their pair", Repeat('x', 253) + "\r\n", 255, {255}},
      {"254 bytes and a lone LF", Repeat('x', 254) + "\nB\n", 255, {255, 2}},
      {"255 bytes and a lone LF", Repeat('x', 255) + "\nB\n", 255, {255, 1, 2}},
      // The short split counts the line's ordinary bytes; its terminator still fits the length.
      {"131 bytes and a pair, short split", Repeat('x', 131) + "\r\n", 132, {133}},
      {"132 bytes and a pair, short split", Repeat('x', 132) + "\r\n", 132, {134}},
      {"133 bytes and a pair, short split", Repeat('x', 133) + "\r\nB\n", 132, {132, 3, 2}},
      {"132 bytes and LF LF, short split", Repeat('x', 132) + "\n\n", 132, {133, 1}},
      {"510 bytes without terminator", Repeat('x', 510), 255, {255, 255}},
      {"300 bytes without terminator, short split", Repeat('x', 300), 132, {132, 132, 36}},
      {"255 bytes without terminator", "A\n" + Repeat('x', 255), 255, {2, 255}},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltIndex built;
    Build(built, c.bytes, c.split);
    ASSERT_TRUE(built.ok);
    EXPECT_EQ(built.index.lines, static_cast<std::int64_t>(c.lengths.size()));
    EXPECT_EQ(built.lengths, c.lengths);
  }
}

// An empty file still has its first node, but no line. Groups and slots count from 1, and no
// offset is found, not even 0.
TEST_F(LineIndexTest, EmptyFileHasItsLastPositionAtTheFirstSlot) {
  BuiltIndex built;
  Build(built, "", 255);
  ASSERT_TRUE(built.ok);
  IndexPosition last = LastPosition(built.index);
  EXPECT_EQ(last.node, built.index.firstNode);
  EXPECT_EQ(last.group, 1);
  EXPECT_EQ(last.slot, 1);
  EXPECT_EQ(TopLinePosition(built.index), 0);
  EXPECT_FALSE(LocatePosition(built.index, 0).found);
}

std::string NumberedLines(int count, const char* terminator) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + terminator;
  return text;
}

TEST_F(LineIndexTest, PositionsAndLocationsAgreeWithTheFile) {
  // CR CR ends one line, so 107 lines stay 107, but LF LF adds an empty line of length 1 after
  // each and gives 214.
  for (const char* terminator : {"\r\n", "\n", "\r\r", "\n\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(terminator)));
    const std::string bytes = NumberedLines(107, terminator);
    BuiltIndex built;
    Build(built, bytes, 255);
    ASSERT_TRUE(built.ok);
    // Every line start, by LinePosition from the top and by walking the top.
    std::vector<std::int64_t> starts;
    std::int64_t offset = 0;
    for (int length : built.lengths) {
      starts.push_back(offset);
      offset += length;
    }
    EXPECT_EQ(offset, static_cast<std::int64_t>(bytes.size()));
    for (std::size_t k = 0; k < starts.size(); ++k) EXPECT_EQ(LinePosition(built.index, k).position, starts[k]);
    for (std::size_t k = 0; k < starts.size(); k += 7) {
      LineIndex& index = built.index;
      MoveTop(index, -index.lines);
      MoveTop(index, static_cast<std::int64_t>(k));
      EXPECT_EQ(TopLinePosition(index), starts[k]);
    }
    MoveTop(built.index, -built.index.lines);
    // Every byte of every line is located in that line.
    for (std::size_t k = 0; k < starts.size(); ++k) {
      for (std::int64_t at = starts[k]; at < starts[k] + built.lengths[k]; ++at) {
        LocatedLine line = LocatePosition(built.index, at);
        ASSERT_TRUE(line.found) << at;
        EXPECT_EQ(line.lineNumber, static_cast<std::int64_t>(k + 1));
        EXPECT_EQ(line.distance, at - starts[k]);
      }
    }
    EXPECT_FALSE(LocatePosition(built.index, offset).found);
  }
}

TEST_F(LineIndexTest, LocatesAnOffsetInsideTheTerminatorOfItsLine) {
  BuiltIndex built;
  Build(built, NumberedLines(10, "\r\n"), 255);
  ASSERT_TRUE(built.ok);
  std::int64_t line7 = LinePosition(built.index, 6).position;
  LocatedLine located = LocatePosition(built.index, line7 + 7);  // "line 7" then CR at +6, LF at +7
  EXPECT_TRUE(located.found);
  EXPECT_EQ(located.lineNumber, 7);
  EXPECT_EQ(located.distance, 7);
}

TEST_F(LineIndexTest, MovementStopsAtTheFirstAndLastLine) {
  BuiltIndex built;
  Build(built, NumberedLines(50, "\r\n"), 255);
  ASSERT_TRUE(built.ok);
  LineIndex& index = built.index;
  const std::int64_t first = 0;
  const std::int64_t last = LinePosition(index, 49).position;
  MoveTop(index, 4);
  MoveTop(index, -1000);
  EXPECT_EQ(TopLinePosition(index), first);
  MoveTop(index, 45);
  MoveTop(index, 1000);
  EXPECT_EQ(TopLinePosition(index), last);
  MoveTop(index, -49);
  EXPECT_EQ(TopLinePosition(index), first);
  LineSpan beyond = LinePosition(index, 100000);
  EXPECT_EQ(beyond.position, last);
  EXPECT_EQ(beyond.length, 9);  // "line 50" CR LF
}

// 52,000 lines fill one block exactly; 52,001 begin a second.
TEST_F(LineIndexTest, NavigatesAcrossAndAtTheEndOfFullBlocks) {
  // One line short of a full block, a full block, one line into the second, and two full blocks.
  // Each line is two bytes, so line k, counted from 0, starts at 2 * k.
  for (int count : {51999, 52000, 52001, 104000}) {
    SCOPED_TRACE(count);
    BuiltIndex built;
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += "x\n";
    Build(built, bytes, 255);
    ASSERT_TRUE(built.ok);
    LineIndex& index = built.index;
    ASSERT_EQ(index.lines, count);
    // The last line lies in the last node of the list, so no empty block follows even when the
    // count fills its block exactly.
    EXPECT_EQ(LastPosition(index).node->next, nullptr);
    MoveTop(index, 1'000'000);
    EXPECT_EQ(TopLinePosition(index), 2 * (count - 1));
    EXPECT_EQ(LinePosition(index, 5).position, 2 * (count - 1));
    MoveTop(index, -1);
    EXPECT_EQ(TopLinePosition(index), 2 * (count - 2));
    MoveTop(index, -1'000'000);
    EXPECT_EQ(TopLinePosition(index), 0);
    // The LF of the last line, the last byte in the file; 2 * count below is the first offset past
    // it.
    LocatedLine located = LocatePosition(index, 2 * (count - 1) + 1);
    ASSERT_TRUE(located.found);
    EXPECT_EQ(located.lineNumber, count);
    EXPECT_FALSE(LocatePosition(index, 2 * count).found);
    for (std::int64_t k : {51998, 51999, 52000, 52001}) {
      if (k >= count) continue;
      EXPECT_EQ(LinePosition(index, k).position, 2 * k);
      EXPECT_EQ(LocatePosition(index, 2 * k).lineNumber, k + 1);
    }
  }
}

// Lines are the same whatever the chunks the scan is fed, so larger reads change nothing.
TEST_F(LineIndexTest, ChunkingOfTheScanDoesNotChangeTheIndex) {
  std::mt19937 random(7);
  const char alphabet[] = {'\r', '\n', 'a', 'b', 'c', 'd'};
  for (int round = 0; round < 30; ++round) {
    std::string bytes;
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_int_distribution<int> runLength(0, 300);
    if (round % 3 == 2) {
      // Lines as text files have them, CR LF or LF, some near the longest length, and now and
      // then a lone CR.
      while (bytes.size() < 20000) {
        // Two picks in six give 250 to 255 bytes, around the longest length; the others give 0 to
        // 89.
        bytes += std::string(static_cast<std::size_t>(pick(random) < 2 ? 250 + pick(random) : runLength(random) % 90), 'x');
        int end = pick(random);
        bytes += end < 3 ? "\r\n" : end < 5 ? "\n" : (runLength(random) < 10 ? "\r" : "\n\n");
      }
    } else {
      // Raw mixes: a third of the picks add a single CR or LF, the others a run of x. Runs have at
      // most 4 bytes in rounds 0, 3, 6 and so on, which crowds the line ends, and at most 299 in
      // rounds 1, 4, 7 and so on.
      while (bytes.size() < 4000) {
        if (pick(random) < 2) bytes += alphabet[pick(random) % 2];
        else bytes += std::string(static_cast<std::size_t>(runLength(random) % (round % 3 ? 300 : 5)), 'x');
      }
    }
    for (std::uint8_t split : {std::uint8_t{255}, std::uint8_t{132}}) {
      std::vector<std::vector<int>> results;
      // Chunks of one byte put a border inside every pair; the last size feeds all bytes in one
      // call.
      for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4095}, std::size_t{6144}, bytes.size()}) {
        LineIndex index;
        ASSERT_TRUE(CreateLineIndex(index, split));
        // One LineScan goes through all the calls of a file, since a line or a pair can begin in
        // one chunk and end in the next.
        LineScan scan;
        for (std::size_t at = 0; at < bytes.size(); at += chunk)
          ScanBytes(index, scan, reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                    std::min(chunk, bytes.size() - at));
        // The end of the bytes ends the last line too, so the lengths are read only after this.
        ASSERT_TRUE(FinishLineScan(index, scan));
        std::vector<int> lengths;
        std::int64_t covered = 0;
        for (std::int64_t i = 0; i < index.lines; ++i) {
          LineSpan span = LinePosition(index, 0);
          EXPECT_EQ(span.position, covered);
          EXPECT_GE(span.length, 1);
          // At split 132 a line may reach 132 + 2 = 134 bytes; at 255 the pair gets no extra room.
          EXPECT_LE(span.length, std::min(255, split + 2));
          covered += span.length;
          lengths.push_back(span.length);
          MoveTop(index, 1);
        }
        EXPECT_EQ(covered, static_cast<std::int64_t>(bytes.size()));
        FreeLineIndex(index);
        results.push_back(lengths);
      }
      for (const auto& r : results) EXPECT_EQ(r, results.front());
    }
  }
}

// The index built from chunks scanned on several threads is the one the scan in order gives,
// entry by entry: every block's bytes, the number of blocks, the lines and the last position.
void ExpectSameIndex(const LineIndex& inOrder, const LineIndex& chunked) {
  EXPECT_EQ(chunked.lines, inOrder.lines);
  EXPECT_EQ(chunked.lastGroup, inOrder.lastGroup);
  EXPECT_EQ(chunked.lastSlot, inOrder.lastSlot);
  const IndexNode* a = inOrder.firstNode;
  const IndexNode* b = chunked.firstNode;
  int block = 0;
  for (; a && b; a = a->next, b = b->next, ++block) {
    EXPECT_EQ(a == inOrder.lastNode, b == chunked.lastNode) << "block " << block;
    for (int g = 0; g < GroupsPerBlock; ++g) {
      const LineGroup& x = a->block->groups[g];
      const LineGroup& y = b->block->groups[g];
      // Compares whole groups as bytes, so what lies after the last line counts too and must be
      // the same in both.
      if (std::memcmp(&x, &y, sizeof x) == 0) continue;
      ADD_FAILURE() << "block " << block << ", group " << g + 1 << ": start " << y.start << " instead of " << x.start;
      return;
    }
  }
  EXPECT_EQ(a == nullptr, b == nullptr) << "the chunked index has " << (b ? "more" : "fewer") << " blocks";
}

// The plan holds the number of threads, the chunk size and the read size, in that order. The
// caller frees the index.
void BuildWith(LineIndex& index, const std::string& name, std::uint8_t split, const LineScanPlan& plan) {
  platform::DosFile file;
  ASSERT_TRUE(platform::FileOpenRead(file, name));
  ASSERT_TRUE(CreateLineIndex(index, split));
  ASSERT_TRUE(BuildLineIndex(index, file, plan));
  platform::FileClose(file);
}

TEST_F(LineIndexTest, ChunksScannedAtOnceJoinIntoTheIndexOfTheScanInOrder) {
  std::mt19937 random(17);
  auto text = [&random](std::size_t n) {
    std::string t;
    while (t.size() < n) t += static_cast<char>('a' + random() % 26);
    return t;
  };
  std::string mixed;
  while (mixed.size() < 12000) {
    static const char* const ends[] = {"\r\n", "\n\r", "\r\r", "\n\n", "\r", "\n", "\r\n\r\n", "\n\n\n"};
    mixed += text(random() % 4 == 0 ? 250 + random() % 10 : random() % 40);
    mixed += ends[random() % 8];
  }
  std::string manyLines;  // more than one block of lines
  // Each piece is one line, of 1, 4 or 3 bytes, so 120,000 of them fill two blocks of 52,000 and
  // part of a third.
  for (int i = 0; i < 120000; ++i) manyLines += i % 7 == 0 ? "\n" : i % 5 == 0 ? "ab\n\r" : "x\r\n";
  const struct {
    const char* name;
    std::string bytes;
    // Chunk sizes that put borders inside lines, between the two bytes of a pair and, for the huge
    // lines, into stretches with no line end at all.
    std::vector<std::size_t> chunks;
  } cases[] = {
      {"CR LF lines", NumberedLines(150, "\r\n"), {2, 5, 11, 64}},
      {"pairs of every kind", NumberedLines(60, "\n\r") + NumberedLines(60, "\r\r") + NumberedLines(60, "\n\n"),
       {1, 3, 4, 13}},
      {"empty lines only", std::string(500, '\n') + std::string(300, '\r') + "\r\n\r\n\n\r", {1, 2, 3, 9}},
      {"no terminator at the end", NumberedLines(100, "\r\n") + "tail without end", {2, 5, 16, 999}},
      {"ends in a lone CR", NumberedLines(100, "\n") + "last\r", {3, 7}},
      {"one huge line", text(5000) + "\r\n" + "after\r\n", {3, 7, 100, 256, 1000}},
      {"one huge line without end", text(3000), {2, 7, 100}},
      {"lines near the longest length", Repeat('x', 254) + "\r\n" + Repeat('y', 255) + "\n\n" + Repeat('z', 253) +
                                            "\r\r" + Repeat('w', 600) + "\n",
       {1, 3, 127, 255, 256}},
      {"a mixture", mixed, {5, 13, 97, 256, 4096}},
      {"more than a block of lines", manyLines, {1000, 4096, 65536}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFileBytes("f.txt", c.bytes);
    for (std::uint8_t split : {std::uint8_t{255}, std::uint8_t{132}}) {
      LineIndex inOrder;
      BuildWith(inOrder, "f.txt", split, LineScanPlan{1, 0, 6144});
      int build = 0;
      for (std::size_t chunk : c.chunks) {
        for (std::size_t read : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
          // Reads of a few bytes, for the edges of reads inside chunks, on small files only.
          if (read < 16 && c.bytes.size() > (read == 1 ? 2000u : 20000u)) continue;
          // Counts only the builds that are run, so they alternate between 2 and 5 threads.
          const int threads = ++build % 2 ? 2 : 5;
          SCOPED_TRACE("split " + std::to_string(split) + ", chunks of " + std::to_string(chunk) + ", reads of " +
                       std::to_string(read) + ", threads " + std::to_string(threads));
          LineIndex chunked;
          BuildWith(chunked, "f.txt", split, LineScanPlan{threads, chunk, read});
          ExpectSameIndex(inOrder, chunked);
          FreeLineIndex(chunked);
        }
      }
      FreeLineIndex(inOrder);
    }
  }
}

// A file that grows while it is followed: its index brought up to date from the old last line on
// is the index a build of the grown file gives, whatever the old end cut.
struct GrowthCase {
  const char* name;
  std::string before, added;
};

FileGrowth GrowAndAppend(LineIndex& index, const std::string& name, const std::string& bytes) {
  platform::DosFile file;
  // EXPECT and not ASSERT, because an ASSERT can't return from a function that gives back a value.
  // The file is opened before it is rewritten, so the handle is the one that sees it grow.
  EXPECT_TRUE(platform::FileOpenRead(file, name));
  testsupport::WriteFileBytes(name, bytes);  // the same file, rewritten in place
  const FileGrowth growth = AppendNewLines(index, file);
  platform::FileClose(file);
  return growth;
}

TEST_F(LineIndexTest, LinesAppendedToTheIndexAreThoseOfABuildOfTheGrownFile) {
  std::string lines51999, lines52000;
  for (int i = 0; i < 51999; ++i) lines51999 += "x\n";
  lines52000 = lines51999 + "x\n";
  // The added bytes can change how the old last line is cut. At split 255, 254 bytes and a CR make
  // one line of 255; once the LF arrives, the pair no longer fits and the lines are 254, 2 and 2.
  // After A LF, another LF leaves the old line alone and makes an empty one.
  const std::vector<GrowthCase> cases = {
      {"from nothing", "", "A\r\nB"},
      {"after a whole line", "A\r\nB\r\n", "C\r\n"},
      {"in the middle of a line", "line 1\r\nline 2\r\npart", "ial\r\nline 4\r\n"},
      {"between CR and LF", "A\r\nB\r", "\nC\r\n"},
      {"between LF and CR", "A\nB\n", "\rC\n"},
      {"after an LF, another LF", "A\n", "\nB\n"},
      {"after a CR, another CR", "A\r", "\rB"},
      {"after a lone CR, text", "A\r", "B\r\n"},
      {"between CR and LF of a line at the longest length", Repeat('x', 254) + "\r", "\nB\n"},
      {"inside a line the split cuts", Repeat('x', 200), Repeat('y', 200) + "\r\n"},
      {"right at a split", Repeat('x', 255), "y\r\n"},
      {"at the end of a group", NumberedLines(20, "\r\n"), "next\r\n"},
      {"a line before a block is full", lines51999, "y\r\nz\r\n"},
      {"with a block full", lines52000, "y\n"},
      {"in the middle of a line that ends a full block", lines51999 + "x", "\ny\n"},
  };
  for (const GrowthCase& c : cases) {
    for (std::uint8_t split : {std::uint8_t{255}, std::uint8_t{132}}) {
      SCOPED_TRACE(std::string(c.name) + ", split " + std::to_string(split));
      testsupport::WriteFileBytes("grown.txt", c.before + c.added);
      LineIndex expected;
      BuildWith(expected, "grown.txt", split, LineScanPlan{1, 0, 6144});
      testsupport::WriteFileBytes("f.txt", c.before);
      LineIndex index;
      BuildWith(index, "f.txt", split, LineScanPlan{1, 0, 6144});
      EXPECT_EQ(GrowAndAppend(index, "f.txt", c.before + c.added), FileGrowth::Grown);
      ExpectSameIndex(expected, index);
      // nextStart is where the next line would begin, which is the file size once everything is
      // indexed.
      EXPECT_EQ(index.nextStart, static_cast<std::int64_t>(c.before.size() + c.added.size()));
      FreeLineIndex(index);
      FreeLineIndex(expected);
    }
  }
}

// A capture written a few bytes at a time, looked at after every write.
TEST_F(LineIndexTest, AFileGrowingAFewBytesAtATimeKeepsTheIndexOfAWholeBuild) {
  std::mt19937 random(29);
  static const char* const pieces[] = {"\r\n", "\n\r", "\r", "\n", "abc", "line of text", "x"};
  std::string bytes;
  while (bytes.size() < 3000) {
    bytes += pieces[random() % 7];
    // About one piece in forty is followed by 250 to 269 bytes, so lines also grow past the long
    // split.
    if (random() % 40 == 0) bytes += Repeat('w', 250 + random() % 20);
  }
  for (std::uint8_t split : {std::uint8_t{255}, std::uint8_t{132}}) {
    SCOPED_TRACE(split);
    testsupport::WriteFileBytes("f.txt", "");
    LineIndex index;
    BuildWith(index, "f.txt", split, LineScanPlan{1, 0, 6144});
    for (std::size_t end = 0; end < bytes.size();) {
      // Adds 1 to 9 bytes, so the file grows on each round and Unchanged would be an error.
      end = std::min(bytes.size(), end + 1 + random() % 9);
      SCOPED_TRACE(end);
      ASSERT_EQ(GrowAndAppend(index, "f.txt", bytes.substr(0, end)), FileGrowth::Grown);
      LineIndex expected;
      BuildWith(expected, "f.txt", split, LineScanPlan{1, 0, 6144});
      ExpectSameIndex(expected, index);
      FreeLineIndex(expected);
      // The index is carried from round to round, so one failure could show again on each later
      // round.
      if (testing::Test::HasFailure()) break;
    }
    FreeLineIndex(index);
  }
}

TEST_F(LineIndexTest, AppendingKeepsTheTopLineAndTellsAFileThatDidNotGrow) {
  const std::string before = NumberedLines(30, "\r\n");
  testsupport::WriteFileBytes("f.txt", before);
  LineIndex index;
  BuildWith(index, "f.txt", 255, LineScanPlan{1, 0, 6144});
  MoveTop(index, 29);  // the last line
  const std::int64_t top = TopLinePosition(index);
  EXPECT_EQ(GrowAndAppend(index, "f.txt", before), FileGrowth::Unchanged);
  EXPECT_EQ(GrowAndAppend(index, "f.txt", before + "line 31\r\n"), FileGrowth::Grown);
  EXPECT_EQ(index.lines, 31);
  EXPECT_EQ(TopLinePosition(index), top);
  MoveTop(index, 1);
  EXPECT_EQ(LinePosition(index, 0).length, 9);
  EXPECT_EQ(GrowAndAppend(index, "f.txt", "line 1\r\n"), FileGrowth::Shrank);
  FreeLineIndex(index);
}

// Only the bytes from the last line on are read: lines before it stay as they were indexed,
// even where the file now holds something else.
TEST_F(LineIndexTest, AppendingReadsTheFileFromItsLastLineOnly) {
  testsupport::WriteFileBytes("f.txt", "A\r\nB\r\n");
  LineIndex index;
  BuildWith(index, "f.txt", 255, LineScanPlan{1, 0, 6144});
  // The old last line starts at offset 3, and from there the new bytes read B CR LF C CR LF. A
  // full build would see xyzB as the first line and give lengths 6 and 3; the append keeps 3 for
  // the first line.
  EXPECT_EQ(GrowAndAppend(index, "f.txt", "xyzB\r\nC\r\n"), FileGrowth::Grown);
  std::vector<int> lengths;
  for (std::int64_t k = 0; k < index.lines; ++k) lengths.push_back(LinePosition(index, k).length);
  EXPECT_EQ(lengths, (std::vector<int>{3, 3, 3}));
  FreeLineIndex(index);
}

TEST_F(LineIndexTest, AppendingThatRunsOutOfMemoryKeepsTheLinesRecordedUntilThen) {
  std::string bytes;
  for (int i = 0; i < 51990; ++i) bytes += "x\n";
  testsupport::WriteFileBytes("f.txt", bytes);
  platform::SetMemoryCapacity(100'000);  // one block and its node
  LineIndex index;
  BuildWith(index, "f.txt", 255, LineScanPlan{1, 0, 6144});
  for (int i = 0; i < 20; ++i) bytes += "y\n";
  EXPECT_EQ(GrowAndAppend(index, "f.txt", bytes), FileGrowth::NoMemory);
  // Ten of the twenty new lines fill the block up to 52,000; the eleventh would need a second
  // block.
  EXPECT_EQ(index.lines, 52000);
  EXPECT_EQ(LastPosition(index).node->next, nullptr);
  MoveTop(index, 1'000'000);
  EXPECT_EQ(TopLinePosition(index), 2 * 51999);
  FreeLineIndex(index);
  EXPECT_EQ(platform::MemoryInUse(), 0u);
}

// Offsets beyond 4 GiB survive in the group starts and every result.
TEST_F(LineIndexTest, KeepsOffsetsBeyondFourGigabytes) {
  LineIndex index;
  ASSERT_TRUE(CreateLineIndex(index, 255));
  const std::int64_t far = 5'000'000'000;
  // Set before the first line is added, so that line starts at 5,000,000,000 without a file of
  // that size.
  index.nextStart = far;
  ASSERT_TRUE(AddLine(index, 10));  // a first line starting at 5e9 stands for all before it
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(AddLine(index, 100));
  LineScan scan;
  ASSERT_TRUE(FinishLineScan(index, scan));
  EXPECT_EQ(TopLinePosition(index), far);
  EXPECT_EQ(LinePosition(index, 25).position, far + 10 + 24 * 100);
  LocatedLine located = LocatePosition(index, far + 10 + 24 * 100 + 5);
  EXPECT_TRUE(located.found);
  EXPECT_EQ(located.lineNumber, 26);
  EXPECT_EQ(located.distance, 5);
  FreeLineIndex(index);
}

TEST_F(LineIndexTest, RunningOutOfMemoryFreesTheIndexAndSaysSo) {
  std::string bytes;
  for (int i = 0; i < 60000; ++i) bytes += "x\n";
  testsupport::WriteFileBytes("f.txt", bytes);
  // 60,000 lines need a second block, so both the scan in order and the one with three threads run
  // out.
  for (const LineScanPlan& plan : {LineScanPlan{1, 0, 6144}, LineScanPlan{3, 1000, 256}}) {
    SCOPED_TRACE(plan.threads);
    // Room for the first block and its node, not for a second block.
    platform::SetMemoryCapacity(100'000);
    // Cleared so that the message of the first round can't satisfy the second.
    platform::ClearConsoleTranscript();
    platform::DosFile file;
    ASSERT_TRUE(platform::FileOpenRead(file, "f.txt"));
    LineIndex index;
    ASSERT_TRUE(CreateLineIndex(index, 255));
    // The count runs on through the test, so only the difference shows that the bell rang once.
    std::uint32_t bells = platform::BellCount();
    EXPECT_FALSE(BuildLineIndex(index, file, plan));
    platform::FileClose(file);
    // The failed build has freed the index itself, the block from CreateLineIndex included, so the
    // test does not free it.
    EXPECT_EQ(index.firstNode, nullptr);
    EXPECT_EQ(platform::MemoryInUse(), 0u);
    EXPECT_EQ(platform::BellCount(), bells + 1);
    EXPECT_NE(platform::ConsoleTranscript().find("Not enough memory."), std::string::npos);
  }

  // Too little for even the first block, so creating the index already fails and must leave
  // nothing allocated.
  platform::SetMemoryCapacity(1000);
  LineIndex index;
  EXPECT_FALSE(CreateLineIndex(index, 255));
  EXPECT_EQ(platform::MemoryInUse(), 0u);
}

}  // namespace
