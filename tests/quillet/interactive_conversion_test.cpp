/*
 * Converts single messages into the work file and runs the windowed conversion around it, on a
 * headless screen with queued keys and in a temporary directory. The first fixture opens the
 * database itself and calls DecodeMessageToWorkFile. The second leaves opening, prompting and
 * browsing to ConvertMessage and records the screen at each key read. Within a test both work on
 * one InteractiveRun, so a MODE name or an open database left by one call is what the next call
 * finds. Keys must be queued before the conversion starts.
 */
#include "quillet/interactive_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "decoding/pipeline_fixture.h"
#include "platform/console.h"
#include "platform/headless_backend.h"
#include "platform/keyboard.h"

using namespace toolkit;

using namespace decoding;

namespace {

using pipelinetest::Warning;
using pipelinetest::Warnings;

// The expected lines add a word with its own leading blank, so two blanks follow the equals sign:
// 16 characters here and 21 with " 0201".
constexpr const char* Data = "         DATA = ";

// Pads the number to five columns, 2 becoming "    2". The number may have five digits at most:
// the width is unsigned, and a longer one would wrap it to a huge count.
std::string HeaderLine(int number) {
  const std::string n = std::to_string(number);
  return pipelinetest::HeaderLine(std::string(5 - n.size(), ' ') + n, "TEST-MSG", "1000", "0001", "....");
}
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

// The interactive program's run in a directory of its own, the database "net" written there.
class InteractiveTest : public ::testing::Test {
 protected:
  // The description files must be on disk before a test opens the database, under the same name
  // the configuration gives. The warnings are cleared because the collector is shared by the
  // tests.
  void SetUp() override {
    platform::StartHeadless();
    Warnings().clear();
    run = std::make_unique<InteractiveRun>();
    run->configuration.ModeFileName = "net";
    ASSERT_TRUE(descbuild::WriteDescriptionSet(DumpedSet(), dir.path, "net"));
    run->conversion.trace.fileName = "trace.txt";
  }
  // Convert leaves the database open, so it is closed here. After ConvertMessage this closes one
  // that is closed already.
  void TearDown() override { CloseDescriptionDatabase(run->conversion.database); }
  // Writes the trace and converts the message on its first line into the work file, its
  // warnings collected.
  bool Convert(const std::string& trace) {
    // The file names come from the configuration, so they must be set before the database is
    // opened. The collector goes in first, so that warnings from opening are caught too.
    testsupport::WriteFileBytes("trace.txt", trace);
    run->conversion.warnings = &pipelinetest::TheCollector();
    run->conversion.database.names = DescriptionNamesOf(run->configuration);
    OpenDescriptionDatabase(run->conversion);
    EXPECT_TRUE(run->conversion.database.Open);
    return DecodeMessageToWorkFile(*run, 0);
  }

