#include "platform/video_adapter.h"

#include <cstring>

namespace platform {

namespace {

struct Adapter {
  AdapterProfile profile = AdapterProfile::Svga;
  ModeInfo mode;
  std::uint8_t cursorRow = 0, cursorColumn = 0;
  std::uint8_t cursorStart = 6, cursorEnd = 7;
  std::uint32_t generation = 0;
  int terminalRows = 0;
  std::uint8_t colourMemory[VideoMemoryBytes];
  std::uint8_t monoMemory[VideoMemoryBytes];
};

Adapter& TheAdapter() {
  static Adapter adapter;
  return adapter;
}

ShownRowsHook shownRowsHook = nullptr;

void ClearScreen(Adapter& a) {
  std::uint8_t* mem = a.mode.mode == 7 ? a.monoMemory : a.colourMemory;
  for (std::uint32_t i = 0; i + 1 < VideoMemoryBytes; i += 2) {
    mem[i] = ' ';
    mem[i + 1] = 0x07;
  }
}

}  // namespace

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
  BiosSetMode(3);
  BiosSetMode(startMode);
}


void BiosSetMode(std::uint8_t mode) {
  Adapter& a = TheAdapter();
  ModeInfo m = DescribeMode(a.profile, mode & 0x7F);
  if (!m.supported) return;
  a.mode = m;
  // Bit 7 of the mode number keeps the screen's contents, as the BIOS does.
  if (!(mode & 0x80)) ClearScreen(a);
  a.cursorRow = a.cursorColumn = 0;
  a.cursorStart = m.mode == 7 ? 12 : 6;
  a.cursorEnd = m.mode == 7 ? 13 : 7;
  ++a.generation;
}

void BiosSetCursorType(std::uint8_t startLine, std::uint8_t endLine) {
  TheAdapter().cursorStart = startLine;
  TheAdapter().cursorEnd = endLine;
}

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
  return !(a.cursorStart & 0x20) && a.cursorStart <= a.cursorEnd;
}

bool IsMonochrome() { return TheAdapter().mode.mode == 7 || BiosDisplayCombination() == 7; }

std::uint32_t VideoGeneration() { return TheAdapter().generation; }

void SetTerminalRows(int rows) { TheAdapter().terminalRows = rows > 0 ? rows : 0; }

std::uint8_t ShownRows() {
  const Adapter& a = TheAdapter();
  if (a.terminalRows >= MinimumShownRows && a.terminalRows < a.mode.rows)
    return static_cast<std::uint8_t>(a.terminalRows);
  return a.mode.rows;
}

void SetShownRowsHook(ShownRowsHook hook) { shownRowsHook = hook; }

void TerminalRowsChanged(int rows) {
  const std::uint8_t before = ShownRows();
  SetTerminalRows(rows);
  if (ShownRows() != before && shownRowsHook != nullptr) shownRowsHook();
}

}  // namespace platform
