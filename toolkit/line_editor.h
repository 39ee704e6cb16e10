#pragma once
// The input field of every dialog, and a quick test for a readable file.
#include <cstdint>
#include <string_view>

#include "toolkit/short_string.h"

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

std::uint8_t EditField(ShortString& text, std::uint8_t width, std::uint8_t maxLength,
                       std::uint8_t column, std::uint8_t row);
EditKey ReadEditKey(bool insertMode);
void WriteFieldText(std::uint8_t column, std::uint8_t row, std::string_view text);
void PlaceFieldCursor(int x, int y);
void StripFiller(ShortString& text);
bool FileExists(const ShortString& name);
