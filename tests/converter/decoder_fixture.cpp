/*
 * Lets decoder tests build a description database in code, decode from it and look at the emitted
 * text. A test adds modes and fields to the set, writes and opens the three files with
 * OpenDatabase, fills the global message with SetData and then calls Decode. Sinks installed
 * before each test append work lines and warnings to two global vectors, which Decode empties
 * first, so a result holds one call's output.
 */
#include "decoder_fixture.h"

#include "converter/description_database.h"
#include "converter/trace_message.h"
#include "converter/warnings.h"
#include "converter/work_file.h"
#include "platform/dos_files.h"
#include "toolkit/text_conversions.h"

namespace decodertest {

std::vector<std::string> gLines;
std::vector<std::string> gWarnings;

namespace {
void CollectLine(std::string_view line) { gLines.emplace_back(line); }
void CollectWarning(int number, std::uint16_t code, const ShortString& text) {
  gWarnings.push_back(std::to_string(number) + " " + WordToHex4(code).str() + " " + text.str());
}
}  // namespace

void DecoderTest::SetUp() {
  SetWorkLineSink(CollectLine);
  SetWarningSink(CollectWarning);
  gTraceMessage = TraceMessage{};
  StartCollecting();
}

void DecoderTest::TearDown() {
  platform::FileClose(gDatabase.ModFile);
  platform::FileClose(gDatabase.SemFile);
  platform::FileClose(gDatabase.SynFile);
  SetWorkLineSink(nullptr);
  SetWarningSink(nullptr);
}

void DecoderTest::SetData(const std::vector<std::uint8_t>& bytes, int count) {
  gTraceMessage = TraceMessage{};
  for (std::size_t i = 0; i < bytes.size() && i < DataBufferSize; ++i) gTraceMessage.Data[i] = bytes[i];
  // A count of zero or more replaces the real size: three bytes with count 5 give DataCount 5, the
  // last two being as the reset left them.
  gTraceMessage.DataCount = static_cast<std::uint16_t>(count >= 0 ? count : static_cast<int>(bytes.size()));
}

void DecoderTest::OpenDatabase() {
  // A failed ASSERT returns from this function only; the calling test runs on.
  ASSERT_TRUE(descbuild::WriteDescriptionSet(set, dir_.path, "T"));
  ASSERT_TRUE(platform::FileOpenRead(gDatabase.ModFile, dir_.path + "/T.mod"));
  ASSERT_TRUE(platform::FileOpenRead(gDatabase.SemFile, dir_.path + "/T.sem"));
  ASSERT_TRUE(platform::FileOpenRead(gDatabase.SynFile, dir_.path + "/T.syn"));
}

void DecoderTest::StartCollecting() {
  ResetConversionBudget();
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
    // AddMode has already moved the counter on: with nextModeId 7 the structure is S7 with id 7,
    // the counter becomes 8, and its fields get 8 - 1 = 7.
    f.modeId = static_cast<std::uint16_t>(nextModeId - 1);
    set.AddField(f);
  }
  return index;
}

std::vector<std::string> DecoderTest::Decode(ModeIndex mode, BitPosition start, std::uint16_t length,
                                             const std::string& prefix, std::uint16_t indent, ByteOrder order) {
  StartCollecting();
  lastExtent = DecodeMode(mode, start, length, false, ShortString(prefix), indent, order);
  return gLines;
}

}  // namespace decodertest
