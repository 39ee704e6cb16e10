/*
 * Turns the records of the description database into byte strings and back. An encoder starts from
 * a zero-filled string of the full record size and writes each field at its layout offset, so
 * bytes that no field covers stay zero; the decoder reads the same offsets. Numbers pass through
 * the Put and Get helpers, low byte first, and the names of mode and field records through
 * EncodeName and DecodeName. The predicates at the end judge from kinds and flags how a reference
 * or a synonym index is to be read.
 */
#include "descdb/records.h"

namespace descdb {
namespace {

// The cast keeps a byte of 80h or more positive where char is signed: FFh reads as 255, not -1.
std::uint8_t Get8(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }
std::int32_t GetSigned(std::string_view bytes, std::size_t at) { return static_cast<std::int32_t>(Get32(bytes, at)); }
// The mask lets callers pass a wider value: Put16 hands over 1234h whole for 34h, then shifted for
// 12h.
void Put8(std::string& bytes, std::size_t at, std::uint32_t value) { bytes[at] = static_cast<char>(value & 0xFF); }
void PutSigned(std::string& bytes, std::size_t at, std::int32_t value) { Put32(bytes, at, static_cast<std::uint32_t>(value)); }

// Stores a length byte, then the characters. A name of 50 characters gets length 40 and its first
// 40 characters; behind a shorter one the field keeps the zeros it was created with.
void EncodeName(std::string& record, std::size_t at, const std::string& name) {
  std::size_t n = name.size() > NameCapacity ? NameCapacity : name.size();
  Put8(record, at, static_cast<std::uint32_t>(n));
  // Exactly n characters replace n, so the record keeps its size and the offsets behind the name
  // still hold.
  record.replace(at + 1, n, name, 0, n);
}

// The result has exactly the given width: longer text is cut, shorter text filled with blanks.
std::string Padded(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

}  // namespace

void Put16(std::string& bytes, std::size_t at, std::uint32_t value) {
  Put8(bytes, at, value);
  Put8(bytes, at + 1, value >> 8);
}
// The low half goes first: 12345678h is stored as the bytes 78h 56h 34h 12h.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value);
  Put16(bytes, at + 2, value >> 16);
}

bool DecodeName(std::string_view record, std::size_t at, std::string& name) {
  name.assign(NameText(record, at));
  // NameText has already limited the length, so the stored byte is looked at again to tell whether
  // it was too large.
  return Get8(record, at) <= NameCapacity;
}

std::string EncodeModeHeader(const ModeHeader& h) {
  namespace at = header_at;
  std::string r(ModeRecordSize, '\0');
  Put16(r, at::ModeId, h.modeId);
  PutSigned(r, at::SizeBits, h.sizeBits);
  EncodeName(r, at::Name, h.name);
  PutSigned(r, at::Reference, h.reference);
  Put8(r, at::Kind, h.kind);
  Put8(r, at::BaseKind, h.baseKind);
  Put8(r, at::ElementBaseKind, h.elementBaseKind);
  Put8(r, at::OrderSelector, h.orderSelector);
  PutSigned(r, at::SynonymIndex, h.synonymIndex);
  // The qualified names are offsets in the record; the unqualified calls pick the header's bound
  // for dimension d.
  for (int d = 0; d < 3; ++d) {
    Put16(r, at::DimensionLow[d], DimensionLow(h, d));
    Put16(r, at::DimensionHigh[d], DimensionHigh(h, d));
  }
  PutSigned(r, at::ElementSizeBits, h.elementSizeBits);
  Put16(r, at::Flags, h.flags);
  return r;
}

bool DecodeModeHeader(std::string_view r, ModeHeader& h, Names names) {
  namespace at = header_at;
  h.modeId = Get16(r, at::ModeId);
  h.sizeBits = GetSigned(r, at::SizeBits);
  h.reference = GetSigned(r, at::Reference);
  h.kind = Get8(r, at::Kind);
  h.baseKind = Get8(r, at::BaseKind);
  h.elementBaseKind = Get8(r, at::ElementBaseKind);
  h.orderSelector = Get8(r, at::OrderSelector);
  h.synonymIndex = GetSigned(r, at::SynonymIndex);
  h.dim1Low = Get16(r, at::DimensionLow[0]);
  h.dim1High = Get16(r, at::DimensionHigh[0]);
  h.dim2Low = Get16(r, at::DimensionLow[1]);
  h.dim2High = Get16(r, at::DimensionHigh[1]);
  h.dim3Low = Get16(r, at::DimensionLow[2]);
  h.dim3High = Get16(r, at::DimensionHigh[2]);
  h.elementSizeBits = GetSigned(r, at::ElementSizeBits);
  h.flags = Get16(r, at::Flags);
  // The length byte is still tested, so the result is the same as with decoding; h.name keeps what
  // it held before.
  if (names == Names::Skip) return Get8(r, at::Name) <= NameCapacity;
  return DecodeName(r, at::Name, h.name);
}

std::string EncodeFieldRecord(const FieldRecord& f) {
  namespace at = field_at;
  std::string r(ModeRecordSize, '\0');
  Put16(r, at::ModeId, f.modeId);
  EncodeName(r, at::Name, f.name);
  PutSigned(r, at::SizeBits, f.sizeBits);
  Put16(r, at::ByteOffset, f.byteOffset);
  Put8(r, at::BitOffset, f.bitOffset);
  EncodeName(r, at::TypeName, f.typeName);
  PutSigned(r, at::TypeReference, f.typeReference);
  Put8(r, at::Kind, f.kind);
  Put8(r, at::OrderSelector, f.orderSelector);
  PutSigned(r, at::ControlReference, f.controlReference);
  Put16(r, at::Discriminator, f.discriminator);
  Put16(r, at::Flags, f.flags);
  return r;
}

bool DecodeFieldRecord(std::string_view r, FieldRecord& f, Names names) {
  namespace at = field_at;
  f.modeId = Get16(r, at::ModeId);
  f.sizeBits = GetSigned(r, at::SizeBits);
  f.byteOffset = Get16(r, at::ByteOffset);
  f.bitOffset = Get8(r, at::BitOffset);
  f.typeReference = GetSigned(r, at::TypeReference);
  f.kind = Get8(r, at::Kind);
  f.orderSelector = Get8(r, at::OrderSelector);
  f.controlReference = GetSigned(r, at::ControlReference);
  f.discriminator = Get16(r, at::Discriminator);
  f.flags = Get16(r, at::Flags);
  if (names == Names::Skip) return Get8(r, at::Name) <= NameCapacity && Get8(r, at::TypeName) <= NameCapacity;
  // Decoded before the return so that both names are filled in: joined directly with &&, a first
  // name that is too long would leave typeName undecoded.
  const bool nameFits = DecodeName(r, at::Name, f.name);
  return DecodeName(r, at::TypeName, f.typeName) && nameFits;
}

std::string EncodeSynonymRecord(const SynonymRecord& s) {
  std::string r(SynonymRecordSize, '\0');
  // This name has no length byte. Padding it to the full field width first keeps the replacement
  // from moving the fields behind it.
  r.replace(synonym_at::Name, SynonymNameSize, Padded(s.name, SynonymNameSize));
  Put16(r, synonym_at::Value, s.value);
  PutSigned(r, synonym_at::Next, s.next);
  return r;
}

SynonymRecord DecodeSynonymRecord(std::string_view r) {
  SynonymRecord s;
  // The blanks are padding, so a name that ended in blanks itself comes back without them, and a
  // field of blanks alone gives an empty name.
  std::string_view name = r.substr(synonym_at::Name, SynonymNameSize);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  s.name.assign(name);
  s.value = Get16(r, synonym_at::Value);
  s.next = GetSigned(r, synonym_at::Next);
  return s;
}

std::string EncodeMbidIndexEntry(const MbidIndexEntry& e) {
  std::string r(MbidEntrySize, '\0');
  Put8(r, mbid_at::Kind, e.kind);
  PutSigned(r, mbid_at::Reference, e.reference);
  return r;
}

MbidIndexEntry DecodeMbidIndexEntry(std::string_view r) {
  return {Get8(r, mbid_at::Kind), GetSigned(r, mbid_at::Reference)};
}

std::string EncodeIndexEntry(std::uint32_t entry) {
  std::string r(IndexEntrySize, '\0');
  Put32(r, 0, entry);
  return r;
}

std::uint32_t DecodeIndexEntry(std::string_view entry) { return Get32(entry, 0); }

std::string EncodeNameRecord(const std::string& name) { return Padded(name, NameRecordSize); }

std::string EncodeSetDescriptorHeader(const SetDescriptorHeader& h) {
  std::string r(SetDescriptorHeaderSize, '\0');
  Put16(r, set_at::Count, h.count);
  Put16(r, set_at::BlockLength, h.blockLength);
  return r;
}

SetDescriptorHeader DecodeSetDescriptorHeader(std::string_view bytes) {
  return {Get16(bytes, set_at::Count), Get16(bytes, set_at::BlockLength)};
}

// The names are laid end to end, each after its length byte, before the header is made, because
// the header carries their total size. The names "on" and "off" give a count of 2 and a block
// length of 3 + 4 = 7.
std::string EncodeSetElementDescriptor(const std::vector<std::string>& names) {
  std::string block;
  for (const std::string& n : names) {
    // The cut keeps the length within the single byte written before the name.
    std::string name = n.substr(0, SetElementNameCapacity);
    block += static_cast<char>(name.size());
    block += name;
  }
  return EncodeSetDescriptorHeader({static_cast<std::uint16_t>(names.size()), static_cast<std::uint16_t>(block.size())}) +
         block;
}

std::uint16_t DimensionLow(const ModeHeader& h, int dimension) {
  return dimension == 0 ? h.dim1Low : dimension == 1 ? h.dim2Low : h.dim3Low;
}
std::uint16_t DimensionHigh(const ModeHeader& h, int dimension) {
  return dimension == 0 ? h.dim1High : dimension == 1 ? h.dim2High : h.dim3High;
}

// For an array, baseKind is the kind of its elements, and elementBaseKind matters just when those
// are aliases: KindArray, KindAlias, KindSetElement gives true.
bool HeaderReferencesSet(const ModeHeader& h) {
  return h.kind == KindSetElement || (h.kind == KindAlias && h.baseKind == KindSetElement) ||
         (h.kind == KindArray &&
          (h.baseKind == KindSetElement || (h.baseKind == KindAlias && h.elementBaseKind == KindSetElement)));
}

bool FieldIsPointer(const FieldRecord& f) { return (f.flags & (FieldOptionalPointer | FieldVariablePointer)) != 0; }

// The kind alone does not decide: with either pointer flag set, the reference is not taken for a
// descriptor.
bool FieldReferencesSet(const FieldRecord& f) { return f.kind == KindSetElement && !FieldIsPointer(f); }

// A named-number alias needs the ModeShownBySynonyms flag as well; the other two cases ignore the
// flags.
bool HeaderUsesSynonyms(const ModeHeader& h) {
  return h.kind == KindSynonym || (h.kind == KindArray && h.baseKind == KindSynonym) ||
         (h.kind == KindAlias && h.baseKind == KindNamedNumber && (h.flags & ModeShownBySynonyms));
}

}  // namespace descdb
