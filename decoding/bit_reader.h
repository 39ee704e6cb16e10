#pragma once
// The one reader of bit fields in the data buffer, and the hexadecimal text of wide fields.
#include <cstdint>
#include <string>

#include "decoding/trace_message.h"
#include "toolkit/short_string.h"

namespace decoding {

// How a field's bytes are ordered, with the values the description database gives them.
enum class ByteOrder : std::uint8_t {
  LittleAligned = 0,  // little-endian, arrays aligned (the default)
  Big = 1,
  LittlePacked = 2,   // little-endian, arrays packed
};

struct BitPosition {
  std::uint16_t Byte = 0;
  std::uint8_t Bit = 0;   // 0..7
};

// A size in the same form: whole bytes, then 0..7 bits.
struct Extent {
  std::uint16_t Bytes = 0;
  std::uint8_t Bits = 0;
};

std::uint16_t ExtractBits(const TraceMessage& message, std::uint16_t bytePosition, std::uint8_t bitOffset, std::uint16_t width,
                          ByteOrder order);

// A number's value as the work file shows it: up to 16 bits as two or four hex digits and a
// blank; wider, or a big-endian field of more than a byte, as its bytes in buffer order ("AB CD
// ..."), which the work-file text wraps. The buffer's end ends the field, whatever its width says.
struct NumberShown {
  std::string text;
  bool wide = false;
};
NumberShown NumberText(const TraceMessage& message, BitPosition position, std::int32_t width, ByteOrder order);

}  // namespace decoding
