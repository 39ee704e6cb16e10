/*
 * Builds the nodes of the DSS1 tree and turns a node into line text. NodeAt fills in position and
 * raw octets and leaves value, meaning, problems and children to the caller; NodeText later reads
 * the first two.
 */
#include "decoding/dss1_node.h"

#include <algorithm>

namespace decoding {

Dss1Node NodeAt(std::span<const std::uint8_t> data, std::string_view name, std::uint32_t byteOffset,
                std::uint8_t bitOffset, std::uint32_t widthBits) {
  Dss1Node node;
  node.name = std::string(name);
  node.byteOffset = byteOffset;
  node.bitOffset = bitOffset;
  node.widthBits = widthBits;
  // Rounds the last bit up to a whole octet: offset 2, bit 1, width 15 gives (16 + 1 + 15 + 7) / 8
  // = 4, so octets 2 and 3. Zero width at bit 0 takes no octets.
  const std::uint64_t end = (std::uint64_t{byteOffset} * 8 + bitOffset + widthBits + 7) / 8;
  for (std::uint64_t at = byteOffset; at < std::min<std::uint64_t>(end, data.size()); ++at)
    node.bytes.push_back(data[at]);
  return node;
}

std::string HexOctets(std::span<const std::uint8_t> octets) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(octets.size() * 2);
  for (std::uint8_t o : octets) {
    text += Digits[o >> 4];
    text += Digits[o & 0x0F];
  }
  return text;
}

Dss1NodeText NodeText(const Dss1Node& node, std::size_t indent) {
  const std::string blanks(indent, ' ');
  Dss1NodeText text;
  text.shown = node.value;
  // A meaning without a value goes into the head instead, below.
  if (!node.meaning.empty() && !text.shown.empty()) text.shown += " (" + node.meaning + ")";
  if (text.shown.empty())
    text.head = blanks + node.name + (node.meaning.empty() ? "" : " (" + node.meaning + ")");
  else
    text.head = blanks + node.name + " = ";
  return text;
}

std::string ProblemHead(std::size_t indent) { return std::string(indent + 2, ' ') + "*** "; }

}  // namespace decoding
