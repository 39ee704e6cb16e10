#pragma once
// BER (X.690) elements read within bounds: identifier, definite length (short or long form) and
// contents, never past the end the caller gives.
#include <cstdint>
#include <span>
#include <string>

#include "decoding/dss1_node.h"

namespace decoding {

enum class BerClass : std::uint8_t { Universal = 0, Application = 1, Context = 2, Private = 3 };

struct BerElement {
  std::uint32_t offset = 0;          // of the identifier octet
  BerClass tagClass = BerClass::Universal;
  bool constructed = false;
  std::uint32_t tagNumber = 0;
  std::uint32_t length = 0;          // as the length octets give it
  std::uint32_t contentsOffset = 0;
  std::uint32_t available = 0;       // contents octets present before the end, at most length
  std::string problem;               // empty when the element fits and is well formed

  std::uint32_t End() const { return contentsOffset + available; }
  // The identifier octet of a one-octet tag, as ROSE texts name them (A1h for an invoke).
  bool Is(std::uint8_t identifier) const;
};

// Reads the element at offset, which is below end. False when not even its identifier and
// length octets are there (element.problem says what is missing); true otherwise, with a
// problem when the length runs past end, which then cuts the contents.
bool ReadBerElement(std::span<const std::uint8_t> data, std::uint32_t offset, std::uint32_t end, BerElement& element);

// The element's contents as a signed integer; false when empty or wider than 32 bits.
bool BerInteger(std::span<const std::uint8_t> data, const BerElement& element, std::int64_t& value);

// "INTEGER", "[1]", "[APPLICATION 3]": the tag in ASN.1 notation.
std::string BerTagName(const BerElement& element);

// The element and what it holds as a tree: constructed elements with their elements as
// children, primitive ones with their contents in hex. Nesting past depthLimit is shown as octets.
Dss1Node BerTree(std::span<const std::uint8_t> data, const BerElement& element, int depthLimit = 16);
// Every element from offset to end, in order; what cannot be read is reported on the last node.
void BerTrees(std::span<const std::uint8_t> data, std::uint32_t offset, std::uint32_t end, std::vector<Dss1Node>& into,
              int depthLimit = 16);

}  // namespace decoding
