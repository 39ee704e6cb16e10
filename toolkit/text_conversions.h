#pragma once
// Trimming, case conversion and the number texts of the system.
#include <cstdint>

#include "toolkit/short_string.h"

namespace toolkit {

void TrimSpaces(ShortString& text);
void UpperCaseInPlace(ShortString& text);
void LowerCaseInPlace(ShortString& text);
ShortString UpperCase(const ShortString& text);
ShortString LowerCase(const ShortString& text);
void PadHex4(ShortString& text);
std::uint8_t HexDigitValue(char c);
bool CheckHex4(ShortString& text);
std::uint16_t HexToWord(const ShortString& text);
bool ParseDecimalOrHex(const ShortString& text, std::uint16_t& value);
bool ParseHexOrDecimal(const ShortString& text, std::uint16_t& value);
char NibbleToHexChar(std::uint8_t value);
ShortString WordToHex4(std::uint16_t value);
ShortString ByteToHex2(std::uint8_t value);
ShortString LongToHex8(std::int32_t value);
std::uint8_t Hex2ToByte(const ShortString& text);
ShortString ByteToDecimal3(std::uint8_t value);
ShortString WordToDecimal5(std::uint16_t value);
ShortString LongToDecimal8(std::int32_t value);
// The leading zeros of a digit text as blanks, its last digit always kept; trim drops the blanks.
ShortString LeadingZerosToBlanks(const ShortString& digits, bool trim);
// A count as plain decimal digits, without leading zeros ("0" for zero), of any size.
ShortString DecimalText(std::int64_t value);

}  // namespace toolkit
