/*
 * Turns short texts into 16-bit numbers and numbers into fixed-width digit texts, and trims and
 * changes case in place or on a copy. The two general parsers work on a trimmed copy, so the
 * caller's text stays as it was, and a suffix letter picks between a shared decimal reader and a
 * shared hexadecimal path. Hexadecimal input is first padded and checked, then summed. The number
 * writers share two digit builders whose width is fixed by the caller, and nothing here keeps
 * state between calls.
 */
#include "toolkit/text_conversions.h"

#include <string>

namespace toolkit {

namespace {

constexpr char Blank = ' ';

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperHexDigit(char c) { return IsDecimalDigit(c) || (c >= 'A' && c <= 'F'); }
char DecimalDigit(unsigned value) { return static_cast<char>('0' + value % 10); }

// Reads a decimal text from its last character to its first; a blank counts as a zero digit.
// The sum and the multiplier are words and wrap, as all word arithmetic does here.
bool ReadDecimalBackwards(const ShortString& text, std::uint16_t& value) {
  std::uint16_t multiplier = 1;
  for (std::size_t position = text.size(); position >= 1; --position) {
    char c = text.At(position);
    if (IsDecimalDigit(c)) {
      // With "70000" the 7 meets multiplier 10000, and 70000 wraps to 4464.
      value = static_cast<std::uint16_t>(value + (c - '0') * multiplier);
    } else if (c != Blank) {
      return false;
    }
    // Blanks advance the multiplier too, so "1 2" reads as 102.
    multiplier = static_cast<std::uint16_t>(multiplier * 10);
  }
  return true;
}

// CheckHex4 must run first: it pads and upper-cases the text that HexToWord then sums. An empty
// text becomes "0000" and gives 0.
bool ParseHex(ShortString& text, std::uint16_t& value) {
  if (!CheckHex4(text)) return false;
  value = HexToWord(text);
  return true;
}

ShortString HexDigits(std::uint32_t value, int digits) {
  ShortString text;
  // The highest nibble comes first: for 4 digits the shifts are 12, 8, 4, 0. The shift must be
  // signed, since the loop ends at -4.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    text.Append(NibbleToHexChar(static_cast<std::uint8_t>((value >> shift) & 0xF)));
  }
  return text;
}

ShortString DecimalDigits(std::uint32_t value, int digits) {
  ShortString text;
  // The length is set up front because the digits are filled in from the right. Higher digits that
  // do not fit are dropped.
  text.length = static_cast<std::uint8_t>(digits);
  for (int position = digits; position >= 1; --position) {
    text.At(static_cast<std::size_t>(position)) = DecimalDigit(value % 10);
    value /= 10;
  }
  return text;
}

}  // namespace

void TrimSpaces(ShortString& text) {
  std::size_t leading = 0;
  while (leading < text.size() && text.At(leading + 1) == Blank) ++leading;
  // An all-blank text is emptied here, and the next loop then stops at once.
  text.Delete(1, leading);
  while (!text.empty() && text.At(text.size()) == Blank) text.Delete(text.size(), 1);
}

