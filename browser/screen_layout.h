#pragma once
// The browsers' windows on the screen as it is: laid out for 80 x 25, they end as many rows
// higher as the screen shows fewer; on a screen that fits the terminal they reach its last row
// and column. They are laid out anew when that changes.
#include "browser/browser_state.h"

namespace browser {

// Rows the screen shows fewer than 25 (0 on 25 rows or more).
int RowsShortOf25();

// The window's size on the screen as it is now, from where it stands on 80 x 25: the right
// column, the status row (bottom) and the virtual screen in use. The header row is the top.
void SizeWindow(BrowserState& state);

// While it lives, a browser that has drawn its window is laid out anew with the screen.
struct ShownBrowser {
  explicit ShownBrowser(BrowserState& state);
  ~ShownBrowser();
  ShownBrowser(const ShownBrowser&) = delete;
  ShownBrowser& operator=(const ShownBrowser&) = delete;
};

// Lays out the whole screen anew: the open windows are lifted (before the screen changes its
// size), every shown browser moves its status row and right edge (outermost first), and the
// windows are put back.
void RelayScreen(platform::ScreenChange change);

}  // namespace browser
