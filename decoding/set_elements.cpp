#include "decoding/set_elements.h"

#include <string_view>

#include "decoding/conversion.h"
#include "decoding/decode_budget.h"
#include "decoding/description_reads.h"
#include "decoding/warnings.h"
#include "descdb/records.h"
#include "platform/memory_blocks.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

// Bits needed to write count - 1, at least one; a count of 0 takes 16.
std::uint16_t BitsForCount(std::uint16_t count) {
  std::uint16_t rest = static_cast<std::uint16_t>(count - 1);
  std::uint16_t width = 0;
  do {
    ++width;
    rest = static_cast<std::uint16_t>(rest >> 1);
  } while (rest != 0);
  return width;
}

}  // namespace

toolkit::ShortString SetElementText(Conversion& c, std::int32_t descriptorOffset, BitPosition position, ByteOrder order) {
  ChargeDecodeStep(c);
  auto unreadable = [&c, descriptorOffset](int code) {
    ShowDescriptionWarning(c, WarnReadError, static_cast<std::uint16_t>(code),
                           toolkit::ShortString("Unable to read in Set element file. File Index = ") + toolkit::LongToHex8(descriptorOffset).view());
    return toolkit::ShortString();
  };
  char head[descdb::SetDescriptorHeaderSize];
  if (int code = ReadDescriptionBytes(c.database, DescriptionFile::SetElements, descriptorOffset, sizeof head, head)) return unreadable(code);
  const descdb::SetDescriptorHeader descriptor = descdb::DecodeSetDescriptorHeader(std::string_view(head, sizeof head));
  const std::uint16_t count = descriptor.count;
  const std::uint16_t namesSize = descriptor.blockLength;

  // The text shows only the number, yet the names are read: a descriptor whose names cannot be
  // read, or find no memory, is a broken description, and gets its warning and an empty text.
  // The memory is asked of the DOS heap as a block of its own would be, but the names go into
  // the conversion's own buffer: conversions on several threads then never wait for each other.
  if (!platform::DosBlockWouldFit(namesSize / 16u + 1u)) {
    ShowDescriptionWarning(c, WarnPlainError, 0, "Not enough memory");
    return toolkit::ShortString();
  }
  c.scratch.resize(namesSize);
  if (int code = ReadDescriptionBytes(c.database, DescriptionFile::SetElements, static_cast<std::int64_t>(descriptorOffset) + std::int64_t{sizeof head}, namesSize, c.scratch.data())) {
    return unreadable(code);
  }
  const std::uint16_t value = ExtractBits(c.message, position.Byte, position.Bit, BitsForCount(count), order);
  toolkit::ShortString text = count > 255 ? toolkit::WordToHex4(value) : toolkit::ByteToHex2(static_cast<std::uint8_t>(value));
  if (value < count) text.Append(' ');
  return text;
}

toolkit::ShortString SynonymText(Conversion& c, std::int32_t synonymIndex, std::uint16_t positionOrValue, std::uint8_t bitOffset,
                        std::int32_t width, ByteOrder order) {
  const std::uint16_t value =
      width != 0 ? ExtractBits(c.message, positionOrValue, bitOffset, static_cast<std::uint16_t>(width), order) : positionOrValue;
  const toolkit::ShortString digits = toolkit::WordToHex4(value);
  const std::int64_t records = DescriptionFileSize(c.database, DescriptionFile::Synonyms) / SynonymRecordSize;
  if (synonymIndex == -1 || synonymIndex >= records) return digits;
  // A chain can visit no more records than the file holds without going round a loop. The walk
  // keeps one record it passed (moved on at every power of two of steps) and knows it is in a
  // loop when it comes back to it: every record of the loop has then been looked at.
  std::int32_t at = synonymIndex;
  std::int32_t kept = synonymIndex;
  std::int64_t sinceKept = 0, nextKeep = 1;
  std::int64_t visited = 0;
  for (; visited < records && !ConversionCut(c); ++visited) {
    ChargeDecodeStep(c);
    char r[SynonymRecordSize];
    if (ReadDescriptionBytes(c.database, DescriptionFile::Synonyms, static_cast<std::int64_t>(at) * SynonymRecordSize, sizeof r, r) != 0)
      return digits;
    // Only the value and the link are read at every step; the name when the value matches.
    const std::string_view record(r, sizeof r);
    if (descdb::Get16(record, descdb::synonym_at::Value) == value) {
      toolkit::ShortString name(record.substr(descdb::synonym_at::Name, descdb::SynonymNameSize));
      toolkit::TrimSpaces(name);
      LowerCaseInPlace(name);
      return digits + "_" + name.view();
    }
    at = static_cast<std::int32_t>(descdb::Get32(record, descdb::synonym_at::Next));
    if (at == -1) return digits;
    if (at == kept) {
      ++visited;
      break;
    }
    if (++sinceKept == nextKeep) {
      kept = at;
      sinceKept = 0;
      nextKeep *= 2;
    }
  }
  // Going on round the loop would only meet the same records again. Its steps are still
  // charged, so that the budget, and with it where a long output is cut, is the same as if
  // the walk had gone on until it had visited as many records as the file holds.
  for (; visited < records && !ConversionCut(c); ++visited) ChargeDecodeStep(c);
  return digits;
}

}  // namespace decoding
