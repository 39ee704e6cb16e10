#include "browser/follow_file.h"

#include <cstdint>

#include "browser/browser_movement.h"
#include "browser/browser_variant.h"
#include "browser/browser_view.h"
#include "browser/line_index_build.h"
#include "browser/replaced_file.h"
#include "platform/console.h"
#include "platform/file_identity.h"
#include "platform/keyboard.h"

namespace browser {

namespace {

enum class Change { None, Grown, IndexedAnew, Failed };

// Offsets into the file as it was mean nothing in what it now holds.
void ForgetOffsets(BrowserState& state) {
  state.marksOn = false;
  state.markFirst = state.markLast = 0;
  state.found = false;
  state.foundFirst = state.foundLast = 0;
}

// The new index is built before the old one goes, so that running out of memory leaves the old
// view whole (BuildLineIndex has told why).
bool IndexShrunkFileAnew(BrowserState& state) {
  LineIndex index;
  if (!CreateLineIndex(index, CurrentBrowserVariant().lineSplitLength)) {
    platform::Bell();
    platform::ConsoleWriteLn("Not enough memory.");
    return false;
  }
  if (!BuildLineIndex(index, state.file)) return false;
  FreeLineIndex(state.index);
  state.index = index;
  ForgetOffsets(state);
  return true;
}

Change CatchUp(BrowserState& state) {
  if (platform::NameNowNamesAnotherFile(state.file)) {
    const std::uint64_t serial = state.file.openSerial;
    FollowReplacedFile(state);
    return state.file.openSerial != serial ? Change::IndexedAnew : Change::Failed;
  }
  switch (AppendNewLines(state.index, state.file)) {
    case FileGrowth::Unchanged:
      return Change::None;
    case FileGrowth::Grown:
      return Change::Grown;
    case FileGrowth::Shrank:
      return IndexShrunkFileAnew(state) ? Change::IndexedAnew : Change::Failed;
    case FileGrowth::NoMemory:
      break;
  }
  // The lines recorded so far stay in view; following ends.
  platform::Bell();
  platform::ConsoleWriteLn("Not enough memory.");
  return Change::Failed;
}

void ShowLastLines(BrowserState& state) {
  WriteLineCounts(state);
  MoveDown(state, 0);
  Redraw(state);
}

void SetStatus(BrowserState& state, StatusMode mode) {
  state.statusMode = mode;
  ShowStatus(state);
}

}  // namespace

void FollowFile(BrowserState& state) {
  SetStatus(state, StatusFollowing);
  std::int32_t rows = 0;  // none shown yet
  for (Change change = CatchUp(state); change != Change::Failed; change = CatchUp(state)) {
    if (change == Change::IndexedAnew) SetStatus(state, StatusIndexedAnew);
    // A screen that changed its rows shows the last lines on all of them.
    if (change != Change::None || rows != state.DataRows()) {
      rows = state.DataRows();
      ShowLastLines(state);
    }
    if (platform::KeyArrivesWithin(FollowPollMilliseconds)) {
      if (platform::ReadKey() == 0) platform::ReadKey();
      break;
    }
  }
  SetStatus(state, StatusHelp);
}

}  // namespace browser
