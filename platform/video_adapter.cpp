/*
 * Keeps a PC text screen in memory: the current mode, the cursor and separate colour and
 * monochrome buffers, all in one shared Adapter. Mode setting and terminal size changes both
 * settle the screen's dimensions through Sized, then either start a fresh screen or carry the
 * cells over with Resize. Both raise the generation counter, by which a reader can tell that the
 * layout is new. InitVideoAdapter comes first, since it gives the adapter its profile and a valid
 * mode.
 */
#include "platform/video_adapter.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

struct Adapter {
  AdapterProfile profile = AdapterProfile::Svga;
  ModeInfo mode;
  std::uint8_t cursorRow = 0, cursorColumn = 0;
  std::uint8_t cursorStart = 6, cursorEnd = 7;
  // Goes up on a mode set or a change of size, not when cells are written or the cursor moves.
  std::uint32_t generation = 0;
  // 0 stands for a size that is not known; SetTerminalSize stores negative values as 0 too.
  int terminalRows = 0;
  int terminalColumns = 0;
  ScreenSizing sizing = ScreenSizing::Modes;
  std::uint8_t colourMemory[VideoMemoryBytes];
  std::uint8_t monoMemory[VideoMemoryBytes];
};

Adapter& TheAdapter() {
  static Adapter adapter;
  return adapter;
}

ScreenLayoutHook layoutHook = nullptr;

void ClearScreen(Adapter& a) {
  // The buffer follows from the mode number, so a caller must store the new mode before clearing.
  std::uint8_t* mem = a.mode.mode == 7 ? a.monoMemory : a.colourMemory;
  for (std::uint32_t i = 0; i + 1 < VideoMemoryBytes; i += 2) {
    mem[i] = ' ';
    mem[i + 1] = 0x07;
  }
}

// A text mode as big as the terminal, when the screen fits it.
ModeInfo Sized(const Adapter& a, ModeInfo m) {
  // Graphics modes keep their own size even when the screen is to fit the terminal.
  if (a.sizing != ScreenSizing::Fit || !m.text) return m;
  int columns = 0, rows = 0;
  FitScreenSize(a.terminalColumns, a.terminalRows, columns, rows);
  m.columns = static_cast<std::uint8_t>(columns);
  m.rows = static_cast<std::uint8_t>(rows);
  return m;
}

// Gives the screen a new size, keeping the cells that are on both sizes where they were.
void Resize(Adapter& a, const ModeInfo& to) {
  if (to.columns == a.mode.columns && to.rows == a.mode.rows) return;
  std::uint8_t* mem = a.mode.mode == 7 ? a.monoMemory : a.colourMemory;
  const int oldColumns = a.mode.columns, oldRows = a.mode.rows;
  static std::uint8_t before[VideoMemoryBytes];
  // Rows start elsewhere once the width changes, so they are copied from a snapshot: going from 80
  // to 100 columns moves the second row from byte 160 to byte 200.
  std::memcpy(before, mem, VideoMemoryBytes);
  a.mode = to;
  ClearScreen(a);
  const int columns = std::min(oldColumns, static_cast<int>(to.columns));
  for (int row = 0; row < std::min(oldRows, static_cast<int>(to.rows)); ++row)
    std::memcpy(mem + static_cast<std::size_t>(row) * to.columns * 2,
                before + static_cast<std::size_t>(row) * static_cast<std::size_t>(oldColumns) * 2,
                static_cast<std::size_t>(columns) * 2);
  // The cursor counts from 0 and is pulled back inside: row 40 on a screen cut to 30 rows becomes
  // 29.
  a.cursorRow = static_cast<std::uint8_t>(std::min<int>(a.cursorRow, to.rows - 1));
  a.cursorColumn = static_cast<std::uint8_t>(std::min<int>(a.cursorColumn, to.columns - 1));
  ++a.generation;
}

}  // namespace

void FitScreenSize(int terminalColumns, int terminalRows, int& columns, int& rows) {
  columns = std::clamp(terminalColumns, DesignColumns, MaxFitColumns);
  rows = std::clamp(terminalRows, DesignRows, MaxFitRows);
  const int cells = static_cast<int>(VideoMemoryBytes / sizeof(ScreenCell));
  // When the buffer cannot hold that many cells, the width stays and rows are given up.
  if (columns * rows > cells) rows = cells / columns;
}

