// The bundled sample as `make run` shows it: its MBID chain with names and its DSS1 SETUP.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "decoding/dss1_standard_conversion.h"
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

// Pads with blanks to 25 columns, so CALL_CONTROL with its 12 letters gets 13. The name must not
// be longer than 25: the subtraction is unsigned, and the wrapped count would make the string
// constructor throw.
std::string Name25(const std::string& name) { return name + std::string(25 - name.size(), ' '); }

// Gives each test a private copy of the sample with trace and database ready, and Convert to
// decode one message of it by the start of its header line. The DSS1 reading is the one the base
// SetUp leaves, Specified, until a test changes it.
struct SampleSignalling : pipelinetest::PipelineTest {
  void SetUp() override {
    // Has to come first: it replaces the database and trace records, so names or a trace file set
    // before it would be lost.
    PipelineTest::SetUp();
    // Copies a flat directory only. copy_file throws on a subdirectory and on a target that
    // already exists.
    for (const auto& entry : fs::directory_iterator(SampleDir))
      fs::copy_file(entry.path(), fs::path(dir.path) / entry.path().filename());
    // As the sample's QUILLET.CFG names them.
    Conv().database.names = {"SAMPLE", "SAMPLE.VMI", "SAMPLE.BNM"};
    BindTraceFile("trace.txt");
    OpenDescriptionDatabase(Conv());
    // In a SetUp a failed ASSERT also skips the test body, so no test runs on a closed database.
    ASSERT_TRUE(Conv().database.Open);
  }
  // Converts the message whose header line starts with `start`.
  Texts Convert(const std::string& start) {
    const std::string trace = testsupport::ReadFileBytes("trace.txt");
    // The line feed in front ties the match to the start of a line, so the same text inside a line
    // is not taken. It also means that a message on the trace's very first line is not found.
    const std::size_t at = trace.find("\n" + start);
    // ASSERT macros return void and cannot stand in a function that returns a value, so a missing
    // message is recorded as a failure and the function goes on.
    EXPECT_NE(at, std::string::npos);
    // The collector is shared and only grows. Without this a second call in one test would return
    // the first message's lines too.
    pipelinetest::Lines().clear();
    // The match begins at the line feed, so the header line is one byte further on.
    EXPECT_TRUE(DecodeMessageToWorkFile(static_cast<std::int64_t>(at + 1)));
    return pipelinetest::Lines();
  }
};

