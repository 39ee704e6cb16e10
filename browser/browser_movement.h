#pragma once
// Moving the cursor and the view by lines and columns; a count of 0 goes to the file's start or end.
#include <cstdint>

#include "browser/browser_state.h"

namespace browser {

void MoveUp(BrowserState& state, std::int64_t n);
void MoveDown(BrowserState& state, std::int64_t n);
void MoveLeft(BrowserState& state, std::int32_t n);
void MoveRight(BrowserState& state, std::int32_t n);
// The cursor on the last column of the widest piece the last redraw showed, the view scrolled
// sideways just as far as it takes.
void MoveToWidestEnd(BrowserState& state);

}  // namespace browser
