#pragma once
// The description database's binary format: record sizes, where each field of a record lies,
// and the named values of its kinds, flags, byte order selectors and special index entries.
// Every number in the files is little-endian.
#include <cstddef>
#include <cstdint>

namespace descdb {

// Sizes of the fixed records and entries, in bytes.
constexpr std::size_t ModeRecordSize = 109;       // .mod: a mode header or a field record
constexpr std::size_t SynonymRecordSize = 87;     // .syn
constexpr std::size_t IndexEntrySize = 4;         // .msg and .usb, by message number
constexpr std::size_t MbidEntrySize = 5;          // .bid, by MBID
constexpr std::size_t NameRecordSize = 25;        // VMI and BID name files
constexpr std::size_t SetDescriptorHeaderSize = 4;  // .sem: element count and block length
// A record name: a length byte and up to NameCapacity characters.
constexpr std::size_t NameCapacity = 40;
constexpr std::size_t NameFieldSize = 1 + NameCapacity;
constexpr std::size_t SynonymNameSize = 40;       // blank-padded, no length byte
constexpr std::size_t SetElementNameCapacity = 255;

// Byte offsets of a mode header's fields.
namespace header_at {
constexpr std::size_t ModeId = 0;           // 16 bits
constexpr std::size_t SizeBits = 2;         // signed 32 bits
constexpr std::size_t Name = 6;             // name field
constexpr std::size_t Reference = 47;       // signed 32 bits
constexpr std::size_t Kind = 51;
constexpr std::size_t BaseKind = 52;
constexpr std::size_t ElementBaseKind = 53;
constexpr std::size_t OrderSelector = 54;
constexpr std::size_t SynonymIndex = 59;    // signed 32 bits
constexpr std::size_t DimensionLow[3] = {63, 71, 79};    // 16 bits each
constexpr std::size_t DimensionHigh[3] = {65, 73, 81};
constexpr std::size_t ElementSizeBits = 87;  // signed 32 bits
constexpr std::size_t Flags = 91;            // 16 bits
// Bytes the decoder does not read: [first, first + size).
constexpr std::size_t Unused[][2] = {{55, 4}, {67, 4}, {75, 4}, {83, 4}, {93, 16}};
}  // namespace header_at

// Byte offsets of a field record's fields.
namespace field_at {
constexpr std::size_t ModeId = 0;            // the structure's mode id, 16 bits
constexpr std::size_t Name = 6;
constexpr std::size_t SizeBits = 47;         // signed 32 bits
constexpr std::size_t ByteOffset = 51;       // 16 bits
constexpr std::size_t BitOffset = 53;
constexpr std::size_t TypeName = 54;
constexpr std::size_t TypeReference = 95;    // signed 32 bits
constexpr std::size_t Kind = 99;
constexpr std::size_t OrderSelector = 100;
constexpr std::size_t ControlReference = 101;  // signed 32 bits
constexpr std::size_t Discriminator = 105;   // 16 bits
constexpr std::size_t Flags = 107;           // 16 bits
constexpr std::size_t Unused[][2] = {{2, 4}};
}  // namespace field_at

// Byte offsets of a synonym record's fields.
namespace synonym_at {
constexpr std::size_t Name = 0;              // 40 blank-padded characters
constexpr std::size_t Value = 81;            // 16 bits
constexpr std::size_t Next = 83;             // signed 32 bits, -1 ends the chain
constexpr std::size_t Unused[][2] = {{40, 41}};
}  // namespace synonym_at

// Byte offsets of an MBID index entry's fields.
namespace mbid_at {
constexpr std::size_t Kind = 0;
constexpr std::size_t Reference = 1;         // 32 bits
}  // namespace mbid_at

// Byte offsets of a set element descriptor's header; the names follow it, each a length byte
// and its characters.
namespace set_at {
constexpr std::size_t Count = 0;             // 16 bits
constexpr std::size_t BlockLength = 2;       // 16 bits: the bytes of the names
}  // namespace set_at

// The kind of a mode (header byte 51, field record byte 99, and the element kinds of an array).
// Unscoped so that a kind byte compares with it as it stands; 5 and values above 15 have no
// name and decode as undefined kinds.
enum Kind : std::uint8_t {
  KindAlias = 1,
  KindNumber = 2,
  KindBoolean = 3,
  KindWord = 4,
  KindWordPair = 6,
  KindWordPair2 = 7,
  KindSetElement = 8,
  KindNamedNumber = 9,
  KindStructure = 10,
  KindArray = 11,
  KindNumber2 = 12,
  KindCharacter = 13,
  KindSynonym = 14,
  KindBit = 15,
};
constexpr unsigned KindCount = 16;   // kinds 0 to 15 may have a name

// Flags of a field record (bytes 107-108).
enum FieldFlag : std::uint16_t {
  FieldAlwaysPresent = 0x01,
  FieldLittleEndian = 0x02,
  FieldOptionalPointer = 0x04,
  FieldVariablePointer = 0x08,
  FieldLengthFromControl = 0x10,
  FieldLengthFromControlAligned = 0x20,
  FieldVariableSize = 0x40,
};

// Flags of a mode header (bytes 91-92).
enum ModeFlag : std::uint16_t {
  ModeShownBySynonyms = 0x08,
  ModeLittleEndian = 0x10,
};

// The byte order selector of a header or field: only OrderFixed makes the record's little-endian
// flag count; any other value inherits the order.
enum OrderSelector : std::uint8_t {
  OrderInherited = 0,
  OrderFixed = 1,
};

// The byte orders a decode runs with.
enum ByteOrderValue : std::uint8_t {
  BigEndianOrder = 1,
  LittleEndianOrder = 2,
};

// Index entries of .msg and .usb whose high word is FFFFh: what the buffer is, by the low word.
// Any other entry is the ModeIndex of the buffer's description.
enum SpecialEntry : std::uint32_t {
  NoDescription = 0xFFFFFFFFu,
  MbidChainEntry = 0xFFFFFFFEu,
  Dss1Entry = 0xFFFFFFFDu,
  NotShownEntry = 0xFFFFFFFCu,
  NotShownEntry2 = 0xFFFFFFFBu,
};
constexpr std::uint16_t SpecialEntryHighWord = 0xFFFF;

// The kind byte of an MBID index entry: a set element value, or any other value for a value a
// mode describes.
enum MbidKind : std::uint8_t {
  MbidSetElement = 0,
  MbidMode = 1,
};
constexpr std::int32_t NoReference = -1;

// Records 0 to 9 of the .mod file point at the DSS1 tables: the message type names, the element
// names of codeset 0, the element table, then the element names of codesets 1 to 7.
constexpr int Dss1TableRecords = 10;
constexpr int Dss1MessageTypeNames = 0;
constexpr int Dss1ElementNames = 1;
constexpr int Dss1ElementTable = 2;
constexpr int Dss1CodesetElementNames(int codeset) { return codeset == 0 ? Dss1ElementNames : 2 + codeset; }

}  // namespace descdb
