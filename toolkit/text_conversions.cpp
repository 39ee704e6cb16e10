// Placeholder until the conversions land.
#include "toolkit/text_conversions.h"
void TrimSpaces(ShortString&) {}
void UpperCaseInPlace(ShortString&) {}
void LowerCaseInPlace(ShortString&) {}
ShortString UpperCase(const ShortString& t) { return t; }
ShortString LowerCase(const ShortString& t) { return t; }
void PadHex4(ShortString&) {}
std::uint8_t HexDigitValue(char) { return 0; }
bool CheckHex4(ShortString&) { return false; }
std::uint16_t HexToWord(const ShortString&) { return 0; }
bool ParseDecimalOrHex(const ShortString&, std::uint16_t&) { return false; }
bool ParseHexOrDecimal(const ShortString&, std::uint16_t&) { return false; }
char NibbleToHexChar(std::uint8_t) { return '0'; }
ShortString WordToHex4(std::uint16_t) { return {}; }
ShortString ByteToHex2(std::uint8_t) { return {}; }
ShortString LongToHex8(std::int32_t) { return {}; }
std::uint8_t Hex2ToByte(const ShortString&) { return 0; }
ShortString ByteToDecimal3(std::uint8_t) { return {}; }
ShortString WordToDecimal5(std::uint16_t) { return {}; }
ShortString LongToDecimal8(std::int32_t) { return {}; }
