/*
 * Checks how bit fields are read from the data buffer and how numbers become text. The ExtractBits
 * tests place bytes straight into the message and compare the 16-bit result for each byte order,
 * including fields that run past the buffer. The NumberText tests use the decoder fixture: short
 * numbers come back as text to append, while wide ones are passed through ShowItemText, whose
 * lines the fixture collects in gLines.
 */
#include "decoding/bit_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoding/trace_message.h"
#include "decoding/work_file_text.h"
#include "decoder_fixture.h"

using namespace toolkit;

using namespace decoding;

namespace {

using decodertest::gLines;

// Clears the whole message first, so every byte outside the given ones is zero and nothing remains
// from the previous case. The caller must keep at + bytes.size() within the buffer, since the
// index is not checked here.
void PlaceBytes(std::uint32_t at, const std::vector<std::uint8_t>& bytes) {
  Conv().message = TraceMessage{};
  for (std::size_t i = 0; i < bytes.size(); ++i) Conv().message.Data[at + i] = bytes[i];
  Conv().message.DataCount = DataBufferSize;
}

TEST(ExtractBits, FieldsInBothByteOrders) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint8_t bit;
    std::uint16_t width;
    ByteOrder order;
    std::uint16_t expected;
  };
  // Little-endian orders count bits from the low end of a byte and big-endian from the high end,
  // so bit 4 of A5 starts the A in one and the 5 in the other. In the last two rows the 28-bit
  // fields are 2345678 and 7856341, of which the low 16 bits remain.
  const Case cases[] = {
      {{0x34, 0x12}, 0, 16, ByteOrder::LittleAligned, 0x1234},
      {{0x34, 0x12}, 0, 16, ByteOrder::LittlePacked, 0x1234},
      {{0x34, 0x12}, 0, 16, ByteOrder::Big, 0x3412},
      {{0xA5}, 4, 4, ByteOrder::LittleAligned, 0xA},
      {{0xA5}, 4, 4, ByteOrder::Big, 0x5},
      {{0xFF, 0xFF}, 0, 0, ByteOrder::LittleAligned, 0},
      {{0xFF, 0xFF}, 3, 0, ByteOrder::Big, 0},
      {{0x01, 0x02, 0x03}, 0, 24, ByteOrder::LittleAligned, 0x0201},        // wider than 16: its low 16 bits
      {{0x01, 0x02, 0x03}, 0, 24, ByteOrder::Big, 0x0203},
      {{0x81, 0x01}, 7, 2, ByteOrder::LittleAligned, 0x3},                  // crosses into the next byte
      {{0x01, 0x80}, 7, 2, ByteOrder::Big, 0x3},
      {{0x12, 0x34, 0x56, 0x78}, 4, 28, ByteOrder::Big, 0x5678},  // exactly 32 bits in all
      {{0x12, 0x34, 0x56, 0x78}, 4, 28, ByteOrder::LittleAligned, 0x6341},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bit " + std::to_string(c.bit) + " width " + std::to_string(c.width) + " order " + std::to_string(static_cast<int>(c.order)));
    PlaceBytes(100, c.bytes);
    EXPECT_EQ(ExtractBits(Conv().message, 100, c.bit, c.width, c.order), c.expected);
  }
}

// Beyond 32 bits the field simply goes on in the following bytes: a bit offset is the bytes it
// covers, a big-endian field's low bits are its last ones.
TEST(ExtractBits, OffsetPlusWidthBeyond32BitsReadsTheFieldOn) {
  PlaceBytes(0, {0x00, 0x00, 0x00, 0x00, 0xAB, 0xCD, 0xEF});
  EXPECT_EQ(ExtractBits(Conv().message, 0, 32, 8, ByteOrder::LittleAligned), 0xAB);
  // Bit 36 is bit 4 of byte 4, so the field takes the B of AB and the C of CD. The 40-bit field
  // below ends at that same C, and its last 16 bits are 0ABC.
  EXPECT_EQ(ExtractBits(Conv().message, 0, 36, 8, ByteOrder::Big), 0xBC);
  EXPECT_EQ(ExtractBits(Conv().message, 0, 4, 40, ByteOrder::Big), 0x0ABC);
  // 255 bits are 31 whole bytes and 7 bits, so both calls name the same field.
  EXPECT_EQ(ExtractBits(Conv().message, 2, 255, 16, ByteOrder::LittleAligned), ExtractBits(Conv().message, 2 + 31, 7, 16, ByteOrder::LittleAligned));
}

