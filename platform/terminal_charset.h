#pragma once
// What a terminal is sent for the code page 437 glyphs. A terminal whose locale is UTF-8 gets
// every glyph in UTF-8. Any other gets only 7-bit bytes: a terminal not in UTF-8 mode would read
// some bytes of the UTF-8 forms (9Bh, 9Dh, 90h) as control codes, so that a file could clear
// the screen or set the window title. There frames and lines are drawn with the terminal's own
// line-drawing set and every other glyph by a 7-bit stand-in.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// --utf8: UTF-8 whatever the locale says, for terminals whose locale is not set.
void ForceUtf8Terminal();

// Decided once, from the option or the locale of the environment (LC_ALL, LC_CTYPE, LANG).
bool TerminalTakesUtf8();

// The line-drawing pieces of the terminal's own set; double lines become single ones.
enum class LineGlyph : std::uint8_t {
  None,
  Horizontal,
  Vertical,
  UpperLeft,
  UpperRight,
  LowerLeft,
  LowerRight,
  TeeFromLeft,   // ├
  TeeFromRight,  // ┤
  TeeDown,       // ┬
  TeeUp,         // ┴
  Cross,
};
LineGlyph LineDrawingOf(std::uint8_t byte);

// A printable 7-bit character that looks like the byte's glyph (a blank for 0 and 255).
char SevenBitGlyph(std::uint8_t byte);

// The byte's glyph as the terminal takes it: UTF-8 or the 7-bit stand-in.
void AppendTerminalGlyph(std::string& out, std::uint8_t byte);

// Console text as the terminal shows it after the program, in its character set: LF ends a
// line; CR, BS and BEL, which a console acts on, are left out.
std::string TerminalText(std::string_view cp437);

}  // namespace platform
