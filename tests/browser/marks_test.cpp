// Marking lines and writing them out, driven through the browser's own key loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "browser/browse_file.h"
#include "browser/browser_variant.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "platform/keyboard.h"
#include "support/test_support.h"
#include "toolkit/window_stack.h"

using namespace toolkit;

using namespace browser;

namespace {

using namespace std::string_literals;
using testsupport::PathExists;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

constexpr std::uint8_t Text = 0x1E, Highlight = 0x60;

// "Line 01" CR LF ... "Line 10" CR LF: every line nine bytes.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  return text;
}
std::string LinesOf(const std::string& text, int first, int last) {
  return text.substr(static_cast<std::size_t>(first - 1) * 9, static_cast<std::size_t>(last - first + 1) * 9);
}

struct Screen {
  std::vector<std::string> rows;                 // [row - 1]
  std::vector<std::vector<std::uint8_t>> attrs;  // [row - 1][column - 1]
  std::uint32_t bells = 0;                       // rung so far
  std::string At(int column, int row, std::size_t length) const {
    return rows[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(column - 1), length);
  }
  std::uint8_t Attr(int column, int row) const {
    return attrs[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
};

class MarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::StartHeadless();
    // A search polls for Esc; the scripted keys are typed later, so the polls must not see them.
    platform::Backend backend = platform::CurrentBackend();
    backend.keyWaiting = [] { return false; };
    platform::SetBackend(backend);
    SetBrowserVariant(BrowseVariant);
    InitWindowStack(1, 1, 80, 25);
    platform::SetKeyObserver(&Observe, this);
  }
  // For a table of cases in one test: a fresh machine and key script.
  void Fresh() {
    SetUp();
    seen.clear();
    pushed = 0;
    shrinkAtKey = static_cast<std::size_t>(-1);
  }
  void TearDown() override {
    platform::SetKeyObserver(nullptr, nullptr);
    platform::SetWriteFault({});
    SetBrowserVariant(BrowseVariant);
  }

  static void Observe(platform::DosKey, void* context) {
    auto* self = static_cast<MarksTest*>(context);
    Screen screen;
    for (int row = 1; row <= 25; ++row) {
      screen.rows.push_back(platform::RowText(row));
      std::vector<std::uint8_t> attrs;
      for (int column = 1; column <= 80; ++column) attrs.push_back(platform::CellAttr(column, row));
      screen.attrs.push_back(attrs);
    }
    screen.bells = platform::BellCount();
    if (self->seen.size() == self->shrinkAtKey) std::filesystem::resize_file(self->browsed, self->shrinkTo);
    self->seen.push_back(screen);
  }

  // Each returns the index of the last key it pushed, to find the screen that key met.
  std::size_t Keys(std::string_view text) {
    platform::PushKeys(text);
    pushed += text.size();
    return pushed - 1;
  }
  std::size_t Ext(std::uint8_t scan, int times = 1) {
    for (int i = 0; i < times; ++i) platform::PushExtended(scan);
    pushed += static_cast<std::size_t>(times);
    return pushed - 1;
  }
  // L on each of the lines in turn, the cursor starting on line 1 of a short file.
  void MarkLines(const std::vector<int>& lines) {
    int at = 1;
    for (int line : lines) {
      if (line > at) Ext(platform::Scan::Down, line - at);
      if (line < at) Ext(platform::Scan::Up, at - line);
      at = line;
      Keys("L");
    }
  }
  // Runs the browser on a new file; gives the offset of the line the cursor ended on.
  std::int64_t Browse(const std::string& name, const std::string& bytes) {
    browsed = name;
    WriteFileBytes(name, bytes);
    Keys("\x1b");
    ShortString fileName(name);
    BrowseRequest request;
    request.title = ShortString(name);
    BrowsePosition position;
    BrowseFile(request, fileName, position);
    EXPECT_EQ(platform::KeysLeft(), 0u);
    return position.cursorLinePos;
  }
  const Screen& Before(std::size_t key) const { return seen.at(key); }

  testsupport::ScopedTempDir dir;
  std::vector<Screen> seen;
  std::size_t pushed = 0;
  std::string browsed;
  std::size_t shrinkAtKey = static_cast<std::size_t>(-1);
  std::uintmax_t shrinkTo = 0;
};

