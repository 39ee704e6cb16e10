// Placeholder until the line editor lands.
#include "toolkit/line_editor.h"
void SetEditorVariant(const EditorVariant&) {}
std::uint8_t EditField(ShortString&, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) { return 27; }
EditKey ReadEditKey(bool) { return {}; }
void WriteFieldText(std::uint8_t, std::uint8_t, std::string_view) {}
void PlaceFieldCursor(int, int) {}
void StripFiller(ShortString&) {}
bool FileExists(const ShortString&) { return false; }
