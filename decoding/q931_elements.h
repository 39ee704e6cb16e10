#pragma once
// The contents of the codeset 0 information elements as Q.931 and EN 300 403 lay them out.
#include <cstdint>
#include <span>

#include "decoding/dss1_node.h"

namespace decoding {

// Decodes the contents data[begin, end) of the element with the identifier into element's
// children; what the standards do not lay out, or what is left over, is shown as octets. An
// element that ends before an octet the standards require gets a problem and keeps what it had.
void DecodeQ931Element(std::span<const std::uint8_t> data, std::uint8_t identifier, std::uint32_t begin,
                       std::uint32_t end, Dss1Node& element);

// A field of bits high to low of octet data[byte], numbered 8 to 1 as the standards number them.
Dss1Node& AddBits(Dss1Node& parent, std::span<const std::uint8_t> data, std::uint32_t byte, int high, int low,
                  std::string_view name, std::string_view meaning = {});
// The octets data[begin, end) as one node with their hex; nothing when there are none.
void AddOctets(Dss1Node& parent, std::span<const std::uint8_t> data, std::uint32_t begin, std::uint32_t end,
               std::string_view name);

}  // namespace decoding
