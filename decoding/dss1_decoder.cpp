#include "decoding/dss1_decoder.h"

#include <algorithm>

#include "decoding/description_reads.h"
#include "decoding/item_reports.h"
#include "decoding/mode_decoder.h"
#include "decoding/mode_records.h"
#include "decoding/set_elements.h"
#include "decoding/conversion.h"
#include "decoding/warnings.h"
#include "decoding/decode_budget.h"
#include "descdb/record_layout.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

const toolkit::ShortString MessagePrefix = "  ";
constexpr std::uint8_t Q931Discriminator = 0x08;
constexpr std::uint8_t FacilityIdentifier = 0x1C;
constexpr std::uint8_t ExtendedFacilityIdentifier = 0x0D;
constexpr std::uint8_t ShiftOctet = 0x90;
constexpr ModeIndex NoTable = -1;

// Fixed records of the .mod file.
constexpr ModeIndex MessageTypeTable = descdb::Dss1MessageTypeNames;
constexpr ModeIndex ElementTableRecord = descdb::Dss1ElementTable;

struct Dss1State {
  std::uint32_t position = 0;
  std::uint8_t lockedCodeset = 0;   // the codeset of the last locking shift
  std::uint8_t activeCodeset = 0;   // names the next element
  bool nonLockingPending = false;   // the active codeset applies to the next element only
};

bool ReadHeader(Conversion& c, ModeIndex index, ModeHeader& header) {
  ChargeDecodeStep(c);
  if (int code = ReadModeHeader(c.database, index, header)) {
    ShowDescriptionWarning(c, WarnReadError, static_cast<std::uint16_t>(code),
                           toolkit::ShortString("Unable to read in the mode file. Mode index = ") + toolkit::LongToHex8(index).view());
    return false;
  }
  return true;
}

// The header that fixed record `record` points at, and its index; false when the table is absent
// or unreadable.
bool TableHeader(Conversion& c, ModeIndex record, ModeHeader& header, ModeIndex& index) {
  ModeHeader fixed;
  if (!ReadHeader(c, record, fixed) || fixed.Reference == NoTable) return false;
  index = fixed.Reference;
  return ReadHeader(c, index, header);
}

toolkit::ShortString NameThrough(Conversion& c, ModeIndex record, std::uint8_t value) {
  ModeHeader naming;
  ModeIndex index = NoTable;
  if (!TableHeader(c, record, naming, index) || naming.Kind != KindSynonym) return toolkit::ByteToHex2(value);
  return SynonymText(c, naming.SynonymIndex, value, 0, 0, ByteOrder::LittleAligned);
}

toolkit::ShortString MessageTypeName(Conversion& c, std::uint8_t type) { return NameThrough(c, MessageTypeTable, type); }

toolkit::ShortString ElementName(Conversion& c, const Dss1State& state, std::uint8_t identifier) {
  return NameThrough(c, descdb::Dss1CodesetElementNames(state.activeCodeset), identifier);
}

enum class Contents { Raw, Decoded, None };

// Looks the element up in the element table: raw when there is no table or the first entry that
// applies is the catch-all, decoded through `type` when it is an entry for the key, none when no
// entry applies. The entries are the table's field records after the first that have a control
// reference.
Contents FindEntry(Conversion& c, std::uint16_t key, ModeIndex& type) {
  ModeHeader table;
  ModeIndex tableIndex = NoTable;
  if (!TableHeader(c, ElementTableRecord, table, tableIndex) || table.Kind != KindStructure) return Contents::Raw;
  FieldRecord field;
  const std::int64_t first = static_cast<std::int64_t>(tableIndex) + 1;
  for (std::int64_t index = first; index <= INT32_MAX && !ConversionCut(c); ++index) {
    ChargeDecodeStep(c);
    if (ReadFieldRecord(c.database, static_cast<ModeIndex>(index), field) != 0 || field.ModeId != table.ModeId) break;
    if (index == first || field.ControlReference == NoTable) continue;
    if ((field.Flags & FieldAlwaysPresent) != 0) return Contents::Raw;
    if (field.Discriminator == key) {
      type = field.TypeReference;
      return Contents::Decoded;
    }
  }
  return Contents::None;
}

