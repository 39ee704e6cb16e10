/*
 * Checks that the viewer keeps up with a file that grows, shrinks or is replaced while F5
 * following is on. A test queues keys and idle actions in order, then browses f.txt until the
 * script is used up. An idle action runs while the viewer waits for a key; it records the screen
 * first and changes the file afterwards, so a change shows up in the record of the next wait. The
 * tests run for both browser variants.
 */
#include "browser/follow_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "browser/browse_file.h"
#include "browser/browser_variant.h"
#include "platform/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/video_adapter.h"
#include "support/test_support.h"

using namespace browser;

namespace {

namespace Scan = platform::Scan;

std::string NumberedLines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The stream is closed on return, so the bytes are in the file before the viewer looks again.
void Append(const std::string& bytes) {
  std::ofstream out("f.txt", std::ios::binary | std::ios::app);
  out << bytes;
}

std::string Cells(int row, int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(platform::CellChar(c, row));
  return text;
}
std::string Header() { return Cells(1, 1, 40); }
std::string Status() { return Cells(25, 1, 79); }
std::string Row(int row) { return Cells(row, 1, 20); }
// Cells behind a text hold blanks, so the expected text is brought to the width that Row reads.
std::string Padded(std::string text, std::size_t width = 20) {
  text.resize(width, ' ');
  return text;
}

// Both messages are 79 characters long, just what Status reads, and compare without trimming.
const std::string FollowingStatus =
    "*** Following (F5) ***      The view keeps to the end. Any key stops following.";
const std::string IndexedAnewStatus =
    "*** Indexed anew (F5) ***   It shrank or was replaced. Any key stops following.";

struct Screen {
  std::string header, status, lastRow;
  int cursorRow = 0;
};

// The BIOS counts rows from 0 and the cell functions from 1, hence row + 1. Row 24 is the last
// line of text, above the status line.
Screen Look() {
  std::uint8_t row = 0, column = 0;
  platform::BiosGetCursorPos(0, row, column);
  return {Header(), Status(), Row(24), row + 1};
}

class FollowFileTest : public ::testing::TestWithParam<const BrowserVariant*> {
 protected:
  void SetUp() override {
    platform::StartHeadless();
    SetBrowserVariant(*GetParam());
  }
  // The variant is global and would otherwise carry over into later tests.
  void TearDown() override { SetBrowserVariant(BrowseVariant); }

