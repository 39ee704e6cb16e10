/*
 * Checks the trace reader from single lines up to whole messages, on small files written as
 * trace.txt. ReadTraceLine reads one line and moves the position on; RecognizeStartLine tells what
 * kind of message a line begins; CollectDataLines and then CollectUserbufferLines take the lines
 * that follow. Position and line are handed from call to call, the second holding the first line
 * not yet taken, so the calls must come in that order. What they find goes into the one message
 * record of Conv(), which lasts from case to case within a test.
 */
#include "decoding/trace_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline_fixture.h"
#include "platform/dos_files.h"

using namespace toolkit;

using namespace decoding;

namespace {

using namespace std::string_literals;
using pipelinetest::Lines;
using pipelinetest::PipelineTest;
using pipelinetest::Warning;
using pipelinetest::Warnings;

class TraceReaderTest : public PipelineTest {
 protected:
  // Overwrites the file of the case before. That works because the trace is opened anew for every
  // line read, unless HoldTraceFileOpen was called.
  void Trace(const std::string& bytes) {
    testsupport::WriteFileBytes("trace.txt", bytes);
    BindTraceFile("trace.txt");
  }
  // Built from pointer and count, since the data may contain zero bytes that would end a C string.
  std::string DataBytes() const {
    return std::string(reinterpret_cast<const char*>(Conv().message.Data), Conv().message.DataCount);
  }
};

std::string HeaderLine(const std::string& number, const std::string& length, const std::string& path,
                       const std::string& bufferSize) {
  return pipelinetest::HeaderLine(number, "IDENT-XYZ", length, path, bufferSize);
}

TEST_F(TraceReaderTest, LinesEndAsTheBrowserEndsThemInPiecesOfAtMost255Bytes) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> lines;
    // Offsets in the file, counting line ends and dropped control bytes, so they can run ahead of
    // the text's length.
    std::vector<std::int64_t> positions;  // after each line
  };
  const std::string longLine(300, 'a');
  const std::string line255 = longLine.substr(0, 255);
  // A CR takes a following LF or CR with it, an LF only a following CR. So "ab\n\n\rcd" ends "ab"
  // at 3 and the empty line at 5. A cut at 255 characters uses up a line end only if one stands
  // right there: 300 characters stop at 255, and the other 45 with CR LF end at 302. A control
  // byte goes with the two characters behind it. The literal "a\0" "1Eb" is split because \01
  // would be read as a single escape.
  const Case cases[] = {
      {"CR LF ends a line", "ab\r\ncd\r\n", {"ab", "cd"}, {4, 8}},
      {"a lone CR", "ab\rcd", {"ab", "cd"}, {3, 5}},
      {"a lone LF, as Linux files end their lines", "ab\ncd\n", {"ab", "cd"}, {3, 6}},
      {"LF CR is one line end", "ab\n\rcd\n\r", {"ab", "cd"}, {4, 8}},
      {"CR CR is one line end, as the browser takes it", "ab\r\rcd", {"ab", "cd"}, {4, 6}},
      {"LF LF ends a line and an empty one", "ab\n\ncd", {"ab", "", "cd"}, {3, 4, 6}},
      {"LF LF CR: the empty line ends with LF CR", "ab\n\n\rcd", {"ab", "", "cd"}, {3, 5, 7}},
      {"CR LF LF: an empty line after the pair", "ab\r\n\ncd", {"ab", "", "cd"}, {4, 5, 7}},
      {"the last line without a line end", "ab\r\ncd", {"ab", "cd"}, {4, 6}},
      {"300 characters come as 255 and 45", longLine + "\r\n", {longLine.substr(0, 255), longLine.substr(255)}, {255, 302}},
      {"255 characters keep their CR LF", line255 + "\r\ncd", {line255, "cd"}, {257, 259}},
      {"255 characters keep their LF CR", line255 + "\n\rcd", {line255, "cd"}, {257, 259}},
      {"255 characters keep their lone LF", line255 + "\ncd", {line255, "cd"}, {256, 258}},
      {"256 characters come as 255 and 1", line255 + "a\r\n", {line255, "a"}, {255, 258}},
      {"a colour code is dropped with its digits", "a\0" "1Eb\x03xyc\r\n"s, {"abc"}, {11}},
      {"a line end in a control sequence still ends the line", "a\0\r\nb\x02\n\rc"s, {"a", "b", "c"}, {4, 8, 9}},
      {"tabs stay", "a\tb\r\n", {"a\tb"}, {5}},
      {"a control byte at the end moves to the end only", "ab\x01", {"ab"}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Trace(c.file);
    // Carried through the whole case: each read starts where the one before left off, so a wrong
    // position also spoils the next line.
    std::int64_t position = 0;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      ShortString line;
      ASSERT_TRUE(ReadTraceLine(Conv(), position, line));
      EXPECT_EQ(line.str(), c.lines[i]);
      EXPECT_EQ(position, c.positions[i]);
    }
  }
  EXPECT_TRUE(Warnings().empty());
}

