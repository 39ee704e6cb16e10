#pragma once
// The two layouts of a 109-byte record of the .mod file, and reading a record by its index.
#include <cstdint>

#include "decoding/bit_reader.h"
#include "decoding/description_database.h"
#include "decoding/mode_decoder.h"
#include "descdb/record_layout.h"
#include "toolkit/short_string.h"

namespace decoding {

// The kinds and flags of the format, under the names the decoders use.
using ModeKind = descdb::Kind;
using enum descdb::Kind;
using enum descdb::FieldFlag;
using enum descdb::ModeFlag;

struct ModeHeader {
  std::uint16_t ModeId = 0;
  std::int32_t SizeBits = 0;
  std::int32_t Reference = -1;      // ModeIndex, or a set element descriptor offset
  std::uint8_t Kind = 0;
  std::uint8_t BaseKind = 0;
  std::uint8_t ElementBaseKind = 0;
  std::uint8_t OrderSelector = 0;
  std::int32_t SynonymIndex = -1;
  std::uint16_t Low[3] = {};        // array bounds of the three dimensions
  std::uint16_t High[3] = {};
  std::int32_t ElementSizeBits = 0;
  std::uint16_t Flags = 0;
};

struct FieldRecord {
  std::uint16_t ModeId = 0;
  toolkit::ShortString Name;
  std::int32_t SizeBits = 0;
  std::uint16_t ByteOffset = 0;
  std::uint8_t BitOffset = 0;
  toolkit::ShortString TypeName;
  std::int32_t TypeReference = -1;
  std::uint8_t Kind = 0;
  std::uint8_t OrderSelector = 0;
  ModeIndex ControlReference = -1;
  std::uint16_t Discriminator = 0;
  std::uint16_t Flags = 0;
};

// The order a record selects, or the inherited one.
ByteOrder SelectedOrder(const ModeHeader& header, ByteOrder inherited);
ByteOrder SelectedOrder(const FieldRecord& field, ByteOrder inherited);

// Reads the record at index in one layout or the other. Return the I/O result: 0 when it was
// read, IoDiskReadError when it does not lie wholly within the file.
int ReadModeHeader(DescriptionDatabase& database, ModeIndex index, ModeHeader& header);
int ReadFieldRecord(DescriptionDatabase& database, ModeIndex index, FieldRecord& field);
// Whether no record follows the one at index (the file ends with it or before it).
bool ModeFileEndsAfter(DescriptionDatabase& database, ModeIndex index);

}  // namespace decoding
