#pragma once
// Writes description database files from named fields, for the sample generator and the tests:
// nobody types record bytes by hand.
#include <cstdint>
#include <string>
#include <vector>

namespace descbuild {

// Index entries of .msg and .usb (low word at offset 0, high word at 2).
constexpr std::uint32_t NoDescription = 0xFFFFFFFFu;
constexpr std::uint32_t MbidChainEntry = 0xFFFFFFFEu;
constexpr std::uint32_t Dss1Entry = 0xFFFFFFFDu;
constexpr std::uint32_t NotShownEntry = 0xFFFFFFFCu;
constexpr std::uint32_t NotShownEntry2 = 0xFFFFFFFBu;

// Field flags of a field record.
constexpr std::uint16_t FieldAlwaysPresent = 0x01;
constexpr std::uint16_t FieldLittleEndian = 0x02;
constexpr std::uint16_t FieldOptionalPointer = 0x04;
constexpr std::uint16_t FieldVariablePointer = 0x08;
constexpr std::uint16_t FieldLengthFromControl = 0x10;
constexpr std::uint16_t FieldLengthFromControlAligned = 0x20;
constexpr std::uint16_t FieldVariableSize = 0x40;
// Flags of a mode header.
constexpr std::uint16_t ModeShownBySynonyms = 0x08;
constexpr std::uint16_t ModeLittleEndian = 0x10;

struct ModeHeaderSpec {
  std::uint16_t modeId = 0;
  std::int32_t sizeBits = 0;
  std::string name;
  std::int32_t reference = -1;
  std::uint8_t kind = 0;
  std::uint8_t baseKind = 0;
  std::uint8_t elementBaseKind = 0;
  std::uint8_t orderSelector = 0;   // 1: the mode fixes its order (flags ModeLittleEndian)
  std::int32_t synonymIndex = -1;
  std::uint16_t dim1Low = 0, dim1High = 0;
  std::uint16_t dim2Low = 0, dim2High = 0;
  std::uint16_t dim3Low = 0, dim3High = 0;
  std::int32_t elementSizeBits = 0;
  std::uint16_t flags = 0;
};

struct FieldRecordSpec {
  std::uint16_t modeId = 0;         // the structure's mode id
  std::string name;
  std::int32_t sizeBits = 0;
  std::uint16_t byteOffset = 0;
  std::uint8_t bitOffset = 0;
  std::string typeName;
  std::int32_t typeReference = -1;
  std::uint8_t kind = 0;
  std::uint8_t orderSelector = 0;   // 1: the field fixes its order (flags FieldLittleEndian)
  std::int32_t controlReference = -1;
  std::uint16_t discriminator = 0;
  std::uint16_t flags = 0;
};

struct SynonymSpec {
  std::string name;                 // padded to 40 characters with blanks
  std::uint16_t value = 0;
  std::int32_t next = -1;
};

struct MbidIndexSpec {
  std::uint8_t kind = 0;            // 0: set element value; other: mode description
  std::int32_t reference = -1;      // -1: no description
};

// Records 0 to 9 of the .mod file point at the DSS1 tables: the message type names, the element
// names of codeset 0, the element table, then the element names of codesets 1 to 7.
constexpr int Dss1MessageTypeNames = 0;
constexpr int Dss1ElementNames = 1;
constexpr int Dss1ElementTable = 2;
constexpr int Dss1CodesetElementNames(int codeset) { return codeset == 0 ? Dss1ElementNames : 2 + codeset; }

// One record each, exactly as stored.
std::string EncodeModeHeader(const ModeHeaderSpec& given);      // 109 bytes
std::string EncodeFieldRecord(const FieldRecordSpec& given);    // 109 bytes
std::string EncodeSynonymRecord(const SynonymSpec& given);      // 87 bytes
std::string EncodeSetElementDescriptor(const std::vector<std::string>& names);
std::string EncodeIndexEntry(std::uint32_t entry);             // 4 bytes
std::string EncodeMbidIndexEntry(const MbidIndexSpec& given);   // 5 bytes
std::string EncodeNameRecord(const std::string& name);         // 25 bytes, blank-padded

// A whole database in memory; indices and offsets come back from the Add calls.
struct DescriptionSet {
  std::string version = "VERSION = VERSION 2.0\r\n";
  std::vector<std::string> modRecords;     // 109 bytes each; the position is the ModeIndex
  std::string sem;                         // set element descriptors, back to back
  std::vector<std::string> synRecords;     // 87 bytes each
  std::vector<std::uint32_t> msgEntries;   // by message number; missing numbers: NoDescription
  std::vector<std::uint32_t> usbEntries;
  std::vector<MbidIndexSpec> bidEntries;   // by MBID
  std::vector<std::string> vmiNames;       // by VMI number
  std::vector<std::string> bidNames;       // by MBID

  std::int32_t AddMode(const ModeHeaderSpec& given);
  std::int32_t AddField(const FieldRecordSpec& given);
  // Appends a raw record (for broken files in tests).
  std::int32_t AddRawModeRecord(const std::string& bytes);
  // Reserves records 0 to 9 as absent DSS1 tables (reference -1); call before any other AddMode.
  void ReserveDss1Tables();
  void SetDss1Table(int record, std::int32_t reference);
  std::int32_t AddSetElements(const std::vector<std::string>& names);   // descriptor offset
  // A chain of (value, name) pairs linked in order; returns the first record's index.
  std::int32_t AddSynonymChain(const std::vector<std::pair<std::uint16_t, std::string>>& chain);
  void SetMessageEntry(std::uint16_t number, std::uint32_t entry);
  void SetUserbufferEntry(std::uint16_t number, std::uint32_t entry);
  void SetMbidEntry(std::uint16_t mbid, const MbidIndexSpec& given);
  void SetVmiName(std::uint16_t vmi, const std::string& name);
  void SetBidName(std::uint16_t mbid, const std::string& name);
};

// The bytes of each file of a set, as WriteDescriptionSet stores them.
struct DescriptionFiles {
  std::string ver, msg, bid, mod, sem, syn, usb;
  std::string vmiNames, bidNames;
};
DescriptionFiles SerializeDescriptionSet(const DescriptionSet& set);

// Writes dir/base.ver, .msg, .bid, .mod, .sem, .syn, .usb, and the name files dir/vmiFile and
// dir/bidFile when those names are not empty. Returns false when a file cannot be written.
bool WriteDescriptionSet(const DescriptionSet& set, const std::string& dir, const std::string& base,
                         const std::string& vmiFile = {}, const std::string& bidFile = {});

}  // namespace descbuild
