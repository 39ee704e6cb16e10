/*
 * Converts small traces through the real driver and compares the collected output lines and
 * warnings with the expected ones. DriverTest::Convert writes the trace, binds it, opens the
 * description database and decodes the message at position 0, in that order, because decoding
 * needs both the bound trace and the open database. It leaves the database open, so a test that
 * converts again closes it first and clears Lines() to see the new output alone. Two tests pass
 * byte positions to the decoder themselves: one beyond 4 GiB, one for several messages in a single
 * opening.
 */
#include "decoding/message_decoding.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decoding/trace_reader.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "pipeline_fixture.h"

using namespace toolkit;

using namespace decoding;

namespace {

using pipelinetest::Lines;
using pipelinetest::PipelineTest;
using pipelinetest::Warning;
using pipelinetest::Warnings;
using Lines_t = std::vector<std::string>;

constexpr const char* Data = "         DATA = ";
constexpr const char* Ubuf = "         UBUF = ";

// A header line with the number right-aligned in columns 1-5.
std::string HeaderLine(int number, const std::string& length, const std::string& path, const std::string& bufferSize) {
  // The fill count is unsigned: a number of more than five characters would wrap it and make the
  // string constructor throw. 7 gives four blanks and the digit.
  const std::string n = std::to_string(number);
  return pipelinetest::HeaderLine(std::string(5 - n.size(), ' ') + n, "TEST-MSG", length, path, bufferSize);
}
// The output drops the blanks that right-align the number in the header, so message 7 is
// identified as "7 TEST-MSG".
std::string Identity(int number) { return std::to_string(number) + " TEST-MSG"; }

// Messages 0 to 15 without description in both indexes.
descbuild::DescriptionSet DumpedSet() {
  descbuild::DescriptionSet set;
  for (std::uint16_t n = 0; n < 16; ++n) {
    set.SetMessageEntry(n, descbuild::NoDescription);
    set.SetUserbufferEntry(n, descbuild::NoDescription);
  }
  return set;
}

class DriverTest : public PipelineTest {
 protected:
  // Writes the trace, opens the database and converts the message on the trace's first line.
  bool Convert(const std::string& trace, const descbuild::DescriptionSet& set = DumpedSet()) {
    testsupport::WriteFileBytes("trace.txt", trace);
    BindTraceFile("trace.txt");
    OpenDatabase(set);
    return DecodeMessageToWorkFile(0);
  }
};

TEST_F(DriverTest, BuffersWithoutDescriptionAreDumpedAsWords) {
  struct Case {
    const char* what;
    std::string lines;
    Lines_t expected;
  };
  // Two-digit groups are bytes and pair up low byte first, so 01 02 becomes 0201; four-digit
  // groups are words and keep their digits. In 01 02 03 the last word takes the zero byte behind
  // the data as its high half, giving 0003. A line holds eight words, so the ninth starts a second
  // line.
  const Case cases[] = {
      {"no data lines", "", {Identity(7)}},
      {"an odd count takes the byte after it", "DATA = 01 02 03\r\n", {Identity(7), Data + std::string(" 0201 0003")}},
      {"nine words make two lines", "DATA 0001 0002 0003 0004 0005\r\nDATA 0006 0007 0008 0009\r\n",
       {Identity(7), Data + std::string(" 0001 0002 0003 0004 0005 0006 0007 0008"), Data + std::string(" 0009")}},
      {"a user buffer after its line", "DATA = 01 02\r\nUBUF = 03 04\r\n",
       {Identity(7), Data + std::string(" 0201"), "** Userbuffer **", Ubuf + std::string(" 0403")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Lines().clear();
    // The header of message 8 ends message 7, so none of its text may turn up in the expected
    // lines.
    ASSERT_TRUE(Convert(HeaderLine(7, "1000", "0001", "....") + "\r\n" + c.lines + "    8 next\r\n"));
    EXPECT_EQ(Lines(), c.expected);
    EXPECT_EQ(Conv().message.DataCount, 0);
    // Convert opens the database again in the next round, so this opening has to end here.
    CloseDescriptionDatabase(Conv().database);
  }
  EXPECT_FALSE(testsupport::PathExists("zep.w##"));  // the engine writes no file of its own
}

TEST_F(DriverTest, TheUserBufferIsCutToTheBufferSize) {
  const std::string ubuf = "UBUF = 01 02 03 04 05 06 07 08 09 0a\r\n";
  // The header's buffer size of 8 keeps eight of the ten bytes, which makes four words. With
  // "...." in that column there is no limit and the fifth word, 0A09, appears too.
  ASSERT_TRUE(Convert(HeaderLine(3, "1000", "0001", "0008") + "\r\n" + ubuf));
  EXPECT_EQ(Lines(), (Lines_t{Identity(3), "** Userbuffer **", Ubuf + std::string(" 0201 0403 0605 0807")}));
  CloseDescriptionDatabase(Conv().database);
  Lines().clear();
  ASSERT_TRUE(Convert(HeaderLine(3, "1000", "0001", "....") + "\r\n" + ubuf));
  EXPECT_EQ(Lines(), (Lines_t{Identity(3), "** Userbuffer **", Ubuf + std::string(" 0201 0403 0605 0807 0A09")}));
}

TEST_F(DriverTest, NotShownEntriesWriteNothingForTheirBuffer) {
  descbuild::DescriptionSet set;
  set.SetMessageEntry(4, descbuild::NotShownEntry);
  set.SetUserbufferEntry(4, descbuild::NotShownEntry2);
  ASSERT_TRUE(Convert(HeaderLine(4, "1000", "0001", "....") + "\r\nDATA = 01\r\nUBUF = 02\r\n", set));
  // The user buffer heading does not depend on the index entry: it is written although the entry
  // hides the contents.
  EXPECT_EQ(Lines(), (Lines_t{Identity(4), "** Userbuffer **"}));
}

TEST_F(DriverTest, AnEntryBeyondItsIndexIsAReadErrorAndTheOtherBufferGoesOn) {
  descbuild::DescriptionSet set;
  set.SetMessageEntry(1, descbuild::NoDescription);  // .msg holds numbers 0 and 1
  set.SetUserbufferEntry(9, descbuild::NoDescription);
  // Number 9 is past the end of the message index but inside the user buffer index, so just the
  // first buffer is lost.
  ASSERT_TRUE(Convert(HeaderLine(9, "1000", "0001", "....") + "\r\nDATA = 01\r\nUBUF = 02\r\n", set));
  EXPECT_EQ(Lines(), (Lines_t{Identity(9), "** Userbuffer **", Ubuf + std::string(" 0002")}));
  EXPECT_EQ(Warnings(), (std::vector<Warning>{{13, 100, "Unable to read in the msg index file"}}));
  CloseDescriptionDatabase(Conv().database);
  Warnings().clear();
  Lines().clear();
  // An empty user buffer index makes even number 1 unreadable. The heading is still expected
  // because it comes before the failed read.
  set.usbEntries.clear();
  ASSERT_TRUE(Convert(HeaderLine(1, "1000", "0001", "....") + "\r\nDATA = 01\r\nUBUF = 02\r\n", set));
  EXPECT_EQ(Lines(), (Lines_t{Identity(1), Data + std::string(" 0001"), "** Userbuffer **"}));
  EXPECT_EQ(Warnings(), (std::vector<Warning>{{13, 100, "Unable to read in the userbuffer index file"}}));
}

TEST_F(DriverTest, AnMbidMessageIsOneElementAndTakesNoUserbuffer) {
  Conv().database.names.BidFileName = "net.bnm";
  descbuild::DescriptionSet set;
  set.SetMbidEntry(0x21, {descdb::MbidMode, -1});
  set.SetBidName(0x21, "CALL REFERENCE");
  // The nine words are stored low byte first, so 0102 is listed as 02 01. Their 18 bytes fill one
  // line of 16 and leave 11 12 for a second.
  const std::string values = "MBID 0021 = 0102 0304 0506 0708\r\n0a09 0c0b 0e0d 100f\r\n1211\r\nUBUF = 01\r\n";
  ASSERT_TRUE(Convert(values, set));
  EXPECT_EQ(Lines(), (Lines_t{"MBID_0021_CALL REFERENCE           ",
                              " DATA = 02 01 04 03 06 05 08 07 09 0A 0B 0C 0D 0E 0F 10 ", " DATA = 11 12 "}));
  CloseDescriptionDatabase(Conv().database);
  Lines().clear();
  // An MBID line without data, for an MBID beyond the index: the read-error warning.
  ASSERT_TRUE(Convert("MBID_0030\r\n", set));
  EXPECT_EQ(Lines(), Lines_t{"MBID_0030_"});
  EXPECT_TRUE(Warnings().empty());  // no value, so no index entry read
  CloseDescriptionDatabase(Conv().database);
  Lines().clear();
  // A header line numbered 0 is taken as the MBID message of MBID 0: no identity, no user buffer.
  set.SetMbidEntry(0, {descdb::MbidMode, -1});
  set.SetBidName(0, "ZERO");
  ASSERT_TRUE(Convert(HeaderLine(0, "1000", "0001", "....") + "\r\nDATA = 01 02\r\nUBUF = 03\r\n", set));
  // The name is padded to 25 characters: the 4 of ZERO and 21 blanks.
  EXPECT_EQ(Lines(), (Lines_t{"MBID_0000_ZERO" + std::string(21, ' '), " DATA = 01 02 "}));
}

TEST_F(DriverTest, TheMessageAtAPositionBeyond4GiBIsTheOneConverted) {
  // Cut to 32 bits this position is 3, just before the header of message 5, so a truncated seek
  // would convert the wrong message.
  const std::int64_t far = (std::int64_t{1} << 32) + 3;
  // At the 32-bit remainder of the position lies another message.
  testsupport::WriteFileBytes("trace.txt", "\r\n\r\n\r" + HeaderLine(5, "1000", "0001", "....") + "\r\n");
  // Mode r+b keeps the first message in place. Writing after a seek past the end leaves a gap that
  // reads as zeros.
  FILE* f = std::fopen("trace.txt", "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fseeko(f, static_cast<off_t>(far), SEEK_SET), 0);
  std::fputs((HeaderLine(6, "1000", "0001", "....") + "\r\nDATA = 01\r\n").c_str(), f);
  std::fclose(f);
  BindTraceFile("trace.txt");
  OpenDatabase(DumpedSet());
  ASSERT_TRUE(DecodeMessageToWorkFile(far));
  EXPECT_EQ(Lines(), (Lines_t{Identity(6), Data + std::string(" 0001")}));
  std::remove("trace.txt");
}

// Batch decoding keeps the database open over many conversions; each must still come out as
// if the database had been opened for it alone: no data bytes of the message before, the
// description warnings shown again.
TEST_F(DriverTest, ConversionsInOneOpeningOfTheDatabaseMatchAnOpeningEach) {
  descbuild::DescriptionSet set = DumpedSet();
  set.SetMessageEntry(9, 7000);  // a mode record far past the end of the .mod file
  const std::string messages[] = {
      HeaderLine(7, "1000", "0001", "....") + "\r\nDATA = 01 02 03 04\r\n",
      HeaderLine(8, "1000", "0001", "....") + "\r\nDATA = 05\r\n",  // an odd count shows the byte after it
      HeaderLine(9, "1000", "0001", "....") + "\r\nDATA = 01\r\n",
      HeaderLine(9, "1000", "0001", "....") + "\r\nDATA = 01\r\n",
  };
  std::string trace;
  std::vector<std::int64_t> starts;
  for (const std::string& m : messages) {
    // The size before appending is the byte position at which this message will start.
    starts.push_back(static_cast<std::int64_t>(trace.size()));
    trace += m;
  }
  testsupport::WriteFileBytes("trace.txt", trace);
  BindTraceFile("trace.txt");
  OpenDatabase(set);
  std::vector<Lines_t> once;
  std::vector<std::vector<Warning>> onceWarnings;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    Lines().clear();
    Warnings().clear();
    std::int64_t end = -1;
    EXPECT_EQ(DecodeMessageAt(Conv(), starts[i], &end), MessageOutcome::Written);
    // The reported end is the start of the next message, or the trace size after the last one, so
    // a batch can continue from it.
    EXPECT_EQ(end, i + 1 < starts.size() ? starts[i + 1] : static_cast<std::int64_t>(trace.size()));
    once.push_back(Lines());
    onceWarnings.push_back(Warnings());
  }
  CloseDescriptionDatabase(Conv().database);
  EXPECT_FALSE(testsupport::PathExists("zep.w##"));
  // The message before left 01 02 03 04. If its bytes were still in the buffer, the single byte 05
  // would be shown as 0205 instead of 0005.
  EXPECT_EQ(once[1], (Lines_t{Identity(8), Data + std::string(" 0005")}));
  for (std::size_t i = 0; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    Lines().clear();
    Warnings().clear();
    // The second pass opens and closes the database around each message and must reproduce the
    // lines and warnings kept from the first pass.
    OpenDescriptionDatabase(Conv());
    ASSERT_TRUE(DecodeMessageToWorkFile(starts[i]));
    CloseDescriptionDatabase(Conv().database);
    EXPECT_EQ(once[i], Lines());
    EXPECT_EQ(onceWarnings[i], Warnings());
  }
  // Messages 2 and 3 of the list are identical. One warning for the repeat shows that a failure
  // already reported in this opening is reported again for a new message.
  EXPECT_EQ(onceWarnings[3].size(), 1u);
}

}  // namespace
