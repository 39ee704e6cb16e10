/*
 * Writes the bytes of a description database as one YAML document. The mode records are split
 * first, because the set offsets they and the MBID entries refer to decide where the set file is
 * cut; both splits then give the targets that references are checked against. Records that fail a
 * check are turned to hex before the names for comments are gathered, so a comment doesn't quote a
 * name from a raw mode record. The emit helpers then share one emitter, and each must leave open
 * just the maps and sequences it found open.
 */
#include "quilletdb/database_decompile.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <map>
#include <set>

#include "descdb/database_check.h"

namespace quilletdb {
namespace {

using descdb::FieldRecord;
using descdb::ModeHeader;

// Raw is both the start value and the fallback: a record keeps it when it cannot be decoded, and
// is set back to it when a check fails.
enum class Layout { Header, Field, Raw };

// The records and entries with findings of the check, by file.
using Flagged = std::map<int, std::set<std::int64_t>>;

// Only the member that layout names, header or field, may be relied on. Whether a record is nested
// is kept apart in topLevel, so a raw record still keeps its place under its structure.
struct ModRecord {
  // A view into the .mod bytes, which must outlive the record.
  std::string_view bytes;
  bool topLevel = true;      // false: a field of the structure before it
  Layout layout = Layout::Raw;
  ModeHeader header;
  FieldRecord field;
};

// References name an entry by its byte offset in the file, not by its place in the list.
struct SetEntry {
  std::int64_t offset = 0;
  bool clean = false;
  std::vector<std::string> names;
  std::string_view bytes;    // the whole entry when it is not clean
};

// The decoded values are filled in even when the record is not clean, since the chain comments
// follow them.
struct SynRecord {
  std::string_view bytes;
  bool clean = false;
  descdb::SynonymRecord given;
};

// What a reference points at, told in a comment beside it: a mode's or field's name, a set's or
// a synonym chain's first names.
struct Annotations {
  // One element for each mode record, so that a record reference can be used directly as the
  // index. A raw record holds an empty text and so gets no comment.
  std::vector<std::string> recordNames;
  // By byte offset, for clean entries only.
  std::map<std::int64_t, std::string> setNames;
  std::vector<std::string> chainNames;   // by synonym record: its name and the next ones
};

// Comments are one line of readable text.
std::string CommentText(const std::string& bytes) {
  std::string text = BytesToText(bytes);
  // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative and be
  // blanked as if they were control bytes.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

// Four names A to D give "A, B, C, ...". No names give an empty text, which EmitComment leaves
// out.
std::string Preview(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < 3; ++i) text += (i ? ", " : "") + CommentText(names[i]);
  if (names.size() > 3) text += ", ...";
  return text;
}

// Splits the .mod file by layout: a structure's fields are the records after it with its
// mode id, whatever else they hold.
std::vector<ModRecord> SplitModeRecords(std::string_view mod) {
  std::vector<ModRecord> records(mod.size() / descdb::ModeRecordSize);
  for (std::size_t i = 0; i < records.size(); ++i) records[i].bytes = mod.substr(i * descdb::ModeRecordSize, descdb::ModeRecordSize);
  // Say record 0 is a structure with mode id 5, records 1 and 2 carry id 5 and record 3 carries id
  // 6. Then 1 and 2 are marked as fields, and the walk goes on at 3 as a new head. A second
  // structure right behind with the same id is taken as a field too.
  for (std::size_t i = 0; i < records.size();) {
    std::string_view head = records[i].bytes;
    std::size_t j = i + 1;
    // Read straight from the bytes, as nothing is decoded yet: which decoder applies depends on
    // the outcome of this loop.
    if (static_cast<std::uint8_t>(head[descdb::header_at::Kind]) == descdb::KindStructure) {
      while (j < records.size() && Get16(records[j].bytes, descdb::field_at::ModeId) == Get16(head, descdb::header_at::ModeId)) records[j++].topLevel = false;
    }
    i = j;
  }
  // Runs after the whole file is grouped. A record its decoder turns down stays Raw but keeps its
  // topLevel mark.
  for (ModRecord& r : records) {
    bool named = r.topLevel ? DecodeModeHeader(r.bytes, r.header) : DecodeFieldRecord(r.bytes, r.field);
    if (named) r.layout = r.topLevel ? Layout::Header : Layout::Field;
  }
  return records;
}

// Walks the .sem file from its start. An entry is clean when its names fill its block exactly
// and no reference points inside it; what is not clean is kept as bytes up to the next place a
// reference points at.
std::vector<SetEntry> SplitSetEntries(std::string_view sem, const std::set<std::int64_t>& referenced) {
  std::vector<SetEntry> entries;
  const auto size = static_cast<std::int64_t>(sem.size());
  std::int64_t p = 0;
  while (p < size) {
    SetEntry e;
    e.offset = p;
    // A rest too short for a header falls through to the raw branch below.
    if (p + static_cast<std::int64_t>(descdb::SetDescriptorHeaderSize) <= size) {
      const descdb::SetDescriptorHeader head = descdb::DecodeSetDescriptorHeader(sem.substr(static_cast<std::size_t>(p)));
      std::uint32_t count = head.count;
      // Added up in 64 bits, so a block that runs past the file is caught by the comparison below.
      std::int64_t end = p + static_cast<std::int64_t>(descdb::SetDescriptorHeaderSize) + head.blockLength;
      if (end <= size) {
        std::int64_t q = p + static_cast<std::int64_t>(descdb::SetDescriptorHeaderSize);
        std::uint32_t k = 0;
        // Each name is a length byte and that many bytes. The names NO and YES take 3 + 4 = 7
        // bytes, so a clean entry with them has count 2 and block length 7.
        for (; k < count && q < end; ++k) {
          std::int64_t len = static_cast<std::uint8_t>(sem[static_cast<std::size_t>(q)]);
          // The name would run past the block. Leaving here keeps k below count, so the entry is
          // not clean.
          if (q + 1 + len > end) break;
          e.names.emplace_back(sem.substr(static_cast<std::size_t>(q) + 1, static_cast<std::size_t>(len)));
          q += 1 + len;
        }
        // The first reference strictly after p. One to p itself is to this entry, and one to end
        // is to the next, so neither spoils it.
        auto inside = referenced.upper_bound(p);
        e.clean = k == count && q == end && (inside == referenced.end() || *inside >= end);
        if (e.clean) {
          entries.push_back(std::move(e));
          p = end;
          continue;
        }
      }
    }
    // Being strictly after p, the next reference moves the walk forward each time. With p at 0, a
    // block ending at 60 and a reference to 40, bytes 0 to 39 become a raw piece and a new entry
    // is tried at 40.
    auto next = referenced.upper_bound(p);
    std::int64_t stop = next == referenced.end() || *next > size ? size : *next;
    // The attempt above may have gathered some names before it failed.
    e.names.clear();
    e.bytes = sem.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(stop - p));
    entries.push_back(std::move(e));
    p = stop;
  }
  return entries;
}

// A kind for which KindName gives just the decimal number is written as an integer, not as a name.
void EmitKind(YAML::Emitter& out, const char* key, std::uint8_t kind) {
  out << YAML::Key << key << YAML::Value;
  std::string name = KindName(kind);
  if (name == std::to_string(kind)) out << static_cast<int>(kind);
  else out << name;
}

// Bits are listed from the lowest up. One without a name is written as its own mask, so bit 9
// becomes the hex form of 0x200. The list of names must have an element for each bit that can be
// set, 16 in all.
void EmitFlags(YAML::Emitter& out, std::uint16_t flags, const std::vector<std::string>& names) {
  if (!flags) return;
  out << YAML::Key << "flags" << YAML::Value << YAML::Flow << YAML::BeginSeq;
  for (unsigned bit = 0; bit < 16; ++bit) {
    if (!(flags & (1u << bit))) continue;
    if (!names[bit].empty()) out << names[bit];
    else out << Hex16(1u << bit);
  }
  out << YAML::EndSeq;
}

// Selector 0 is left out, 1 is written as a word and any other value as its number, so none of
// them is lost.
void EmitOrder(YAML::Emitter& out, std::uint8_t selector) {
  if (selector == 0) return;
  out << YAML::Key << "byte-order" << YAML::Value;
  if (selector == 1) out << "fixed";
  else out << static_cast<int>(selector);
}

// A control byte in a plain text would be read back as a line break or folded away.
void EmitText(YAML::Emitter& out, const char* key, const std::string& bytes) {
  const bool control = std::any_of(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  out << YAML::Key << key << YAML::Value;
  // This style holds for the next scalar only, so later values keep the emitter's default.
  if (control) out << YAML::DoubleQuoted;
  out << BytesToText(bytes);
}

// A missing key stands for the omitted value: 0 for sizes and offsets, -1 for a synonym's next
// record.
void EmitNumber(YAML::Emitter& out, const char* key, std::int64_t value, std::int64_t omitted) {
  if (value != omitted) out << YAML::Key << key << YAML::Value << value;
}

void EmitComment(YAML::Emitter& out, const std::string& text) {
  if (!text.empty()) out << YAML::Comment(text);
}

// An index out of range, such as the -1 of an absent reference, gives an empty text and so no
// comment.
std::string Lookup(const std::vector<std::string>& names, std::int64_t index) {
  return index >= 0 && index < static_cast<std::int64_t>(names.size()) ? names[static_cast<std::size_t>(index)] : "";
}

std::string SetComment(const Annotations& a, std::int64_t offset) {
  auto it = a.setNames.find(offset);
  return it == a.setNames.end() ? "" : it->second;
}

// Only -1 is left out; any other value is written, even when there is no comment to go with it.
void EmitReference(YAML::Emitter& out, const char* key, std::int64_t value, const std::string& comment) {
  if (value == -1) return;
  out << YAML::Key << key << YAML::Value << value;
  EmitComment(out, comment);
}

// The bytes no field holds, where they are not all zero, by their offset in the record.
void EmitUnused(YAML::Emitter& out, std::string_view record, const ByteRanges& ranges) {
  // The map is opened at the first range that holds something, so a record with only zeros there
  // gets no key at all. A range is written whole: if one of four bytes is set, all four appear.
  bool open = false;
  for (auto [first, end] : ranges) {
    std::string_view part = record.substr(first, end - first);
    if (std::all_of(part.begin(), part.end(), [](char c) { return c == 0; })) continue;
    if (!open) out << YAML::Key << "unused" << YAML::Value << YAML::Flow << YAML::BeginMap;
    open = true;
    out << YAML::Key << first << YAML::Value << BytesToHex(part);
  }
  if (open) out << YAML::EndMap;
}

void EmitRaw(YAML::Emitter& out, std::string_view bytes) {
  out << YAML::Key << "raw" << YAML::Value << BytesToHex(bytes);
}

// Adds its keys to the map EmitModes has opened and will close. The mode id and the kind are
// always written; the other keys are left out at their default value.
void EmitHeader(YAML::Emitter& out, const ModRecord& r, const Annotations& a) {
  const ModeHeader& s = r.header;
  out << YAML::Key << "mode-id" << YAML::Value << Hex16(s.modeId);
  if (!s.name.empty()) EmitText(out, "name", s.name);
  EmitKind(out, "kind", s.kind);
  EmitNumber(out, "size", s.sizeBits, 0);
  std::string about;
  // The same number is a byte offset into the set file for some headers and a mode record number
  // for others. HeaderSetReference tells which, and so where the comment is looked up.
  if (HeaderSetReference(s)) about = SetComment(a, s.reference);
  else about = Lookup(a.recordNames, s.reference);
  EmitReference(out, "reference", s.reference, about);
  if (s.baseKind) EmitKind(out, "base-kind", s.baseKind);
  if (s.elementBaseKind) EmitKind(out, "element-base-kind", s.elementBaseKind);
  EmitOrder(out, s.orderSelector);
  EmitReference(out, "synonyms", s.synonymIndex, Lookup(a.chainNames, s.synonymIndex));
  const std::uint16_t dims[3][2] = {{s.dim1Low, s.dim1High}, {s.dim2Low, s.dim2High}, {s.dim3Low, s.dim3High}};
  // Counts up to the last pair that is not zero, so positions are kept: pairs 1-4, 0-0, 2-3 are
  // all written, while 1-4, 0-0, 0-0 gives just the first.
  int used = 0;
  for (int d = 0; d < 3; ++d)
    if (dims[d][0] || dims[d][1]) used = d + 1;
  if (used) {
    out << YAML::Key << "dimensions" << YAML::Value << YAML::Flow << YAML::BeginSeq;
    for (int d = 0; d < used; ++d) out << YAML::Flow << YAML::BeginSeq << dims[d][0] << dims[d][1] << YAML::EndSeq;
    out << YAML::EndSeq;
  }
  EmitNumber(out, "element-size", s.elementSizeBits, 0);
  EmitFlags(out, s.flags, ModeFlagNames());
  EmitUnused(out, r.bytes, ModeHeaderUnused(s));
}

// No mode id is written: SplitModeRecords makes a record a field only when its id equals that of
// its structure, so it can be taken from there.
void EmitField(YAML::Emitter& out, const ModRecord& r, const Annotations& a) {
  const FieldRecord& s = r.field;
  if (!s.name.empty()) EmitText(out, "name", s.name);
  EmitKind(out, "kind", s.kind);
  EmitNumber(out, "size", s.sizeBits, 0);
  EmitNumber(out, "offset", s.byteOffset, 0);
  EmitNumber(out, "bit", s.bitOffset, 0);
  if (!s.typeName.empty()) EmitText(out, "type", s.typeName);
  std::string about;
  // As in EmitHeader, the number may be a set offset or a record number.
  if (FieldSetReference(s)) about = SetComment(a, s.typeReference);
  else about = Lookup(a.recordNames, s.typeReference);
  EmitReference(out, "type-reference", s.typeReference, about);
  EmitOrder(out, s.orderSelector);
  EmitReference(out, "control", s.controlReference, Lookup(a.recordNames, s.controlReference));
  if (s.discriminator) out << YAML::Key << "discriminator" << YAML::Value << Hex16(s.discriminator);
  EmitFlags(out, s.flags, FieldFlagNames());
  EmitUnused(out, r.bytes, FieldRecordUnused(s));
}

// Fields are nested under their structure, but the record number counts through all records, as
// that is the number references use.
void EmitModes(YAML::Emitter& out, const std::vector<ModRecord>& records, const Annotations& a) {
  out << YAML::Key << "modes" << YAML::Value << YAML::BeginSeq;
  // True while a structure's map and the fields sequence inside it are both still open.
  bool inFields = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ModRecord& r = records[i];
    // For a structure 0 with fields 1 and 2, record 0 leaves its map open, 1 and 2 close their
    // own, and record 3 closes the sequence and the map of 0 here.
    if (r.topLevel && inFields) {
      out << YAML::EndSeq << YAML::EndMap;
      inFields = false;
    }
    out << YAML::BeginMap << YAML::Key << "record" << YAML::Value << i;
    if (r.layout == Layout::Header) EmitHeader(out, r, a);
    else if (r.layout == Layout::Field) EmitField(out, r, a);
    else EmitRaw(out, r.bytes);
    // Goes by topLevel and not by layout, so a structure written as raw bytes still holds its
    // fields.
    if (r.topLevel && i + 1 < records.size() && !records[i + 1].topLevel) {
      out << YAML::Key << "fields" << YAML::Value << YAML::BeginSeq;
      inFields = true;
    } else {
      out << YAML::EndMap;
    }
  }
  // The last structure's fields reached the end of the file, so no later record closed them.
  if (inFields) out << YAML::EndSeq << YAML::EndMap;
  out << YAML::EndSeq;
}

// Entries without a description are skipped, so the count must be written: it alone tells how many
// of them stand at the end.
void EmitIndex(YAML::Emitter& out, const char* key, std::string_view file, const ReferenceTargets& targets,
               const Annotations& a, const std::set<std::int64_t>& flagged) {
  out << YAML::Key << key << YAML::Value << YAML::BeginMap;
  std::size_t count = file.size() / descdb::IndexEntrySize;
  out << YAML::Key << "count" << YAML::Value << count;
  bool open = false;
  for (std::size_t n = 0; n < count; ++n) {
    std::uint32_t entry = descdb::DecodeIndexEntry(file.substr(n * descdb::IndexEntrySize));
    if (entry == descdb::NoDescription) continue;
    if (!open) out << YAML::Key << "entries" << YAML::Value << YAML::BeginMap;
    open = true;
    out << YAML::Key << n << YAML::Value;
    // Special values are tried before the entry is read as a record number. What is neither
    // special nor a sound reference is kept as its raw value.
    std::string special = SpecialEntryName(entry);
    auto ref = static_cast<std::int32_t>(entry);
    if (!special.empty()) out << special;
    else if (!CheckModeReference(ref, targets) && !flagged.count(static_cast<std::int64_t>(n))) {
      out << YAML::Flow << YAML::BeginMap << YAML::Key << "mode" << YAML::Value << ref << YAML::EndMap;
      EmitComment(out, Lookup(a.recordNames, ref));
    }
    else out << YAML::Flow << YAML::BeginMap << YAML::Key << "raw" << YAML::Value << Hex32(entry) << YAML::EndMap;
  }
  if (open) out << YAML::EndMap;
  if (file.size() % descdb::IndexEntrySize) out << YAML::Key << "tail" << YAML::Value << BytesToHex(file.substr(count * descdb::IndexEntrySize));
  out << YAML::EndMap;
}

// Here the kind byte decides what the reference means: a set offset for a set element, a mode
// record number for the other kinds.
void EmitMbids(YAML::Emitter& out, std::string_view file, const ReferenceTargets& targets, const Annotations& a,
               const std::set<std::int64_t>& flagged) {
  out << YAML::Key << "mbids" << YAML::Value << YAML::BeginMap;
  std::size_t count = file.size() / descdb::MbidEntrySize;
  out << YAML::Key << "count" << YAML::Value << count;
  bool open = false;
  for (std::size_t n = 0; n < count; ++n) {
    std::string_view bytes = file.substr(n * descdb::MbidEntrySize, descdb::MbidEntrySize);
    const descdb::MbidIndexEntry entry = descdb::DecodeMbidIndexEntry(bytes);
    const std::uint8_t kind = entry.kind;
    const std::int32_t ref = entry.reference;
    // An empty slot. As in EmitIndex, the count makes up for the ones left out.
    if (kind == descdb::MbidSetElement && ref == descdb::NoReference) continue;
    if (!open) out << YAML::Key << "entries" << YAML::Value << YAML::BeginMap;
    open = true;
    // MBIDs by their hexadecimal number, as the traces and the name lines show them.
    out << YAML::Key << Hex16(static_cast<std::uint32_t>(n)) << YAML::Value << YAML::Flow << YAML::BeginMap;
    std::string about;
    // An entry the database check complained about goes to the raw branch even if its reference
    // leads somewhere.
    const bool sound = !flagged.count(static_cast<std::int64_t>(n));
    if (kind == descdb::MbidSetElement && sound && !CheckSetReference(ref, targets)) {
      out << YAML::Key << "set" << YAML::Value << ref;
      about = SetComment(a, ref);
    } else if (kind != descdb::MbidSetElement && sound && !CheckModeReference(ref, targets)) {
      out << YAML::Key << "mode" << YAML::Value;
      if (ref == -1) out << "none";
      else out << ref;
      // Written only when it differs from MbidMode, so a missing kind stands for that one.
      if (kind != descdb::MbidMode) out << YAML::Key << "kind" << YAML::Value << static_cast<int>(kind);
      about = Lookup(a.recordNames, ref);
    } else {
      EmitRaw(out, bytes);
    }
    out << YAML::EndMap;
    // A YAML comment runs to the end of its line, so it comes after the one-line map is closed.
    EmitComment(out, about);
  }
  if (open) out << YAML::EndMap;
  if (file.size() % descdb::MbidEntrySize) out << YAML::Key << "tail" << YAML::Value << BytesToHex(file.substr(count * descdb::MbidEntrySize));
  out << YAML::EndMap;
}

// The offset is written with each entry because references elsewhere in the document give that
// number.
void EmitSets(YAML::Emitter& out, const std::vector<SetEntry>& entries) {
  out << YAML::Key << "sets" << YAML::Value << YAML::BeginSeq;
  for (const SetEntry& e : entries) {
    out << YAML::BeginMap << YAML::Key << "offset" << YAML::Value << e.offset;
    if (e.clean) {
      out << YAML::Key << "elements" << YAML::Value << YAML::Flow << YAML::BeginSeq;
      for (const std::string& n : e.names) out << BytesToText(n);
      out << YAML::EndSeq;
    } else {
      EmitRaw(out, e.bytes);
    }
    out << YAML::EndMap;
  }
  out << YAML::EndSeq;
}

void EmitSynonyms(YAML::Emitter& out, const std::vector<SynRecord>& records) {
  out << YAML::Key << "synonyms" << YAML::Value << YAML::BeginSeq;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const SynRecord& r = records[i];
    // The record number is what a header's synonyms key and another record's next key refer to.
    out << YAML::Flow << YAML::BeginMap << YAML::Key << "record" << YAML::Value << i;
    if (r.clean) {
      out << YAML::Key << "value" << YAML::Value << Hex16(r.given.value);
      EmitText(out, "name", r.given.name);
      EmitNumber(out, "next", r.given.next, -1);
      EmitUnused(out, r.bytes, SynonymRecordUnused());
    } else {
      EmitRaw(out, r.bytes);
    }
    out << YAML::EndMap;
  }
  out << YAML::EndSeq;
}