// Sizes are in character cells for graphics modes too. A mode the profile lacks comes back with
// zero size and supported false, which callers must check before using it.
ModeInfo DescribeMode(AdapterProfile profile, std::uint8_t mode) {
  ModeInfo m;
  m.mode = mode;
  m.supported = true;
  m.rows = 25;
  switch (mode) {
    case 0: case 1: m.columns = 40; m.text = true; break;
    case 2: case 3: case 7: m.columns = 80; m.text = true; break;
    case 4: case 5: case 0x0D: case 0x13: m.columns = 40; break;
    case 6: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: m.columns = 80; break;
    case 0x54:
    case 0x55:
      if (profile != AdapterProfile::Svga) return ModeInfo{mode, 0, 0, false, false};
      m.columns = 132;
      m.rows = mode == 0x54 ? 43 : 25;
      m.text = true;
      break;
    default: return ModeInfo{mode, 0, 0, false, false};
  }
  if (mode == 0x11 || mode == 0x12) m.rows = 30;
  return m;
}

void InitVideoAdapter(AdapterProfile profile, std::uint8_t startMode) {
  Adapter& a = TheAdapter();
  a.profile = profile;
  a.mode = DescribeMode(profile, 3);
  // Mode 3 is set up in full first, so a start mode that the profile lacks leaves a cleared,
  // usable screen.
  BiosSetMode(3);
  BiosSetMode(startMode);
}


void BiosSetMode(std::uint8_t mode) {
  Adapter& a = TheAdapter();
  ModeInfo m = DescribeMode(a.profile, mode & 0x7F);
  // An unsupported number changes nothing: mode, cells, cursor and generation all stay.
  if (!m.supported) return;
  m = Sized(a, m);
  // Stored before the clearing below, which picks its buffer by this mode. 83h selects mode 3 and
  // skips the clearing.
  a.mode = m;
  // Bit 7 of the mode number keeps the screen's contents, as the BIOS does.
  if (!(mode & 0x80)) ClearScreen(a);
  a.cursorRow = a.cursorColumn = 0;
  a.cursorStart = m.mode == 7 ? 12 : 6;
  a.cursorEnd = m.mode == 7 ? 13 : 7;
  ++a.generation;
}

// The values are kept as given; CursorVisible reads a hidden cursor out of them.
void BiosSetCursorType(std::uint8_t startLine, std::uint8_t endLine) {
  TheAdapter().cursorStart = startLine;
  TheAdapter().cursorEnd = endLine;
}

// The first argument has no effect. Row and column count from 0 here, but from 1 in CellAt.
void BiosSetCursorPos(std::uint8_t, std::uint8_t row, std::uint8_t column) {
  TheAdapter().cursorRow = row;
  TheAdapter().cursorColumn = column;
}

void BiosGetCursorPos(std::uint8_t, std::uint8_t& row, std::uint8_t& column) {
  row = TheAdapter().cursorRow;
  column = TheAdapter().cursorColumn;
}

void BiosGetMode(std::uint8_t& mode, std::uint8_t& columns) {
  mode = TheAdapter().mode.mode;
  columns = TheAdapter().mode.columns;
}

std::uint8_t BiosDisplayCombination() { return TheAdapter().mode.mode == 7 ? 7 : 8; }

std::uint8_t* VideoMemory(std::uint16_t segment) {
  if (segment == ColourSegment) return TheAdapter().colourMemory;
  if (segment == MonoSegment) return TheAdapter().monoMemory;
  return nullptr;
}

std::uint16_t ActiveSegment() { return TheAdapter().mode.mode == 7 ? MonoSegment : ColourSegment; }
std::uint8_t* ActiveVideoMemory() { return VideoMemory(ActiveSegment()); }

