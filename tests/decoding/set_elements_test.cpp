/*
 * Checks how values are turned into text through the two name tables of the description database:
 * SetElementText for set elements and SynonymText for synonym chains. Each test fills the
 * fixture's set, opens it as a database, puts bytes into the message buffer and compares the text,
 * and mostly the warnings too. The set must be complete before OpenDatabase, since the decoder
 * works on what was opened. The early tests call the two functions directly, while others reach
 * them through Decode with modes, fields and arrays.
 */
#include "decoding/set_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoding/mode_decoder.h"
#include "decoder_fixture.h"
#include "platform/memory_blocks.h"

using namespace toolkit;

using namespace decoding;

namespace {

using Lines = std::vector<std::string>;
using decodertest::gWarnings;

// The names are distinct but otherwise arbitrary: what the tests vary is their number, which gives
// the value's width.
std::vector<std::string> Names(std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < n; ++i) names.push_back("E" + std::to_string(i));
  return names;
}

class SetElementsTest : public decodertest::DecoderTest {};

TEST_F(SetElementsTest, TheValueWidthFollowsTheCountAndABlankMarksADefinedElement) {
  struct Case {
    std::size_t count;
    std::vector<std::uint8_t> data;
    std::string expected;
  };
  // The width is the number of bits the highest element number needs, and at least one: 12
  // elements go up to 11 and take 4 bits, 300 go up to 299 and take 9. A value is defined when it
  // is below the count. For 300 elements 012Bh is 299, the last one; 032Ch cut to 9 bits is 012Ch,
  // or 300, so no blank follows.
  const Case cases[] = {
      {12, {0x07}, "07 "},          // 4 bits
      {12, {0x0D}, "0D"},           // no such element: no blank
      {12, {0xF7}, "07 "},          // the bits above the width are not the value's
      {1, {0x03}, "01"},            // a single bit
      {2, {0x03}, "01 "},
      {5, {0x0C}, "04 "},           // 3 bits
      {300, {0x2B, 0x01}, "012B "},   // 9 bits, four digits
      {300, {0x2C, 0x03}, "012C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A new set for each case, or the descriptors of the earlier cases would pile up in front of
    // this one.
    set = descbuild::DescriptionSet{};
    // This result is overwritten on purpose: the one-name descriptor is there only to push the
    // tested one away from the start.
    std::int32_t offset = set.AddSetElements(Names(1));   // not at offset 0
    offset = set.AddSetElements(Names(c.count));
    OpenDatabase();
    SetData(c.data);
    // Drops the warnings collected so far, so the check below concerns this case alone.
    StartCollecting();
    EXPECT_EQ(SetElementText(Conv(), offset, {0, 0}, ByteOrder::LittleAligned).str(), c.expected);
    EXPECT_TRUE(gWarnings.empty());
  }
}

TEST_F(SetElementsTest, ACountOfZeroTakesSixteenBits) {
  // The descriptor is encoded straight into the file's bytes, which puts it at offset 0. An empty
  // set defines no value, so no blank follows the digits.
  set.sem = descbuild::EncodeSetElementDescriptor({});
  OpenDatabase();
  SetData({0x34, 0x12});
  EXPECT_EQ(SetElementText(Conv(), 0, {0, 0}, ByteOrder::LittleAligned).str(), "34");
}

TEST_F(SetElementsTest, FailuresLeaveTheTextEmpty) {
  std::int32_t offset = set.AddSetElements(Names(3));
  // This is the only descriptor, so the cut falls into its own names and not into a neighbour's.
  set.sem.resize(set.sem.size() - 2);   // the names block is cut short
  OpenDatabase();
  SetData({1});
  // A failed read gives no text at all, unlike an undefined element, which still shows its digits.
  // The warning carries the descriptor's offset as eight hex digits.
  EXPECT_EQ(SetElementText(Conv(), offset, {0, 0}, ByteOrder::LittleAligned).str(), "");
  EXPECT_EQ(gWarnings, Lines{"13 0064 Unable to read in Set element file. File Index = 00000000"});
  StartCollecting();
  EXPECT_EQ(SetElementText(Conv(), 0x1000, {0, 0}, ByteOrder::LittleAligned).str(), "");
  EXPECT_EQ(gWarnings, Lines{"13 0064 Unable to read in Set element file. File Index = 00001000"});
}

TEST_F(SetElementsTest, NoMemoryForTheNames) {
  std::int32_t offset = set.AddSetElements(Names(40));
  OpenDatabase();
  SetData({1});
  // Set after the open, so that only the lookup runs short. The 40 names alone have 110
  // characters, ten of two and thirty of three, and 64 bytes cannot hold them.
  platform::SetMemoryCapacity(platform::MemoryInUse() + 64);
  EXPECT_EQ(SetElementText(Conv(), offset, {0, 0}, ByteOrder::LittleAligned).str(), "");
  // Lifted before the second lookup, which must succeed: the failed one may leave nothing behind
  // that spoils the next.
  platform::ResetMemoryCapacity();
  EXPECT_EQ(gWarnings, Lines{"16 0000 Not enough memory"});
  EXPECT_EQ(SetElementText(Conv(), offset, {0, 0}, ByteOrder::LittleAligned).str(), "01 ");
}

TEST_F(SetElementsTest, SetElementsInFieldsModesAndArrays) {
  std::int32_t colours = set.AddSetElements({"red", "green", "blue"});
  descbuild::ModeHeaderSpec mode;
  mode.kind = descdb::KindSetElement;
  mode.sizeBits = 2;
  mode.reference = colours;
  std::int32_t simple = AddMode(mode);
  descbuild::ModeHeaderSpec array;
  array.kind = descdb::KindArray;
  array.baseKind = descdb::KindSetElement;
  array.reference = colours;
  array.elementSizeBits = 2;
  // The bound is inclusive: 0 to 3 makes four elements of 2 bits, which fill the one data byte.
  array.dim1High = 3;
  array.orderSelector = descdb::OrderFixed;
  array.flags = descbuild::ModeLittleEndian;
  std::int32_t list = AddMode(array);
  descbuild::FieldRecordSpec f;
  f.name = "colour";
  f.kind = descdb::KindSetElement;
  f.sizeBits = 2;
  f.typeReference = colours;
  std::int32_t s = AddStructure({f});
  OpenDatabase();
  SetData({0x1B});   // 2-bit values 3, 2, 1, 0 from the low bits up
  EXPECT_EQ(Decode(simple), Lines{"  03"});
  EXPECT_EQ(Decode(s), Lines{"  colour = 03"});
  // Three colours define the values 0 to 2, so 03 comes without a blank and runs into the 02
  // behind it.
  EXPECT_EQ(Decode(list), (Lines{"  ", "  0302 01 00 "}));
}

TEST_F(SetElementsTest, SynonymTexts) {
  // The first name has leading blanks and all have capitals; the texts below show the blanks
  // dropped and the letters in lower case.
  std::int32_t chain = set.AddSynonymChain({{0x05, "  SETUP"}, {0x1A, "REL"}, {0x20, "Disconnect Request"}});
  OpenDatabase();
  SetData({0x1A, 0x00, 0xA0});
  // A negative index means no chain, and the value comes out as its four digits without a warning.
  EXPECT_EQ(SynonymText(Conv(), -1, 0x1A, 0, 0, ByteOrder::LittleAligned).str(), "001A");
  EXPECT_EQ(SynonymText(Conv(), chain, 0x1A, 0, 0, ByteOrder::LittleAligned).str(), "001A_rel");
  EXPECT_EQ(SynonymText(Conv(), chain, 0x05, 0, 0, ByteOrder::LittleAligned).str(), "0005_setup");
  EXPECT_EQ(SynonymText(Conv(), chain, 0x06, 0, 0, ByteOrder::LittleAligned).str(), "0006");
  // With a width in the last argument the value is read from the data: the third argument is then
  // the byte offset and the fourth the first bit. The 16 bits 1A 00 give 001Ah; A0h from bit 3 on,
  // five bits wide, is 10100b or 14h.
  EXPECT_EQ(SynonymText(Conv(), chain, 0, 0, 16, ByteOrder::LittleAligned).str(), "001A_rel");          // from the data
  EXPECT_EQ(SynonymText(Conv(), chain, 2, 3, 5, ByteOrder::LittleAligned).str(), "0014");               // bits 3..7 of A0h
  // A search may start inside a chain: it goes on from the second record to the third, which has
  // 20h.
  EXPECT_EQ(SynonymText(Conv(), chain + 1, 0x20, 0, 0, ByteOrder::LittleAligned).str(), "0020_disconnect request");
  EXPECT_EQ(SynonymText(Conv(), 3, 0x05, 0, 0, ByteOrder::LittleAligned).str(), "0005");                // the index equals the count
  EXPECT_EQ(SynonymText(Conv(), -7, 0x05, 0, 0, ByteOrder::LittleAligned).str(), "0005");
  EXPECT_TRUE(gWarnings.empty());
}

TEST_F(SetElementsTest, ALoopingOrBrokenChainEndsWithTheDigits) {
  // A record is name, value and index of the next record. A and B point at each other, and C
  // points at 99, beyond the last record.
  set.synRecords.push_back(descbuild::EncodeSynonymRecord({"A", 1, 1}));
  set.synRecords.push_back(descbuild::EncodeSynonymRecord({"B", 2, 0}));
  set.synRecords.push_back(descbuild::EncodeSynonymRecord({"C", 3, 99}));
  set.synRecords.push_back(descbuild::EncodeSynonymRecord({"D", 4, 3}));   // points at itself
  // 4 -> 5 -> 6 -> 7 -> 8 -> 5: a loop entered after one record, its last record named I.
  for (std::int32_t i = 4; i < 8; ++i)
    set.synRecords.push_back(descbuild::EncodeSynonymRecord({std::string(1, static_cast<char>('E' + i - 4)), static_cast<std::uint16_t>(i + 1), i + 1}));
  set.synRecords.push_back(descbuild::EncodeSynonymRecord({"I", 9, 5}));
  OpenDatabase();
  EXPECT_EQ(SynonymText(Conv(), 0, 2, 0, 0, ByteOrder::LittleAligned).str(), "0002_b");
  EXPECT_EQ(SynonymText(Conv(), 0, 7, 0, 0, ByteOrder::LittleAligned).str(), "0007");
  EXPECT_EQ(SynonymText(Conv(), 2, 7, 0, 0, ByteOrder::LittleAligned).str(), "0007");
  EXPECT_EQ(SynonymText(Conv(), 3, 7, 0, 0, ByteOrder::LittleAligned).str(), "0007");
  EXPECT_EQ(SynonymText(Conv(), 4, 9, 0, 0, ByteOrder::LittleAligned).str(), "0009_i");
  EXPECT_EQ(SynonymText(Conv(), 6, 6, 0, 0, ByteOrder::LittleAligned).str(), "0006_f");   // reached only by going round
  EXPECT_EQ(SynonymText(Conv(), 6, 5, 0, 0, ByteOrder::LittleAligned).str(), "0005");     // E leads into the loop, not on it
  EXPECT_EQ(SynonymText(Conv(), 4, 0x77, 0, 0, ByteOrder::LittleAligned).str(), "0077");
  EXPECT_TRUE(gWarnings.empty());
}

TEST_F(SetElementsTest, SynonymsInModesFieldsAndArrays) {
  std::int32_t chain = set.AddSynonymChain({{0x01, "ONE"}, {0x02, "TWO"}});
  descbuild::ModeHeaderSpec named;
  named.kind = descdb::KindSynonym;
  named.sizeBits = 8;
  named.synonymIndex = chain;
  std::int32_t mode = AddMode(named);
  descbuild::ModeHeaderSpec alias;
  alias.kind = descdb::KindAlias;
  alias.baseKind = descdb::KindNamedNumber;
  alias.sizeBits = 8;
  alias.synonymIndex = chain;
  alias.flags = descbuild::ModeShownBySynonyms;
  // The alias has no synonym kind of its own: its base is a named number, and it reaches the same
  // chain through its index and flag.
  std::int32_t viaAlias = AddMode(alias);
  descbuild::ModeHeaderSpec array;
  array.kind = descdb::KindArray;
  array.baseKind = descdb::KindSynonym;
  array.elementSizeBits = 8;
  array.synonymIndex = chain;
  array.dim1High = 2;
  std::int32_t list = AddMode(array);
  OpenDatabase();
  SetData({0x02, 0x01, 0x03});
  EXPECT_EQ(Decode(mode), Lines{"  0002_two"});
  EXPECT_EQ(Decode(viaAlias), Lines{"  0002_two"});
  // Nothing separates the elements of the array, and 03, which the chain does not have, adds only
  // its digits.
  EXPECT_EQ(Decode(list), (Lines{"  ", "  0002_two0001_one0003"}));
}

}  // namespace
