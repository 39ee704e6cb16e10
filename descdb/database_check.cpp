/*
 * Checks the serialized files of a description database and lists what a decoder would stumble
 * over. The Checker's constructor first splits .mod into modes and structure fields and decodes
 * each record by its role, because the later checks need to know what a reference lands on. Run
 * then goes through the index files, the .mod records, the alias loops and the synonym chains,
 * gathering findings in one list. The problem functions return an empty text for a good reference,
 * and Report turns any other text into a finding. CheckDatabase sorts the list, and FindingText
 * makes a line of each entry.
 */
#include "descdb/database_check.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

namespace descdb {
namespace {

bool NamedKind(std::uint8_t kind) {
  switch (kind) {
    case KindAlias: case KindNumber: case KindBoolean: case KindWord: case KindWordPair: case KindWordPair2:
    case KindSetElement: case KindNamedNumber: case KindStructure: case KindArray: case KindNumber2:
    case KindCharacter: case KindSynonym: case KindBit:
      return true;
  }
  return false;
}

// Pads with zeros to at least the given digits and does not cut longer values: 0x1F with 4 digits
// gives 001F.
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// One whole record of .mod. Only the member that topLevel selects, header or field, is decoded;
// the other keeps its defaults.
struct ModRecord {
  bool topLevel = true;        // false: a field of the structure before it
  bool namesFit = true;
  std::int64_t structure = -1; // for a field, its structure's record
  ModeHeader header;
  FieldRecord field;
};

class Checker {
 public:
  // Works in two passes, since a record's bytes do not tell whether it is a header or a field. The
  // first pass settles that from the neighbouring records, the second decodes accordingly. Bytes
  // after the last whole record are left to Run.
  explicit Checker(const descbuild::DescriptionFiles& f) : f_(f) {
    const std::size_t count = f.mod.size() / ModeRecordSize;
    mod_.resize(count);
    for (std::size_t i = 0; i < count;) {
      const std::string_view head = Record(i);
      std::size_t j = i + 1;
      if (static_cast<std::uint8_t>(head[header_at::Kind]) == KindStructure) {
        // A structure owns the records after it that repeat its mode id, which lies at offset 0 in
        // both layouts. With ids 7, 7, 7, 8 and a structure at record 0, records 1 and 2 are its
        // fields and record 3 starts a new mode.
        while (j < count && Get16(Record(j), field_at::ModeId) == Get16(head, header_at::ModeId)) {
          mod_[j].topLevel = false;
          mod_[j].structure = static_cast<std::int64_t>(i);
          ++j;
        }
      }
      i = j;
    }
    for (std::size_t i = 0; i < count; ++i) {
      ModRecord& r = mod_[i];
      r.namesFit = r.topLevel ? DecodeModeHeader(Record(i), r.header) : DecodeFieldRecord(Record(i), r.field);
    }
    synonyms_ = static_cast<std::int64_t>(f.syn.size() / SynonymRecordSize);
    // The element table's fields are table entries, not fields that are decoded by their kind.
    if (count > static_cast<std::size_t>(Dss1ElementTable) && IsTableRecord(Dss1ElementTable)) {
      const std::int32_t table = mod_[Dss1ElementTable].header.reference;
      // An absent table (-1) or a reference to anything but a structure leaves elementTable_ at
      // -1, so no field is treated as a table entry.
      if (IsHeader(table) && mod_[static_cast<std::size_t>(table)].header.kind == KindStructure) elementTable_ = table;
    }
  }

