#pragma once
// The paging text browser.
#include <cstdint>

#include "browser/browse_choices.h"
#include "browser/record_steps.h"
#include "platform/keyboard.h"
#include "toolkit/short_string.h"

namespace browser {

// What the caller chooses for one browser: the window (the header row is top, the status row
// bottom), whether the directory picker may choose the file, how the cursor shows, whether Enter
// ends the browser with the cursor line, the header's title, how colour codes are drawn, and
// whether M, B, W and K end the browser (where the variant leaves that to the caller), and for
// the variants with record keys: where the records start, or whether those keys end the browser.
struct BrowseRequest {
  std::uint8_t left = 1, top = 1, right = 80, bottom = 25;
  bool allowPicker = false;
  CursorStyle cursorStyle = CursorStyle::Hardware;
  bool enterSelects = false;
  toolkit::ShortString title;
  ColourCodes colourCodes = ColourCodes::Interpreted;
  bool callerKeys = false;
  RecordStarts* recordStarts = nullptr;
  bool recordKeysEnd = false;
};

// Where the browser starts and where it was left, so that a caller can open it again at the same
// place. In: the top line's file offset (0 the start of the file, -1 its end), the cursor column
// and row. Out, when the key loop ended the browser: the top line's offset, the cursor row, the
// cursor column plus the horizontal offset (where the variant writes it back), the cursor line's
// offset, the cursor line's text (empty after Esc and K) and the last key read (its scan code
// for an extended key). exitKey is Esc after an early return too. cursorLineTarget, when not -1,
// opens the view instead with the cursor on the line that starts there, placed as a search match
// is; the browser sets it back to -1 when it hands the position back.
struct BrowsePosition {
  std::int64_t topLinePos = 0;
  std::uint8_t cursorColumn = 1;
  std::uint8_t cursorRow = 1;
  std::int64_t cursorLinePos = 0;
  toolkit::ShortString selectedLine;
  std::uint8_t exitKey = platform::KeyCode::Esc;
  std::int64_t cursorLineTarget = -1;
};

// How a BrowseFile call ended: through its key loop (Browsed); early, with nothing shown, because
// the user gave up in the directory picker or the window has no data row (NotShown); or early
// because the file could not be shown: the picker's listing could not be built, the file cannot
// be opened and no picker is allowed, or the index ran out of memory (Failed).
enum class BrowseEnd { Browsed, NotShown, Failed };

// fileName is the file to browse; the directory picker may replace it.
BrowseEnd BrowseFile(const BrowseRequest& request, toolkit::ShortString& fileName, BrowsePosition& position);

}  // namespace browser
