#include "toolkit/window_stack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/memory_blocks.h"
#include "platform/video_adapter.h"

namespace toolkit {

namespace {

// Window rows are kept to 43 and the shadow stops at row 25 whatever the screen's own row
// count: the dialogs are laid out for those limits.
constexpr std::uint8_t MaxWindowRow = 43;
constexpr std::uint8_t ShadowLimitRow = 25;
constexpr std::uint32_t MemoryReserve = 100;  // bytes left free beyond a saved screen

constexpr std::uint8_t MonoFrameAttr = 112;  // black on light grey

constexpr std::uint8_t Horizontal = 205, Vertical = 186;
constexpr std::uint8_t TopLeft = 201, TopRight = 187, BottomLeft = 200, BottomRight = 188;

struct Screen {
  std::uint8_t mode = 0;
  std::uint8_t columns = 0;
  std::uint8_t* memory = nullptr;
};

Screen CurrentScreen() {
  Screen s;
  platform::BiosGetMode(s.mode, s.columns);
  s.memory = platform::VideoMemory(s.mode == 7 ? platform::MonoSegment : platform::ColourSegment);
  return s;
}

// Byte offset of a cell, or -1 when it is not on the screen's columns or not in video memory.
long CellOffset(const Screen& s, int column, int row) {
  if (s.memory == nullptr || column < 1 || column > s.columns || row < 1) return -1;
  long offset = ((static_cast<long>(row) - 1) * s.columns + (column - 1)) * 2;
  if (offset + 2 > static_cast<long>(platform::VideoMemoryBytes)) return -1;
  return offset;
}

void PutCell(const Screen& s, int column, int row, std::uint8_t ch, std::uint8_t attr) {
  long offset = CellOffset(s, column, row);
  if (offset < 0) return;
  s.memory[offset] = ch;
  s.memory[offset + 1] = attr;
}

void DarkenCell(const Screen& s, int column, int row) {
  long offset = CellOffset(s, column, row);
  if (offset < 0) return;
  s.memory[offset + 1] &= 7;
}

// The text window that belongs to a stack entry.
void SetEntryTextWindow(const WindowRecord& w) {
  if (w.framed && w.shadow) {
    platform::SetTextWindow(static_cast<std::uint8_t>(w.left + 1), static_cast<std::uint8_t>(w.top + 1),
                            static_cast<std::uint8_t>(w.right - 3), static_cast<std::uint8_t>(w.bottom - 2));
  } else if (w.framed) {
    platform::SetTextWindow(static_cast<std::uint8_t>(w.left + 1), static_cast<std::uint8_t>(w.top + 1),
                            static_cast<std::uint8_t>(w.right - 1), static_cast<std::uint8_t>(w.bottom - 1));
  } else {
    platform::SetTextWindow(w.left, w.top, w.right, w.bottom);
  }
}

// A window that could not be shown left the text window of the one beneath it in force, and
// that is the text window to give back when a window above it closes.
const WindowRecord& ShownEntryAtOrBelow(const WindowStack& stack, int index) {
  while (index > 0 && stack.entries[index].savedScreen == nullptr) --index;
  return stack.entries[index];
}

void RestoreCursorOf(const WindowRecord& w) { platform::BiosSetCursorPos(0, w.cursorRow, w.cursorColumn); }

std::uint8_t Clamp(std::uint8_t value, std::uint8_t high) {
  return std::clamp<std::uint8_t>(value, 1, std::max<std::uint8_t>(high, 1));
}

// The columns windows are laid out for: a screen that fits the terminal has its windows laid
// out for 80 columns and centred on its own.
int DesignColumns(const Screen& s) { return platform::ScreenFitsTerminal() ? platform::DesignColumns : s.columns; }
int ColumnShift() {
  if (!platform::ScreenFitsTerminal()) return 0;
  return std::max(0, platform::GetAdapterState().columns - platform::DesignColumns) / 2;
}

// Where a window stands on the screen as it is now.
void PlaceWindow(const WindowRecord& w, std::uint8_t& left, std::uint8_t& right, std::uint8_t& top,
                 std::uint8_t& bottom) {
  const int shift = ColumnShift();
  left = static_cast<std::uint8_t>(w.designLeft + shift);
  right = static_cast<std::uint8_t>(w.designRight + shift);
  const int last = platform::ShownRows();
  top = w.designTop;
  bottom = w.designBottom;
  // Windows keep the rows they ask for while the terminal shows all of the mode's.
  if (last >= platform::GetAdapterState().rows) return;
  if (w.fit == WindowFit::EndAboveLastRow) {
    if (bottom > last - 1) bottom = static_cast<std::uint8_t>(std::max<int>(top, last - 1));
    return;
  }
  if (bottom <= last) return;
  const int up = std::min(bottom - last, top - 1);
  top = static_cast<std::uint8_t>(top - up);
  bottom = static_cast<std::uint8_t>(std::max<int>(top, std::min<int>(bottom - up, last)));
}

// The cells of the open windows while the screen beneath them is laid out anew ([depth]).
struct Lifted {
  std::vector<std::uint8_t> cells[WindowStack::MaxWindows + 1];
  std::uint8_t cursorRow = 0, cursorColumn = 0;
  bool active = false;
};
Lifted lifted;

std::vector<std::uint8_t> CopyOut(const WindowRecord& w) {
  std::vector<std::uint8_t> cells(static_cast<std::size_t>(w.bottom - w.top + 1) *
                                  static_cast<std::size_t>(w.right - w.left + 1) * 2);
  CopyScreenRect(w.left, w.right, w.top, w.bottom, cells.data(), CopyDirection::Save);
  return cells;
}

// Puts a window's cells back at its new rows. A window that lost rows loses those above its
// bottom edge; one that regained them gets blank rows there, framed like the row above.
void PasteRows(const WindowRecord& w, int oldRows, const std::vector<std::uint8_t>& cells) {
  const std::size_t rowBytes = static_cast<std::size_t>(w.right - w.left + 1) * 2;
  const int newRows = w.bottom - w.top + 1;
  std::vector<std::uint8_t> placed(static_cast<std::size_t>(newRows) * rowBytes);
  for (int row = 0; row < newRows; ++row) {
    std::uint8_t* to = placed.data() + static_cast<std::size_t>(row) * rowBytes;
    if (row == newRows - 1 || row < oldRows - 1) {
      const int from = row == newRows - 1 ? oldRows - 1 : row;
      std::memcpy(to, cells.data() + static_cast<std::size_t>(from) * rowBytes, rowBytes);
      continue;
    }
    std::memcpy(to, cells.data() + static_cast<std::size_t>(std::max(oldRows - 2, 0)) * rowBytes, rowBytes);
    for (std::size_t at = 2; at + 2 < rowBytes; at += 2) to[at] = ' ';
  }
  CopyScreenRect(w.left, w.right, w.top, w.bottom, placed.data(), CopyDirection::Restore);
}

}  // namespace

WindowStack& TheWindowStack() {
  static WindowStack stack;
  return stack;
}

void InitWindowStack(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom) {
  WindowStack& stack = TheWindowStack();
  for (int i = 1; i <= stack.depth && i <= WindowStack::MaxWindows; ++i) {
    if (stack.entries[i].savedScreen != nullptr) platform::DosFree(stack.entries[i].savedScreen);
  }
  stack = WindowStack{};
  WindowRecord& screen = stack.entries[0];
  screen.left = left;
  screen.top = top;
  screen.right = right;
  screen.bottom = bottom;
  screen.cursorColumn = 1;
  screen.cursorRow = 1;
  screen.attribute = platform::TextAttr();
}

void OpenWindow(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
                std::uint8_t textForeground, std::uint8_t textBackground, std::uint8_t frameForeground,
                std::uint8_t frameBackground, std::string_view title, bool framed, WindowFit fit) {
  WindowStack& stack = TheWindowStack();
  if (stack.depth >= WindowStack::MaxWindows) {
    // No entry is left to describe it: count it, and remember what its close must put back.
    if (stack.hiddenAbove == 0) {
      WindowRecord& below = stack.entries[stack.depth];
      platform::BiosGetCursorPos(0, below.cursorRow, below.cursorColumn);
      stack.hiddenAttribute = platform::TextAttr();
    }
    ++stack.hiddenAbove;
    return;
  }

  WindowRecord& below = stack.entries[stack.depth];
  platform::BiosGetCursorPos(0, below.cursorRow, below.cursorColumn);

  ++stack.depth;
  WindowRecord& w = stack.entries[stack.depth];
  w = WindowRecord{};
  w.attribute = platform::TextAttr();

  Screen screen = CurrentScreen();
  bool mono = platform::IsMonochrome();

  const int columns = DesignColumns(screen);
  left = Clamp(left, static_cast<std::uint8_t>(columns));
  right = Clamp(right, static_cast<std::uint8_t>(columns));
  top = Clamp(top, MaxWindowRow);
  bottom = Clamp(bottom, MaxWindowRow);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);

