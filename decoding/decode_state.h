#pragma once
// The working state of one DecodeMode call, shared by the structure walk and the array decoder.
#include <cstdint>
#include <string_view>

#include "decoding/bit_reader.h"
#include "decoding/conversion.h"
#include "decoding/mode_records.h"
#include "toolkit/short_string.h"

namespace decoding {

struct DecodeState {
  explicit DecodeState(Conversion& conversion) : c(conversion) {}
  Conversion& c;
  ModeHeader header;
  FieldRecord field;
  BitPosition start;   // where the mode begins; ends are counted from here
  BitPosition base;
  std::uint16_t length = 0;
  bool counted = false;
  std::uint16_t end = 0;
  ByteOrder order = ByteOrder::LittleAligned;
  std::uint16_t indent = 0;
  std::uint16_t firstIndent = 0;   // where the nesting bound counts from
  toolkit::ShortString indentText;
  toolkit::ShortString line;
  BitPosition current;
  Extent itemExtent;
  Extent furthest;
  bool more = true;
};

// A mode nested in the one the state decodes, one level deeper, under the same nesting bound.
Extent DecodeNestedMode(const DecodeState& state, ModeIndex modeIndex, BitPosition start, std::uint16_t length,
                        bool counted, const toolkit::ShortString& prefix, ByteOrder order);

// Position and size arithmetic. Bits above 7 are carried into the bytes; a negative size adds
// nothing, and the bytes stop at FFFFh instead of wrapping, so a runaway size can never bring
// a walk back to the start of the buffer.
BitPosition PositionAt(std::uint32_t bytes, std::uint32_t bits);
BitPosition AddBits(BitPosition position, std::int32_t bits);
Extent AddBits(Extent extent, std::int32_t bits);
Extent AddExtent(Extent a, Extent b);

// Records an end reached, counted from the base, in the state's furthest extent.
void RecordEnd(DecodeState& state, std::uint32_t bytes, std::uint32_t bits);

// Shows an array from the state's current position through the state's line and indent, with
// the description of array (the state's own header, or for an array field the mode it names).
// When counted, limit is the element count and the data ends at the data count; otherwise limit
// is the end of the array's data. Adds what it covers to the state's item extent.
void DecodeArray(DecodeState& state, const ModeHeader& array, std::uint16_t limit, bool counted,
                 ByteOrder inherited);

// Four hex digits of the 16 bits at the position, then the text after them.
void AppendWord(const TraceMessage& message, toolkit::ShortString& line, BitPosition at, ByteOrder order, std::string_view after);
// The text of a value of kind 13: the character whose code is the value's low byte.
char CharacterOf(std::uint16_t value);
// "*** UNDEFINED = " and the kind in two hex digits.
toolkit::ShortString UndefinedKindText(std::uint8_t kind);

}  // namespace decoding
