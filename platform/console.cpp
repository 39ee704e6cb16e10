/*
 * Writes text into video memory inside a text window and reads edited lines from the keyboard. One
 * shared Console holds the window, the attribute, the bell count and the text kept for later. The
 * cursor is not part of it: it lives in the BIOS state and is fetched and stored around each
 * operation. ConsoleWrite does the work of output, and ConsoleWriteLn, the line editor's echo and
 * its erasing go through it. InitConsole fits the window to the current video mode, so it belongs
 * after a mode change.
 */
#include "platform/console.h"

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/video_adapter.h"

namespace platform {

namespace {

struct Console {
  TextWindow window;
  std::uint8_t attr = 0x07;
  std::uint32_t bells = 0;
  std::string transcript;
  // Full-screen text written since the last ConsoleWriteLn; that call joins it to its own text and
  // moves the whole line to the transcript.
  std::string pendingLine;
};

Console& TheConsole() {
  static Console console;
  return console;
}

bool OnFullScreen() {
  const TextWindow& w = TheConsole().window;
  return w.left == 1 && w.top == 1;
}

// Cells are addressed with the BIOS column count, as on the hardware; anything that would
// fall outside video memory is dropped.
void PutCell(int column, int row, std::uint8_t ch, std::uint8_t attr) {
  if (std::uint8_t* cell = CellAt(column, row)) {
    cell[0] = ch;
    cell[1] = attr;
  }
}

ScreenCell GetCell(int column, int row) {
  const std::uint8_t* cell = CellAt(column, row);
  return cell ? ScreenCell{cell[0], cell[1]} : ScreenCell{};
}

// Rows are copied from the top down, so each source row is read before it is overwritten. Cells
// outside the window's columns stay as they are, and the freed bottom row takes the current
// attribute, not that of the old text.
void ScrollUp() {
  Console& c = TheConsole();
  const TextWindow& w = c.window;
  for (int row = w.top; row < w.bottom; ++row)
    for (int col = w.left; col <= w.right; ++col) {
      ScreenCell cell = GetCell(col, row + 1);
      PutCell(col, row, cell.ch, cell.attr);
    }
  for (int col = w.left; col <= w.right; ++col) PutCell(col, w.bottom, ' ', c.attr);
}

// The BIOS counts from 0 and the window from 1: BIOS column 0, row 24 is column 1, row 25 here.
void CursorAbsolute(int& column, int& row) {
  std::uint8_t r, col;
  BiosGetCursorPos(0, r, col);
  column = col + 1;
  row = r + 1;
}

void SetCursorAbsolute(int column, int row) {
  BiosSetCursorPos(0, static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1));
}

// Changes just the caller's row and leaves the column; the caller stores the cursor. With the
// bottom at 25, row 24 becomes 25, while row 25 scrolls the window and stays 25.
void LineFeed(int& row) {
  const TextWindow& w = TheConsole().window;
  if (row >= w.bottom) {
    ScrollUp();
    row = w.bottom;
  } else {
    ++row;
  }
}

// Takes back the last echoed character, also when the echo had wrapped onto a new row.
void EraseBack() {
  const Console& c = TheConsole();
  int column, row;
  CursorAbsolute(column, row);
  // Backspace stops at the left edge, so a wrapped character needs the second branch. In a window
  // of columns 1 to 80 with the cursor at column 1, row 5, the cell at column 80, row 4 is blanked
  // and the cursor goes there.
  if (column > c.window.left) {
    ConsoleWrite("\b \b");
  } else if (row > c.window.top) {
    PutCell(c.window.right, row - 1, ' ', c.attr);
    SetCursorAbsolute(c.window.right, row - 1);
  }
}

}  // namespace

void InitConsole() {
  Console& c = TheConsole();
  AdapterState s = GetAdapterState();
  c.window = TextWindow{1, 1, s.columns, s.rows};
  c.attr = 0x07;
  c.pendingLine.clear();
}

void SetTextWindow(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom) {
  Console& c = TheConsole();
  c.window = TextWindow{left, top, right, bottom};
  c.pendingLine.clear();
}

TextWindow GetTextWindow() { return TheConsole().window; }

std::uint8_t TextAttr() { return TheConsole().attr; }
void SetTextAttr(std::uint8_t attr) { TheConsole().attr = attr; }

