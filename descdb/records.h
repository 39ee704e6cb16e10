#pragma once
// Every record and entry of the description database as named fields, with the one encoding
// and decoding of each: what the engine reads, the builder writes and quilletdb shows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "descdb/record_layout.h"

namespace descdb {

struct ModeHeader {
  std::uint16_t modeId = 0;
  std::int32_t sizeBits = 0;
  std::string name;
  std::int32_t reference = NoReference;   // a ModeIndex, or a set element descriptor's offset
  std::uint8_t kind = 0;                  // a Kind, or a byte without a name
  std::uint8_t baseKind = 0;
  std::uint8_t elementBaseKind = 0;
  std::uint8_t orderSelector = OrderInherited;   // OrderFixed: flags ModeLittleEndian counts
  std::int32_t synonymIndex = NoReference;
  std::uint16_t dim1Low = 0, dim1High = 0;
  std::uint16_t dim2Low = 0, dim2High = 0;
  std::uint16_t dim3Low = 0, dim3High = 0;
  std::int32_t elementSizeBits = 0;
  std::uint16_t flags = 0;                // ModeFlag bits
};

struct FieldRecord {
  std::uint16_t modeId = 0;               // the structure's mode id
  std::string name;
  std::int32_t sizeBits = 0;
  std::uint16_t byteOffset = 0;
  std::uint8_t bitOffset = 0;
  std::string typeName;
  std::int32_t typeReference = NoReference;
  std::uint8_t kind = 0;
  std::uint8_t orderSelector = OrderInherited;   // OrderFixed: flags FieldLittleEndian counts
  std::int32_t controlReference = NoReference;
  std::uint16_t discriminator = 0;
  std::uint16_t flags = 0;                // FieldFlag bits
};

struct SynonymRecord {
  std::string name;                       // stored blank-padded to 40 characters
  std::uint16_t value = 0;
  std::int32_t next = NoReference;
};

struct MbidIndexEntry {
  std::uint8_t kind = MbidSetElement;     // MbidSetElement, or any other value for a mode
  std::int32_t reference = NoReference;
};

// The head of a set element descriptor; the names follow it in blockLength bytes.
struct SetDescriptorHeader {
  std::uint16_t count = 0;
  std::uint16_t blockLength = 0;
};

// Little-endian numbers at a byte offset; the caller keeps the offset within the bytes. Inline:
// the engine reads them at every step of a synonym chain.
inline std::uint16_t Get16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}
inline std::uint32_t Get32(std::string_view bytes, std::size_t at) {
  return Get16(bytes, at) | static_cast<std::uint32_t>(Get16(bytes, at + 2)) << 16;
}
void Put16(std::string& bytes, std::size_t at, std::uint32_t value);
void Put32(std::string& bytes, std::size_t at, std::uint32_t value);

// A record name: its length byte said more than 40 when false; name then holds the 40
// characters there are, as the engine reads them.
bool DecodeName(std::string_view record, std::size_t at, std::string& name);
// The same characters without a copy, for readers that keep names elsewhere.
inline std::string_view NameText(std::string_view record, std::size_t at) {
  const std::size_t n = static_cast<std::uint8_t>(record[at]);
  return record.substr(at + 1, n <= NameCapacity ? n : NameCapacity);
}
// Whether the record decoders fill in the names; a reader that takes them with NameText, or not
// at all, skips them (the engine reads records at every step of a decode).
enum class Names { Decode, Skip };

// One record each, exactly as stored. A name longer than its field is cut to it on encoding.
std::string EncodeModeHeader(const ModeHeader& header);                // ModeRecordSize bytes
std::string EncodeFieldRecord(const FieldRecord& field);               // ModeRecordSize bytes
std::string EncodeSynonymRecord(const SynonymRecord& synonym);         // SynonymRecordSize bytes
std::string EncodeMbidIndexEntry(const MbidIndexEntry& entry);         // MbidEntrySize bytes
std::string EncodeIndexEntry(std::uint32_t entry);                     // IndexEntrySize bytes
std::string EncodeNameRecord(const std::string& name);                 // NameRecordSize bytes, blank-padded
std::string EncodeSetDescriptorHeader(const SetDescriptorHeader& header);
// A whole descriptor: the header and the names (each cut to 255 characters).
std::string EncodeSetElementDescriptor(const std::vector<std::string>& names);

// Decoding takes a record of its full size. The record decoders return false when a name's
// length byte is beyond 40 (the record does not fit its layout); the fields are filled all the same.
bool DecodeModeHeader(std::string_view record, ModeHeader& header, Names names = Names::Decode);
bool DecodeFieldRecord(std::string_view record, FieldRecord& field, Names names = Names::Decode);
SynonymRecord DecodeSynonymRecord(std::string_view record);   // the name's trailing blanks dropped
MbidIndexEntry DecodeMbidIndexEntry(std::string_view entry);
std::uint32_t DecodeIndexEntry(std::string_view entry);
SetDescriptorHeader DecodeSetDescriptorHeader(std::string_view bytes);

// Whether an index entry is one of the special ones (high word FFFFh).
constexpr bool IsSpecialEntry(std::uint32_t entry) { return (entry >> 16) == SpecialEntryHighWord; }

// The array bounds of a header by dimension (0 to 2).
std::uint16_t DimensionLow(const ModeHeader& header, int dimension);
std::uint16_t DimensionHigh(const ModeHeader& header, int dimension);

// Where a header's reference points: at a set element descriptor for a set element mode, an
// alias of one and an array of set elements (directly or through an alias element).
bool HeaderReferencesSet(const ModeHeader& header);
// Whether a field's type reference is a set element descriptor (a set element field that is no pointer).
bool FieldReferencesSet(const FieldRecord& field);
bool FieldIsPointer(const FieldRecord& field);
// Whether a header's synonym index is read: synonym modes, arrays of them, and named-number
// aliases shown by synonyms.
bool HeaderUsesSynonyms(const ModeHeader& header);

}  // namespace descdb
