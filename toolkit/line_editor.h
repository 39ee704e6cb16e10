#pragma once
// The input field of every dialog.
#include <cstdint>
#include <string_view>

#include "toolkit/short_string.h"

namespace toolkit {

// Which program the editor is built into: quillet beeps when it refuses a key, browse is silent.
struct EditorVariant {
  bool beepOnRefuse = false;
};
void SetEditorVariant(const EditorVariant& variant);

struct EditKey {
  std::uint8_t command = 0;  // 0: a key outside the key table
  std::uint8_t key = 0;      // the character, or the scan code of an extended key
  bool extended = false;
};

// Edit buffer cells: every byte of 128 or more is a filler cell.
constexpr std::uint8_t FieldFiller = 160;
constexpr std::uint8_t FieldEndMarker = 145;

// Edits text in a field of width columns at (column, row) of the text window; returns the key
// that ended editing (its scan code for an extended key). Keys outside the key table beep.
std::uint8_t EditField(ShortString& text, std::uint8_t width, std::uint8_t maxLength,
                       std::uint8_t column, std::uint8_t row);
EditKey ReadEditKey(bool insertMode);
// The command ReadEditKey gives a key (0 for none).
std::uint8_t EditCommand(std::uint8_t key, bool extended);
void WriteFieldText(std::uint8_t column, std::uint8_t row, std::string_view text);
void PlaceFieldCursor(int x, int y);
void StripFiller(ShortString& text);

}  // namespace toolkit
