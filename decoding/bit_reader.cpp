#include "decoding/bit_reader.h"

#include "decoding/conversion.h"
#include "decoding/decode_budget.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

constexpr std::size_t OutputWidth = 80;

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

void Wrap(Conversion& c, toolkit::ShortString& text, std::uint8_t continuationIndent) {
  if (text.size() + 3 <= OutputWidth) return;
  WriteWorkLine(c, text);
  text.Assign(std::string(continuationIndent, ' '));
}

}  // namespace

std::uint16_t ExtractBits(const TraceMessage& m, std::uint16_t bytePosition, std::uint8_t bitOffset,
                          std::uint16_t width, ByteOrder order) {
  return order == ByteOrder::Big ? BigEndianBits(m, bytePosition, bitOffset, width)
                    : LittleEndianBits(m, bytePosition, bitOffset, width);
}

void NumberText(Conversion& c, BitPosition position, std::int32_t width, ByteOrder order, toolkit::ShortString& line,
                std::uint8_t continuationIndent, std::string* shown) {
  const auto low16 = static_cast<std::uint16_t>(width);
  if (width <= 16 && (width <= 8 || order != ByteOrder::Big)) {
    const std::uint16_t value = ExtractBits(c.message, position.Byte, position.Bit, low16, order);
    const toolkit::ShortString digits = width <= 8 ? toolkit::ByteToHex2(static_cast<std::uint8_t>(value)) : toolkit::WordToHex4(value);
    line.Append(digits);
    line.Append(' ');
    if (shown) *shown = digits.str();
    return;
  }
  // Byte by byte in buffer order; the buffer's end ends the field, whatever its width says.
  if (shown) shown->clear();
  toolkit::ShortString text = line;
  std::int32_t remaining = width;
  std::uint32_t byte = position.Byte;
  while (remaining > 0 && byte < DataBufferSize && !ConversionCut(c)) {
    std::uint16_t w = remaining > 8 ? 8 : static_cast<std::uint16_t>(remaining);
    const toolkit::ShortString digits =
        toolkit::ByteToHex2(static_cast<std::uint8_t>(ExtractBits(c.message, static_cast<std::uint16_t>(byte), position.Bit, w, order)));
    text.Append(digits);
    text.Append(' ');
    if (shown) {
      if (!shown->empty()) *shown += ' ';
      *shown += digits.str();
    }
    Wrap(c, text, continuationIndent);
    remaining -= 8;
    ++byte;
  }
  if (text.size() > continuationIndent) WriteWorkLine(c, text);
  line = toolkit::ShortString();
}

}  // namespace decoding
