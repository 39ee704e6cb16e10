/*
 * Holds the rules that both directions of the document form rely on. It works out which record
 * bytes no field covers, maps kinds, flags and special entries to words and back, checks that
 * references resolve, and converts raw bytes to UTF-8 or hexadecimal and back. The record checks
 * pick the target rule by the record's kind, call the matching reference check and add the
 * document field's name to its message.
 */
#include "quilletdb/database_layout.h"

#include <array>
#include <cstdio>

#include "platform/cp437.h"

namespace quilletdb {

namespace {

// A name field is a length byte followed by its characters, so padding starts at nameAt + 1 +
// nameLength: 5 characters in a field at 6 leave padding from 12. A name that fills the capacity
// adds no range.
void AddPadding(ByteRanges& r, std::size_t nameAt, std::size_t nameLength) {
  if (nameLength < descdb::NameCapacity) r.emplace_back(nameAt + 1 + nameLength, nameAt + descdb::NameFieldSize);
}

template <std::size_t N>
void AddUnused(ByteRanges& r, const std::size_t (&unused)[N][2]) {
  // Each row holds a start and a length, turned here into [first, end): a row {10, 4} becomes 10
  // to 14.
  for (const auto& u : unused) r.emplace_back(u[0], u[0] + u[1]);
}

constexpr std::array<const char*, descdb::KindCount> MakeKindNames() {
  using namespace descdb;
  // Kinds not assigned below stay null, which KindName and KindFromName both test for. Filling by
  // constant keeps each word with its kind if the numbers change, and an index outside the table
  // would stop compilation.
  std::array<const char*, KindCount> n{};
  n[KindAlias] = "alias";
  n[KindNumber] = "number";
  n[KindBoolean] = "boolean";
  n[KindWord] = "word";
  n[KindWordPair] = "word-pair";
  n[KindWordPair2] = "word-pair-2";
  n[KindSetElement] = "set-element";
  n[KindNamedNumber] = "named-number";
  n[KindStructure] = "structure";
  n[KindArray] = "array";
  n[KindNumber2] = "number-2";
  n[KindCharacter] = "character";
  n[KindSynonym] = "synonym";
  n[KindBit] = "bit";
  return n;
}
constexpr std::array<const char*, descdb::KindCount> KindNames = MakeKindNames();

}  // namespace

ByteRanges ModeHeaderUnused(const descdb::ModeHeader& given) {
  ByteRanges r;
  AddPadding(r, descdb::header_at::Name, given.name.size());
  AddUnused(r, descdb::header_at::Unused);
  return r;
}

ByteRanges FieldRecordUnused(const descdb::FieldRecord& given) {
  ByteRanges r;
  AddUnused(r, descdb::field_at::Unused);
  AddPadding(r, descdb::field_at::Name, given.name.size());
  AddPadding(r, descdb::field_at::TypeName, given.typeName.size());
  return r;
}

ByteRanges SynonymRecordUnused() {
  ByteRanges r;
  AddUnused(r, descdb::synonym_at::Unused);
  return r;
}

std::string KindName(std::uint8_t kind) {
  // Two cases end up as numbers: a kind beyond the table and a gap inside it.
  if (kind < KindNames.size() && KindNames[kind]) return KindNames[kind];
  return std::to_string(kind);
}

bool KindFromName(std::string_view name, std::uint8_t& kind) {
  for (std::size_t k = 0; k < KindNames.size(); ++k) {
    // The null test must come first, as a gap cannot be compared with text. Numerals are not
    // accepted here; the caller gets false and kind is left alone.
    if (KindNames[k] && name == KindNames[k]) {
      kind = static_cast<std::uint8_t>(k);
      return true;
    }
  }
  return false;
}

namespace {
// Gives the position of the lowest set bit: 0x0008 gives 3. The flag must not be 0, since the loop
// ends only at a set bit.
unsigned BitOf(std::uint16_t flag) {
  unsigned bit = 0;
  while (!(flag & (1u << bit))) ++bit;
  return bit;
}
}  // namespace

std::vector<std::string> ModeFlagNames() {
  // One slot for each bit of a 16-bit flag word; the names are placed through the flag constants,
  // so they follow if a constant changes its bit.
  std::vector<std::string> names(16);
  names[BitOf(descdb::ModeShownBySynonyms)] = "shown-by-synonyms";
  names[BitOf(descdb::ModeLittleEndian)] = "little-endian";
  return names;
}

std::vector<std::string> FieldFlagNames() {
  using namespace descdb;
  std::vector<std::string> names(16);
  names[BitOf(FieldAlwaysPresent)] = "always-present";
  names[BitOf(FieldLittleEndian)] = "little-endian";
  names[BitOf(FieldOptionalPointer)] = "optional-part-pointer";
  names[BitOf(FieldVariablePointer)] = "variable-parameter-pointer";
  names[BitOf(FieldLengthFromControl)] = "length-from-control";
  names[BitOf(FieldLengthFromControlAligned)] = "length-from-control-aligned";
  names[BitOf(FieldVariableSize)] = "variable-size";
  return names;
}

namespace {
struct SpecialEntry {
  std::uint32_t entry;
  const char* name;
};
// Searched in both directions from the front, so entries and words must both stay unique for a
// value to come back unchanged.
constexpr std::array<SpecialEntry, 5> SpecialEntries = {{{descdb::NoDescription, "none"},
                                                         {descdb::MbidChainEntry, "mbid-chain"},
                                                         {descdb::Dss1Entry, "dss1"},
                                                         {descdb::NotShownEntry, "not-shown"},
                                                         {descdb::NotShownEntry2, "not-shown-fffb"}}};
}  // namespace

std::string SpecialEntryName(std::uint32_t entry) {
  for (const SpecialEntry& s : SpecialEntries)
    if (s.entry == entry) return s.name;
  return {};
}

bool SpecialEntryFromName(std::string_view name, std::uint32_t& entry) {
  for (const SpecialEntry& s : SpecialEntries) {
    if (name == s.name) {
      entry = s.entry;
      return true;
    }
  }
  return false;
}

// No value means the kind does not refer to a set. That differs from a returned -1, which is a set
// reference that points nowhere.
std::optional<std::int32_t> HeaderSetReference(const descdb::ModeHeader& s) {
  if (descdb::HeaderReferencesSet(s)) return s.reference;
  return std::nullopt;
}

std::optional<std::int32_t> FieldSetReference(const descdb::FieldRecord& s) {
  if (descdb::FieldReferencesSet(s)) return s.typeReference;
  return std::nullopt;
}

std::optional<std::string> CheckModeReference(std::int64_t ref, const ReferenceTargets& t) {
  if (ref == -1) return std::nullopt;
  // The range is tested before the index is used. With 12 records 11 is the last accepted, while
  // 12 and -2 are reported.
  if (ref < 0 || ref >= static_cast<std::int64_t>(t.modeRecord.size()))
    return "mode record " + std::to_string(ref) + " does not exist";
  if (!t.modeRecord[static_cast<std::size_t>(ref)])
    return "record " + std::to_string(ref) + " is a field of a structure, not a mode";
  return std::nullopt;
}

std::optional<std::string> CheckSetReference(std::int64_t ref, const ReferenceTargets& t) {
  // The offset must be the exact start of an entry; one that falls inside an entry is refused even
  // though it lies within the file.
  if (ref == -1 || t.setStarts.count(ref)) return std::nullopt;
  return "no set element entry starts at offset " + std::to_string(ref);
}

std::optional<std::string> CheckSynonymReference(std::int64_t ref, const ReferenceTargets& t) {
  if (ref == -1 || (ref >= 0 && ref < t.synonymCount)) return std::nullopt;
  return "synonym record " + std::to_string(ref) + " does not exist";
}

std::optional<ReferenceProblem> CheckModeHeader(const descdb::ModeHeader& s, const ReferenceTargets& t) {
  // The set rule goes first, and alias and array kinds are looked at only when it does not apply.
  // For other kinds the reference is not checked at all. Synonyms are tested separately, and the
  // first problem found is the one returned.
  if (auto set = HeaderSetReference(s)) {
    if (auto p = CheckSetReference(*set, t)) return ReferenceProblem{"reference", *p};
  } else if (s.kind == descdb::KindAlias || s.kind == descdb::KindArray) {
    if (auto p = CheckModeReference(s.reference, t)) return ReferenceProblem{"reference", *p};
  }
  if (descdb::HeaderUsesSynonyms(s)) {
    if (auto p = CheckSynonymReference(s.synonymIndex, t)) return ReferenceProblem{"synonyms", *p};
  }
  return std::nullopt;
}

std::optional<ReferenceProblem> CheckFieldRecord(const descdb::FieldRecord& s, const ReferenceTargets& t) {
  if (auto set = FieldSetReference(s)) {
    if (auto p = CheckSetReference(*set, t)) return ReferenceProblem{"type-reference", *p};
  } else if (s.kind == descdb::KindAlias || descdb::FieldIsPointer(s)) {
    if (auto p = CheckModeReference(s.typeReference, t)) return ReferenceProblem{"type-reference", *p};
  }
  // A control reference may name either a mode or a field record, so it is held against
  // recordCount and not against modeRecord.
  if (s.controlReference != -1 && (s.controlReference < 0 || s.controlReference >= t.recordCount))
    return ReferenceProblem{"control", "record " + std::to_string(s.controlReference) + " does not exist"};
  return std::nullopt;
}

namespace {
// The screen shows byte 255 as a blank; here it must stay apart from 32.
char32_t HighGlyph(std::uint8_t byte) { return byte == 0xFF ? U'\u00A0' : platform::Cp437Glyph(byte); }

// High glyphs back to their bytes; every one is above the ASCII range.
bool HighByteOf(char32_t ch, std::uint8_t& byte) {
  // Built once from HighGlyph, so the way back matches the way out, the special case of byte 255
  // included: U+00A0 is found at index 127 and gives 127 + 128 = 255.
  static const std::array<char32_t, 128> glyphs = [] {
    std::array<char32_t, 128> g{};
    for (std::size_t b = 0; b < 128; ++b) g[b] = HighGlyph(static_cast<std::uint8_t>(b + 128));
    return g;
  }();
  for (std::size_t b = 0; b < 128; ++b) {
    if (glyphs[b] == ch) {
      byte = static_cast<std::uint8_t>(b + 128);
      return true;
    }
  }
  return false;
}
}  // namespace

std::string BytesToText(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative and pass the ASCII test, hence
    // the cast. 0x41 stays one byte, while 0x82 becomes a two-byte UTF-8 character.
    auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) out += c;
    else platform::AppendUtf8(out, HighGlyph(b));
  }
  return out;
}

