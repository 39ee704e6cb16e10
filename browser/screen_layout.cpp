#include "browser/screen_layout.h"

#include <algorithm>
#include <vector>

#include "browser/browser_variant.h"
#include "browser/browser_view.h"
#include "platform/video_adapter.h"
#include "toolkit/window_stack.h"

namespace browser {

namespace {

std::vector<BrowserState*>& ShownBrowsers() {
  static std::vector<BrowserState*> browsers;
  return browsers;
}

// How far the status row stands below where it does on 25 rows (above it: less than 0).
int StatusRowShift(const BrowserState& state) {
  const int shown = platform::ShownRows();
  if (shown < platform::DesignRows || state.fitsScreen) return shown - platform::DesignRows;
  return 0;
}

// The virtual screen a window uses: on a screen that fits the terminal every piece of a line the
// index makes can be scrolled into view, and the view is at least as wide as the screen.
int VirtualColumnsInUse(const BrowserState& state) {
  if (!state.fitsScreen) return VirtualColumns;
  return std::clamp<int>(std::max<int>(CurrentBrowserVariant().lineSplitLength, platform::GetAdapterState().columns),
                         VirtualColumns, MaxVirtualColumns);
}

int RightColumn(const BrowserState& state) {
  if (!state.fitsScreen) return state.designRight;
  const int columns = platform::GetAdapterState().columns;
  return std::clamp(state.designRight + columns - platform::DesignColumns, static_cast<int>(state.left),
                    state.virtualColumns);
}

// The cursor keeps its line and, as far as the window still reaches, its column.
void KeepCursorInside(BrowserState& state) {
  if (state.y > state.DataRows()) {
    MoveTop(state.index, state.y - state.DataRows());
    state.y = state.DataRows();
  }
  state.offset = std::clamp(state.offset, 0, std::max(0, state.virtualColumns - state.Width()));
  state.cursorColumn = std::clamp(state.cursorColumn, 1, std::max(1, state.Width()));
}

void RelayBrowser(BrowserState& state) {
  const int statusRow =
      std::min(std::max<int>(state.designBottom + StatusRowShift(state), state.headerRow + 2), state.virtualRows);
  const int virtualColumns = VirtualColumnsInUse(state);
  const int wasVirtualColumns = state.virtualColumns;
  state.virtualColumns = virtualColumns;
  const int right = RightColumn(state);
  if (statusRow == state.statusRow && right == state.right && virtualColumns == wasVirtualColumns) return;
  const bool wider = right != state.right || virtualColumns != wasVirtualColumns;
  state.statusRow = static_cast<std::uint8_t>(statusRow);
  state.bottom = static_cast<std::uint8_t>(statusRow - 1);
  state.right = static_cast<std::uint8_t>(right);
  if (state.fitsScreen) {
    for (int column = 1; column <= state.virtualColumns; ++column)
      state.virtualScreen[statusRow - 1][column - 1] = {' ', state.textAttr};
  }
  for (int column = state.left; column <= state.right; ++column)
    state.virtualScreen[statusRow - 1][column - 1] = {' ', state.highlightAttr};
  if (wider) DrawHeaderRow(state);
  ShowStatus(state);
  KeepCursorInside(state);
  Redraw(state);
}

}  // namespace

int RowsShortOf25() { return std::max(0, platform::DesignRows - platform::ShownRows()); }

void SizeWindow(BrowserState& state) {
  state.fitsScreen = platform::ScreenFitsTerminal();
  state.virtualColumns = VirtualColumnsInUse(state);
  state.virtualRows = state.fitsScreen ? MaxVirtualRows : VirtualRows;
  state.right = static_cast<std::uint8_t>(RightColumn(state));
  state.bottom = static_cast<std::uint8_t>(
      std::min(std::max<int>(state.designBottom + StatusRowShift(state), state.top), state.virtualRows));
}

ShownBrowser::ShownBrowser(BrowserState& state) {
  ShownBrowsers().push_back(&state);
  platform::SetScreenLayoutHook(RelayScreen);
}

ShownBrowser::~ShownBrowser() { ShownBrowsers().pop_back(); }

void RelayScreen(platform::ScreenChange change) {
  if (change == platform::ScreenChange::Coming) {
    toolkit::LiftWindows();
    return;
  }
  for (BrowserState* state : ShownBrowsers()) RelayBrowser(*state);
  toolkit::PutBackWindows();
}

}  // namespace browser