  // Meant to be called once per Checker, because the findings are moved out at the end. They are
  // in order of discovery; CheckDatabase sorts them.
  std::vector<Finding> Run() {
    CheckIndex(DatabaseFile::Msg, f_.msg);
    CheckIndex(DatabaseFile::Usb, f_.usb);
    CheckMbids();
    for (std::size_t i = 0; i < mod_.size(); ++i) {
      if (mod_[i].topLevel) CheckHeader(static_cast<std::int64_t>(i));
      else CheckField(static_cast<std::int64_t>(i));
    }
    // A .mod file of 250 bytes holds 2 records of 109 and 32 bytes more, so the finding gets
    // number 2, the record that was cut.
    if (std::size_t cut = f_.mod.size() % ModeRecordSize) {
      std::string what = "the file ends " + std::to_string(cut) + " bytes into this record, which is lost";
      // After a structure or one of its fields, the cut record is taken for a further field, and
      // the message names the structure it belongs to.
      if (!mod_.empty() && (mod_.back().header.kind == KindStructure || !mod_.back().topLevel)) {
        const std::int64_t s = mod_.back().topLevel ? static_cast<std::int64_t>(mod_.size() - 1) : mod_.back().structure;
        what = "the fields of the structure at record " + std::to_string(s) + " run past the end of the file (" +
               std::to_string(cut) + " bytes of a record)";
      }
      TailFinding(DatabaseFile::Mod, static_cast<std::int64_t>(mod_.size()), what);
    }
    CheckAliasLoops();
    CheckSynonyms();
    return std::move(findings_);
  }

 private:
  // A view into the file's bytes, not a copy; i must be below the number of whole records.
  std::string_view Record(std::size_t i) const { return std::string_view(f_.mod).substr(i * ModeRecordSize, ModeRecordSize); }

  void Add(DatabaseFile file, std::int64_t number, const std::string& field, const std::string& message) {
    findings_.push_back({file, number, false, field, message});
  }
  void TailFinding(DatabaseFile file, std::int64_t number, const std::string& message) {
    findings_.push_back({file, number, true, "", message});
  }

  bool InMod(std::int64_t ref) const { return ref >= 0 && ref < static_cast<std::int64_t>(mod_.size()); }
  bool IsHeader(std::int64_t ref) const { return InMod(ref) && mod_[static_cast<std::size_t>(ref)].topLevel; }
  // The kind must be 0 as well, so an ordinary mode among the first ten records is checked like
  // any other mode.
  bool IsTableRecord(std::int64_t i) const {
    return i < Dss1TableRecords && IsHeader(i) && mod_[static_cast<std::size_t>(i)].header.kind == 0;
  }

  // Empty when ref names a mode header; -1 only when allowed.
  std::string ModeProblem(std::int64_t ref, bool noneAllowed) const {
    // Tested before the range check, which would also reject -1 but with the message for a missing
    // record.
    if (ref == NoReference) return noneAllowed ? std::string() : "it refers to no record (-1), so nothing is decoded";
    if (!InMod(ref)) return "record " + std::to_string(ref) + " does not exist";
    if (!mod_[static_cast<std::size_t>(ref)].topLevel)
      return "record " + std::to_string(ref) + " is a field of a structure, not a mode";
    return {};
  }

  // Empty when a set element descriptor lies wholly in the .sem file at ref.
  std::string SetProblem(std::int64_t ref) const {
    // Each step makes the next one possible: the offset lies in the file, then the header fits,
    // then the block fits, and only then are the names walked. A reference of -1 counts as no set
    // and passes.
    const auto size = static_cast<std::int64_t>(f_.sem.size());
    if (ref == NoReference) return {};
    if (ref < 0 || ref >= size) return "offset " + std::to_string(ref) + " is outside the set element file (" +
                                       std::to_string(size) + " bytes)";
    if (ref + static_cast<std::int64_t>(SetDescriptorHeaderSize) > size)
      return "the set element descriptor at offset " + std::to_string(ref) + " runs past the end of its file";
    const SetDescriptorHeader h = DecodeSetDescriptorHeader(std::string_view(f_.sem).substr(static_cast<std::size_t>(ref)));
    const std::int64_t start = ref + static_cast<std::int64_t>(SetDescriptorHeaderSize);
    const std::int64_t end = start + h.blockLength;
    if (end > size)
      return "the names of the set element descriptor at offset " + std::to_string(ref) + " run past the end of its file";
    std::int64_t q = start;
    for (unsigned k = 0; k < h.count; ++k) {
      // The first test keeps the length byte itself inside the block. The cast matters where char
      // is signed: a length of 200 would read as -56 and move q backwards. In a block of 8 bytes,
      // names of 2 and 3 characters use 3 + 4 = 7; the spare byte is accepted.
      if (q >= end || q + 1 + static_cast<std::uint8_t>(f_.sem[static_cast<std::size_t>(q)]) > end)
        return "the set element descriptor at offset " + std::to_string(ref) + " holds " + std::to_string(k) +
               " of its " + std::to_string(h.count) + " names within its block";
      q += 1 + static_cast<std::uint8_t>(f_.sem[static_cast<std::size_t>(q)]);
    }
    return {};
  }

