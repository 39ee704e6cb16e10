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

// Decodes the UTF-8 character that starts at pos and moves pos past it; false (pos unchanged)
// when the bytes there are not UTF-8.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& ch);

// Names as the programs hold them are code page 437 bytes, as typed on the keyboard; the file
// system's are UTF-8. These convert between the two (text that does not convert stays as it is).
std::string DosTextToUtf8(std::string_view text);
std::string Utf8ToDosText(std::string_view text);
bool IsUtf8(std::string_view text);

// Console text as a terminal shows it after the program: every byte as its glyph in UTF-8,
// except LF, which ends a line, and CR, BS and BEL, which a console acts on and never shows.
std::string Cp437TextToUtf8(std::string_view bytes);

}  // namespace platform
