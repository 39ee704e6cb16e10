/*
 * Fetches fixed-size records of the .mod file by index and copies their values into the structures
 * the decoders use. Both readers get the raw bytes from ReadRecord, have descdb parse them, and
 * return 0 or an I/O code. Nothing here checks which of the two layouts a record has, so the
 * caller must know before choosing a reader. SelectedOrder then works on a record already read,
 * without touching the file.
 */
#include "decoding/mode_records.h"

#include "decoding/description_database.h"
#include "decoding/description_reads.h"
#include "descdb/records.h"
#include "platform/io_result.h"

namespace decoding {

namespace {

using Record = char[descdb::ModeRecordSize];

int ReadRecord(DescriptionDatabase& d, ModeIndex index, Record& r) {
  // Stops -1, the index for no mode, before it becomes a negative file offset.
  if (index < 0) return platform::IoDiskReadError;
  // The index is widened before the multiplication: at 109 bytes a record, index 20000000 starts
  // at byte 2180000000, beyond a 32-bit int.
  return ReadDescriptionBytes(d, DescriptionFile::Mode, static_cast<std::int64_t>(index) * ModeRecordSize, ModeRecordSize, r);
}

ByteOrder OrderOf(std::uint8_t selector, bool littleEndian, ByteOrder inherited) {
  // The little-endian flag counts only under OrderFixed; with another selector it is ignored and
  // the enclosing order stays in force.
  if (selector != descdb::OrderFixed) return inherited;
  // The engine's orders keep the values the format gives them.
  return static_cast<ByteOrder>(littleEndian ? descdb::LittleEndianOrder : descdb::BigEndianOrder);
}

}  // namespace

ByteOrder SelectedOrder(const ModeHeader& header, ByteOrder inherited) {
  return OrderOf(header.OrderSelector, (header.Flags & ModeLittleEndian) != 0, inherited);
}

ByteOrder SelectedOrder(const FieldRecord& field, ByteOrder inherited) {
  return OrderOf(field.OrderSelector, (field.Flags & FieldLittleEndian) != 0, inherited);
}

// A name's length byte beyond 40 is read as the 40 characters there are.
int ReadModeHeader(DescriptionDatabase& database, ModeIndex index, ModeHeader& h) {
  Record r;
  // A failed read returns before h is touched, so the caller's structure keeps its former
  // contents.
  if (int code = ReadRecord(database, index, r)) return code;
  descdb::ModeHeader m;
  descdb::DecodeModeHeader(std::string_view(r, sizeof r), m, descdb::Names::Skip);   // the decoders show no mode name
  h.ModeId = m.modeId;
  h.SizeBits = m.sizeBits;
  h.Reference = m.reference;
  h.Kind = m.kind;
  h.BaseKind = m.baseKind;
  h.ElementBaseKind = m.elementBaseKind;
  h.OrderSelector = m.orderSelector;
  h.SynonymIndex = m.synonymIndex;
  for (int d = 0; d < 3; ++d) {
    h.Low[d] = descdb::DimensionLow(m, d);
    h.High[d] = descdb::DimensionHigh(m, d);
  }
  h.ElementSizeBits = m.elementSizeBits;
  h.Flags = m.flags;
  return 0;
}

int ReadFieldRecord(DescriptionDatabase& database, ModeIndex index, FieldRecord& f) {
  Record r;
  if (int code = ReadRecord(database, index, r)) return code;
  const std::string_view record(r, sizeof r);
  descdb::FieldRecord m;
  descdb::DecodeFieldRecord(record, m, descdb::Names::Skip);
  f.ModeId = m.modeId;
  // The parse above skips names, so both names are taken from the raw record instead.
  f.Name.Assign(descdb::NameText(record, descdb::field_at::Name));
  f.SizeBits = m.sizeBits;
  f.ByteOffset = m.byteOffset;
  f.BitOffset = m.bitOffset;
  f.TypeName.Assign(descdb::NameText(record, descdb::field_at::TypeName));
  f.TypeReference = m.typeReference;
  f.Kind = m.kind;
  f.OrderSelector = m.orderSelector;
  f.ControlReference = m.controlReference;
  f.Discriminator = m.discriminator;
  f.Flags = m.flags;
  return 0;
}

bool ModeFileEndsAfter(DescriptionDatabase& d, ModeIndex index) {
  // With two records (218 bytes), index 0 gives 109 and false, index 1 gives 218 and true.
  return (static_cast<std::int64_t>(index) + 1) * ModeRecordSize >= DescriptionFileSize(d, DescriptionFile::Mode);
}

}  // namespace decoding
