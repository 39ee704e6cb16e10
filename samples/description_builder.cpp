/*
 * Builds the bytes of a description database from plain specification structs. The encoders place
 * each value at a fixed offset, low byte first; DescriptionSet collects the records and returns
 * the index or offset of each addition for use as a reference; serialising joins them into one
 * string per file. Since references are positions, records must keep their place once one has been
 * handed out.
 */
#include "samples/description_builder.h"

#include <fstream>

namespace descbuild {
namespace {

// Keeps only the low 8 bits, so the wider writers can pass a shifted value without masking it.
void Put8(std::string& r, std::size_t at, std::uint32_t v) { r[at] = static_cast<char>(v & 0xFF); }
// Low byte first: 0x1234 is stored as 34 12.
void Put16(std::string& r, std::size_t at, std::uint32_t v) {
  Put8(r, at, v);
  Put8(r, at + 1, v >> 8);
}
void Put32(std::string& r, std::size_t at, std::uint32_t v) {
  Put16(r, at, v);
  Put16(r, at + 2, v >> 16);
}
// A length byte and up to 40 characters in 41 bytes.
void PutName(std::string& r, std::size_t at, const std::string& name) {
  // The length byte holds the shortened length, so it agrees with the characters stored. Bytes
  // after the name keep the zeros the record was created with.
  std::size_t n = name.size() > 40 ? 40 : name.size();
  Put8(r, at, static_cast<std::uint32_t>(n));
  r.replace(at + 1, n, name.substr(0, n));
}
std::string Padded(const std::string& text, std::size_t width) {
  // Cuts or fills with blanks to exactly width characters; there is no length byte, so the fixed
  // width is what separates one name from the next.
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

template <typename T>
void PutAt(std::vector<T>& v, std::size_t at, const T& value, const T& filler) {
  // Grows the table when needed and does not shrink it: setting entry 5 of an empty table makes 6
  // entries, with filler in 0 to 4.
  if (v.size() <= at) v.resize(at + 1, filler);
  v[at] = value;
}

}  // namespace

std::string EncodeModeHeader(const ModeHeaderSpec& s) {
  // Starts as zeros, so offsets not written below, such as 55 to 58 and 93 to 108, stay 0. The
  // name takes 41 bytes from 6, which puts the reference at 47.
  std::string r(109, '\0');
  Put16(r, 0, s.modeId);
  Put32(r, 2, static_cast<std::uint32_t>(s.sizeBits));
  PutName(r, 6, s.name);
  Put32(r, 47, static_cast<std::uint32_t>(s.reference));
  Put8(r, 51, s.kind);
  Put8(r, 52, s.baseKind);
  Put8(r, 53, s.elementBaseKind);
  Put8(r, 54, s.orderSelector);
  Put32(r, 59, static_cast<std::uint32_t>(s.synonymIndex));
  Put16(r, 63, s.dim1Low);
  Put16(r, 65, s.dim1High);
  Put16(r, 71, s.dim2Low);
  Put16(r, 73, s.dim2High);
  Put16(r, 79, s.dim3Low);
  Put16(r, 81, s.dim3High);
  Put32(r, 87, static_cast<std::uint32_t>(s.elementSizeBits));
  Put16(r, 91, s.flags);
  return r;
}

std::string EncodeFieldRecord(const FieldRecordSpec& s) {
  // Must be as long as a mode header, because both go into the same list of records and are found
  // by index. The type name takes 54 to 94, so the type reference follows at 95.
  std::string r(109, '\0');
  Put16(r, 0, s.modeId);
  PutName(r, 6, s.name);
  Put32(r, 47, static_cast<std::uint32_t>(s.sizeBits));
  Put16(r, 51, s.byteOffset);
  Put8(r, 53, s.bitOffset);
  PutName(r, 54, s.typeName);
  Put32(r, 95, static_cast<std::uint32_t>(s.typeReference));
  Put8(r, 99, s.kind);
  Put8(r, 100, s.orderSelector);
  Put32(r, 101, static_cast<std::uint32_t>(s.controlReference));
  Put16(r, 105, s.discriminator);
  Put16(r, 107, s.flags);
  return r;
}

std::string EncodeSynonymRecord(const SynonymSpec& s) {
  // The blank-padded name fills 0 to 39, bytes 40 to 80 stay zero, and the value and next link end
  // the record at 86.
  std::string r(87, '\0');
  r.replace(0, 40, Padded(s.name, 40));
  Put16(r, 81, s.value);
  Put32(r, 83, static_cast<std::uint32_t>(s.next));
  return r;
}

std::string EncodeSetElementDescriptor(const std::vector<std::string>& names) {
  std::string block;
  for (const std::string& n : names) {
    // Cut to 255 characters because the length has to fit one byte.
    std::string name = n.substr(0, 255);
    block += static_cast<char>(name.size());
    block += name;
  }
  std::string r(4, '\0');
  // The entry starts with the number of names and the size of the block after these 4 bytes. "A"
  // and "BC" give 2 and 5, 9 bytes in all. Both numbers are 16 bits wide, so the block must not
  // exceed 65535 bytes.
  Put16(r, 0, static_cast<std::uint32_t>(names.size()));
  Put16(r, 2, static_cast<std::uint32_t>(block.size()));
  return r + block;
}

std::string EncodeIndexEntry(std::uint32_t entry) {
  std::string r(4, '\0');
  Put32(r, 0, entry);
  return r;
}

std::string EncodeMbidIndexEntry(const MbidIndexSpec& s) {
  // One kind byte and a 32-bit reference, so these entries are 5 bytes long where those of
  // EncodeIndexEntry are 4.
  std::string r(5, '\0');
  Put8(r, 0, s.kind);
  Put32(r, 1, static_cast<std::uint32_t>(s.reference));
  return r;
}

std::string EncodeNameRecord(const std::string& name) { return Padded(name, 25); }

std::int32_t DescriptionSet::AddMode(const ModeHeaderSpec& given) { return AddRawModeRecord(EncodeModeHeader(given)); }
std::int32_t DescriptionSet::AddField(const FieldRecordSpec& given) { return AddRawModeRecord(EncodeFieldRecord(given)); }
std::int32_t DescriptionSet::AddRawModeRecord(const std::string& bytes) {
  modRecords.push_back(bytes);
  return static_cast<std::int32_t>(modRecords.size() - 1);
}

// Each fixed record has a mode id of its own, so none reads as a field of another.
void DescriptionSet::ReserveDss1Tables() {
  // Fills up to ten records and does nothing once there are ten. It should run before other
  // records are added, since earlier ones would take the fixed places. In an empty set the ids run
  // from 0xFF00 to 0xFF09.
  while (modRecords.size() < 10) {
    ModeHeaderSpec given;
    given.modeId = static_cast<std::uint16_t>(0xFF00 + modRecords.size());
    AddMode(given);
  }
}
void DescriptionSet::SetDss1Table(int record, std::int32_t reference) {
  ReserveDss1Tables();
  ModeHeaderSpec given;
  given.modeId = static_cast<std::uint16_t>(0xFF00 + record);
  given.reference = reference;
  // The record is rebuilt whole, not patched, so everything but its mode id and reference returns
  // to the defaults. The index must name an existing record.
  modRecords[static_cast<std::size_t>(record)] = EncodeModeHeader(given);
}

std::int32_t DescriptionSet::AddSetElements(const std::vector<std::string>& names) {
  // The reference is the byte offset before appending, not a count: after a first entry of 9 bytes
  // the second gets 9.
  auto offset = static_cast<std::int32_t>(sem.size());
  sem += EncodeSetElementDescriptor(names);
  return offset;
}

std::int32_t DescriptionSet::AddSynonymChain(const std::vector<std::pair<std::uint16_t, std::string>>& chain) {
  auto first = static_cast<std::int32_t>(synRecords.size());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // Each record links to the one after it and the last to -1. Three entries added at index 5
    // link to 6, 7 and -1; an empty chain adds nothing and returns -1.
    std::int32_t next = i + 1 < chain.size() ? first + static_cast<std::int32_t>(i) + 1 : -1;
    // The pair holds value then name, while the spec takes the name first, so the two change
    // places here.
    synRecords.push_back(EncodeSynonymRecord({chain[i].second, chain[i].first, next}));
  }
  return chain.empty() ? -1 : first;
}

void DescriptionSet::SetMessageEntry(std::uint16_t number, std::uint32_t entry) {
  // Numbers skipped on the way up read as having no description.
  PutAt(msgEntries, number, entry, NoDescription);
}
void DescriptionSet::SetUserbufferEntry(std::uint16_t number, std::uint32_t entry) {
  PutAt(usbEntries, number, entry, NoDescription);
}
void DescriptionSet::SetMbidEntry(std::uint16_t mbid, const MbidIndexSpec& given) {
  PutAt(bidEntries, mbid, given, MbidIndexSpec{});
}
// Skipped numbers get empty names, written as 25 blanks, so later names keep their positions.
void DescriptionSet::SetVmiName(std::uint16_t vmi, const std::string& name) { PutAt(vmiNames, vmi, name, std::string()); }
void DescriptionSet::SetBidName(std::uint16_t mbid, const std::string& name) { PutAt(bidNames, mbid, name, std::string()); }

DescriptionFiles SerializeDescriptionSet(const DescriptionSet& set) {
  DescriptionFiles f;
  f.ver = set.version;
  f.sem = set.sem;
  // Records are joined without header or separator, so record n of the .mod data starts at n * 109
  // if each has the encoders' length.
  for (const std::string& r : set.modRecords) f.mod += r;
  for (const std::string& r : set.synRecords) f.syn += r;
  for (std::uint32_t e : set.msgEntries) f.msg += EncodeIndexEntry(e);
  for (std::uint32_t e : set.usbEntries) f.usb += EncodeIndexEntry(e);
  for (const MbidIndexSpec& e : set.bidEntries) f.bid += EncodeMbidIndexEntry(e);
  for (const std::string& n : set.vmiNames) f.vmiNames += EncodeNameRecord(n);
  for (const std::string& n : set.bidNames) f.bidNames += EncodeNameRecord(n);
  return f;
}

bool WriteDescriptionSet(const DescriptionSet& set, const std::string& dir, const std::string& base,
                         const std::string& vmiFile, const std::string& bidFile) {
  // An empty dir must not add the slash, or the files would go to the root directory.
  const std::string stem = dir.empty() ? base : dir + "/" + base;
  const DescriptionFiles f = SerializeDescriptionSet(set);
  // Files are written straight to their final names, and the first failure stops the chain, so
  // those written before it remain. Name files follow only when the seven succeeded and a name was
  // given.
  bool ok = WriteFile(stem + ".ver", f.ver) && WriteFile(stem + ".msg", f.msg) &&
            WriteFile(stem + ".bid", f.bid) && WriteFile(stem + ".mod", f.mod) && WriteFile(stem + ".sem", f.sem) &&
            WriteFile(stem + ".syn", f.syn) && WriteFile(stem + ".usb", f.usb);
  if (ok && !vmiFile.empty()) ok = WriteFile(dir.empty() ? vmiFile : dir + "/" + vmiFile, f.vmiNames);
  if (ok && !bidFile.empty()) ok = WriteFile(dir.empty() ? bidFile : dir + "/" + bidFile, f.bidNames);
  return ok;
}

}  // namespace descbuild
