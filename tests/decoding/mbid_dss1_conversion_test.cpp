// Whole conversions of messages whose index entries name the MBID chain and DSS1 decoders, and
// of an MBID message: the driver hands the buffers to the real decoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoding/message_decoding.h"
#include "decoding/trace_reader.h"
#include "pipeline_fixture.h"

using namespace toolkit;

using namespace decoding;

namespace {

using pipelinetest::Lines;
using pipelinetest::Warnings;
using Texts = std::vector<std::string>;

// A header line with the message number in columns 1-5 and the identity to column 16; no
// path and no buffer size.
std::string HeaderLine(const std::string& number, const std::string& identity) {
  std::string line(65, ' ');
  line.replace(0, number.size(), number);
  line.replace(6, identity.size(), identity);
  line.replace(36, 4, "0900");
  line.replace(46, 4, "....");
  line.replace(61, 4, "....");
  return line;
}

struct SignallingConversion : pipelinetest::PipelineTest {
  Texts Convert(const std::string& trace, std::int64_t at = 0) {
    testsupport::WriteFileBytes("trace.txt", trace);
    BindTraceFile("trace.txt");
    Lines().clear();
    EXPECT_TRUE(DecodeMessageToWorkFile(at));
    return Lines();
  }
};

TEST_F(SignallingConversion, MessagesGoToTheirDecoders) {
  descbuild::DescriptionSet set;
  set.SetMessageEntry(5, descbuild::Dss1Entry);
  set.SetMessageEntry(6, descbuild::MbidChainEntry);
  set.SetMbidEntry(0x30, {});
  Conv().database.names.BidFileName = "bid.nam";
  set.SetBidName(0x30, "TRUNK");
  OpenDatabase(set);

  EXPECT_EQ(Convert(HeaderLine("5", "DSS1 IN") + "\r\nDATA = 08 01 81 05 04 02 80 90\r\n"),
            (Texts{"5     DSS1 IN", "  PROT DESCR    = DSS1", "  CALL REF FLAG = True", "  CALL REF      = 01",
                   "  MSG TYPE      = 05", "    IE = 04", "      IE_DATA = 8090"}));
  EXPECT_EQ(Convert(HeaderLine("6", "CHAIN") + "\r\nDATA = 81 30 01 7F 00\r\n"),
            (Texts{"6     CHAIN", "MBID_0081_", "    MBID_0030_TRUNK                    ",
                   "     DATA = 7F ", "MBID_END"}));
  EXPECT_EQ(Convert("MBID_0030\r\nDATA = 01 02\r\n"), (Texts{"MBID_0030_TRUNK                    ", " DATA = 01 02 "}));
  // A .mod file without the DSS1 tables: one warning for each missing record.
  EXPECT_EQ(Warnings().size(), 3u);
}

}  // namespace
