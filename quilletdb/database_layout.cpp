#include "quilletdb/database_layout.h"

#include <array>
#include <cstdio>

#include "platform/cp437.h"

namespace quilletdb {

std::uint32_t Get16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}
std::uint32_t Get32(std::string_view bytes, std::size_t at) { return Get16(bytes, at) | Get16(bytes, at + 2) << 16; }

namespace {

std::uint8_t Get8(std::string_view bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); }
std::int32_t GetSigned(std::string_view bytes, std::size_t at) { return static_cast<std::int32_t>(Get32(bytes, at)); }
std::uint16_t GetWord(std::string_view bytes, std::size_t at) { return static_cast<std::uint16_t>(Get16(bytes, at)); }

void AddPadding(ByteRanges& r, std::size_t nameAt, std::size_t nameLength) {
  if (nameLength < 40) r.emplace_back(nameAt + 1 + nameLength, nameAt + 41);
}

constexpr std::array<const char*, 16> KindNames = {
    nullptr,       "alias",        "number",    "boolean", "word",     nullptr,     "word-pair", "word-pair-2",
    "set-element", "named-number", "structure", "array",   "number-2", "character", "synonym",   "bit"};

}  // namespace

bool ReadRecordName(std::string_view record, std::size_t at, std::string& name) {
  std::uint8_t n = Get8(record, at);
  if (n > 40) return false;
  name.assign(record.substr(at + 1, n));
  return true;
}

bool DecodeModeHeader(std::string_view r, descbuild::ModeHeaderSpec& s) {
  s.modeId = GetWord(r, 0);
  s.sizeBits = GetSigned(r, 2);
  s.reference = GetSigned(r, 47);
  s.kind = Get8(r, 51);
  s.baseKind = Get8(r, 52);
  s.elementBaseKind = Get8(r, 53);
  s.orderSelector = Get8(r, 54);
  s.synonymIndex = GetSigned(r, 59);
  s.dim1Low = GetWord(r, 63);
  s.dim1High = GetWord(r, 65);
  s.dim2Low = GetWord(r, 71);
  s.dim2High = GetWord(r, 73);
  s.dim3Low = GetWord(r, 79);
  s.dim3High = GetWord(r, 81);
  s.elementSizeBits = GetSigned(r, 87);
  s.flags = GetWord(r, 91);
  return ReadRecordName(r, 6, s.name);
}

bool DecodeFieldRecord(std::string_view r, descbuild::FieldRecordSpec& s) {
  s.modeId = GetWord(r, 0);
  s.sizeBits = GetSigned(r, 47);
  s.byteOffset = GetWord(r, 51);
  s.bitOffset = Get8(r, 53);
  s.typeReference = GetSigned(r, 95);
  s.kind = Get8(r, 99);
  s.orderSelector = Get8(r, 100);
  s.controlReference = GetSigned(r, 101);
  s.discriminator = GetWord(r, 105);
  s.flags = GetWord(r, 107);
  return ReadRecordName(r, 6, s.name) && ReadRecordName(r, 54, s.typeName);
}

descbuild::SynonymSpec DecodeSynonymRecord(std::string_view r) {
  descbuild::SynonymSpec s;
  std::string_view name = r.substr(0, 40);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  s.name.assign(name);
  s.value = GetWord(r, 81);
  s.next = GetSigned(r, 83);
  return s;
}

ByteRanges ModeHeaderUnused(const descbuild::ModeHeaderSpec& given) {
  ByteRanges r;
  AddPadding(r, 6, given.name.size());
  for (std::size_t at : {55u, 67u, 75u, 83u}) r.emplace_back(at, at + 4);
  r.emplace_back(93, 109);
  return r;
}

ByteRanges FieldRecordUnused(const descbuild::FieldRecordSpec& given) {
  ByteRanges r{{2, 6}};
  AddPadding(r, 6, given.name.size());
  AddPadding(r, 54, given.typeName.size());
  return r;
}

ByteRanges SynonymRecordUnused() { return {{40, 81}}; }

std::string KindName(std::uint8_t kind) {
  if (kind < KindNames.size() && KindNames[kind]) return KindNames[kind];
  return std::to_string(kind);
}

bool KindFromName(std::string_view name, std::uint8_t& kind) {
  for (std::size_t k = 0; k < KindNames.size(); ++k) {
    if (KindNames[k] && name == KindNames[k]) {
      kind = static_cast<std::uint8_t>(k);
      return true;
    }
  }
  return false;
}

std::vector<std::string> ModeFlagNames() {
  std::vector<std::string> names(16);
  names[3] = "shown-by-synonyms";
  names[4] = "little-endian";
  return names;
}

