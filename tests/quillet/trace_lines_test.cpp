// The trace reader against the browser's line index: M on a row of the browser must read the
// line that row shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser_variant.h"
#include "browser/line_index.h"
#include "browser/line_index_build.h"
#include "decoding/pipeline_fixture.h"
#include "decoding/trace_reader.h"
#include "platform/dos_files.h"

using namespace toolkit;

using namespace decoding;

using namespace browser;

namespace {

using namespace std::string_literals;

class TraceReaderTest : public pipelinetest::PipelineTest {
 protected:
  void Trace(const std::string& bytes) {
    testsupport::WriteFileBytes("trace.txt", bytes);
    BindTraceFile("trace.txt");
  }
};

// Every line the browser's line index records ends where the reader ends the line that starts
// there: M on any row reads that row's line, and the line after it starts the next row. Only
// a piece of a long line (the index splits at 132, the reader at 255) may end elsewhere.
TEST_F(TraceReaderTest, TheReaderEndsLinesWhereTheLineIndexEndsThem) {
  std::string file;
  const char* ends[] = {"\r\n", "\n\r", "\n", "\r", "\r\r", "\n\n", "\n\n\r", "\r\n\n", "\r\r\n", "\n\r\n\r"};
  const std::size_t lengths[] = {0, 1, 7, 131, 132, 133, 254, 255, 256, 264, 300};
  for (std::size_t i = 0; i < 40; ++i) {
    file += std::string(lengths[i % std::size(lengths)], static_cast<char>('a' + i % 26));
    if (i % 7 == 3) file += "\0" "4"s;  // a colour code cut short by the line end
    file += ends[i % std::size(ends)];
  }
  file += "the last line without a line end";
  Trace(file);

  LineIndex index;
  ASSERT_TRUE(CreateLineIndex(index, QuilletVariant.lineSplitLength));
  platform::DosFile handle;
  ASSERT_TRUE(platform::FileOpenRead(handle, "trace.txt"));
  ASSERT_TRUE(BuildLineIndex(index, handle));
  platform::FileClose(handle);
  std::vector<std::pair<std::int64_t, std::int64_t>> rows;  // start and end of each row
  for (std::int64_t k = 0; k < index.lines; ++k) {
    const LineSpan span = LinePosition(index, k);
    rows.emplace_back(span.position, span.position + span.length);
  }
  const auto size = static_cast<std::int64_t>(file.size());
  if (index.nextStart < size) rows.emplace_back(index.nextStart, size);  // the last line, unended
  FreeLineIndex(index);

  auto isLineEnd = [&](std::int64_t at) {
    const char c = file[static_cast<std::size_t>(at)];
    return c == '\r' || c == '\n';
  };
  std::size_t checked = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::int64_t start = rows[r].first;
    if (start > 0 && !isLineEnd(start - 1)) continue;  // a piece of a long line
    std::size_t last = r;                                // the row that ends the line
    while (last + 1 < rows.size() && !isLineEnd(rows[last].second - 1)) ++last;
    SCOPED_TRACE("the line at " + std::to_string(start));
    std::int64_t position = start;
    ShortString line;
    ASSERT_TRUE(ReadTraceLine(Conv(), position, line));
    if (position == rows[last].second) {
      ++checked;
    } else {
      // Only a line of more than 255 characters ends elsewhere, inside it.
      EXPECT_LT(position, rows[last].second);
      EXPECT_FALSE(isLineEnd(position - 1));
      EXPECT_FALSE(isLineEnd(position));
      EXPECT_GE(position - start, 255);
    }
  }
  EXPECT_GT(checked, 35u);
}

}  // namespace
