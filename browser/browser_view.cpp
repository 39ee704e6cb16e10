// Drawing the view: the virtual screen, its rows on the real screen, the status row, the cursor.
#include "browser/browser_view.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "browser/browser_variant.h"
#include "platform/dos_files.h"
#include "platform/video_adapter.h"
#include "toolkit/cursor_shapes.h"
#include "toolkit/text_conversions.h"

namespace browser {

namespace {

constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;
constexpr std::uint8_t Blink = 0x80;

const char StatusTexts[4][29] = {
    "F1 = Help                   ",
    "*** Searching ***           ",
    "*** Not Found ***           ",
    "*** Found ***               ",
};
// The bytes that end a run of ordinary text on a row.
constexpr std::array<bool, 256> RunStops(bool coded) {
  std::array<bool, 256> stops{};
  stops[CR] = stops[LF] = true;
  stops[0] = coded;
  return stops;
}
constexpr std::array<bool, 256> PlainRunStops = RunStops(false);
constexpr std::array<bool, 256> CodedRunStops = RunStops(true);

const char KeyHint[] = "\x18\x19\x1A\x1B PgUp/PgDn/Home/End/L/H/U/D/P/S/F3. Esc to exit";

// While the view follows the file: what it does and how it ends, as long as the key hint.
const char FollowingText[29] = "*** Following (F5) ***      ";
const char IndexedAnewText[29] = "*** Indexed anew (F5) ***   ";
const char FollowingHint[] = "The view keeps to the end. Any key stops following.";
const char IndexedAnewHint[] = "It shrank or was replaced. Any key stops following.";
static_assert(sizeof FollowingHint == sizeof KeyHint && sizeof IndexedAnewHint == sizeof KeyHint);

platform::ScreenCell& Cell(BrowserState& state, int row, int column) {
  return state.virtualScreen[row - 1][column - 1];
}

void PutText(BrowserState& state, int row, int column, std::string_view text, std::uint8_t attr) {
  for (char c : text) {
    if (column > state.virtualColumns) return;
    platform::ScreenCell& cell = Cell(state, row, column++);
    cell.ch = static_cast<std::uint8_t>(c);
    cell.attr = attr;
  }
}

void WriteHeaderText(BrowserState& state, int column, std::string_view text) {
  for (char c : text) {
    if (column > state.virtualColumns) return;
    Cell(state, state.headerRow, column++).ch = static_cast<std::uint8_t>(c);
  }
}

void FillRow(BrowserState& state, int row, int first, int last, std::uint8_t attr) {
  for (int column = first; column <= last; ++column) Cell(state, row, column) = {' ', attr};
}

void FillDataRows(BrowserState& state) {
  for (int row = state.top; row <= state.bottom; ++row)
    for (int column = 1; column <= state.virtualColumns; ++column) Cell(state, row, column) = {' ', state.textAttr};
}

// Where each indexed line shown in the view ends, as an index into the bytes read: every line the
// index records starts a row of its own, so row k always shows the k-th line below the top line
// (a piece of a split line and a line ended by a lone CR or by CR CR included).
struct RowEnds {
  std::size_t end[MaxVirtualRows];
  int count = 0;
};

RowEnds IndexedRowEnds(const BrowserState& state, std::int64_t base) {
  RowEnds rows;
  std::int64_t previous = -1;
  for (int k = 0; k < state.DataRows() && k < state.virtualRows; ++k) {
    const LineSpan line = LinePosition(state.index, k);
    // Past the last line the index answers with the last line again.
    if (line.length == 0 || line.position <= previous) break;
    previous = line.position;
    const std::int64_t end = line.position + line.length - base;
    rows.end[rows.count++] = end > 0 ? static_cast<std::size_t>(end) : 0;
  }
  return rows;
}

// One walk for both renderers; coded interprets colour codes and lets a CR carry the current
// attribute to the right edge. Inside the indexed lines a line's terminator ends what its row
// shows; bytes beyond the last indexed line (a file that grew) start a row at every LF.
void Render(BrowserState& state, std::int64_t base, bool coded) {
  const RowEnds rows = IndexedRowEnds(state, base);
  const int pastEdge = state.virtualColumns + 1;
  int row = state.top, column = state.left, line = 0;
  std::uint8_t attr = state.textAttr;
  const std::int64_t last = base + static_cast<std::int64_t>(state.readCount) - 1;
  const bool highlights = (state.marksOn && state.markFirst <= last && state.markLast >= base) ||
                          (state.found && state.foundFirst <= last && state.foundLast >= base);
  for (std::size_t i = 0; i < state.readCount; ++i) {
    while (line < rows.count && i >= rows.end[line]) {
      ++line;
      ++row;
      column = state.left;
    }
    if (row > state.bottom) break;
    const bool indexed = line < rows.count;
    if (indexed) {
      // The text of an indexed line up to its terminator or a colour code, in one run: laid
      // out while it is scanned, and beyond the right edge only scanned.
      const std::size_t end = std::min(rows.end[line], state.readCount);
      const std::uint8_t* bytes = state.readBuffer;
      const std::array<bool, 256>& stops = coded ? CodedRunStops : PlainRunStops;
      const std::uint8_t runAttr = coded ? attr : state.textAttr;
      std::size_t j = i;
      if (column <= state.virtualColumns) {
        platform::ScreenCell* out = &Cell(state, row, column);
        const std::size_t visible = std::min<std::size_t>(end - i, static_cast<std::size_t>(pastEdge - column));
        for (; j < i + visible && !stops[bytes[j]]; ++j) {
          const bool lit = highlights && IsHighlighted(state, base + static_cast<std::int64_t>(j));
          out[j - i] = platform::ScreenCell{bytes[j], lit ? state.highlightAttr : runAttr};
        }
      }
      while (j < end && !stops[bytes[j]]) ++j;
      if (j > i) {
        column = std::min(column + static_cast<int>(std::min<std::size_t>(j - i, static_cast<std::size_t>(pastEdge))),
                          pastEdge);
        state.widestShown = std::max(state.widestShown, column - 1);
        i = j - 1;
        continue;
      }
    }
    const std::uint8_t byte = state.readBuffer[i];
    const std::int64_t offset = base + static_cast<std::int64_t>(i);
    if (byte == CR) {
      if (coded) {
        const std::uint8_t fill = IsHighlighted(state, offset) ? state.highlightAttr : attr;
        for (int c = column; c <= state.virtualColumns; ++c) Cell(state, row, c).attr = fill;
      }
      column = indexed ? pastEdge : state.left;
    } else if (byte == LF) {
      if (indexed) {
        column = pastEdge;
      } else {
        column = state.left;
        ++row;
      }
    } else if (coded && byte == 0) {
      // A colour code whose digits lie beyond the bytes read is cut off with the view; one that
      // a split line cuts in two still colours what follows, on the next row.
      if (i + 2 >= state.readCount) break;
      char digits[2] = {static_cast<char>(state.readBuffer[i + 1]), static_cast<char>(state.readBuffer[i + 2])};
      attr = toolkit::Hex2ToByte(toolkit::ShortString(std::string_view(digits, 2)));
      i += 2;
    } else {
      if (column <= state.virtualColumns) {
        platform::ScreenCell& cell = Cell(state, row, column);
        cell.ch = byte;
        cell.attr = IsHighlighted(state, offset) ? state.highlightAttr : (coded ? attr : state.textAttr);
      }
      ++column;
      state.widestShown = std::max(state.widestShown, std::min(column - 1, state.virtualColumns));
    }
  }
}

void ShowLineNumber(BrowserState& state) {
  toolkit::ShortString number = toolkit::DecimalText(state.lineNumber);
  std::string field(state.digitsOfLines, ' ');
  if (number.size() >= field.size()) field = number.str();
  else field.replace(field.size() - number.size(), number.size(), number.view());
  if (field.size() > 10) field.resize(10);
  int row = state.headerRow;
  int column = 30;
  for (char c : field) {
    if (column > state.virtualColumns) break;
    Cell(state, row, column++).ch = static_cast<std::uint8_t>(c);
  }
  CopyRowsToScreen(state, 0, row, row);
}

}  // namespace

void DrawFrame(BrowserState& state) {
  for (int row = state.top; row <= state.bottom; ++row) FillRow(state, row, 1, state.virtualColumns, state.textAttr);
  FillRow(state, state.top, state.left, state.right, state.highlightAttr);
  FillRow(state, state.bottom, state.left, state.right, state.highlightAttr);
  WriteHeaderText(state, 41, state.title.view());
}

void DrawHeaderRow(BrowserState& state) {
  FillRow(state, state.headerRow, 1, state.virtualColumns, state.textAttr);
  FillRow(state, state.headerRow, state.left, state.right, state.highlightAttr);
  WriteHeaderText(state, 41, state.title.view());
  WriteLineCounts(state);
  CopyRowsToScreen(state, 0, state.headerRow, state.headerRow);
}

void WriteLineCounts(BrowserState& state) {
  // The counts stand left of the title, which begins in column 41.
  for (int column = 1; column <= 40; ++column) {
    const bool inWindow = column >= state.left && column <= state.right;
    Cell(state, state.headerRow, column) = {' ', inWindow ? state.highlightAttr : state.textAttr};
  }
  toolkit::ShortString lines = toolkit::DecimalText(state.Lines());
  state.digitsOfLines = static_cast<std::uint8_t>(lines.size());
  WriteHeaderText(state, 1, std::string("# Lines = ") + lines.str());
  std::string lineNumber = "Line # = " + std::string(state.digitsOfLines > 1 ? state.digitsOfLines - 1 : 0, ' ') + "1";
  WriteHeaderText(state, 21, lineNumber);
}

bool IsHighlighted(const BrowserState& state, std::int64_t offset) {
  return (state.marksOn && state.markFirst <= offset && offset <= state.markLast) ||
         (state.found && state.foundFirst <= offset && offset <= state.foundLast);
}

void CopyRowsToScreen(const BrowserState& state, std::int32_t offset, int firstRow, int lastRow) {
  std::uint8_t mode = 0, columns = 0;
  platform::BiosGetMode(mode, columns);
  auto* screen = reinterpret_cast<platform::ScreenCell*>(platform::ActiveVideoMemory());
  if (!screen || columns == 0) return;
  const std::size_t rowCells = columns;
  const std::size_t screenCells = platform::VideoMemoryBytes / sizeof(platform::ScreenCell);
  // Cells beyond the virtual screen (a wide mode scrolled sideways) show as blanks.
  const platform::ScreenCell blank{' ', state.textAttr};
  for (int row = std::max(firstRow, 1); row <= std::min(lastRow, state.virtualRows); ++row) {
    std::size_t first = static_cast<std::size_t>(row - 1) * rowCells;
    if (first + rowCells > screenCells) break;
    platform::ScreenCell* target = screen + first;
    std::size_t inside = 0;
    if (offset >= 0 && offset < state.virtualColumns)
      inside = std::min<std::size_t>(rowCells, static_cast<std::size_t>(state.virtualColumns - offset));
    if (inside) std::memcpy(target, &state.virtualScreen[row - 1][offset], inside * sizeof(platform::ScreenCell));
    for (std::size_t c = inside; c < rowCells; ++c) target[c] = blank;
  }
}

void ShowStatus(BrowserState& state) {
  std::uint8_t mode = state.statusMode;
  std::string_view text = mode == StatusDumping       ? std::string_view(CurrentBrowserVariant().dumpStatusText)
                          : mode <= StatusFound       ? std::string_view(StatusTexts[mode])
                          : mode == StatusFollowing   ? std::string_view(FollowingText)
                          : mode == StatusIndexedAnew ? std::string_view(IndexedAnewText)
                                                      : std::string_view(StatusTexts[StatusHelp]);
  bool blink = mode == StatusSearching || mode == StatusDumping;
  PutText(state, state.statusRow, 1, text.substr(0, 28),
          static_cast<std::uint8_t>(state.highlightAttr | (blink ? Blink : 0)));
  std::string hint(mode == StatusFollowing ? FollowingHint : mode == StatusIndexedAnew ? IndexedAnewHint : KeyHint);
  if (mode == StatusFound) hint += "   ";
  PutText(state, state.statusRow, 29, hint, state.highlightAttr);
  CopyRowsToScreen(state, 0, state.statusRow, state.statusRow);
}

void ShowCursor(BrowserState& state) {
  if (state.cursorStyle == CursorStyle::None) {
    toolkit::HideCursor();
  } else if (state.cursorStyle == CursorStyle::Hardware) {
    // A cursor column outside the window (a match far right) is shown at the window's edge.
    int column = state.left + std::clamp(state.cursorColumn, 1, state.Width()) - 1;
    int row = state.top + std::clamp(state.y, 1, std::max(1, state.DataRows())) - 1;
    platform::BiosSetCursorPos(0, static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1));
    toolkit::UnderlineCursor();
  } else if (state.cursorStyle == CursorStyle::Bar) {
    toolkit::HideCursor();
    int row = state.top + state.y - 1;
    if (row >= state.top && row <= state.bottom)
      for (int column = state.left; column <= state.virtualColumns; ++column) Cell(state, row, column).attr = state.barAttr;
  }
}