std::vector<std::string> FieldFlagNames() {
  std::vector<std::string> names(16);
  names[0] = "always-present";
  names[1] = "little-endian";
  names[2] = "optional-part-pointer";
  names[3] = "variable-parameter-pointer";
  names[4] = "length-from-control";
  names[5] = "length-from-control-aligned";
  names[6] = "variable-size";
  return names;
}

namespace {
struct SpecialEntry {
  std::uint32_t entry;
  const char* name;
};
constexpr std::array<SpecialEntry, 5> SpecialEntries = {{{descbuild::NoDescription, "none"},
                                                         {descbuild::MbidChainEntry, "mbid-chain"},
                                                         {descbuild::Dss1Entry, "dss1"},
                                                         {descbuild::NotShownEntry, "not-shown"},
                                                         {descbuild::NotShownEntry2, "not-shown-fffb"}}};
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

std::optional<std::int32_t> HeaderSetReference(const descbuild::ModeHeaderSpec& s) {
  bool set = s.kind == 8 || (s.kind == 1 && s.baseKind == 8) ||
             (s.kind == 11 && (s.baseKind == 8 || (s.baseKind == 1 && s.elementBaseKind == 8)));
  if (set) return s.reference;
  return std::nullopt;
}

std::optional<std::int32_t> FieldSetReference(const descbuild::FieldRecordSpec& s) {
  bool pointer = (s.flags & (descbuild::FieldOptionalPointer | descbuild::FieldVariablePointer)) != 0;
  if (s.kind == 8 && !pointer) return s.typeReference;
  return std::nullopt;
}

std::optional<std::string> CheckModeReference(std::int64_t ref, const ReferenceTargets& t) {
  if (ref == -1) return std::nullopt;
  if (ref < 0 || ref >= static_cast<std::int64_t>(t.modeRecord.size()))
    return "mode record " + std::to_string(ref) + " does not exist";
  if (!t.modeRecord[static_cast<std::size_t>(ref)])
    return "record " + std::to_string(ref) + " is a field of a structure, not a mode";
  return std::nullopt;
}

std::optional<std::string> CheckSetReference(std::int64_t ref, const ReferenceTargets& t) {
  if (ref == -1 || t.setStarts.count(ref)) return std::nullopt;
  return "no set element entry starts at offset " + std::to_string(ref);
}

std::optional<std::string> CheckSynonymReference(std::int64_t ref, const ReferenceTargets& t) {
  if (ref == -1 || (ref >= 0 && ref < t.synonymCount)) return std::nullopt;
  return "synonym record " + std::to_string(ref) + " does not exist";
}

std::optional<ReferenceProblem> CheckModeHeader(const descbuild::ModeHeaderSpec& s, const ReferenceTargets& t) {
  if (auto set = HeaderSetReference(s)) {
    if (auto p = CheckSetReference(*set, t)) return ReferenceProblem{"reference", *p};
  } else if (s.kind == 1 || s.kind == 11) {
    if (auto p = CheckModeReference(s.reference, t)) return ReferenceProblem{"reference", *p};
  }
  bool synonyms = s.kind == 14 || (s.kind == 11 && s.baseKind == 14) ||
                  (s.kind == 1 && s.baseKind == 9 && (s.flags & descbuild::ModeShownBySynonyms));
  if (synonyms) {
    if (auto p = CheckSynonymReference(s.synonymIndex, t)) return ReferenceProblem{"synonyms", *p};
  }
  return std::nullopt;
}

std::optional<ReferenceProblem> CheckFieldRecord(const descbuild::FieldRecordSpec& s, const ReferenceTargets& t) {
  bool pointer = (s.flags & (descbuild::FieldOptionalPointer | descbuild::FieldVariablePointer)) != 0;
  if (auto set = FieldSetReference(s)) {
    if (auto p = CheckSetReference(*set, t)) return ReferenceProblem{"type-reference", *p};
  } else if (s.kind == 1 || pointer) {
    if (auto p = CheckModeReference(s.typeReference, t)) return ReferenceProblem{"type-reference", *p};
  }
  if (s.controlReference != -1 && (s.controlReference < 0 || s.controlReference >= t.recordCount))
    return ReferenceProblem{"control", "record " + std::to_string(s.controlReference) + " does not exist"};
  return std::nullopt;
}

namespace {
// The screen shows byte 255 as a blank; here it must stay apart from 32.
char32_t HighGlyph(std::uint8_t byte) { return byte == 0xFF ? U'\u00A0' : platform::Cp437Glyph(byte); }

// High glyphs back to their bytes; every one is above the ASCII range.
bool HighByteOf(char32_t ch, std::uint8_t& byte) {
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
    auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) out += c;
    else platform::AppendUtf8(out, HighGlyph(b));
  }
  return out;
}

bool TextToBytes(std::string_view text, std::string& bytes, std::string& problem) {
  bytes.clear();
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
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value & 0xFFFF));
  return text;
}

std::string Hex32(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace quilletdb
