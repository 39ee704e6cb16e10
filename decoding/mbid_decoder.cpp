#include "decoding/mbid_decoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "decoding/description_database.h"
#include "decoding/dss1_decoder.h"
#include "decoding/item_reports.h"
#include "decoding/mode_decoder.h"
#include "decoding/set_elements.h"
#include "decoding/conversion.h"
#include "decoding/warnings.h"
#include "decoding/decode_budget.h"
#include "descdb/record_layout.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

constexpr std::uint32_t EndMarker = 0x00;
constexpr std::uint32_t LastShortMbid = 0x7F;
constexpr std::uint32_t LastConstructor = 0xDF;
constexpr std::uint32_t LongMbid = 0xFF;
constexpr std::uint8_t LongLength = 0xFF;
constexpr std::uint16_t VmiMbid = 0x72;
constexpr std::int32_t NoDescriptionReference = descdb::NoReference;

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
struct NameLine {
  NameLine(std::string head, const toolkit::ShortString& number, const toolkit::ShortString& name)
      : prefix(std::move(head)), shown(number + "_" + name.view()) {}
  TextLine Line() const { return TextLine{TextRole::Line, prefix, shown.view()}; }
  std::string prefix;
  toolkit::ShortString shown;
};

// An item named as its line names it: the head's word, the number and the name from its file.
DecodedItem NamedItem(const Conversion& c, const std::string& word, const toolkit::ShortString& number, const toolkit::ShortString& name,
                      std::uint32_t at, std::uint32_t widthBits) {
  DecodedItem item = ItemAt(c, word + number.str(), BitPosition{static_cast<std::uint16_t>(at), 0}, widthBits);
  toolkit::ShortString meaning = name;
  toolkit::TrimSpaces(meaning);
  item.meaning = meaning.str();
  return item;
}

void DecodeElementValue(Conversion& c, std::uint16_t mbid, std::uint16_t length, std::uint16_t valueStart,
                        std::uint8_t level);

// The element's group and its lines; a constructor's group stays open for the elements it holds.
std::uint32_t DecodeElement(Conversion& c, std::uint16_t mbid, std::uint16_t length, std::uint16_t valueStart,
                            std::uint8_t level, bool constructor) {
  ChargeDecodeStep(c);
  if (ConversionCut(c)) return 0;
  toolkit::ShortString name;
  const bool named = ReadBidName(c.database, mbid, name);
  const NameLine line(Indent(level) + "MBID_", toolkit::WordToHex4(mbid), named ? name : toolkit::ShortString());
  const std::uint32_t group = OpenGroup(
      c,
      CollectsItems(c) ? NamedItem(c, "MBID_", toolkit::WordToHex4(mbid), named ? name : toolkit::ShortString(), valueStart,
                                   constructor ? 8 : 8u * length)
                       : DecodedItem{},
      line.Line());
  DecodeElementValue(c, mbid, length, valueStart, level);
  if (!constructor) CloseGroup(c, group);
  return group;
}

}  // namespace

void DecodeMbidElement(Conversion& c, std::uint16_t mbid, std::uint16_t length, std::uint16_t valueStart, std::uint8_t level) {
  DecodeElement(c, mbid, length, valueStart, level, false);
}

namespace {

void DecodeElementValue(Conversion& c, std::uint16_t mbid, std::uint16_t length, std::uint16_t valueStart,
                        std::uint8_t level) {
  if (mbid == VmiMbid) {
    // The VMI number is the value's first byte even when the length says there is none; past the
    // buffer there is no byte to name.
    if (valueStart < DataBufferSize) {
      const std::uint8_t vmi = DataByte(c.message, valueStart);
      toolkit::ShortString name;
      const bool named = ReadVmiName(c.database, vmi, name);
      if (!named) name = toolkit::ShortString();
      DecodedItem item;
      if (CollectsItems(c)) {
        item = NamedItem(c, "VMI_", toolkit::WordToDecimal5(vmi), name, valueStart, 8);
        item.value = toolkit::WordToDecimal5(vmi).str();
      }
      AddField(c, std::move(item), NameLine(Indent(level) + " VMI_", toolkit::WordToDecimal5(vmi), name).Line(), ValueFrom::Item);
    }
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
  } else if (entry.Kind == descdb::MbidSetElement) {
    const toolkit::ShortString value = SetElementText(c, entry.Reference, BitPosition{valueStart, 0}, ByteOrder::LittleAligned);
    const std::string indent = Indent(level);
    AddField(c, CollectsItems(c) ? ItemAt(c, "", BitPosition{valueStart, 0}, 8u * shown) : DecodedItem{},
             TextLine{TextRole::Line, indent, value.view()}, ValueFrom::Shown);
  } else if (shown > 0) {
    // Indented with its group; its own nesting is what the decoder bounds.
    DecodeModeAtDepth(c, entry.Reference, BitPosition{valueStart, 0}, shown, false, toolkit::ShortString(),
                      static_cast<std::uint16_t>(2 * level), ByteOrder::LittleAligned);
  }
}

}  // namespace

void DecodeMbidChain(Conversion& c) {
  // 32-bit positions: a huge length carries the walk past the data instead of wrapping back.
  std::uint32_t position = 0;
  std::uint32_t level = 0;
  std::vector<std::uint32_t> constructors;   // the groups of the constructors not yet ended
  while (position < c.message.DataCount && !ConversionCut(c)) {
    ChargeDecodeStep(c);
    const std::uint32_t b = DataByte(c.message, position);
    if (b == EndMarker) {
      if (level > 0) --level;
      ShowNote(c, Indent(level) + "MBID_END");
      if (!constructors.empty()) {
        const std::uint32_t group = constructors.back();
        constructors.pop_back();
        if (CollectsItems(c)) CloseGroup(c, group, 8u * (position + 1 - c.items->At(group).byteOffset));
      }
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
      constructors.push_back(
          DecodeElement(c, static_cast<std::uint16_t>(b), 0, static_cast<std::uint16_t>(position), DrawnLevel(level), true));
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
