// MBID chains and elements: name lines, constructors and END markers, values by their index
// entry, and walks that meet the end of the data buffer.
#include "decoding/mbid_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decoding/trace_message.h"
#include "decoding/warnings.h"
#include "pipeline_fixture.h"

using namespace toolkit;

using namespace decoding;

namespace {

using Texts = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

using pipelinetest::Lines;
using pipelinetest::Warnings;

// A name record as stored: 25 characters, blank-padded.
std::string Name25(const std::string& name) { return descbuild::EncodeNameRecord(name); }

struct MbidDecoder : pipelinetest::PipelineTest {
  descbuild::DescriptionSet set;
  // Opens the set, with the VMI and BID name files when asked for.
  void Open(bool withNameFiles) {
    if (withNameFiles) {
      Conv().database.names.VmiFileName = "vmi.nam";
      Conv().database.names.BidFileName = "bid.nam";
    }
    OpenDatabase(set);
  }
  // The data buffer: these bytes from offset 0, the data count their number unless given.
  static void SetData(const std::vector<std::uint8_t>& bytes, int count = -1) {
    SetDataAt(0, bytes);
    Conv().message.DataCount = static_cast<std::uint16_t>(count < 0 ? bytes.size() : static_cast<std::size_t>(count));
  }
  static void SetDataAt(std::size_t offset, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) Conv().message.Data[offset + i] = bytes[i];
  }
};

struct ChainCase {
  const char* what;
  Bytes data;
  Texts expected;
};

