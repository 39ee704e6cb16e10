/*
 * Translates between code page 437 bytes, Unicode code points and UTF-8 text. Two tables and the
 * ASCII range give the glyph of a byte, and the way back searches the same mapping, so the two
 * directions agree. The string converters are built on these and on the UTF-8 encoder and decoder.
 * Nothing here keeps state between calls.
 */
#include "platform/cp437.h"

#include <array>

namespace platform {
namespace {

// Indexed by the byte itself, 0 to 31.
constexpr std::array<char16_t, 32> LowGlyphs = {
    u' ',    u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

// Indexed by the byte less 128, so the order of the entries is the mapping; the last one, for 255,
// is a blank.
constexpr std::array<char16_t, 128> HighGlyphs = {
    // 80h
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    // 90h
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    // A0h
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    // B0h
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    // C0h
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    // D0h
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    // E0h
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    // F0h
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u' '};

// Characters that keyboards and fonts offer for a glyph under another code point.
struct Alias {
  char32_t ch;
  std::uint8_t byte;
};
// These work one way, from Unicode to a byte. Mu (U+03BC) becomes 230, but byte 230 gives back the
// micro sign U+00B5.
constexpr std::array<Alias, 6> Aliases = {{
    {U'\u00A0', 255},  // no-break space
    {U'\u03B2', 225},  // beta, drawn like sharp s
    {U'\u03BC', 230},  // mu
    {U'\u2126', 234},  // ohm sign
    {U'\u2205', 237},  // empty set, drawn like phi
    {U'\u2208', 238},  // element of, drawn like epsilon
}};

}  // namespace

char32_t Cp437Glyph(std::uint8_t byte) {
  if (byte < 32) return LowGlyphs[byte];
  if (byte < 127) return byte;
  if (byte == 127) return U'\u2302';
  return HighGlyphs[byte - 128u];
}

bool Cp437FromUnicode(char32_t ch, std::uint8_t& byte) {
  // 127 is left out because that byte shows as a glyph of its own, U+2302, which the search below
  // finds.
  if (ch >= 32 && ch < 127) {
    byte = static_cast<std::uint8_t>(ch);
    return true;
  }
  for (const Alias& alias : Aliases) {
    if (alias.ch == ch) {
      byte = alias.byte;
      return true;
    }
  }
  // Bytes 0 and 255 show as blanks and cannot be told from one.
  for (int b = 1; b < 255; ++b) {
    if (b == 32) continue;
    // Looks the glyph up backwards: U+00E9 is the third entry of the high table and gives 130.
    // When nothing matches, the caller's byte is left untouched.
    if (Cp437Glyph(static_cast<std::uint8_t>(b)) == ch) {
      byte = static_cast<std::uint8_t>(b);
      return true;
    }
  }
  return false;
}

// Picks the length by range and puts six bits in each byte after the first. U+2588 takes three
// bytes: E2h, 96h, 88h. The code point is not checked, so it has to be a valid one.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& ch) {
  if (pos >= text.size()) return false;
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  // The high bits of the first byte give the length. A continuation byte (80h to BFh) or F8h and
  // above gives 0, which is refused below.
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || pos + length > text.size()) return false;
  // The shifted mask strips the length bits: 1Fh for two bytes, 0Fh for three, 07h for four.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(text[pos + k]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3Fu);
  }
  // The results are stored after the last check, so a failure changes neither ch nor pos. The
  // loops of the callers end because a success moves pos by at least one.
  ch = value;
  pos += length;
  return true;
}

bool IsUtf8(std::string_view text) {
  char32_t ch;
  for (std::size_t pos = 0; pos < text.size();)
    if (!DecodeUtf8(text, pos, ch)) return false;
  return true;
}

std::string DosTextToUtf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<std::uint8_t>(c);
    // Bytes below 80h are copied as they are, control codes included, unlike in Cp437TextToUtf8.
    // Byte 81h becomes C3h BCh.
    if (b < 0x80) out += c;
    else AppendUtf8(out, Cp437Glyph(b));
  }
  return out;
}

std::string Utf8ToDosText(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t ch;
    std::size_t start = pos;
    if (!DecodeUtf8(text, pos, ch)) return std::string(text);
    // Holds for a one-byte character, which is its own DOS byte; a longer one gets its byte from
    // the lookup below. A heart (U+2665) maps to byte 3, so a name with one comes back whole and
    // unconverted.
    std::uint8_t dos = static_cast<std::uint8_t>(ch);
    // No glyph, or one whose byte is a control code: the text stays as it is.
    if (pos - start > 1 && (!Cp437FromUnicode(ch, dos) || dos < 0x80)) return std::string(text);
    out += static_cast<char>(dos);
  }
  return out;
}

std::string Cp437TextToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\n') {
      out += '\n';
    } else if (byte != '\r' && byte != 8 && byte != 7) {
      // Byte 0 comes out as a space here, so the result holds no zero bytes.
      AppendUtf8(out, Cp437Glyph(byte));
    }
  }
  return out;
}

}  // namespace platform
