#pragma once
// Key G: the cursor to a line given by its number.
#include <cstdint>
#include <optional>
#include <string_view>

#include "browser/browser_state.h"

namespace browser {

// The line a typed number names: blanks around it are allowed, a number past the last line names
// the last line; nothing for an empty text, zero, a file without lines or anything not a number.
std::optional<std::int64_t> ParseLineNumber(std::string_view text, std::int64_t lines);
// Puts the cursor on that line, the view placed as for a search match.
void GoToLine(BrowserState& state, std::int64_t line);
// The "Go to line." window; Enter with a bad number rings the bell and keeps the window open.
void GoToLineDialog(BrowserState& state);

}  // namespace browser
