#pragma once
// Code page 437: the glyph of every byte as Unicode, and back.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The glyph a PC text screen shows for the byte. Control bytes have their glyphs too (1 is a
// smiling face, 27 a left arrow), so no byte ever reaches a terminal as a control code; bytes 0,
// 32 and 255 show as blanks.
char32_t Cp437Glyph(std::uint8_t byte);

// The byte whose glyph is that character; false when code page 437 has none. A blank is 32,
// the no-break space 255.
bool Cp437FromUnicode(char32_t ch, std::uint8_t& byte);

void AppendUtf8(std::string& out, char32_t ch);

// Console text as a terminal shows it after the program: every byte as its glyph in UTF-8,
// except LF, which ends a line, and CR, BS and BEL, which a console acts on and never shows.
std::string Cp437TextToUtf8(std::string_view bytes);

}  // namespace platform
