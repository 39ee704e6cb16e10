// A message whose index entry names a mode, from the trace line to the work file lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoding/message_decoding.h"
#include "decoding/trace_reader.h"
#include "pipeline_fixture.h"

using namespace toolkit;

using namespace decoding;

namespace {

using descbuild::FieldRecordSpec;

// The header line's columns as the trace has them: number, identity, length in 37-40, path in
// 47-50, buffer size in 62-65.
std::string HeaderLine(const std::string& number, const std::string& length) {
  std::string line(65, ' ');
  line.replace(0, number.size(), number);
  line.replace(6, 9, "IDENT-XYZ");
  line.replace(36, 4, length);
  line.replace(41, 4, "0001");
  line.replace(46, 4, "0003");
  line.replace(61, 4, "....");
  return line;
}

class ModePipelineTest : public pipelinetest::PipelineTest {};

TEST_F(ModePipelineTest, AMessageDescribedByAStructure) {
  descbuild::DescriptionSet set;
  descbuild::ModeHeaderSpec header;
  header.modeId = 7;
  header.kind = descdb::KindStructure;
  const std::int32_t s = set.AddMode(header);
  FieldRecordSpec tag;
  tag.modeId = 7;
  tag.name = "tag";
  tag.kind = descdb::KindNumber;
  tag.sizeBits = 8;
  set.AddField(tag);
  FieldRecordSpec word = tag;
  word.name = "word";
  word.kind = descdb::KindWord;
  word.sizeBits = 16;
  word.byteOffset = 1;
  word.controlReference = s + 1;
  word.discriminator = 2;
  set.AddField(word);
  FieldRecordSpec colour = tag;
  colour.name = "colour";
  colour.kind = descdb::KindSetElement;
  colour.sizeBits = 2;
  colour.byteOffset = 3;
  colour.typeReference = set.AddSetElements({"red", "green", "blue"});
  set.AddField(colour);
  set.SetMessageEntry(1, static_cast<std::uint32_t>(s));
  OpenDatabase(set);
  const std::vector<std::string> whole{"1     IDENT-XYZ", "  tag = 02 ", "  word = 1234 ", "  colour = 01 "};
  struct Case {
    const char* length;   // the header's length column; the path column takes 2 off it
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"0C00", whole},
      {"0300", {"1     IDENT-XYZ", "  tag = 02 "}},   // the message ends before the word
      {"0200", {"1     IDENT-XYZ"}},                  // nothing but the header's own fields
      {"0100", whole},   // shorter than its own fields: the length wraps and the data count ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    pipelinetest::Lines().clear();
    testsupport::WriteFileBytes("trace.txt", HeaderLine("1", c.length) + "\r\nDATA = 02 34 12 01\r\n    2 next\r\n");
    BindTraceFile("trace.txt");
    ASSERT_TRUE(DecodeMessageToWorkFile(0));
    EXPECT_EQ(pipelinetest::Lines(), c.expected);
    EXPECT_TRUE(pipelinetest::Warnings().empty());
  }
}

}  // namespace