TEST_F(SampleSignalling, TheChainShowsNamesNestingAndASetElement) {
  // The indent shows the nesting: each level adds four blanks, and MBID_0082 closes with an
  // MBID_END at its own indent before its sibling MBID_0072 follows. MBID_0005 carries plain data
  // and has no end line. The names are padded, so those lines end in blanks that the comparison
  // needs.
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
  // The Specified reading shows an element without a field description as raw octets: the called
  // number stays 81 34 37 31 31, where the standard reading splits off 81 and shows the digits
  // 4711. The octets 02 01 03 at the end of the facility appear here as an element 0002 with data
  // 03; the standard reading shows them as operation value 3.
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

// The same SETUP as the standards define it: the elements' fields, the facility's invoke, and
// the codeset-6 element named by the database as before.
TEST_F(SampleSignalling, TheSetupReadAsTheStandardsDefineIt) {
  // Set after SetUp, which puts the Specified reading back for every test.
  Conv().dss1 = Dss1Reading::Standard;
  // The fields are bit groups of the octets the other reading shows whole. Bearer octet 90h is 1
  // 00 10000: extension 1, transfer mode 0, rate 16. Octet 81h of the called number is 1 000 0001:
  // extension 1, type 0, plan 1. Shift octet 96h has bit 4 clear, which means locking, and 6 in
  // its low three bits as the new codeset.
  EXPECT_EQ(Convert("    4 DSS1"),
            (Texts{"4 DSS1",
                   "  Protocol discriminator = 08 (Q.931 / EN 300 403 user-network call control)",
                   "  Call reference length = 1",
                   "  Call reference flag = 0 (from the side that originated the call reference)",
                   "  Call reference value = 05",
                   "  Message type = 05 (SETUP)",
                   "  IE = A1 (Sending complete)",
                   "  IE = 04 (Bearer capability)",
                   "    Length = 3",
                   "    Extension = 1",
                   "    Coding standard = 0 (ITU-T)",
                   "    Information transfer capability = 0 (speech)",
                   "    Extension = 1",
                   "    Transfer mode = 0 (circuit mode)",
                   "    Information transfer rate = 16 (64 kbit/s)",
                   "    User information layer 1 protocol = 2 (G.711 mu-law)",
                   "  IE = 70 (Called party number)",
                   "    Length = 5",
                   "    Extension = 1",
                   "    Type of number = 0 (unknown)",
                   "    Numbering plan identification = 1 (ISDN/telephony numbering plan (E.164))",
                   "    Digits = 4711",
                   "  IE = 1C (Facility)",
                   "    Length = 9",
                   "    Extension = 0",
                   "    Protocol profile = 17 (Remote Operations Protocol)",
                   "      *** extension bit of the protocol profile octet is 0",
                   "    Component = A1 (invoke)",
                   "      Invoke ID = 1",
                   "      Operation value = 3 (mCIDRequest)",
                   "  IE = 96 (Locking shift)",
                   "    Shift type = 0 (locking)",
                   "    New codeset = 6 (information elements specific to the local network)",
                   "    Applies to = the elements that follow, up to the next locking shift",
                   "  IE = 01 (0001_charging info)",
                   "    Codeset = 6",
                   "    Length = 2",
                   "    Contents = 0A14"}));
  EXPECT_TRUE(pipelinetest::Warnings().empty());
}

// The element table's entry for 04h describes the bearer capability of codeset 0, so a codeset-6
// element 04h is not decoded by it; an element Q.931 does not define is looked up as before.
TEST_F(SampleSignalling, ASiteElementIsNotDecodedAsTheCodesetZeroElementOfItsIdentifier) {
  Conv().dss1 = Dss1Reading::Standard;
  Conversion& c = Conv();
  // A SETUP in 13 octets: discriminator 08, a call reference of length 1 with value 05, message
  // type 05, then 96 as the locking shift to codeset 6. After it come element 04 with three octets
  // and element 01 with one.
  const std::uint8_t message[] = {0x08, 0x01, 0x05, 0x05, 0x96, 0x04, 0x03, 0x80, 0x90, 0xA2, 0x01, 0x01, 0x07};
  ClearTraceMessage(c.message);
  for (std::size_t i = 0; i < sizeof message; ++i) c.message.Data[i] = message[i];
  // The count is set by hand because no trace line is parsed here; the decoder takes the end of
  // the message from it.
  c.message.DataCount = sizeof message;
  pipelinetest::Lines().clear();
  DecodeDss1Standard(c);
  const Texts lines = pipelinetest::Lines();
  // Two elements of four lines each. The minimum keeps the iterator inside the vector when fewer
  // lines came out, so the test then fails on the comparison and not on an invalid range.
  const Texts tail(lines.end() - std::min<std::size_t>(lines.size(), 8), lines.end());
  // Element 04 shows its three octets unsplit and only digits for a name, while 01 still gets its
  // name from the database.
  EXPECT_EQ(tail, (Texts{"  IE = 04 (0004)", "    Codeset = 6", "    Length = 3", "    Contents = 8090A2",
                         "  IE = 01 (0001_charging info)", "    Codeset = 6", "    Length = 1", "    Contents = 07"}));
}

// The buffer past the data count holds what an earlier message left: the standard reading
// stops at the count whatever a length octet says.
TEST_F(SampleSignalling, TheStandardReadingReadsNothingPastTheDataCount) {
  Conv().dss1 = Dss1Reading::Standard;
  Conversion& c = Conv();
  // Element 70 announces 8 octets, but only 81 and the digit 1 lie within the count of 8.
  const std::uint8_t message[] = {0x08, 0x01, 0x05, 0x05, 0x70, 0x08, 0x81, '1'};
  ClearTraceMessage(c.message);
  for (std::size_t i = 0; i < sizeof message; ++i) c.message.Data[i] = message[i];
  // Filled with a character that is itself a valid digit, so reading too far would show up as
  // "Digits = 1999999".
  for (std::size_t i = sizeof message; i < 64; ++i) c.message.Data[i] = '9';
  c.message.DataCount = sizeof message;
  pipelinetest::Lines().clear();
  DecodeDss1Standard(c);
  const Texts lines = pipelinetest::Lines();
  // back() on an empty vector is undefined, so the test has to stop here if nothing was written.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "    Digits = 1");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    *** length 8 runs past the end of the data: 2 octets there"),
            lines.end());
}

}  // namespace
