#include "browser/record_steps.h"

#include "browser/browser_variant.h"
#include "browser/line_index.h"
#include "platform/console.h"

namespace browser {

bool PlaceCursorOnLine(BrowserState& state, std::int64_t position) {
  const LocatedLine line = LocatePosition(state.index, position);
  if (!line.found) return false;
  SetTopPosition(state.index, IndexPosition{line.position.node, line.position.group, 1});
  state.y = line.position.slot;
  state.lineNumber = line.lineNumber;
  // A jump, as to the start or end of the file: a found text is no longer highlighted.
  state.found = false;
  state.searchStart = LinePosition(state.index, state.y - 1).position;
  state.offset = 0;
  if (CurrentBrowserVariant().matchSetsCursorColumn) state.cursorColumn = 1;
  return true;
}

void StepToRecord(BrowserState& state, bool forward) {
  if (!state.recordStarts) return;
  const std::int64_t from = LinePosition(state.index, state.y - 1).position;
  const std::int64_t start = state.recordStarts->Step(state.fileName.view(), from, forward);
  if (start < 0 || !PlaceCursorOnLine(state, start)) platform::Bell();
}

}  // namespace browser