// A framed window's rows as the frame and the padded text lines inside it.
std::string FrameTop(int width, const std::string& title) {
  std::string row(static_cast<std::size_t>(width), '\xCD');
  row.front() = '\xC9';
  row.back() = '\xBB';
  return row.replace(2, title.size() + 2, " " + title + " ");
}
std::string FrameBottom(int width) {
  std::string row(static_cast<std::size_t>(width), '\xCD');
  row.front() = '\xC8';
  row.back() = '\xBC';
  return row;
}
std::string FrameLine(int width, const std::string& text) {
  std::string inside = text;
  inside.resize(static_cast<std::size_t>(width - 2), ' ');
  return "\xBA" + inside + "\xBA";
}

void ExpectNothingHighlighted(const Screen& screen) {
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(screen.Attr(1, row), Text) << "row " << row;
  EXPECT_EQ(screen.At(1, 25, 28), "F1 = Help                   ");
}

TEST_F(MarksTest, MarkGrowsAndShrinksFromTheCursorLine) {
  struct Case {
    std::vector<int> lines;
    int first, last;
  };
  const Case cases[] = {
      {{3, 6}, 3, 6},     // the end moves down
      {{6, 3}, 3, 6},     // the start moves up
      {{6, 3, 4}, 4, 6},  // a line inside the mark moves its start down
      {{3, 6, 6}, 3, 6},  // the mark's last line changes nothing
      {{3, 6, 8}, 3, 8},
      {{5}, 5, 5},
  };
  const std::string file = NumberedLines(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lines));
    Fresh();
    std::filesystem::remove("out.txt");
    MarkLines(c.lines);
    std::size_t d = Keys("D");
    Keys("out.txt\r");
    std::size_t esc = pushed;
    Browse("ten.txt", file);

    for (int line = 1; line <= 10; ++line) {
      bool marked = line >= c.first && line <= c.last;
      EXPECT_EQ(Before(d).Attr(1, line + 1), marked ? Highlight : Text) << "line " << line;
      EXPECT_EQ(Before(d).Attr(7, line + 1), marked ? Highlight : Text) << "line " << line;
    }
    EXPECT_EQ(ReadFileBytes("out.txt"), LinesOf(file, c.first, c.last));
    ExpectNothingHighlighted(Before(esc));
  }
}

// After a line the index keeps in two pieces, the highlighted row, the cursor row and the dumped
// line are one and the same.
TEST_F(MarksTest, DumpAfterALongLineWritesTheLineTheCursorIsOn) {
  const std::string longLine(300, 'x');
  const std::string file = "first\r\n" + longLine + "\r\nEnd of sample capture.\r\n";
  Ext(platform::Scan::CtrlEnd);
  Keys("L");
  std::size_t d = Keys("D");
  Keys("out.txt\r");
  Browse("long.txt", file);
  EXPECT_EQ(Before(d).At(1, 1, 11), "# Lines = 4");
  EXPECT_EQ(Before(d).At(1, 5, 22), "End of sample capture.");
  EXPECT_EQ(Before(d).Attr(1, 5), Highlight);
  EXPECT_EQ(Before(d).Attr(1, 4), Text);
  EXPECT_EQ(ReadFileBytes("out.txt"), "End of sample capture.\r\n");
}

TEST_F(MarksTest, UnmarkClearsMarkAndFoundTextAndTheNextDumpAsksForTheWholeFile) {
  MarkLines({2, 4});
  Keys("S");
  Keys("Line 07\r");
  std::size_t u = Keys("U");
  std::size_t d = Keys("D");
  Keys("out.txt\r");
  std::size_t answer = Keys("n");
  Browse("ten.txt", NumberedLines(10));

  for (int line : {2, 3, 4, 7}) EXPECT_EQ(Before(u).Attr(1, line + 1), Highlight) << "line " << line;
  ExpectNothingHighlighted(Before(d));
  EXPECT_EQ(Before(answer).At(16, 4, 23), " No lines were marked !");
  EXPECT_FALSE(PathExists("out.txt"));
}

