/*
 * Implements the fixture that lets tests decode without the program around it. SetUp connects a
 * collector to the conversion record, so lines and warnings land in two global vectors. A test
 * fills the set through AddMode and AddStructure, OpenDatabase writes it out and opens the files,
 * SetData fills the buffer, and Decode runs the decoder and returns the lines.
 */
#include "decoder_fixture.h"

#include "decoding/decode_budget.h"
#include "decoding/description_database.h"
#include "decoding/trace_message.h"
#include "platform/dos_files.h"
#include "test_conversion.h"
#include "toolkit/text_conversions.h"

using namespace toolkit;

using namespace decoding;

namespace decodertest {

std::vector<std::string> gLines;
std::vector<std::string> gWarnings;

namespace {
struct Collector : LineSink, WarningSink {
  void Line(std::string_view line) override { gLines.emplace_back(line); }
  void Warning(int number, std::uint16_t code, const ShortString& text) override {
    gWarnings.push_back(std::to_string(number) + " " + WordToHex4(code).str() + " " + text.str());
  }
};
// Lives as long as the program, because the conversion record holds its address between SetUp and
// TearDown.
Collector collector;
}  // namespace

void DecoderTest::SetUp() {
  testconversion::ResetConversion(&collector, &collector);
  StartCollecting();
}

void DecoderTest::TearDown() { testconversion::ResetConversion(nullptr, nullptr); }

void DecoderTest::SetData(const std::vector<std::uint8_t>& bytes, int count) {
  Conv().message = TraceMessage{};
  for (std::size_t i = 0; i < bytes.size() && i < DataBufferSize; ++i) Conv().message.Data[i] = bytes[i];
  // A negative count means the number of bytes given, so an explicit 0 really sets an empty
  // message.
  Conv().message.DataCount = static_cast<std::uint16_t>(count >= 0 ? count : static_cast<int>(bytes.size()));
}

void DecoderTest::OpenDatabase() {
  // A failed assertion leaves only this function; the calling test carries on.
  ASSERT_TRUE(descbuild::WriteDescriptionSet(set, dir_.path, "T"));
  ASSERT_TRUE(platform::FileOpenRead(Conv().database.ModFile, dir_.path + "/T.mod"));
  ASSERT_TRUE(platform::FileOpenRead(Conv().database.SemFile, dir_.path + "/T.sem"));
  ASSERT_TRUE(platform::FileOpenRead(Conv().database.SynFile, dir_.path + "/T.syn"));
}

void DecoderTest::StartCollecting() {
  // Without a fresh budget, a conversion that was cut earlier would write nothing more.
  ResetConversionBudget(Conv());
  gLines.clear();
  gWarnings.clear();
}

std::int32_t DecoderTest::AddMode(descbuild::ModeHeaderSpec header) {
  header.modeId = nextModeId++;
  return set.AddMode(header);
}

std::int32_t DecoderTest::AddStructure(std::vector<descbuild::FieldRecordSpec> fields, std::uint8_t orderSelector,
                                       std::uint16_t flags) {
  descbuild::ModeHeaderSpec header;
  header.kind = descdb::KindStructure;
  header.name = "S" + std::to_string(nextModeId);
  header.orderSelector = orderSelector;
  header.flags = flags;
  std::int32_t index = AddMode(header);
  for (descbuild::FieldRecordSpec& f : fields) {
    // AddMode has already advanced nextModeId, so the header's own id is one less: after a header
    // with id 100 the fields get 100 too.
    f.modeId = static_cast<std::uint16_t>(nextModeId - 1);
    set.AddField(f);
  }
  return index;
}

std::vector<std::string> DecoderTest::Decode(ModeIndex mode, BitPosition start, std::uint16_t length,
                                             const std::string& prefix, std::uint16_t indent, ByteOrder order) {
  StartCollecting();
  lastExtent = DecodeMode(Conv(), mode, start, length, false, ShortString(prefix), indent, order);
  return gLines;
}

}  // namespace decodertest