  bool shadow = !mono && right < columns - 1 && bottom < ShadowLimitRow;
  if (shadow) {
    right = static_cast<std::uint8_t>(right + 2);
    bottom = static_cast<std::uint8_t>(bottom + 1);
  }

  w.designLeft = left;
  w.designRight = right;
  w.designTop = top;
  w.designBottom = bottom;
  w.fit = fit;
  // The saved screen has room for the window on 25 rows, the most it can take after a resize.
  std::uint32_t size = static_cast<std::uint32_t>(bottom - top + 1) * static_cast<std::uint32_t>(right - left + 1) * 2;
  w.savedSize = static_cast<std::uint16_t>(size);
  PlaceWindow(w, left, right, top, bottom);
  w.left = left;
  w.right = right;
  w.top = top;
  w.bottom = bottom;

  void* block = nullptr;
  if (platform::LargestFreeBlockBytes() > size + MemoryReserve) block = platform::DosAllocate((size + 15) / 16);
  if (block == nullptr) {
    w.savedScreen = nullptr;
    w.savedSize = 0;
    return;
  }
  w.savedScreen = static_cast<std::uint8_t*>(block);
  CopyScreenRect(left, right, top, bottom, w.savedScreen, CopyDirection::Save);

  w.framed = framed;
  w.shadow = shadow;

