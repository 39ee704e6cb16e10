/*
 * Drives the line editor on a headless screen: keys are queued first, EditField then runs until it
 * reads an ending key, and the returned text, code, bells and screen cells are compared. Start
 * sets up the screen, the editor variant and a window, and Edit queues the keys and installs
 * Record, which takes a snapshot of the field whenever a key is taken. Snapshot i therefore shows
 * the effect of the first i keys. The later tests call the key reader, the field writer, the
 * cursor placement and the filler and file helpers directly.
 */
#include "toolkit/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "platform/keyboard.h"
#include "platform/video_adapter.h"
#include "support/test_support.h"
#include "toolkit/cursor_shapes.h"
#include "toolkit/window_stack.h"

using namespace toolkit;

namespace {

using platform::CellAttr;
using platform::CellChar;
namespace Scan = platform::Scan;
using Keys = std::vector<platform::DosKey>;

// Makes one ordinary key per character, with the character code first and a zero scan code. The
// cast keeps bytes above 127 positive, so \xFF becomes 255.
Keys T(std::string_view text) {
  Keys keys;
  for (char c : text) keys.push_back(platform::DosKey{static_cast<std::uint8_t>(c), 0});
  return keys;
}
// Makes an extended key the DOS way: a zero character, with the scan code telling which key it is.
Keys E(std::uint8_t scan) { return Keys{platform::DosKey{0, scan}}; }
// Takes the left side by value and appends to that copy, so key sequences can be chained with +
// without changing the operands.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The field of every test sits at column 14, row 2 of a window whose text window starts at
// screen column 3, row 6.
constexpr std::uint8_t FieldColumn = 14, FieldRow = 2;
// Both positions count from 1, so they add up less one: 3 + 14 - 1 = 16 and 6 + 2 - 1 = 7. They
// must change together with the window opened in Start.
constexpr int ScreenX = 16, ScreenY = 7;
constexpr std::uint8_t WindowAttr = 0x1F;

// In these tests the flag decides whether a refused move rings the bell, such as Left at the start
// of the field.
const EditorVariant Quillet{true};
const EditorVariant Browse{false};

// The order matters: a new headless screen, then the window stack, which takes over the current
// attribute, then the window. The variant is set on every call, so one chosen by an earlier test
// does not carry over. The frame at 2,5 puts the first text cell at 3,6, and 15 on 1 gives the
// attribute 0x1F.
void Start(const EditorVariant& variant = Browse, std::uint8_t mode = 3) {
  platform::StartHeadless(platform::AdapterProfile::Svga, mode);
  InitWindowStack(1, 1, 80, 25);
  SetEditorVariant(variant);
  OpenWindow(2, 5, 78, 12, 15, 1, 15, 1, "Field", true);
}

// RowText is indexed from 0 and ScreenX counts from 1, hence the minus one.
std::string FieldCells(int width) { return platform::RowText(ScreenY).substr(ScreenX - 1, static_cast<std::size_t>(width)); }

// What the screen showed when a key was taken.
struct Snapshot {
  std::string field;
  int cursorX = 0, cursorY = 0;  // 1-based screen position
  std::uint8_t cursorStart = 0, cursorEnd = 0;
};
// Passed through the observer's context pointer. The width travels with it because the observer is
// otherwise handed just the key.
struct Recorder {
  int width = 0;
  std::vector<Snapshot> shots;
};
// Runs before the key takes effect, so the snapshot holds the result of the keys before it. The
// adapter counts the cursor from 0, and the ones added turn that into the screen positions used
// elsewhere in these tests.
void Record(platform::DosKey, void* context) {
  auto* r = static_cast<Recorder*>(context);
  platform::AdapterState s = platform::GetAdapterState();
  r->shots.push_back(Snapshot{FieldCells(r->width), s.cursorColumn + 1, s.cursorRow + 1, s.cursorStart, s.cursorEnd});
}

struct Outcome {
  std::uint8_t result = 0;
  std::string text;
  std::uint32_t bells = 0;
  std::vector<Snapshot> shots;
};

// The keys must contain one that ends the edit, since they are all queued before EditField starts
// and nothing adds more while it runs. Keys after the ending one stay in the queue, which callers
// can check with KeysLeft.
Outcome Edit(std::string_view initial, int width, int maxLength, const Keys& keys) {
  for (const platform::DosKey& k : keys) platform::PushKey(k);
  Recorder recorder{width, {}};
  platform::SetKeyObserver(Record, &recorder);
  ShortString text(initial);
  // The bell counter runs on, so the bells of this edit are the difference between two readings.
  std::uint32_t bellsBefore = platform::BellCount();
  Outcome o;
  o.result = EditField(text, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(maxLength), FieldColumn, FieldRow);
  o.text = text.str();
  o.bells = platform::BellCount() - bellsBefore;
  o.shots = recorder.shots;
  // The observer holds a pointer to the local recorder, so it must be removed before this function
  // returns; a later key would otherwise write through a dangling pointer.
  platform::SetKeyObserver(nullptr, nullptr);
  return o;
}

// The cell drawn right after the text while the text is shorter than its maximum. A full field has
// none, as with "abcdefghij" and a maximum of 10.
std::string Marker() { return std::string(1, '\x11'); }
std::string Blanks(std::size_t n) { return std::string(n, ' '); }
// Runs through A to Z and starts again, so a view scrolled by the wrong amount shows different
// letters.
std::string Letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

TEST(LineEditor, EmptyFieldShowsTheEndMarkerUnderTheCursor) {
  Start();
  Outcome o = Edit("", 28, 78, T("\r"));
  EXPECT_EQ(o.result, 13);
  EXPECT_EQ(o.text, "");
  ASSERT_EQ(o.shots.size(), 1u);
  EXPECT_EQ(o.shots[0].field, Marker() + Blanks(27));
  EXPECT_EQ(o.shots[0].cursorX, ScreenX);
  EXPECT_EQ(o.shots[0].cursorY, ScreenY);
  // 30 is 0x1E, one off the window's 0x1F. The cells just left and right of the field keep the
  // window's value, which proves that exactly 28 cells are coloured.
  for (int x = ScreenX; x < ScreenX + 28; ++x) EXPECT_EQ(CellAttr(x, ScreenY), 30) << x;
  EXPECT_EQ(CellAttr(ScreenX + 28, ScreenY), WindowAttr);
  EXPECT_EQ(CellAttr(ScreenX - 1, ScreenY), WindowAttr);
  EXPECT_EQ(platform::TextAttr(), WindowAttr);
  EXPECT_EQ(FieldCells(28), Marker() + Blanks(27));
}

// The width is the number of cells on the screen and maxLength the number of characters the text
// may hold; the text scrolls when it does not fit the width.
struct EditCase {
  const char* name;
  std::string initial;
  int width, maxLength;
  Keys keys;
  std::string text;   // on return
  std::string shown;  // the field's cells on return
};

// The cursor opens after the text, so cases that edit further left begin with Home or Left. In
// "overwrite in the middle", Home and Right put the cursor on b, then X and Y replace b and c, and
// abcd becomes aXYd.
TEST(LineEditor, EditingKeys) {
  // Both texts fill their field, so the Z typed at the end has no free place. Where width and
  // maximum are both 39, the first letter drops out and the rest moves left; where 56 cells show a
  // maximum of 58, the Z replaces the last letter. The second view starts at the third letter, as
  // 58 - 56 = 2.
  const std::string a39 = Letters(39), a58 = Letters(58);
  const EditCase cases[] = {
      {"overwrite into empty", "", 10, 78, T("abc\r"), "abc", "abc" + Marker() + Blanks(6)},
      {"digits, signs and blanks", "", 10, 20, T("1-2.3 x\r"), "1-2.3 x", "1-2.3 x" + Marker() + Blanks(2)},
      {"overwrite in the middle", "abcd", 10, 20, E(Scan::Home) + E(Scan::Right) + T("XY\r"), "aXYd",
       "aXYd" + Marker() + Blanks(5)},
      {"insert in the middle", "abc", 10, 20, E(Scan::Home) + E(Scan::Right) + E(Scan::Ins) + T("XY\r"), "aXYbc",
       "aXYbc" + Marker() + Blanks(4)},
      {"insert twice toggled is overwrite", "abc", 10, 20, E(Scan::Home) + E(Scan::Ins) + E(Scan::Ins) + T("X\r"),
       "Xbc", "Xbc" + Marker() + Blanks(6)},
      {"insert into a full field drops the last", "abcdefghij", 10, 10, E(Scan::Home) + E(Scan::Ins) + T("X\r"),
       "Xabcdefghi", "Xabcdefghi"},
      {"insert into the longest field", Letters(255), 28, 255, E(Scan::Home) + E(Scan::Ins) + T("X\r"),
       "X" + Letters(254), ("X" + Letters(254)).substr(227)},
      {"right stops on the end marker", "ab", 10, 10, E(Scan::Right) + E(Scan::Right) + T("X\r"), "abX",
       "abX" + Marker() + Blanks(6)},
      {"right from the start stops there too", "ab", 10, 10,
       E(Scan::Home) + E(Scan::Right) + E(Scan::Right) + E(Scan::Right) + E(Scan::Right) + T("X\r"), "abX",
       "abX" + Marker() + Blanks(6)},
      {"backspace at the end", "abcd", 10, 20, T("\b\r"), "abc", "abc" + Marker() + Blanks(6)},
      {"backspace in the middle", "abcd", 10, 20, E(Scan::Left) + T("\b\r"), "abd", "abd" + Marker() + Blanks(6)},
      {"del at the cursor", "abcd", 10, 20, E(Scan::Home) + E(Scan::Del) + T("\r"), "bcd", "bcd" + Marker() + Blanks(6)},
      {"del on the end marker", "ab", 10, 20, E(Scan::Del) + T("\r"), "ab", "ab" + Marker() + Blanks(7)},
      {"end after home", "abc", 10, 20, E(Scan::Home) + E(Scan::End) + T("X\r"), "abcX", "abcX" + Marker() + Blanks(5)},
      {"full field as wide as it is long scrolls left", a39, 39, 39, T("Z\r"), a39.substr(1) + "Z",
       a39.substr(1) + "Z"},
      {"full field wider than shown replaces the last", a58, 56, 58, T("Z\r"), a58.substr(0, 57) + "Z",
       (a58.substr(0, 57) + "Z").substr(2)},
      {"text longer than the field's maximum is cut", "abcdefghijkl", 10, 10, T("\r"), "abcdefghij", "abcdefghij"},
      {"a high character at the end is dropped", "ab\xE9", 10, 10, T("\r"), "ab", "ab" + Marker() + Blanks(7)},
      {"a high character inside stays, shown low", "a\xE9" "b", 10, 10, T("\r"), "a\xE9" "b",
       "aib" + Marker() + Blanks(6)},
  };
  // On return the field is drawn scrolled to the end of the text, wherever the cursor was. After X
  // is inserted in front of 255 letters the cursor is near the start, yet the cells hold
  // characters 228 to 255, because 255 - 28 = 227 are out of view.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    Outcome o = Edit(c.initial, c.width, c.maxLength, c.keys);
    EXPECT_EQ(o.result, 13);
    EXPECT_EQ(o.text, c.text);
    EXPECT_EQ(FieldCells(static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(o.bells, 0u);
    EXPECT_EQ(platform::KeysLeft(), 0u);
  }
}

// The last snapshot, taken as Enter is read, has no marker after abc, while the same keys in
// EditingKeys leave one on the screen. So the marker goes at the first typed letter and comes back
// when EditField returns.
TEST(LineEditor, TypingOverTheEndMarkerRemovesIt) {
  Start();
  Outcome o = Edit("", 10, 78, T("abc\r"));
  ASSERT_EQ(o.shots.size(), 4u);
  EXPECT_EQ(o.shots[1].field, "a" + Blanks(9));
  EXPECT_EQ(o.shots[3].field, "abc" + Blanks(7));
  EXPECT_EQ(o.shots[3].cursorX, ScreenX + 3);
}

TEST(LineEditor, LongTextOpensScrolledToItsEnd) {
  Start();
  const std::string text = Letters(40);
  // Home must bring the first 28 letters into view, and End must lead back to the very view the
  // field opened with.
  Outcome o = Edit(text, 28, 78, E(Scan::Home) + E(Scan::End) + T("\r"));
  ASSERT_EQ(o.shots.size(), 3u);
  // Cursor 41 after the text: characters 14 to 40 and the end marker are in view.
  EXPECT_EQ(o.shots[0].field, text.substr(13) + Marker());
  EXPECT_EQ(o.shots[0].cursorX, ScreenX + 27);
  EXPECT_EQ(o.shots[1].field, text.substr(0, 28));
  EXPECT_EQ(o.shots[1].cursorX, ScreenX);
  EXPECT_EQ(o.shots[2].field, text.substr(13) + Marker());
  EXPECT_EQ(o.text, text);
}

TEST(LineEditor, FieldScrollsWithTheCursor) {
  Start();
  Keys keys = T("abcdefg") + E(Scan::Left) + E(Scan::Left) + E(Scan::Left) + E(Scan::Left) + E(Scan::Left) +
              T("\b") + E(Scan::Home) + T("\r");
  // After seven letters the cursor is at 8, and with five cells the view starts at 8 - 5 + 1 = 4:
  // defg and a blank under the cursor. Four Lefts bring the cursor to 4, the first cell in view,
  // so the view moves only with the fifth.
  Outcome o = Edit("", 5, 20, keys);
  ASSERT_EQ(o.shots.size(), keys.size());
  EXPECT_EQ(o.shots[4].field, "abcd ");  // the cursor reached the last column
  EXPECT_EQ(o.shots[5].field, "bcde ");
  EXPECT_EQ(o.shots[7].field, "defg ");
  EXPECT_EQ(o.shots[7].cursorX, ScreenX + 4);
  EXPECT_EQ(o.shots[11].field, "defg ");  // cursor 4 is still in view
  EXPECT_EQ(o.shots[11].cursorX, ScreenX);
  EXPECT_EQ(o.shots[12].field, "cdefg");  // cursor 3 scrolls
  EXPECT_EQ(o.shots[12].cursorX, ScreenX);
  EXPECT_EQ(o.shots[13].field, "cdefg");  // backspace deletes b and scrolls back one
  EXPECT_EQ(o.shots[13].cursorX, ScreenX);
  EXPECT_EQ(o.shots[14].field, "acdef");
  EXPECT_EQ(o.shots[14].cursorX, ScreenX);
  EXPECT_EQ(o.text, "acdefg");
  // The six characters and the marker take seven cells, so the last five begin at the third
  // character, d.
  EXPECT_EQ(FieldCells(5), "defg" + Marker());
}

// Two groups of keys are told apart: moves that are refused because of the cursor's place ring in
// quillet alone, and keys without an editing function ring in both variants.
TEST(LineEditor, RefusalsBeepOnlyInQuilletOtherDeadKeysInBoth) {
  struct Case {
    const char* name;
    Keys keys;
    std::uint32_t quilletBells, browseBells;
  };
  const Case cases[] = {
      {"backspace at the start", E(Scan::Home) + T("\b"), 1, 0},
      {"left at the start", E(Scan::Home) + E(Scan::Left), 1, 0},
      {"right on the end marker", E(Scan::Right), 1, 0},
      {"pgup", E(Scan::PgUp), 1, 1},
      {"pgdn", E(Scan::PgDn), 1, 1},
      {"f7 and f10", E(Scan::F7) + E(Scan::F10), 2, 2},
      {"shift-tab", E(Scan::ShiftTab), 1, 1},
      {"keys outside the table", T("\x01\x1F\xFF") + E(Scan::AltX) + E(Scan::CtrlLeft), 5, 5},
  };
  for (const Case& c : cases) {
    for (bool quillet : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (quillet ? " in quillet" : " in browse"));
      Start(quillet ? Quillet : Browse);
      // The cursor opens on the end marker of "ab", so Right is refused at once, whereas Left and
      // backspace need Home before them. The text must come back unchanged in both variants.
      Outcome o = Edit("ab", 10, 10, c.keys + T("\r"));
      EXPECT_EQ(o.bells, quillet ? c.quilletBells : c.browseBells);
      EXPECT_EQ(o.text, "ab");
      EXPECT_EQ(o.result, 13);
    }
  }
}

// An extended key returns its scan code and an ordinary one its character code. The two do not
// clash: 32 can only be Alt-D and 46 only Alt-C, since a blank and a full stop are typed into the
// field and do not end it.
TEST(LineEditor, EndingKeysReturnTheirCode) {
  struct Case {
    Keys key;
    std::uint8_t result;
  };
  const Case cases[] = {
      {E(Scan::F1), 59},   {E(Scan::F6), 64},   {T("\r"), 13},        {T("\t"), 9},
      {E(Scan::Up), 72},   {E(Scan::Down), 80}, {T("\x1B"), 27},      {E(Scan::AltS), 31},
      {E(Scan::AltR), 19}, {E(Scan::AltC), 46}, {E(Scan::AltD), 32},  {E(Scan::AltW), 17},
      {E(Scan::AltT), 20}, {E(Scan::AltM), 50}, {E(Scan::AltH), 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    Start(Quillet);
    Outcome o = Edit("x", 10, 20, E(Scan::Home) + T("ab") + c.key + T("z"));
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.text, "ab");  // as edited so far: "ab" typed over "x"
    EXPECT_EQ(o.bells, 0u);
    EXPECT_EQ(platform::KeysLeft(), 1u);  // the key after the ending key stays unread
  }
}

// The same number means different things with and without the extended flag: 46 is a full stop
// (25) or Alt-C (31), and 32 a blank (26) or Alt-D (32). Keys without a function give 0, and the
// printable range runs up to 254, so 255 gives 0 too.
TEST(LineEditor, KeyTableCommands) {
  struct Case {
    std::uint8_t key;
    bool extended;
    std::uint8_t command;
  };
  const Case cases[] = {
      {59, true, 1},  {64, true, 6},  {65, true, 7},  {68, true, 10}, {13, false, 11}, {9, false, 12},
      {15, true, 13}, {8, false, 14}, {72, true, 15}, {80, true, 16}, {77, true, 17},  {75, true, 18},
      {83, true, 19}, {82, true, 20}, {71, true, 21}, {27, false, 22}, {79, true, 23}, {33, false, 24},
      {44, false, 24}, {47, false, 24}, {58, false, 24}, {254, false, 24}, {45, false, 25}, {46, false, 25},
      {48, false, 25}, {57, false, 25}, {32, false, 26}, {73, true, 27}, {81, true, 28}, {31, true, 29},
      {19, true, 30}, {46, true, 31}, {32, true, 32}, {17, true, 33}, {20, true, 34}, {50, true, 35},
      {35, true, 36}, {1, false, 0},  {31, false, 0}, {255, false, 0}, {45, true, 0}, {69, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditCommand(c.key, c.extended), c.command) << int(c.key) << (c.extended ? " extended" : "");
  }
}

TEST(LineEditor, CursorShapeFollowsInsertMode) {
  for (std::uint8_t mode : {std::uint8_t{3}, std::uint8_t{7}}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Start(Browse, mode);
    // Snapshot 2 is taken as b is read, after the first Ins, so it must show the block from 0 to
    // 13. Snapshot 4 comes after the second Ins and must show the underline of the mode again.
    Outcome o = Edit("", 10, 20, T("a") + E(Scan::Ins) + T("b") + E(Scan::Ins) + T("\r"));
    ASSERT_EQ(o.shots.size(), 5u);
    std::uint8_t underStart = mode == 7 ? 12 : 6, underEnd = mode == 7 ? 13 : 7;
    EXPECT_EQ(o.shots[0].cursorStart, underStart);
    EXPECT_EQ(o.shots[0].cursorEnd, underEnd);
    EXPECT_EQ(o.shots[2].cursorStart, 0);
    EXPECT_EQ(o.shots[2].cursorEnd, 13);
    EXPECT_EQ(o.shots[4].cursorStart, underStart);
    platform::AdapterState s = platform::GetAdapterState();
    EXPECT_EQ(s.cursorStart, underStart);
    EXPECT_EQ(s.cursorEnd, underEnd);
    EXPECT_TRUE(platform::CursorVisible());
  }
}

// The two reads belong together: the first leaves the cursor hidden, so the second can pass only
// if it turns the cursor on again and then keeps it for an extended key.
TEST(LineEditor, OrdinaryKeyHidesTheCursorExtendedKeyKeepsIt) {
  Start();
  platform::PushKeys("a");
  EXPECT_EQ(ReadEditKey(false).command, 24);
  EXPECT_FALSE(platform::CursorVisible());
  platform::PushExtended(Scan::Left);
  EditKey k = ReadEditKey(true);
  EXPECT_EQ(k.command, 18);
  EXPECT_EQ(k.key, Scan::Left);
  EXPECT_TRUE(k.extended);
  EXPECT_TRUE(platform::CursorVisible());
}

TEST(LineEditor, MonochromeFieldAndAttributeKeptAsFound) {
  Start(Browse, 7);
  // Set after Start, because opening the window sets the attribute itself. The caller's value must
  // still be there after the edit.
  platform::SetTextAttr(0x70);
  Edit("hi", 6, 10, T("\r"));
  for (int x = ScreenX; x < ScreenX + 6; ++x) EXPECT_EQ(CellAttr(x, ScreenY), 112) << x;
  EXPECT_EQ(FieldCells(6), "hi" + Marker() + Blanks(3));
  EXPECT_EQ(platform::TextAttr(), 0x70);
}

TEST(LineEditor, FieldTextIsWrittenUnclippedAndLow) {
  Start();
  // Text window column 70 is screen column 72: the text runs past the window and the row.
  WriteFieldText(70, 1, "abcdefghi\xC1");
  // Columns 72 to 80 take nine characters, and the tenth falls into the first cell of the next
  // row. It was written as \xC1, and without its high bit that is 0x41, an A.
  EXPECT_EQ(platform::RowText(6).substr(71), "abcdefghi");
  EXPECT_EQ(CellChar(1, 7), 'A');
  EXPECT_EQ(CellAttr(1, 7), 30);
}

// Columns past 80 run on into the rows below: 85 is 80 + 5, so row 2 becomes row 3, and 165 is 2 x
// 80 + 5, so row 1 becomes row 3. Column 80 itself still belongs to its own row.
TEST(LineEditor, FieldCursorWrapsAtTheScreenWidth) {
  platform::StartHeadless();
  struct Case {
    int x, y, column, row;  // 1-based screen position expected
  };
  for (const Case& c : {Case{5, 3, 5, 3}, Case{80, 1, 80, 1}, Case{85, 2, 5, 3}, Case{165, 1, 5, 3}}) {
    PlaceFieldCursor(c.x, c.y);
    platform::AdapterState s = platform::GetAdapterState();
    EXPECT_EQ(s.cursorColumn + 1, c.column) << c.x;
    EXPECT_EQ(s.cursorRow + 1, c.row) << c.x;
  }
}

// Stripping works from the end and stops at the first ordinary character. \xE9 stays because b
// follows it, and a blank stops it too, so "ab \xA0" keeps its blank. The cursor is hidden first
// so that the last check proves StripFiller shows it.
TEST(LineEditor, StripFillerRemovesTrailingFillerCells) {
  platform::StartHeadless();
  HideCursor();
  struct Case {
    std::string in, out;
  };
  for (const Case& c : {Case{"ab\x91\xA0\xA0", "ab"}, Case{"a\xE9" "b", "a\xE9" "b"}, Case{"\xA0\xA0", ""},
                        Case{"", ""}, Case{"ab \xA0", "ab "}}) {
    ShortString s(c.in);
    StripFiller(s);
    EXPECT_EQ(s.str(), c.out);
  }
  EXPECT_TRUE(platform::CursorVisible());
}

TEST(LineEditor, FileExists) {
  platform::StartHeadless();
  // Makes the new directory current, so the bare names below are looked up there. It must be
  // created before the files are written.
  testsupport::ScopedTempDir dir;
  testsupport::WriteFileBytes("present.txt", "x");
  testsupport::WriteFileBytes("empty.txt", "");
  const struct {
    const char* name;
    bool exists;
  } cases[] = {{"", false}, {"present.txt", true}, {"PRESENT.TXT", true}, {"empty.txt", true},
               {"missing.txt", false}, {".", false}, {"nodir\\x.txt", false}};
  // A name in capitals finds the file in small letters, an empty file exists, and a directory does
  // not count as a file. IoResult must be 0 even after a miss, or the next caller to read it would
  // find an error left by this lookup.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FileExists(ShortString(c.name)), c.exists) << c.name;
    EXPECT_EQ(platform::IoResult(), 0) << c.name;
  }
}

}  // namespace