void TextColor(std::uint8_t colour) {
  Console& c = TheConsole();
  // Keeps background bits 4 to 6 and sets blink afresh: attribute 17h with colour 30 gives 10h +
  // 0Eh + 80h = 9Eh.
  c.attr = static_cast<std::uint8_t>((c.attr & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0));
}

void TextBackground(std::uint8_t colour) {
  Console& c = TheConsole();
  // 8Fh keeps blink and foreground: attribute 07h with colour 9 takes 9 modulo 8 = 1 and gives
  // 17h.
  c.attr = static_cast<std::uint8_t>((c.attr & 0x8F) | ((colour & 0x07) << 4));
}

void ClrScr() {
  Console& c = TheConsole();
  for (int row = c.window.top; row <= c.window.bottom; ++row)
    for (int col = c.window.left; col <= c.window.right; ++col) PutCell(col, row, ' ', c.attr);
  SetCursorAbsolute(c.window.left, c.window.top);
}

void GotoXY(std::uint8_t x, std::uint8_t y) {
  const TextWindow& w = TheConsole().window;
  int column = w.left + x - 1, row = w.top + y - 1;
  // A position outside the window leaves the cursor where it was; it is not clamped to the edge.
  if (x < 1 || y < 1 || column > w.right || row > w.bottom) return;
  SetCursorAbsolute(column, row);
}

std::uint8_t WhereX() {
  int column, row;
  CursorAbsolute(column, row);
  return static_cast<std::uint8_t>(column - TheConsole().window.left + 1);
}

std::uint8_t WhereY() {
  int column, row;
  CursorAbsolute(column, row);
  return static_cast<std::uint8_t>(row - TheConsole().window.top + 1);
}

void ConsoleWrite(std::string_view text) {
  Console& c = TheConsole();
  if (OnFullScreen()) c.pendingLine.append(text);
  // The cursor is fetched once, tracked in these locals and stored after the loop, so the BIOS
  // position is stale while the text is being drawn.
  int column, row;
  CursorAbsolute(column, row);
  for (char ch : text) {
    auto b = static_cast<std::uint8_t>(ch);
    switch (b) {
      case 7: Bell(); break;
      case 8:
        if (column > c.window.left) --column;
        break;
      case 10: LineFeed(row); break;
      case 13: column = c.window.left; break;
      default:
        PutCell(column, row, b, c.attr);
        // The wrap comes as soon as the last column is filled, not with the next character: a
        // glyph in the bottom right corner scrolls the window at once.
        if (++column > c.window.right) {
          column = c.window.left;
          LineFeed(row);
        }
    }
  }
  SetCursorAbsolute(column, row);
}

void ConsoleWriteLn(std::string_view text) {
  Console& c = TheConsole();
  bool full = OnFullScreen();
  // Taken before the writes below, which append the text and the CR LF to pendingLine themselves;
  // taken later, the line would hold its text twice.
  std::string line = full ? c.pendingLine + std::string(text) : std::string();
  ConsoleWrite(text);
  ConsoleWrite("\r\n");
  if (full) {
    c.transcript += line;
    c.transcript += '\n';
  }
  c.pendingLine.clear();
}

void Bell() {
  ++TheConsole().bells;
  // Called without a null test, so a back end must supply a bell function, even an empty one.
  CurrentBackend().bell();
}

std::string ConsoleReadLine(std::size_t maxLength) {
  std::string line;
  for (;;) {
    std::uint8_t k = ReadKey();
    if (k == 0) {
      ReadKey();  // extended keys have no meaning here
      continue;
    }
    if (k == KeyCode::Enter) break;
    if (k == KeyCode::Backspace) {
      if (!line.empty()) {
        line.pop_back();
        EraseBack();
      }
      continue;
    }
    if (k == KeyCode::Esc || k < KeyCode::Space) continue;
    // A key beyond the limit is neither stored nor echoed. Stored bytes and echoed cells thus stay
    // one to one, which EraseBack relies on.
    if (line.size() < maxLength) {
      line += static_cast<char>(k);
      ConsoleWrite(std::string_view(reinterpret_cast<const char*>(&k), 1));
    }
  }
  ConsoleWrite("\r\n");
  ClearConsoleTranscript();
  return line;
}

std::uint32_t BellCount() { return TheConsole().bells; }
void ResetBellCount() { TheConsole().bells = 0; }

const std::string& ConsoleTranscript() { return TheConsole().transcript; }
void ClearConsoleTranscript() {
  TheConsole().transcript.clear();
  TheConsole().pendingLine.clear();
}

}  // namespace platform