// With hexNumbers the keys take the same form as those of the mbids map, so that the two can be
// matched by eye.
void EmitNames(YAML::Emitter& out, const char* key, const std::string& fileName, std::string_view file, bool hexNumbers) {
  out << YAML::Key << key << YAML::Value << YAML::BeginMap;
  if (!fileName.empty()) EmitText(out, "file", fileName);
  std::size_t count = file.size() / descdb::NameRecordSize;
  out << YAML::Key << "count" << YAML::Value << count;
  bool open = false;
  // Only a record of nothing but spaces counts as blank; one filled with zero bytes is written
  // out.
  const std::string blank(descdb::NameRecordSize, ' ');
  for (std::size_t n = 0; n < count; ++n) {
    std::string_view name = file.substr(n * descdb::NameRecordSize, descdb::NameRecordSize);
    if (name == blank) continue;
    if (!open) out << YAML::Key << "names" << YAML::Value << YAML::BeginMap;
    open = true;
    // Shown as the file holds it, padding and all.
    out << YAML::Key;
    if (hexNumbers) out << Hex16(static_cast<std::uint32_t>(n));
    else out << n;
    // Quotes are needed for the padding, as plain YAML text loses its trailing spaces.
    out << YAML::Value << YAML::DoubleQuoted << BytesToText(name);
  }
  if (open) out << YAML::EndMap;
  if (file.size() % descdb::NameRecordSize) out << YAML::Key << "tail" << YAML::Value << BytesToHex(file.substr(count * descdb::NameRecordSize));
  out << YAML::EndMap;
}

