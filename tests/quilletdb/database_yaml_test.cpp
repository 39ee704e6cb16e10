#include <gtest/gtest.h>

#include <random>

#include "descdb/database_check.h"
#include "quilletdb/database_compile.h"
#include "quilletdb/database_decompile.h"
#include "descdb/database_builder.h"
#include "support/test_support.h"

namespace {

using namespace descbuild;
using quilletdb::CompileDatabase;
using quilletdb::CompileProblem;
using quilletdb::DatabaseImage;
using quilletdb::DecompileDatabase;

// Without name files the serialized name parts are emptied as well as the flags left false, since
// the serializer works from the set alone and knows nothing of this choice.
DatabaseImage ImageOf(const DescriptionSet& set, bool nameFiles = true) {
  DatabaseImage image;
  image.files = SerializeDescriptionSet(set);
  image.hasVmiNames = image.hasBidNames = nameFiles;
  if (nameFiles) {
    image.vmiFile = "VMI.NAM";
    image.bidFile = "BID.NAM";
  } else {
    image.files.vmiNames.clear();
    image.files.bidNames.clear();
  }
  return image;
}

// The files are compared one by one, so a failure tells which of them changed.
void ExpectSameFiles(const DatabaseImage& a, const DatabaseImage& b) {
  EXPECT_EQ(a.files.ver, b.files.ver);
  EXPECT_EQ(a.files.msg, b.files.msg);
  EXPECT_EQ(a.files.bid, b.files.bid);
  EXPECT_EQ(a.files.mod, b.files.mod);
  EXPECT_EQ(a.files.sem, b.files.sem);
  EXPECT_EQ(a.files.syn, b.files.syn);
  EXPECT_EQ(a.files.usb, b.files.usb);
  EXPECT_EQ(a.files.vmiNames, b.files.vmiNames);
  EXPECT_EQ(a.files.bidNames, b.files.bidNames);
  EXPECT_EQ(a.hasVmiNames, b.hasVmiNames);
  EXPECT_EQ(a.vmiFile, b.vmiFile);
  EXPECT_EQ(a.bidFile, b.bidFile);
}

// Decompiles, compiles the document and checks every byte came back; returns the document.
std::string ExpectRoundTrip(const DatabaseImage& image) {
  // The document is built from the image alone, so whatever it fails to express is missing from
  // the compiled copy and shows up in the comparison.
  std::string document = DecompileDatabase(image);
  DatabaseImage back;
  CompileProblem problem;
  EXPECT_TRUE(CompileDatabase(document, back, problem))
      << "line " << problem.line << ": " << problem.field << ": " << problem.message << "\n" << document;
  ExpectSameFiles(image, back);
  // The compiled image must give the same text again, so equal files have one document and nothing
  // in it depends on how the image was made.
  EXPECT_EQ(DecompileDatabase(back), document);
  return document;
}

// A database with one of everything the readable form names.
DescriptionSet RichSet() {
  // The order of the calls fixes the record numbers that the tests below use: 0 MSGTYPES, 1 SETUP,
  // 2 and 3 its fields, 4 NAMED, 5 the array, 6 the name of forty N, 7 the record of kind 5, 8 the
  // second mode with id 5. A record added in between shifts the byte offsets in the damage cases,
  // so add new ones at the end.
  DescriptionSet s;
  s.AddMode({.modeId = 0, .name = "MSGTYPES", .reference = 4, .kind = descdb::KindAlias, .baseKind = descdb::KindSynonym});
  // The first set starts at offset 0, which is why references to it appear as 0 with its names in
  // the comment.
  std::int32_t colours = s.AddSetElements({"RED", "GREEN", "BLUE"});
  s.AddSetElements({});
  std::int32_t setup = s.AddMode({.modeId = 5, .sizeBits = 32, .name = "SETUP", .kind = descdb::KindStructure});
  s.AddField({.modeId = 5, .name = "Length", .sizeBits = 8, .typeName = "BYTE", .kind = descdb::KindNumber});
  // Uses the field's less common parts at once: a bit offset, a control reference to the Length
  // field (setup + 1 = 2), a discriminator, and a flag bit 0x0100 that has no name and is printed
  // as a number beside the named ones.
  s.AddField({.modeId = 5, .name = "Colour", .sizeBits = 2, .byteOffset = 1, .bitOffset = 3, .typeName = "COLOUR",
              .typeReference = colours, .kind = descdb::KindSetElement, .orderSelector = descdb::OrderFixed, .controlReference = setup + 1,
              .discriminator = 0x1234, .flags = FieldAlwaysPresent | FieldLittleEndian | 0x0100});
  // Covers the edges of a synonym: a leading blank, the largest 16-bit value and a name that fills
  // all 40 characters. The blank is why the expected comment has two spaces before REL.
  std::int32_t chain = s.AddSynonymChain({{1, "SETUP"}, {0x1A, " REL"}, {0xFFFF, std::string(40, 'X')}});
  s.AddMode({.modeId = 6, .sizeBits = 8, .name = "NAMED", .kind = descdb::KindSynonym, .synonymIndex = chain});
  // An array without a name, with only some bounds set and the flag bit 0x8000 beside the named
  // one.
  s.AddMode({.modeId = 7, .name = "", .reference = setup, .kind = descdb::KindArray, .baseKind = descdb::KindAlias, .orderSelector = 9, .dim1Low = 1,
             .dim1High = 4, .dim3High = 2, .elementSizeBits = 32, .flags = ModeLittleEndian | 0x8000});
  // The largest positive 32-bit size and a name without padding, the longest that a record holds.
  s.AddMode({.modeId = 8, .sizeBits = 0x7FFFFFFF, .name = std::string(40, 'N'), .reference = colours, .kind = descdb::KindAlias, .baseKind = descdb::KindSetElement});
  s.AddMode({.modeId = 9, .sizeBits = 16, .name = "", .kind = 5});
  s.AddMode({.modeId = 5, .sizeBits = 16, .name = "", .kind = descdb::KindWord});   // a structure's id again, but not right after it
  s.SetMessageEntry(1, static_cast<std::uint32_t>(setup));
  s.SetMessageEntry(2, Dss1Entry);
  s.SetMessageEntry(3, MbidChainEntry);
  s.SetMessageEntry(4, NotShownEntry);
  s.SetMessageEntry(5, NotShownEntry2);
  // Going from 5 to 9 leaves entries 6 to 8 unset; the case of a special but unnamed entry writes
  // into number 6.
  s.SetMessageEntry(9, NoDescription);
  s.SetUserbufferEntry(2, static_cast<std::uint32_t>(setup));
  // The reference is read by kind: a set entry gives an offset into the set file, a mode entry a
  // record number.
  s.SetMbidEntry(1, {descdb::MbidSetElement, colours});
  s.SetMbidEntry(2, {descdb::MbidMode, setup});
  s.SetMbidEntry(3, {7, -1});
  // Names here fill 25 characters. The blanks that pad this one are kept in the document, which
  // therefore has to quote it.
  s.SetVmiName(2, "VMI TWO");
  s.SetBidName(0, "  LEADING BLANKS");
  return s;
}

TEST(DatabaseYaml, EveryPartOfAGeneratedDatabaseComesBackByteForByte) {
  DescriptionSet s = RichSet();
  // Two lines, each ended by CR LF, become two items of a list. A version file that does not have
  // this form is kept as one quoted string, as a case below shows.
  s.version = "VERSION = VERSION 2.1\r\n; comment\r\n";
  std::string document = ExpectRoundTrip(ImageOf(s));
  // Named, not numbered, where the form has names.
  for (const char* shown : {"kind: structure", "kind: set-element", "dss1", "mbid-chain", "not-shown", "not-shown-fffb",
                            "flags: [always-present, little-endian, 0x0100]", "elements: [RED, GREEN, BLUE]",
                            "name: SETUP", "\"VMI TWO                  \"", "- VERSION = VERSION 2.1",
                            "record: 7\n    raw:",   // kind 5 is no kind: only its bytes can say it
                            "1: {mode: 1}  # SETUP", "type-reference: 0  # RED, GREEN, BLUE", "synonyms: 0  # SETUP,  REL, XXX"})
    EXPECT_NE(document.find(shown), std::string::npos) << shown << "\n" << document;
}

// Bytes that no field holds, records that fit no layout, and cut files are kept as bytes.
TEST(DatabaseYaml, BytesOutsideTheFieldsSurvive) {
  struct Case {
    // Most cases change bytes of the finished image. Those that add to the set must build the
    // image again, because the one passed in was made before the change.
    const char* name;
    void (*spoil)(DescriptionSet&, DatabaseImage&);
    const char* shown;
  };
  // Offsets are record number times record size plus the byte within the record: 109 bytes for a
  // mode or field, 87 for a synonym, 5 for an mbid entry, 4 for a message entry. A key under
  // "unused" is where the run of unused bytes begins, not the byte changed. In SETUP the name
  // takes bytes 7 to 11, so a change at 14 is shown under 12.
  const Case cases[] = {
      {"unused header bytes", [](DescriptionSet&, DatabaseImage& i) { i.files.mod[1 * 109 + 55] = 1; }, "unused: {55:"},
      {"name padding", [](DescriptionSet&, DatabaseImage& i) { i.files.mod[1 * 109 + 6 + 1 + 5 + 2] = 'Z'; }, "unused: {12:"},
      {"field unused bytes", [](DescriptionSet&, DatabaseImage& i) { i.files.mod[2 * 109 + 2] = 9; }, "unused: {2:"},
      {"type name padding", [](DescriptionSet&, DatabaseImage& i) { i.files.mod[2 * 109 + 94] = 9; }, "unused: {59:"},
      {"name length beyond 40", [](DescriptionSet&, DatabaseImage& i) { i.files.mod[6 * 109 + 6] = 41; }, "raw:"},
      {"field name length beyond 40", [](DescriptionSet&, DatabaseImage& i) { i.files.mod[2 * 109 + 54] = char(200); },
       "raw:"},
      {"dangling mode reference", [](DescriptionSet&, DatabaseImage& i) { i.files.mod[5 * 109 + 47] = 99; }, "raw:"},
      {"dangling set reference", [](DescriptionSet&, DatabaseImage& i) { i.files.mod[6 * 109 + 47] = 99; }, "raw:"},
      {"reference into a field", [](DescriptionSet&, DatabaseImage& i) { i.files.mod[5 * 109 + 47] = 2; }, "raw:"},
      {"structure header that fits no layout",
       [](DescriptionSet&, DatabaseImage& i) { i.files.mod[1 * 109 + 6] = char(255); }, "record: 1\n    raw:"},
      {"cut mode file", [](DescriptionSet&, DatabaseImage& i) { i.files.mod += "ABC"; }, "modes-tail: 41 42 43"},
      {"cut synonym file", [](DescriptionSet&, DatabaseImage& i) { i.files.syn += "A"; }, "synonyms-tail: 41"},
      {"cut index files",
       [](DescriptionSet&, DatabaseImage& i) {
         // Every index file gets fewer bytes than one entry needs, so the remainder can only be
         // kept as a tail. The fragment looked for is the tail of the userbuffer file.
         i.files.msg += "\x01";
         i.files.usb += "\x01\x02\x03";
         i.files.bid += "\x01\x02";
       },
       "tail: 01 02 03"},
      {"cut name files", [](DescriptionSet&, DatabaseImage& i) { i.files.vmiNames += "AB"; }, "tail: 41 42"},
      {"synonym unused bytes", [](DescriptionSet&, DatabaseImage& i) { i.files.syn[87 + 80] = 1; }, "unused: {40:"},
      {"synonym padded with NULs", [](DescriptionSet&, DatabaseImage& i) { i.files.syn[20] = 0; }, "\\x00"},
      {"dangling synonym chain", [](DescriptionSet&, DatabaseImage& i) { i.files.syn[83] = 50; }, "raw:"},
      {"set region no descriptor covers", [](DescriptionSet&, DatabaseImage& i) { i.files.sem += std::string("\x05\x00\xFF", 3); },
       "raw: 05 00 FF"},
      {"set names that do not fill their block", [](DescriptionSet&, DatabaseImage& i) { i.files.sem[2] = 30; }, "raw:"},
      {"reference into the middle of a set",
       [](DescriptionSet&, DatabaseImage& i) { i.files.bid[5 + 1] = 5; }, "offset: 5"},
      {"index entry special but unnamed", [](DescriptionSet&, DatabaseImage& i) { i.files.msg[4 * 6] = 5; },
       "{raw: 0xFFFFFF05}"},
      {"odd version file", [](DescriptionSet&, DatabaseImage& i) { i.files.ver = "VERSION = VERSION 2\n\r\x1A"; },
       "version: \""},
      {"texts that YAML would read as something else",
       [](DescriptionSet& s, DatabaseImage& i) {
         // Texts that plain YAML would take for null, a boolean, a number or a piece of syntax, or
         // whose blanks it would strip. Each must come back as the same characters, so the writer
         // has to quote where needed.
         s.AddSetElements({"~", "null", "Null", "NULL", "", "yes", "123", "0x10", "- x", "a: b", "#c", "[d]", "{e}",
                           "'f", "\"g", "@h", "`i", "  j  ", "k\tl", "*m", "&n", "!o", "%p", "|q", ">r", "?", ",", "-",
                           ":", "a #b", "x\\y", "---", "..."});
         // A name file takes the same care as a set: an unquoted tilde would be read as null.
         s.SetVmiName(3, "~");
         i = ImageOf(s);
       },
       "elements:"},
      {"name file names with control bytes",
       [](DescriptionSet&, DatabaseImage& i) {
         // Control characters in the file names must be escaped; a bare CR would end the line in
         // the document.
         i.vmiFile = "VMI NAMES\r";
         i.bidFile = "BID\tNAMES\x01";
       },
       "file: \"VMI NAMES\\r\""},
      {"a line break in a name told in a comment",
       [](DescriptionSet&, DatabaseImage& i) { i.files.mod[4 * 109 + 8] = '\n'; }, "reference: 4  # N MED"},
      {"every byte value as text",
       [](DescriptionSet& s, DatabaseImage& i) {
         // The 256 byte values are split into two names of 128, ASCII in the first and the upper
         // half of the code page in the second.
         std::string all;
         for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
         s.AddSetElements({all.substr(0, 128), all.substr(128)});
         i = ImageOf(s);
       },
       "elements:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The set and the image are made afresh for each case, so no damage carries over to the next.
    DescriptionSet s = RichSet();
    DatabaseImage image = ImageOf(s);
    c.spoil(s, image);
    std::string document = ExpectRoundTrip(image);
    EXPECT_NE(document.find(c.shown), std::string::npos) << document;
  }
}

// The bundled sample is kept as a document with comments; it compiles and comes back.
TEST(DatabaseYaml, TheSampleDocumentCompilesAndComesBack) {
  // The sample's own text is not compared, since its comments have no place in the files. Only the
  // image compiled from it goes through the round trip.
  const std::string document = testsupport::ReadFileBytes(QUILLET_SOURCE_DIR "/samples/sample_database.yaml");
  DatabaseImage image;
  CompileProblem problem;
  ASSERT_TRUE(CompileDatabase(document, image, problem)) << problem.line << " " << problem.field << " " << problem.message;
  EXPECT_EQ(image.vmiFile, "SAMPLE.VMI");
  EXPECT_EQ(image.bidFile, "SAMPLE.BNM");
  EXPECT_FALSE(image.files.mod.empty());
  ExpectRoundTrip(image);
}

TEST(DatabaseYaml, EmptyDatabaseAndNoNameFiles) {
  // A default image has no name files, so the document must leave out their section instead of
  // writing an empty one, which would compile to a file that is there.
  DatabaseImage image;
  std::string document = ExpectRoundTrip(image);
  EXPECT_EQ(document.find("vmi-names"), std::string::npos);
}

// Databases of random bytes and random records: whatever the files hold comes back.
TEST(DatabaseYaml, RandomDatabasesComeBack) {
  // The seed in the trace names the failing database, so one run can be repeated alone.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Gives 0 to n - 1. n must be positive, as the remainder by zero is undefined.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto bytes = [&](std::size_t n) {
      std::string b;
      for (std::size_t i = 0; i < n; ++i) b += static_cast<char>(pick(256));
      return b;
    };
    // The length runs from 0 to most, both included, so text(40) can be empty or fill a name field
    // completely.
    auto text = [&](std::size_t most) { return bytes(static_cast<std::size_t>(pick(static_cast<int>(most) + 1))); };
    DescriptionSet s;
    std::vector<std::int32_t> sets;
    // The start value is drawn once, so there are 0 to 4 rounds. One in four adds loose bytes to
    // the set file without noting an offset, which leaves regions that no known set covers.
    for (int i = pick(5); i > 0; --i) {
      if (pick(4) == 0) {
        s.sem += bytes(static_cast<std::size_t>(pick(9)));
        continue;
      }
      std::vector<std::string> names;
      for (int n = pick(6); n > 0; --n) names.push_back(text(12));
      sets.push_back(s.AddSetElements(names));
    }
    const int synonyms = pick(6);
    for (int i = 0; i < synonyms; ++i) {
      // The next record is drawn from -1 to synonyms - 1: with three records, -1 to 2. Chains may
      // therefore end, join or loop, even back to the same record, and must still come back
      // unchanged. One record in five is plain random bytes.
      if (pick(5) == 0) s.synRecords.push_back(bytes(87));
      else s.synRecords.push_back(EncodeSynonymRecord({text(40), static_cast<std::uint16_t>(rng()), pick(synonyms + 1) - 1}));
    }
    const int records = 1 + pick(12);
    // One reference in three is any 32-bit value, mostly far outside the file. The others lie
    // between -1 and the last record planned, and may land on a field or a raw record.
    auto ref = [&]() { return pick(3) == 0 ? static_cast<std::int32_t>(rng()) : pick(records + 1) - 1; };
    // Prefers the start of a set that was really added, but falls back on ref when there is none
    // and in one case of three, so that offsets which match no set are tried too.
    auto setRef = [&]() { return sets.empty() || pick(3) == 0 ? ref() : sets[static_cast<std::size_t>(pick(static_cast<int>(sets.size())))]; };
    for (int i = 0; i < records; ++i) {
      // Half of the draws, 2 and 3, make a structure; one in four is a raw record and one in four
      // a single mode.
      switch (pick(4)) {
        case 0:
          s.AddRawModeRecord(bytes(109));
          break;
        case 1: {
          auto kind = static_cast<std::uint8_t>(pick(17));
          // With only four ids, a mode often follows a structure of the same id and so looks like
          // one of its fields. Kind 8 gets its reference from setRef, the other kinds from ref.
          s.AddMode({.modeId = static_cast<std::uint16_t>(pick(4)), .sizeBits = static_cast<std::int32_t>(rng()),
                     .name = text(40), .reference = kind == 8 ? setRef() : ref(), .kind = kind,
                     .baseKind = static_cast<std::uint8_t>(pick(16)), .synonymIndex = pick(synonyms + 1) - 1,
                     .dim1High = static_cast<std::uint16_t>(pick(9)), .flags = static_cast<std::uint16_t>(rng())});
          break;
        }
        default: {
          auto id = static_cast<std::uint16_t>(pick(4));
          s.AddMode({.modeId = id, .name = text(40), .kind = descdb::KindStructure});
          // Each field is a record too, so the loop moves the outer counter on and stops at the
          // planned number. With 5 records and a structure at 3, one field at most is added.
          for (int f = pick(4); f > 0 && i + 1 < records; --f, ++i) {
            auto kind = static_cast<std::uint8_t>(pick(17));
            s.AddField({.modeId = id, .name = text(40), .sizeBits = pick(33), .typeName = text(40),
                        .typeReference = kind == 8 ? setRef() : ref(), .kind = kind,
                        .controlReference = pick(2) ? -1 : ref(), .flags = static_cast<std::uint16_t>(pick(256))});
          }
        }
      }
      // Changes one byte from 55 to 108 in the newest record, the range up to its last byte. This
      // may hit padding, a length byte or a value.
      if (pick(6) == 0) s.modRecords.back()[static_cast<std::size_t>(55 + pick(54))] = static_cast<char>(pick(256));
    }
    // Half of the entries take a value from 0xFFFFFFF0 to 0xFFFFFFFF, where the special entries
    // lie, with or without a name. The others are references; -1 becomes 0xFFFFFFFF in the cast.
    for (int i = pick(8); i > 0; --i) s.SetMessageEntry(static_cast<std::uint16_t>(pick(20)), pick(2) ? 0xFFFFFFF0u + static_cast<std::uint32_t>(pick(16)) : static_cast<std::uint32_t>(ref()));
    for (int i = pick(4); i > 0; --i) s.SetUserbufferEntry(static_cast<std::uint16_t>(pick(20)), static_cast<std::uint32_t>(ref()));
    for (int i = pick(6); i > 0; --i) s.SetMbidEntry(static_cast<std::uint16_t>(pick(20)), {static_cast<std::uint8_t>(pick(3)), pick(2) ? setRef() : ref()});
    for (int i = pick(4); i > 0; --i) s.SetVmiName(static_cast<std::uint16_t>(pick(10)), text(25));
    if (pick(2)) s.version = text(30);
    // Half of the images drop their name files, and with them the names set just before.
    DatabaseImage image = ImageOf(s, pick(2) == 0);
    // At most 108 bytes, one short of a record, and at most 3 for the message file, one short of
    // an entry, so the addition is a cut record and never a whole one.
    if (pick(3) == 0) image.files.mod += bytes(static_cast<std::size_t>(pick(109)));
    if (pick(3) == 0) image.files.msg += bytes(static_cast<std::size_t>(pick(4)));
    ExpectRoundTrip(image);
  }
}

