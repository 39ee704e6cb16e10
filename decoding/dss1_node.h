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

// The node's work-file line as its head and its text: "name = " and "value (meaning)", or for a
// node without value "name (meaning)" and nothing, indent blanks in. Its children are two more
// blanks in, and so are its problems, each a line "*** problem" before them.
struct Dss1NodeText {
  std::string head;
  std::string shown;
};
Dss1NodeText NodeText(const Dss1Node& node, std::size_t indent);
std::string ProblemHead(std::size_t indent);

// The octets in hex, two digits each, without separators.
std::string HexOctets(std::span<const std::uint8_t> octets);

}  // namespace decoding
