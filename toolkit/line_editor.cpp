/*
 * Edits one line of text in place on the screen. EditField pads the caller's string to its full
 * length and then loops: it places the cursor, reads a key, has it turned into a command number
 * and applies that to the Field, which redraws itself straight into video memory. Cells with a
 * value of 128 or more count as filler, and that is how the end of the text is found while
 * editing. The loop stops at a command accepted by EndsEditing; the padding is then stripped and
 * the key returned.
 */
#include "toolkit/line_editor.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/video_adapter.h"
#include "toolkit/cursor_shapes.h"

namespace toolkit {

namespace {

namespace Scan = platform::Scan;
namespace KeyCode = platform::KeyCode;

// Set by SetEditorVariant and shared by all later edits.
EditorVariant currentVariant;

// The high four bits are the background, the low four the foreground: 30 = 1 * 16 + 14 and 112 = 7
// * 16 + 0.
constexpr std::uint8_t FieldAttr = 30;      // yellow on blue
constexpr std::uint8_t MonoFieldAttr = 112; // black on light grey

// Command numbers of the key table.
enum Command : std::uint8_t {
  NoCommand = 0,
  // The numbers must stay consecutive from F1 to F10, since EditCommand computes them and
  // EndsEditing tests a range.
  CmdF1 = 1, CmdF6 = 6, CmdF7 = 7, CmdF10 = 10,
  CmdEnter = 11, CmdTab = 12, CmdShiftTab = 13, CmdBackspace = 14, CmdUp = 15, CmdDown = 16,
  CmdRight = 17, CmdLeft = 18, CmdDel = 19, CmdIns = 20, CmdHome = 21, CmdEsc = 22, CmdEnd = 23,
  CmdCharacter = 24, CmdDigit = 25, CmdSpace = 26, CmdPgUp = 27, CmdPgDn = 28,
  // The numbers 30 to 35 between these two have no names, but EditCommand returns them and
  // EndsEditing accepts them.
  CmdAltS = 29, CmdAltH = 36,
};

bool EndsEditing(std::uint8_t command) {
  return (command >= CmdF1 && command <= CmdF6) || command == CmdEnter || command == CmdTab || command == CmdUp ||
         command == CmdDown || command == CmdEsc || (command >= CmdAltS && command <= CmdAltH);
}

// Plain char may be signed; without the cast a byte of 200 would compare as -56.
bool IsFiller(char c) { return static_cast<std::uint8_t>(c) >= 128; }

void Refuse() {
  if (currentVariant.beepOnRefuse) platform::Bell();
}

// Works directly on the caller's string. Positions count from 1, and cursor stays within 1 to
// maxLength. After Prepare the buffer is exactly maxLength long, and each edit must keep it so,
// because the cells are indexed without a length check.
struct Field {
  ShortString& buffer;
  int width;
  int maxLength;
  std::uint8_t column, row;
  int cursor = 1;
  int firstVisible = 1;

  void Redisplay() const {
    // With width 10 and maxLength 4 only 4 cells are drawn, since the field has no more.
    std::size_t count = static_cast<std::size_t>(std::max(0, std::min(width, maxLength - firstVisible + 1)));
    WriteFieldText(column, row, buffer.view().substr(static_cast<std::size_t>(firstVisible - 1), count));
  }

  // Cursor 12 in a width of 10 gives 3, so cells 3 to 12 show and the cursor is in the last
  // column.
  void ScrollToCursor() { firstVisible = cursor > width ? cursor - width + 1 : 1; }

  // Text, then the end marker when there is room, then filler up to the full length.
  void Prepare() {
    buffer.CutTo(static_cast<std::size_t>(maxLength));
    int length = buffer.length;
    if (length < maxLength) buffer.Append(static_cast<char>(FieldEndMarker));
    while (buffer.length < maxLength) buffer.Append(static_cast<char>(FieldFiller));
    // Three characters in a field of 5 put the cursor on cell 4, the end marker. A full field
    // keeps it on cell 5, as there is no cell behind it.
    cursor = std::min(length + 1, maxLength);
    ScrollToCursor();
    Redisplay();
  }

  // The filler added at the end makes up for the removed cell and keeps the length at maxLength.
  void DeleteAt(int position) {
    buffer.Delete(static_cast<std::size_t>(position), 1);
    buffer.Append(static_cast<char>(FieldFiller));
  }

  bool InLastVisibleColumn() const { return cursor == firstVisible + width - 1; }

