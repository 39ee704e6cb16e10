#pragma once
// The interpreter of mode descriptions (.mod): structures, simple values, arrays.
#include <cstdint>

#include "decoding/bit_reader.h"
#include "toolkit/short_string.h"

namespace decoding {

struct Conversion;

using ModeIndex = std::int32_t;   // 0-based record number in the .mod file; -1 none

// Decodes the mode at modeIndex from start over length bytes (or, when counted, a value taken
// from a length field) into the work file; returns the extent of the data the mode covered.
Extent DecodeMode(Conversion& conversion, ModeIndex modeIndex, BitPosition start, std::uint16_t length, bool counted,
                  const toolkit::ShortString& prefix, std::uint16_t indent, ByteOrder order);

// DecodeMode for a value whose lines start indent levels in, as an MBID element's do in its
// group: the bound on nesting counts from there, so a value deep in a group is decoded as one at
// its top is. (DecodeMode counts it from level 0.)
Extent DecodeModeAtDepth(Conversion& conversion, ModeIndex modeIndex, BitPosition start, std::uint16_t length,
                         bool counted, const toolkit::ShortString& prefix, std::uint16_t indent, ByteOrder order);

}  // namespace decoding