// A line end of any kind keeps the message's DATA and UBUF lines; so does a DATA line of exactly
// 255 characters.
TEST_F(TraceReaderTest, EveryLineEndKeepsTheMessagesLines) {
  struct Case {
    const char* what;
    std::string end;
    std::string data;  // the DATA lines
    std::string bytes;
  };
  // Nine characters and 82 more groups of three make 255, the longest piece the reader returns,
  // and hold 83 values of 01.
  std::string longData = "DATA = 01";
  while (longData.size() < 255) longData += " 01";
  ASSERT_EQ(longData.size(), 255u);
  const Case cases[] = {
      {"CR LF", "\r\n", "DATA = 01 02\nDATA 0304", "\x01\x02\x04\x03"},
      {"LF CR", "\n\r", "DATA = 01 02\nDATA 0304", "\x01\x02\x04\x03"},
      {"LF", "\n", "DATA = 01 02\nDATA 0304", "\x01\x02\x04\x03"},
      {"a lone CR", "\r", "DATA = 01 02\nDATA 0304", "\x01\x02\x04\x03"},
      {"a DATA line of 255 characters, CR LF", "\r\n", longData + "\nDATA = 7F", std::string(83, '\x01') + "\x7F"},
      {"a DATA line of 255 characters, LF CR", "\n\r", longData + "\nDATA = 7F", std::string(83, '\x01') + "\x7F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string lines = HeaderLine("3", "2000", "0003", "0004") + "\n" + c.data + "\nUBUF = 0a 0b\n    4 next\n";
    std::string file;
    // The cases are written with a plain LF, which is turned into the line end under test here, so
    // all of them share one layout.
    for (char ch : lines) file += ch == '\n' ? c.end : std::string(1, ch);
    Trace(file);
    // Without this, data and count of the case before would still be in the record.
    Conv().message = TraceMessage{};
    std::int64_t position = 0;
    ShortString line;
    ASSERT_EQ(RecognizeStartLine(Conv(), position, line), StartLine::Header);
    // DATA = 01 02 gives its bytes in order, while the word 0304 is stored low byte first, as 04
    // 03.
    const std::int64_t dataEnd = CollectDataLines(Conv(), position, line);
    EXPECT_EQ(DataBytes(), c.bytes);
    const std::int64_t end = CollectUserbufferLines(Conv(), position, line, dataEnd);
    // The user buffer replaces the data and is not appended to it, so the DATA bytes have to be
    // checked or used before this call.
    EXPECT_EQ(DataBytes(), "\x0A\x0B");
    // The returned position is the start of the next header line, with its blanks, although line
    // already holds that text.
    EXPECT_EQ(file.substr(static_cast<std::size_t>(end)), "    4 next" + c.end);
  }
}

TEST_F(TraceReaderTest, AMissingTraceIsAWarningAndLeavesTheLineAlone) {
  BindTraceFile("gone.txt");
  // Neither 0 nor the end of anything, so a reset or a step forward would be noticed.
  std::int64_t position = 7;
  ShortString line = "kept";
  EXPECT_FALSE(ReadTraceLine(Conv(), position, line));
  EXPECT_EQ(line.str(), "kept");
  EXPECT_EQ(position, 7);
  EXPECT_EQ(Warnings(), (std::vector<Warning>{{16, 0, "Unable to open file"}}));
}

TEST_F(TraceReaderTest, PositionsBeyond4GiBAreReadThere) {
  // A sparse file: the line lies beyond what 32 bits can address.
  const std::int64_t far = (std::int64_t{1} << 32) + 10;
  Trace("first\r\n");
  {
    // Opened for update, because "wb" would empty the file. Writing beyond the end leaves a gap
    // that reads as zeros.
    FILE* f = std::fopen("trace.txt", "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseeko(f, static_cast<off_t>(far), SEEK_SET), 0);
    std::fputs("far line\r\n", f);
    // Closing flushes the text to the file; the reader opens the file for itself and would not see
    // what is still buffered here.
    std::fclose(f);
  }
  std::int64_t position = far;
  ShortString line;
  ASSERT_TRUE(ReadTraceLine(Conv(), position, line));
  EXPECT_EQ(line.str(), "far line");
  EXPECT_EQ(position, far + 10);
}

TEST_F(TraceReaderTest, DataLinesStoreTheirValues) {
  struct Case {
    const char* line;
    int prefix;
    ValueWidth width;
    std::string bytes;  // the buffer up to the count
  };
  // The prefix goes with the start of the line: 2 for "DATA = ", 0 for "DATA " and -4 for a line
  // that begins with its values. Four digits in a row are stored low byte first even at byte
  // width, so 0102 gives 02 01. In XX03 the capitals count as a zero high byte, whereas xx34 and
  // Xx56 are no words.
  const Case cases[] = {
      {"DATA = 01 02 ff", 2, ValueWidth::Byte, "\x01\x02\xFF"},
      {"DATA 0102 XX03", 0, ValueWidth::Word, "\x02\x01\x03\x00"s},
      {"DATA = 0102 0304", 2, ValueWidth::Byte, "\x02\x01\x04\x03"},
      {"DATA = 01 .. 03", 2, ValueWidth::Byte, "\x01\xEE\x03"},
      {"DATA 01 02 03", 0, ValueWidth::Word, "\xEE\xEE"},
      {"DATA =01 02", 0, ValueWidth::Word, "\xEE\xEE"},  // a line of the second kind: "=01 " is no word
      {"0012 3456", -4, ValueWidth::Word, "\x12\x00\x56\x34"s},
      {"DATA 12ab xx34 Xx56", 0, ValueWidth::Word, "\xAB\x12\xEE\xEE\xEE\xEE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The filler makes skipped values visible: a value that cannot be read moves the count on but
    // leaves its place unwritten, so EE remains there. That is how 01 .. 03 becomes 01 EE 03.
    std::memset(Conv().message.Data, 0xEE, sizeof Conv().message.Data);
    Conv().message.DataCount = 0;
    ParseDataLine(Conv(), c.line, c.prefix, c.width);
    EXPECT_EQ(DataBytes(), c.bytes);
  }
  EXPECT_TRUE(Lines().empty());
}

TEST_F(TraceReaderTest, ValuesBeyond4096BytesWriteTheSizeLine) {
  const std::string sizeLine = "------------------# data size to long i.e. more then 2K bytes #-----------------";
  // One byte is free. The word needs two and is dropped whole, leaving the count at 4095; the
  // later 7f still fits, and 80 then brings the size line a second time.
  Conv().message.DataCount = 4095;
  ParseDataLine(Conv(), "DATA 1234", 0, ValueWidth::Word);
  EXPECT_EQ(Conv().message.DataCount, 4095);
  EXPECT_EQ(Lines(), std::vector<std::string>{sizeLine});
  ParseDataLine(Conv(), "DATA = 7f 80", 2, ValueWidth::Byte);
  EXPECT_EQ(Conv().message.DataCount, 4096);
  EXPECT_EQ(Conv().message.Data[4095], 0x7F);
  EXPECT_EQ(Lines(), (std::vector<std::string>{sizeLine, sizeLine}));
}

TEST_F(TraceReaderTest, StartLinesAreRecognised) {
  struct Case {
    std::string line;
    StartLine kind;
    std::uint16_t number, mbid;
    std::string identity;
    std::int16_t headerLength;
    std::uint16_t userbufferSize;
  };
  // The length column has its low byte first, so 2000 is 20h. Two are taken off for a path and six
  // more for a buffer size, but nothing for a column of dots: 0400 with both gives 4 - 8 = -4, so
  // the result has to be signed. Message numbers are decimal unless they end in h, and MBID
  // numbers are hex unless they end in T, so 010T is 10.
  const Case cases[] = {
      {HeaderLine("   12", "2000", "0003", "0010"), StartLine::Header, 12, 0, "12 IDENT-XYZ", 0x20 - 8, 0x10},
      {HeaderLine("0Ch", "2000", "0003", "...."), StartLine::Header, 12, 0, "0Ch   IDENT-XYZ", 0x20 - 2, 0},
      {HeaderLine("7", "2000", "....", "...."), StartLine::Header, 7, 0, "7     IDENT-XYZ", 0x20, 0},
      {HeaderLine("7", "0400", "0003", "0010"), StartLine::Header, 7, 0, "7     IDENT-XYZ", -4, 0x10},
      {"    5", StartLine::Header, 5, 0, "5", -8, 0},  // columns beyond the line read empty
      {"  MBID_0123 whatever", StartLine::Mbid, 0, 0x123, "", 0, 0},
      {"MBID_010T", StartLine::Mbid, 0, 10, "", 0, 0},
      {"MBID_zzzz", StartLine::None, 0, 0, "", 0, 0},
      {"MBID 0042 = 0102 0304", StartLine::MbidWithData, 0, 0x42, "", 0, 0},
      {"DATA = 01", StartLine::None, 0, 0, "", 0, 0},
      {"", StartLine::None, 0, 0, "", 0, 0},
  };
  // Followed by another line, or the trace's last line without a line end: the same.
  for (const std::string end : {"\r\n", ""}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line + (end.empty() ? " (the last line, unended)" : ""));
      Trace(c.line + (end.empty() ? "" : end + "next\r\n"));
      Conv().message = TraceMessage{};
      // A value no case expects: a header line must set the number back to 0 and may not leave an
      // older one standing.
      Conv().message.MbidNumber = 99;
      std::int64_t position = 0;
      ShortString line;
      EXPECT_EQ(RecognizeStartLine(Conv(), position, line), c.kind);
      // The line is used up even when it starts no message, so a caller can go on with the next
      // one.
      EXPECT_EQ(position, static_cast<std::int64_t>(c.line.size() + end.size()));
      // For a line that starts nothing only the kind and the position are checked.
      if (c.kind == StartLine::None) continue;
      EXPECT_EQ(Conv().message.MessageNumber, c.number);
      EXPECT_EQ(Conv().message.MbidNumber, c.mbid);
      EXPECT_EQ(Conv().message.MbidData, c.kind == StartLine::MbidWithData);
      if (c.kind == StartLine::Header) {
        EXPECT_EQ(Conv().message.Identity.str(), c.identity);
        EXPECT_EQ(Conv().message.HeaderLength, c.headerLength);
        EXPECT_EQ(Conv().message.UserbufferSize, c.userbufferSize);
      }
      // The MBID line's own data: twelve characters go before it.
      if (c.kind == StartLine::MbidWithData) {
        // These bytes are there before CollectDataLines runs: recognising the line already stores
        // the values it carries.
        EXPECT_EQ(DataBytes(), "\x02\x01\x04\x03");
      }
    }
  }
}

TEST_F(TraceReaderTest, DataAndUserbufferLinesAreCollectedUntilAnotherLine) {
  Trace(HeaderLine("3", "2000", "0003", "0004") +
        "\r\n  DATA = 01 02  \r\nDATA 0304\r\n0506 0708\r\nUBUF = 0a 0b\r\nUBUF 0c0d\r\n    4 next message\r\n");
  std::int64_t position = 0;
  ShortString line;
  ASSERT_EQ(RecognizeStartLine(Conv(), position, line), StartLine::Header);
  CollectDataLines(Conv(), position, line);
  // Continuation lines count only after an MBID line with data.
  EXPECT_EQ(DataBytes(), "\x01\x02\x04\x03");
  // The line that stopped the collecting is handed back here, and the user buffer call looks at it
  // first.
  EXPECT_EQ(line.str(), "0506 0708");
  CollectUserbufferLines(Conv(), position, line);
  // The count goes to 0 even though no UBUF line followed, so the data bytes no longer count after
  // this call.
  EXPECT_EQ(Conv().message.DataCount, 0);
  Trace(HeaderLine("3", "2000", "0003", "0004") + "\r\nUBUF = 0a 0b\r\nUBUF 0c0d\r\n    4 next message\r\n");
  // The new file is read from its start; the position still points into the one before.
  position = 0;
  ASSERT_EQ(RecognizeStartLine(Conv(), position, line), StartLine::Header);
  CollectDataLines(Conv(), position, line);
  EXPECT_EQ(Conv().message.DataCount, 0);
  CollectUserbufferLines(Conv(), position, line);
  EXPECT_EQ(DataBytes(), "\x0A\x0B\x0D\x0C");
  EXPECT_EQ(line.str(), "4 next message");
}

TEST_F(TraceReaderTest, AnMbidLineWithDataTakesContinuationLinesEvenEmptyOnes) {
  Trace("MBID 0005 = 0102\r\n0304\r\n\r\n0012 3456\r\nnot data\r\n");
  std::int64_t position = 0;
  ShortString line;
  ASSERT_EQ(RecognizeStartLine(Conv(), position, line), StartLine::MbidWithData);
  CollectDataLines(Conv(), position, line);
  // 0102 comes from the MBID line itself. The empty line adds nothing but does not end the message
  // either, so the words after it still count.
  EXPECT_EQ(DataBytes(), "\x02\x01\x04\x03\x12\x00\x56\x34"s);
  EXPECT_EQ(line.str(), "not data");
}

TEST_F(TraceReaderTest, The100thLineIsNeverExamined) {
  std::string file = "    1\r\n";
  for (int i = 0; i < 99; ++i) file += "DATA = 01\r\n";
  // The differing value tells the cases apart: had this line been taken, the data would end in 02
  // and the count would be 100.
  file += "DATA = 02\r\n";
  Trace(file);
  std::int64_t position = 0;
  ShortString line;
  ASSERT_EQ(RecognizeStartLine(Conv(), position, line), StartLine::Header);
  CollectDataLines(Conv(), position, line);
  EXPECT_EQ(Conv().message.DataCount, 99);
  EXPECT_EQ(DataBytes(), std::string(99, '\x01'));
}

// Batch decoding skips the lines a message took; the reader says where they end.
TEST_F(TraceReaderTest, TheFirstLineNotTakenIsWhereTheMessageEnds) {
  struct Case {
    const char* what;
    std::string file;
    // Compared as the whole rest of the file, so a position off by a single byte fails.
    std::string next;  // the text at the returned position
  };
  std::string hundred = "    1\r\n";
  for (int i = 0; i < 99; ++i) hundred += "DATA = 01\r\n";
  hundred += "DATA = 02\r\n";
  const std::string header = HeaderLine("3", "2000", "0003", "0004") + "\r\n";
  const Case cases[] = {
      {"data, then a line of its own", header + "DATA = 01\r\n0506\r\n", "0506\r\n"},
      {"data and user buffer", header + "DATA 0304\r\nUBUF = 0a\r\nUBUF 0c0d\r\n    4 next\r\n", "    4 next\r\n"},
      {"no data lines at all", header + "    4 next\r\n", "    4 next\r\n"},
      {"the message runs to the end of the file", header + "DATA = 01\r\nUBUF = 02", ""},
      {"99 data lines: the 100th is not the message's", hundred, "DATA = 02\r\n"},
      {"MBID continuation lines", "MBID 0005 = 0102\r\n0304\r\n\r\nMBID_0006\r\n", "MBID_0006\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Trace(c.file);
    std::int64_t position = 0;
    ShortString line;
    const StartLine kind = RecognizeStartLine(Conv(), position, line);
    ASSERT_NE(kind, StartLine::None);
    std::int64_t end = CollectDataLines(Conv(), position, line);
    // Only a header message has a user buffer. The end of the data lines is passed in and comes
    // back when no UBUF line follows, as in the first case.
    if (kind == StartLine::Header) end = CollectUserbufferLines(Conv(), position, line, end);
    // At the end of the file the position equals the size, for which substr gives an empty string;
    // anything larger would throw.
    EXPECT_EQ(c.file.substr(static_cast<std::size_t>(end)), c.next);
  }
}

// The reader that holds the trace open reads what the one that opens it for every line reads,
// wherever it starts: across its window's edges, at the file's end, backwards.
TEST_F(TraceReaderTest, AHeldTraceReadsWhatReopeningReads) {
  std::string file;
  // More than three times 65536 bytes, with runs of 0 to 399 characters, so some exceed the 255 of
  // one piece and line ends fall at many different offsets.
  for (int i = 0; file.size() < 3 * 65536 + 100; ++i) {
    file += std::string(static_cast<std::size_t>(i * 37 % 400), static_cast<char>('a' + i % 26));
    const char* ends[] = {"\r\n", "\r", "\n", "\n\r", "\0" "1E", "\r\r"};
    // The fifth entry begins with a zero byte, so its length cannot be measured and is given as 3.
    // It is a control sequence and not a line end, so the run before it continues into the next
    // one.
    file.append(ends[i % 6], i % 6 == 4 ? 3 : std::char_traits<char>::length(ends[i % 6]));
  }
  Trace(file);
  std::vector<std::int64_t> starts;
  // Goes up to two bytes past the end. 97 shares no factor with 65536, so the starts fall at ever
  // new distances from its multiples.
  for (std::int64_t p = 0; p <= static_cast<std::int64_t>(file.size()) + 2; p += 97) starts.push_back(p);
  // Backwards in steps five bytes short of 65536, so each start lies before the text read last.
  for (std::int64_t p = static_cast<std::int64_t>(file.size()); p > 0; p -= 65536 - 5) starts.push_back(p);
  auto readAll = [&] {
    std::vector<std::pair<std::int64_t, std::string>> read;
    for (std::int64_t start : starts) {
      std::int64_t position = start;
      // Three lines from each start, so the reads also go on from positions the reader itself
      // returned.
      for (int i = 0; i < 3; ++i) {
        ShortString line;
        // Must hold at and beyond the end of the file too: running out of text is not a failure,
        // in contrast to a missing file.
        EXPECT_TRUE(ReadTraceLine(Conv(), position, line));
        read.emplace_back(position, line.str());
      }
    }
    return read;
  };
  // Has to run before the trace is held, because readAll is the same code both times and only the
  // state of Conv().trace makes the difference.
  const auto reopening = readAll();
  ASSERT_TRUE(HoldTraceFileOpen(Conv().trace));
  const auto held = readAll();
  // Released before the checks, so the file is closed whichever way they turn out.
  ReleaseTraceFile(Conv().trace);
  // Compared as a single truth value: EXPECT_EQ would print the contents of both long lists on a
  // failure.
  EXPECT_TRUE(held == reopening);
  EXPECT_TRUE(Warnings().empty());
}

}  // namespace