void EmitVersion(YAML::Emitter& out, const std::string& ver) {
  out << YAML::Key << "version" << YAML::Value;
  // Lines when the file is nothing but CR LF lines; the whole text otherwise.
  std::vector<std::string> lines;
  // The text must end in CR LF, so the search in the loop finds a line end each time and end is
  // never npos.
  bool asLines = ver.empty() || (ver.size() >= 2 && ver.compare(ver.size() - 2, 2, "\r\n") == 0);
  for (std::size_t pos = 0; asLines && pos < ver.size();) {
    std::size_t end = ver.find("\r\n", pos);
    std::string line = ver.substr(pos, end - pos);
    // A lone CR or LF is left inside the line. "A\r\nB\r\n" gives the lines A and B, but
    // "A\nB\r\n" is written as one quoted text.
    if (line.find_first_of("\r\n") != std::string::npos) asLines = false;
    lines.push_back(line);
    pos = end + 2;
  }
  if (!asLines) {
    // Quoted, so that its CR and LF bytes are escapes rather than line breaks a reader folds.
    out << YAML::DoubleQuoted << BytesToText(ver);
    return;
  }
  out << YAML::BeginSeq;
  for (const std::string& l : lines) out << BytesToText(l);
  out << YAML::EndSeq;
}

}  // namespace

