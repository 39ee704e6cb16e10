#include "decoding/mode_records.h"

#include "decoding/description_database.h"
#include "decoding/description_reads.h"
#include "platform/io_result.h"

namespace decoding {

namespace {

using Record = std::uint8_t[ModeRecordSize];

std::uint16_t U16(const Record& r, int at) { return LittleEndian16(r + at); }
std::int32_t I32(const Record& r, int at) { return LittleEndian32(r + at); }
// A length byte and up to 40 characters; a larger length byte is cut to the 40 that are there.
std::string_view Name(const Record& r, int at) {
  std::size_t n = r[at] > 40 ? 40 : r[at];
  return {reinterpret_cast<const char*>(r + at + 1), n};
}

int ReadRecord(DescriptionDatabase& d, ModeIndex index, Record& r) {
  if (index < 0) return platform::IoDiskReadError;
  return ReadDescriptionBytes(d, DescriptionFile::Mode, static_cast<std::int64_t>(index) * ModeRecordSize, ModeRecordSize, r);
}

}  // namespace

ByteOrder SelectedOrder(const ModeHeader& header, ByteOrder inherited) {
  if (header.OrderSelector != 1) return inherited;
  return (header.Flags & ModeLittleEndian) ? ByteOrder::LittlePacked : ByteOrder::Big;
}

ByteOrder SelectedOrder(const FieldRecord& field, ByteOrder inherited) {
  if (field.OrderSelector != 1) return inherited;
  return (field.Flags & FieldLittleEndian) ? ByteOrder::LittlePacked : ByteOrder::Big;
}

int ReadModeHeader(DescriptionDatabase& database, ModeIndex index, ModeHeader& h) {
  Record r;
  if (int code = ReadRecord(database, index, r)) return code;
  h.ModeId = U16(r, 0);
  h.SizeBits = I32(r, 2);
  h.Reference = I32(r, 47);
  h.Kind = r[51];
  h.BaseKind = r[52];
  h.ElementBaseKind = r[53];
  h.OrderSelector = r[54];
  h.SynonymIndex = I32(r, 59);
  for (int d = 0; d < 3; ++d) {
    h.Low[d] = U16(r, 63 + 8 * d);
    h.High[d] = U16(r, 65 + 8 * d);
  }
  h.ElementSizeBits = I32(r, 87);
  h.Flags = U16(r, 91);
  return 0;
}

int ReadFieldRecord(DescriptionDatabase& database, ModeIndex index, FieldRecord& f) {
  Record r;
  if (int code = ReadRecord(database, index, r)) return code;
  f.ModeId = U16(r, 0);
  f.Name.Assign(Name(r, 6));
  f.SizeBits = I32(r, 47);
  f.ByteOffset = U16(r, 51);
  f.BitOffset = r[53];
  f.TypeName.Assign(Name(r, 54));
  f.TypeReference = I32(r, 95);
  f.Kind = r[99];
  f.OrderSelector = r[100];
  f.ControlReference = I32(r, 101);
  f.Discriminator = U16(r, 105);
  f.Flags = U16(r, 107);
  return 0;
}

bool ModeFileEndsAfter(DescriptionDatabase& d, ModeIndex index) {
  return (static_cast<std::int64_t>(index) + 1) * ModeRecordSize >= DescriptionFileSize(d, DescriptionFile::Mode);
}

}  // namespace decoding
