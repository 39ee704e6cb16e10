#pragma once
// DOS file names on a POSIX file system.
#include <string>
#include <string_view>

namespace platform {

// "\" and "/" both separate components, a drive prefix such as "C:" is dropped, and when no
// file of exactly that name exists each component is matched without regard to case.
// The result uses "/"; it names the exact path when nothing matches.
std::string ResolveDosPath(std::string_view dosName);

// Names as the programs hold them are code page 437 bytes, as typed on the keyboard; the file
// system's are UTF-8. These convert between the two (text that does not convert stays as it is).
std::string DosTextToUtf8(std::string_view text);
std::string Utf8ToDosText(std::string_view text);

// True when the name is the printer device (PRN, LPT1), in any case.
bool IsPrinterName(std::string_view dosName);

}  // namespace platform
