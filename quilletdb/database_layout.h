#pragma once
// What the readable form of a description database shares between its two directions: the bytes no field covers, the names of kinds and
// flags, the reference rules, and the text and hexadecimal forms of bytes.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "descdb/database_builder.h"

namespace quilletdb {

// A whole database as bytes: the seven files of its base name and, when present, the two
// name files, with the file names the document records for them.
struct DatabaseImage {
  descbuild::DescriptionFiles files;
  bool hasVmiNames = false;
  bool hasBidNames = false;
  std::string vmiFile;
  std::string bidFile;
};

using descdb::Get16;
using descdb::Get32;
using descdb::DecodeModeHeader;
using descdb::DecodeFieldRecord;
using descdb::DecodeSynonymRecord;

// Byte ranges [first, end) of a record that no named field holds (unused bytes and the padding
// after a name's characters); they depend on the names' lengths.
using ByteRanges = std::vector<std::pair<std::size_t, std::size_t>>;
ByteRanges ModeHeaderUnused(const descdb::ModeHeader& given);
ByteRanges FieldRecordUnused(const descdb::FieldRecord& given);
ByteRanges SynonymRecordUnused();

// Kinds and flags by name; values without a name are written as numbers.
std::string KindName(std::uint8_t kind);
bool KindFromName(std::string_view name, std::uint8_t& kind);
std::vector<std::string> ModeFlagNames();    // by bit, empty where the bit has no name
std::vector<std::string> FieldFlagNames();

// Special index entries by name (the ones a .msg or .usb entry can mark).
std::string SpecialEntryName(std::uint32_t entry);   // empty when not special
bool SpecialEntryFromName(std::string_view name, std::uint32_t& entry);

// What references may point at. A mode reference names a record outside any structure's
// fields; a set reference the start of an entry of the .sem file; -1 always means none.
struct ReferenceTargets {
  std::vector<bool> modeRecord;          // by record index
  std::set<std::int64_t> setStarts;
  std::int64_t synonymCount = 0;
  std::int64_t recordCount = 0;
};

// The set descriptor a record's kind makes its reference (or type reference) point at.
std::optional<std::int32_t> HeaderSetReference(const descdb::ModeHeader& given);
std::optional<std::int32_t> FieldSetReference(const descdb::FieldRecord& given);

// A reference that does not resolve: the document field that holds it and the problem.
struct ReferenceProblem {
  std::string field;
  std::string message;
};
std::optional<ReferenceProblem> CheckModeHeader(const descdb::ModeHeader& given, const ReferenceTargets& t);
std::optional<ReferenceProblem> CheckFieldRecord(const descdb::FieldRecord& given, const ReferenceTargets& t);
std::optional<std::string> CheckModeReference(std::int64_t ref, const ReferenceTargets& t);
std::optional<std::string> CheckSetReference(std::int64_t ref, const ReferenceTargets& t);
std::optional<std::string> CheckSynonymReference(std::int64_t ref, const ReferenceTargets& t);

// Database bytes as document text: code page 437 characters in UTF-8, control codes as
// themselves (the document escapes them), so every byte value has exactly one character.
std::string BytesToText(std::string_view bytes);
bool TextToBytes(std::string_view text, std::string& bytes, std::string& problem);

// Bytes as upper-case hexadecimal pairs separated by blanks; reading ignores blanks.
std::string BytesToHex(std::string_view bytes);
bool HexToBytes(std::string_view hex, std::string& bytes);

std::string Hex16(std::uint32_t value);   // 0x1234
std::string Hex32(std::uint32_t value);   // 0x12345678

}  // namespace quilletdb
