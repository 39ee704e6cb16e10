#pragma once
// Writes description database files from named fields, for the sample generator and the tests:
// nobody types record bytes by hand.
#include <cstdint>
#include <string>
#include <vector>

#include "descdb/records.h"

namespace descbuild {

// The format's names, under the names the tests and the sample generator write.
using namespace descdb;
using ModeHeaderSpec = descdb::ModeHeader;
using FieldRecordSpec = descdb::FieldRecord;
using SynonymSpec = descdb::SynonymRecord;
using MbidIndexSpec = descdb::MbidIndexEntry;

// A whole database in memory; indices and offsets come back from the Add calls.
struct DescriptionSet {
  std::string version = "VERSION = VERSION 2.0\r\n";
  std::vector<std::string> modRecords;     // ModeRecordSize bytes each; the position is the ModeIndex
  std::string sem;                         // set element descriptors, back to back
  std::vector<std::string> synRecords;     // SynonymRecordSize bytes each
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
