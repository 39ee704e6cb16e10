#include "decoding/mbid_decoder.h"

#include <algorithm>
#include <string>

#include "decoding/description_database.h"
#include "decoding/dss1_decoder.h"
#include "decoding/mode_decoder.h"
#include "decoding/set_elements.h"
#include "decoding/conversion.h"
#include "decoding/warnings.h"
#include "decoding/decode_budget.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

constexpr std::uint32_t EndMarker = 0x00;
constexpr std::uint32_t LastShortMbid = 0x7F;
constexpr std::uint32_t LastConstructor = 0xDF;
constexpr std::uint32_t LongMbid = 0xFF;
constexpr std::uint8_t LongLength = 0xFF;
constexpr std::uint16_t VmiMbid = 0x72;
constexpr std::int32_t NoDescriptionReference = -1;

// Four blanks per level, for at most 49 levels: the longest line, 16 dumped bytes, then still fits
// in 255 characters. Deeper groups are drawn at that depth, so no line loses its text to blanks.
constexpr std::uint32_t DeepestDrawnLevel = 49;

std::uint16_t WordAt(Conversion& c, std::uint32_t offset) {
  return static_cast<std::uint16_t>(DataByte(c.message, offset) | (DataByte(c.message, offset + 1) << 8));
}

std::string Indent(std::uint32_t level) { return std::string(4 * std::min(level, DeepestDrawnLevel), ' '); }

std::uint8_t DrawnLevel(std::uint32_t level) { return static_cast<std::uint8_t>(std::min(level, DeepestDrawnLevel)); }

// An element header of `size` bytes at `position` that does not fit in the buffer: what there is
// of it is shown and the walk ends there.
bool HeaderFits(Conversion& c, std::uint32_t position, std::uint32_t size, std::uint32_t level) {
  if (position + size <= DataBufferSize) return true;
  DumpDataLines(c, toolkit::ShortString(Indent(level)), static_cast<std::uint16_t>(position),
                static_cast<std::uint16_t>(DataBufferSize - position));
  return false;
}

// The head, the number, "_" and the name (empty when its record could not be read whole).
void WriteNameLine(Conversion& c, const std::string& head, const toolkit::ShortString& number, const toolkit::ShortString& name) {
  WriteWorkLine(c, toolkit::ShortString(head) + number.view() + "_" + name.view());
}

}  // namespace

void WriteVmiName(Conversion& c, std::uint16_t vmi, std::uint8_t level) {
  toolkit::ShortString name;
  const bool named = ReadVmiName(c.database, vmi, name);
  WriteNameLine(c, Indent(level) + " VMI_", toolkit::WordToDecimal5(vmi), named ? name : toolkit::ShortString());
}

void DecodeMbidElement(Conversion& c, std::uint16_t mbid, std::uint16_t length, std::uint16_t valueStart, std::uint8_t level) {
  ChargeDecodeStep(c);
  if (ConversionCut(c)) return;
  toolkit::ShortString name;
  const bool named = ReadBidName(c.database, mbid, name);
  WriteNameLine(c, Indent(level) + "MBID_", toolkit::WordToHex4(mbid), named ? name : toolkit::ShortString());

  if (mbid == VmiMbid) {
    // The VMI number is the value's first byte even when the length says there is none; past the
    // buffer there is no byte to name.
    if (valueStart < DataBufferSize) WriteVmiName(c, DataByte(c.message, valueStart), level);
    return;
  }
  if (length == 0) return;
  // What lies past the buffer is not part of the value.
  const auto shown = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(length, valueStart < DataBufferSize ? DataBufferSize - valueStart : 0));

  MbidIndexEntry entry;
  if (int code = ReadMbidIndexEntry(c.database, mbid, entry); code != 0) {
    Warn(c, WarnReadError, static_cast<std::uint16_t>(code), "Unable to read in the mbid index file");
    return;
  }
  if (entry.Reference == NoDescriptionReference) {
    DumpDataLines(c, toolkit::ShortString(Indent(level)), valueStart, shown);
  } else if (entry.Kind == 0) {
    const toolkit::ShortString element =
        SetElementText(c, entry.Reference, BitPosition{valueStart, 0}, ByteOrder::LittleAligned);
    WriteWorkLine(c, toolkit::ShortString(Indent(level)) + element.view());
  } else if (shown > 0) {
    // Indented with its group; its own nesting is what the decoder bounds.
    DecodeModeAtDepth(c, entry.Reference, BitPosition{valueStart, 0}, shown, false, toolkit::ShortString(),
                      static_cast<std::uint16_t>(2 * level), ByteOrder::LittleAligned);
  }
}

void DecodeMbidChain(Conversion& c) {
  // 32-bit positions: a huge length carries the walk past the data instead of wrapping back.
  std::uint32_t position = 0;
  std::uint32_t level = 0;
  while (position < c.message.DataCount && !ConversionCut(c)) {
    ChargeDecodeStep(c);
    const std::uint32_t b = DataByte(c.message, position);
    if (b == EndMarker) {
      if (level > 0) --level;
      WriteWorkLine(c, toolkit::ShortString(Indent(level) + "MBID_END"));
      position += 1;
    } else if (b <= LastShortMbid) {
      if (!HeaderFits(c, position, 2, level)) return;
      std::uint32_t length = DataByte(c.message, position + 1);
      std::uint32_t valueStart = position + 2;
      if (length == LongLength) {
        if (!HeaderFits(c, position, 4, level)) return;
        length = WordAt(c, position + 2);
        valueStart = position + 4;
      }
      DecodeMbidElement(c, static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(length),
                        static_cast<std::uint16_t>(valueStart), DrawnLevel(level));
      position = valueStart + length;
    } else if (b <= LastConstructor) {
      DecodeMbidElement(c, static_cast<std::uint16_t>(b), 0, static_cast<std::uint16_t>(position), DrawnLevel(level));
      position += 1;
      ++level;
    } else if (b < LongMbid) {
      DecodeMbidElement(c, static_cast<std::uint16_t>(b), 0, static_cast<std::uint16_t>(position), DrawnLevel(level));
      position += 1;
    } else {
      if (!HeaderFits(c, position, 4, level)) return;
      const std::uint8_t shortLength = DataByte(c.message, position + 1);
      const std::uint16_t mbid = WordAt(c, position + 2);
      std::uint32_t length = shortLength;
      std::uint32_t valueStart = position + 4;
      if (shortLength == LongLength) {
        if (!HeaderFits(c, position, 6, level)) return;
        length = WordAt(c, position + 4);
        valueStart = position + 6;
      }
      DecodeMbidElement(c, mbid, static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(valueStart),
                        DrawnLevel(level));
      position = valueStart + length;
    }
  }
}

}  // namespace decoding
