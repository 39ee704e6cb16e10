#pragma once
// DSS1 signalling messages with their information elements and facility contents.
#include <cstdint>

#include "toolkit/short_string.h"

namespace decoding {

struct Conversion;

// Decodes the message in the data buffer and writes its lines.
void DecodeDss1(Conversion& conversion);

// For the standard reading of the site's codesets: the element's name from the codeset's naming
// table (hex when there is none), and the mode the element table gives for its contents (false
// when it shows them raw or has no entry).
toolkit::ShortString CodesetElementName(Conversion& conversion, std::uint8_t codeset, std::uint8_t identifier);
bool ElementContentsMode(Conversion& conversion, std::uint16_t key, std::int32_t& mode);

// "Remote Operations Protocol" for 11h, "CMIP Protocol" for 12h, else the octet in hex.
toolkit::ShortString ProfileName(std::uint8_t octet);
// "False" or "True " (both five characters).
toolkit::ShortString BooleanText(bool value);
// Lines of 16 bytes: prefix, " DATA = ", then each byte in hex and a blank. Bytes past the data
// buffer are not shown.
void DumpDataLines(Conversion& conversion, const toolkit::ShortString& prefix, std::uint16_t first, std::uint16_t count);

}  // namespace decoding
