/*
 * Decodes a few data bytes by small mode descriptions and checks the text lines, the warnings and
 * the number of bytes covered. Simple, Field and Typed fill in records; AddMode and AddStructure
 * append them to the fixture's set and return the record index by which other records refer to
 * them. The records must be complete before OpenDatabase, and the data must be set before Decode.
 * Sizes are in bits and offsets in bytes, and lastExtent holds the bytes covered by the latest
 * Decode.
 */
#include "decoding/mode_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoding/trace_message.h"
#include "decoder_fixture.h"

using namespace toolkit;

using namespace decoding;

namespace {

using descbuild::FieldRecordSpec;
using descbuild::ModeHeaderSpec;
using Lines = std::vector<std::string>;

ModeHeaderSpec Simple(std::uint8_t kind, std::int32_t sizeBits) {
  ModeHeaderSpec h;
  h.kind = kind;
  h.sizeBits = sizeBits;
  return h;
}

// The byte offset counts from the structure's current base, which variable-size fields can move.
// The bit offset counts up from the low end of the value.
FieldRecordSpec Field(std::string name, std::uint8_t kind, std::int32_t sizeBits, std::uint16_t byteOffset,
                      std::uint8_t bitOffset = 0) {
  FieldRecordSpec f;
  f.name = std::move(name);
  f.kind = kind;
  f.sizeBits = sizeBits;
  f.byteOffset = byteOffset;
  f.bitOffset = bitOffset;
  // Built from f.name because the parameter was moved from above and no longer has a dependable
  // value.
  f.typeName = "T_" + f.name;
  return f;
}

FieldRecordSpec Typed(FieldRecordSpec f, std::int32_t typeReference, std::uint16_t flags = 0) {
  f.typeReference = typeReference;
  // Replaces the flags that the record had; it does not add to them.
  f.flags = flags;
  return f;
}

using ModeDecoderTest = decodertest::DecoderTest;

TEST_F(ModeDecoderTest, SimpleModesOfEveryKind) {
  struct Case {
    std::string name;
    ModeHeaderSpec header;
    std::vector<std::uint8_t> data;
    std::string prefix;
    Lines expected;
  };
  // OrderFixed makes the record's own flag decide the byte order instead of the order handed to
  // Decode. Without the little-endian flag 34 12 reads as 3412, with it as 1234.
  auto bigEndian = [](ModeHeaderSpec h, bool littleFlag) {
    h.orderSelector = descdb::OrderFixed;
    h.flags = littleFlag ? descbuild::ModeLittleEndian : 0;
    return h;
  };
  // The size decides how many digits are shown: 8 bits give two, 12 bits give four, and bits above
  // the size are masked off, so 34 12 as 12 bits is 0234. A boolean looks at the lowest bit alone,
  // which is why FE is False. A number of 40 bits is listed as separate bytes in data order.
  const Case cases[] = {
      {"word, empty prefix", Simple(descdb::KindWord, 16), {0x34, 0x12}, "", {"  1234 "}},
      {"word, big-endian", bigEndian(Simple(descdb::KindWord, 16), false), {0x34, 0x12}, "", {"  3412 "}},
      {"word, selector with little-endian flag", bigEndian(Simple(descdb::KindWord, 16), true), {0x34, 0x12}, "", {"  1234 "}},
      {"word after a field prefix", Simple(descdb::KindWord, 16), {0x34, 0x12}, "    w = ", {"    w = 1234 "}},
      {"number of 8 bits", Simple(descdb::KindNumber, 8), {0x5A}, "", {"  5A "}},
      {"number of 12 bits", Simple(descdb::KindNumber2, 12), {0x34, 0x12}, "", {"  0234 "}},
      {"named number without synonym flag", Simple(descdb::KindNamedNumber, 16), {0x34, 0x12}, "", {"  1234 "}},
      {"boolean true", Simple(descdb::KindBoolean, 1), {0x01}, "", {"  True"}},
      {"boolean false", Simple(descdb::KindBoolean, 1), {0xFE}, "", {"  False"}},
      {"word pair", Simple(descdb::KindWordPair, 32), {0x34, 0x12, 0x78, 0x56}, "", {"  1234 5678 "}},
      {"word pair 7", Simple(descdb::KindWordPair2, 32), {0x34, 0x12, 0x78, 0x56}, "", {"  1234 5678 "}},
      {"character, no blank", Simple(descdb::KindCharacter, 8), {0x41}, "", {"  A"}},
      {"undefined kind 5", Simple(5, 8), {0x41}, "", {"  *** UNDEFINED = 05"}},
      {"kind 15 is undefined as a mode", Simple(descdb::KindBit, 1), {0x01}, "", {"  *** UNDEFINED = 0F"}},
      {"synonym kind without a chain: the digits alone", Simple(descdb::KindSynonym, 16), {0x34, 0x12}, "", {"  1234"}},
      {"the synonym flag is for aliases only", [] {
         // The flag is set on a named number, which must print its digits just as it does without
         // the flag.
         ModeHeaderSpec h = Simple(descdb::KindNamedNumber, 16);
         h.flags = descbuild::ModeShownBySynonyms;
         return h;
       }(), {0x34, 0x12}, "", {"  1234 "}},
      {"wide number wraps on its own", Simple(descdb::KindNumber, 40), {1, 2, 3, 4, 5}, "  x = ", {"  x = 01 02 03 04 05 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the records of the previous case so that the mode of this one is built in an empty
    // set.
    ResetSet();
    std::int32_t mode = AddMode(c.header);
    OpenDatabase();
    SetData(c.data);
    EXPECT_EQ(Decode(mode, {}, 4096, c.prefix), c.expected);
    EXPECT_TRUE(decodertest::gWarnings.empty());
  }
}

TEST_F(ModeDecoderTest, FieldsOfEveryKind) {
  struct Case {
    FieldRecordSpec field;
    std::string line;
    std::uint16_t extentBytes;
  };
  // A field with a fixed order and no little-endian flag is read big-endian, so the bytes 35 12
  // give 3512.
  auto ownOrder = [](FieldRecordSpec f) {
    f.orderSelector = descdb::OrderFixed;
    return f;
  };
  // The data is 35 12 78 56 41. A word at bit offset 4 takes 16 bits of 781235 above the lowest
  // digit, which gives 8123. The extent is the byte offset plus the whole bytes of the size: a
  // word pair at byte 1 ends at 5, while a single bit at byte 1 adds nothing and leaves 1.
  const Case cases[] = {
      {Field("f", descdb::KindBoolean, 1, 0), "  f = True", 0},   // one bit: no whole byte
      {Field("f", descdb::KindBoolean, 1, 1), "  f = False", 1},
      {Field("f", descdb::KindWord, 16, 0), "  f = 1235 ", 2},
      {Field("f", descdb::KindWord, 16, 0, 4), "  f = 8123 ", 2},
      {ownOrder(Field("f", descdb::KindWord, 16, 0)), "  f = 3512 ", 2},
      {Field("f", descdb::KindWordPair, 32, 0), "  f = 1235 5678 ", 4},
      {Field("f", descdb::KindWordPair2, 32, 1), "  f = 7812 4156 ", 5},
      {Field("f", descdb::KindNamedNumber, 16, 0), "  f = 1235 ", 2},
      {Field("f", descdb::KindNumber2, 8, 1), "  f = 12 ", 2},
      {Field("f", descdb::KindSynonym, 16, 0), "  f = 1235 ", 2},   // a field shows a number, never a synonym
      {Field("f", descdb::KindBit, 8, 0), "  f = 01 ", 1},      // one bit shown, the field's size covered
      {Field("f", descdb::KindCharacter, 8, 4), "  f = A ", 5},
      {Field("f", descdb::KindStructure, 8, 0), "  f = *** UNDEFINED = T_f domain_mode_type = 0A", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResetSet();
    std::int32_t s = AddStructure({c.field});
    OpenDatabase();
    SetData({0x35, 0x12, 0x78, 0x56, 0x41});
    EXPECT_EQ(Decode(s), Lines{c.line});
    EXPECT_EQ(lastExtent.Bytes, c.extentBytes);
  }
}

TEST_F(ModeDecoderTest, NestingDeeperThanTenWritesNothing) {
  std::int32_t mode = AddMode(Simple(descdb::KindWord, 16));
  OpenDatabase();
  SetData({0x34, 0x12});
  // The last argument is the nesting level. 10 is the deepest that still writes, indented by two
  // blanks for each level plus two, so 22; level 11 writes nothing and covers no bytes.
  EXPECT_TRUE(Decode(mode, {}, 4096, "", 11).empty());
  EXPECT_EQ(lastExtent.Bytes, 0);
  EXPECT_EQ(Decode(mode, {}, 4096, "", 10), Lines{std::string(22, ' ') + "1234 "});
  EXPECT_EQ(lastExtent.Bytes, 2);
}

TEST_F(ModeDecoderTest, StructureHeadingsAndFieldLines) {
  std::int32_t word = AddMode(Simple(descdb::KindWord, 16));
  // The alias field b has size 0 and takes its 16 bits from the word mode it refers to.
  std::int32_t s = AddStructure({Field("a", descdb::KindNumber, 8, 0), Typed(Field("b", descdb::KindAlias, 0, 1), word), Field("c", descdb::KindCharacter, 8, 3),
                                 Field("d", 5, 8, 3)});
  OpenDatabase();
  SetData({0x5A, 0x34, 0x12, 0x41});
  const Lines fields = {"  a = 5A ", "  b = 1234 ", "  c = A ", "  d = *** UNDEFINED = T_d domain_mode_type = 05"};
  EXPECT_EQ(Decode(s), fields);
  EXPECT_EQ(lastExtent.Bytes, 4);
  // A prefix of blanks produces no heading, so the lines equal those of an empty prefix.
  EXPECT_EQ(Decode(s, {}, 4096, "   "), fields);
  Lines nested = {"    name "};
  nested.push_back("      a = 5A ");
  nested.push_back("      b = 1234 ");
  nested.push_back("      c = A ");
  nested.push_back("      d = *** UNDEFINED = T_d domain_mode_type = 05");
  // A prefix with a name becomes a heading line without its equals sign. At level 2 the fields
  // below it are indented by six blanks.
  EXPECT_EQ(Decode(s, {}, 4096, "    name = ", 2), nested);
}

TEST_F(ModeDecoderTest, FieldsAtOrPastTheEndOfTheDataAreLeftOut) {
  std::int32_t s = AddStructure({Field("a", descdb::KindNumber, 8, 0), Field("b", descdb::KindNumber, 8, 1), Field("c", descdb::KindNumber, 8, 9)});
  OpenDatabase();
  SetData({0x11, 0x22, 0x33});
  // The third argument is an end position in bytes. Field b starts exactly there and is left out;
  // without this limit the data count of 3 takes over and drops just c, at byte 9.
  EXPECT_EQ(Decode(s, {}, 1), Lines{"  a = 11 "});
  EXPECT_EQ(Decode(s), (Lines{"  a = 11 ", "  b = 22 "}));
  // The omitted field does not stretch the extent: b ends at 2.
  EXPECT_EQ(lastExtent.Bytes, 2);
}

TEST_F(ModeDecoderTest, ConditionalFields) {
  FieldRecordSpec tag = Field("tag", descdb::KindNumber, 8, 0);
  FieldRecordSpec one = Field("one", descdb::KindWord, 16, 1);
  FieldRecordSpec two = Field("two", descdb::KindNumber, 8, 1);
  FieldRecordSpec always = Field("always", descdb::KindNumber, 8, 3);
  // The structure header is record 0, so the tag field is record 1.
  one.controlReference = two.controlReference = always.controlReference = 1;
  one.discriminator = 1;
  two.discriminator = 2;
  // None of the tag values used here is 7, so this field depends on its flag alone.
  always.discriminator = 7;
  always.flags = descbuild::FieldAlwaysPresent;
  std::int32_t s = AddStructure({tag, one, two, always});
  OpenDatabase();
  SetData({0x02, 0xAB, 0xCD, 0xEF});
  EXPECT_EQ(Decode(s), (Lines{"  tag = 02 ", "  two = AB ", "  always = EF "}));
  EXPECT_EQ(lastExtent.Bytes, 4);
  SetData({0x01, 0xAB, 0xCD});
  // With tag 1 the word at bytes 1 and 2 is shown. The flagged field would start at byte 3, which
  // is the data count, so the end of the data wins over the flag.
  EXPECT_EQ(Decode(s), (Lines{"  tag = 01 ", "  one = CDAB "}));
  EXPECT_EQ(lastExtent.Bytes, 3);
  SetData({0x03, 0xAB, 0xCD});   // nothing matches: the absent fields do not count in the extent
  EXPECT_EQ(Decode(s), (Lines{"  tag = 03 "}));
  EXPECT_EQ(lastExtent.Bytes, 1);
}

TEST_F(ModeDecoderTest, VariableSizeFieldsMoveTheBase) {
  std::int32_t three = AddMode(Simple(descdb::KindNumber, 24));
  // After the 24-bit v the base moves from 0 to 3, so the next field at offset 2 is read from byte
  // 5, where 55 lies.
  std::int32_t variable = AddStructure({Typed(Field("v", descdb::KindAlias, 0, 0), three, descbuild::FieldVariableSize), Field("after", descdb::KindNumber, 8, 2)});
  // The 12 bits are rounded up to two whole bytes before the base moves, so the field at offset 0
  // after it reads byte 2.
  std::int32_t aligned = AddStructure({Typed(Field("n", descdb::KindNumber, 12, 0), -1, descbuild::FieldLengthFromControlAligned), Field("next", descdb::KindNumber, 8, 0)});
  OpenDatabase();
  SetData({1, 2, 3, 4, 5, 0x55, 6});
  EXPECT_EQ(Decode(variable), (Lines{"  v = 01 02 03 ", "  after = 55 "}));
  EXPECT_EQ(lastExtent.Bytes, 6);
  SetData({0x34, 0x12, 0x77});
  EXPECT_EQ(Decode(aligned), (Lines{"  n = 0234 ", "  next = 77 "}));
}

TEST_F(ModeDecoderTest, PointerFields) {
  std::int32_t param = AddMode(Simple(descdb::KindNumber, 32));
  std::int32_t optional = AddStructure({Typed(Field("opt", descdb::KindAlias, 8, 0), param, descbuild::FieldOptionalPointer)});
  std::int32_t variable = AddStructure({Typed(Field("var", descdb::KindAlias, 8, 5), param, descbuild::FieldVariablePointer)});
  OpenDatabase();
  // A zero pointer byte means that there is no optional part, whatever follows it.
  SetData({0x00, 0x09});
  EXPECT_TRUE(Decode(optional).empty());
  // The pointer counts from its own position: 2 at byte 0 leads to byte 2. The parameter there has
  // type 03, length 02 and two content bytes, and is shown with its type and length. The zero at
  // byte 6 ends the list.
  SetData({0x02, 0x00, 0x03, 0x02, 0xAA, 0xBB, 0x00, 0x01, 0x00});
  EXPECT_EQ(Decode(optional), (Lines{"  opt = 03 02 AA BB "}));
  // The pointer at byte 5 leads to the length byte at 7, which is not shown. The contents start at
  // byte 8, and the size of the referenced mode, 32 bits, decides that four bytes are shown
  // although the length says 3.
  SetData({0, 0, 0, 0, 0, 0x02, 0, 0x03, 0xC1, 0xC2, 0xC3, 0xC4});
  EXPECT_EQ(Decode(variable), (Lines{"  var = C1 C2 C3 C4 "}));
}

TEST_F(ModeDecoderTest, OptionalPartsStopAtTheEndOfTheData) {
  std::int32_t param = AddMode(Simple(descdb::KindNumber, 16));
  std::int32_t optional = AddStructure({Typed(Field("opt", descdb::KindAlias, 8, 0), param, descbuild::FieldOptionalPointer)});
  OpenDatabase();
  // A list of parameters that never ends within the data: every type byte non-zero.
  std::vector<std::uint8_t> data(DataBufferSize, 0x01);
  data[0] = 0x01;
  SetData(data, 10);
  Lines lines = Decode(optional);
  EXPECT_EQ(lines.size(), 3u);   // parameters at 1, 4 and 7: the next would start at the end
}

TEST_F(ModeDecoderTest, PointersPastTheBufferReadZeros) {
  std::int32_t param = AddMode(Simple(descdb::KindNumber, 16));
  std::int32_t variable = AddStructure({Typed(Field("var", descdb::KindAlias, 8, 4095), param, descbuild::FieldVariablePointer)});
  std::int32_t optional = AddStructure({Typed(Field("opt", descdb::KindAlias, 8, 4095), param, descbuild::FieldOptionalPointer)});
  OpenDatabase();
  std::vector<std::uint8_t> data(DataBufferSize, 0x77);
  // FF in the last byte of the buffer points 255 bytes further, outside it. The filler 77 would
  // give away a read inside the buffer. The zeros found instead show as a zero word for one field
  // and as an end of the list for the other.
  data[DataBufferSize - 1] = 0xFF;
  SetData(data);
  EXPECT_EQ(Decode(variable), Lines{"  var = 0000 "});
  EXPECT_TRUE(Decode(optional).empty());
}

TEST_F(ModeDecoderTest, NestedModesInBothByteOrders) {
  std::int32_t word = AddMode(Simple(descdb::KindWord, 16));
  // The structure header's order selector does not reach its fields: they inherit the order of
  // the field that names the structure.
  std::int32_t inner = AddStructure({Typed(Field("w", descdb::KindAlias, 16, 0), word), Field("b", descdb::KindNumber, 12, 2)}, 1, 0);
  auto bigEndian = [](FieldRecordSpec f) {
    f.orderSelector = descdb::OrderFixed;
    return f;
  };
  // The same four bytes are decoded twice. Big-endian, w is 1234 and the 12 bits of AB C0 are
  // listed as AB and the remaining four bits 0C. Little-endian, w is 3412 and C0AB cut to 12 bits
  // is 00AB.
  std::int32_t outer = AddStructure({bigEndian(Typed(Field("big", descdb::KindAlias, 0, 0), inner)), Typed(Field("little", descdb::KindAlias, 0, 4), inner),
                                     bigEndian(Field("own", descdb::KindWord, 16, 8))});
  OpenDatabase();
  SetData({0x12, 0x34, 0xAB, 0xC0, 0x12, 0x34, 0xAB, 0xC0, 0x56, 0x78});
  EXPECT_EQ(Decode(outer), (Lines{"  big ", "    w = 1234 ", "    b = AB 0C ", "  little ", "    w = 3412 ",
                                  "    b = 00AB ", "  own = 5678 "}));
}

TEST_F(ModeDecoderTest, AliasesAndLengthControlledFields) {
  std::int32_t word = AddMode(Simple(descdb::KindWord, 16));
  ModeHeaderSpec alias = Simple(descdb::KindAlias, 16);
  alias.reference = word;
  std::int32_t aliasIndex = AddMode(alias);
  ModeHeaderSpec bytes = Simple(descdb::KindArray, 0);
  bytes.baseKind = descdb::KindNumber;
  bytes.elementSizeBits = 8;
  bytes.dim1High = 99;
  // The array declares far more elements than are shown below; the count field cuts it to the
  // three bytes A1 A2 A3.
  std::int32_t array = AddMode(bytes);
  FieldRecordSpec count = Field("count", descdb::KindNumber, 8, 0);
  FieldRecordSpec items = Typed(Field("items", descdb::KindArray, 0, 1), array, descbuild::FieldLengthFromControlAligned);
  // The index is worked out before the structure exists: its header will be array + 1. Adding
  // another record in between would make the reference point elsewhere.
  items.controlReference = array + 2;   // the count field, first after the header
  FieldRecordSpec after = Field("after", descdb::KindNumber, 8, 1);
  std::int32_t s = AddStructure({count, items, after});
  OpenDatabase();
  SetData({0x34, 0x12});
  // The target of an alias is decoded one level deeper, hence four blanks instead of two.
  EXPECT_EQ(Decode(aliasIndex), Lines{"    1234 "});
  SetData({0x03, 0xA1, 0xA2, 0xA3, 0xA4, 0xEE});
  // The three bytes taken by the array move the base to 3, so offset 1 reads A4 at byte 4.
  EXPECT_EQ(Decode(s), (Lines{"  count = 03 ", "  items ", "  A1 A2 A3 ", "  after = A4 "}));
}

// A structure whose length another field gives ends at its start plus that length, lowered to
// the data count, wherever it starts.
TEST_F(ModeDecoderTest, LengthControlledStructuresEndAtTheirStartPlusTheLength) {
  struct Case {
    std::string name;
    std::uint16_t lengthAt, bodyAt;
    std::uint8_t length;
    int dataCount;
    std::uint16_t flags;
    Lines expected;
  };
  const std::string len6 = "  len = 06 ";
  // A body at byte 20 with length 6 ends at 26, so the field at byte 25 still fits. Length 5 ends
  // at 25 and drops it. Length 60 hex would run past the data, so the end becomes the data count,
  // 25, and drops it as well.
  const Case cases[] = {
      {"at byte 0", 10, 0, 6, 30, descbuild::FieldLengthFromControl,
       {len6, "  body ", "    a = 00 ", "    b = 02 ", "    c = 05 "}},
      {"at byte 20", 19, 20, 6, 30, descbuild::FieldLengthFromControl,
       {len6, "  body ", "    a = 14 ", "    b = 16 ", "    c = 19 "}},
      {"at byte 20, aligned", 19, 20, 6, 30, descbuild::FieldLengthFromControlAligned,
       {len6, "  body ", "    a = 14 ", "    b = 16 ", "    c = 19 "}},
      {"a length that ends before the last field", 19, 20, 5, 30, descbuild::FieldLengthFromControl,
       {"  len = 05 ", "  body ", "    a = 14 ", "    b = 16 "}},
      {"a length past the data count", 19, 20, 0x60, 25, descbuild::FieldLengthFromControl,
       {"  len = 60 ", "  body ", "    a = 14 ", "    b = 16 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSet();
    std::int32_t inner = AddStructure({Field("a", descdb::KindNumber, 8, 0), Field("b", descdb::KindNumber, 8, 2), Field("c", descdb::KindNumber, 8, 5)});
    FieldRecordSpec body = Typed(Field("body", descdb::KindAlias, 0, c.bodyAt), inner, c.flags);
    // The inner structure takes four records, its header and three fields; the outer header is
    // inner + 4. The assertion below guards this arithmetic.
    body.controlReference = inner + 5;   // the length field, first after the outer header
    std::int32_t outer = AddStructure({Field("len", descdb::KindNumber, 8, c.lengthAt), body});
    ASSERT_EQ(outer + 1, body.controlReference);
    OpenDatabase();
    std::vector<std::uint8_t> data(40);
    // Holding its own position in each byte makes the printed value tell where a field was read:
    // 14 is byte 20.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    // Must come after the fill, which would overwrite the length.
    data[c.lengthAt] = c.length;
    SetData(data, c.dataCount);
    EXPECT_EQ(Decode(outer), c.expected);
  }
}

TEST_F(ModeDecoderTest, ModeFileReadFailures) {
  // Index 500 is beyond the file. The field that needs it is dropped with a warning and the
  // structure goes on with the next field.
  std::int32_t s = AddStructure({Typed(Field("gone", descdb::KindAlias, 8, 0), 500), Field("ok", descdb::KindNumber, 8, 0)});
  FieldRecordSpec controlled = Field("c", descdb::KindNumber, 8, 0);
  // A control record that cannot be read hides the field that depends on it, but not the one after
  // it.
  controlled.controlReference = 700;
  std::int32_t t = AddStructure({controlled, Field("d", descdb::KindNumber, 8, 0)});
  OpenDatabase();
  SetData({0x42});
  EXPECT_EQ(Decode(s), Lines{"  ok = 42 "});
  EXPECT_EQ(decodertest::gWarnings, Lines{"13 0064 Unable to read in the mode file. Mode index = 000001F4"});
  EXPECT_EQ(Decode(t), Lines{"  d = 42 "});
  EXPECT_EQ(decodertest::gWarnings, Lines{"13 0064 Unable to read in the mode file. Mode index = 000002BC"});
  EXPECT_TRUE(Decode(-1).empty());
  EXPECT_EQ(decodertest::gWarnings, Lines{"13 0064 Unable to read in the mode file. Mode index = FFFFFFFF"});
}

TEST_F(ModeDecoderTest, ACutLastRecordIsAReadFailure) {
  std::int32_t s = AddStructure({Field("a", descdb::KindNumber, 8, 0), Field("b", descdb::KindNumber, 8, 1)});
  // Cuts the record of b, index 2, so that it is present but too short to read in full.
  set.modRecords.back().resize(50);
  OpenDatabase();
  SetData({1, 2});
  EXPECT_EQ(Decode(s), Lines{"  a = 01 "});
  EXPECT_EQ(decodertest::gWarnings, Lines{"13 0064 Unable to read in the mode file. Mode index = 00000002"});
  // The line of a was written before the failure and stays, but the structure then reports no
  // bytes covered, not even the byte of a.
  EXPECT_EQ(lastExtent.Bytes, 0);
}

TEST_F(ModeDecoderTest, ARepeatedFailureIsShownOncePerOpening) {
  ModeHeaderSpec bad = Simple(descdb::KindAlias, 8);
  bad.reference = 999;
  std::int32_t alias = AddMode(bad);
  // Both fields reach the missing record 999 through the same alias, so they fail with an
  // identical warning.
  std::int32_t s = AddStructure({Typed(Field("x", descdb::KindAlias, 8, 0), alias), Typed(Field("y", descdb::KindAlias, 8, 1), alias)});
  OpenDatabase();
  SetData({1, 2});
  Decode(s);
  EXPECT_EQ(decodertest::gWarnings.size(), 1u);   // both fields fail the same way
  Decode(s);
  EXPECT_TRUE(decodertest::gWarnings.empty());
  // Opening again forgets which warnings were shown, so the same failure is reported once more.
  OpenDatabase();
  Decode(s);
  EXPECT_EQ(decodertest::gWarnings.size(), 1u);
}

TEST_F(ModeDecoderTest, AChangedFileIsSeenAfterItIsOpenedAgain) {
  std::int32_t mode = AddMode(Simple(descdb::KindWord, 16));
  OpenDatabase();
  SetData({0x34, 0x12});
  EXPECT_EQ(Decode(mode), Lines{"  1234 "});
  // Replaces the record under the same index. Decoding must follow the new contents after the
  // reopening rather than a record kept from before.
  set.modRecords[0] = descbuild::EncodeModeHeader(Simple(descdb::KindNumber, 8));
  OpenDatabase();
  // The data bytes outlast the reopening, so 34 is read without another SetData.
  EXPECT_EQ(Decode(mode), Lines{"  34 "});
}

}  // namespace