  // Browses f.txt from its start; the keys and waits are in the script already.
  BrowsePosition Browse(bool callerKeys = false) {
    BrowseRequest request;
    request.title = "f.txt";
    request.callerKeys = callerKeys;
    toolkit::ShortString name("f.txt");
    BrowsePosition position;
    EXPECT_EQ(BrowseFile(request, name, position), BrowseEnd::Browsed);
    // A key left over would mean that the viewer ended earlier than the script intended.
    EXPECT_EQ(platform::KeysLeft(), 0u);
    return position;
  }
  // A wait that finds the screen as the last look at the file left it, then changes the file.
  void Wait(Screen& seen, std::function<void()> change = [] {}) {
    // seen is held by reference and has to live until Browse returns; change is copied. Look comes
    // first, so the record does not yet show the change.
    platform::PushIdle([&seen, change] {
      seen = Look();
      change();
    });
  }
  testsupport::ScopedTempDir dir;
};

TEST_P(FollowFileTest, KeepsTheViewOnTheLastLinesWhileTheFileGrows) {
  testsupport::WriteFileBytes("f.txt", NumberedLines(1, 30));
  Screen atStart, grown, partLine, wholeLine, afterKey;
  platform::PushExtended(Scan::F5);
  Wait(atStart, [] { Append(NumberedLines(31, 40)); });
  Wait(grown, [] { Append("line 41 par"); });
  Wait(partLine, [] { Append("tial\r\nline 42"); });
  Wait(wholeLine);
  // The key that ends following does nothing else: PgUp leaves the view where it was.
  platform::PushExtended(Scan::PgUp);
  platform::PushIdle([&afterKey] { afterKey = Look(); });
  platform::PushKeys("\x1b");
  const BrowsePosition position = Browse();

  EXPECT_EQ(atStart.header.substr(0, 31), "# Lines = 30        Line # = 30");
  EXPECT_EQ(atStart.status, FollowingStatus);
  EXPECT_EQ(atStart.lastRow, Padded("line 30"));
  EXPECT_EQ(atStart.cursorRow, 24);  // on the last line
  EXPECT_EQ(grown.header.substr(0, 31), "# Lines = 40        Line # = 40");
  EXPECT_EQ(grown.lastRow, Padded("line 40"));
  // A line still being written counts, and shows as far as it is written.
  EXPECT_EQ(partLine.header.substr(0, 31), "# Lines = 41        Line # = 41");
  EXPECT_EQ(partLine.lastRow, Padded("line 41 par"));
  EXPECT_EQ(wholeLine.header.substr(0, 31), "# Lines = 42        Line # = 42");
  EXPECT_EQ(Row(23), Padded("line 41 partial"));
  EXPECT_EQ(wholeLine.lastRow, Padded("line 42"));
  EXPECT_EQ(wholeLine.status, FollowingStatus);

  EXPECT_EQ(afterKey.status.substr(0, 28), "F1 = Help                   ");
  EXPECT_EQ(afterKey.lastRow, Padded("line 42"));
  EXPECT_EQ(afterKey.header.substr(0, 31), "# Lines = 42        Line # = 42");
  EXPECT_EQ(position.cursorRow, 23);
  EXPECT_EQ(position.cursorLinePos, static_cast<std::int64_t>(NumberedLines(1, 41).size()) + 8);
  EXPECT_EQ(position.exitKey, 27);
}

TEST_P(FollowFileTest, AnEmptyFileFollowedShowsItsFirstLinesAsTheyCome) {
  testsupport::WriteFileBytes("f.txt", "");
  Screen empty, grown;
  platform::PushExtended(Scan::F5);
  Wait(empty, [] { Append(NumberedLines(1, 3)); });
  Wait(grown);
  // The first Esc only ends following; the second leaves the viewer.
  platform::PushKeys("\x1b\x1b");
  Browse();
  EXPECT_EQ(empty.header.substr(0, 30), "# Lines = 0         Line # = 1");
  EXPECT_EQ(grown.header.substr(0, 30), "# Lines = 3         Line # = 3");
  EXPECT_EQ(Row(2), Padded("line 1"));
  EXPECT_EQ(Row(4), Padded("line 3"));
  EXPECT_EQ(grown.cursorRow, 4);
}

TEST_P(FollowFileTest, IndexesAFileThatShrankOrWasReplacedAnewAndSaysSo) {
  testsupport::WriteFileBytes("f.txt", NumberedLines(1, 50));
  Screen truncated, regrown, replaced, after;
  platform::PushKeys("L");  // a mark, which the file's new text makes meaningless
  platform::PushExtended(Scan::F5);
  platform::PushIdle([] { testsupport::WriteFileBytes("f.txt", NumberedLines(1, 3)); });
  Wait(truncated, [] { Append(NumberedLines(4, 5)); });
  Wait(regrown, [] {
    testsupport::WriteFileBytes("new.txt", "other\r\ntext\r\n");
    // Puts a different file under the name in one step, instead of rewriting the one being
    // followed.
    std::rename("new.txt", "f.txt");
  });
  Wait(replaced);
  platform::PushKeys(" ");
  platform::PushIdle([&after] { after = Look(); });
  platform::PushKeys("\x1b");
  Browse();

  EXPECT_EQ(truncated.header.substr(0, 30), "# Lines = 3         Line # = 3");
  EXPECT_EQ(truncated.status, IndexedAnewStatus);
  EXPECT_EQ(Row(2), Padded("other"));
  EXPECT_EQ(regrown.header.substr(0, 30), "# Lines = 5         Line # = 5");
  // Two more lines are ordinary growth, yet the notice stays up until a key is pressed.
  EXPECT_EQ(regrown.status, IndexedAnewStatus);
  EXPECT_EQ(replaced.header.substr(0, 30), "# Lines = 2         Line # = 2");
  EXPECT_EQ(replaced.status, IndexedAnewStatus);
  EXPECT_EQ(after.status.substr(0, 9), "F1 = Help");
  // The mark is gone: the rows show in the text attribute.
  EXPECT_EQ(platform::CellAttr(1, 2), platform::CellAttr(1, 3));
}

// The cursor line handed back is the grown file's: quillet converts the message there.
TEST_P(FollowFileTest, ALineThatArrivedWhileFollowingIsHandedBack) {
  testsupport::WriteFileBytes("f.txt", NumberedLines(1, 5));
  Screen seen;
  platform::PushExtended(Scan::F5);
  Wait(seen, [] { Append(NumberedLines(6, 9)); });
  Wait(seen);
  platform::PushKeys("x");
  platform::PushExtended(Scan::Up);
  platform::PushKeys("M");
  const BrowsePosition position = Browse(true);
  EXPECT_EQ(position.exitKey, 'M');
  EXPECT_EQ(position.selectedLine.str(), "line 8");
  EXPECT_EQ(position.cursorLinePos, static_cast<std::int64_t>(NumberedLines(1, 7).size()));
}

// The parameter is a pointer, so the variant is told by its address and its name becomes the
// suffix of the test.
INSTANTIATE_TEST_SUITE_P(BothVariants, FollowFileTest, ::testing::Values(&BrowseVariant, &QuilletVariant),
                         [](const auto& variant) { return variant.param == &BrowseVariant ? "browse" : "quillet"; });

}  // namespace