// A refused document names the line and the field, and gives no files.
TEST(DatabaseYaml, RefusedDocuments) {
  struct Case {
    const char* document;
    int line;
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {"version: [V]\nmodes:\n  - mode-id: 1\n    kind: strcture\n", 4, "modes[0].kind", "unknown kind 'strcture'"},
      {"version: [V]\nmodes:\n  - mode-id: 0x10000\n    kind: word\n", 3, "modes[0].mode-id", "out of range"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: word, size: 2147483648}\n", 3, "modes[0].size", "out of range"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: alias, reference: 3}\n", 3, "modes[0].reference",
       "mode record 3 does not exist"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: set-element, reference: 2}\nsets:\n  - elements: [A]\n", 3,
       "modes[0].reference", "no set element entry starts at offset 2"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: synonym, synonyms: 1}\nsynonyms:\n  - {value: 1, name: A}\n", 3,
       "modes[0].synonyms", "synonym record 1 does not exist"},
      {"version: [V]\nsynonyms:\n  - {value: 1, name: A, next: 7}\n", 3, "synonyms[0].next", "does not exist"},
      {"version: [V]\nmodes:\n  - mode-id: 1\n    kind: structure\n    fields:\n      - {kind: alias, type-reference: 1}\n",
       6, "modes[0].fields[0].type-reference", "is a field of a structure"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: structure}\n  - {mode-id: 1, kind: word}\n", 4,
       "modes[1].mode-id", "would be read as one of its fields"},
      {"version: [V]\nmodes:\n  - mode-id: 1\n    kind: word\n    fields: []\n", 5, "modes[0].fields",
       "only a structure"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: word, nmae: X}\n", 3, "modes[0].nmae", "unknown field 'nmae'"},
      {"version: [V]\nmodes:\n  - {record: 1, mode-id: 1, kind: word}\n", 3, "modes[0].record", "this is record 0"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: word, unused: {50: 01}}\n", 3, "modes[0].unused.50",
       "not all unused bytes"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: word, name: ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNO}\n", 3,
       "modes[0].name", "at most 40 fit"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: word, name: \"\u20AC\"}\n", 3, "modes[0].name",
       "U+20AC is not in code page 437"},
      {"version: [V]\nmodes:\n  - {mode-id: 1}\n", 3, "modes[0].kind", "missing field 'kind'"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: word, flags: [shiny]}\n", 3, "modes[0].flags[0]",
       "unknown flag 'shiny'"},
      {"version: [V]\nmodes:\n  - {raw: 01 02}\n", 3, "modes[0].raw", "109 bytes"},
      {"version: [V]\nmessages:\n  count: 2\n  entries:\n    2: dss1\n", 5, "messages.entries.2", "not below the count 2"},
      {"version: [V]\nmessages:\n  entries:\n    0: dsss1\n", 4, "messages.entries.0", "unknown entry 'dsss1'"},
      {"version: [V]\nmessages:\n  entries:\n    0: {mode: 0}\n", 4, "messages.entries.0.mode",
       "mode record 0 does not exist"},
      {"version: [V]\nmbids:\n  entries:\n    0: {set: 4}\n", 4, "mbids.entries.0.set", "no set element entry"},
      {"version: [V]\nsets:\n  - {offset: 3, elements: []}\n", 3, "sets[0].offset", "starts at offset 0"},
      {"version: [V]\nvmi-names:\n  names:\n    0: ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", 4, "vmi-names.names.0", "at most 25"},
      {"version: [V]\nmodes-tail: zz\n", 2, "modes-tail", "hexadecimal"},
      {"messages: {}\n", 1, "version", "missing field 'version'"},
      {"version: [V]\nbid-names:\n  file: ../BID.NAM\n", 3, "bid-names.file", "without a directory"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: word, kind: set-element}\n", 3, "modes[0].kind", "given twice"},
      {"version: [V]\nmbids:\n  entries:\n    0x10: none\n    16: none\n", 5, "mbids.entries.16",
       "the number 16 is given twice"},
      {"version: [V]\nmodes: [\n", 3, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    DatabaseImage image;
    // A marker that no compiled file could equal: if it is still there afterwards, the refused
    // document wrote nothing into the caller's image.
    image.files.mod = "untouched";
    CompileProblem problem;
    EXPECT_FALSE(CompileDatabase(c.document, image, problem));
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.field, c.field);
    // The message only has to contain the expected words, while line and field must match exactly.
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
    EXPECT_EQ(image.files.mod, "untouched");
  }
}

