#pragma once
// Finding a text in the browsed file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "browser/browser_state.h"
#include "platform/dos_files.h"

namespace browser {

void SearchDialog(BrowserState& state);    // keys S and F, after the case flag is set
void FindNext(BrowserState& state);        // F3
void FindPrevious(BrowserState& state);    // F9
void SearchExact(BrowserState& state, bool forward);
void SearchAnyCase(BrowserState& state, bool forward);
bool EscapePressed();
void ShowMatch(BrowserState& state, std::int64_t position);

constexpr int SearchStringMax = 39;

// A search text prepared for scanning: any-case folds only A-Z onto a-z.
struct SearchPattern {
  int length = 0;
  bool exactCase = true;
  int scanIndex = 0;   // the byte whose occurrences give the candidate positions
  std::uint8_t bytes[SearchStringMax] = {};
  std::uint8_t folded[SearchStringMax] = {};
  std::uint8_t fold[256] = {};
  std::uint8_t forwardSkip[256] = {};
  std::uint8_t backwardSkip[256] = {};
};
SearchPattern MakeSearchPattern(std::string_view text, bool exactCase);

// The first start position in 0..last, or the last one in from..0, at which the pattern
// matches data; -1 if none. data must hold the whole pattern at every position scanned.
std::int64_t FindForward(const SearchPattern& pattern, const std::uint8_t* data, std::int64_t last);
std::int64_t FindBackward(const SearchPattern& pattern, const std::uint8_t* data, std::int64_t from);

// The file scan behind SearchExact and SearchAnyCase: from start, window by window, polling
// the keyboard for Esc before each window.
struct SearchOutcome {
  bool found = false;
  bool stopped = false;        // Esc ended it
  std::int64_t position = 0;   // the match's first byte
};
SearchOutcome SearchWindows(platform::DosFile& file, const SearchPattern& pattern, std::int64_t start, bool forward);

// How a forward search scans ahead: on this many threads (1: none), in chunks of this many start
// positions. The default uses threads only for a file with several chunks ahead of the start.
struct SearchPlan {
  int threads = 1;
  std::size_t chunkBytes = 8 << 20;
};
SearchPlan DefaultSearchPlan(std::int64_t bytesAhead);
SearchOutcome SearchWindows(platform::DosFile& file, const SearchPattern& pattern, std::int64_t start, bool forward,
                            const SearchPlan& plan);

}  // namespace browser
