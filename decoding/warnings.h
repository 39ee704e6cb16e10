#pragma once
// The numbered warning windows of the converter and the texts of I/O result codes.
#include <cstdint>
#include <vector>

#include "toolkit/short_string.h"

constexpr int WarnReadError = 13;   // " Disk error when trying to read in trace file. "
constexpr int WarnOpenError = 14;   // " Disk error when trying to open a file. "
constexpr int WarnPlainError = 16;  // the caller's own text, with a beep

// Shows the window, waits for a key, closes it; returns the key (scan code for an extended key).
char ShowWarning(int messageNumber, std::uint16_t code, const ShortString& text);
// The text lines the window shows between its title and " Press any key." (13 and 14: the
// head line, the text line and the error line; others: the text alone).
std::vector<ShortString> WarningLines(int messageNumber, std::uint16_t code, const ShortString& text);
// 33 characters for a known code; "Unknown = " and five digits otherwise.
ShortString IoErrorText(std::uint16_t code);

// When set, warnings go to the sink instead of a window (batch decoding, tests).
using WarningSink = void (*)(int messageNumber, std::uint16_t code, const ShortString& text);
void SetWarningSink(WarningSink sink);