// What the check would find in the files is refused at its line and field, as the check words it;
// the same bytes given raw are written as they stand.
TEST(DatabaseYaml, CompileRefusesWhatTheCheckFinds) {
  struct Case {
    const char* document;
    int line;
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {"version: [V]\nmodes:\n  - mode-id: 1\n    kind: structure\n    fields:\n      - {kind: alias, size: 8}\n", 6,
       "modes[0].fields[0].type-reference", "it refers to no record (-1), so nothing is decoded"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: word, size: -16}\n", 3, "modes[0].size",
       "a size of -16 bits is negative"},
      {"version: [V]\nmodes:\n  - mode-id: 1\n    kind: 200\n", 4, "modes[0].kind",
       "kind 200 is no kind the decoders know"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: word}\n  - {mode-id: 2, kind: alias, base-kind: number, reference: 0}\n", 4,
       "modes[1].base-kind", "the base kind 2 is not the kind 4 of the mode it refers to (record 0)"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: alias, base-kind: alias, reference: 1}\n"
       "  - {mode-id: 2, kind: alias, base-kind: alias, reference: 0}\n",
       3, "modes[0].reference", "the aliases from here lead back to this record (2 in the loop)"},
      {"version: [V]\nmodes:\n  - {mode-id: 1, kind: array, base-kind: number, element-size: 8, dimensions: [[3, 2]]}\n", 3,
       "modes[0].dimensions", "the bounds give no element"},
      {"version: [V]\nmodes:\n  - mode-id: 1\n    kind: structure\n    fields:\n      - {kind: number, control: 0}\n", 6,
       "modes[0].fields[0].control", "record 0 is a mode, not a field"},
      {"version: [V]\nsynonyms:\n  - {value: 1, next: 1}\n  - {value: 2, next: 0}\n", 3, "synonyms[0].next",
       "the chain from here leads back to this record (2 in the loop)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    DatabaseImage image;
    CompileProblem problem;
    EXPECT_FALSE(CompileDatabase(c.document, image, problem));
    EXPECT_EQ(problem.line, c.line);
    EXPECT_EQ(problem.field, c.field);
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
  }
  // A negative size or a special entry of no meaning in raw bytes is what the author asked for.
  DatabaseImage image;
  CompileProblem problem;
  // The same -16 that was refused above as a size field is encoded into the record's bytes here,
  // and those are taken as they are.
  const std::string raw = quilletdb::BytesToHex(descdb::EncodeModeHeader({.modeId = 1, .sizeBits = -16, .name = "", .kind = descdb::KindWord}));
  EXPECT_TRUE(CompileDatabase("version: [V]\nmodes:\n  - raw: " + raw + "\nmessages:\n  entries: {0: {raw: 0xFFFF0001}}\n",
                              image, problem))
      << problem.message;
  // The check still reports both oddities, the negative size and the special message entry, so
  // compiling from raw bytes does not hide them.
  EXPECT_EQ(descdb::CheckDatabase(image.files).size(), 2u);
}

