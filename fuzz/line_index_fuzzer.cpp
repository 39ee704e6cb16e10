// The line index scan: fed in chunks of any size at any buffer offset, through the file build
// the browser uses, and appended to as the file grows, it must give the index that 6144-byte
// reads give, and that index must cover the bytes it says it covers.
//
// Input: the bytes of the file, then (taken from the end) the split length, a repeat count for
// the bytes, the chunk sizes, a buffer offset and an optional memory limit.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "browser/line_end_scanner.h"
#include "browser/line_index.h"
#include "browser/line_index_build.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_files.h"
#include "platform/memory_blocks.h"


using namespace browser;

namespace {

constexpr std::size_t ReferenceRead = 6144;
constexpr std::size_t LargestFile = 300'000;   // more than a block of lines and a 256 KiB read

bool IsEnd(std::uint8_t b) { return b == 13 || b == 10; }

// Everything the index records, walked from its first node.
struct IndexContents {
  std::int64_t lines = 0;
  std::int16_t lastGroup = 0, lastSlot = 0;
  int nodes = 0;
  std::vector<std::uint8_t> lengths;
  std::vector<std::int64_t> groupStarts;
  bool operator==(const IndexContents&) const = default;
};

// The checks are left out of the coverage, which is for the code under test.
[[clang::no_sanitize("coverage")]] IndexContents ContentsOf(const LineIndex& index) {
  IndexContents c;
  c.lines = index.lines;
  c.lastGroup = index.lastGroup;
  c.lastSlot = index.lastSlot;
  for (const IndexNode* node = index.firstNode; node; node = node->next) {
    ++c.nodes;
    FUZZ_CHECK(node->block != nullptr);
    FUZZ_CHECK(node->next || node == index.lastNode);
    const int groups = node->next ? GroupsPerBlock : index.lastGroup;
    for (int g = 1; g <= groups && std::int64_t(c.lengths.size()) < index.lines; ++g) {
      const LineGroup& group = node->block->groups[g - 1];
      const std::int64_t start = group.start;   // packed: not to be bound by reference
      c.groupStarts.push_back(start);
      const int slots = (!node->next && g == index.lastGroup) ? index.lastSlot : LinesPerGroup;
      for (int s = 1; s <= slots && std::int64_t(c.lengths.size()) < index.lines; ++s)
        c.lengths.push_back(group.length[s - 1]);
    }
  }
  FUZZ_CHECK(std::int64_t(c.lengths.size()) == index.lines);
  return c;
}

// Scans the bytes handed over in chunks of the given sizes, each in a buffer of its own that
// ends where the chunk ends, so that a read past it is reported.
IndexContents ScanInChunks(const std::string& bytes, std::uint8_t split, const std::vector<std::size_t>& sizes,
                           std::size_t offset) {
  LineIndex index;
  FUZZ_CHECK(CreateLineIndex(index, split));
  LineScan scan;
  std::size_t at = 0;
  for (std::size_t k = 0; at < bytes.size(); ++k) {
    const std::size_t n = std::min(sizes[k % sizes.size()], bytes.size() - at);
    std::vector<std::uint8_t> buffer(offset + n);
    std::copy_n(bytes.data() + at, n, buffer.data() + offset);
    ScanBytes(index, scan, buffer.data() + offset, n);
    FUZZ_CHECK(!scan.failed);
    at += n;
  }
  FUZZ_CHECK(FinishLineScan(index, scan));
  IndexContents contents = ContentsOf(index);
  FreeLineIndex(index);
  return contents;
}

// Builds the index of the file as the browser does; false, with nothing held, when the build
// failed.
bool BuildFromFile(const std::string& path, std::uint8_t split, LineIndex& index) {
  platform::DosFile file;
  FUZZ_CHECK(platform::FileOpenRead(file, path));
  bool ok = CreateLineIndex(index, split);
  if (ok) {
    ok = BuildLineIndex(index, file);
    if (!ok) FUZZ_CHECK(index.firstNode == nullptr);
  }
  platform::FileClose(file);
  return ok;
}

// The index covers the file's bytes line by line, to the last one: group starts are the sums of
// the lengths before them, a line holds no line end except one or two at its end, and a line
// without one is a split piece or the last line.
[[clang::no_sanitize("coverage")]] void CheckCovers(const IndexContents& c, const std::string& bytes, std::uint8_t split) {
  const std::size_t splitLength = std::max<std::uint8_t>(split, 2);
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < c.lengths.size(); ++i) {
    if (i % LinesPerGroup == 0) FUZZ_CHECK(c.groupStarts[i / LinesPerGroup] == offset);
    const std::size_t length = c.lengths[i];
    FUZZ_CHECK(length >= 1);
    FUZZ_CHECK(offset + std::int64_t(length) <= std::int64_t(bytes.size()));
    const auto* line = reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset;
    std::size_t ends = 0;
    while (ends < 2 && ends < length && IsEnd(line[length - 1 - ends])) ++ends;
    for (std::size_t k = 0; k + ends < length; ++k) FUZZ_CHECK(!IsEnd(line[k]));
    FUZZ_CHECK(length - ends <= splitLength);
    const bool last = i + 1 == c.lengths.size();
    if (ends == 0 && !last) FUZZ_CHECK(length == splitLength || (length == 254 && splitLength == 255));
    offset += std::int64_t(length);
  }
  FUZZ_CHECK(offset == std::int64_t(bytes.size()));
}