// A field of the message, its bits counted from the most significant as the octets number them,
// on a line of its own: head (after the message's prefix) and the value.
void AddOctetField(Conversion& c, std::string_view name, std::uint32_t byte, std::uint8_t bit, std::uint32_t widthBits,
                   std::string_view head, std::string_view shown) {
  const toolkit::ShortString prefix = MessagePrefix + head;
  AddField(c,
           CollectsItems(c) ? ItemAt(c, name, BitPosition{static_cast<std::uint16_t>(byte), bit}, widthBits, ByteOrder::Big)
                            : DecodedItem{},
           TextLine{TextRole::Line, prefix.view(), shown}, ValueFrom::Shown);
}

// The name from the head of a line: "      IE_DATA = " names IE_DATA.
std::string_view HeadName(std::string_view head) {
  while (!head.empty() && (head.front() == ' ')) head.remove_prefix(1);
  const std::size_t equals = head.find('=');
  if (equals != std::string_view::npos) head = head.substr(0, equals);
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  return head;
}

// head and the octets in hex without separators; only octets of the data are shown, and a run
// too long for one line goes on in further lines with the same head.
void WriteOctetRun(Conversion& c, const toolkit::ShortString& head, std::uint32_t first, std::uint32_t count) {
  const std::uint32_t end = std::min<std::uint32_t>(first + count, c.message.DataCount);
  if (first >= end) return;
  std::string shown;
  for (std::uint32_t at = first; at < end; ++at) shown += toolkit::ByteToHex2(DataByte(c.message, at)).view();
  AddField(c, CollectsItems(c) ? ItemAt(c, HeadName(head.view()), BitPosition{static_cast<std::uint16_t>(first), 0}, 8 * (end - first), ByteOrder::Big)
                               : DecodedItem{},
           TextLine{TextRole::OctetRun, head.view(), shown}, ValueFrom::Shown);
}

const toolkit::ShortString ElementDataHead = "      IE_DATA = ";
const toolkit::ShortString ElementHead = "    IE = ";

void DecodeContents(Conversion& c, ModeIndex type, std::uint32_t position, std::uint16_t length) {
  DecodeMode(c, type, BitPosition{static_cast<std::uint16_t>(position), 0}, length, false, MessagePrefix,
             2, ByteOrder::LittleAligned);
}

void SingleOctetElement(Conversion& c, Dss1State& state, std::uint8_t octet) {
  const auto key = static_cast<std::uint8_t>(octet & 0xF0);
  (void)key;
  ModeIndex type = NoTable;
  switch (FindEntry(c, key, type)) {
    case Contents::Raw:
      AddOctetField(c, "IE_DATA", state.position, 4, 4, ElementDataHead.view().substr(MessagePrefix.size()),
                    toolkit::ByteToHex2(static_cast<std::uint8_t>(octet & 0x0F)).view());
      break;
    case Contents::Decoded:
      DecodeContents(c, type, state.position, 1);
      break;
    case Contents::None:
      break;
  }
}

void VariableLengthElement(Conversion& c, Dss1State& state, std::uint8_t identifier) {
  const std::uint8_t length = DataByte(c.message, state.position);
  state.position += 1;
  ModeIndex type = NoTable;
  switch (FindEntry(c, identifier, type)) {
    case Contents::Raw:
      WriteOctetRun(c, ElementDataHead, state.position, length);
      break;
    case Contents::Decoded:
      if (state.position < c.message.DataCount) DecodeContents(c, type, state.position, length);
      break;
    case Contents::None:
      break;
  }
  // With no entry for the element its contents are passed over as its length octet says.
  state.position += length;
}

