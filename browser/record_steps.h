#pragma once
// Stepping from record to record of the browsed file, where a caller knows where its records
// start (quillet: the messages of a trace).
#include <cstdint>
#include <string_view>

#include "browser/browser_state.h"

namespace browser {

class RecordStarts {
 public:
  // The first line of the first record that starts after from (forward) or of the last one that
  // starts before it, as a file offset; -1 when there is none. fileName names the file shown.
  virtual std::int64_t Step(std::string_view fileName, std::int64_t from, bool forward) = 0;

 protected:
  ~RecordStarts() = default;
};

// The cursor to the next or previous record's first line; the bell when there is none.
void StepToRecord(BrowserState& state, bool forward);

// The cursor onto the line that starts at position, the view scrolled as for a search match at
// the line's first column; false when the index holds no such line.
bool PlaceCursorOnLine(BrowserState& state, std::int64_t position);

}  // namespace browser
