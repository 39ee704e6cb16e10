#pragma once
// Moving the cursor and the view by lines and columns; a count of 0 goes to the file's start or end.
#include <cstdint>

#include "browser/browser_state.h"

namespace browser {

void MoveUp(BrowserState& state, std::int64_t n);
void MoveDown(BrowserState& state, std::int64_t n);
void MoveLeft(BrowserState& state, std::int32_t n);
void MoveRight(BrowserState& state, std::int32_t n);

}  // namespace browser