  // A reference of -1 passes, as it means no synonyms or the end of a chain.
  std::string SynonymProblem(std::int64_t ref) const {
    if (ref == NoReference || (ref >= 0 && ref < synonyms_)) return {};
    return "synonym record " + std::to_string(ref) + " does not exist (the file has " + std::to_string(synonyms_) + ")";
  }

  void Report(DatabaseFile file, std::int64_t n, const char* field, const std::string& problem) {
    if (!problem.empty()) Add(file, n, field, problem);
  }

  void CheckKind(std::int64_t n, const char* field, std::uint8_t kind) {
    if (!NamedKind(kind))
      Add(DatabaseFile::Mod, n, field, "kind " + std::to_string(kind) + " is no kind the decoders know (it shows as UNDEFINED)");
  }

  void CheckSize(std::int64_t n, const char* field, std::int32_t bits) {
    if (bits < 0) Add(DatabaseFile::Mod, n, field, "a size of " + std::to_string(bits) + " bits is negative");
  }

  // Which file the reference points into depends on the kind and flags, so the tests below pick
  // the meaning first and check the number against that file only.
  void CheckHeader(std::int64_t n) {
    const ModRecord& r = mod_[static_cast<std::size_t>(n)];
    const ModeHeader& h = r.header;
    if (!r.namesFit) Add(DatabaseFile::Mod, n, "name", "the name's length byte says more than the 40 characters its field holds");
    // Has to come before CheckKind, which would report the kind 0 of a table record as unknown.
    if (IsTableRecord(n)) {
      CheckTable(n);
      return;
    }
    CheckKind(n, "kind", h.kind);
    CheckSize(n, "size", h.sizeBits);
    if (HeaderReferencesSet(h)) {
      Report(DatabaseFile::Mod, n, "reference", SetProblem(h.reference));
    } else if (h.kind == KindAlias && !(h.baseKind == KindNamedNumber && (h.flags & ModeShownBySynonyms))) {
      Report(DatabaseFile::Mod, n, "reference", ModeProblem(h.reference, false));
      // Without a valid header there is no kind to compare, so a bad reference does not also bring
      // a base kind finding.
      if (IsHeader(h.reference)) {
        const std::uint8_t target = mod_[static_cast<std::size_t>(h.reference)].header.kind;
        if (target != h.baseKind)
          Add(DatabaseFile::Mod, n, "base-kind",
              "the base kind " + std::to_string(h.baseKind) + " is not the kind " + std::to_string(target) +
                  " of the mode it refers to (record " + std::to_string(h.reference) + ")");
      }
    } else if (h.kind == KindArray && h.baseKind == KindAlias) {
      Report(DatabaseFile::Mod, n, "reference", ModeProblem(h.reference, false));
    }
    if (h.kind == KindAlias || h.kind == KindArray) CheckKind(n, "base-kind", h.baseKind);
    // An element base kind of 0 is accepted here as not given.
    if (h.kind == KindArray && h.baseKind == KindAlias && h.elementBaseKind != 0) CheckKind(n, "element-base-kind", h.elementBaseKind);
    if (HeaderUsesSynonyms(h)) Report(DatabaseFile::Mod, n, "synonyms", SynonymProblem(h.synonymIndex));
    if (h.kind == KindArray) {
      CheckSize(n, "element-size", h.elementSizeBits);
      unsigned count = 1;
      // Multiplies the three extents in 16 bits. Bounds 0 to 9, 0 to 0 and 0 to 0 give 10 * 1 * 1
      // = 10, while two extents of 256 give 65536, which wraps to 0 and is reported. An upper
      // bound one below the lower also gives 0.
      for (int d = 0; d < 3; ++d) count = (count * ((DimensionHigh(h, d) - DimensionLow(h, d) + 1u) & 0xFFFFu)) & 0xFFFFu;
      if (count == 0) Add(DatabaseFile::Mod, n, "dimensions", "the bounds give no element (the count is 0 in 16 bits)");
    }
  }

