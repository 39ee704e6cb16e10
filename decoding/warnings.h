#pragma once
// The numbered warnings of a conversion, their texts and the texts of I/O result codes.
#include <cstdint>
#include <vector>

#include "toolkit/short_string.h"

namespace decoding {

struct Conversion;

constexpr int WarnReadError = 13;   // " Disk error when trying to read in trace file. "
constexpr int WarnOpenError = 14;   // " Disk error when trying to open a file. "
constexpr int WarnPlainError = 16;  // the caller's own text, with a beep

// Hands the warning to the conversion's warning sink.
void Warn(Conversion& conversion, int messageNumber, std::uint16_t code, const toolkit::ShortString& text);
// The text lines a warning window shows between its title and " Press any key." (13 and 14: the
// head line, the text line and the error line; others: the text alone).
std::vector<toolkit::ShortString> WarningLines(int messageNumber, std::uint16_t code, const toolkit::ShortString& text);
// 33 characters for a known code; "Unknown = " and five digits otherwise.
toolkit::ShortString IoErrorText(std::uint16_t code);

}  // namespace decoding
