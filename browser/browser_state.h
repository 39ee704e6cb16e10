#pragma once
// Everything one BrowseFile call works on; nested calls (the directory picker) have their own.
#include <cstdint>

#include "browser/browse_choices.h"
#include "browser/line_index.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/video_adapter.h"
#include "toolkit/short_string.h"

namespace browser {

class RecordStarts;

// The virtual screen of the emulated modes; one that fits the terminal can be taller and wider,
// up to the room the state keeps.
constexpr int VirtualRows = 43;
constexpr int VirtualColumns = 132;
constexpr int MaxVirtualRows = platform::MaxFitRows;
constexpr int MaxVirtualColumns = 255;
constexpr int ReadBufferSize = 6144;
// A view that fits the terminal reads what its rows can show: a piece of 255 and its line end each.
constexpr int FitBytesPerRow = 258;
constexpr int MaxReadBufferSize = MaxVirtualRows * FitBytesPerRow;

enum StatusMode : std::uint8_t {
  StatusHelp = 0,
  StatusSearching = 1,
  StatusNotFound = 2,
  StatusFound = 3,
  StatusDumping = 4,
  StatusFollowing = 5,     // the view follows the file as it grows
  StatusIndexedAnew = 6,   // so does it, after the file shrank or was replaced
};

struct BrowserState {
  // Window: after the entry, top and bottom name the first and last data rows.
  std::uint8_t left = 1, top = 1, right = 80, bottom = 25;
  std::uint8_t headerRow = 1, statusRow = 25;
  std::uint8_t designBottom = 25;  // the status row on a screen of 25 rows
  std::uint8_t textAttr = 0x1E, highlightAttr = 0x60, barAttr = 0x0E;

  bool fitsScreen = false;         // the window follows the screen's size, which fits the terminal
  std::int32_t virtualRows = VirtualRows, virtualColumns = VirtualColumns;  // in use of the room below
  std::uint8_t designRight = 80;   // the right column on a screen of 80 columns
  platform::ScreenCell virtualScreen[MaxVirtualRows][MaxVirtualColumns];  // [row - 1][column - 1]

  // View.
  std::int32_t y = 1;              // cursor row, 1..R
  std::int32_t cursorColumn = 1;   // 1..W
  std::int32_t offset = 0;         // columns scrolled out on the left
  std::int64_t lineNumber = 1;     // L, the cursor line's number

  platform::DosFile file;
  LineIndex index;
  alignas(64) std::uint8_t readBuffer[MaxReadBufferSize];
  std::size_t readCount = 0;
  std::int32_t widestShown = 0;    // the last virtual column the rows shown reach

  std::uint8_t statusMode = StatusHelp;
  std::uint8_t digitsOfLines = 1;

  // Search.
  toolkit::ShortString searchString;
  bool exactCase = true;
  bool forward = true;
  std::int64_t searchStart = 0;
  bool found = false;
  std::int64_t foundFirst = 0, foundLast = 0;

  // Marks.
  bool marksOn = false;
  std::int64_t markFirst = 0, markLast = 0;

  // Caller's choices.
  toolkit::ShortString title;
  CursorStyle cursorStyle = CursorStyle::Hardware;
  ColourCodes colourCodes = ColourCodes::Interpreted;
  bool enterSelects = false;
  bool callerKeys = false;
  RecordStarts* recordStarts = nullptr;  // where the record keys step to; none: they do nothing
  bool recordKeysEnd = false;            // the record keys end the browser instead
  toolkit::ShortString fileName;         // the file shown, for the record starts
  bool running = false;
  std::uint8_t lastKey = platform::KeyCode::Esc;
  toolkit::ShortString selectedLine;  // what an ending key hands back

  std::int32_t DataRows() const { return bottom - top + 1; }  // R
  std::int32_t Width() const { return right - left + 1; }     // W
  std::int64_t Lines() const { return index.lines; }          // N
};

}  // namespace browser