TEST(ExtractBits, NothingIsReadBeyondTheBuffer) {
  PlaceBytes(DataBufferSize - 2, {0xEE, 0x77});
  EXPECT_EQ(ExtractBits(Conv().message, DataBufferSize - 2, 0, 16, ByteOrder::LittleAligned), 0x77EE);
  // The missing second byte counts as zero, and the byte order decides where it lands: above the
  // 77 in little-endian, below it in big-endian.
  EXPECT_EQ(ExtractBits(Conv().message, DataBufferSize - 1, 0, 16, ByteOrder::LittleAligned), 0x0077);
  EXPECT_EQ(ExtractBits(Conv().message, DataBufferSize - 1, 0, 16, ByteOrder::Big), 0x7700);
  EXPECT_EQ(ExtractBits(Conv().message, 0xFFFF, 7, 0xFFFF, ByteOrder::Big), 0);
  EXPECT_EQ(ExtractBits(Conv().message, DataBufferSize, 0, 16, ByteOrder::LittleAligned), 0);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class NumberTextTest : public decodertest::DecoderTest {};

TEST_F(NumberTextTest, ShortFieldsAppendToTheLine) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::int32_t width;
    ByteOrder order;
    std::string appended;
  };
  // Zero width still yields a two-digit value, and 12 bits of 1234 yield four digits with the top
  // one cleared.
  const Case cases[] = {
      {{0x5A}, 8, ByteOrder::LittleAligned, "5A "},
      {{0x5A}, 0, ByteOrder::LittleAligned, "00 "},
      {{0x34, 0x12}, 12, ByteOrder::LittleAligned, "0234 "},
      {{0x34, 0x12}, 16, ByteOrder::LittlePacked, "1234 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appended);
    SetData(c.bytes);
    StartCollecting();
    const NumberShown shown = NumberText(Conv().message, {0, 0}, c.width, c.order);
    EXPECT_EQ(shown.text, c.appended);
    EXPECT_FALSE(shown.wide);
  }
}

// A wide number's bytes as the work-file text lays them out after line.
void ShowWide(const std::string& line, const NumberShown& shown) {
  EXPECT_TRUE(shown.wide);
  // The text reaches gLines through the line sink that the fixture's SetUp installs, so callers
  // run StartCollecting first to drop earlier lines.
  ShowItemText(Conv(), TextLine{TextRole::WrappedBytes, line, shown.text});
}

TEST_F(NumberTextTest, WideFieldsWriteTheirOwnLines) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    BitPosition at;
    std::int32_t width;
    ByteOrder order;
    std::string line;
    std::vector<std::string> expected;
  };
  // Wide numbers are cut into 8-bit groups from the starting bit, and the last group holds what is
  // left. Twelve bits of FF FF give FF and 0F; 17 bits from bit 4 of F0 0F give FF, 00 and a
  // single bit, also shown as 00.
  const Case cases[] = {
      {"big-endian word", {0x34, 0x12}, {0, 0}, 16, ByteOrder::Big, "  w = ", {"  w = 34 12 "}},
      {"40 bits in buffer order", {1, 2, 3, 4, 5}, {0, 0}, 40, ByteOrder::LittleAligned, "  n = ", {"  n = 01 02 03 04 05 "}},
      {"a short last byte", {0xFF, 0xFF}, {0, 0}, 12, ByteOrder::Big, "", {"FF 0F "}},
      {"8-bit groups at the bit offset", {0xF0, 0x0F}, {0, 4}, 17, ByteOrder::LittleAligned, "", {"FF 00 00 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetData(c.bytes);
    StartCollecting();
    ShowWide(c.line, NumberText(Conv().message, c.at, c.width, c.order));
    EXPECT_EQ(gLines, c.expected);
  }
}

TEST_F(NumberTextTest, WrapsAt80ColumnsUnderTheFirstValue) {
  SetData(std::vector<std::uint8_t>(30, 0xAB));
  StartCollecting();
  ShowWide("  abcd = ", NumberText(Conv().message, {0, 0}, 30 * 8, ByteOrder::LittleAligned));  // 9 characters
  ASSERT_EQ(gLines.size(), 2u);
  // Nine characters of heading and 23 bytes of three characters make 78; another byte would reach
  // 81. The remaining seven go to the second line, indented by the heading's nine.
  EXPECT_EQ(gLines[0].size(), 78u);
  EXPECT_EQ(gLines[0].substr(0, 12), "  abcd = AB ");
  EXPECT_EQ(gLines[1], std::string(9, ' ') + "AB AB AB AB AB AB AB ");
}

TEST_F(NumberTextTest, AFieldReachingPastTheBufferStopsAtItsEnd) {
  std::vector<std::uint8_t> bytes(DataBufferSize, 0);
  bytes[DataBufferSize - 2] = 0x11;
  bytes[DataBufferSize - 1] = 0x22;
  SetData(bytes);
  StartCollecting();
  // The width asks for far more than the two bytes left, so the output has to be bounded by the
  // buffer and not by the width.
  ShowWide("v = ", NumberText(Conv().message, {DataBufferSize - 2, 0}, 0x7FFFFFFF, ByteOrder::LittleAligned));
  EXPECT_EQ(gLines, std::vector<std::string>{"v = 11 22 "});
  StartCollecting();
  // From bit 4 in big-endian order only the low half of 22 is left; it becomes the high half of
  // the group, giving 20.
  ShowWide("v = ", NumberText(Conv().message, {DataBufferSize - 1, 4}, 64, ByteOrder::Big));   // the last half byte, then zeros
  EXPECT_EQ(gLines, std::vector<std::string>{"v = 20 "});
}

}  // namespace