  void Type(char key, bool insertMode) {
    if (cursor < maxLength) {
      if (insertMode) {
        // The last cell is dropped first to make room, even if it holds text. Typing X at position
        // 2 of "abcde" gives "aXbcd".
        buffer.Delete(static_cast<std::size_t>(maxLength), 1);
        ShortString tail = buffer.Copy(static_cast<std::size_t>(cursor), 255);
        buffer.length = static_cast<std::uint8_t>(cursor - 1);
        buffer.Append(key);
        buffer.Append(tail.view());
      } else {
        buffer.At(static_cast<std::size_t>(cursor)) = key;
      }
      // Tested before the cursor moves. With width 3, first cell 1 and cursor 3 the result is
      // first cell 2 and cursor 4, again the last column.
      if (InLastVisibleColumn()) ++firstVisible;
      ++cursor;
    } else {
      // At the last cell: a field that shows all of its text scrolls the text left under the
      // new character; otherwise the last character gives way.
      if (width == maxLength && !IsFiller(buffer.At(static_cast<std::size_t>(maxLength))))
        buffer.Delete(1, 1);
      else
        buffer.Delete(static_cast<std::size_t>(maxLength), 1);
      // The cursor stays on the last cell. With maxLength 5, typing X into "abcde" gives "bcdeX"
      // at width 5 and "abcdX" at width 3.
      buffer.Append(key);
    }
    Redisplay();
  }
};

}  // namespace

void SetEditorVariant(const EditorVariant& variant) { currentVariant = variant; }

// Scan codes and character codes overlap as numbers, so extended decides which table applies. Keys
// in neither table give NoCommand.
std::uint8_t EditCommand(std::uint8_t key, bool extended) {
  if (extended) {
    // Relies on consecutive scan codes: F6 lies 5 above F1 and becomes 5 + 1 = CmdF6.
    if (key >= Scan::F1 && key <= Scan::F10) return static_cast<std::uint8_t>(key - Scan::F1 + CmdF1);
    switch (key) {
      case Scan::ShiftTab: return CmdShiftTab;
      case Scan::Up: return CmdUp;
      case Scan::Down: return CmdDown;
      case Scan::Right: return CmdRight;
      case Scan::Left: return CmdLeft;
      case Scan::Del: return CmdDel;
      case Scan::Ins: return CmdIns;
      case Scan::Home: return CmdHome;
      case Scan::End: return CmdEnd;
      case Scan::PgUp: return CmdPgUp;
      case Scan::PgDn: return CmdPgDn;
      case Scan::AltS: return 29;
      case Scan::AltR: return 30;
      case Scan::AltC: return 31;
      case Scan::AltD: return 32;
      case Scan::AltW: return 33;
      case Scan::AltT: return 34;
      case Scan::AltM: return 35;
      case Scan::AltH: return 36;
      default: return NoCommand;
    }
  }
  switch (key) {
    case KeyCode::Enter: return CmdEnter;
    case KeyCode::Tab: return CmdTab;
    case KeyCode::Backspace: return CmdBackspace;
    case KeyCode::Esc: return CmdEsc;
    case KeyCode::Space: return CmdSpace;
    // Minus and full stop count as digits, as parts of a number.
    case 45:
    case 46: return CmdDigit;
    default: break;
  }
  // Must come before the next test, whose range includes the digits.
  if (key >= 48 && key <= 57) return CmdDigit;
  if (key >= 33 && key <= 254) return CmdCharacter;
  return NoCommand;
}

// The cursor shape shows the mode while waiting: block for insert, underline for overwrite.
EditKey ReadEditKey(bool insertMode) {
  if (insertMode)
    BlockCursor();
  else
    UnderlineCursor();
  EditKey k;
  k.key = platform::ReadKey();
  // A zero byte announces an extended key, whose scan code follows in a second read.
  if (k.key == 0) {
    k.extended = true;
    k.key = platform::ReadKey();
  }
  k.command = EditCommand(k.key, k.extended);
  // The field is redrawn after an ordinary key; a hidden cursor does not flicker meanwhile.
  if (!k.extended) HideCursor();
  return k;
}

void WriteFieldText(std::uint8_t column, std::uint8_t row, std::string_view text) {
  // Moving the cursor and reading it back from the BIOS yields the zero-based screen cell. Row 2,
  // column 5 at 80 columns is offset (160 + 5) * 2 = 330. The cursor is left there, so EditField
  // places it anew before each key.
  platform::GotoXY(column, row);
  std::uint8_t cursorRow = 0, cursorColumn = 0, mode = 0, columns = 0;
  platform::BiosGetCursorPos(0, cursorRow, cursorColumn);
  platform::BiosGetMode(mode, columns);
  std::uint8_t* memory = platform::VideoMemory(mode == 7 ? platform::MonoSegment : platform::ColourSegment);
  if (memory == nullptr) return;
  std::uint8_t attr = platform::IsMonochrome() ? MonoFieldAttr : FieldAttr;
  // Not clipped to the window or the row, only to video memory.
  std::size_t offset = (static_cast<std::size_t>(cursorRow) * columns + cursorColumn) * 2;
  for (char c : text) {
    // A cell is two bytes, character and attribute, and both must fit.
    if (offset + 2 > platform::VideoMemoryBytes) break;
    // Dropping the top bit turns filler into displayable characters; a stored 200 is shown as 72.
    memory[offset] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) & 127);
    memory[offset + 1] = attr;
    offset += 2;
  }
}

