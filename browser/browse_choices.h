#pragma once
// The caller's choices for how a browser draws, kept in each browser's state.
#include <cstdint>

namespace browser {

// None hides the hardware cursor; Hardware shows it at the cursor; Bar hides it and lights the
// cursor row from the window's left edge.
enum class CursorStyle : std::uint8_t { None = 0, Hardware = 1, Bar = 2 };
// Plain draws the bytes as they are; Interpreted takes NUL and two hexadecimal digits as the
// attribute of what follows. Any other value draws nothing in the data rows.
enum class ColourCodes : std::uint8_t { Plain = 0, Interpreted = 1 };

}  // namespace browser
