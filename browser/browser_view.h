#pragma once
// Drawing the view: the virtual screen, its rows on the real screen, the header and status rows,
// the cursor.
#include <cstdint>

#include "browser/browser_state.h"
#include "toolkit/short_string.h"

namespace browser {

void Redraw(BrowserState& state);
void ShowStatus(BrowserState& state);
void ShowCursor(BrowserState& state);
bool IsHighlighted(const BrowserState& state, std::int64_t offset);
toolkit::ShortString GetCursorLineText(const BrowserState& state);
// The window before the file is open: blank rows, the header and status bars, the title.
void DrawFrame(BrowserState& state);
// The header row's counts, left of the title: "# Lines = " N and "Line # = " 1.
void WriteLineCounts(BrowserState& state);
// The header row drawn anew for a window that changed its width: bar, counts and title.
void DrawHeaderRow(BrowserState& state);
void CopyRowsToScreen(const BrowserState& state, std::int32_t offset, int firstRow, int lastRow);

}  // namespace browser