// Without a mark, Y copies the whole file; colour codes and the bytes 1 to 6 are dropped with
// their two digits, other control bytes are kept.
TEST_F(MarksTest, WholeFileDumpLeavesOutColourCodes) {
  struct Case {
    const char* name;
    std::string input, dump;
  };
  const std::string longRun(2047, 'x');
  const Case cases[] = {
      {"plain", NumberedLines(3), NumberedLines(3)},
      {"code inside a line", "ab\0" "4Fcd\r\n"s, "abcd\r\n"},
      {"code first", "\x01" "12xy\r\n", "xy\r\n"},
      {"byte 6", "a\x06zzb\r\n", "ab\r\n"},
      {"two codes in a row", "\0" "1F\0" "2Ex\r\n"s, "x\r\n"},
      {"tab, bell and form feed kept", "a\tb\x07\x0c\r\n", "a\tb\x07\x0c\r\n"},
      {"code across a block end", longRun + "\0" "4Fy\r\n"s, longRun + "y\r\n"},
      {"several blocks", NumberedLines(99) + NumberedLines(99) + NumberedLines(99),
       NumberedLines(99) + NumberedLines(99) + NumberedLines(99)},
      {"tail without a terminator", "A\r\nB", "A\r\nB"},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    std::filesystem::remove("out.txt");
    Keys("D");
    Keys("out.txt\r");
    Keys("Y");
    Browse("in.txt", c.input);
    ASSERT_TRUE(PathExists("out.txt"));
    EXPECT_EQ(ReadFileBytes("out.txt"), c.dump);
  }
}

TEST_F(MarksTest, ExistingFileIsOverwrittenKeptOrAppendedTo) {
  struct Case {
    const char* name;
    bool quillet;
    std::string existing, answer, result;
    bool endKeyFirst = false;  // End arrives as 0 and 79, the code of O: it must not answer
  };
  const std::string marked = "Line 02\r\n";
  const Case cases[] = {
      {"overwrite", false, "old\r\n", "O", marked},
      {"overwrite, lower case", false, "old\x1a", "o", marked},
      {"cancel after an extended key", false, "old\r\n", "xC", "old\r\n", true},
      {"append starts a new line", false, "old\r\n", "a", "old\r\n\r\n" + marked},
      {"append over an end-of-file mark", false, "old\x1a", "A", "old\r\n" + marked},
      {"append to an empty file", false, "", "A", marked},
      {"append in quillet follows directly", true, "old", "A", "old" + marked},
      {"append in quillet over an end-of-file mark", true, "old\x1a", "A", "old" + marked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.quillet) SetBrowserVariant(QuilletVariant);
    WriteFileBytes("out.txt", c.existing);
    MarkLines({2});
    Keys("D");
    Keys("out.txt\r");
    if (c.endKeyFirst) Ext(platform::Scan::End);
    Keys(c.answer);
    Browse("ten.txt", NumberedLines(10));
    EXPECT_EQ(ReadFileBytes("out.txt"), c.result);
  }
}

