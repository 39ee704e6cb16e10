// The browser's entry, key loop and exit.
#include "browser/browse_file.h"

#include <algorithm>
#include <memory>
#include <string>

#include "browser/browser_movement.h"
#include "browser/browser_variant.h"
#include "browser/browser_view.h"
#include "browser/directory_picker.h"
#include "browser/key_tables.h"
#include "browser/line_index_build.h"
#include "browser/screen_layout.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/memory_blocks.h"
#include "toolkit/cursor_shapes.h"
#include "toolkit/text_conversions.h"

namespace browser {

namespace {

// Called for results other than Chosen, so everything except Failed means that the user gave up.
BrowseEnd Unpicked(PickResult result) { return result == PickResult::Failed ? BrowseEnd::Failed : BrowseEnd::NotShown; }

// Browsed when the file is open.
BrowseEnd OpenBrowsedFile(BrowserState& state, toolkit::ShortString& fileName, bool allowPicker) {
  // An empty name goes straight to the picker. Without the picker it falls through to the loop,
  // where it counts as a file that does not exist.
  if (fileName.empty() && allowPicker) {
    const PickResult picked = PickFile(state, fileName);
    if (picked != PickResult::Chosen) return Unpicked(picked);
  }
  for (;;) {
    if (!fileName.empty() && platform::FileOpenRead(state.file, fileName.view())) return BrowseEnd::Browsed;
    if (!allowPicker) {
      platform::ConsoleWriteLn("Input file does not exist");
      return BrowseEnd::Failed;
    }
    // A name that does not open, such as a wildcard pattern, leads to the picker, which may
    // replace fileName. The loop repeats until a file opens or the picker ends without a choice.
    const PickResult picked = PickFile(state, fileName);
    if (picked != PickResult::Chosen) return Unpicked(picked);
  }
}

// Sets the top line, the cursor row y and the cursor's line number, which must agree: the line
// number is the top line's number plus y - 1. The index must be built and the window narrowed to
// its data rows before this runs.
void InitialView(BrowserState& state, std::int64_t topLinePos, std::uint8_t cursorColumn, std::uint8_t cursorRow) {
  if (topLinePos == -1) {
    MoveDown(state, 0);
    return;
  }
  if (topLinePos == 0) {
    MoveUp(state, 0);
    state.y = cursorRow;
    state.lineNumber = cursorRow;
    state.cursorColumn = cursorColumn;
  } else {
    LocatedLine line = LocatePosition(state.index, topLinePos);
    // An offset that the index cannot place, for instance when the file has become shorter since,
    // opens the view at the start.
    if (!line.found) {
      MoveUp(state, 0);
      return;
    }
    SetTopPosition(state.index, line.position);
    state.lineNumber = line.lineNumber;
    state.y = std::max<std::int32_t>(cursorRow, 1);
    state.cursorColumn = std::max<std::int32_t>(cursorColumn, 1);
    state.lineNumber += state.y - 1;
  }
  // A row or column handed back from another window size must still lie inside this one.
  const std::int32_t row = std::clamp(state.y, 1, state.DataRows());
  state.lineNumber += row - state.y;
  state.y = row;
  state.cursorColumn = std::clamp(state.cursorColumn, 1, state.Width());
  state.lineNumber = std::max<std::int64_t>(state.lineNumber, 1);
  // Pulls the cursor back when the file ends above it: row 23 in a file of 5 lines is 18 beyond,
  // so line and row both become 5. An empty file counts as one line, which leaves the cursor in
  // row 1.
  std::int64_t beyond = state.lineNumber - std::max<std::int64_t>(state.Lines(), 1);
  if (beyond > 0) {
    state.lineNumber -= beyond;
    state.y = static_cast<std::int32_t>(std::max<std::int64_t>(1, state.y - beyond));
  }
}

// A window off the virtual screen or without a data row is kept harmless; false when there is
// no data row.
bool PlaceWindow(BrowserState& state, const BrowseRequest& request) {
  // Left and top are clamped first because they are the lower limits for right and bottom; the
  // window therefore cannot end before it begins.
  state.left = std::clamp<std::uint8_t>(request.left, 1, VirtualColumns);
  state.designRight = std::clamp<std::uint8_t>(request.right, state.left, VirtualColumns);
  state.top = std::clamp<std::uint8_t>(request.top, 1, VirtualRows);
  state.designBottom = std::clamp<std::uint8_t>(request.bottom, state.top, VirtualRows);
  // On a screen of fewer than 25 rows the window ends as many rows higher; on one that fits the
  // terminal it reaches as far as the screen does.
  SizeWindow(state);
  // The header, one data row and the status row need three rows, so top 1 with bottom 2 is
  // refused.
  if (state.bottom - state.top < 2) return false;
  // Kept apart, because BrowseFile later narrows top and bottom to the data rows.
  state.headerRow = state.top;
  state.statusRow = state.bottom;
  return true;
}

// On a monochrome screen the highlight and the cursor bar share one attribute; in colour they
// differ.
void ChooseAttributes(BrowserState& state) {
  if (platform::IsMonochrome()) {
    state.textAttr = 0x0F;
    state.highlightAttr = 0x70;
    state.barAttr = 0x70;
  } else {
    state.textAttr = 0x1E;
    state.highlightAttr = 0x60;
    state.barAttr = 0x0E;
  }
}

// The file's index, or Failed after the index or the memory check has told why.
BrowseEnd IndexBrowsedFile(BrowserState& state) {
  // Both failure paths close the file here, since BrowseFile returns at once on Failed.
  if (!CreateLineIndex(state.index, CurrentBrowserVariant().lineSplitLength)) {
    platform::Bell();
    platform::ConsoleWriteLn("Not enough memory");
    platform::FileClose(state.file);
    return BrowseEnd::Failed;
  }
  if (!BuildLineIndex(state.index, state.file)) {
    platform::FileClose(state.file);
    return BrowseEnd::Failed;
  }
  return BrowseEnd::Browsed;
}

void RunKeyLoop(BrowserState& state, BrowsePosition& position) {
  while (state.running) {
    std::uint8_t key = platform::ReadKey();
    // An extended key arrives as 0 followed by its scan code. F1 gives 0 and 59, and 59 is also
    // the semicolon, so ActOnKey needs the flag to tell them apart.
    bool extended = key == 0;
    if (extended) key = platform::ReadKey();
    state.lastKey = key;
    position.exitKey = key;
    // The help status returns before the key acts, so a message left by the previous key is gone
    // by then.
    state.statusMode = StatusHelp;
    ShowStatus(state);
    state.running = ActOnKey(*CurrentBrowserVariant().keys, state, key, extended);
    Redraw(state);
  }
}

void HandBackPosition(const BrowserState& state, BrowsePosition& position) {
  // Row 1 is the top line itself, so the cursor line lies y - 1 lines below it.
  position.cursorLinePos = LinePosition(state.index, state.y - 1).position;
  position.topLinePos = TopLinePosition(state.index);
  position.cursorRow = static_cast<std::uint8_t>(state.y);
  if (CurrentBrowserVariant().writesCursorColumn)
    position.cursorColumn = static_cast<std::uint8_t>(state.cursorColumn + state.offset);
  position.selectedLine = state.selectedLine;
  position.exitKey = state.lastKey;
  // The target serves for one opening; the next one with this position uses topLinePos again.
  position.cursorLineTarget = -1;
}

}  // namespace

// Draws the frame, opens and indexes the file, then runs the key loop. The early returns leave
// before the key loop, so position keeps what the caller passed apart from exitKey.
BrowseEnd BrowseFile(const BrowseRequest& request, toolkit::ShortString& fileName, BrowsePosition& position) {
  // The state holds the whole virtual screen: one per call, on the heap.
  auto owned = std::make_unique<BrowserState>();
  BrowserState& state = *owned;
  state.title = request.title;
  position.exitKey = platform::KeyCode::Esc;

  if (!PlaceWindow(state, request)) return BrowseEnd::NotShown;
  state.cursorStyle = request.cursorStyle;
  state.colourCodes = request.colourCodes;
  state.enterSelects = request.enterSelects;
  state.callerKeys = request.callerKeys;
  state.recordStarts = request.recordStarts;
  state.recordKeysEnd = request.recordKeysEnd;
  ChooseAttributes(state);
  state.offset = 0;
  DrawFrame(state);

  if (const BrowseEnd opened = OpenBrowsedFile(state, fileName, request.allowPicker); opened != BrowseEnd::Browsed)
    return opened;
  if (const BrowseEnd indexed = IndexBrowsedFile(state); indexed != BrowseEnd::Browsed) return indexed;
  state.fileName = fileName;

  WriteLineCounts(state);
  // Copies the whole window with its header and status rows, so it must come before top and bottom
  // are narrowed: a window of rows 1 to 25 then has data rows 2 to 24.
  CopyRowsToScreen(state, 0, state.top, state.bottom);
  state.statusMode = StatusHelp;
  ShowStatus(state);

  state.top = static_cast<std::uint8_t>(state.top + 1);
  state.bottom = static_cast<std::uint8_t>(state.bottom - 1);
  // Gives the view a valid top line before InitialView moves from it.
  SetTopPosition(state.index, {state.index.firstNode, 1, 1});
  state.running = true;
  // Lasts until the function returns. It is declared after owned, so it is destroyed before the
  // state.
  const ShownBrowser shown(state);

  InitialView(state, position.topLinePos, position.cursorColumn, position.cursorRow);
  // Comes after InitialView, so a target line overrides the view that topLinePos gave.
  if (position.cursorLineTarget >= 0) PlaceCursorOnLine(state, position.cursorLineTarget);
  Redraw(state);
  RunKeyLoop(state, position);
  // Reads line offsets from the index, so it must run before the index is freed.
  HandBackPosition(state, position);

  platform::FileClose(state.file);
  FreeLineIndex(state.index);
  toolkit::UnderlineCursor();
  return BrowseEnd::Browsed;
}

}  // namespace browser
