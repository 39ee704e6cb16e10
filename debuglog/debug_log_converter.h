#pragma once
// Turns a binary debug buffer log (a count, the bytes that passed the link, a direction bitmap)
// into a two-column text listing: received bytes on the left, sent bytes on the right.
#include <cstdint>
#include <string>

#include "toolkit/short_string.h"

inline constexpr const char* DefaultLogName = "debu_zep.log";
inline constexpr const char* DefaultTxtName = "debu_zep.txt";

// Converts logName into txtName and returns the exit status: 0 after a conversion, 1 when
// the log is missing or incomplete or memory runs out, the I/O error code when the listing
// cannot be written. An earlier listing is replaced only by a complete new one.
int ConvertDebugLog(const std::string& logName, const std::string& txtName);

// The three-character name of a byte in the listing.
toolkit::ShortString ByteName(std::uint8_t value);

// One listing line, without its line end.
toolkit::ShortString DebugLogLine(std::uint8_t value, bool sent);