  // Declared before run and therefore destroyed after it: the directory outlives whatever the run
  // still holds.
  testsupport::ScopedTempDir dir;
  std::unique_ptr<InteractiveRun> run;
};

// The older work file is the longer one, so a conversion that did not truncate it would leave its
// tail behind the new text. The bytes 01 02 come out as one word with the second byte first, 0201.
TEST_F(InteractiveTest, TheMessageGoesToTheWorkFile) {
  testsupport::WriteFileBytes("zep.w##", "an earlier conversion, much longer than the new one\r\n");
  ASSERT_TRUE(Convert(HeaderLine(2) + "\r\nDATA = 01 02\r\n"));
  EXPECT_FALSE(run->workFile.IsOpen());
  EXPECT_EQ(testsupport::ReadFileBytes("zep.w##"), Identity(2) + "\r\n" + Data + " 0201\r\n");
}

// The old work file has to survive, which holds only if the line is recognised as a header before
// the work file is touched.
TEST_F(InteractiveTest, ALineThatStartsNoMessageBeepsAndWritesNothing) {
  testsupport::WriteFileBytes("zep.w##", "earlier\r\n");
  EXPECT_FALSE(Convert("DATA = 01 02\r\n"));
  EXPECT_EQ(platform::BellCount(), 1u);
    EXPECT_EQ(testsupport::ReadFileBytes("zep.w##"), "earlier\r\n");
}

TEST_F(InteractiveTest, AWorkFileThatCannotBeMadeIsTold) {
  struct Case {
    const char* what;
    void (*plant)();
  };
  // In a directory others may write to, the work file's fixed name must not lead to another file.
  const Case cases[] = {
      {"a directory", [] { ASSERT_EQ(mkdir("zep.w##", 0755), 0); }},
      {"a link to another's file", [] { ASSERT_EQ(symlink("victim.txt", "zep.w##"), 0); }},
      {"a link to a file not there yet", [] { ASSERT_EQ(symlink("planted.txt", "zep.w##"), 0); }},
  };
  // Each round starts clean: remove takes away the directory or the link itself, not the link's
  // target. The trace is a valid header, so only the work file can make the conversion fail.
  // Creating through the dangling link would leave planted.txt behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("zep.w##");
    Warnings().clear();
    testsupport::WriteFileBytes("victim.txt", "the victim's own text\r\n");
    c.plant();
    EXPECT_FALSE(Convert(HeaderLine(1) + "\r\n"));
    EXPECT_EQ(Warnings(), (std::vector<Warning>{{14, 5, "zep.w##"}}));
    EXPECT_EQ(testsupport::ReadFileBytes("victim.txt"), "the victim's own text\r\n");
    EXPECT_FALSE(testsupport::PathExists("planted.txt"));
  }
}

// The whole conversion with its windows: the prompt for the MODE name and the nested browser.
class ConvertMessageTest : public InteractiveTest {
 protected:
  void SetUp() override {
    InteractiveTest::SetUp();
    testsupport::WriteFileBytes("trace.txt", HeaderLine(2) + "\r\nDATA = 01 02\r\n");
  }
  // Runs at each key read before the key takes effect, so entry 0 is the screen before the first
  // key. The observer is a plain function, hence the fixture passed as context.
  static void Take(platform::DosKey, void* context) {
    auto* test = static_cast<ConvertMessageTest*>(context);
    test->screens.push_back(platform::ScreenText());
    std::vector<std::uint8_t> cells;
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) cells.push_back(platform::CellAttr(column, row));
    test->attrs.push_back(cells);
  }
  // The screen at each key read, its characters and its attributes.
  std::vector<std::string> screens;
  std::vector<std::vector<std::uint8_t>> attrs;
  // Cells were stored row by row from 1-based coordinates: column 20 of row 1 is index 19. The
  // caller must know that the screen was recorded.
  std::uint8_t Attr(std::size_t shown, int column, int row) const { return attrs[shown][(row - 1) * 80 + column - 1]; }
  void Run(std::int64_t position = 0) {
    platform::SetKeyObserver(Take, this);
    ConvertMessage(*run, position);
    platform::SetKeyObserver(nullptr, nullptr);
  }
  // Rows lie 81 characters apart in the text, 80 cells and a separator, so row 3 starts at 162.
  static std::string Row(const std::string& screen, int row) { return screen.substr((row - 1) * 81, 80); }
};

TEST_F(ConvertMessageTest, TheWorkFileIsShownAndTheDatabaseClosedAfterwards) {
  // The nested browser leaves row 25 alone, and Enter does not end it.
  platform::GotoXY(1, 25);
  // One short of the full row: writing the last cell would scroll the screen.
  platform::ConsoleWrite(std::string(79, 'x'));
  platform::PushKeys("\r\x1b");
  Run();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(Row(screens[0], 25), std::string(79, 'x') + " ");
  EXPECT_EQ(Row(screens[0], 1).substr(40, 14), " Convert mode.");
  EXPECT_EQ(Row(screens[0], 2).substr(0, 12), Identity(2) + "  ");
  EXPECT_EQ(Row(screens[0], 3).substr(0, 21), Data + std::string(" 0201"));
  EXPECT_EQ(Row(screens[0], 24).substr(0, 9), "F1 = Help");
  EXPECT_FALSE(run->conversion.database.Open);
  EXPECT_EQ(testsupport::ReadFileBytes("zep.w##"), Identity(2) + "\r\n" + Data + " 0201\r\n");
}

