// The bundled sample as `make run` shows it: its MBID chain with names and its DSS1 SETUP.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decoding/message_decoding.h"
#include "decoding/trace_reader.h"
#include "pipeline_fixture.h"

using namespace toolkit;

using namespace decoding;

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// The sample the build writes beside the programs: trace, QUILLET.CFG and database.
const fs::path SampleDir = fs::path(QUILLET_BIN_DIR).parent_path() / "samples";

std::string Name25(const std::string& name) { return name + std::string(25 - name.size(), ' '); }

struct SampleSignalling : pipelinetest::PipelineTest {
  void SetUp() override {
    PipelineTest::SetUp();
    for (const auto& entry : fs::directory_iterator(SampleDir))
      fs::copy_file(entry.path(), fs::path(dir.path) / entry.path().filename());
    // As the sample's QUILLET.CFG names them.
    Conv().database.names = {"SAMPLE", "SAMPLE.VMI", "SAMPLE.BNM"};
    BindTraceFile("trace.txt");
    OpenDescriptionDatabase(Conv());
    ASSERT_TRUE(Conv().database.Open);
  }
  // Converts the message whose header line starts with `start`.
  Texts Convert(const std::string& start) {
    const std::string trace = testsupport::ReadFileBytes("trace.txt");
    const std::size_t at = trace.find("\n" + start);
    EXPECT_NE(at, std::string::npos);
    pipelinetest::Lines().clear();
    EXPECT_TRUE(DecodeMessageToWorkFile(static_cast<std::int64_t>(at + 1)));
    return pipelinetest::Lines();
  }
};

TEST_F(SampleSignalling, TheChainShowsNamesNestingAndASetElement) {
  EXPECT_EQ(Convert("    3 CHAIN"), (Texts{"3 CHAIN",
                                            "MBID_0081_" + Name25("CALL_CONTROL"),
                                            "    MBID_0005_" + Name25("CALL_REFERENCE"),
                                            "     DATA = 12 34 ",
                                            "    MBID_0082_" + Name25("CALLED_PARTY"),
                                            "        MBID_0030_" + Name25("LINE_STATE"),
                                            "        01 ",
                                            "        MBID_00E5_" + Name25("RELEASE_GUARD"),
                                            "    MBID_END",
                                            "    MBID_0072_" + Name25("VMI"),
                                            "     VMI_00012_" + Name25("SUBSCRIBER_LINE"),
                                            "MBID_END"}));
  EXPECT_TRUE(pipelinetest::Warnings().empty());
}

TEST_F(SampleSignalling, TheSetupShowsItsElementsFacilityAndShift) {
  EXPECT_EQ(Convert("    4 DSS1"), (Texts{"4 DSS1",
                                           "  PROT DESCR    = DSS1",
                                           "  CALL REF FLAG = False",
                                           "  CALL REF      = 05",
                                           "  MSG TYPE      = 0005_setup",
                                           "    IE = 00A1_sending complete",
                                           "    IE = 0004_bearer capability",
                                           "      coding_standard = 80 ",
                                           "      transfer_rate = 90 ",
                                           "      user_info_layer1 = A2 ",
                                           "    IE = 0070_called party number",
                                           "      IE_DATA = 8134373131",
                                           "    IE = 001C_facility",
                                           "        Protocol Profile = Remote Operations Protocol",
                                           "            Protocol Profile = 02",
                                           "        IE_DATA = 01",
                                           "    IE = 0002", "      IE_DATA = 03",
                                           "    IE = 0090_shift",
                                           "      New CodeSet   = 06",
                                           "      Locking Shift = True ",
                                           "    IE = 0001_charging info",
                                           "      IE_DATA = 0A14"}));
  EXPECT_TRUE(pipelinetest::Warnings().empty());
}

}  // namespace