  if (framed) {
    platform::SetTextWindow(1, 1, 132, 25);
    DrawFrame(left, top, right, bottom, frameForeground, frameBackground, title, shadow);
  }
  SetEntryTextWindow(w);

  if (mono) {
    platform::TextColor(static_cast<std::uint8_t>(textForeground | 7));
    platform::TextBackground(0);
  } else {
    platform::TextColor(textForeground);
    platform::TextBackground(textBackground);
  }
  platform::ClrScr();
}

void LiftWindows() {
  WindowStack& stack = TheWindowStack();
  platform::BiosGetCursorPos(0, lifted.cursorRow, lifted.cursorColumn);
  lifted.active = true;
  for (int i = stack.depth; i >= 1; --i) {
    WindowRecord& w = stack.entries[i];
    if (w.savedScreen == nullptr) continue;
    lifted.cells[i] = CopyOut(w);
    CopyScreenRect(w.left, w.right, w.top, w.bottom, w.savedScreen, CopyDirection::Restore);
  }
}

void PutBackWindows() {
  if (!lifted.active) return;
  lifted.active = false;
  WindowStack& stack = TheWindowStack();
  int cursorRow = lifted.cursorRow, cursorColumn = lifted.cursorColumn;
  const auto inUse = &ShownEntryAtOrBelow(stack, stack.depth) - stack.entries;
  for (int i = 1; i <= stack.depth; ++i) {
    WindowRecord& w = stack.entries[i];
    if (w.savedScreen == nullptr) continue;
    const int oldTop = w.top, oldRows = w.bottom - w.top + 1, oldLeft = w.left;
    PlaceWindow(w, w.left, w.right, w.top, w.bottom);
    CopyScreenRect(w.left, w.right, w.top, w.bottom, w.savedScreen, CopyDirection::Save);
    PasteRows(w, oldRows, lifted.cells[i]);
    lifted.cells[i].clear();
    // Cursors kept inside this window move with it: the one saved when the window above
    // opened, and the cursor itself when this is the window in use.
    const int shift = w.top - oldTop, sideways = w.left - oldLeft;
    auto inside = [&](int row) { return row + 1 >= oldTop && row + 1 < oldTop + oldRows; };
    if (inside(w.cursorRow)) {
      w.cursorRow = static_cast<std::uint8_t>(std::max(0, w.cursorRow + shift));
      w.cursorColumn = static_cast<std::uint8_t>(std::max(0, w.cursorColumn + sideways));
    }
    if (i == inUse && inside(cursorRow)) {
      cursorRow = std::max(0, cursorRow + shift);
      cursorColumn = std::max(0, cursorColumn + sideways);
    }
  }
  // Without a window the cursor is where the screen beneath put it.
  if (inUse == 0) return;
  SetEntryTextWindow(stack.entries[inUse]);
  platform::BiosSetCursorPos(0, static_cast<std::uint8_t>(cursorRow), static_cast<std::uint8_t>(cursorColumn));
}