void Redraw(BrowserState& state) {
  FillDataRows(state);
  ShowLineNumber(state);
  std::int64_t base = TopLinePosition(state.index);
  state.readCount = 0;
  state.widestShown = 0;
  // A file that shrank since it was opened just shows fewer bytes: reading past its end gives none.
  if (platform::FileSeek(state.file, base)) {
    std::size_t got = 0;
    const std::size_t size = state.fitsScreen ? static_cast<std::size_t>(std::clamp(state.DataRows() * FitBytesPerRow, ReadBufferSize, MaxReadBufferSize))
                                              : static_cast<std::size_t>(ReadBufferSize);
    if (platform::FileBlockRead(state.file, state.readBuffer, size, got)) state.readCount = got;
  }
  if (state.colourCodes == ColourCodes::Plain) Render(state, base, false);
  else if (state.colourCodes == ColourCodes::Interpreted) Render(state, base, true);
  ShowCursor(state);
  CopyRowsToScreen(state, state.offset, state.top, state.bottom);
}

toolkit::ShortString GetCursorLineText(const BrowserState& state) {
  std::string text;
  int row = state.top + state.y - 1;
  if (row >= 1 && row <= state.virtualRows)
    for (int column = state.left; column <= std::min<int>(state.right, state.virtualColumns); ++column)
      text += static_cast<char>(state.virtualScreen[row - 1][column - 1].ch);
  toolkit::ShortString line(text);
  toolkit::TrimSpaces(line);
  return line;
}

}  // namespace browser
