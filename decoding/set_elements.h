#pragma once
// Texts of set element values (.sem) and of values named by synonym chains (.syn).
#include <cstdint>

#include "decoding/bit_reader.h"
#include "toolkit/short_string.h"

namespace decoding {

struct Conversion;

toolkit::ShortString SetElementText(Conversion& conversion, std::int32_t descriptorOffset, BitPosition position, ByteOrder order);
// width != 0: the value is taken from the data at (positionOrValue, bitOffset);
// width == 0: positionOrValue is the value itself.
toolkit::ShortString SynonymText(Conversion& conversion, std::int32_t synonymIndex, std::uint16_t positionOrValue,
                        std::uint8_t bitOffset, std::int32_t width, ByteOrder order);

}  // namespace decoding
