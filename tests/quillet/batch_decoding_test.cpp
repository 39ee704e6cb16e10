// quillet --decode, the real program, on description databases made for the case.
#include <gtest/gtest.h>

#include <string>

#include "decoding/pipeline_fixture.h"
#include "descdb/database_builder.h"
#include "support/test_support.h"

using namespace toolkit;

using namespace decoding;

namespace {

using testsupport::CommandResult;

// A structure whose twelve fields are the structure itself: its lines would never end.
descbuild::DescriptionSet EndlessSet() {
  descbuild::DescriptionSet set;
  const std::int32_t top = set.AddMode({.modeId = 60, .sizeBits = 96, .name = "LOOP", .kind = descdb::KindStructure});
  for (std::uint16_t i = 0; i < 12; ++i) {
    descbuild::FieldRecordSpec field;
    field.modeId = 60;
    field.name = "f" + std::to_string(i);
    field.byteOffset = i;
    field.typeReference = top;
    field.kind = descdb::KindAlias;
    set.AddField(field);
  }
  set.SetMessageEntry(1, std::uint32_t(top));
  set.SetMessageEntry(2, descbuild::NoDescription);
  return set;
}

// A cut output is a warning: its line on stderr and status 1, for --line and for --all.
TEST(BatchDecoding, ACutOutputIsAWarning) {
  testsupport::ScopedTempDir dir;
  ASSERT_TRUE(descbuild::WriteDescriptionSet(EndlessSet(), dir.path, "net", "vmi.nam", "bid.nam"));
  testsupport::WriteFileBytes("QUILLET.CFG",
                              "VMI FILE = vmi.nam\r\nBID FILE = bid.nam\r\nMSG FILE =\r\nMODE FILE = net\r\n");
  const std::string header = pipelinetest::HeaderLine("    2", "DUMPED", "2000", "....", "....");
  // Data enough for every field at every level.
  std::string data;
  for (int line = 0; line < 8; ++line) {
    data += "DATA = 5A";
    for (int i = 1; i < 40; ++i) data += " 5A";
    data += "\r\n";
  }
  testsupport::WriteFileBytes("trace.txt", pipelinetest::HeaderLine("    1", "ENDLESS", "2000", "....", "....") +
                                               "\r\n" + data + header + "\r\nDATA = 05 06\r\n");
  const std::string cutLine = "*** Output cut: the descriptions lead to more lines than any message holds ***\r\n";
  const std::string told = "Output cut: the descriptions lead to more lines than any message holds\n";
  const std::string program = testsupport::ProgramPath("quillet");

  const CommandResult one = testsupport::RunCommand(program + " --decode --line 1 trace.txt");
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.err, "quillet: trace.txt:1: " + told);
  EXPECT_TRUE(one.out.ends_with(cutLine));

  // The cut message is told; the next one converts in full and tells nothing.
  const CommandResult all = testsupport::RunCommand(program + " --decode --all trace.txt");
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.err, "quillet: trace.txt:1: " + told);
  EXPECT_TRUE(all.out.ends_with(cutLine + "=== line 10 ===\r\n2 DUMPED\r\n         DATA =  0605\r\n"));

  const CommandResult whole = testsupport::RunCommand(program + " --decode --line 10 trace.txt");
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.err, "");
}

}  // namespace