// The facility reading shows the protocol profile, then passes over two octets and shows the
// octet after them as a profile too, then a count and that many octets. The walk goes on after
// what this reading took, whatever the element's length octet says. Nothing past the data is
// shown.
void FacilityElement(Conversion& c, Dss1State& state) {
  const std::uint32_t dataEnd = c.message.DataCount;
  const toolkit::ShortString innerPrefix = MessagePrefix + MessagePrefix.view();
  const toolkit::ShortString dataHead = innerPrefix + "    IE_DATA = ";
  state.position += 1;
  if (state.position >= dataEnd) return;
  AddOctetField(c, "Protocol Profile", state.position, 0, 8, MessagePrefix + "    Protocol Profile = ",
                ProfileName(DataByte(c.message, state.position)).view());
  state.position += 3;
  if (state.position >= dataEnd) return;
  AddOctetField(c, "Protocol Profile", state.position, 0, 8, innerPrefix + MessagePrefix.view() + "    Protocol Profile = ",
                ProfileName(DataByte(c.message, state.position)).view());
  state.position += 1;
  if (state.position >= dataEnd) return;
  const std::uint8_t count = DataByte(c.message, state.position);
  WriteOctetRun(c, dataHead, state.position + 1, count);
  state.position += 1u + count;
}

// A shift names itself in the codeset it shifts to.
void ApplyShift(Dss1State& state, std::uint8_t octet) {
  const auto codeset = static_cast<std::uint8_t>(octet & 0x07);
  const bool locking = (octet & 0x08) == 0;
  state.activeCodeset = codeset;
  if (locking) state.lockedCodeset = codeset;
  state.nonLockingPending = !locking;
}

void ShiftFields(Conversion& c, const Dss1State& state, std::uint8_t octet) {
  const auto codeset = static_cast<std::uint8_t>(octet & 0x07);
  const bool locking = (octet & 0x08) == 0;
  AddOctetField(c, "New CodeSet", state.position, 5, 3, "    New CodeSet   = ", toolkit::ByteToHex2(codeset).view());
  AddOctetField(c, "Locking Shift", state.position, 4, 1, "    Locking Shift = ", BooleanText(locking).view());
}

void WriteHeader(Conversion& c, Dss1State& state) {
  AddOctetField(c, "PROT DESCR", 0, 0, 8, "PROT DESCR    = ", "DSS1");
  const std::uint8_t referenceLength = DataByte(c.message, 1) & 0x0F;
  if (referenceLength == 0) {
    // The dummy call reference: no flag and no value octets; the message type follows at once.
    AddOctetField(c, "CALL REF", 1, 4, 4, "CALL REF      = ", "dummy");
    state.position = 2;
  } else {
    const std::uint8_t first = DataByte(c.message, 2);
    AddOctetField(c, "CALL REF FLAG", 2, 0, 1, "CALL REF FLAG = ", (first & 0x80) != 0 ? "True" : "False");
    toolkit::ShortString reference = toolkit::ByteToHex2(static_cast<std::uint8_t>(first & 0x7F));
    for (std::uint32_t i = 1; i < referenceLength; ++i) reference.Append(toolkit::ByteToHex2(DataByte(c.message, 2 + i)));
    AddOctetField(c, "CALL REF", 2, 1, 8u * referenceLength - 1, "CALL REF      = ", reference.view());
    state.position = 2u + referenceLength;
  }
  const toolkit::ShortString type = MessageTypeName(c, static_cast<std::uint8_t>(DataByte(c.message, state.position) & 0x7F));
  AddOctetField(c, "MSG TYPE", state.position, 1, 7, "MSG TYPE      = ", type.view());
  state.position += 1;
}