// A line whose indentation breaks the document's structure is named with what is wrong with it.
TEST(DatabaseYaml, BadIndentationNamesTheLine) {
  struct Case {
    const char* document;
    int line;
    const char* message;
  };
  // In the first document the keys of the list item stand at 4 spaces and the dash at 2, so a key
  // at 3 belongs to no open level. In the last, the blank line and the comment count too, which
  // puts the bad line at 6.
  const Case cases[] = {
      {"version: [V]\nmodes:\n  - mode-id: 1\n    kind: word\n   size: 8\n", 5,
       "line 5 breaks the structure (end of sequence not found): it is indented by 3 spaces, but the lines above it open "
       "levels at 0, 2 or 4 spaces"},
      {"version: [V]\nmodes:\n  - mode-id: 1\n  kind: word\n", 4,
       "line 4 breaks the structure (end of map not found): at 2 spaces it stands where the list above expects its next "
       "item ('- ')"},
      {"version: [V]\nmessages:\n  count: 2\n\n  # entries follow\n entries: {}\n", 6,
       "line 6 breaks the structure (end of map not found): it is indented by 1 space, but the lines above it open levels "
       "at 0 or 2 spaces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    DatabaseImage image;
    CompileProblem problem;
    EXPECT_FALSE(CompileDatabase(c.document, image, problem));
    EXPECT_EQ(problem.line, c.line);
    // The whole message is compared here, because the advice on the indentation is what this test
    // is about.
    EXPECT_EQ(problem.message, c.message);
  }
}

// Aliases read as copies of what they name, within a bound on what they add; a document is
// bounded in size before it is read.
TEST(DatabaseYaml, AliasesAndSizeAreBounded) {
  const std::string sixty(60, 'x');
  std::string laughs = "version: [V]\nx0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  // Each level is a list of ten aliases to the level before. Level 0 holds ten values, so level 9
  // stands for 10 to the power of 10 of them in a document of a few hundred bytes.
  for (int level = 1; level <= 9; ++level) {
    laughs += "x" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) laughs += std::string(i ? ", " : "") + "*a" + std::to_string(level - 1);
    laughs += "]\n";
  }
  // Thirteen bytes with the line feed, so the bound one lower is the 12 that the message names.
  const std::string exact = "version: [V]\n";
  struct Case {
    const char* what;
    std::string document;
    quilletdb::CompileLimits limits;
    int line;                 // 0 and no message: compiles
    const char* message;
  };
  const Case cases[] = {
      {"an alias within the bound", "version:\n  - &v " + sixty + "\n  - *v\n", {.aliasAddedBytes = 61}, 0, ""},
      {"aliases beyond it", "version:\n  - &v " + sixty + "\n  - *v\n  - *v\n", {.aliasAddedBytes = 100}, 4,
       "the aliases up to here would add more than 100 bytes of values"},
      {"a mapping counts its keys and values", "version: [V]\nmodes:\n  - &m {mode-id: 1, kind: word}\n  - *m\n",
       {.aliasAddedBytes = 20}, 4, "more than 20 bytes"},
      {"aliases of aliases, nine levels deep", laughs, {}, 0, "more than 16777216 bytes"},
      {"an alias inside what it names", "version: [V]\nmodes: &m [*m]\n", {}, 2,
       "stands for a list or mapping that holds it"},
      {"a document at the size bound", exact, {.documentBytes = exact.size()}, 0, ""},
      {"a document beyond it", exact, {.documentBytes = exact.size() - 1}, 0, "larger than 12 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DatabaseImage image;
    image.files.mod = "untouched";
    CompileProblem problem;
    const bool compiled = CompileDatabase(c.document, image, problem, c.limits);
    if (*c.message == '\0') {
      EXPECT_TRUE(compiled) << problem.line << ": " << problem.message;
      continue;
    }
    EXPECT_FALSE(compiled);
    if (c.line != 0) {
      EXPECT_EQ(problem.line, c.line);
    }
    EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.message;
    EXPECT_EQ(image.files.mod, "untouched");
  }

  // What an alias names is read again wherever it stands.
  DatabaseImage image;
  CompileProblem problem;
  // One alias repeats a text and the other a whole record. The second mode may have the same id as
  // the first because a word, unlike a structure, takes no following records as its fields.
  ASSERT_TRUE(CompileDatabase("version: [&v VERSION = VERSION 2.0, *v]\nmodes:\n  - &m {mode-id: 1, kind: word}\n"
                              "  - *m\n",
                              image, problem));
  EXPECT_EQ(image.files.ver, "VERSION = VERSION 2.0\r\nVERSION = VERSION 2.0\r\n");
  EXPECT_EQ(image.files.mod.size(), 2 * 109u);
  EXPECT_EQ(image.files.mod.substr(0, 109), image.files.mod.substr(109));
}

// What a person writes by hand, with defaults left out, compiles to what the builder makes.
TEST(DatabaseYaml, HandWrittenDocumentMatchesTheBuilder) {
  // The message entry names mode 0 and the field names set 0 before either is defined, so
  // references can only be settled once the whole document is read. Sizes, type names and the
  // synonym's next record are left out to test their defaults.
  const char* document =
      "version: [VERSION = VERSION 2.0]\n"
      "messages: {entries: {3: {mode: 0}}}\n"
      "modes:\n"
      "  - mode-id: 0x0005\n"
      "    kind: structure\n"
      "    fields:\n"
      "      - {name: Tag, kind: set-element, size: 2, type-reference: 0, flags: [variable-size, 0x0100]}\n"
      "sets:\n"
      "  - elements: [A, B]\n"
      "synonyms:\n"
      "  - {value: 26, name: REL}\n";
  // The builder calls give the same records in the same order, with the fields that the document
  // omits left at the builder's own defaults. A default changed on one side only makes the files
  // differ.
  DescriptionSet s;
  s.AddMode({.modeId = 5, .name = "", .kind = descdb::KindStructure});
  s.AddField({.modeId = 5, .name = "Tag", .sizeBits = 2, .typeName = "", .typeReference = 0, .kind = descdb::KindSetElement, .flags = FieldVariableSize | 0x0100});
  s.AddSetElements({"A", "B"});
  s.AddSynonymChain({{26, "REL"}});
  s.SetMessageEntry(3, 0);
  DatabaseImage image;
  CompileProblem problem;
  ASSERT_TRUE(CompileDatabase(document, image, problem)) << problem.line << " " << problem.field << " " << problem.message;
  // The document has no section for name files, so the expected image is made without them.
  ExpectSameFiles(image, ImageOf(s, false));
}

}  // namespace
