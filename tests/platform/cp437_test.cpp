/*
 * Checks the mapping between code page 437 bytes and Unicode, and the 7-bit substitutes for
 * terminals without UTF-8. Most tests walk a table or a byte range and name the failing byte, so
 * one wrong entry does not hide the others. Byte to glyph, glyph to byte and UTF-8 encoding are
 * checked apart, then together on a piece of console text. The tests share no state except the
 * process locale, which the width test changes and puts back.
 */
#include "platform/cp437.h"
#include "platform/terminal_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

namespace {

using platform::Cp437FromUnicode;
using platform::Cp437Glyph;
using platform::LineDrawingOf;
using platform::LineGlyph;
using platform::SevenBitGlyph;

TEST(Cp437, GlyphsOfBytes) {
  const struct {
    int byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},       {1, U'\u263A'},  {13, U'\u266A'}, {24, U'\u2191'}, {25, U'\u2193'},
      {26, U'\u2192'}, {27, U'\u2190'}, {31, U'\u25BC'}, {32, U' '},      {65, U'A'},
      {126, U'~'},     {127, U'\u2302'}, {128, U'\u00C7'}, {158, U'\u20A7'}, {176, U'\u2591'},
      {179, U'\u2502'}, {187, U'\u2557'}, {196, U'\u2500'}, {201, U'\u2554'}, {205, U'\u2550'},
      {219, U'\u2588'}, {224, U'\u03B1'}, {225, U'\u00DF'}, {254, U'\u25A0'}, {255, U' '},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(Cp437Glyph(static_cast<std::uint8_t>(c.byte))),
              static_cast<std::uint32_t>(c.glyph))
        << "byte " << c.byte;
  }
}

// Bytes 0 and 255 are left out because their glyph is a plain space, which leads back to 32.
TEST(Cp437, EveryShownGlyphLeadsBackToItsByte) {
  for (int b = 1; b < 255; ++b) {
    std::uint8_t back = 0;
    ASSERT_TRUE(Cp437FromUnicode(Cp437Glyph(static_cast<std::uint8_t>(b)), back)) << "byte " << b;
    EXPECT_EQ(back, b);
  }
}

// Input is looser than the glyph table: beta gives 225, whose own glyph is sharp s, and both micro
// sign and Greek mu give 230. U+0001 is refused although byte 1 has a glyph.
TEST(Cp437, CharactersFromTheKeyboard) {
  const struct {
    char32_t ch;
    bool known;
    int byte;
  } cases[] = {
      {U' ', true, 32},        {U'\u00A0', true, 255}, {U'\u00E9', true, 130}, {U'\u03B2', true, 225},
      {U'\u00B5', true, 230},  {U'\u03BC', true, 230}, {U'\u20AC', false, 0},  {U'\u0001', false, 0},
      {U'\u00C0', false, 0},   {U'\U0001F600', false, 0},
  };
  for (const auto& c : cases) {
    std::uint8_t byte = 0;
    EXPECT_EQ(Cp437FromUnicode(c.ch, byte), c.known) << "U+" << std::hex << static_cast<std::uint32_t>(c.ch);
    // For an unknown character only the false result is required; the byte is left unchecked.
    if (c.known) {
      EXPECT_EQ(byte, c.byte);
    }
  }
}

// A glyph two columns wide would push the rest of its row out of place.
TEST(Cp437, EveryGlyphIsOneColumnWide) {
  // Copied into a string because a later setlocale call may overwrite the text it returned.
  // wcwidth depends on LC_CTYPE.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(Cp437Glyph(static_cast<std::uint8_t>(b)))), 1) << "byte " << b;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437, Utf8Encoding) {
  const struct {
    char32_t ch;
    const char* utf8;
  } cases[] = {
      {U'A', "A"}, {U'\u00E9', "\xC3\xA9"}, {U'\u2554', "\xE2\x95\x94"}, {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    std::string out;
    platform::AppendUtf8(out, c.ch);
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(Cp437, ConsoleTextKeepsLinesAndDropsWhatAConsoleActsOn) {
  // The explicit length 18 keeps the text going past its NUL. That NUL becomes a space, 01h, C9h
  // and 1Bh become glyphs, and CR, BEL and backspace vanish.
  EXPECT_EQ(platform::Cp437TextToUtf8(std::string("Input\r\n\x01\x07\b\xC9\x1B[2J\0!\n", 18)),
            "Input\n\u263A\u2554\u2190[2J !\n");
}

}  // namespace

TEST(TerminalCharset, EveryGlyphHasAPrintableSevenBitStandIn) {
  for (int b = 0; b < 256; ++b) {
    const char c = SevenBitGlyph(static_cast<std::uint8_t>(b));
    EXPECT_GE(c, ' ') << b;
    EXPECT_LT(c, '\x7F') << b;
    if (b >= 32 && b < 127) {
      EXPECT_EQ(c, static_cast<char>(b));
    }
  }
  const struct {
    std::uint8_t byte;
    char standIn;
    LineGlyph line;
  } cases[] = {
      {0x11, '<', LineGlyph::None},            // the input field's end marker
      {0x1B, '<', LineGlyph::None},            // the escape byte's arrow
      {0x82, 'e', LineGlyph::None},            // e acute
      {0xB3, '|', LineGlyph::Vertical},        {0xBA, '|', LineGlyph::Vertical},
      {0xCD, '=', LineGlyph::Horizontal},      {0xC4, '-', LineGlyph::Horizontal},
      {0xC9, '+', LineGlyph::UpperLeft},       {0xBB, '+', LineGlyph::UpperRight},
      {0xC8, '+', LineGlyph::LowerLeft},       {0xBC, '+', LineGlyph::LowerRight},
      {0xCC, '+', LineGlyph::TeeFromLeft},     {0xB9, '+', LineGlyph::TeeFromRight},
      {0xCB, '+', LineGlyph::TeeDown},         {0xCA, '+', LineGlyph::TeeUp},
      {0xCE, '+', LineGlyph::Cross},           {0xDA, '+', LineGlyph::UpperLeft},
      {0xB2, '#', LineGlyph::None},            {0xDB, '#', LineGlyph::None},
      {0xFF, ' ', LineGlyph::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SevenBitGlyph(c.byte), c.standIn) << int{c.byte};
    EXPECT_EQ(LineDrawingOf(c.byte), c.line) << int{c.byte};
  }
}
