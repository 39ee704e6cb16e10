#pragma once
// How decoders report items into the conversion's item tree; nothing happens when the
// conversion collects none (the text of the work file is all that is wanted).
#include <cstdint>
#include <string_view>

#include "decoding/bit_reader.h"
#include "decoding/conversion.h"
#include "decoding/decoded_items.h"

namespace decoding {

// A field or group read at position over width bits of the buffer being decoded, in the order
// given. The item's bytes are taken from the buffer.
DecodedItem ItemAt(const Conversion& conversion, std::string_view name, BitPosition position,
                   std::uint32_t widthBits, ByteOrder order = ByteOrder::LittleAligned);

// The value as shown, split where a synonym or name file gave the name: "0021_setup" is the
// value "0021_setup" with the meaning "setup".
void SetShownValue(DecodedItem& item, std::string_view shown);

inline bool CollectsItems(const Conversion& conversion) { return conversion.items != nullptr; }

void AddField(Conversion& conversion, DecodedItem item);
// Returns the group's index, or 0 when no items are collected.
std::uint32_t OpenGroup(Conversion& conversion, DecodedItem group);
// Closes the group OpenGroup returned, with what it covered now known.
void CloseGroup(Conversion& conversion, std::uint32_t group, std::uint32_t widthBits);
void CloseGroup(Conversion& conversion, std::uint32_t group);

}  // namespace decoding