  // Records 0 to 9 name the DSS1 tables: a mode, or -1 for an absent table.
  void CheckTable(std::int64_t n) {
    const ModeHeader& h = mod_[static_cast<std::size_t>(n)].header;
    std::string problem = ModeProblem(h.reference, true);
    // Only a reference that leads to a header may be used as an index below; -1 passes without a
    // finding.
    if (problem.empty() && h.reference != NoReference) {
      const std::uint8_t target = mod_[static_cast<std::size_t>(h.reference)].header.kind;
      if (n == Dss1ElementTable && target != KindStructure)
        problem = "the element table (record " + std::to_string(h.reference) + ") is not a structure, so every element is shown raw";
      if (n != Dss1ElementTable && target != KindSynonym)
        problem = "the names (record " + std::to_string(h.reference) + ") are not a synonym mode, so the values are shown bare";
    }
    Report(DatabaseFile::Mod, n, "reference", problem);
  }

  void CheckField(std::int64_t n) {
    const ModRecord& r = mod_[static_cast<std::size_t>(n)];
    const FieldRecord& f = r.field;
    if (!r.namesFit) Add(DatabaseFile::Mod, n, "name", "a name's length byte says more than the 40 characters its field holds");
    // Fields of the element table skip the kind, size and control checks. The type reference may
    // be -1 for the first field, for one without a control reference and for one flagged
    // FieldAlwaysPresent; any other value has to name a mode in every case.
    if (r.structure == elementTable_ && elementTable_ >= 0) {
      // An entry: passed over when it is the first field or has no control reference.
      const bool entry = n > r.structure + 1 && f.controlReference != NoReference && !(f.flags & FieldAlwaysPresent);
      Report(DatabaseFile::Mod, n, "type-reference", ModeProblem(f.typeReference, !entry));
      return;
    }
    CheckKind(n, "kind", f.kind);
    CheckSize(n, "size", f.sizeBits);
    // The set test goes first, because a .sem offset must not be checked as a record number. Of
    // the rest, a pointer may have -1, but an alias that is no pointer may not.
    if (FieldReferencesSet(f)) Report(DatabaseFile::Mod, n, "type-reference", SetProblem(f.typeReference));
    else if (f.kind == KindAlias || FieldIsPointer(f))
      Report(DatabaseFile::Mod, n, "type-reference", ModeProblem(f.typeReference, FieldIsPointer(f)));
    if (f.controlReference != NoReference) {
      // Existence comes first, since the next test indexes mod_ with the reference. The
      // controlling record has to be a field, but it is not compared with this field's own
      // structure.
      if (!InMod(f.controlReference))
        Add(DatabaseFile::Mod, n, "control", "record " + std::to_string(f.controlReference) + " does not exist");
      else if (mod_[static_cast<std::size_t>(f.controlReference)].topLevel)
        Add(DatabaseFile::Mod, n, "control",
            "record " + std::to_string(f.controlReference) + " is a mode, not a field whose value could control this one");
    }
  }

  // The record an alias stands for, or -1 when the record is no alias of a mode.
  std::int64_t AliasTarget(std::int64_t i) const {
    const ModRecord& r = mod_[static_cast<std::size_t>(i)];
    const ModeHeader& h = r.header;
    // Leaves out the aliases whose reference CheckHeader does not treat as a mode either. IsHeader
    // also makes sure that a returned value is a valid index.
    if (!r.topLevel || IsTableRecord(i) || h.kind != KindAlias || HeaderReferencesSet(h) ||
        (h.baseKind == KindNamedNumber && (h.flags & ModeShownBySynonyms)) || !IsHeader(h.reference))
      return -1;
    return h.reference;
  }