// MBIDs without description and no name files: only the walk and the layout of the lines.
TEST_F(MbidDecoder, ChainWalksElementsConstructorsAndEndMarkers) {
  const ChainCase cases[] = {
      {"constructor, element, END",
       {0x81, 0x05, 0x02, 0x12, 0x34, 0x00},
       {"MBID_0081_", "    MBID_0005_", "     DATA = 12 34 ", "MBID_END"}},
      {"END markers without a constructor stay at level 0",
       {0x00, 0x00, 0x00},
       {"MBID_END", "MBID_END", "MBID_END"}},
      {"a 16-bit length after FFh",
       {0x05, 0xFF, 0x03, 0x00, 0xA1, 0xA2, 0xA3, 0xE5},
       {"MBID_0005_", " DATA = A1 A2 A3 ", "MBID_00E5_"}},
      {"a two-byte MBID",
       {0xFF, 0x02, 0x20, 0x01, 0x0A, 0x0B},
       {"MBID_0120_", " DATA = 0A 0B "}},
      {"a two-byte MBID with a 16-bit length",
       {0xFF, 0xFF, 0x20, 0x01, 0x01, 0x00, 0x0C, 0xE6},
       {"MBID_0120_", " DATA = 0C ", "MBID_00E6_"}},
      {"a single-byte element has no value",
       {0xE5},
       {"MBID_00E5_"}},
      {"an element of length 0 writes its name alone",
       {0x06, 0x00, 0xE7},
       {"MBID_0006_", "MBID_00E7_"}},
      {"nested groups close innermost first",
       {0x81, 0x82, 0xE5, 0x00, 0xE6, 0x00},
       {"MBID_0081_", "    MBID_0082_", "        MBID_00E5_", "    MBID_END", "    MBID_00E6_", "MBID_END"}},
      {"a value of 20 bytes: a line of 16 and one of 4",
       {0x05, 20, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
       {"MBID_0005_", " DATA = 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ", " DATA = 10 11 12 13 "}},
  };
  set.SetMbidEntry(0x120, {});
  Open(false);
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    Lines().clear();
    SetData(c.data);
    DecodeMbidChain(Conv());
    EXPECT_EQ(Lines(), c.expected);
  }
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(MbidDecoder, NameLinesCarryTheBidAndVmiNames) {
  set.SetBidName(0x81, "CALL SETUP");
  set.SetBidName(0x72, "VMI");
  set.SetVmiName(12, "SUBSCRIBER LINE");
  set.SetMbidEntry(0x72, {});
  Open(true);
  // The VMI element at level 1, and one of length 0 whose number is the byte after its header.
  SetData({0x81, 0x72, 0x01, 0x0C, 0x00, 0x72, 0x00, 0x05}, 7);
  DecodeMbidChain(Conv());
  EXPECT_EQ(Lines(), (Texts{"MBID_0081_" + Name25("CALL SETUP"), "    MBID_0072_" + Name25("VMI"),
                                    "     VMI_00012_" + Name25("SUBSCRIBER LINE"), "MBID_END",
                                    "MBID_0072_" + Name25("VMI"), " VMI_00005_" + Name25("")}));
}

TEST_F(MbidDecoder, NamesThatCannotBeReadWholeAreLeftOutWithoutWarning) {
  set.SetBidName(0, "ZERO");
  set.SetBidName(1, "ONE");   // the name file ends after MBID 1
  Open(true);
  SetData({0xE5});
  DecodeMbidChain(Conv());
  DecodeMbidElement(Conv(), 1, 0, 0, 0);
  EXPECT_EQ(Lines(), (Texts{"MBID_00E5_", "MBID_0001_" + Name25("ONE")}));
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(MbidDecoder, UnreadableIndexEntryWarnsOnceAndTheWalkGoesOn) {
  set.SetMbidEntry(3, {});   // the index ends after MBID 3
  Open(false);
  SetData({0x09, 0x01, 0xAA, 0x03, 0x01, 0xBB});
  DecodeMbidChain(Conv());
  EXPECT_EQ(Lines(), (Texts{"MBID_0009_", "MBID_0003_", " DATA = BB "}));
  EXPECT_EQ(Warnings(), (std::vector<pipelinetest::Warning>{{WarnReadError, 100, "Unable to read in the mbid index file"}}));
}

TEST_F(MbidDecoder, ValuesWithADescriptionGoThroughTheInterpreter) {
  descbuild::ModeHeaderSpec word;
  word.modeId = 1;
  word.sizeBits = 16;
  word.kind = descdb::KindWord;
  const std::int32_t wordMode = set.AddMode(word);
  set.SetMbidEntry(0x10, {4, wordMode});
  set.SetMbidEntry(0x11, {descdb::MbidSetElement, set.AddSetElements({"IDLE", "BUSY", "FREE"})});
  Open(false);
  // At level 1 the mode decoder gets indent 2: its value stands six blanks in.
  SetData({0x81, 0x10, 0x02, 0x34, 0x12, 0x11, 0x01, 0x02, 0x00});
  DecodeMbidChain(Conv());
  ASSERT_EQ(Lines().size(), 6u);
  EXPECT_EQ(Lines()[1], "    MBID_0010_");
  EXPECT_EQ(Lines()[2], "      1234 ");
  EXPECT_EQ(Lines()[3], "    MBID_0011_");
  EXPECT_EQ(Lines()[4], "    02 ");
  EXPECT_TRUE(Warnings().empty());
}

// The bound on nesting counts from the element's own level: a value is decoded in a group of
// any depth, and a description that nests without end still stops ten levels below it.
TEST_F(MbidDecoder, ValuesAreDecodedAtAnyDepthAndRunawayNestingStillStops) {
  descbuild::ModeHeaderSpec word;
  word.modeId = 1;
  word.sizeBits = 16;
  word.kind = descdb::KindWord;
  const std::int32_t wordMode = set.AddMode(word);
  descbuild::ModeHeaderSpec self;
  self.modeId = 2;
  self.kind = descdb::KindStructure;
  const std::int32_t selfMode = set.AddMode(self);
  descbuild::FieldRecordSpec again;
  again.modeId = 2;
  again.name = "again";
  again.kind = descdb::KindAlias;
  again.typeReference = selfMode;
  set.AddField(again);
  set.SetMbidEntry(0x10, {4, wordMode});
  set.SetMbidEntry(0x11, {4, selfMode});
  Open(false);
  for (int level : {0, 1, 5, 6, 7, 20, 49, 60}) {
    SCOPED_TRACE("level " + std::to_string(level));
    const std::size_t drawn = static_cast<std::size_t>(std::min(level, 49));
    Bytes chain(static_cast<std::size_t>(level), 0x81);
    for (int b : {0x10, 0x02, 0x34, 0x12, 0x11, 0x01, 0x00}) chain.push_back(static_cast<std::uint8_t>(b));
    SetData(chain);
    Lines().clear();
    DecodeMbidChain(Conv());
    const std::size_t at = static_cast<std::size_t>(level);
    ASSERT_EQ(Lines().size(), at + 2 + 1 + 10);
    EXPECT_EQ(Lines()[at], std::string(4 * drawn, ' ') + "MBID_0010_");
    EXPECT_EQ(Lines()[at + 1], std::string(2 * (2 * drawn + 1), ' ') + "1234 ");
    EXPECT_EQ(Lines()[at + 2], std::string(4 * drawn, ' ') + "MBID_0011_");
    // Headings of the levels one to ten below the element, then nothing.
    for (std::size_t k = 1; k <= 10; ++k) {
      const std::string heading = std::string(2 * (2 * drawn + k), ' ') + "again ";
      EXPECT_EQ(Lines()[at + 2 + k], heading.substr(0, 255));
    }
  }
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(MbidDecoder, AMessageIsOneElementOverTheWholeBuffer) {
  set.SetMbidEntry(0x30, {});
  Open(false);
  SetData({0x01, 0x02, 0x03});
  DecodeMbidElement(Conv(), 0x30, Conv().message.DataCount, 0, 0);
  EXPECT_EQ(Lines(), (Texts{"MBID_0030_", " DATA = 01 02 03 "}));
}

// The walk and the dump stop at the buffer's end; bytes between the data count and the end are
// shown as they stand.
TEST_F(MbidDecoder, ElementsCutOffByTheBufferEnd) {
  set.SetMbidEntry(0x120, {});
  Open(false);
  struct Case {
    const char* what;
    std::size_t at;
    Bytes bytes;
    Texts expected;
  } cases[] = {
      {"a value that runs past the buffer", 4090, {0x05, 0x10, 0xA0, 0xA1, 0xA2, 0xA3},
       {"MBID_0005_", " DATA = A0 A1 A2 A3 "}},
      {"a long length that runs past the buffer", 4088, {0x05, 0xFF, 0x00, 0x10, 0xB0, 0xB1, 0xB2, 0xB3},
       {"MBID_0005_", " DATA = B0 B1 B2 B3 "}},
      {"a length byte past the buffer", 4095, {0x05}, {" DATA = 05 "}},
      {"a two-byte MBID cut in half", 4093, {0xFF, 0x01, 0x20}, {" DATA = FF 01 20 "}},
      {"a 16-bit length cut in half", 4091, {0xFF, 0xFF, 0x20, 0x01, 0x05}, {" DATA = FF FF 20 01 05 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines().clear();
    Conv().message = TraceMessage{};
    for (std::size_t i = 0; i < c.at; ++i) Conv().message.Data[i] = 0xE5;
    SetDataAt(c.at, c.bytes);
    Conv().message.DataCount = DataBufferSize;
    DecodeMbidChain(Conv());
    ASSERT_EQ(Lines().size(), c.at + c.expected.size());
    EXPECT_EQ(Texts(Lines().begin() + static_cast<std::ptrdiff_t>(c.at), Lines().end()), c.expected);
  }
}

TEST_F(MbidDecoder, AHugeLengthEndsTheWalkAfterShowingTheRestOfTheBuffer) {
  set.SetMbidEntry(0x05, {});
  Open(false);
  SetData({0x05, 0xFF, 0xFF, 0xFF, 0x42, 0xE5}, 6);
  DecodeMbidChain(Conv());
  // 4092 bytes from offset 4 to the buffer's end, 16 to a line, and nothing after them.
  ASSERT_EQ(Lines().size(), 1u + 4092u / 16u + 1u);
  EXPECT_EQ(Lines()[1].substr(0, 20), " DATA = 42 E5 00 00 ");
  EXPECT_EQ(Lines().back(), " DATA = 00 00 00 00 00 00 00 00 00 00 00 00 ");
}

TEST_F(MbidDecoder, DeepNestingStaysWithinALineAndEndMarkersStillBalance) {
  set.SetBidName(0xE5, "LEAF");
  set.SetVmiName(7, "DEEP");
  Open(true);
  Bytes chain;
  for (int i = 0; i < 70; ++i) chain.push_back(0x81);
  for (int b : {0xE5, 0x72, 0x01, 0x07}) chain.push_back(static_cast<std::uint8_t>(b));
  for (int i = 0; i < 70; ++i) chain.push_back(0x00);
  chain.push_back(0xE6);
  SetData(chain);
  DecodeMbidChain(Conv());
  ASSERT_EQ(Lines().size(), 70u + 3u + 70u + 1u);
  for (const std::string& line : Lines()) EXPECT_LE(line.size(), 255u);
  // From level 49 on, lines stand at the depth of level 49 and keep their text.
  const std::string deepest(4 * 49, ' ');
  EXPECT_EQ(Lines()[48], std::string(4 * 48, ' ') + "MBID_0081_" + Name25(""));
  EXPECT_EQ(Lines()[49], deepest + "MBID_0081_" + Name25(""));
  EXPECT_EQ(Lines()[69], deepest + "MBID_0081_" + Name25(""));
  EXPECT_EQ(Lines()[70], deepest + "MBID_00E5_" + Name25("LEAF"));
  EXPECT_EQ(Lines()[72], deepest + " VMI_00007_" + Name25("DEEP"));
  EXPECT_EQ(Lines()[73], deepest + "MBID_END");
  EXPECT_EQ(Lines()[94], std::string(4 * 48, ' ') + "MBID_END");
  EXPECT_EQ(Lines()[142], "MBID_END");
  EXPECT_EQ(Lines()[143], "MBID_00E6_");
}

}  // namespace