bool TextToBytes(std::string_view text, std::string& bytes, std::string& problem) {
  bytes.clear();
  // The loop has no step of its own: DecodeUtf8 must move pos past each character. On failure
  // bytes holds what was converted up to that point.
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t ch;
    if (!platform::DecodeUtf8(text, pos, ch)) {
      problem = "the text is not UTF-8";
      return false;
    }
    std::uint8_t b = 0;
    if (ch < 0x80) {
      b = static_cast<std::uint8_t>(ch);
    } else if (!HighByteOf(ch, b)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
      problem = std::string("the character ") + code + " is not in code page 437";
      return false;
    }
    bytes += static_cast<char>(b);
  }
  return true;
}

std::string BytesToHex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<std::uint8_t>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

bool HexToBytes(std::string_view hex, std::string& bytes) {
  bytes.clear();
  // The first digit of a pair waits here; -1 means none is waiting. Blanks are skipped even inside
  // a pair, so "4 1" gives 0x41. "414" stores 0x41 and then returns false because a digit is left
  // over.
  int high = -1;
  for (char c : hex) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    if (high < 0) {
      high = v;
    } else {
      bytes += static_cast<char>(high << 4 | v);
      high = -1;
    }
  }
  return high < 0;
}

std::string Hex16(std::uint32_t value) {
  char text[8];
  // Only the low 16 bits are kept, so 0x12345 is written as 0x2345. The text needs 7 bytes with
  // its terminator.
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value & 0xFFFF));
  return text;
}

std::string Hex32(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace quilletdb
