#pragma once
// What in a description database would make a decode go wrong or silently leave something out:
// references that lead nowhere or to a record of the wrong kind, cut files, loops, names longer
// than their fields, values no decoder can use. quilletdb's check reports these, and its compile
// refuses a document that would write them.
#include <cstdint>
#include <string>
#include <vector>

#include "descdb/database_builder.h"

namespace descdb {

enum class DatabaseFile { Msg, Usb, Bid, Mod, Sem, Syn };

struct Finding {
  DatabaseFile file = DatabaseFile::Mod;
  std::int64_t number = 0;     // the record or entry (a byte offset in .sem)
  bool tail = false;           // about the cut bytes after the last whole record or entry
  std::string field;           // the field of the record, as the readable form names it
  std::string message;
};

// Every finding, by file and then by record; each record or entry is reported for its own
// fields, a loop once at its lowest record.
std::vector<Finding> CheckDatabase(const descbuild::DescriptionFiles& files);

// "BASE.mod: record 77: type-reference: record 99 does not exist".
std::string FindingText(const std::string& base, const Finding& finding);
const char* FileExtension(DatabaseFile file);

}  // namespace descdb
