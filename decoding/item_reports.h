#pragma once
// How decoders report items: each goes to the work-file text, laid out as its TextLine says, and
// into the conversion's item tree when it collects one. Decoders write no lines themselves.
#include <cstdint>
#include <string_view>

#include "decoding/bit_reader.h"
#include "decoding/conversion.h"
#include "decoding/decoded_items.h"
#include "decoding/work_file_text.h"

namespace decoding {

// A field or group read at position over width bits of the buffer being decoded, in the order
// given. The item's bytes are taken from the buffer.
DecodedItem ItemAt(const Conversion& conversion, std::string_view name, BitPosition position,
                   std::uint32_t widthBits, ByteOrder order = ByteOrder::LittleAligned);

// The value as shown, split where a synonym or name file gave the name: "0021_setup" is the
// value "0021_setup" with the meaning "setup".
void SetShownValue(DecodedItem& item, std::string_view shown);

inline bool CollectsItems(const Conversion& conversion) { return conversion.items != nullptr; }

// Where the tree's value of an item comes from: the shown text as its line holds it, the shown
// text as given, or the item as the decoder filled it in.
enum class ValueFrom : std::uint8_t { Line, Shown, Item };

// The field's lines, then the field (built only when CollectsItems) in the tree.
void AddField(Conversion& conversion, DecodedItem&& item, const TextLine& text, ValueFrom value = ValueFrom::Line);
// The group's head line, then the group in the tree; returns its index, or 0 when no items are
// collected. The group's value is as the decoder filled it in.
std::uint32_t OpenGroup(Conversion& conversion, DecodedItem&& group, const TextLine& head = TextLine{});
// A warning the decoder found in what it read, with its line, in the open group.
void AddProblem(Conversion& conversion, DecodedItem&& warning, const TextLine& text);
// The head line of the group just opened, when it is known only inside the group.
void ShowGroupHead(Conversion& conversion, const TextLine& head);
// Closes the group OpenGroup returned, with what it covered now known.
void CloseGroup(Conversion& conversion, std::uint32_t group, std::uint32_t widthBits);
void CloseGroup(Conversion& conversion, std::uint32_t group);

}  // namespace decoding
