#pragma once
// What the standard DSS1 reading found: a plain tree of named values, each with where it was read
// and what was wrong with it, so that the work-file text and the item tree come from one walk.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace decoding {

struct Dss1Node {
  std::string name;
  std::string value;     // as read: digits, hex octets, text
  std::string meaning;   // what the standards call the value; empty when they name none
  std::uint32_t byteOffset = 0;   // in the message
  std::uint8_t bitOffset = 0;     // within that octet, from its most significant bit
  std::uint32_t widthBits = 0;
  std::vector<std::uint8_t> bytes;   // the octets the value was read from
  std::vector<std::string> problems;
  std::vector<Dss1Node> children;
};

// A node over bits [bitOffset, bitOffset + widthBits) counted from the most significant bit of
// data[byteOffset]; its bytes are those of the data the bits touch.
Dss1Node NodeAt(std::span<const std::uint8_t> data, std::string_view name, std::uint32_t byteOffset,
                std::uint8_t bitOffset, std::uint32_t widthBits);

// The node and its descendants as work-file lines: "name = value (meaning)" ("name (meaning)"
// for a node without value), two more blanks for
// each level below `indent`, and each problem as a line "*** problem" where its children go.
// A line longer than maxLength goes on in further lines of the same head.
void RenderDss1Node(const Dss1Node& node, std::size_t indent, std::size_t maxLength, std::vector<std::string>& lines);
// The node's own lines alone, without its descendants': its line and its problems' lines.
void RenderDss1NodeOwnLines(const Dss1Node& node, std::size_t indent, std::size_t maxLength, std::vector<std::string>& lines);

// The octets in hex, two digits each, without separators.
std::string HexOctets(std::span<const std::uint8_t> octets);

}  // namespace decoding