std::uint8_t* CellAt(int column, int row) {
  if (column < 1 || row < 1) return nullptr;
  // Two bytes a cell: column 2 of row 2 on an 80-column screen is at (80 + 1) * 2 = 162. The upper
  // limit checked next is the end of the buffer, not the edge of the screen.
  long offset = (static_cast<long>(row - 1) * TheAdapter().mode.columns + (column - 1)) * 2;
  if (offset + 1 >= static_cast<long>(VideoMemoryBytes)) return nullptr;
  return ActiveVideoMemory() + offset;
}

AdapterState GetAdapterState() {
  const Adapter& a = TheAdapter();
  return AdapterState{a.mode.mode, a.mode.columns, a.mode.rows, a.mode.text, a.cursorRow, a.cursorColumn,
                      a.cursorStart, a.cursorEnd};
}

bool CursorVisible() {
  const Adapter& a = TheAdapter();
  // Bit 5 of the start line hides the cursor, and so does a start line below the end line on the
  // glyph, as with 8 and 7.
  return !(a.cursorStart & 0x20) && a.cursorStart <= a.cursorEnd;
}

bool IsMonochrome() { return TheAdapter().mode.mode == 7 || BiosDisplayCombination() == 7; }

std::uint32_t VideoGeneration() { return TheAdapter().generation; }

void SetScreenSizing(ScreenSizing sizing) {
  Adapter& a = TheAdapter();
  a.sizing = sizing;
  // Begins from the mode's own description because the current mode may hold a fitted size; this
  // is how leaving Fit brings back the standard dimensions.
  Resize(a, Sized(a, DescribeMode(a.profile, a.mode.mode)));
}

bool ScreenFitsTerminal() { return TheAdapter().sizing == ScreenSizing::Fit; }

void SetTerminalRows(int rows) { SetTerminalSize(TheAdapter().terminalColumns, rows); }

void SetTerminalSize(int columns, int rows) {
  Adapter& a = TheAdapter();
  a.terminalColumns = columns > 0 ? columns : 0;
  a.terminalRows = rows > 0 ? rows : 0;
  // Unless the screen is to fit the terminal, Sized returns the mode as it is and Resize does
  // nothing.
  Resize(a, Sized(a, a.mode));
}

std::uint8_t ShownRows() {
  const Adapter& a = TheAdapter();
  // A 43-row mode on a 30-row terminal shows 30 rows, provided that is no less than
  // MinimumShownRows. A shorter or unknown height gives the mode's full count.
  if (a.terminalRows >= MinimumShownRows && a.terminalRows < a.mode.rows)
    return static_cast<std::uint8_t>(a.terminalRows);
  return a.mode.rows;
}

// Holds one hook at a time; a new one replaces it and null turns the calls off.
void SetScreenLayoutHook(ScreenLayoutHook hook) { layoutHook = hook; }

void TerminalRowsChanged(int rows) { TerminalSizeChanged(TheAdapter().terminalColumns, rows); }

void TerminalSizeChanged(int columns, int rows) {
  Adapter& a = TheAdapter();
  const ModeInfo before = a.mode;
  const std::uint8_t shownBefore = ShownRows();
  const int oldColumns = a.terminalColumns, oldRows = a.terminalRows;
  // The new size is stored for a trial, so that Sized and ShownRows can tell what it would change.
  a.terminalColumns = columns > 0 ? columns : 0;
  a.terminalRows = rows > 0 ? rows : 0;
  const ModeInfo after = Sized(a, a.mode);
  const std::uint8_t shownAfter = ShownRows();
  const bool changes = after.columns != before.columns || after.rows != before.rows || shownAfter != shownBefore;
  // The new terminal size stays stored, but the hook is not called: an 80 by 25 screen in Modes
  // sizing looks the same when the terminal grows from 100 by 30 to 120 by 40.
  if (!changes) return;
  // The windows are lifted off the screen while it still has its old size.
  a.terminalColumns = oldColumns;
  a.terminalRows = oldRows;
  if (layoutHook != nullptr) layoutHook(ScreenChange::Coming);
  // Resizes between the two hook calls, so Done finds the new dimensions in place.
  SetTerminalSize(columns, rows);
  if (layoutHook != nullptr) layoutHook(ScreenChange::Done);
}

}  // namespace platform
