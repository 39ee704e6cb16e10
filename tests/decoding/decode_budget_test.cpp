// Descriptions that would never end, or end only after a very long time: each conversion ends
// quickly with its warning or with the cut line as its last line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoding/mode_decoder.h"
#include "decoding/trace_message.h"
#include "decoding/decode_budget.h"
#include "decoder_fixture.h"

using namespace toolkit;

using namespace decoding;

namespace {

using descbuild::FieldRecordSpec;
using descbuild::ModeHeaderSpec;
using decodertest::gLines;
using decodertest::gWarnings;

constexpr std::string_view CutMarker = "*** Output cut";

FieldRecordSpec SelfField(const std::string& name, std::int32_t self, std::uint16_t offset) {
  FieldRecordSpec f;
  f.name = name;
  f.kind = descdb::KindAlias;
  f.typeReference = self;
  f.byteOffset = offset;
  return f;
}

class DecodeBudgetTest : public decodertest::DecoderTest {
 protected:
  void FullData() { SetData(std::vector<std::uint8_t>(DataBufferSize, 0x5A)); }
  bool EndsWithCut() const { return !gLines.empty() && gLines.back().starts_with(CutMarker); }
};

TEST_F(DecodeBudgetTest, AStructureOfTwoFieldsThatReferToItEndsAtTheDeepestLevel) {
  // The structure is record 0, its own ModeIndex.
  std::int32_t s = AddStructure({SelfField("l", 0, 0), SelfField("r", 0, 1)});
  OpenDatabase();
  FullData();
  Decode(s);
  EXPECT_FALSE(EndsWithCut());
  EXPECT_EQ(gLines.size(), 2u * (1u << 10) - 2);   // every heading of levels 1 to 10
  EXPECT_TRUE(gWarnings.empty());
}

TEST_F(DecodeBudgetTest, AStructureWhoseManyFieldsReferToItIsCut) {
  std::vector<FieldRecordSpec> fields;
  for (int i = 0; i < 12; ++i) fields.push_back(SelfField("f" + std::to_string(i), 0, static_cast<std::uint16_t>(i)));
  std::int32_t s = AddStructure(fields);
  OpenDatabase();
  FullData();
  Decode(s);
  EXPECT_TRUE(EndsWithCut());
  EXPECT_TRUE(ConversionCut(Conv()));
  // Nothing more is written once the output was cut.
  std::size_t written = gLines.size();
  DecodeMode(Conv(), s, {}, 4096, false, ShortString(), 0, ByteOrder::LittleAligned);
  EXPECT_EQ(gLines.size(), written);
}

TEST_F(DecodeBudgetTest, AnAliasThatStandsForItselfEndsAtTheDeepestLevel) {
  ModeHeaderSpec alias;
  alias.kind = descdb::KindAlias;
  alias.reference = 0;
  std::int32_t mode = AddMode(alias);
  OpenDatabase();
  FullData();
  EXPECT_TRUE(Decode(mode).empty());
  EXPECT_EQ(lastExtent.Bytes, 0);
}

TEST_F(DecodeBudgetTest, ArraysOfStructuresOfArraysAreCut) {
  // An array of 65535 structures, each a field that is an array of 65535 words, in a packed order
  // where the elements have no size: every one of them stands at the start of the data.
  ModeHeaderSpec outer;
  outer.kind = descdb::KindArray;
  outer.baseKind = descdb::KindAlias;
  outer.reference = 1;
  outer.dim1High = 0xFFFE;
  outer.orderSelector = descdb::OrderFixed;
  outer.flags = descbuild::ModeLittleEndian;
  std::int32_t mode = AddMode(outer);
  FieldRecordSpec inner;
  inner.name = "words";
  inner.kind = descdb::KindArray;
  inner.typeReference = 3;
  AddStructure({inner});
  ModeHeaderSpec words = outer;
  words.baseKind = descdb::KindWord;
  AddMode(words);
  OpenDatabase();
  FullData();
  Decode(mode);
  EXPECT_TRUE(EndsWithCut());
}

TEST_F(DecodeBudgetTest, ReferencesPastTheEndOfTheModeFile) {
  ModeHeaderSpec alias;
  alias.kind = descdb::KindAlias;
  alias.reference = 0x7FFFFFFF;
  std::int32_t mode = AddMode(alias);
  std::int32_t s = AddStructure({SelfField("far", 12345, 0), SelfField("alias", mode, 1)});
  OpenDatabase();
  FullData();
  EXPECT_TRUE(Decode(s).empty());
  EXPECT_EQ(gWarnings, (std::vector<std::string>{"13 0064 Unable to read in the mode file. Mode index = 00003039",
                                                 "13 0064 Unable to read in the mode file. Mode index = 7FFFFFFF"}));
}

TEST_F(DecodeBudgetTest, ALoopingSynonymChainOnEveryElementIsCut) {
  // 20000 records in one loop, none with the value: every element walks all of them.
  for (int i = 0; i < 20000; ++i) set.synRecords.push_back(descbuild::EncodeSynonymRecord({"X", 0xFFFF, (i + 1) % 20000}));
  ModeHeaderSpec array;
  array.kind = descdb::KindArray;
  array.baseKind = descdb::KindSynonym;
  array.elementSizeBits = 8;
  array.synonymIndex = 0;
  array.dim1High = 4095;
  std::int32_t mode = AddMode(array);
  OpenDatabase();
  FullData();
  Decode(mode);
  EXPECT_TRUE(EndsWithCut());
}

// A loop between two records 1 MiB apart, which share one slot of the block cache, costs the
// budget what a chain through every record of the file costs, and so gives the same output;
// the benchmark times it (bench/mode_bench.cpp).
TEST_F(DecodeBudgetTest, ALoopingSynonymChainCostsWhatTheWalkThroughTheFileCosts) {
  constexpr std::int32_t Far = (1 << 20) / 87 + 1;   // the first record past 1 MiB
  constexpr std::int32_t Records = Far + 1;
  const struct {
    const char* what;
    std::vector<std::pair<std::int32_t, std::int32_t>> links;   // record, next
  } chains[] = {
      {"through every record", {}},
      {"a loop of neighbours", {{0, 1}, {1, 0}}},
      {"a loop of records 1 MiB apart", {{0, Far}, {Far, 0}}},
  };
  std::vector<std::string> first;
  for (const auto& chain : chains) {
    SCOPED_TRACE(chain.what);
    ResetSet();
    for (std::int32_t i = 0; i < Records; ++i)
      set.synRecords.push_back(descbuild::EncodeSynonymRecord({"X", 0xFFFF, chain.links.empty() && i + 1 < Records ? i + 1 : -1}));
    for (const auto& [record, next] : chain.links) set.synRecords[static_cast<std::size_t>(record)] = descbuild::EncodeSynonymRecord({"X", 0xFFFF, next});
    ModeHeaderSpec array;
    array.kind = descdb::KindArray;
    array.baseKind = descdb::KindSynonym;
    array.elementSizeBits = 8;
    array.synonymIndex = 0;
    array.dim1High = 4095;
    std::int32_t mode = AddMode(array);
    OpenDatabase();
    FullData();
    Decode(mode);
    EXPECT_TRUE(EndsWithCut());
    ASSERT_GT(gLines.size(), 2u);
    EXPECT_EQ(gLines[1], "  005A005A005A005A005A005A005A005A005A005A005A005A005A005A");
    if (first.empty()) first = gLines;
    EXPECT_EQ(gLines, first);
  }
}

}  // namespace