void CloseWindow() {
  WindowStack& stack = TheWindowStack();
  if (stack.hiddenAbove > 0) {
    --stack.hiddenAbove;
    if (stack.hiddenAbove == 0) {
      const WindowRecord& top = stack.entries[stack.depth];
      platform::SetTextAttr(stack.hiddenAttribute);
      SetEntryTextWindow(ShownEntryAtOrBelow(stack, stack.depth));
      RestoreCursorOf(top);
    }
    return;
  }
  if (stack.depth == 0) return;

  WindowRecord& closing = stack.entries[stack.depth];
  if (closing.savedSize > 0 && closing.savedScreen != nullptr) {
    CopyScreenRect(closing.left, closing.right, closing.top, closing.bottom, closing.savedScreen,
                   CopyDirection::Restore);
    platform::DosFree(closing.savedScreen);
  }
  closing.savedScreen = nullptr;
  closing.savedSize = 0;
  platform::SetTextAttr(closing.attribute);

  --stack.depth;
  const WindowRecord& top = stack.entries[stack.depth];
  SetEntryTextWindow(ShownEntryAtOrBelow(stack, stack.depth));
  RestoreCursorOf(top);
}

void DrawFrame(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom,
               std::uint8_t foreground, std::uint8_t background, std::string_view title, bool shadow) {
  Screen screen = CurrentScreen();
  std::uint8_t attr = platform::IsMonochrome() ? MonoFrameAttr : static_cast<std::uint8_t>(background * 16 + foreground);
  platform::SetTextAttr(attr);

  int frameRight = shadow ? right - 2 : right;
  int frameBottom = shadow ? bottom - 1 : bottom;

  for (int x = left + 1; x <= frameRight - 1; ++x) {
    PutCell(screen, x, top, Horizontal, attr);
    PutCell(screen, x, frameBottom, Horizontal, attr);
  }
  for (int y = top + 1; y <= frameBottom - 1; ++y) {
    PutCell(screen, left, y, Vertical, attr);
    PutCell(screen, frameRight, y, Vertical, attr);
  }
  PutCell(screen, left, top, TopLeft, attr);
  PutCell(screen, frameRight, top, TopRight, attr);
  PutCell(screen, left, frameBottom, BottomLeft, attr);
  PutCell(screen, frameRight, frameBottom, BottomRight, attr);

  if (shadow) {
    for (int x = left + 1; x <= frameRight + 2; ++x) DarkenCell(screen, x, frameBottom + 1);
    for (int y = top + 1; y <= frameBottom + 1; ++y) {
      DarkenCell(screen, frameRight + 1, y);
      DarkenCell(screen, frameRight + 2, y);
    }
  }

  if (title.empty()) return;
  int width = right - left;
  if (width < 6) return;
  std::string text = " ";
  text += title.substr(0, static_cast<std::size_t>(width - 6));
  text += ' ';
  // The console places text relative to its text window (rows 1 to 25 while a frame is drawn);
  // a frame lower down on a taller screen gets its title straight into video memory.
  platform::TextWindow window = platform::GetTextWindow();
  if (top >= window.top && top <= window.bottom && left + 2 >= window.left && left + 2 <= window.right) {
    platform::GotoXY(static_cast<std::uint8_t>(left + 2 - window.left + 1), static_cast<std::uint8_t>(top - window.top + 1));
    platform::ConsoleWrite(text);
  } else {
    int x = left + 2;
    for (char c : text) PutCell(screen, x++, top, static_cast<std::uint8_t>(c), attr);
  }
}

void CopyScreenRect(std::uint8_t left, std::uint8_t right, std::uint8_t top, std::uint8_t bottom,
                    std::uint8_t* buffer, CopyDirection direction) {
  if (buffer == nullptr || left > right || top > bottom) return;
  Screen screen = CurrentScreen();
  if (screen.memory == nullptr) return;

  auto move = [&](long screenOffset, std::uint8_t* at, std::size_t bytes) {
    if (direction == CopyDirection::Save)
      std::memcpy(at, screen.memory + screenOffset, bytes);
    else
      std::memcpy(screen.memory + screenOffset, at, bytes);
  };

  int cellsPerRow = right - left + 1;
  long rows = bottom - top + 1;
  if (cellsPerRow == screen.columns && left == 1) {
    // The full width is one contiguous run of video memory.
    long start = CellOffset(screen, 1, top);
    if (start < 0) return;
    long bytes = std::min<long>(rows * screen.columns * 2, static_cast<long>(platform::VideoMemoryBytes) - start);
    move(start, buffer, static_cast<std::size_t>(bytes));
    return;
  }
  std::uint8_t* at = buffer;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x, at += 2) {
      long offset = CellOffset(screen, x, y);
      if (offset >= 0) move(offset, at, 2);
    }
  }
}

}  // namespace toolkit
