#include "browser/screen_layout.h"

#include <algorithm>
#include <vector>

#include "browser/browser_view.h"
#include "platform/video_adapter.h"
#include "toolkit/window_stack.h"

namespace browser {

namespace {

constexpr int DesignRows = 25;

std::vector<BrowserState*>& ShownBrowsers() {
  static std::vector<BrowserState*> browsers;
  return browsers;
}

void RelayBrowser(BrowserState& state) {
  const int statusRow = std::max<int>(state.designBottom - RowsShortOf25(), state.headerRow + 2);
  if (statusRow == state.statusRow) return;
  state.statusRow = static_cast<std::uint8_t>(statusRow);
  state.bottom = static_cast<std::uint8_t>(statusRow - 1);
  for (int column = state.left; column <= state.right; ++column)
    state.virtualScreen[statusRow - 1][column - 1] = {' ', state.highlightAttr};
  ShowStatus(state);
  // The cursor keeps its line; a row that is gone takes the view along.
  if (state.y > state.DataRows()) {
    MoveTop(state.index, state.y - state.DataRows());
    state.y = state.DataRows();
  }
  Redraw(state);
}

}  // namespace

int RowsShortOf25() { return std::max(0, DesignRows - platform::ShownRows()); }

ShownBrowser::ShownBrowser(BrowserState& state) {
  ShownBrowsers().push_back(&state);
  platform::SetShownRowsHook(RelayScreen);
}

ShownBrowser::~ShownBrowser() { ShownBrowsers().pop_back(); }

void RelayScreen() {
  toolkit::LiftWindows();
  for (BrowserState* state : ShownBrowsers()) RelayBrowser(*state);
  toolkit::PutBackWindows();
}

}  // namespace browser
