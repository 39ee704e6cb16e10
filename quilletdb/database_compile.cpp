/*
 * Turns a YAML document that describes a database into the bytes of the database's files, or into
 * one problem with its line and field. CompileDatabase checks the document's size and aliases
 * before loading it; Compile then reads the sections into records, checks references once the
 * sections are known, serializes the set, appends the tails and runs the database check over the
 * result. A reader that meets bad input leaves through Refuse, whose exception CompileDatabase
 * turns into the caller's problem. The caller's image is assigned as the last step, so a failed
 * compile leaves it as it was.
 */
#include "quilletdb/database_compile.h"

#include <yaml-cpp/yaml.h>

#include <charconv>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>

#include "descdb/database_check.h"
#include "quilletdb/alias_expansion.h"
#include "quilletdb/yaml_indentation.h"

namespace quilletdb {
namespace {

using descdb::FieldRecord;
using descdb::ModeHeader;

constexpr std::int64_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

// Thrown to leave the nested readers at once. A line of 0 means that no place is known, and field
// is a path such as modes[2].fields[0].name.
struct Refused {
  int line;
  std::string field;
  std::string message;
};

[[noreturn]] void Refuse(const YAML::Node& at, const std::string& field, const std::string& message) {
  // yaml-cpp counts lines from 0 and throws when an invalid node is asked for its mark, so the
  // node is tested before the mark is read.
  int line = at.IsDefined() && !at.Mark().is_null() ? at.Mark().line + 1 : 0;
  throw Refused{line, field, message};
}

std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }
std::string Item(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

void RequireMap(const YAML::Node& n, const std::string& field) {
  if (!n.IsMap()) Refuse(n, field, "a mapping of fields is expected here");
}
void RequireSeq(const YAML::Node& n, const std::string& field) {
  if (!n.IsSequence()) Refuse(n, field, "a list is expected here");
}

// A repeated key is refused because a later lookup by key returns a single value and would drop
// the other in silence. Refusing unknown keys does the same for a misspelled optional field, for
// which the readers would otherwise take the default.
void CheckKeys(const YAML::Node& map, const std::string& field, std::initializer_list<const char*> allowed) {
  RequireMap(map, field);
  std::set<std::string> seen;
  for (const auto& kv : map) {
    const std::string key = kv.first.Scalar();
    if (!seen.insert(key).second) Refuse(kv.first, Join(field, key), "the field '" + key + "' is given twice");
    bool known = false;
    for (const char* a : allowed) known = known || key == a;
    if (!known) Refuse(kv.first, Join(field, key), "unknown field '" + key + "'");
  }
}

// A key written with no value counts as present, since its node is null but defined. Whether that
// will do is left to the function that reads the value.
YAML::Node Required(const YAML::Node& map, const char* key, const std::string& field) {
  YAML::Node n = map[key];
  if (!n) Refuse(map, Join(field, key), std::string("missing field '") + key + "'");
  return n;
}

std::string ScalarText(const YAML::Node& n, const std::string& field) {
  // A key with nothing after it reads as empty text. That is a valid name, while ReadInteger
  // refuses it as not a number.
  if (n.IsNull()) return {};
  if (!n.IsScalar()) Refuse(n, field, "a single value is expected here");
  return n.Scalar();
}

// Decimal, or hexadecimal after 0x; "none" stands for -1 where a reference may be absent.
std::int64_t ReadInteger(const YAML::Node& n, const std::string& field, std::int64_t min, std::int64_t max,
                         bool noneAllowed = false) {
  std::string text = ScalarText(n, field);
  if (noneAllowed && text == "none") return -1;
  // The sign is split off first so that it can stand before either base: -0x10 gives the magnitude
  // 16 and the value -16.
  bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = std::string_view(text).substr(negative ? 1 : 0);
  int base = 10;
  // At least one digit has to follow the prefix. A bare 0x stays decimal, the parse stops at the
  // x, and the end test below refuses it.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // The whole text must be consumed, so 12a is refused here. A number too large for 64 bits also
  // consumes its digits and falls through to the next test, which can name the expected range.
  if (digits.empty() || ec == std::errc::invalid_argument || end != digits.data() + digits.size())
    Refuse(n, field, "'" + text + "' is not a number");
  std::string range = "a number from " + std::to_string(min) + " to " + std::to_string(max);
  if (noneAllowed) range += " or none";
  // The magnitude is bounded before it becomes signed, so negating it cannot overflow. The bound
  // is four times Int32Max, 8589934588, which leaves room for the unsigned 32-bit values up to
  // 4294967295 that raw index entries take. The caller's own range is applied afterwards.
  if (ec == std::errc::result_out_of_range || magnitude > static_cast<std::uint64_t>(Int32Max) * 4)
    Refuse(n, field, text + " is out of range: " + range + " is expected");
  auto value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (value < min || value > max) Refuse(n, field, text + " is out of range: " + range + " is expected");
  return value;
}

template <typename T>
T ReadAs(const YAML::Node& n, const std::string& field) {
  // The range is that of T itself, so the cast loses nothing: an 8-bit unsigned field takes 0 to
  // 255 and refuses 256.
  return static_cast<T>(ReadInteger(n, field, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// The limit applies to the converted bytes that go into the record, not to the length of the text
// in the document, so the conversion has to come first.
std::string ReadText(const YAML::Node& n, const std::string& field, std::size_t maxBytes) {
  std::string bytes, problem;
  if (!TextToBytes(ScalarText(n, field), bytes, problem)) Refuse(n, field, problem);
  if (bytes.size() > maxBytes)
    Refuse(n, field, "the text has " + std::to_string(bytes.size()) + " characters, at most " + std::to_string(maxBytes) +
                         " fit");
  return bytes;
}

std::string ReadHex(const YAML::Node& n, const std::string& field) {
  std::string bytes;
  if (!HexToBytes(ScalarText(n, field), bytes)) Refuse(n, field, "hexadecimal byte pairs are expected here");
  return bytes;
}

// A tail holds the bytes left after the last whole record of a file. It must stay shorter than a
// record, or it would count as one more record when the file is read: for 109-byte records it has
// at most 108 bytes.
std::string ReadTail(const YAML::Node& n, const std::string& field, std::size_t recordBytes) {
  std::string bytes = ReadHex(n, field);
  if (bytes.size() >= recordBytes)
    Refuse(n, field, "a tail is shorter than one record (" + std::to_string(recordBytes) + " bytes)");
  return bytes;
}

// Names are tried first; a text that starts with a digit is then read as the number itself, so a
// kind without a name can still be written. Refuse does not return, which is why no value follows
// it.
std::uint8_t ReadKind(const YAML::Node& n, const std::string& field) {
  std::string text = ScalarText(n, field);
  std::uint8_t kind = 0;
  if (KindFromName(text, kind)) return kind;
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') return ReadAs<std::uint8_t>(n, field);
  Refuse(n, field, "unknown kind '" + text + "'");
}

// The two names cover 0 and 1, and a number from 0 to 255 can express any other stored byte.
// Writing 1 gives the same byte as fixed.
std::uint8_t ReadOrder(const YAML::Node& n, const std::string& field) {
  std::string text = ScalarText(n, field);
  if (text == "inherited") return 0;
  if (text == "fixed") return 1;
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') return ReadAs<std::uint8_t>(n, field);
  Refuse(n, field, "unknown byte order '" + text + "': inherited, fixed or a number is expected");
}

// The items are joined by OR, so their order and repeats do not matter. names must hold at least
// 16 entries, one for each bit, and an empty entry marks a bit that can be set only by number. If
// bit 3 has a name, that name together with 0x10 gives 0x08 | 0x10 = 0x18.
std::uint16_t ReadFlags(const YAML::Node& n, const std::string& field, const std::vector<std::string>& names) {
  RequireSeq(n, field);
  std::uint32_t flags = 0;
  for (std::size_t i = 0; i < n.size(); ++i) {
    const YAML::Node f = n[i];
    std::string text = ScalarText(f, Item(field, i));
    bool named = false;
    for (unsigned bit = 0; bit < 16; ++bit) {
      if (!names[bit].empty() && text == names[bit]) {
        flags |= 1u << bit;
        named = true;
      }
    }
    if (named) continue;
    if (text.empty() || text[0] < '0' || text[0] > '9') Refuse(f, Item(field, i), "unknown flag '" + text + "'");
    flags |= static_cast<std::uint32_t>(ReadInteger(f, Item(field, i), 0, 0xFFFF));
  }
  return static_cast<std::uint16_t>(flags);
}

// The bytes of a record that no field holds, put back over the encoded record.
void ApplyUnused(const YAML::Node& map, const std::string& path, const ByteRanges& allowed, std::string& record) {
  YAML::Node n = map["unused"];
  if (!n) return;
  const std::string field = Join(path, "unused");
  RequireMap(n, field);
  for (const auto& kv : n) {
    const std::string at = Join(field, kv.first.Scalar());
    // The key is an offset from the start of the record, so in a record of 109 bytes it runs from
    // 0 to 108.
    auto offset = static_cast<std::size_t>(ReadInteger(kv.first, at, 0, static_cast<std::int64_t>(record.size()) - 1));
    std::string bytes = ReadHex(kv.second, at);
    bool inside = false;
    // The ranges exclude their end, and the bytes must fit whole into one of them. With a range of
    // 40 to 45, three bytes at 42 end at 45 and pass, while three at 43 are refused. This keeps
    // the replacement below from changing encoded fields.
    for (auto [first, end] : allowed) inside = inside || (offset >= first && offset + bytes.size() <= end);
    if (!inside || bytes.empty())
      Refuse(kv.second, at,
             "bytes " + std::to_string(offset) + " to " + std::to_string(offset + bytes.size() - 1) +
                 " are not all unused bytes of this record");
    record.replace(offset, bytes.size(), bytes);
  }
}

// A missing key and the word none both give -1. Only the 32-bit range is checked here; whether the
// target exists is decided in Compile, because a reference may point to a record or section that
// has not been read yet.
std::int32_t ReadReference(const YAML::Node& map, const char* key, const std::string& path) {
  YAML::Node n = map[key];
  if (!n) return -1;
  return static_cast<std::int32_t>(ReadInteger(n, Join(path, key), Int32Min, Int32Max, true));
}

// The number is optional and moves nothing. It is a statement by the document that must agree with
// the position the record really gets, so a record inserted or removed by hand shows up at the
// first number that no longer fits.
void CheckRecordNumber(const YAML::Node& map, const std::string& path, std::size_t index) {
  YAML::Node n = map["record"];
  if (n && ReadInteger(n, Join(path, "record"), 0, Int32Max) != static_cast<std::int64_t>(index))
    Refuse(n, Join(path, "record"), "this is record " + std::to_string(index) + " of its file");
}

// Raw marks a record given as bytes. Its header and field members keep their defaults, so code
// that reads those members must test the layout first.
enum class Layout { Header, Field, Raw };

// One record of the mode file, either a mode or a field of a structure; topLevel tells them apart.
// The node and path are kept so that a problem found after reading can still be shown at its place
// in the document.
struct ModItem {
  Layout layout = Layout::Raw;
  bool topLevel = true;
  YAML::Node node;
  std::string path;
  ModeHeader header;
  FieldRecord field;
  std::string bytes;   // the record as it is written
};

std::string ReadRawRecord(const YAML::Node& map, const std::string& path) {
  std::string bytes = ReadHex(map["raw"], Join(path, "raw"));
  if (bytes.size() != descdb::ModeRecordSize)
    Refuse(map["raw"], Join(path, "raw"), "a record has 109 bytes, this one " + std::to_string(bytes.size()));
  return bytes;
}

ModItem ReadHeader(const YAML::Node& map, const std::string& path) {
  ModItem item;
  item.node = map;
  item.path = path;
  // A raw header may still list fields. ReadModes takes its kind and mode id from the bytes, just
  // as it does for a header written out field by field.
  if (map["raw"]) {
    CheckKeys(map, path, {"record", "raw", "fields"});
    item.bytes = ReadRawRecord(map, path);
    return item;
  }
  CheckKeys(map, path,
            {"record", "mode-id", "name", "kind", "size", "reference", "base-kind", "element-base-kind", "byte-order",
             "synonyms", "dimensions", "element-size", "flags", "unused", "fields"});
  item.layout = Layout::Header;
  ModeHeader& s = item.header;
  s.modeId = ReadAs<std::uint16_t>(Required(map, "mode-id", path), Join(path, "mode-id"));
  s.kind = ReadKind(Required(map, "kind", path), Join(path, "kind"));
  if (map["name"]) s.name = ReadText(map["name"], Join(path, "name"), 40);
  if (map["size"]) s.sizeBits = ReadAs<std::int32_t>(map["size"], Join(path, "size"));
  s.reference = ReadReference(map, "reference", path);
  if (map["base-kind"]) s.baseKind = ReadKind(map["base-kind"], Join(path, "base-kind"));
  if (map["element-base-kind"]) s.elementBaseKind = ReadKind(map["element-base-kind"], Join(path, "element-base-kind"));
  if (map["byte-order"]) s.orderSelector = ReadOrder(map["byte-order"], Join(path, "byte-order"));
  s.synonymIndex = ReadReference(map, "synonyms", path);
  if (YAML::Node dims = map["dimensions"]) {
    const std::string field = Join(path, "dimensions");
    RequireSeq(dims, field);
    if (dims.size() > 3) Refuse(dims, field, "an array has at most 3 dimensions");
    // The table leads from the position in the list to the two bounds of that dimension. The limit
    // of three tested above keeps the index inside it, and dimensions that are not given keep the
    // header's defaults.
    std::uint16_t* bounds[3][2] = {{&s.dim1Low, &s.dim1High}, {&s.dim2Low, &s.dim2High}, {&s.dim3Low, &s.dim3High}};
    for (std::size_t d = 0; d < dims.size(); ++d) {
      const YAML::Node pair = dims[d];
      if (!pair.IsSequence() || pair.size() != 2) Refuse(pair, Item(field, d), "a pair [lower, upper] is expected here");
      *bounds[d][0] = ReadAs<std::uint16_t>(pair[0], Item(field, d));
      *bounds[d][1] = ReadAs<std::uint16_t>(pair[1], Item(field, d));
    }
  }
  if (map["element-size"]) s.elementSizeBits = ReadAs<std::int32_t>(map["element-size"], Join(path, "element-size"));
  if (map["flags"]) s.flags = ReadFlags(map["flags"], Join(path, "flags"), ModeFlagNames());
  // The record is encoded first and the unused bytes are laid over it, as encoding builds the
  // whole record anew. The header must be complete by now, because ModeHeaderUnused works out the
  // free bytes from it.
  item.bytes = descdb::EncodeModeHeader(s);
  ApplyUnused(map, path, ModeHeaderUnused(s), item.bytes);
  return item;
}

ModItem ReadField(const YAML::Node& map, const std::string& path, std::uint16_t modeId) {
  ModItem item;
  item.node = map;
  item.path = path;
  item.topLevel = false;
  if (map["raw"]) {
    CheckKeys(map, path, {"record", "raw"});
    item.bytes = ReadRawRecord(map, path);
    // A field belongs to its structure by carrying the same mode id, so raw bytes have to agree
    // with it. For a field written out, the id comes from the structure, and the key mode-id is
    // not accepted.
    if (Get16(item.bytes, descdb::field_at::ModeId) != modeId)
      Refuse(map["raw"], Join(path, "raw"),
             "its mode id " + Hex16(Get16(item.bytes, descdb::field_at::ModeId)) + " is not the structure's " + Hex16(modeId) +
                 ", so it would end the structure");
    return item;
  }
  CheckKeys(map, path,
            {"record", "name", "kind", "size", "offset", "bit", "type", "type-reference", "byte-order", "control",
             "discriminator", "flags", "unused"});
  item.layout = Layout::Field;
  FieldRecord& s = item.field;
  s.modeId = modeId;
  s.kind = ReadKind(Required(map, "kind", path), Join(path, "kind"));
  if (map["name"]) s.name = ReadText(map["name"], Join(path, "name"), 40);
  if (map["size"]) s.sizeBits = ReadAs<std::int32_t>(map["size"], Join(path, "size"));
  if (map["offset"]) s.byteOffset = ReadAs<std::uint16_t>(map["offset"], Join(path, "offset"));
  if (map["bit"]) s.bitOffset = ReadAs<std::uint8_t>(map["bit"], Join(path, "bit"));
  if (map["type"]) s.typeName = ReadText(map["type"], Join(path, "type"), 40);
  s.typeReference = ReadReference(map, "type-reference", path);
  if (map["byte-order"]) s.orderSelector = ReadOrder(map["byte-order"], Join(path, "byte-order"));
  s.controlReference = ReadReference(map, "control", path);
  if (map["discriminator"]) s.discriminator = ReadAs<std::uint16_t>(map["discriminator"], Join(path, "discriminator"));
  if (map["flags"]) s.flags = ReadFlags(map["flags"], Join(path, "flags"), FieldFlagNames());
  item.bytes = descdb::EncodeFieldRecord(s);
  ApplyUnused(map, path, FieldRecordUnused(s), item.bytes);
  return item;
}

// Flattens the modes and their fields into one list in file order, so that an item's index is its
// record number. A structure with two fields at record 0 takes records 0 to 2, and the next mode
// is record 3. Later checks rely on this to find an item by number.
std::vector<ModItem> ReadModes(const YAML::Node& modes) {
  std::vector<ModItem> items;
  if (!modes) return items;
  RequireSeq(modes, "modes");
  constexpr std::size_t NoStructure = std::numeric_limits<std::size_t>::max();
  std::size_t structureAt = NoStructure;   // the structure just before, whose id a record must not repeat
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const std::string path = Item("modes", i);
    ModItem head = ReadHeader(modes[i], path);
    CheckRecordNumber(head.node, path, items.size());
    // The id and the kind are taken from the bytes and not from the header member, which is not
    // filled for a raw record.
    auto id = static_cast<std::uint16_t>(Get16(head.bytes, descdb::header_at::ModeId));
    if (structureAt != NoStructure && id == Get16(items[structureAt].bytes, descdb::header_at::ModeId))
      Refuse(head.node["mode-id"] ? head.node["mode-id"] : head.node, Join(path, "mode-id"),
             "the mode id " + Hex16(id) + " is that of the structure at record " + std::to_string(structureAt) +
                 ", so this record would be read as one of its fields");
    bool isStructure = static_cast<std::uint8_t>(head.bytes[descdb::header_at::Kind]) == descdb::KindStructure;
    const YAML::Node fields = head.node["fields"];
    // The header goes in before its fields, so items.size() is already the record number of the
    // first field when the loop below starts.
    items.push_back(head);
    // Only a structure directly before a mode restricts its id. After a mode of another kind the
    // same id may come again, since that mode has no fields to be confused with.
    structureAt = isStructure ? items.size() - 1 : NoStructure;
    if (fields) {
      const std::string fpath = Join(path, "fields");
      if (!isStructure) Refuse(fields, fpath, "only a structure (kind structure, 10) has fields");
      RequireSeq(fields, fpath);
      for (std::size_t f = 0; f < fields.size(); ++f) {
        ModItem field = ReadField(fields[f], Item(fpath, f), id);
        CheckRecordNumber(field.node, Item(fpath, f), items.size());
        items.push_back(field);
      }
    }
  }
  return items;
}

// Entries written from their fields, by number: the check's findings about them are refused.
using NamedEntries = std::map<std::size_t, std::pair<YAML::Node, std::string>>;

// What one index section gives. Only entries that name a mode are put in named; special and raw
// entries are missing from it, so RefuseFindings passes over what the check says about them.
struct IndexRead {
  std::vector<std::uint32_t> entries;
  NamedEntries named;
  std::vector<std::pair<YAML::Node, std::string>> modeRefs;   // checked once the records are known
  std::string tail;
};

// Zero stands both for a count of 0 and for no count at all. ForEachNumbered looks for the key
// again to tell the two apart.
std::size_t ReadCount(const YAML::Node& section, const std::string& path, std::int64_t most) {
  YAML::Node n = section["count"];
  return n ? static_cast<std::size_t>(ReadInteger(n, Join(path, "count"), 0, most)) : 0;
}

// Entries by number: a map whose keys are below the count.
template <typename Fn>
void ForEachNumbered(const YAML::Node& section, const char* key, const std::string& path, std::size_t& count,
                     std::int64_t most, Fn&& fn) {
  YAML::Node entries = section[key];
  if (!entries) return;
  const std::string field = Join(path, key);
  RequireMap(entries, field);
  bool counted = static_cast<bool>(section["count"]);
  // The numbers are compared and not their spelling, so 16 and 0x10 are refused as the same entry
  // although they are different keys.
  std::set<std::size_t> seen;
  for (const auto& kv : entries) {
    const std::string at = Join(field, kv.first.Scalar());
    auto n = static_cast<std::size_t>(ReadInteger(kv.first, at, 0, most - 1));
    if (!seen.insert(n).second) Refuse(kv.first, at, "the number " + std::to_string(n) + " is given twice");
    if (counted && n >= count) Refuse(kv.first, at, "the number is not below the count " + std::to_string(count));
    // Without a count, the list grows until it just holds its highest number: the keys 5 and 2
    // give a count of 6, in whatever order they stand.
    if (!counted && n >= count) count = n + 1;
    fn(n, kv.second, at);
  }
}

IndexRead ReadIndex(const YAML::Node& section, const std::string& path) {
  IndexRead r;
  if (!section) return r;
  CheckKeys(section, path, {"count", "entries", "tail"});
  std::size_t count = ReadCount(section, path, 65536);
  // The entries wait here because the final list cannot be sized until the loop has settled the
  // count.
  std::vector<std::pair<std::size_t, std::uint32_t>> set;
  ForEachNumbered(section, "entries", path, count, 65536, [&](std::size_t n, const YAML::Node& v, const std::string& at) {
    std::uint32_t entry = 0;
    if (v.IsMap()) {
      CheckKeys(v, at, {"mode", "raw"});
      if (v.size() != 1) Refuse(v, at, "an entry is either mode or raw");
      if (v["mode"]) {
        // The entry's value is the record number itself. A negative number or none is refused at
        // this point; an entry without a mode is written as a special name instead of a mapping.
        entry = static_cast<std::uint32_t>(ReadInteger(v["mode"], Join(at, "mode"), 0, Int32Max));
        r.modeRefs.emplace_back(v["mode"], Join(at, "mode"));
        r.named[n] = {v["mode"], Join(at, "mode")};
      } else {
        entry = static_cast<std::uint32_t>(ReadInteger(v["raw"], Join(at, "raw"), 0, 0xFFFFFFFF));
      }
    } else if (!SpecialEntryFromName(ScalarText(v, at), entry)) {
      Refuse(v, at, "unknown entry '" + ScalarText(v, at) +
                        "': none, mbid-chain, dss1, not-shown, not-shown-fffb, {mode: N} or {raw: 0xNNNNNNNN} is expected");
    }
    set.emplace_back(n, entry);
  });
  // Numbers the document leaves out become NoDescription: with a count of 6 and entries for 2 and
  // 5, those are 0, 1, 3 and 4.
  r.entries.assign(count, descdb::NoDescription);
  for (auto [n, e] : set) r.entries[n] = e;
  if (section["tail"]) r.tail = ReadTail(section["tail"], Join(path, "tail"), descdb::IndexEntrySize);
  return r;
}

// Mode and set references are collected apart because they are measured differently: one is a
// record number, the other a byte offset into the set element file.
struct MbidRead {
  std::vector<descdb::MbidIndexEntry> entries;
  NamedEntries named;
  std::vector<std::pair<YAML::Node, std::string>> modeRefs, setRefs;
  std::string tail;
};

MbidRead ReadMbids(const YAML::Node& section) {
  MbidRead r;
  if (!section) return r;
  const std::string path = "mbids";
  CheckKeys(section, path, {"count", "entries", "tail"});
  std::size_t count = ReadCount(section, path, 65536);
  std::vector<std::pair<std::size_t, descdb::MbidIndexEntry>> set;
  ForEachNumbered(section, "entries", path, count, 65536, [&](std::size_t n, const YAML::Node& v, const std::string& at) {
    descdb::MbidIndexEntry given;
    // A default entry stands for none, the same value that fills the numbers not given. The test
    // for a mapping comes first because ScalarText refuses one.
    if (!v.IsMap() && ScalarText(v, at) == "none") {
      set.emplace_back(n, given);
      return;
    }
    // This list admits the keys of every form, and the raw and set branches then narrow it to
    // their own. So raw beside mode, or kind beside set, is refused. The mode branch needs no
    // second check, since raw and set are known to be absent there.
    CheckKeys(v, at, {"set", "mode", "kind", "raw"});
    if (v["raw"]) {
      CheckKeys(v, at, {"raw"});
      std::string bytes = ReadHex(v["raw"], Join(at, "raw"));
      if (bytes.size() != descdb::MbidEntrySize) Refuse(v["raw"], Join(at, "raw"), "an MBID entry has 5 bytes");
      given = descdb::DecodeMbidIndexEntry(bytes);
    } else if (v["set"]) {
      CheckKeys(v, at, {"set"});
      given.reference = ReadReference(v, "set", at);
      r.setRefs.emplace_back(v["set"], Join(at, "set"));
      r.named[n] = {v["set"], Join(at, "set")};
    } else if (v["mode"]) {
      given.kind = descdb::MbidMode;
      if (v["kind"]) given.kind = static_cast<std::uint8_t>(ReadInteger(v["kind"], Join(at, "kind"), 1, 255));
      given.reference = ReadReference(v, "mode", at);
      r.modeRefs.emplace_back(v["mode"], Join(at, "mode"));
      r.named[n] = {v["mode"], Join(at, "mode")};
    } else {
      Refuse(v, at, "an MBID entry is none, {set: OFFSET}, {mode: RECORD} or {raw: BYTES}");
    }
    set.emplace_back(n, given);
  });
  r.entries.assign(count, descdb::MbidIndexEntry{});
  for (auto& [n, e] : set) r.entries[n] = e;
  if (section["tail"]) r.tail = ReadTail(section["tail"], Join(path, "tail"), descdb::MbidEntrySize);
  return r;
}

// present tells a section that is given but empty from one that is missing, as both leave the
// names empty. Compile passes it on to the image.
struct NamesRead {
  bool present = false;
  std::string file;
  std::vector<std::string> names;
  std::string tail;
};

NamesRead ReadNames(const YAML::Node& section, const std::string& path) {
  NamesRead r;
  if (!section) return r;
  r.present = true;
  CheckKeys(section, path, {"file", "count", "names", "tail"});
  if (section["file"]) {
    // A name beside the database: the document does not choose the directory it is written in.
    r.file = ReadText(section["file"], Join(path, "file"), 255);
    if (r.file.empty() || r.file == "." || r.file == ".." || r.file.find('/') != std::string::npos)
      Refuse(section["file"], Join(path, "file"), "a file name without a directory is expected here");
  }
  std::size_t count = ReadCount(section, path, 65536);
  std::vector<std::pair<std::size_t, std::string>> set;
  ForEachNumbered(section, "names", path, count, 65536, [&](std::size_t n, const YAML::Node& v, const std::string& at) {
    set.emplace_back(n, ReadText(v, at, descdb::NameRecordSize));
  });
  // Numbers that are not given become empty names, so the names after a gap keep their places.
  r.names.assign(count, std::string());
  for (auto& [n, name] : set) r.names[n] = name;
  if (section["tail"]) r.tail = ReadTail(section["tail"], Join(path, "tail"), descdb::NameRecordSize);
  return r;
}

// A single value is used without adding a line end. In a list each item gets CR LF, the last one
// included, so the items A and B give A CR LF B CR LF.
std::string ReadVersion(const YAML::Node& n) {
  if (!n.IsSequence()) return ReadText(n, "version", std::numeric_limits<std::size_t>::max());
  std::string ver;
  for (std::size_t i = 0; i < n.size(); ++i)
    ver += ReadText(n[i], Item("version", i), std::numeric_limits<std::size_t>::max()) + "\r\n";
  return ver;
}

struct SetItem {
  YAML::Node node;
  std::string bytes;
};

std::vector<SetItem> ReadSets(const YAML::Node& sets) {
  std::vector<SetItem> items;
  if (!sets) return items;
  RequireSeq(sets, "sets");
  // Sets are referred to by byte offset, so this sum must follow the order in which Compile joins
  // them: entries of 10 and 7 bytes start at 0 and 10, and a third would start at 17.
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const YAML::Node map = sets[i];
    const std::string path = Item("sets", i);
    CheckKeys(map, path, {"offset", "elements", "raw"});
    if (YAML::Node at = map["offset"]; at && ReadInteger(at, Join(path, "offset"), 0, Int32Max) != offset)
      Refuse(at, Join(path, "offset"), "this entry starts at offset " + std::to_string(offset));
    SetItem item{map, {}};
    if (map["raw"] && map["elements"]) Refuse(map, path, "an entry has elements or raw bytes, not both");
    if (map["raw"]) {
      item.bytes = ReadHex(map["raw"], Join(path, "raw"));
      if (item.bytes.empty()) Refuse(map["raw"], Join(path, "raw"), "raw bytes are expected here");
    } else {
      const YAML::Node elements = Required(map, "elements", path);
      const std::string field = Join(path, "elements");
      RequireSeq(elements, field);
      if (elements.size() > 0xFFFF) Refuse(elements, field, "a set has at most 65535 elements");
      std::vector<std::string> names;
      // Each name takes its own bytes and one more. The limit on the number of elements does not
      // bound this sum: 256 names of 255 bytes already make 65536 and are refused.
      std::size_t block = 0;
      for (std::size_t e = 0; e < elements.size(); ++e) {
        names.push_back(ReadText(elements[e], Item(field, e), 255));
        block += 1 + names.back().size();
      }
      if (block > 0xFFFF)
        Refuse(elements, field, "the names take " + std::to_string(block) + " bytes, more than the 65535 a set can hold");
      item.bytes = descdb::EncodeSetElementDescriptor(names);
    }
    offset += static_cast<std::int64_t>(item.bytes.size());
    // References are signed 32-bit values, so an offset beyond Int32Max could not be written in
    // one.
    if (offset > Int32Max) Refuse(map, path, "the set element file grows beyond the reach of a reference");
    items.push_back(std::move(item));
  }
  return items;
}

// given is filled only when raw is false, while bytes is filled in both cases and is what gets
// written.
struct SynItem {
  YAML::Node node;
  std::string path;
  bool raw = false;
  descdb::SynonymRecord given;
  std::string bytes;
};

std::vector<SynItem> ReadSynonyms(const YAML::Node& synonyms) {
  std::vector<SynItem> items;
  if (!synonyms) return items;
  RequireSeq(synonyms, "synonyms");
  for (std::size_t i = 0; i < synonyms.size(); ++i) {
    SynItem item;
    item.node = synonyms[i];
    item.path = Item("synonyms", i);
    // map refers into item, so its last use has to come before item is moved into the list.
    const YAML::Node& map = item.node;
    // yaml-cpp throws when a plain scalar is asked for a key. Testing for a mapping first lets
    // CheckKeys refuse such an item with its path.
    if (map.IsMap() && map["raw"]) {
      CheckKeys(map, item.path, {"record", "raw"});
      item.raw = true;
      item.bytes = ReadHex(map["raw"], Join(item.path, "raw"));
      if (item.bytes.size() != descdb::SynonymRecordSize)
        Refuse(map["raw"], Join(item.path, "raw"), "a synonym record has 87 bytes, this one " + std::to_string(item.bytes.size()));
    } else {
      CheckKeys(map, item.path, {"record", "value", "name", "next", "unused"});
      item.given.value = ReadAs<std::uint16_t>(Required(map, "value", item.path), Join(item.path, "value"));
      if (map["name"]) item.given.name = ReadText(map["name"], Join(item.path, "name"), 40);
      item.given.next = ReadReference(map, "next", item.path);
      item.bytes = descdb::EncodeSynonymRecord(item.given);
      ApplyUnused(map, item.path, SynonymRecordUnused(), item.bytes);
    }
    CheckRecordNumber(map, item.path, i);
    items.push_back(std::move(item));
  }
  return items;
}

// The nodes are read a second time, now that the possible targets are known. The word none is
// accepted again and reaches the check as -1. The first reference for which the check returns a
// message ends the compile.
void CheckReferences(const std::vector<std::pair<YAML::Node, std::string>>& refs, const ReferenceTargets& t,
                     std::optional<std::string> (*check)(std::int64_t, const ReferenceTargets&)) {
  for (const auto& [node, field] : refs) {
    if (auto p = check(ReadInteger(node, field, Int32Min, Int32Max, true), t)) Refuse(node, field, *p);
  }
}

// What the check finds in the files about to be written, refused at the document's place for
// it. Records and entries given as raw bytes, and tails, are written as they stand.
void RefuseFindings(const descbuild::DescriptionFiles& files, const std::vector<ModItem>& modes,
                    const std::vector<SynItem>& synonyms, const NamedEntries& messages, const NamedEntries& userbuffers,
                    const NamedEntries& mbids) {
  // Refuse throws, so the first finding about something written out by its fields ends the loop.
  // Findings about raw records, tails and the set element file do not stop the compile.
  for (const descdb::Finding& f : descdb::CheckDatabase(files)) {
    if (f.tail) continue;
    const auto n = static_cast<std::size_t>(f.number);
    const NamedEntries* entries = nullptr;
    switch (f.file) {
      case descdb::DatabaseFile::Mod:
        // The record number can index the list directly because the items stand in file order. If
        // the document does not give the field the finding is about, the line reported is that of
        // the whole record.
        if (n < modes.size() && modes[n].layout != Layout::Raw) {
          const ModItem& m = modes[n];
          Refuse(m.node[f.field] ? m.node[f.field] : m.node, Join(m.path, f.field), f.message);
        }
        continue;
      case descdb::DatabaseFile::Syn:
        if (n < synonyms.size() && !synonyms[n].raw) {
          const SynItem& s = synonyms[n];
          Refuse(s.node[f.field] ? s.node[f.field] : s.node, Join(s.path, f.field), f.message);
        }
        continue;
      // These three cases leave the switch for the lookup below it, while the others go straight
      // on to the next finding.
      case descdb::DatabaseFile::Msg: entries = &messages; break;
      case descdb::DatabaseFile::Usb: entries = &userbuffers; break;
      case descdb::DatabaseFile::Bid: entries = &mbids; break;
      case descdb::DatabaseFile::Sem: continue;
    }
    auto e = entries->find(n);
    if (e != entries->end()) Refuse(e->second.first, e->second.second, f.message);
  }
}

void Compile(const YAML::Node& doc, DatabaseImage& image) {
  CheckKeys(doc, "",
            {"version", "messages", "userbuffers", "mbids", "modes", "modes-tail", "sets", "synonyms", "synonyms-tail",
             "vmi-names", "bid-names"});
  std::string version = ReadVersion(Required(doc, "version", ""));
  IndexRead messages = ReadIndex(doc["messages"], "messages");
  IndexRead userbuffers = ReadIndex(doc["userbuffers"], "userbuffers");
  MbidRead mbids = ReadMbids(doc["mbids"]);
  std::vector<ModItem> modes = ReadModes(doc["modes"]);
  std::vector<SetItem> sets = ReadSets(doc["sets"]);
  std::vector<SynItem> synonyms = ReadSynonyms(doc["synonyms"]);
  NamesRead vmi = ReadNames(doc["vmi-names"], "vmi-names");
  NamesRead bidNames = ReadNames(doc["bid-names"], "bid-names");

  // The targets are gathered after the sections have been read, since a message entry may name a
  // mode that stands later in the document.
  ReferenceTargets t;
  // One flag for each record number: a structure with two fields gives true, false, false, which
  // tells the checks which records are modes in their own right.
  for (const ModItem& m : modes) t.modeRecord.push_back(m.topLevel);
  std::int64_t offset = 0;
  for (const SetItem& s : sets) {
    // A set reference has to match the start of an entry exactly, so the starts are kept and not
    // just the total size.
    t.setStarts.insert(offset);
    offset += static_cast<std::int64_t>(s.bytes.size());
  }
  t.synonymCount = static_cast<std::int64_t>(synonyms.size());
  t.recordCount = static_cast<std::int64_t>(modes.size());

  for (const ModItem& m : modes) {
    std::optional<ReferenceProblem> p;
    // p stays empty for a raw record, so its references are not checked.
    if (m.layout == Layout::Header) p = CheckModeHeader(m.header, t);
    if (m.layout == Layout::Field) p = CheckFieldRecord(m.field, t);
    if (p) Refuse(m.node[p->field] ? m.node[p->field] : m.node, Join(m.path, p->field), p->message);
  }
  for (const SynItem& s : synonyms) {
    if (s.raw) continue;
    if (auto p = CheckSynonymReference(s.given.next, t)) Refuse(s.node["next"], Join(s.path, "next"), *p);
  }
  CheckReferences(messages.modeRefs, t, CheckModeReference);
  CheckReferences(userbuffers.modeRefs, t, CheckModeReference);
  CheckReferences(mbids.modeRefs, t, CheckModeReference);
  CheckReferences(mbids.setRefs, t, CheckSetReference);

  descbuild::DescriptionSet set;
  set.version = version;
  // The finished bytes are handed over, not the header and field members, because the bytes laid
  // over by ApplyUnused exist only there.
  for (const ModItem& m : modes) set.AddRawModeRecord(m.bytes);
  for (const SetItem& s : sets) set.sem += s.bytes;
  for (const SynItem& s : synonyms) set.synRecords.push_back(s.bytes);
  set.msgEntries = messages.entries;
  set.usbEntries = userbuffers.entries;
  set.bidEntries = mbids.entries;
  set.vmiNames = vmi.names;
  set.bidNames = bidNames.names;

  DatabaseImage result;
  result.files = descbuild::SerializeDescriptionSet(set);
  // The tails are added after serializing, so that they follow the last whole record, and before
  // the check, so that it sees the files as they will be written.
  result.files.msg += messages.tail;
  result.files.usb += userbuffers.tail;
  result.files.bid += mbids.tail;
  if (YAML::Node tail = doc["modes-tail"]) result.files.mod += ReadTail(tail, "modes-tail", descdb::ModeRecordSize);
  if (YAML::Node tail = doc["synonyms-tail"]) result.files.syn += ReadTail(tail, "synonyms-tail", descdb::SynonymRecordSize);
  result.files.vmiNames += vmi.tail;
  result.files.bidNames += bidNames.tail;
  RefuseFindings(result.files, modes, synonyms, messages.named, userbuffers.named, mbids.named);
  result.hasVmiNames = vmi.present;
  result.vmiFile = vmi.file;
  result.hasBidNames = bidNames.present;
  result.bidFile = bidNames.file;
  image = std::move(result);
}

}  // namespace

bool CompileDatabase(const std::string& document, DatabaseImage& image, CompileProblem& problem,
                     const CompileLimits& limits) {
  // The size is tested before any parsing, so an oversized document costs no more work. A document
  // of exactly the limit passes.
  if (document.size() > limits.documentBytes) {
    problem = {0, "", "the document is larger than " + std::to_string(limits.documentBytes) +
                          " bytes, the most a database's document may have"};
    return false;
  }
  try {
    AliasProblem aliases;
    // The aliases are measured before loading because the readers walk an aliased node again at
    // each place that uses it. Text the parser cannot read already throws here, and the handler
    // below reports it just as it would for the load.
    if (!AliasesWithin(document, limits.aliasAddedBytes, aliases)) {
      problem = {aliases.line, "", aliases.message};
      return false;
    }
    DocumentStream stream(document);
    YAML::Node doc = YAML::Load(stream);
    // An empty document loads as a null node and is refused here as well.
    if (!doc.IsMap()) {
      problem = {1, "", "the document is not a mapping of the database's parts"};
      return false;
    }
    Compile(doc, image);
    return true;
  } catch (const Refused& r) {
    problem = {r.line, r.field, r.message};
  } catch (const YAML::Exception& e) {
    const int line = e.mark.is_null() ? 0 : e.mark.line + 1;
    // The search for an indentation mistake needs a line to start from, so it is made only when
    // the parser gave one. An empty answer leaves the parser's own message in place.
    std::string told = line ? IndentationProblem(document, line, e.msg) : std::string();
    problem = {line, "", told.empty() ? e.msg : told};
  }
  return false;
}

}  // namespace quilletdb