void UpperCaseInPlace(ShortString& text) {
  for (std::size_t position = 1; position <= text.size(); ++position) {
    char& c = text.At(position);
    // Only the 26 unaccented letters change; code page 437 letters from 128 up stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
}

void LowerCaseInPlace(ShortString& text) {
  for (std::size_t position = 1; position <= text.size(); ++position) {
    char& c = text.At(position);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

ShortString UpperCase(const ShortString& text) {
  ShortString copy = text;
  UpperCaseInPlace(copy);
  return copy;
}

ShortString LowerCase(const ShortString& text) {
  ShortString copy = text;
  LowerCaseInPlace(copy);
  return copy;
}

void PadHex4(ShortString& text) {
  if (text.size() > 4) {
    // A text that is too long is replaced, not cut.
    text = "0000";
  } else if (text.size() < 4) {
    ShortString padded(std::string(4 - text.size(), '0'));
    padded.Append(text.view());
    text = padded;
  }
}

// Any character that is not a hexadecimal digit counts as 0, so unchecked text still gives a value.
std::uint8_t HexDigitValue(char c) {
  if (IsDecimalDigit(c)) return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return 0;
}

bool CheckHex4(ShortString& text) {
  if (text.size() < 4) PadHex4(text);
  for (std::size_t position = 1; position <= 4; ++position) {
    char& c = text.At(position);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!IsUpperHexDigit(c)) return false;
  }
  return true;
}

std::uint16_t HexToWord(const ShortString& text) {
  std::uint16_t value = 0;
  // The word wraps, so only the last four digits count; "1F" gives 1 * 16 + 15 = 31.
  for (char c : text.view()) value = static_cast<std::uint16_t>(value * 16 + HexDigitValue(c));
  return value;
}

bool ParseDecimalOrHex(const ShortString& text, std::uint16_t& value) {
  ShortString copy = text;
  value = 0;
  TrimSpaces(copy);
  // The emptiness test must come first, as At(0) would read before the characters. "10" gives 10,
  // "10h" gives 16.
  if (!copy.empty() && (copy.At(copy.size()) == 'H' || copy.At(copy.size()) == 'h')) {
    copy.Delete(copy.size(), 1);
    return ParseHex(copy, value);
  }
  return ReadDecimalBackwards(copy, value);
}

bool ParseHexOrDecimal(const ShortString& text, std::uint16_t& value) {
  ShortString copy = text;
  value = 0;
  TrimSpaces(copy);
  // T is no hexadecimal digit, so the suffix cannot be mistaken for part of the number. "10" gives
  // 16, "10T" gives 10.
  if (!copy.empty() && (copy.At(copy.size()) == 'T' || copy.At(copy.size()) == 't')) {
    copy.Delete(copy.size(), 1);
    return ReadDecimalBackwards(copy, value);
  }
  return ParseHex(copy, value);
}

char NibbleToHexChar(std::uint8_t value) {
  value &= 0xF;
  return value < 10 ? static_cast<char>('0' + value) : static_cast<char>('A' + value - 10);
}

ShortString WordToHex4(std::uint16_t value) { return HexDigits(value, 4); }
ShortString ByteToHex2(std::uint8_t value) { return HexDigits(value, 2); }
ShortString LongToHex8(std::int32_t value) { return HexDigits(static_cast<std::uint32_t>(value), 8); }

// A missing second digit counts as 0, like any character that is not a digit.
std::uint8_t Hex2ToByte(const ShortString& text) {
  std::uint8_t high = text.size() >= 1 ? HexDigitValue(text.At(1)) : 0;
  std::uint8_t low = text.size() >= 2 ? HexDigitValue(text.At(2)) : 0;
  return static_cast<std::uint8_t>(high * 16 + low);
}

ShortString ByteToDecimal3(std::uint8_t value) { return DecimalDigits(value, 3); }
ShortString WordToDecimal5(std::uint16_t value) { return DecimalDigits(value, 5); }

// Values outside 0..99,999,999 keep their last eight digits (a negative value those of its
// 32-bit pattern), so the result is always eight decimal digits.
ShortString LongToDecimal8(std::int32_t value) {
  // For example, -1 is 4294967295 unsigned and gives "94967295".
  return DecimalDigits(static_cast<std::uint32_t>(value) % 100000000u, 8);
}

ShortString LeadingZerosToBlanks(const ShortString& digits, bool trim) {
  ShortString text = digits;
  // Stopping before the last position keeps one digit, so "000" becomes two blanks and "0".
  for (std::size_t position = 1; position < text.size() && text.At(position) == '0'; ++position)
    text.At(position) = ' ';
  if (trim) TrimSpaces(text);
  return text;
}

ShortString DecimalText(std::int64_t value) {
  // Only values that fit eight digits take the padded route; larger and negative ones would lose
  // digits or their sign there.
  if (value >= 0 && value <= 99999999)
    return LeadingZerosToBlanks(LongToDecimal8(static_cast<std::int32_t>(value)), true);
  return ShortString(std::to_string(value));
}

}  // namespace toolkit