// The split records, sets and synonyms hold views into db, which stays unchanged during the call.
std::string DecompileDatabase(const DatabaseImage& db) {
  const descbuild::DescriptionFiles& f = db.files;
  std::vector<ModRecord> records = SplitModeRecords(f.mod);

  // Gathered before any record is checked, so a record that later turns raw can still cut the set
  // file at the place it points to.
  std::set<std::int64_t> referenced;
  for (const ModRecord& r : records) {
    std::optional<std::int32_t> ref;
    if (r.layout == Layout::Header) ref = HeaderSetReference(r.header);
    if (r.layout == Layout::Field) ref = FieldSetReference(r.field);
    // Negative values are not offsets.
    if (ref && *ref >= 0) referenced.insert(*ref);
  }
  for (std::size_t at = 0; at + descdb::MbidEntrySize <= f.bid.size(); at += descdb::MbidEntrySize) {
    const descdb::MbidIndexEntry entry = descdb::DecodeMbidIndexEntry(std::string_view(f.bid).substr(at));
    if (entry.kind == descdb::MbidSetElement && entry.reference >= 0) referenced.insert(entry.reference);
  }
  std::vector<SetEntry> sets = SplitSetEntries(f.sem, referenced);

  // The starts of raw set pieces count as targets too, so a reference to one passes as a known
  // start.
  ReferenceTargets targets;
  for (const ModRecord& r : records) targets.modeRecord.push_back(r.topLevel);
  for (const SetEntry& e : sets) targets.setStarts.insert(e.offset);
  targets.synonymCount = static_cast<std::int64_t>(f.syn.size() / descdb::SynonymRecordSize);
  targets.recordCount = static_cast<std::int64_t>(records.size());

  // A record whose references lead nowhere, or that the check finds wrong otherwise, cannot be
  // written back from its fields (compile would refuse them): it stays bytes.
  Flagged flagged;
  // Findings about a tail are left out, as they concern no whole record; tails are written as
  // bytes in any case.
  for (const descdb::Finding& finding : descdb::CheckDatabase(f))
    if (!finding.tail) flagged[static_cast<int>(finding.file)].insert(finding.number);
  // The reference stays valid although later lookups with [] may add entries, since std::map does
  // not move its elements.
  const auto& flaggedModes = flagged[static_cast<int>(descdb::DatabaseFile::Mod)];
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Only the layout changes. Record numbers, nesting and the targets built above stay as they
    // were.
    ModRecord& r = records[i];
    if ((r.layout == Layout::Header && CheckModeHeader(r.header, targets)) ||
        (r.layout == Layout::Field && CheckFieldRecord(r.field, targets)) ||
        flaggedModes.count(static_cast<std::int64_t>(i)))
      r.layout = Layout::Raw;
  }
  std::vector<SynRecord> synonyms(f.syn.size() / descdb::SynonymRecordSize);
  for (std::size_t i = 0; i < synonyms.size(); ++i) {
    SynRecord& s = synonyms[i];
    s.bytes = std::string_view(f.syn).substr(i * descdb::SynonymRecordSize, descdb::SynonymRecordSize);
    s.given = DecodeSynonymRecord(s.bytes);
    s.clean = !CheckSynonymReference(s.given.next, targets) &&
              !flagged[static_cast<int>(descdb::DatabaseFile::Syn)].count(static_cast<std::int64_t>(i));
  }

  Annotations notes;
  // Must follow the loop that sets records back to Raw, or comments would quote names from them.
  for (const ModRecord& r : records) {
    const std::string& name = r.layout == Layout::Header ? r.header.name : r.layout == Layout::Field ? r.field.name : "";
    notes.recordNames.push_back(CommentText(name));
  }
  for (const SetEntry& e : sets)
    if (e.clean) notes.setNames[e.offset] = Preview(e.names);
  for (std::size_t i = 0; i < synonyms.size(); ++i) {
    std::vector<std::string> chain;
    std::set<std::size_t> seen;
    // Ends at a missing or already seen record, so a loop such as 2, 5, 2 gives two names and
    // stops. Up to four are taken, one more than Preview shows, so that it can tell there are
    // more.
    for (std::size_t k = i; k < synonyms.size() && chain.size() < 4 && seen.insert(k).second;) {
      chain.push_back(synonyms[k].given.name);
      std::int32_t next = synonyms[k].given.next;
      if (next < 0) break;
      k = static_cast<std::size_t>(next);
    }
    notes.chainNames.push_back(Preview(chain));
  }

  YAML::Emitter out;
  out << YAML::Comment("Description database in readable form; 'quilletdb compile' writes its files back.");
  out << YAML::Newline << YAML::BeginMap;
  // Each call from here on adds one key with its value to the top map, which stays open until the
  // end.
  EmitVersion(out, f.ver);
  EmitIndex(out, "messages", f.msg, targets, notes, flagged[static_cast<int>(descdb::DatabaseFile::Msg)]);
  EmitIndex(out, "userbuffers", f.usb, targets, notes, flagged[static_cast<int>(descdb::DatabaseFile::Usb)]);
  EmitMbids(out, f.bid, targets, notes, flagged[static_cast<int>(descdb::DatabaseFile::Bid)]);
  EmitModes(out, records, notes);
  // Leftover bytes too few for a record are kept so that the file's full length can be restored.
  if (f.mod.size() % descdb::ModeRecordSize)
    out << YAML::Key << "modes-tail" << YAML::Value << BytesToHex(std::string_view(f.mod).substr(records.size() * descdb::ModeRecordSize));
  EmitSets(out, sets);
  EmitSynonyms(out, synonyms);
  if (f.syn.size() % descdb::SynonymRecordSize)
    out << YAML::Key << "synonyms-tail" << YAML::Value
        << BytesToHex(std::string_view(f.syn).substr(synonyms.size() * descdb::SynonymRecordSize));
  if (db.hasVmiNames) EmitNames(out, "vmi-names", db.vmiFile, f.vmiNames, false);
  if (db.hasBidNames) EmitNames(out, "bid-names", db.bidFile, f.bidNames, true);
  out << YAML::EndMap;
  // The text belongs to the emitter, so it is copied before the emitter goes away.
  return std::string(out.c_str()) + "\n";
}

}  // namespace quilletdb
