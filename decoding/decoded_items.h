#pragma once
// What a conversion found, as a tree of items: groups (a structure, an array, an MBID element or
// constructor, a DSS1 element) with their children, fields, and the warnings where they happened.
// Each item says where in which buffer its value was read, so that a script can check a value
// against the bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace decoding {

enum class ItemKind : std::uint8_t { Group, Field, Warning };
enum class ItemBuffer : std::uint8_t { Data, User };

struct DecodedItem {
  ItemKind kind = ItemKind::Field;
  std::string name;      // as the database gives it (or the work file names it: IE, DATA, ...)
  std::string value;     // the value text as shown
  std::string meaning;   // the name a synonym, MBID or VMI name file gave, without the digits
  ItemBuffer buffer = ItemBuffer::Data;
  std::uint32_t byteOffset = 0;
  std::uint8_t bitOffset = 0;     // within the first byte, counted as the byte order counts it
  bool bigEndian = false;         // bits counted from the most significant bit
  std::uint32_t widthBits = 0;
  std::vector<std::uint8_t> bytes;   // the bytes the value was read from
  // A warning: its number, I/O code and the lines its window shows.
  int warningNumber = 0;
  std::uint16_t warningCode = 0;
  std::vector<std::string> warningLines;
  std::vector<std::uint32_t> children;   // indices into the tree's items
};

// Where the items of a conversion go. Groups stay open for the items added until they are
// closed; a warning goes into the group open when it happened.
class ItemTree {
 public:
  ItemTree() { Clear(); }
  void Clear();
  // Opens a group as the last child of the open one; returns its index.
  std::uint32_t Open(DecodedItem group);
  // Closes the innermost open group (the root stays open).
  void Close();
  // Closes groups until the one at index is closed.
  void CloseThrough(std::uint32_t index);
  std::uint32_t Add(DecodedItem item);

  const DecodedItem& Root() const { return items_[0]; }
  const DecodedItem& At(std::uint32_t index) const { return items_[index]; }
  DecodedItem& At(std::uint32_t index) { return items_[index]; }

  // The buffers as the message held them, for the views.
  std::vector<std::uint8_t> dataBytes;
  std::vector<std::uint8_t> userBytes;

 private:
  std::vector<DecodedItem> items_;
  std::vector<std::uint32_t> open_;   // the open groups, the root first
};

}  // namespace decoding