TEST_F(ConvertMessageTest, AnEmptyModeNameIsAskedForAndEscGivesUp) {
  struct Screen {
    const char* what;
    std::uint8_t mode;
    std::uint8_t frameAttr, textAttr, fieldAttr;
    bool shadow;
  };
  const Screen cases[] = {
      {"colour", 3, 0x1A, 0x1A, 0x1E, true},    // light green on blue, the field yellow on blue
      {"monochrome", 7, 0x70, 0x0F, 0x70, false},
  };
  for (const Screen& c : cases) {
    SCOPED_TRACE(c.what);
    platform::StartHeadless(platform::AdapterProfile::Svga, c.mode);
    // Something for the shadow to darken.
    platform::SetTextAttr(0x1E);
    // Fills the screen up to its last cell, which stays unwritten to avoid scrolling.
    for (int row = 1; row <= 25; ++row) platform::ConsoleWrite(std::string(row < 25 ? 80 : 79, 'x'));
    run->configuration.ModeFileName = "";
    screens.clear();
    attrs.clear();
    platform::PushKeys("abc");
    platform::PushExtended(platform::Scan::F1);  // empties the text
    platform::PushKeys("\x1b");
    Run();
    // One screen for each of a, b, c, F1 and Esc. Entry 3 therefore shows the whole "abc", entry 4
    // the emptied field.
    ASSERT_EQ(screens.size(), 5u);
    const std::string& prompt = screens[0];
    EXPECT_EQ(Row(prompt, 1).substr(19, 57), "\xC9\xCD Trace info file name. " + std::string(31, '\xCD') + "\xBB");
    EXPECT_EQ(Row(prompt, 3).substr(20, 14), " Filename  : \x11");  // the field at column 14: its end marker
    EXPECT_EQ(Row(prompt, 3).substr(34, 27), std::string(27, ' '));
    EXPECT_EQ(Row(screens[3], 3).substr(33, 3), "abc");
    EXPECT_EQ(Row(screens[4], 3).substr(33, 4), "\x11   ");
    EXPECT_EQ(Attr(0, 20, 1), c.frameAttr);
    EXPECT_EQ(Attr(0, 76, 5), c.frameAttr);
    EXPECT_EQ(Attr(0, 22, 3), c.textAttr);
    EXPECT_EQ(Attr(0, 75, 4), c.textAttr);
    for (int column : {34, 61}) EXPECT_EQ(Attr(0, column, 3), c.fieldAttr) << column;  // 28 columns wide
    EXPECT_EQ(Attr(0, 62, 3), c.textAttr);
    // The frame ends at column 76 and row 5, so these cells lie just outside it. The shadow keeps
    // the low three bits, 1Eh becoming 06h; without one the cell is unchanged.
    EXPECT_EQ(Attr(0, 77, 2), c.shadow ? 0x1E & 7 : 0x1E);
    EXPECT_EQ(Attr(0, 21, 6), c.shadow ? 0x1E & 7 : 0x1E);
    EXPECT_TRUE(run->configuration.ModeFileName.empty());
    EXPECT_FALSE(testsupport::PathExists("zep.w##"));
    EXPECT_EQ(Row(platform::ScreenText(), 1), std::string(80, 'x'));
  }
}

// Enter ends the prompt and Esc the browser. The second run gets Esc alone, so a prompt shown
// again would take it and no MODE name would be needed to explain the single screen.
TEST_F(ConvertMessageTest, TheTypedModeNameIsKeptForTheRun) {
  run->configuration.ModeFileName = "";
  platform::PushKeys("net\r\x1b");
  Run();
  EXPECT_EQ(run->configuration.ModeFileName.str(), "net");
  EXPECT_TRUE(testsupport::PathExists("zep.w##"));
  screens.clear();
  platform::PushKeys("\x1b");
  Run();
  EXPECT_EQ(screens.size(), 1u);  // no prompt this time
}

}  // namespace
