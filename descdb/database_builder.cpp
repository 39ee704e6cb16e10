/*
 * Collects the records of a description database in memory and turns them into the bytes of its
 * files. The Add methods append and return a position or offset for later records to refer to,
 * while the Set methods write the slot with a given number. Serializing joins the parts without
 * padding, so a record's place in its vector is its place in the file.
 */
#include "descdb/database_builder.h"

#include <fstream>

namespace descbuild {
namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so this test reports that too.
  return static_cast<bool>(out);
}

template <typename T>
void PutAt(std::vector<T>& v, std::size_t at, const T& value, const T& filler) {
  // With 3 entries and at = 5 the vector grows to 6: slots 3 and 4 get the filler, slot 5 the
  // value.
  if (v.size() <= at) v.resize(at + 1, filler);
  v[at] = value;
}

}  // namespace

std::int32_t DescriptionSet::AddMode(const ModeHeaderSpec& given) { return AddRawModeRecord(EncodeModeHeader(given)); }
std::int32_t DescriptionSet::AddField(const FieldRecordSpec& given) { return AddRawModeRecord(EncodeFieldRecord(given)); }
std::int32_t DescriptionSet::AddRawModeRecord(const std::string& bytes) {
  modRecords.push_back(bytes);
  return static_cast<std::int32_t>(modRecords.size() - 1);
}

// Each fixed record has a mode id of its own, so none reads as a field of another.
void DescriptionSet::ReserveDss1Tables() {
  // Keeps records already there and adds none once there are ten, which lets SetDss1Table call it
  // each time.
  while (modRecords.size() < static_cast<std::size_t>(Dss1TableRecords)) {
    ModeHeaderSpec given;
    given.modeId = static_cast<std::uint16_t>(0xFF00 + modRecords.size());
    AddMode(given);
  }
}
// Replaces the whole record but keeps its mode id, 0xFF02 for record 2. The record must be 0 to 9.
void DescriptionSet::SetDss1Table(int record, std::int32_t reference) {
  ReserveDss1Tables();
  ModeHeaderSpec given;
  given.modeId = static_cast<std::uint16_t>(0xFF00 + record);
  given.reference = reference;
  modRecords[static_cast<std::size_t>(record)] = EncodeModeHeader(given);
}

std::int32_t DescriptionSet::AddSetElements(const std::vector<std::string>& names) {
  auto offset = static_cast<std::int32_t>(sem.size());
  sem += EncodeSetElementDescriptor(names);
  return offset;
}

std::int32_t DescriptionSet::AddSynonymChain(const std::vector<std::pair<std::uint16_t, std::string>>& chain) {
  auto first = static_cast<std::int32_t>(synRecords.size());
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // With 5 records present, a chain of three takes indices 5, 6 and 7, with next set to 6, 7 and
    // -1.
    std::int32_t next = i + 1 < chain.size() ? first + static_cast<std::int32_t>(i) + 1 : -1;
    synRecords.push_back(EncodeSynonymRecord({chain[i].second, chain[i].first, next}));
  }
  return chain.empty() ? -1 : first;
}

void DescriptionSet::SetMessageEntry(std::uint16_t number, std::uint32_t entry) {
  // T is spelled out because NoDescription is an enumerator, and deduction from both arguments
  // would conflict.
  PutAt<std::uint32_t>(msgEntries, number, entry, NoDescription);
}
void DescriptionSet::SetUserbufferEntry(std::uint16_t number, std::uint32_t entry) {
  PutAt<std::uint32_t>(usbEntries, number, entry, NoDescription);
}
void DescriptionSet::SetMbidEntry(std::uint16_t mbid, const MbidIndexSpec& given) {
  PutAt(bidEntries, mbid, given, MbidIndexSpec{});
}
void DescriptionSet::SetVmiName(std::uint16_t vmi, const std::string& name) { PutAt(vmiNames, vmi, name, std::string()); }
void DescriptionSet::SetBidName(std::uint16_t mbid, const std::string& name) { PutAt(bidNames, mbid, name, std::string()); }

DescriptionFiles SerializeDescriptionSet(const DescriptionSet& set) {
  DescriptionFiles f;
  f.ver = set.version;
  f.sem = set.sem;
  for (const std::string& r : set.modRecords) f.mod += r;
  for (const std::string& r : set.synRecords) f.syn += r;
  for (std::uint32_t e : set.msgEntries) f.msg += EncodeIndexEntry(e);
  for (std::uint32_t e : set.usbEntries) f.usb += EncodeIndexEntry(e);
  for (const MbidIndexSpec& e : set.bidEntries) f.bid += EncodeMbidIndexEntry(e);
  // Gaps hold empty names and still get a record, which keeps later names at their numbers.
  for (const std::string& n : set.vmiNames) f.vmiNames += EncodeNameRecord(n);
  for (const std::string& n : set.bidNames) f.bidNames += EncodeNameRecord(n);
  return f;
}

bool WriteDescriptionSet(const DescriptionSet& set, const std::string& dir, const std::string& base,
                         const std::string& vmiFile, const std::string& bidFile) {
  const std::string stem = dir.empty() ? base : dir + "/" + base;
  const DescriptionFiles f = SerializeDescriptionSet(set);
  // Stops at the first file that fails; those written before it stay on disk.
  bool ok = WriteFile(stem + ".ver", f.ver) && WriteFile(stem + ".msg", f.msg) &&
            WriteFile(stem + ".bid", f.bid) && WriteFile(stem + ".mod", f.mod) && WriteFile(stem + ".sem", f.sem) &&
            WriteFile(stem + ".syn", f.syn) && WriteFile(stem + ".usb", f.usb);
  if (ok && !vmiFile.empty()) ok = WriteFile(dir.empty() ? vmiFile : dir + "/" + vmiFile, f.vmiNames);
  if (ok && !bidFile.empty()) ok = WriteFile(dir.empty() ? bidFile : dir + "/" + bidFile, f.bidNames);
  return ok;
}

}  // namespace descbuild
