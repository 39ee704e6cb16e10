#pragma once
// The facility information element (EN 300 196, Q.932): the protocol profile, then the
// supplementary service components as ROSE defines them, coded in BER.
#include <cstdint>
#include <span>

#include "decoding/dss1_node.h"

namespace decoding {

// Decodes the facility contents data[begin, end) into element's children.
void DecodeFacility(std::span<const std::uint8_t> data, std::uint32_t begin, std::uint32_t end, Dss1Node& element);

}  // namespace decoding