// Every way out of the dialogs before the output opens leaves the mark for the next dump.
TEST_F(MarksTest, CancelledDumpKeepsTheMark) {
  struct Case {
    const char* name;
    std::string keys;
  };
  const Case cases[] = {
      {"Esc in the name field", "D\x1b"},
      {"empty name", "D\r"},
      {"file cannot be created", "Dnodir/out.txt\r "},
      {"existing file and C", "Dkept.txt\rc"},
      {"printer cannot be opened", "P\b\b\bnodir/prn\r "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteFileBytes("kept.txt", "keep");
    std::filesystem::remove("next.txt");
    MarkLines({4, 5});
    Keys(c.keys);
    Keys("Dnext.txt\r");
    Browse("ten.txt", NumberedLines(10));
    EXPECT_EQ(ReadFileBytes("kept.txt"), "keep");
    EXPECT_EQ(ReadFileBytes("next.txt"), LinesOf(NumberedLines(10), 4, 5));
  }
}

TEST_F(MarksTest, PrintoutGoesToThePrinterWithAFormFeed) {
  platform::SetPrinterCommand("cat >> '" + dir.path + "/printed'");
  const std::string file = NumberedLines(4);
  MarkLines({2, 3});
  Keys("P\r");
  std::size_t afterPrint = Keys("P");  // no mark any more: the whole file
  Keys("\r");
  Keys("y");
  Browse("four.txt", file);
  ExpectNothingHighlighted(Before(afterPrint));
  EXPECT_EQ(ReadFileBytes("printed"), LinesOf(file, 2, 3) + "\f" + file + "\f");
}

TEST_F(MarksTest, DialogTexts) {
  WriteFileBytes("exists.txt", "x");
  Keys("D");
  std::size_t dumpName = Keys("\x1b");
  Keys("P");
  std::size_t printerName = Keys("\x1b");
  Keys("Dout.txt\r");
  Keys("x");  // not an answer: the bell rings again before the next key
  std::size_t noMark = Keys("N");
  Keys("L");
  Keys("Dexists.txt\r");
  std::size_t exists = Keys("C");
  Keys("Dnodir/out.txt\r");
  std::size_t openError = Keys(" ");
  Keys("P\b\b\bnodir/prn\r");
  std::size_t printerError = Keys(" ");
  Browse("ten.txt", NumberedLines(10));

  const std::string blankField = "\x11" + std::string(55, ' ');
  struct Window {
    const char* name;
    std::size_t key;
    int left, top, width;
    std::uint8_t textAttr, frameAttr;
    std::uint32_t bells;            // rung while the window waited for its key
    std::vector<std::string> rows;  // from the top frame row to the bottom one
  };
  const Window windows[] = {
      {"dump name", dumpName, 1, 1, 80, 0x5E, 0x5F, 0,
       {FrameTop(80, "Enter file name"), FrameLine(80, ""), FrameLine(80, " Enter file name    : " + blankField),
        FrameLine(80, ""), FrameBottom(80)}},
      {"printer name", printerName, 1, 1, 80, 0x5E, 0x5F, 0,
       {FrameTop(80, "Enter printer name"), FrameLine(80, ""),
        FrameLine(80, " Enter Printer name : PRN\x11" + std::string(52, ' ')), FrameLine(80, ""), FrameBottom(80)}},
      {"no mark", noMark, 15, 2, 57, 0x2F, 0x24, 1,
       {FrameTop(57, "Warning."), FrameLine(57, ""), FrameLine(57, " No lines were marked !"),
        FrameLine(57, " Do you wish to dump the complete file ( Y/N ) ? "), FrameLine(57, ""), FrameBottom(57)}},
      {"file exists", exists, 15, 2, 57, 0x2F, 0x24, 1,
       {FrameTop(57, "Warning."), FrameLine(57, ""), FrameLine(57, " File already exists !"),
        FrameLine(57, " Do you wish to Overwrite/Cancel/Append ( O/C/A ) ? "), FrameLine(57, ""), FrameBottom(57)}},
      {"open error", openError, 3, 3, 68, 0x4E, 0x24, 1,
       {FrameTop(68, "Error !"), FrameLine(68, ""), FrameLine(68, " Error opening log file -> nodir/out.txt"),
        FrameLine(68, " Press any key."), FrameLine(68, ""), FrameBottom(68)}},
      {"printer open error", printerError, 3, 3, 68, 0x4E, 0x24, 1,
       {FrameTop(68, "Error !"), FrameLine(68, ""), FrameLine(68, " Error opening printer file -> nodir/prn"),
        FrameLine(68, " Press any key."), FrameLine(68, ""), FrameBottom(68)}},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    const Screen& screen = Before(w.key);
    for (std::size_t i = 0; i < w.rows.size(); ++i) {
      int row = w.top + static_cast<int>(i);
      EXPECT_EQ(screen.At(w.left, row, w.rows[i].size()), w.rows[i]) << "row " << row;
    }
    EXPECT_EQ(screen.Attr(w.left, w.top), w.frameAttr);
    EXPECT_EQ(screen.Attr(w.left + 1, w.top + 2), w.textAttr);
    EXPECT_EQ(screen.bells - Before(w.key - 1).bells, w.bells);
  }
  EXPECT_EQ(Before(dumpName).Attr(24, 3), 0x1E);  // the input field keeps its own colours
}

// A failing write shows its window while the status row still says the dump is running; then
// the mark is gone and the browser takes keys again.
TEST_F(MarksTest, WriteErrorAndFullDiskShowTheirWindowsAndTheBrowserGoesOn) {
  struct Case {
    const char* name;
    bool quillet;
    platform::WriteFault fault;
    std::vector<std::string> rows;  // the window from its top frame row
    std::size_t keptBytes;
  };
  const Case cases[] = {
      {"write error", false, {"out.txt", 101, -1},
       {FrameTop(60, "Error !"), FrameLine(60, ""),
        FrameLine(60, " Write error = 101 occured. Please correct and try again."),
        FrameLine(60, " Press any key."), FrameLine(60, ""), FrameBottom(60)},
       0},
      {"write error in quillet", true, {"out.txt", 101, -1},
       {FrameTop(60, "Error !"), FrameLine(60, ""),
        FrameLine(60, " Write error = 101 occured. Please correct and try again."),
        FrameLine(60, " Press any key."), FrameLine(60, ""), FrameBottom(60)},
       0},
      {"disk full", false, {"out.txt", 0, 4},
       {FrameTop(60, "Error !"), FrameLine(60, " Disk full!  Press any key."), FrameLine(60, ""), FrameBottom(60)},
       4},
  };
  const std::string file = NumberedLines(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.quillet) SetBrowserVariant(QuilletVariant);
    std::filesystem::remove("out.txt");
    platform::SetWriteFault(c.fault);
    MarkLines({2, 3});
    Keys("Dout.txt\r");
    std::size_t window = Keys(" ");
    std::size_t down = Ext(platform::Scan::Down);
    std::int64_t cursorLine = Browse("ten.txt", file);

    const Screen& screen = Before(window);
    int top = c.fault.errorCode ? 2 : 3;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      int row = top + static_cast<int>(i);
      EXPECT_EQ(screen.At(2, row, c.rows[i].size()), c.rows[i]) << "row " << row;
    }
    EXPECT_EQ(screen.Attr(3, top + 2 - (c.fault.errorCode ? 0 : 1)), 0x4B);
    EXPECT_EQ(screen.bells, Before(window - 1).bells) << "these windows ring no bell";
    EXPECT_EQ(screen.At(1, 25, 28), c.quillet ? "*** Printing ***            " : "*** Dumping/Printing ***    ");
    EXPECT_EQ(screen.Attr(1, 25), Highlight | 0x80);
    ExpectNothingHighlighted(Before(down));
    EXPECT_EQ(cursorLine, 9 * 3);  // Down after the window moved from line 3 to line 4
    EXPECT_EQ(ReadFileBytes("out.txt"), LinesOf(file, 2, 3).substr(0, c.keptBytes));
  }
}