  // Each loop of aliases once, at its lowest record; every record is walked once.
  void CheckAliasLoops() {
    const auto count = static_cast<std::int64_t>(mod_.size());
    std::vector<std::int64_t> next(mod_.size()), walk(mod_.size(), -1);
    for (std::int64_t i = 0; i < count; ++i) next[static_cast<std::size_t>(i)] = AliasTarget(i);
    FindLoops(next, walk, [&](std::int64_t lowest, std::int64_t length) {
      Add(DatabaseFile::Mod, lowest, "reference",
          "the aliases from here lead back to this record (" + std::to_string(length) + " in the loop)");
    });
  }

  // Walks each chain of next (-1 ends one) once, colouring what it visited; a walk that meets
  // its own colour has found a loop.
  template <typename Report>
  static void FindLoops(const std::vector<std::int64_t>& next, std::vector<std::int64_t>& walk, Report&& report) {
    // walk must be as long as next and filled with -1. With next = {1, 2, 1}, the walk from 0
    // colours all three records 0 and comes back to record 1, so it reports lowest 1 and length 2.
    // The walks from 1 and 2 stop at once on the older colour.
    const auto count = static_cast<std::int64_t>(next.size());
    for (std::int64_t s = 0; s < count; ++s) {
      std::int64_t at = s;
      // The range test covers both the end of a chain and a link to a missing record, which the
      // synonym chains can hold.
      while (at >= 0 && at < count && walk[static_cast<std::size_t>(at)] == -1) {
        walk[static_cast<std::size_t>(at)] = s;
        at = next[static_cast<std::size_t>(at)];
      }
      // Another colour means the walk ran into an earlier one, whose loop, if it had one, has
      // already been reported.
      if (at < 0 || at >= count || walk[static_cast<std::size_t>(at)] != s) continue;
      std::int64_t lowest = at, length = 0, p = at;
      // The test stands at the end because p starts at the record that closes the loop; a record
      // that links to itself gives length 1.
      do {
        lowest = p < lowest ? p : lowest;
        ++length;
        p = next[static_cast<std::size_t>(p)];
      } while (p != at);
      report(lowest, length);
    }
  }

  // Serves .msg and .usb alike, where an entry's position is its number.
  void CheckIndex(DatabaseFile file, const std::string& bytes) {
    const std::size_t count = bytes.size() / IndexEntrySize;
    for (std::size_t n = 0; n < count; ++n) {
      const std::uint32_t e = DecodeIndexEntry(std::string_view(bytes).substr(n * IndexEntrySize));
      const auto number = static_cast<std::int64_t>(n);
      // The known special entries pass before the general test, which reports the rest of that
      // range, such as 0xFFFF0001.
      if (e == NoDescription || e == MbidChainEntry || e == Dss1Entry || e == NotShownEntry || e == NotShownEntry2)
        continue;
      if (IsSpecialEntry(e)) {
        Add(file, number, "entries", "0x" + Hex(e, 8) + " is no special entry the converter knows");
        continue;
      }
      // As a signed number, an entry from 0x80000000 up turns negative and is reported as a
      // missing record. The -1 allowed here does not occur, because NoDescription was passed over
      // above.
      Report(file, number, "entries", ModeProblem(static_cast<std::int32_t>(e), true));
    }
    if (bytes.size() % IndexEntrySize)
      TailFinding(file, static_cast<std::int64_t>(count),
                  "the file ends " + std::to_string(bytes.size() % IndexEntrySize) + " bytes into this entry");
  }

  void CheckMbids() {
    const std::size_t count = f_.bid.size() / MbidEntrySize;
    for (std::size_t n = 0; n < count; ++n) {
      const MbidIndexEntry e = DecodeMbidIndexEntry(std::string_view(f_.bid).substr(n * MbidEntrySize));
      const auto number = static_cast<std::int64_t>(n);
      // Kind 0 makes the reference an offset into .sem, any other kind a record of .mod. A
      // reference of -1 passes in both cases.
      if (e.kind == MbidSetElement) Report(DatabaseFile::Bid, number, "set", SetProblem(e.reference));
      else Report(DatabaseFile::Bid, number, "mode", ModeProblem(e.reference, true));
    }
    if (f_.bid.size() % MbidEntrySize)
      TailFinding(DatabaseFile::Bid, static_cast<std::int64_t>(count),
                  "the file ends " + std::to_string(f_.bid.size() % MbidEntrySize) + " bytes into this entry");
  }

