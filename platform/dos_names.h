#pragma once
// DOS file names on a POSIX file system.
#include <string>
#include <string_view>

namespace platform {

// "\" and "/" both separate components, a drive prefix such as "C:" is dropped, and when no
// file of exactly that name exists each component is matched without regard to case.
// The result uses "/"; it names the exact path when nothing matches.
std::string ResolveDosPath(std::string_view dosName);

// True when the name is the printer device (PRN, LPT1), in any case.
bool IsPrinterName(std::string_view dosName);

}  // namespace platform