TEST_F(MarksTest, FileThatShrinksWhileCopiedEndsTheCopy) {
  const std::string file = NumberedLines(10);
  MarkLines({1, 10});
  Keys("D");
  shrinkAtKey = Keys("out.txt\r");  // the file is cut as the name is accepted
  shrinkTo = 5;
  Browse("ten.txt", file);
  EXPECT_EQ(ReadFileBytes("out.txt"), file.substr(0, 5));
}

}  // namespace

namespace {

std::set<std::string> DirectoryEntries() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

// O never destroys the old file before the new content is complete; the copy reads the browsed
// file through the browser's own handle, so a file dumped onto itself holds what was marked.
TEST_F(MarksTest, OverwriteReplacesTheOldFileOnlyWithACompleteDump) {
  const std::string file = NumberedLines(10);
  struct Case {
    const char* what;
    std::string target;
    std::vector<int> marked;
    platform::WriteFault fault;
    std::string keys;    // after the name
    std::string result;  // of the target
  };
  const Case cases[] = {
      {"marked lines onto the browsed file", "ten.txt", {2, 4}, {}, "O", LinesOf(file, 2, 4)},
      {"the whole file onto itself", "ten.txt", {}, {}, "yo", file},
      {"write error", "out.txt", {2, 3}, {"out.txt", 101, -1}, "O ", "old\r\n"},
      {"full disk", "out.txt", {2, 3}, {"out.txt", 0, 4}, "O ", "old\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    WriteFileBytes("out.txt", "old\r\n");
    WriteFileBytes("ten.txt", file);
    const std::set<std::string> before = DirectoryEntries();
    platform::SetWriteFault(c.fault);
    MarkLines(c.marked);
    Keys("D" + c.target + "\r" + c.keys);
    Browse("ten.txt", file);
    platform::SetWriteFault({});
    EXPECT_EQ(ReadFileBytes(c.target), c.result);
    EXPECT_EQ(DirectoryEntries(), before) << "no fresh file stays beside the target";
  }
}

}  // namespace

namespace {

// Dumping over the browsed file replaces it: the browser then shows the new file and hands back
// the offsets of its lines, so that quillet's M converts the line under the cursor. The cursor
// keeps its line and row where the new file has that line.
TEST_F(MarksTest, ADumpThatReplacesTheBrowsedFileIsFollowedToTheNewFile) {
  struct Case {
    const char* what;
    bool quillet;
    int lines;                // of the old file
    std::vector<int> marked;  // L on these lines in turn
    int cursorBefore;         // the line the cursor is moved to before D (0: where L left it)
    std::string answers;      // after the name
    int newLines;             // what the view then shows
    int cursorLine, cursorRow;
    std::string topText, cursorText;
  };
  const Case cases[] = {
      {"the cursor line still exists", false, 10, {6, 3}, 0, "O", 4, 3, 3, "Line 03", "Line 05"},
      {"the same in quillet", true, 10, {6, 3}, 0, "O", 4, 3, 3, "Line 03", "Line 05"},
      {"the cursor line is gone: the last line", false, 10, {3, 6}, 0, "O", 4, 4, 4, "Line 03", "Line 06"},
      {"a scrolled view keeps the cursor row", false, 40, {10, 35}, 0, "O", 26, 26, 23, "Line 13", "Line 35"},
      {"the same in quillet", true, 40, {10, 35}, 0, "O", 26, 26, 23, "Line 13", "Line 35"},
      {"the whole file onto itself", true, 10, {}, 7, "yO", 10, 7, 7, "Line 01", "Line 07"},
      // Appending writes into the browsed file itself: the view goes on over the lines it had.
      {"appended to itself", false, 10, {2, 3}, 0, "A", 10, 3, 3, "Line 01", "Line 03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    SetBrowserVariant(c.quillet ? QuilletVariant : BrowseVariant);
    const std::string name = "trace.txt";
    MarkLines(c.marked);
    if (c.cursorBefore > 0) Ext(platform::Scan::Down, c.cursorBefore - (c.marked.empty() ? 1 : c.marked.back()));
    Keys("D" + name + "\r" + c.answers);
    const std::size_t last = Keys(c.quillet ? "M" : "\r");
    WriteFileBytes(name, NumberedLines(c.lines));
    ShortString fileName(name);
    BrowseRequest request;
    request.enterSelects = true;
    request.callerKeys = true;
    BrowsePosition position;
    position.cursorLinePos = -1;
    BrowseFile(request, fileName, position);
    EXPECT_EQ(platform::KeysLeft(), 0u);

    const Screen& shown = Before(last);
    EXPECT_EQ(shown.At(1, 1, 20), "# Lines = " + std::to_string(c.newLines) + std::string(c.newLines < 10 ? 9 : 8, ' '));
    EXPECT_EQ(std::stoi(shown.At(30, 1, 10)), c.cursorLine);
    EXPECT_EQ(shown.At(1, 2, 8), c.topText + " ");
    EXPECT_EQ(shown.At(1, 1 + c.cursorRow, 8), c.cursorText + " ");
    EXPECT_EQ(position.cursorRow, c.cursorRow);
    EXPECT_EQ(position.selectedLine.str(), c.cursorText);
    // The offset handed back is where the name now holds the line shown under the cursor.
    const std::string now = ReadFileBytes(name);
    const auto at = static_cast<std::size_t>(std::max<std::int64_t>(position.cursorLinePos, 0));
    EXPECT_EQ(at < now.size() ? now.substr(at, 9) : std::string(), c.cursorText + "\r\n");
  }
}

}  // namespace
