/*
 * Tests the database check by comparing its findings, as lines of text, with the exact lines
 * expected. A small set of descriptions is built in memory, serialized to file bytes and checked,
 * first untouched and then with one fault put in per case. A fault goes either into the set before
 * serializing or into the bytes afterwards, the latter for damage such as a file cut short. The
 * expected lines take most record numbers from a second, unspoiled set, which works because
 * building it anew gives the same numbers. A sample database read from disk must have no findings
 * either.
 */
#include "descdb/database_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "descdb/database_builder.h"

namespace {

using namespace descdb;
using descbuild::DescriptionFiles;
using descbuild::DescriptionSet;

// A small sound database: every kind of reference the check follows, each pointing where it should.
struct Sound {
  // The members below hold what the Add calls returned, so that a case can spoil a record, and
  // name it in its expected line, without a fixed number.
  DescriptionSet set;
  std::int32_t structure = 0, field0 = 0, setField = 0, aliasField = 0, word = 0, alias = 0, named = 0, array = 0;
  // A byte offset into the set element file, unlike the record numbers above.
  std::int32_t colours = 0;

  Sound() {
    // Comes before any mode is added: the element table case expects its finding at record 2, a
    // number written out and not computed, so modes added earlier could shift it.
    set.ReserveDss1Tables();
    colours = set.AddSetElements({"RED", "GREEN"});
    // Gives two synonym records, the first leading to the second. The loop case points the second
    // back at record 0, hence its "2 in the loop".
    const std::int32_t chain = set.AddSynonymChain({{1, "ONE"}, {2, "TWO"}});
    // Added before the field, the alias and the userbuffer entry that refer to it, since they need
    // its record number.
    word = set.AddMode({.modeId = 1, .sizeBits = 16, .name = "WORD", .kind = KindWord});
    // Its three fields are added right after it and fill its 32 bits: 8 + 8 + 16, the last one
    // starting at byte 2.
    structure = set.AddMode({.modeId = 2, .sizeBits = 32, .name = "S", .kind = KindStructure});
    field0 = set.AddField({.modeId = 2, .name = "tag", .sizeBits = 8, .typeName = "", .kind = KindNumber});
    // For a set element the type reference is the offset of the names, not a record of the mode
    // file.
    setField = set.AddField({.modeId = 2, .name = "colour", .sizeBits = 8, .byteOffset = 1, .typeName = "", .typeReference = colours,
                             .kind = KindSetElement});
    // Holds two references at once, the mode it is decoded as and the field whose value controls
    // it, so several cases spoil just this record.
    aliasField = set.AddField({.modeId = 2, .name = "w", .sizeBits = 16, .byteOffset = 2, .typeName = "", .typeReference = word,
                               .kind = KindAlias, .controlReference = field0, .discriminator = 1});
    // The base kind has to repeat the kind of the mode referred to; the base kind case puts
    // KindNumber here and gets 2 reported against the word's 4.
    alias = set.AddMode({.modeId = 3, .name = "A", .reference = word, .kind = KindAlias, .baseKind = KindWord});
    named = set.AddMode({.modeId = 4, .sizeBits = 8, .name = "N", .kind = KindSynonym, .synonymIndex = chain});
    // The bounds case changes these bounds to 3 and 2, which gives 2 - 3 + 1 = 0 elements.
    array = set.AddMode({.modeId = 5, .name = "", .kind = KindArray, .baseKind = KindNumber, .dim1High = 3, .elementSizeBits = 8});
    set.SetMessageEntry(1, static_cast<std::uint32_t>(structure));
    // A special value in place of a record number, which the check must accept; the case with
    // 0xFFFF0001 covers one it does not know.
    set.SetMessageEntry(2, Dss1Entry);
    set.SetUserbufferEntry(1, static_cast<std::uint32_t>(word));
    // Shares its names with the colour field, so cutting the last byte of the set element file
    // gives two findings, one under this MBID and one under that field.
    set.SetMbidEntry(0x30, {MbidSetElement, colours});
    set.SetMbidEntry(0x31, {MbidMode, structure});
  }
};

// Keeps the order in which the check returns its findings, so comparing the result also tests
// their order and number.
std::vector<std::string> Texts(const DescriptionFiles& files) {
  std::vector<std::string> texts;
  for (const Finding& f : CheckDatabase(files)) texts.push_back(FindingText("DB", f));
  return texts;
}

// The ground for the fault cases: as the untouched set yields no line, whatever a case reports
// comes from its own fault.
TEST(DatabaseCheck, ASoundDatabaseHasNoFindings) {
  EXPECT_EQ(Texts(descbuild::SerializeDescriptionSet(Sound().set)), std::vector<std::string>{});
}

// Decodes the record, lets the caller change it and encodes it back, so what the caller leaves
// alone keeps its decoded value. The record must exist and be a mode header, as neither is tested
// here.
void SetHeader(DescriptionSet& s, std::int32_t record, const std::function<void(ModeHeader&)>& change) {
  ModeHeader h;
  DecodeModeHeader(s.modRecords[static_cast<std::size_t>(record)], h);
  change(h);
  s.modRecords[static_cast<std::size_t>(record)] = EncodeModeHeader(h);
}

// The same round trip for a structure's field, which has a record layout of its own; the caller
// picks the helper that fits the record.
void SetField(DescriptionSet& s, std::int32_t record, const std::function<void(FieldRecord&)>& change) {
  FieldRecord f;
  DecodeFieldRecord(s.modRecords[static_cast<std::size_t>(record)], f);
  change(f);
  s.modRecords[static_cast<std::size_t>(record)] = EncodeFieldRecord(f);
}

// One fault each, and the one line that names it.
TEST(DatabaseCheck, EachFaultIsReportedOnceWhereItIs) {
  struct Case {
    const char* what;
    // Works on the set, before serializing; null where only the bytes are changed.
    std::function<void(Sound&)> spoil;
    std::function<void(DescriptionFiles&)> cut;   // on the bytes, after serializing
    std::string expected;                         // the whole line
    std::string also = {};                        // a second line, where two records hold the fault
  };
  auto R = [](std::int32_t n) { return std::to_string(n); };
  // Serves only for record numbers and is never spoiled. Lambdas in the table capture it by
  // reference, so it has to be declared before the table and outlive it.
  Sound sound;
  // Most faults change a single value, so that no other check has anything to report. Where a
  // second value would then disagree, it is changed too, as with the base kinds of the looping
  // aliases.
  const Case cases[] = {
      {"type reference to no record", [](Sound& s) { SetField(s.set, s.aliasField, [](FieldRecord& f) { f.typeReference = 999; }); },
       nullptr, "DB.mod: record " + R(sound.aliasField) + ": type-reference: record 999 does not exist"},
      {"type reference left out", [](Sound& s) { SetField(s.set, s.aliasField, [](FieldRecord& f) { f.typeReference = -1; }); },
       nullptr, "DB.mod: record " + R(sound.aliasField) + ": type-reference: it refers to no record (-1), so nothing is decoded"},
      {"type reference to a field",
       [](Sound& s) { SetField(s.set, s.aliasField, [&](FieldRecord& f) { f.typeReference = s.field0; }); }, nullptr,
       "DB.mod: record " + R(sound.aliasField) + ": type-reference: record " + R(sound.field0) +
           " is a field of a structure, not a mode"},
      {"alias of another kind than it says",
       [](Sound& s) { SetHeader(s.set, s.alias, [](ModeHeader& h) { h.baseKind = KindNumber; }); }, nullptr,
       "DB.mod: record " + R(sound.alias) + ": base-kind: the base kind 2 is not the kind 4 of the mode it refers to (record " +
           R(sound.word) + ")"},
      {"control reference to a mode",
       [](Sound& s) { SetField(s.set, s.aliasField, [&](FieldRecord& f) { f.controlReference = s.word; }); }, nullptr,
       "DB.mod: record " + R(sound.aliasField) + ": control: record " + R(sound.word) +
           " is a mode, not a field whose value could control this one"},
      {"message entry to no record", [](Sound& s) { s.set.SetMessageEntry(1, 999); }, nullptr,
       "DB.msg: entry 1: entries: record 999 does not exist"},
      {"userbuffer entry to a field", [](Sound& s) { s.set.SetUserbufferEntry(1, static_cast<std::uint32_t>(s.field0)); },
       nullptr, "DB.usb: entry 1: entries: record " + R(sound.field0) + " is a field of a structure, not a mode"},
      {"special entry of no meaning", [](Sound& s) { s.set.SetMessageEntry(3, 0xFFFF0001u); }, nullptr,
       "DB.msg: entry 3: entries: 0xFFFF0001 is no special entry the converter knows"},
      {"MBID set outside its file", [](Sound& s) { s.set.SetMbidEntry(0x30, {MbidSetElement, 500}); }, nullptr,
       "DB.bid: MBID 0x0030: set: offset 500 is outside the set element file (14 bytes)"},
      {"MBID mode to no record", [](Sound& s) { s.set.SetMbidEntry(0x31, {MbidMode, 999}); }, nullptr,
       "DB.bid: MBID 0x0031: mode: record 999 does not exist"},
      {"set names past the end of the file", nullptr, [](DescriptionFiles& f) { f.sem.resize(f.sem.size() - 1); },
       "DB.bid: MBID 0x0030: set: the names of the set element descriptor at offset 0 run past the end of its file",
       "DB.mod: record " + R(sound.setField) +
           ": type-reference: the names of the set element descriptor at offset 0 run past the end of its file"},
      {"synonym index outside the file",
       [](Sound& s) { SetHeader(s.set, s.named, [](ModeHeader& h) { h.synonymIndex = 9; }); }, nullptr,
       "DB.mod: record " + R(sound.named) + ": synonyms: synonym record 9 does not exist (the file has 2)"},
      {"synonym chain outside the file", nullptr, [](DescriptionFiles& f) { f.syn[synonym_at::Next] = 7; },
       "DB.syn: record 0: next: synonym record 7 does not exist (the file has 2)"},
      {"synonym chain that loops", nullptr,
       [](DescriptionFiles& f) { f.syn[SynonymRecordSize + synonym_at::Next] = 0, f.syn[SynonymRecordSize + synonym_at::Next + 1] = 0,
                                 f.syn[SynonymRecordSize + synonym_at::Next + 2] = 0, f.syn[SynonymRecordSize + synonym_at::Next + 3] = 0; },
       "DB.syn: record 0: next: the chain from here leads back to this record (2 in the loop)"},
      {"aliases that loop",
       [](Sound& s) {
         // Added first because its record number is needed to close the loop: A refers to B and B
         // to A.
         const std::int32_t other =
             s.set.AddMode({.modeId = 9, .name = "B", .reference = s.alias, .kind = KindAlias, .baseKind = KindAlias});
         // A now refers to an alias and no longer to the word, so its base kind must follow, or a
         // base-kind finding would join the one about the loop.
         SetHeader(s.set, s.alias, [&](ModeHeader& h) { h.reference = other, h.baseKind = KindAlias; });
       },
       nullptr, "DB.mod: record " + R(sound.alias) + ": reference: the aliases from here lead back to this record (2 in the loop)"},
      {"name longer than its field", nullptr,
       [&](DescriptionFiles& f) { f.mod[static_cast<std::size_t>(sound.word) * ModeRecordSize + header_at::Name] = 41; },
       "DB.mod: record " + R(sound.word) + ": name: the name's length byte says more than the 40 characters its field holds"},
      {"bounds that give no element",
       [](Sound& s) { SetHeader(s.set, s.array, [](ModeHeader& h) { h.dim1Low = 3, h.dim1High = 2; }); }, nullptr,
       "DB.mod: record " + R(sound.array) + ": dimensions: the bounds give no element (the count is 0 in 16 bits)"},
      {"kind without a meaning", [](Sound& s) { SetHeader(s.set, s.named, [](ModeHeader& h) { h.kind = 5; }); }, nullptr,
       "DB.mod: record " + R(sound.named) + ": kind: kind 5 is no kind the decoders know (it shows as UNDEFINED)"},
      {"negative size", [](Sound& s) { SetField(s.set, s.field0, [](FieldRecord& f) { f.sizeBits = -8; }); }, nullptr,
       "DB.mod: record " + R(sound.field0) + ": size: a size of -8 bits is negative"},
      {"structure cut by the end of the file",
       [](Sound& s) { s.set.modRecords.resize(static_cast<std::size_t>(s.aliasField) + 1); },
       [](DescriptionFiles& f) { f.mod.resize(f.mod.size() - 9); },
       "DB.mod: record " + R(sound.aliasField) + ": the fields of the structure at record " + R(sound.structure) +
           " run past the end of the file (100 bytes of a record)"},
      {"element table that is no structure", [](Sound& s) { s.set.SetDss1Table(Dss1ElementTable, s.word); }, nullptr,
       "DB.mod: record 2: reference: the element table (record " + R(sound.word) +
           ") is not a structure, so every element is shown raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new set for each case, so that no fault carries over into the next.
    Sound s;
    // A null entry in the table makes an empty function, and calling that would throw.
    if (c.spoil) c.spoil(s);
    DescriptionFiles files = descbuild::SerializeDescriptionSet(s.set);
    // The cut structure needs both steps: the set is shortened until the aliased field is its last
    // record, then 9 bytes are taken off the file, leaving 100 of that record.
    if (c.cut) c.cut(files);
    std::vector<std::string> expected{c.expected};
    if (!c.also.empty()) expected.push_back(c.also);
    // The whole list is compared, so an additional finding fails the case just as a missing one
    // does.
    EXPECT_EQ(Texts(files), expected);
  }
}

// Read in binary so that no byte is translated; a file that cannot be opened comes back as an
// empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DatabaseCheck, TheSampleIsClean) {
  // The macro is a string literal joined to the rest at compile time, so the samples folder is
  // looked for beside the binary folder.
  const std::string base = QUILLET_BIN_DIR "/../samples/SAMPLE";
  DescriptionFiles f;
  f.msg = FileBytes(base + ".msg");
  f.usb = FileBytes(base + ".usb");
  f.bid = FileBytes(base + ".bid");
  f.mod = FileBytes(base + ".mod");
  f.sem = FileBytes(base + ".sem");
  f.syn = FileBytes(base + ".syn");
  // A missing file reads as empty, so this stops the test before an absent mode file is put
  // through the check.
  ASSERT_FALSE(f.mod.empty());
  EXPECT_EQ(Texts(f), std::vector<std::string>{});
}

}  // namespace
