/*
 * Sends each decoded item two ways: its text line through ShowItemText and, when the conversion
 * collects items, a node into the item tree. The line is shown before the tree is looked at, so
 * the text comes out without a tree too. ItemAt builds an item from a position, AddField and
 * AddProblem add leaves, and OpenGroup and CloseGroup bracket what is reported between them.
 */
#include "decoding/item_reports.h"

#include <algorithm>

namespace decoding {

DecodedItem ItemAt(const Conversion& c, std::string_view name, BitPosition position, std::uint32_t widthBits,
                   ByteOrder order) {
  DecodedItem item;
  item.name = std::string(name);
  item.buffer = c.buffer;
  item.byteOffset = position.Byte;
  item.bitOffset = position.Bit;
  item.bigEndian = order == ByteOrder::Big;
  item.widthBits = widthBits;
  if (!CollectsItems(c)) return item;
  // The end is rounded up to a whole byte: byte 3, bit 6 and 4 bits wide give 41 / 8 = 5, so bytes
  // 3 and 4 are taken.
  const std::uint64_t end = (std::uint64_t{position.Byte} * 8 + position.Bit + widthBits + 7) / 8;
  for (std::uint64_t at = position.Byte; at < std::min<std::uint64_t>(end, DataBufferSize); ++at)
    item.bytes.push_back(c.message.Data[at]);
  return item;
}

void SetShownValue(DecodedItem& item, std::string_view shown) {
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  item.value = std::string(shown);
  const std::size_t cut = shown.find('_');
  if (cut != std::string_view::npos) item.meaning = std::string(shown.substr(cut + 1));
}

void AddField(Conversion& c, DecodedItem&& item, const TextLine& text, ValueFrom value) {
  const std::string_view onLine = ShowItemText(c, text);
  if (!c.items) return;
  if (value == ValueFrom::Line) SetShownValue(item, onLine);
  else if (value == ValueFrom::Shown) SetShownValue(item, text.shown);
  item.kind = ItemKind::Field;
  c.items->Add(std::move(item));
}

std::uint32_t OpenGroup(Conversion& c, DecodedItem&& group, const TextLine& head) {
  ShowItemText(c, head);
  if (!c.items) return 0;
  return c.items->Open(std::move(group));
}

void AddProblem(Conversion& c, DecodedItem&& warning, const TextLine& text) {
  ShowItemText(c, text);
  if (!c.items) return;
  warning.kind = ItemKind::Warning;
  c.items->Add(std::move(warning));
}

void ShowGroupHead(Conversion& c, const TextLine& head) { ShowItemText(c, head); }

void CloseGroup(Conversion& c, std::uint32_t group, std::uint32_t widthBits) {
  // Index 0 is what OpenGroup returns without a tree, so there is nothing to close.
  if (!c.items || group == 0) return;
  DecodedItem& g = c.items->At(group);
  // A field whose mode is a simple value is that value: one item, not a group around it.
  if (g.children.size() == 1) {
    const DecodedItem& only = c.items->At(g.children[0]);
    if (only.kind == ItemKind::Field && only.name.empty()) {
      // The assignment below replaces the whole group, its child list included, so the group's
      // name is set aside first and put back after.
      std::string name = std::move(g.name);
      g = only;
      g.name = std::move(name);
      c.items->CloseThrough(group);
      return;
    }
  }
  g.widthBits = widthBits;
  const std::uint64_t end = (std::uint64_t{g.byteOffset} * 8 + g.bitOffset + widthBits + 7) / 8;
  g.bytes.clear();
  for (std::uint64_t at = g.byteOffset; at < std::min<std::uint64_t>(end, DataBufferSize); ++at)
    g.bytes.push_back(c.message.Data[at]);
  c.items->CloseThrough(group);
}

void CloseGroup(Conversion& c, std::uint32_t group) {
  if (!c.items || group == 0) return;
  c.items->CloseThrough(group);
}

}  // namespace decoding