void WalkElements(Conversion& c, Dss1State& state) {
  while (state.position < c.message.DataCount && !ConversionCut(c)) {
    ChargeDecodeStep(c);
    const std::uint8_t octet = DataByte(c.message, state.position);
    const bool shift = (octet & 0xF0) == ShiftOctet;
    const bool restoreAfter = state.nonLockingPending && !shift;
    const std::uint32_t elementStart = state.position;
    // The element's group has its "IE = " line, named as its kind of element is named; a shift
    // is named in the codeset it shifts to, its item in the one it came in. (A name that cannot
    // be read is warned about for the item outside the group, for the line inside it.)
    const std::uint8_t key =
        shift ? ShiftOctet : (octet & 0x80) != 0 && (octet & 0xF0) != 0xA0 ? static_cast<std::uint8_t>(octet & 0xF0) : octet;
    DecodedItem element;
    if (CollectsItems(c)) {
      element = ItemAt(c, "IE", BitPosition{static_cast<std::uint16_t>(elementStart), 0}, 0, ByteOrder::Big);
      SetShownValue(element, ElementName(c, state, key).view());
    }
    const std::uint32_t group = OpenGroup(c, std::move(element));
    if (shift) ApplyShift(state, octet);
    ShowGroupHead(c, TextLine{TextRole::Line, ElementHead.view(), ElementName(c, state, key).view()});
    if (shift) {
      ShiftFields(c, state, octet);
      state.position += 1;
    } else if ((octet & 0x80) != 0) {
      if ((octet & 0xF0) != 0xA0) SingleOctetElement(c, state, octet);
      state.position += 1;
    } else {
      state.position += 1;
      if (octet == FacilityIdentifier || octet == ExtendedFacilityIdentifier)
        FacilityElement(c, state);
      else
        VariableLengthElement(c, state, octet);
    }
    CloseGroup(c, group, 8 * (std::min<std::uint32_t>(state.position, DataBufferSize) - elementStart));
    if (restoreAfter) {
      state.activeCodeset = state.lockedCodeset;
      state.nonLockingPending = false;
    }
  }
}

}  // namespace

toolkit::ShortString ProfileName(std::uint8_t octet) {
  if (octet == 0x11) return "Remote Operations Protocol";
  if (octet == 0x12) return "CMIP Protocol";
  return toolkit::ByteToHex2(octet);
}

toolkit::ShortString BooleanText(bool value) { return value ? "True " : "False"; }

void DumpDataLines(Conversion& c, const toolkit::ShortString& prefix, std::uint16_t first, std::uint16_t count) {
  const std::uint32_t end = std::min<std::uint32_t>(static_cast<std::uint32_t>(first) + count, DataBufferSize);
  if (first >= end) return;
  std::string shown;
  for (std::uint32_t at = first; at < end; ++at) {
    if (at > first) shown += ' ';
    shown += toolkit::ByteToHex2(DataByte(c.message, at)).view();
  }
  DecodedItem item = CollectsItems(c) ? ItemAt(c, "DATA", BitPosition{first, 0}, 8 * (end - first)) : DecodedItem{};
  if (CollectsItems(c)) item.value = shown;
  AddField(c, std::move(item), TextLine{TextRole::ByteDump, prefix.view(), shown}, ValueFrom::Item);
}

toolkit::ShortString CodesetElementName(Conversion& c, std::uint8_t codeset, std::uint8_t identifier) {
  Dss1State state;
  state.activeCodeset = codeset;
  return ElementName(c, state, identifier);
}

bool ElementContentsMode(Conversion& c, std::uint16_t key, std::int32_t& mode) {
  ModeIndex type = NoTable;
  if (FindEntry(c, key, type) != Contents::Decoded) return false;
  mode = type;
  return true;
}

void DecodeDss1(Conversion& c) {
  if (c.message.DataCount == 0) return;
  if (DataByte(c.message, 0) != Q931Discriminator) {
    // Not a Q.931 message: shown raw, its last byte left out.
    DumpDataLines(c, MessagePrefix, 0, static_cast<std::uint16_t>(c.message.DataCount - 1));
    return;
  }
  Dss1State state;
  WriteHeader(c, state);
  WalkElements(c, state);
}

}  // namespace decoding