// Navigation over the index agrees with the recorded lengths.
void CheckNavigation(const IndexContents& c, LineIndex& index, const std::vector<std::int64_t>& probes) {
  std::vector<std::int64_t> starts(c.lengths.size() + 1, 0);
  for (std::size_t i = 0; i < c.lengths.size(); ++i) starts[i + 1] = starts[i] + c.lengths[i];
  const std::int64_t lines = std::int64_t(c.lengths.size());
  for (std::int64_t probe : probes) {
    // The line that holds an offset, or none beyond the last line.
    const LocatedLine located = LocatePosition(index, probe);
    const auto after = std::upper_bound(starts.begin() + 1, starts.end(), probe);
    if (probe < 0 || after == starts.end()) {
      FUZZ_CHECK(!located.found);
    } else {
      const std::int64_t line = after - starts.begin();   // 1-based
      FUZZ_CHECK(located.found);
      FUZZ_CHECK(located.lineNumber == line);
      FUZZ_CHECK(located.distance == probe - starts[std::size_t(line - 1)]);
    }
    // Moving the top line by any amount stops at the first and the last line.
    if (lines == 0) continue;
    const std::int64_t top = std::clamp<std::int64_t>(probe % (lines + 3), 0, lines - 1);
    MoveTop(index, -lines - 5);
    MoveTop(index, probe % (lines + 3));
    FUZZ_CHECK(TopLinePosition(index) == starts[std::size_t(top)]);
    const std::int64_t below = std::min<std::int64_t>(top + 7, lines - 1);
    const LineSpan span = LinePosition(index, 7);
    FUZZ_CHECK(span.position == starts[std::size_t(below)]);
    FUZZ_CHECK(span.length == c.lengths[std::size_t(below)]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::uint8_t splitChoice = input.ConsumeIntegral<std::uint8_t>();
  const std::uint8_t split = splitChoice < 96 ? 255 : splitChoice < 192 ? 132 : splitChoice;
  // Mostly the bytes once, so that runs are quick; now and then a file of many blocks.
  const bool repeat = input.ConsumeIntegral<std::uint8_t>() == 0xFF;
  const int repeats = repeat ? input.ConsumeIntegralInRange<int>(1, 256) : 1;
  std::vector<std::size_t> sizes(input.ConsumeIntegralInRange<std::size_t>(1, 6));
  for (std::size_t& s : sizes) s = input.ConsumeIntegralInRange<std::size_t>(1, 3 * ReferenceRead);
  const std::size_t offset = input.ConsumeIntegralInRange<std::size_t>(0, 63);
  const bool limitMemory = input.ConsumeIntegral<std::uint8_t>() == 0xA5;
  const std::uint32_t memoryLimit = input.ConsumeIntegralInRange<std::uint32_t>(0, 300'000);
  const std::string unit = input.ConsumeRemainingBytesAsString();
  std::string bytes;
  for (int r = 0; r < repeats && bytes.size() + unit.size() <= LargestFile; ++r) bytes += unit;

  const IndexContents reference = ScanInChunks(bytes, split, {ReferenceRead}, 0);
  CheckCovers(reference, bytes, split);
  FUZZ_CHECK(ScanInChunks(bytes, split, sizes, offset) == reference);

  const std::string path = fuzzsupport::ScratchPath("index.txt");
  fuzzsupport::WriteScratchFile(path, bytes);
  LineIndex built;
  FUZZ_CHECK(BuildFromFile(path, split, built));
  FUZZ_CHECK(ContentsOf(built) == reference);
  const auto last = std::int64_t(bytes.size());
  CheckNavigation(reference, built, {0, last - 1, last, last / 2, std::int64_t(offset) * 97, -1});
  FreeLineIndex(built);

  // A file that grew: the index of a prefix, brought up to date after each of a few appends
  // (cut anywhere: inside a line, between a CR and its LF), is the index of the whole file.
  {
    std::size_t cut = sizes[0] % (bytes.size() + 1);
    fuzzsupport::WriteScratchFile(path, bytes.substr(0, cut));
    LineIndex growing;
    FUZZ_CHECK(BuildFromFile(path, split, growing));
    platform::DosFile file;
    FUZZ_CHECK(platform::FileOpenRead(file, path));
    for (std::size_t k = 1; cut < bytes.size(); ++k) {
      const std::size_t end = k >= 8 ? bytes.size() : std::min(bytes.size(), cut + sizes[k % sizes.size()]);
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out.write(bytes.data() + cut, static_cast<std::streamsize>(end - cut));
      out.close();
      FUZZ_CHECK(AppendNewLines(growing, file) == FileGrowth::Grown);
      cut = end;
    }
    FUZZ_CHECK(AppendNewLines(growing, file) == FileGrowth::Unchanged);
    platform::FileClose(file);
    FUZZ_CHECK(ContentsOf(growing) == reference);
    FreeLineIndex(growing);
  }

  // Running out of memory part way fails cleanly; what is built within the limit is right.
  if (limitMemory) {
    platform::SetMemoryCapacity(memoryLimit);
    LineIndex limited;
    if (BuildFromFile(path, split, limited)) FUZZ_CHECK(ContentsOf(limited) == reference);
    FreeLineIndex(limited);
    platform::ResetMemoryCapacity();
    FUZZ_CHECK(platform::MemoryInUse() == 0);
  }
  return 0;
}
