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

namespace {

void WrapLine(const std::string& head, const std::string& rest, std::size_t maxLength, std::vector<std::string>& lines) {
  // A head too long to leave room gets a line of its own width anyway; nothing is lost.
  const std::size_t room = maxLength > head.size() + 8 ? maxLength - head.size() : 8;
  if (rest.empty()) {
    lines.push_back(head.substr(0, std::max(maxLength, std::size_t{1})));
    return;
  }
  for (std::size_t at = 0; at < rest.size(); at += room) lines.push_back(head + rest.substr(at, room));
}

}  // namespace

void RenderDss1Node(const Dss1Node& node, std::size_t indent, std::size_t maxLength, std::vector<std::string>& lines) {
  RenderDss1NodeOwnLines(node, indent, maxLength, lines);
  for (const Dss1Node& child : node.children) RenderDss1Node(child, indent + 2, maxLength, lines);
}

void RenderDss1NodeOwnLines(const Dss1Node& node, std::size_t indent, std::size_t maxLength, std::vector<std::string>& lines) {
  const std::string blanks(indent, ' ');
  std::string shown = node.value;
  if (!node.meaning.empty() && !shown.empty()) shown += " (" + node.meaning + ")";
  if (shown.empty())
    WrapLine(blanks + node.name + (node.meaning.empty() ? "" : " (" + node.meaning + ")"), std::string(), maxLength,
             lines);
  else
    WrapLine(blanks + node.name + " = ", shown, maxLength, lines);
  const std::string inner(indent + 2, ' ');
  for (const std::string& problem : node.problems) WrapLine(inner + "*** ", problem, maxLength, lines);
}

}  // namespace decoding
