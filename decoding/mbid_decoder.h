#pragma once
// MBID elements and chains of MBID elements.
#include <cstdint>

namespace decoding {

struct Conversion;

// Walks the data buffer from offset 0 to the data count.
void DecodeMbidChain(Conversion& conversion);
// Reports the element, named, and its value.
void DecodeMbidElement(Conversion& conversion, std::uint16_t mbid, std::uint16_t length, std::uint16_t valueStart,
                       std::uint8_t level);

}  // namespace decoding
