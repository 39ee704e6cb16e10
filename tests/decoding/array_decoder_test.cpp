/*
 * Checks how array modes become work file lines: how many elements the bounds give, how far apart
 * the elements stand, where lines break, and how arrays behave inside structures. The tests build
 * mode headers, add them to the fixture's set, then call OpenDatabase, SetData and Decode and
 * compare the returned lines. Modes have to be added before OpenDatabase, because that call writes
 * the set to the files being decoded. Some tests also check lastExtent, which holds the extent
 * from the latest Decode.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoding/mode_decoder.h"
#include "decoding/trace_message.h"
#include "decoder_fixture.h"

using namespace toolkit;

using namespace decoding;

namespace {

using descbuild::FieldRecordSpec;
using descbuild::ModeHeaderSpec;
using Lines = std::vector<std::string>;

// Both bounds are inclusive, so high1 = 3 with the default lower bound of 0 describes four
// elements.
ModeHeaderSpec Array(std::uint8_t elementKind, std::int32_t elementBits, std::uint16_t high1, std::uint16_t low1 = 0) {
  ModeHeaderSpec h;
  h.kind = descdb::KindArray;
  h.baseKind = elementKind;
  h.elementSizeBits = elementBits;
  h.dim1Low = low1;
  h.dim1High = high1;
  return h;
}

// Takes the header by value, so the caller's own copy is unchanged. In this order 12-bit elements
// start at bits 0 and 12; without it they start at bits 0 and 16.
ModeHeaderSpec Packed(ModeHeaderSpec h) {
  h.orderSelector = descdb::OrderFixed;
  h.flags = descbuild::ModeLittleEndian;
  return h;
}

// Byte i holds i + 1, so a printed value tells where it was read: 05 comes from offset 4.
std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i + 1);
  return v;
}

using ArrayDecoderTest = decodertest::DecoderTest;

TEST_F(ArrayDecoderTest, ElementsOfEveryKind) {
  struct Case {
    std::string name;
    ModeHeaderSpec header;
    std::vector<std::uint8_t> data;
    Lines expected;
  };
  // The dimensions hold 3, 2 and 1 values, which multiply to six elements. Eight bytes are
  // supplied, so it is the bounds and not the data that end the array.
  ModeHeaderSpec threeDims = Array(descdb::KindNumber, 8, 2);
  threeDims.dim2Low = 1;
  threeDims.dim2High = 2;
  threeDims.dim3Low = threeDims.dim3High = 5;
  ModeHeaderSpec empty = Array(descdb::KindNumber, 8, 2, 3);
  // Packed little-endian values are taken from the low bit up: 0x0D is 00001101 and reads T F T T
  // F F F F, while 34 12 78 gives 234 and then 781. An aligned 12-bit number takes a whole word
  // but shows only its low 12 bits, so 1234 appears as 0234.
  const Case cases[] = {
      {"bytes, heading of two blanks", Array(descdb::KindNumber, 8, 3), {1, 2, 3, 4}, {"  ", "  01 02 03 04 "}},
      {"bounds 0-2, 1-2 and 5-5 give six", threeDims, Counting(8), {"  ", "  01 02 03 04 05 06 "}},
      {"bounds 3-2 give none", empty, Counting(8), {"  "}},
      {"booleans take a byte each when aligned", Array(descdb::KindBoolean, 1, 3), {1, 0, 1, 1}, {"  ", "  T F T T "}},
      {"booleans take a bit each when packed", Packed(Array(descdb::KindBoolean, 1, 7)), {0x0D}, {"  ", "  T F T T F F F F "}},
      {"12-bit numbers take a word when aligned", Array(descdb::KindNumber, 12, 1), {0x34, 0x12, 0x78, 0x56}, {"  ", "  0234 0678 "}},
      {"word pairs", Array(descdb::KindWordPair, 32, 1), Counting(8), {"  ", "  0201 0403  0605 0807  "}},
      {"characters", Array(descdb::KindCharacter, 8, 2), {'a', 'b', 'c'}, {"  ", "  abc"}},
      {"undefined element kind", Array(descdb::KindStructure, 8, 0), {1}, {"  ", "  *** UNDEFINED = 0A"}},
      {"arrays of arrays are undefined", Array(descdb::KindArray, 8, 0), {1}, {"  ", "  *** UNDEFINED = 0B"}},
      {"single bits shown as bytes", Array(descdb::KindBit, 4, 2), {0x03, 0x02, 0x01}, {"  ", "  01 00 01 "}},
      {"synonyms take the element size, not the stride", Array(descdb::KindSynonym, 4, 1), {0x21, 0x43}, {"  ", "  00010003"}},
      {"12-bit numbers packed", Packed(Array(descdb::KindNumber2, 12, 1)), {0x34, 0x12, 0x78}, {"  ", "  0234 0781 "}},
      {"big-endian words", [] {
         ModeHeaderSpec h = Array(descdb::KindWord, 16, 1);
         // A fixed order without the little-endian flag reads big-endian, so bytes 12 34 show as
         // 1234 and not 3412.
         h.orderSelector = descdb::OrderFixed;
         return h;
       }(), {0x12, 0x34, 0x56, 0x78}, {"  ", "  1234 5678 "}},
      {"eleven words to a line", Array(descdb::KindWord, 16, 11), Counting(24),
       {"  ", "  0201 0403 0605 0807 0A09 0C0B 0E0D 100F 1211 1413 1615 ", "  1817 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSet();
    std::int32_t mode = AddMode(c.header);
    OpenDatabase();
    SetData(c.data);
    EXPECT_EQ(Decode(mode), c.expected);
  }
}

TEST_F(ArrayDecoderTest, AnArrayStopsAtTheEndOfItsData) {
  // The bounds ask for ten elements but the data count is four, so decoding ends there and the
  // extent covers just those four bytes.
  std::int32_t mode = AddMode(Array(descdb::KindNumber, 8, 9));
  OpenDatabase();
  SetData(Counting(4));
  EXPECT_EQ(Decode(mode), (Lines{"  ", "  01 02 03 04 "}));
  EXPECT_EQ(lastExtent.Bytes, 4);
}

TEST_F(ArrayDecoderTest, WideElementsStartTheNextValueOnAFreshLine) {
  std::int32_t mode = AddMode(Array(descdb::KindNumber, 24, 1));
  OpenDatabase();
  // The elements start at bytes 0 and 4, so the values 04 and 08 are padding and do not appear.
  SetData(Counting(8));
  // Aligned, a 24-bit element takes 32 bits; its text is written by the number text itself.
  EXPECT_EQ(Decode(mode), (Lines{"  ", "  01 02 03 ", "05 06 07 "}));
}

TEST_F(ArrayDecoderTest, CountedArraysTakeTheirCountFromALengthField) {
  // The bounds alone would allow 100 elements; the count field cuts that to three in the first
  // decode below.
  std::int32_t bytes = AddMode(Array(descdb::KindNumber, 8, 99));
  ModeHeaderSpec alias;
  alias.kind = descdb::KindAlias;
  alias.reference = bytes;
  std::int32_t aliasIndex = AddMode(alias);
  FieldRecordSpec count;
  count.name = "n";
  count.kind = descdb::KindNumber;
  count.sizeBits = 8;
  FieldRecordSpec items;
  items.name = "items";
  items.kind = descdb::KindAlias;
  items.byteOffset = 1;
  items.typeReference = aliasIndex;
  // The count field is referred to before it is added, so its index is worked out ahead: array 0,
  // alias 1, structure header 2, count 3. Another mode added in between, or a field put before
  // count, would shift it.
  items.controlReference = aliasIndex + 2;
  items.flags = descbuild::FieldLengthFromControl;
  std::int32_t s = AddStructure({count, items});
  OpenDatabase();
  SetData({3, 0xA1, 0xA2, 0xA3, 0xA4});
  // The alias and the array are two levels deeper than the structure's fields.
  EXPECT_EQ(Decode(s), (Lines{"  n = 03 ", "  items ", "      A1 A2 A3 "}));
  SetData({9, 0xA1, 0xA2});   // the data count comes first
  EXPECT_EQ(Decode(s), (Lines{"  n = 09 ", "  items ", "      A1 A2 "}));
}

TEST_F(ArrayDecoderTest, StructuredElementsAreDecodedOneAfterTheOther) {
  FieldRecordSpec a;
  a.name = "a";
  a.kind = descdb::KindNumber;
  a.sizeBits = 8;
  FieldRecordSpec b = a;
  b.name = "b";
  b.byteOffset = 1;
  std::int32_t pair = AddStructure({a, b});
  // The 16 bits are the step from one structure to the next, matching the two one-byte fields, so
  // the second element starts at byte 2 and its a is 03.
  ModeHeaderSpec array = Array(descdb::KindAlias, 16, 1);
  array.reference = pair;
  std::int32_t mode = AddMode(array);
  OpenDatabase();
  SetData(Counting(4));
  EXPECT_EQ(Decode(mode), (Lines{"  ", "    a = 01 ", "    b = 02 ", "    a = 03 ", "    b = 04 "}));
  EXPECT_EQ(lastExtent.Bytes, 4);
}

TEST_F(ArrayDecoderTest, AnArrayFieldUsesTheArrayModeItsTypeNames) {
  std::int32_t words = AddMode(Array(descdb::KindWord, 16, 1));
  FieldRecordSpec f;
  f.name = "list";
  f.kind = descdb::KindArray;
  f.typeName = "LIST";
  f.typeReference = words;
  FieldRecordSpec after;
  after.name = "after";
  after.kind = descdb::KindNumber;
  after.sizeBits = 8;
  after.byteOffset = 4;
  FieldRecordSpec unnamed = f;
  // The copy keeps the field's name and type name but has no mode to describe its elements, so the
  // type name turns up in the undefined text.
  unnamed.typeReference = -1;
  unnamed.byteOffset = 4;
  std::int32_t s = AddStructure({f, after, unnamed});
  OpenDatabase();
  SetData({0x34, 0x12, 0x78, 0x56, 0x9A});
  // The elements stand at the structure's own indentation, under the field's heading.
  EXPECT_EQ(Decode(s), (Lines{"  list ", "  1234 5678 ", "  after = 9A ",
                              "  list = *** UNDEFINED = LIST domain_mode_type = 0B"}));
  EXPECT_EQ(lastExtent.Bytes, 5);
}

TEST_F(ArrayDecoderTest, ExtremeBoundsEndQuickly) {
  // 0 to FFFFh is 65536 elements, which in 16 bits is none at all.
  std::int32_t none = AddMode(Array(descdb::KindNumber, 8, 0xFFFF));
  // 0 to FFFEh elements of no size all stand at the same place: bounded by the count alone.
  std::int32_t flat = AddMode(Packed(Array(descdb::KindBoolean, 0, 0xFFFE)));
  OpenDatabase();
  SetData({1});
  EXPECT_EQ(Decode(none), Lines{"  "});
  Lines lines = Decode(flat);
  ASSERT_FALSE(lines.empty());
  std::string full = "  ";
  for (int i = 0; i < 28; ++i) full += "T ";
  EXPECT_EQ(lines[1], full);
  // At 28 to a line, 65535 elements fill 2340 lines and leave 15 for one more. With the heading
  // that makes 2342, one below the limit of 2343.
  EXPECT_LE(lines.size(), 65535u / 28 + 3);
}

}  // namespace