// A column beyond the screen edge continues on the following rows: x 85, y 3 at 80 columns becomes
// x 5, y 4.
void PlaceFieldCursor(int x, int y) {
  std::uint8_t mode = 0, columns = 0;
  platform::BiosGetMode(mode, columns);
  // With zero columns the loop would never end.
  if (columns > 0) {
    while (x > columns) {
      x -= columns;
      ++y;
    }
  }
  // Clamped before narrowing, or a row of 256 would wrap to 0.
  platform::GotoXY(static_cast<std::uint8_t>(std::clamp(x, 0, 255)), static_cast<std::uint8_t>(std::clamp(y, 0, 255)));
}

void StripFiller(ShortString& text) {
  while (text.length > 0 && IsFiller(text.At(text.length))) --text.length;
  // Also brings back a visible cursor after ReadEditKey has hidden it or left it as a block.
  UnderlineCursor();
}

// Returns the raw value of the ending key, a scan code if it was extended. Changes are made in
// text itself, so they remain after Esc too.
std::uint8_t EditField(ShortString& text, std::uint8_t width, std::uint8_t maxLength, std::uint8_t column,
                       std::uint8_t row) {
  std::uint8_t savedAttr = platform::TextAttr();
  bool insertMode = false;
  // A field needs at least one cell to hold its cursor.
  Field field{text, std::max<int>(width, 1), std::max<int>(maxLength, 1), column, row};
  field.Prepare();

  EditKey k;
  do {
    PlaceFieldCursor(field.cursor - field.firstVisible + column, row);
    k = ReadEditKey(insertMode);
    switch (k.command) {
      case CmdCharacter:
      case CmdDigit:
      case CmdSpace:
        field.Type(static_cast<char>(k.key), insertMode);
        break;
      case CmdBackspace:
        if (field.cursor > 1) {
          --field.cursor;
          field.DeleteAt(field.cursor);
          // Scrolling back with the cursor keeps it in the same screen column while text is hidden
          // on the left.
          if (field.firstVisible > 1) --field.firstVisible;
          field.Redisplay();
        } else {
          Refuse();
        }
        break;
      case CmdLeft:
        if (field.cursor > 1) {
          --field.cursor;
          if (field.cursor < field.firstVisible) {
            --field.firstVisible;
            field.Redisplay();
          }
        } else {
          Refuse();
        }
        break;
      case CmdRight:
        // The cursor may go one cell past the text, onto the first filler, but no further.
        if (field.cursor < field.maxLength && !IsFiller(text.At(static_cast<std::size_t>(field.cursor)))) {
          if (field.InLastVisibleColumn()) {
            ++field.firstVisible;
            field.Redisplay();
          }
          ++field.cursor;
        } else {
          Refuse();
        }
        break;
      case CmdDel:
        field.DeleteAt(field.cursor);
        field.Redisplay();
        break;
      case CmdIns:
        insertMode = !insertMode;
        break;
      case CmdHome:
        field.cursor = 1;
        field.firstVisible = 1;
        field.Redisplay();
        break;
      case CmdEnd: {
        // Counts the cells before the first filler. The length test comes first, so no cell beyond
        // maxLength is read.
        int n = 0;
        while (n < field.maxLength && !IsFiller(text.At(static_cast<std::size_t>(n + 1)))) ++n;
        field.cursor = std::min(n + 1, field.maxLength);
        field.ScrollToCursor();
        field.Redisplay();
        break;
      }
      default:
        // F7 .. F10, Shift-Tab, PgUp, PgDn and keys outside the table change nothing.
        if (!EndsEditing(k.command)) platform::Bell();
        break;
    }
  } while (!EndsEditing(k.command));

  // Show the final text from the position that keeps its end in view.
  StripFiller(text);
  // Needs the stripped text to find its true end; it pads again, hence the second strip before the
  // caller gets the string.
  field.Prepare();
  StripFiller(text);
  platform::SetTextAttr(savedAttr);
  return k.key;
}

}  // namespace toolkit
