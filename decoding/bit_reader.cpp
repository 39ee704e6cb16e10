#include "decoding/bit_reader.h"

#include "decoding/trace_message.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

std::uint32_t Mask(std::uint32_t width) { return width >= 16 ? 0xFFFFu : (1u << width) - 1u; }

// The field starts bitOffset bits after the least significant bit of the byte and runs on into
// the following bytes; its low 16 bits are its first 16 bits. A bit offset beyond 7 is the same
// as the bytes it covers, so it is carried first and no shift ever leaves the 32-bit window.
std::uint16_t LittleEndianBits(const TraceMessage& m, std::uint32_t byte, std::uint32_t bitOffset, std::uint32_t width) {
  byte += bitOffset / 8;
  bitOffset %= 8;
  std::uint32_t v = DataByte(m, byte) | DataByte(m, byte + 1) << 8 | DataByte(m, byte + 2) << 16;
  return static_cast<std::uint16_t>((v >> bitOffset) & Mask(width));
}

// The field starts bitOffset bits after the most significant bit of the byte; its low 16 bits
// are its last 16 bits, wherever the field's width puts them.
std::uint16_t BigEndianBits(const TraceMessage& m, std::uint32_t byte, std::uint32_t bitOffset, std::uint32_t width) {
  std::uint32_t kept = width > 16 ? 16 : width;
  std::uint32_t first = bitOffset + (width - kept);   // stream bit of the first kept bit
  byte += first / 8;
  std::uint32_t skip = first % 8;
  std::uint32_t v = DataByte(m, byte) << 16 | DataByte(m, byte + 1) << 8 | DataByte(m, byte + 2);
  return static_cast<std::uint16_t>((v >> (24 - skip - kept)) & Mask(width));
}

}  // namespace

std::uint16_t ExtractBits(const TraceMessage& m, std::uint16_t bytePosition, std::uint8_t bitOffset,
                          std::uint16_t width, ByteOrder order) {
  return order == ByteOrder::Big ? BigEndianBits(m, bytePosition, bitOffset, width)
                    : LittleEndianBits(m, bytePosition, bitOffset, width);
}

NumberShown NumberText(const TraceMessage& m, BitPosition position, std::int32_t width, ByteOrder order) {
  const auto low16 = static_cast<std::uint16_t>(width);
  NumberShown shown;
  if (width <= 16 && (width <= 8 || order != ByteOrder::Big)) {
    const std::uint16_t value = ExtractBits(m, position.Byte, position.Bit, low16, order);
    const toolkit::ShortString digits = width <= 8 ? toolkit::ByteToHex2(static_cast<std::uint8_t>(value)) : toolkit::WordToHex4(value);
    shown.text = digits.str();
    shown.text += ' ';
    return shown;
  }
  shown.wide = true;
  std::int32_t remaining = width;
  for (std::uint32_t byte = position.Byte; remaining > 0 && byte < DataBufferSize; ++byte, remaining -= 8) {
    const std::uint16_t w = remaining > 8 ? 8 : static_cast<std::uint16_t>(remaining);
    if (!shown.text.empty()) shown.text += ' ';
    shown.text += toolkit::ByteToHex2(static_cast<std::uint8_t>(ExtractBits(m, static_cast<std::uint16_t>(byte), position.Bit, w, order))).view();
  }
  return shown;
}

}  // namespace decoding
