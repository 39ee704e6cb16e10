#pragma once
// The browsers' windows on the rows the screen shows: laid out for 25 rows, they end as many rows
// higher as the screen shows fewer, and are laid out anew when that changes.
#include "browser/browser_state.h"

namespace browser {

// Rows the screen shows fewer than 25 (0 on 25 rows or more).
int RowsShortOf25();

// While it lives, a browser that has drawn its window is laid out anew with the screen.
struct ShownBrowser {
  explicit ShownBrowser(BrowserState& state);
  ~ShownBrowser();
  ShownBrowser(const ShownBrowser&) = delete;
  ShownBrowser& operator=(const ShownBrowser&) = delete;
};

// Lays out the whole screen anew: the open windows are lifted, every shown browser moves its
// status row (outermost first), and the windows are put back.
void RelayScreen();

}  // namespace browser
