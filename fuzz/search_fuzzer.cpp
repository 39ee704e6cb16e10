// The search scan: every match it reports is where the bytes are, none is skipped, forwards
// and backwards, in a buffer and window by window through a file, and each further match is
// found by searching on from the last one (F3 and F9).
//
// Input: the bytes of the file, then (taken from the end) the case mode, the search text, the
// file's size (the bytes repeated), positions where the text is planted, the search start and
// how the forward search scans ahead (threads and chunk size).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/search.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos_files.h"

using namespace toolkit;

using namespace browser;

namespace {

constexpr std::int64_t Window = 6144;
constexpr int FollowedMatches = 6;

// Every position where the text matches, one position at a time: the answer the search is
// meant to give. Left out of the coverage, which is for the code under test.
[[clang::no_sanitize("coverage")]] std::vector<std::int64_t> AllMatches(const std::string& bytes,
                                                                        const std::string& text, bool exactCase) {
  auto same = [exactCase](std::uint8_t a, std::uint8_t b) {
    if (exactCase) return a == b;
    auto lower = [](std::uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c | 0x20) : c; };
    return lower(a) == lower(b);
  };
  std::vector<std::int64_t> matches;
  if (text.empty()) return matches;
  for (std::size_t k = 0; k + text.size() <= bytes.size(); ++k) {
    std::size_t i = 0;
    while (i < text.size() && same(std::uint8_t(bytes[k + i]), std::uint8_t(text[i]))) ++i;
    if (i == text.size()) matches.push_back(std::int64_t(k));
  }
  return matches;
}

// The first match in from..last, or the last one at or before from; -1 if none.
std::int64_t FirstFrom(const std::vector<std::int64_t>& matches, std::int64_t from, std::int64_t last) {
  const auto at = std::lower_bound(matches.begin(), matches.end(), from);
  return at != matches.end() && *at <= last ? *at : -1;
}

std::int64_t LastUpTo(const std::vector<std::int64_t>& matches, std::int64_t from) {
  const auto at = std::upper_bound(matches.begin(), matches.end(), from);
  return at == matches.begin() ? -1 : *(at - 1);
}

SearchOutcome Scan(const std::string& path, const SearchPattern& pattern, std::int64_t start, bool forward,
                   const SearchPlan& plan = {}) {
  platform::DosFile file;
  FUZZ_CHECK(platform::FileOpenRead(file, path));
  const SearchOutcome outcome = SearchWindows(file, pattern, start, forward, plan);
  platform::FileClose(file);
  FUZZ_CHECK(!outcome.stopped);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartTarget();   // no key waits, so no search is stopped
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool exactCase = input.ConsumeBool();
  const std::string text = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, SearchStringMax));
  // Mostly the bytes as they are, so that runs are quick; now and then many windows and reads.
  const int sizes = input.ConsumeIntegralInRange<int>(0, 15);
  const int sizeClass = sizes < 12 ? 0 : sizes < 14 ? 1 : sizes - 12;
  const std::size_t limits[] = {0, 3 * Window, 100'000, 270'000};
  const std::size_t wanted = input.ConsumeIntegralInRange<std::size_t>(0, limits[sizeClass]);
  struct Plant {
    std::int64_t at;
  };
  std::vector<Plant> plants(input.ConsumeIntegralInRange<std::size_t>(0, 3));
  for (Plant& plant : plants) {
    // Near a window edge of the forward scan, or anywhere.
    const std::int64_t step = Window - std::int64_t(text.size());
    plant.at = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::int64_t>(0, 50) * step +
                                         input.ConsumeIntegralInRange<std::int64_t>(-45, 45)
                                   : input.ConsumeIntegralInRange<std::int64_t>(0, std::int64_t(wanted));
  }
  const std::uint32_t startChoice = input.ConsumeIntegral<std::uint32_t>();
  // Forwards without threads, or scanned ahead on threads in chunks of any size.
  const int threads = input.ConsumeIntegralInRange<int>(1, 3);
  // Chunks below a window, so that one window waits for several, but not so small that the
  // threads do little but hand over chunks.
  const SearchPlan plan{threads, input.ConsumeIntegralInRange<std::size_t>(512, 4 * Window)};
  const std::string unit = input.ConsumeRemainingBytesAsString();

  std::string bytes = unit;
  if (sizeClass > 0 && !unit.empty()) {
    while (bytes.size() < wanted) bytes += bytes;
    bytes.resize(wanted);
  }
  for (const Plant& plant : plants)
    if (plant.at >= 0 && plant.at + std::int64_t(text.size()) <= std::int64_t(bytes.size()))
      bytes.replace(std::size_t(plant.at), text.size(), text);
  const auto n = std::int64_t(bytes.size());
  const auto L = std::int64_t(text.size());
  const std::int64_t start = std::int64_t(startChoice % std::uint32_t(n + 3)) - 1;   // -1 .. n + 1

  const SearchPattern pattern = MakeSearchPattern(text, exactCase);
  const std::vector<std::int64_t> matches = AllMatches(bytes, text, exactCase);

  // In a buffer that ends where the bytes end.
  if (L > 0 && n >= L) {
    const std::vector<std::uint8_t> buffer(bytes.begin(), bytes.end());
    const std::int64_t last = n - L;
    const std::int64_t lastHere = std::min(last, std::int64_t(startChoice % std::uint32_t(n)));
    FUZZ_CHECK(FindForward(pattern, buffer.data(), last) == FirstFrom(matches, 0, last));
    FUZZ_CHECK(FindForward(pattern, buffer.data(), lastHere) == FirstFrom(matches, 0, lastHere));
    FUZZ_CHECK(FindBackward(pattern, buffer.data(), last) == LastUpTo(matches, last));
    FUZZ_CHECK(FindBackward(pattern, buffer.data(), lastHere) == LastUpTo(matches, lastHere));
  }

  // Window by window through the file, then on from each match found.
  const std::string path = fuzzsupport::ScratchPath("search.txt");
  fuzzsupport::WriteScratchFile(path, bytes);
  if (L == 0) {
    FUZZ_CHECK(!Scan(path, pattern, start, true, plan).found);
    return 0;
  }
  std::int64_t from = start;
  for (int k = 0; k < FollowedMatches; ++k) {
    const SearchOutcome outcome = Scan(path, pattern, from, true, plan);
    const std::int64_t expected = FirstFrom(matches, from, n - L);
    FUZZ_CHECK(outcome.found == (expected >= 0));
    if (!outcome.found) break;
    FUZZ_CHECK(outcome.position == expected);
    from = outcome.position + 1;
  }
  from = start;
  for (int k = 0; k < FollowedMatches && from >= 0; ++k) {
    const SearchOutcome outcome = Scan(path, pattern, from, false);
    const std::int64_t expected = LastUpTo(matches, from);
    FUZZ_CHECK(outcome.found == (expected >= 0));
    if (!outcome.found) break;
    FUZZ_CHECK(outcome.position == expected);
    from = outcome.position - 1;
  }
  return 0;
}