  // Collects the links while checking them, then looks for loops over the whole file, so chains
  // that nothing refers to are covered too.
  void CheckSynonyms() {
    std::vector<std::int32_t> next(static_cast<std::size_t>(synonyms_));
    for (std::int64_t n = 0; n < synonyms_; ++n) {
      next[static_cast<std::size_t>(n)] =
          DecodeSynonymRecord(std::string_view(f_.syn).substr(static_cast<std::size_t>(n) * SynonymRecordSize)).next;
      Report(DatabaseFile::Syn, n, "next", SynonymProblem(next[static_cast<std::size_t>(n)]));
    }
    // Widened to 64 bits, the type FindLoops takes.
    std::vector<std::int64_t> links(next.begin(), next.end()), walk(next.size(), -1);
    FindLoops(links, walk, [&](std::int64_t lowest, std::int64_t length) {
      Add(DatabaseFile::Syn, lowest, "next",
          "the chain from here leads back to this record (" + std::to_string(length) + " in the loop)");
    });
    if (f_.syn.size() % SynonymRecordSize)
      TailFinding(DatabaseFile::Syn, synonyms_,
                  "the file ends " + std::to_string(f_.syn.size() % SynonymRecordSize) + " bytes into this record");
  }

  // Held by reference, so the files must outlive the Checker.
  const descbuild::DescriptionFiles& f_;
  // One entry per whole record, at its ModeIndex.
  std::vector<ModRecord> mod_;
  std::int64_t synonyms_ = 0;
  // The structure record that table record 2 names, or -1.
  std::int64_t elementTable_ = -1;
  std::vector<Finding> findings_;
};

}  // namespace

// The stable sort keeps findings on the same record in the order the checks made them. A cut end
// has the number after the last whole record, so it comes last within its file. A bad set
// descriptor is listed under the record or entry that refers to it, not under .sem.
std::vector<Finding> CheckDatabase(const descbuild::DescriptionFiles& files) {
  std::vector<Finding> found = Checker(files).Run();
  // By file in the order the files are listed, records in order within each.
  std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
    if (a.file != b.file) return static_cast<int>(a.file) < static_cast<int>(b.file);
    return a.number < b.number;
  });
  return found;
}

const char* FileExtension(DatabaseFile file) {
  switch (file) {
    case DatabaseFile::Msg: return ".msg";
    case DatabaseFile::Usb: return ".usb";
    case DatabaseFile::Bid: return ".bid";
    case DatabaseFile::Mod: return ".mod";
    case DatabaseFile::Sem: return ".sem";
    // Leaves the switch for the final return, so the function has a value on every path.
    case DatabaseFile::Syn: break;
  }
  return ".syn";
}

// An MBID is shown in hex, the other numbers in decimal. MBID 31 with a bad mode gives "BASE.bid:
// MBID 0x001F: mode: record 99 does not exist".
std::string FindingText(const std::string& base, const Finding& f) {
  std::string where;
  switch (f.file) {
    case DatabaseFile::Msg:
    case DatabaseFile::Usb: where = "entry " + std::to_string(f.number); break;
    case DatabaseFile::Bid: where = "MBID 0x" + Hex(static_cast<std::uint32_t>(f.number), 4); break;
    case DatabaseFile::Sem: where = "offset " + std::to_string(f.number); break;
    case DatabaseFile::Mod:
    case DatabaseFile::Syn: where = "record " + std::to_string(f.number); break;
  }
  std::string text = base + FileExtension(f.file) + ": " + where + ": ";
  // Findings about a cut end have no field, so that part is left out.
  if (!f.field.empty()) text += f.field + ": ";
  return text + f.message;
}

}  // namespace descdb
