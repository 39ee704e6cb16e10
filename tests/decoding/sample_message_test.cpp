// The bundled sample's message 1, decoded through the generated sample database as make run
// shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decoding/message_decoding.h"
#include "decoding/trace_reader.h"
#include "pipeline_fixture.h"
#include "support/test_support.h"

using namespace toolkit;

using namespace decoding;

namespace {

namespace fs = std::filesystem;

class SampleMessageTest : public pipelinetest::PipelineTest {};

TEST_F(SampleMessageTest, MessageOneShowsEveryKindOfField) {
  testsupport::CopySamples(dir.path);
  // SetUp has already put "net" here, so the name has to be replaced before the open, which goes
  // by the configured name.
  Conv().database.names.ModeFileName = "SAMPLE";
  OpenDescriptionDatabase(Conv());
  ASSERT_TRUE(Conv().database.Open);
  const std::string trace = testsupport::ReadFileBytes("trace.txt");
  // The blanks of the number column belong to the search text, so the offset is that of the first
  // blank, not of the digit. The decoded line starts at the digit all the same.
  const std::size_t start = trace.find("    1 SETUP");
  ASSERT_NE(start, std::string::npos);
  BindTraceFile("trace.txt");
  ASSERT_TRUE(DecodeMessageToWorkFile(static_cast<std::int64_t>(start)));
  // Trailing blanks count in this comparison. The 24 bytes of security_key wrap after 21, and the
  // last three line up under the first.
  const std::vector<std::string> expected = {
      "1 SETUP",
      "  msg_kind = 0021_setup",
      "  channel = 05 ",
      "  call_ref = 1234 ",
      "  line_state = 02 ",
      "  bearer = 01 ",
      "  speech_codec = 00A0 ",
      "  digits ",
      "  0301234567",
      "  security_key = 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF 01 23 45 67 89 ",
      "                 AB CD EF ",
      "** Userbuffer **",
      "         UBUF =  0B0A 0D0C",
  };
  EXPECT_EQ(pipelinetest::Lines(), expected);
  EXPECT_TRUE(pipelinetest::Warnings().empty());
}

}  // namespace
