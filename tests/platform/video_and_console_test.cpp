/*
 * Exercises the platform layer's screen, console, keyboard and option parsing with no real
 * terminal. The screen tests call StartHeadless for a known adapter, act through BIOS-style or
 * console calls, then read the result back from video memory, cell and row helpers or the
 * transcript. Input is queued before it is read, since nobody is there to type. Adapter, window,
 * key queue, layout hook and environment are shared by the whole process, so setup comes first and
 * the hook and the variable are removed at the end of their tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/program_options.h"
#include "platform/video_adapter.h"

using namespace platform;

TEST(VideoAdapter, ModesOfEachProfile) {
  struct Case {
    AdapterProfile profile;
    int mode, columns, rows;
    bool text;
  } cases[] = {
      {AdapterProfile::Svga, 0, 40, 25, true},  {AdapterProfile::Svga, 1, 40, 25, true},
      {AdapterProfile::Svga, 3, 80, 25, true},  {AdapterProfile::Svga, 7, 80, 25, true},
      {AdapterProfile::Svga, 0x54, 132, 43, true}, {AdapterProfile::Svga, 0x55, 132, 25, true},
      {AdapterProfile::Svga, 4, 40, 25, false}, {AdapterProfile::Svga, 0x13, 40, 25, false},
      {AdapterProfile::Svga, 6, 80, 25, false}, {AdapterProfile::Svga, 0x12, 80, 30, false},
      {AdapterProfile::Vga, 0x54, 80, 25, true}, {AdapterProfile::Vga, 0x55, 80, 25, true},
      // A mode the profile lacks leaves the adapter in mode 3.
      {AdapterProfile::Svga, 0x20, 80, 25, true},
  };
  for (const Case& c : cases) {
    // Mode 3 is the starting point so that a refused mode shows up: 0x54 gives 132 x 43 on Svga,
    // but must still read 80 x 25 on Vga.
    StartHeadless(c.profile, 3);
    BiosSetMode(static_cast<std::uint8_t>(c.mode));
    std::uint8_t mode, columns;
    BiosGetMode(mode, columns);
    AdapterState s = GetAdapterState();
    EXPECT_EQ(columns, c.columns) << "mode " << c.mode;
    EXPECT_EQ(s.rows, c.rows) << "mode " << c.mode;
    EXPECT_EQ(s.text, c.text) << "mode " << c.mode;
  }
}

TEST(VideoAdapter, CellsAddressedByColumnCount) {
  struct Case {
    int mode;
    std::uint16_t segment;
    int columns;
  } cases[] = {{3, 0xB800, 80}, {0x54, 0xB800, 132}, {7, 0xB000, 80}};
  for (const Case& c : cases) {
    StartHeadless(AdapterProfile::Svga, static_cast<std::uint8_t>(c.mode));
    InitConsole();
    EXPECT_EQ(ActiveSegment(), c.segment);
    GotoXY(5, 3);
    SetTextAttr(0x4F);
    ConsoleWrite("Q");
    std::uint8_t* mem = VideoMemory(c.segment);
    // GotoXY counts from 1 and a cell takes two bytes, character then attribute. Column 5, row 3
    // is therefore byte (2 * 80 + 4) * 2 = 328 with 80 columns, and 536 with 132.
    long offset = ((3 - 1) * c.columns + (5 - 1)) * 2;
    EXPECT_EQ(mem[offset], 'Q') << c.mode;
    EXPECT_EQ(mem[offset + 1], 0x4F) << c.mode;
    EXPECT_EQ(CellChar(5, 3), 'Q');
  }
}

TEST(VideoAdapter, SetModeClearsAndMonochromeIsMode7) {
  StartHeadless();
  // Written straight into the first cell, so that the mode set has something to wipe.
  ActiveVideoMemory()[0] = 'Z';
  BiosSetMode(3);
  EXPECT_EQ(CellChar(1, 1), ' ');
  EXPECT_EQ(CellAttr(1, 1), 0x07);
  EXPECT_FALSE(IsMonochrome());
  BiosSetMode(7);
  EXPECT_TRUE(IsMonochrome());
  EXPECT_EQ(BiosDisplayCombination(), 7);
}

TEST(Console, WrapsAndScrollsInsideTheWindow) {
  StartHeadless();
  InitConsole();
  SetTextWindow(10, 5, 14, 6);  // 5 columns, 2 rows
  SetTextAttr(0x1E);
  ClrScr();
  // Five characters fill the window's first row and the other three wrap. In RowText the window
  // starts at index 9, because screen column 10 is counted from 0 there.
  ConsoleWrite("abcdefgh");
  EXPECT_EQ(RowText(5).substr(9, 5), "abcde");
  EXPECT_EQ(RowText(6).substr(9, 5), "fgh  ");
  ConsoleWriteLn();
  ConsoleWrite("XY");  // scrolls: row 5 now holds what row 6 held
  EXPECT_EQ(RowText(5).substr(9, 5), "fgh  ");
  EXPECT_EQ(RowText(6).substr(9, 5), "XY   ");
  EXPECT_EQ(CellChar(9, 5), ' ') << "nothing outside the window changes";
  // The cursor is counted from the window's corner: column 3, row 2 here is screen column 12, row
  // 6.
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
}

TEST(Console, ColoursAndBell) {
  StartHeadless();
  SetTextAttr(0x07);
  TextColor(14);
  // 9 modulo 8 is 1, which goes in the high digit, and colour 14 is the low digit: 0x1E.
  TextBackground(9);  // modulo 8
  EXPECT_EQ(TextAttr(), 0x1E);
  // The 16 asks for blinking, which is bit 0x80. With background 1 kept and colour 4 this gives
  // 0x80 + 0x10 + 0x04 = 0x94.
  TextColor(16 + 4);
  EXPECT_EQ(TextAttr(), 0x94);
  std::uint32_t before = BellCount();
  ConsoleWrite("\a");
  EXPECT_EQ(BellCount(), before + 1);
}

TEST(Console, TranscriptKeepsFullScreenLinesSinceTheLastInput) {
  StartHeadless();
  ConsoleWrite("Give Filename : ");
  // The backspace takes back the b, so "ac" remains. Reading the line also empties the transcript,
  // prompt included.
  PushKeys("ab\bc\r");
  EXPECT_EQ(ConsoleReadLine(), "ac");
  EXPECT_EQ(ConsoleTranscript(), "");
  ConsoleWriteLn("Input file does not exist");
  // Text written while the window is smaller than the screen stays out of the transcript, and the
  // later ClrScr does not erase what was already recorded.
  SetTextWindow(2, 2, 40, 5);
  ConsoleWriteLn("inside a window");
  SetTextWindow(1, 1, 80, 25);
  ClrScr();
  EXPECT_EQ(ConsoleTranscript(), "Input file does not exist\n");
}

// A typed line that wraps is taken back across the row boundary.
TEST(Console, ReadLineBackspaceCrossesAWrap) {
  StartHeadless();
  SetTextWindow(11, 3, 20, 6);
  ClrScr();
  ConsoleWrite("Name : ");
  // The window is 10 columns wide and the prompt takes 7, so "abc" ends the first row and "def"
  // wraps. Three backspaces remove "def", and XY takes its place on the second row.
  PushKeys("abcdef\b\b\bXY\r");
  EXPECT_EQ(ConsoleReadLine(), "abcXY");
  EXPECT_EQ(RowText(3).substr(10, 10), "Name : abc");
  EXPECT_EQ(RowText(4).substr(10, 10), "XY        ");
  // Ten digits fill the row exactly, so the backspaces start at the wrap and must return to row 5
  // to blank the 9 and the 8.
  PushKeys("0123456789\b\b\r");
  EXPECT_EQ(ConsoleReadLine(), "01234567");
  EXPECT_EQ(RowText(5).substr(10, 10), "01234567  ");
}

TEST(Keyboard, ExtendedKeysArriveAsZeroThenScan) {
  StartHeadless();
  PushExtended(Scan::F1);
  PushKeys("a");
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  // KeyPressed must stay true between the two halves, or a caller that polls before each read
  // would leave the scan code behind.
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), Scan::F1);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPressed());
  // An empty queue throws instead of waiting, so a test that reads too far fails rather than
  // hangs.
  EXPECT_THROW(ReadKey(), KeysExhausted);
  EXPECT_EQ(AltLetterScan('s'), Scan::AltS);
  EXPECT_EQ(AltLetterScan('H'), Scan::AltH);
  EXPECT_EQ(AltLetterScan('1'), 0);
}

// Hexadecimal needs a mark, 0x before or h after: "54h" is 5 * 16 + 4 = 84, while "12a" is
// refused. 256 is refused because the mode is a single byte.
TEST(ProgramOptions, VideoModeNumbers) {
  struct Case {
    const char* text;
    bool ok;
    int mode;
  } cases[] = {{"3", true, 3}, {"84", true, 84}, {"0x54", true, 84}, {"54h", true, 84}, {"55H", true, 85},
               {"x", false, 0}, {"", false, 0}, {"256", false, 0}, {"0x", false, 0}, {"12a", false, 0}};
  for (const Case& c : cases) {
    std::uint8_t mode = 0;
    EXPECT_EQ(ParseVideoModeNumber(c.text, mode), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(mode, c.mode) << c.text;
    }
  }
}

// The screen never goes below 80 x 25 here. Its row limit shrinks as columns grow: 255 x 64 is
// 16320 cells and 200 x 81 is 16200, where one more row would give 16575 and 16400. At 80 columns
// the rows stop at 128. A terminal of 80 x 24 keeps 25 rows but shows 24.
TEST(VideoAdapter, AFittedScreenTakesTheTerminalsSizeWithinItsLimits) {
  struct Case {
    int terminalColumns, terminalRows;
    int columns, rows, shownRows;
  } cases[] = {
      {120, 40, 120, 40, 40}, {80, 24, 80, 25, 24},   {0, 0, 80, 25, 25},
      {60, 20, 80, 25, 25},   {300, 90, 255, 64, 64}, {80, 300, 80, 128, 128},
      {200, 100, 200, 81, 81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.terminalColumns) + " x " + std::to_string(c.terminalRows));
    StartHeadless();
    SetScreenSizing(ScreenSizing::Fit);
    SetTerminalSize(c.terminalColumns, c.terminalRows);
    std::uint8_t mode, columns;
    BiosGetMode(mode, columns);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(GetAdapterState().rows, c.rows);
    EXPECT_EQ(ShownRows(), c.shownRows);
    // The last cell must have an address, so video memory has to cover the whole fitted grid.
    EXPECT_NE(CellAt(c.columns, c.rows), nullptr);
  }
  // Monochrome mode 7 fits as well; a graphics mode keeps its own size.
  StartHeadless(AdapterProfile::Svga, 7);
  // The size is set before the sizing here, the reverse of the loop above; both orders must give a
  // fitted screen.
  SetTerminalSize(100, 30);
  SetScreenSizing(ScreenSizing::Fit);
  EXPECT_EQ(GetAdapterState().columns, 100);
  EXPECT_TRUE(IsMonochrome());
  BiosSetMode(0x12);
  EXPECT_EQ(GetAdapterState().columns, 80);
  EXPECT_EQ(GetAdapterState().rows, 30);
  // The 30 rows now come from the 100 x 30 terminal, no longer from mode 0x12.
  BiosSetMode(3);
  EXPECT_EQ(GetAdapterState().rows, 30);
  // Back to the modes' own size.
  SetScreenSizing(ScreenSizing::Modes);
  EXPECT_EQ(GetAdapterState().columns, 80);
  EXPECT_EQ(GetAdapterState().rows, 25);
}

TEST(VideoAdapter, AResizeKeepsTheCellsBothSizesHaveAndTellsTheLayoutHook) {
  StartHeadless();
  SetScreenSizing(ScreenSizing::Fit);
  SetTerminalSize(120, 40);
  InitConsole();
  // Column 100 is lost when the width drops to 90, while the R at column 5 lies within both sizes
  // and must survive.
  GotoXY(100, 30);
  ConsoleWrite("Q");
  GotoXY(5, 3);
  ConsoleWrite("R");
  // Being static, the string is reachable from a lambda without captures. It also outlives the
  // test, hence the clear before use.
  static std::string seen;
  seen.clear();
  SetScreenLayoutHook([](ScreenChange change) {
    seen += (change == ScreenChange::Coming ? "coming " : "done ") + std::to_string(GetAdapterState().columns) + ";";
  });
  TerminalSizeChanged(90, 30);
  // The first call still sees the old 120 columns and the second the new 90, so a layout can be
  // saved before the change and rebuilt after it.
  EXPECT_EQ(seen, "coming 120;done 90;");
  EXPECT_EQ(CellChar(5, 3), 'R');
  EXPECT_EQ(CellChar(90, 30), ' ');
  // A change that leaves the screen's size as it is calls nothing.
  TerminalSizeChanged(60, 30);
  TerminalSizeChanged(90, 30);
  EXPECT_EQ(seen, "coming 120;done 90;coming 90;done 80;coming 80;done 90;");
  seen.clear();
  TerminalSizeChanged(90, 30);
  EXPECT_EQ(seen, "");
  // The hook would otherwise stay installed and be called by resizes in later tests.
  SetScreenLayoutHook(nullptr);
}

// Blanks and tabs separate words unless quoted or escaped by a backslash. A pair of quotes with
// nothing inside still makes an empty word, and an unclosed quote fails the whole split.
TEST(ProgramOptions, VariableWordsSplitAtBlanksWithQuotes) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::string> words;
  } cases[] = {
      {"", true, {}},
      {"  --screen   fit\t--utf8 ", true, {"--screen", "fit", "--utf8"}},
      {"--config 'my dir/q.cfg'", true, {"--config", "my dir/q.cfg"}},
      {"--config \"a \\\"b\\\" c\"", true, {"--config", "a \"b\" c"}},
      {"--config a\\ b ''", true, {"--config", "a b", ""}},
      {"--config 'open", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    EXPECT_EQ(SplitOptionWords(c.text, words), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(words, c.words) << c.text;
    }
  }
}

TEST(ProgramOptions, TheVariableComesFirstAndTheCommandLineWins) {
  // The entry with a null name ends the list. A null second field marks an option without a value,
  // which is reported as "decode=".
  const ProgramOption own[] = {{"config", "FILE", "configuration"}, {"decode", nullptr, "decode"}, {nullptr, nullptr, nullptr}};
  const ProgramInfo info{"prog", "1", "", true, -1, own, true, "QUILLET_TEST_OPTIONS"};
  setenv("QUILLET_TEST_OPTIONS", "--screen fit --config 'a b.cfg' --adapter vga --decode", 1);
  struct Case {
    std::vector<std::string> args;
    ScreenSizing screen;
    std::vector<std::string> own, overridden;  // name=value
  } cases[] = {
      {{"prog", "x.txt"}, ScreenSizing::Fit, {"config=a b.cfg", "decode="}, {}},
      {{"prog", "--config", "c.cfg", "--screen", "mode", "x.txt"}, ScreenSizing::Modes, {"decode=", "config=c.cfg"},
       {"config=a b.cfg"}},
  };
  for (const Case& c : cases) {
    // The parser takes writable char pointers, so argv points into a copy that stays alive and
    // unresized through the call.
    std::vector<std::string> storage = c.args;
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    const PlatformOptions options = ParseProgramOptions(static_cast<int>(argv.size()), argv.data(), info);
    EXPECT_EQ(options.screen, c.screen);
    EXPECT_EQ(options.adapter, AdapterProfile::Vga);
    auto named = [](const std::vector<GivenOption>& given) {
      std::vector<std::string> names;
      for (const GivenOption& o : given) names.push_back(o.name + "=" + o.value);
      return names;
    };
    // A config on the command line moves the variable's one to overridden and is listed after the
    // remaining variable options. Built-in options such as --screen are simply replaced, and
    // --adapter vga still holds because nothing overrides it.
    EXPECT_EQ(named(options.own), c.own);
    EXPECT_EQ(named(options.overridden), c.overridden);
    EXPECT_EQ(options.params, std::vector<std::string>{"x.txt"});
  }
  unsetenv("QUILLET_TEST_OPTIONS");
}
