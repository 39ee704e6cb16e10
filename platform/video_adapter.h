#pragma once
// The emulated text-mode display adapter: modes, video memory and the BIOS video services.
#include <cstdint>

namespace platform {

enum class AdapterProfile { Svga, Vga };

// One text-mode cell as video memory holds it.
struct ScreenCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
};
static_assert(sizeof(ScreenCell) == 2);

constexpr std::uint16_t ColourSegment = 0xB800;
constexpr std::uint16_t MonoSegment = 0xB000;
constexpr std::uint32_t VideoMemoryBytes = 0x8000;  // 32 KiB behind each segment

struct ModeInfo {
  std::uint8_t mode = 0;
  std::uint8_t columns = 0;
  std::uint8_t rows = 0;
  bool text = false;
  bool supported = false;
};

ModeInfo DescribeMode(AdapterProfile profile, std::uint8_t mode);

// Set up the adapter (profile and start mode); the start mode's screen is cleared.
void InitVideoAdapter(AdapterProfile profile, std::uint8_t startMode);

// BIOS INT 10h services.
void BiosSetMode(std::uint8_t mode);                                      // 00h; clears; unknown modes change nothing
void BiosSetCursorType(std::uint8_t startLine, std::uint8_t endLine);     // 01h
void BiosSetCursorPos(std::uint8_t page, std::uint8_t row, std::uint8_t column);  // 02h, 0-based
void BiosGetCursorPos(std::uint8_t page, std::uint8_t& row, std::uint8_t& column);  // 03h
void BiosGetMode(std::uint8_t& mode, std::uint8_t& columns);              // 0Fh
std::uint8_t BiosDisplayCombination();                                     // 1Ah: active display code (7 mono, 8 colour)

// Video memory behind a segment (B800h or B000h); nullptr for any other segment.
std::uint8_t* VideoMemory(std::uint16_t segment);
// The segment of the current mode: B000h in mode 7, B800h otherwise.
std::uint16_t ActiveSegment();
std::uint8_t* ActiveVideoMemory();
// The cell at a 1-based column and row of the active video memory, addressed with the BIOS
// column count as on the hardware (a column past the screen's lands on the next row); nullptr
// outside video memory.
std::uint8_t* CellAt(int column, int row);

// Read-only view for back ends and tests.
struct AdapterState {
  std::uint8_t mode;
  std::uint8_t columns;
  std::uint8_t rows;
  bool text;
  std::uint8_t cursorRow, cursorColumn;     // 0-based
  std::uint8_t cursorStart, cursorEnd;      // scan lines; start bit 5 hides it
};
AdapterState GetAdapterState();
bool CursorVisible();

// True in video mode 7 or when the display combination reports a monochrome display.
bool IsMonochrome();

// Bumped on every change of the screen's size or mode, so back ends know to redraw.
std::uint32_t VideoGeneration();

// A terminal with fewer rows than the text mode, but at least this many, shows the screen laid
// out on the rows it has; a smaller one shows only a message.
constexpr int MinimumShownRows = 24;
// The size every screen of the programs is laid out for.
constexpr int DesignColumns = 80;
constexpr int DesignRows = 25;

// How big a text mode's screen is: as the emulated adapter makes it, or as big as the terminal
// it is shown on (from 80 x 25 up, as far as video memory and the 8-bit BIOS values go).
enum class ScreenSizing : std::uint8_t { Modes, Fit };
constexpr int MaxFitColumns = 255;
constexpr int MaxFitRows = 128;
// Takes effect for the mode in use and every text mode set after it.
void SetScreenSizing(ScreenSizing sizing);
bool ScreenFitsTerminal();
// The size of a fitted screen on a terminal of that size (0: not known, the design size).
void FitScreenSize(int terminalColumns, int terminalRows, int& columns, int& rows);

// The rows of the terminal the adapter is shown on (0: as many as any mode has).
void SetTerminalRows(int rows);
// The terminal's columns and rows, before anything is drawn: a fitted screen takes its size.
void SetTerminalSize(int columns, int rows);
// The rows the screen shows, as the BIOS data area tells programs: the mode's, or the terminal's
// when it has fewer but at least MinimumShownRows.
std::uint8_t ShownRows();
// Called when a change of the terminal's size changes the screen's size or ShownRows, to lay the
// screen out anew: once before the change (video memory still has the old size) and once after.
enum class ScreenChange : std::uint8_t { Coming, Done };
using ScreenLayoutHook = void (*)(ScreenChange change);
void SetScreenLayoutHook(ScreenLayoutHook hook);
void TerminalRowsChanged(int rows);
void TerminalSizeChanged(int columns, int rows);

}  // namespace platform
