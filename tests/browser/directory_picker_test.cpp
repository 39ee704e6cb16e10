/*
 * Drives the directory picker through a headless console: a test lays out files in a fresh current
 * directory, queues its keystrokes, runs the picker to its end, then checks the name handed back
 * and the screens recorded on the way. Keys have to be queued first, because the picker returns
 * only when it is finished. Recorded screens pair up with keys: the screen at index i is what key
 * number i + 1 was about to act on. Later tests call the path, first-listing and line-layout
 * functions directly and compare the listing file on disk with the entries reported for it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "browser/browse_file.h"
#include "browser/browse_program.h"
#include "browser/browser_variant.h"
#include "browser/directory_listing.h"
#include "browser/directory_picker.h"
#include "browser/picker_paths.h"
#include "platform/console.h"
#include "platform/directory_search.h"
#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "platform/io_result.h"
#include "platform/keyboard.h"
#include "support/test_support.h"
#include "toolkit/window_stack.h"

using namespace toolkit;

using namespace browser;

namespace fs = std::filesystem;
using platform::Scan::Down;

namespace {

constexpr std::uint8_t Mode132x25 = 0x55;

// The content is size times 'x', so both the size column of a listing and a later read of the file
// are predictable: size 6 reads back as "xxxxxx".
void WriteFile(const std::string& path, std::size_t size) { testsupport::WriteFileBytes(path, std::string(size, 'x')); }

// Every screen as it was just before a key was taken.
struct ScreenLog {
  // One entry per key taken, so the count also tells how many keys were consumed while the
  // observer was set.
  std::vector<std::string> screens;
  // Static, so that it fits the observer's plain function pointer; the log to write to comes back
  // through context and must outlive the registration.
  static void Capture(platform::DosKey, void* context) {
    static_cast<ScreenLog*>(context)->screens.push_back(platform::ScreenText());
  }
  // Rows count from 1: row 3 starts after the second line break. The row has to exist in the text,
  // and at() throws for a screen that was never recorded, so tests assert the number of screens
  // first.
  std::string Row(std::size_t screen, int row) const {
    const std::string& text = screens.at(screen);
    std::size_t start = 0;
    for (int r = 1; r < row; ++r) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
  }
};

// Screen rows are filled up with blanks, which would make a comparison with a plain title fail.
std::string RightTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A picker run in a fresh directory (the current one), with its own system temporary directory
// so that what the picker leaves behind can be seen.
struct PickerTest : ::testing::Test {
  testsupport::ScopedTempDir scratch;  // made first: the work directory below is current
  testsupport::ScopedTempDir work;
  std::string cwd;
  std::string savedTmpdir;
  // Tells a TMPDIR that was not set from one set to an empty text, so that TearDown can restore
  // either state.
  bool hadTmpdir = false;
  ScreenLog log;

  void SetUp() override {
    platform::StartHeadless(platform::AdapterProfile::Svga, Mode132x25);
    InitWindowStack(1, 1, 80, 25);
    // The variant is global, and RowsBelowALongNameChooseTheirOwnEntry finishes with the other one
    // set, so it is put back before the next test here.
    SetBrowserVariant(BrowseVariant);
    // Expected paths are built from the directory as the platform reports it, with a trailing
    // slash, so that a name can be appended directly.
    cwd = DirectoryWithSlash(platform::GetCurrentDir());
    if (const char* old = std::getenv("TMPDIR")) {
      hadTmpdir = true;
      savedTmpdir = old;
    }
    // The picker builds its listing below TMPDIR. Pointing it at scratch keeps that apart from the
    // listed directory and lets ScratchIsEmpty find leftovers.
    setenv("TMPDIR", scratch.path.c_str(), 1);
    platform::SetKeyObserver(ScreenLog::Capture, &log);
  }
  void TearDown() override {
    // The observer holds a pointer to log, or to a local of the test body, so it is removed before
    // the fixture goes away.
    platform::SetKeyObserver(nullptr, nullptr);
    if (hadTmpdir) setenv("TMPDIR", savedTmpdir.c_str(), 1);
    else unsetenv("TMPDIR");
  }

  // False stands for everything but Chosen, Failed included. A test that must tell giving up from
  // a failure calls PickFile itself.
  bool Pick(ShortString& fileName) {
    auto caller = std::make_unique<BrowserState>();
    return PickFile(*caller, fileName) == PickResult::Chosen;
  }
  bool ScratchIsEmpty() const { return fs::is_empty(scratch.path); }
};

TEST_F(PickerTest, WalksIntoSubdirectoriesAndBackUp) {
  fs::create_directories("sub/deeper");
  WriteFile("sub/deeper/deep.txt", 5);
  WriteFile("sub/note.txt", 12);
  // A decoy of the same name beside the start: the walk must not drift into it.
  fs::create_directories("deeper");
  WriteFile("deeper/wrong.txt", 7);

  // Title and rows describe the screen the key finds, not the one it produces; the effect of a key
  // shows in the next step.
  struct Step {
    void (*key)();
    std::string title;
    std::vector<std::string> rows;  // from the first data row; the row below them is empty
  };
  auto press_down = [] { platform::PushExtended(Down); };
  auto press_enter = [] { platform::PushKeys("\r"); };
  auto press_esc = [] { platform::PushKeys("\x1b"); };
  // A name is padded to 14 columns and followed by a blank, so "<DIR>" starts in column 16; a size
  // is right-aligned in the 8 columns from there and "12" ends in column 23.
  const std::string dotdot = "..             <DIR>";
  const std::string deeper = "deeper         <DIR>";
  const std::string note = "note.txt             12 ";
  // The first mask is the given name as typed; the walk names each directory in full.
  const std::vector<Step> steps = {
      {press_down, "sub/*.*", {dotdot, deeper, note}},
      {press_enter, "sub/*.*", {dotdot, deeper, note}},
      {press_enter, cwd + "sub/deeper/*.*", {dotdot, "deep.txt              5 "}},
      {press_enter, cwd + "sub/*.*", {dotdot, deeper, note}},
      {press_esc, cwd + "*.*", {dotdot}},
  };
  // All five keys go in before Pick, which reads them one after another: down to deeper, into it,
  // up by "..", up again, Esc.
  for (const Step& step : steps) step.key();

  ShortString fileName("sub");
  EXPECT_FALSE(Pick(fileName));
  // Giving up clears the name passed in ("sub" here), whereas a Failed pick leaves it alone.
  EXPECT_TRUE(fileName.empty());
  ASSERT_EQ(log.screens.size(), steps.size());

  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("key " + std::to_string(i + 1));
    std::string header = RightTrimmed(log.Row(i, 1));
    // The title starts after 40 columns, and substr(40) throws on a shorter text, so a missing
    // title has to stop the test here.
    ASSERT_GE(header.size(), 40u);
    EXPECT_EQ(header.substr(40), "Directory : " + steps[i].title);
    int row = 2;
    for (const std::string& expected : steps[i].rows)
      EXPECT_EQ(log.Row(i, row++).substr(0, expected.size()), expected);
    // The last step names only the ".." row, since sub and deeper follow it and their order is not
    // checked, so an empty row is not expected there.
    if (i + 1 < steps.size()) {
      EXPECT_EQ(RightTrimmed(log.Row(i, row).substr(0, 80)), "");
    }
  }
  EXPECT_TRUE(ScratchIsEmpty());
  EXPECT_FALSE(testsupport::PathExists("Browse.$$$"));
}

// A directory name that holds a backslash is one directory, on the way in and on the way out.
TEST_F(PickerTest, ADirectoryWithABackslashInItsNameIsLeftByDotDot) {
  // The C++ literal stands for b\s, which is a single directory with deeper inside it, two levels
  // in all.
  fs::create_directories("b\\s/deeper");
  WriteFile("b\\s/deeper/deep.txt", 1);
  WriteFile("top.txt", 1);
  platform::PushExtended(Down);
  platform::PushKeys("\r");  // into b\s
  platform::PushExtended(Down);
  platform::PushKeys("\r");  // into deeper
  // A newly opened listing has the bar on its first line, which is "..", so Enter without a Down
  // goes up one level.
  platform::PushKeys("\r");  // ".." back to b\s
  platform::PushKeys("\r");  // ".." back to the start
  // The start directory lists "..", then b\s, then top.txt, as directories come before files;
  // hence two Downs.
  platform::PushExtended(Down);
  platform::PushExtended(Down);
  platform::PushKeys("\r");  // top.txt

  ShortString fileName;
  ASSERT_TRUE(Pick(fileName));
  EXPECT_EQ(fileName.str(), cwd + "top.txt");
  // A refused move would ring the bell, so zero shows that none of the four changes of directory
  // was turned down.
  EXPECT_EQ(platform::BellCount(), 0u);
  // The screen before each key.
  const std::string titles[] = {cwd, cwd, cwd + "b\\s/", cwd + "b\\s/", cwd + "b\\s/deeper/", cwd + "b\\s/",
                                cwd, cwd, cwd};
  ASSERT_EQ(log.screens.size(), std::size(titles));
  for (std::size_t i = 0; i < std::size(titles); ++i)
    EXPECT_EQ(RightTrimmed(log.Row(i, 1)).substr(40), "Directory : " + titles[i] + "*.*") << "screen " << i;
}

TEST_F(PickerTest, ChoosingAFileGivesItsFullPath) {
  fs::create_directory("sub");
  WriteFile("top.txt", 1234);
  platform::PushExtended(Down);
  platform::PushExtended(Down);
  platform::PushKeys("\r");

  ShortString fileName;
  ASSERT_TRUE(Pick(fileName));
  EXPECT_EQ(fileName.str(), cwd + "top.txt");

  // Three keys give three screens: nothing more is read once the file has been chosen.
  ASSERT_EQ(log.screens.size(), 3u);
  EXPECT_EQ(RightTrimmed(log.Row(0, 1)).substr(40), "Directory : " + cwd + "*.*");
  EXPECT_EQ(log.Row(0, 2).substr(0, 20), "..             <DIR>");
  EXPECT_EQ(log.Row(0, 3).substr(0, 20), "sub            <DIR>");
  // Date and time depend on when the test runs and stay open. The rest is fixed: 7 characters of
  // name and 8 blanks reach column 15, then 4 blanks and 1234 fill the 8 columns of the size.
  std::regex fileLine(R"(top\.txt {8} {4}1234 \d\d/\d\d/\d{4} \d\d:\d\d:\d\d *)");
  EXPECT_TRUE(std::regex_match(log.Row(0, 4), fileLine)) << log.Row(0, 4);
  // The bar marks the line Enter takes.
  EXPECT_EQ(platform::CellAttr(1, 4), 0x0E);
  EXPECT_TRUE(ScratchIsEmpty());
}

TEST_F(PickerTest, ANameWithADirectoryListsAndJoinsThatDirectory) {
  fs::create_directory("sub");
  WriteFile("sub/inner.txt", 3);
  WriteFile("sub/other.log", 3);
  WriteFile("inner.txt", 3);  // the same name here must not be what comes back
  // The mask *.TXT leaves a single line, without "..", so Down has nowhere to go and Enter takes
  // inner.txt.
  platform::PushExtended(Down);
  platform::PushKeys("\r");

  ShortString fileName("SUB\\*.TXT");
  ASSERT_TRUE(Pick(fileName));
  // The typed name matches in spite of its upper case and backslash. What comes back uses the
  // spelling on disk, while the title below keeps the name as typed.
  EXPECT_EQ(fileName.str(), cwd + "sub/inner.txt");
  ASSERT_EQ(log.screens.size(), 2u);
  EXPECT_EQ(RightTrimmed(log.Row(0, 1)).substr(40), "Directory : SUB\\*.TXT");
  EXPECT_EQ(log.Row(0, 2).substr(0, 15), "inner.txt      ");
  EXPECT_EQ(RightTrimmed(log.Row(0, 3)), "");
}

// Every name can be chosen and comes back exactly, however it shows in the listing.
TEST_F(PickerTest, EveryNameComesBackExactly) {
  // What a listing line shows cannot be turned back into these names: a line break appears as "?",
  // and the 154 characters of the last name are cut to 100. The choice therefore has to go by the
  // entry, not by the text on the screen.
  const std::string names[] = {
      "plain.txt",
      "exactly12chr",
      "thirteen_char",
      "a name with  blanks.txt",
      "ends with a blank ",
      "line\nbreak",
      "caf\xC3\xA9.txt",
      "\xE9t\xE9",
      std::string(150, 'n') + ".txt",
  };
  for (std::size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    // Each name gets a numbered directory of its own, so one Down from ".." is sure to reach it.
    std::string dir = "case" + std::to_string(i);
    fs::create_directory(dir);
    WriteFile(dir + "/" + names[i], 10);
    platform::PushExtended(Down);
    platform::PushKeys("\r");
    ShortString fileName(dir);
    ASSERT_TRUE(Pick(fileName));
    EXPECT_EQ(fileName.str(), cwd + dir + "/" + names[i]);
  }
}

// The bar and the entry it stands on stay together below an entry with a very long name.
TEST_F(PickerTest, RowsBelowALongNameChooseTheirOwnEntry) {
  // Even cut to 130 columns this line is wider than most. If it took up more than one row, two
  // Downs would no longer end on after.txt.
  fs::create_directory(std::string(250, 'L'));
  WriteFile("after.txt", 1);
  for (const BrowserVariant* variant : {&BrowseVariant, &QuilletVariant}) {
    SCOPED_TRACE(variant->version);
    SetBrowserVariant(*variant);
    platform::PushExtended(Down);
    platform::PushExtended(Down);
    platform::PushKeys("\r");
    ShortString fileName;
    ASSERT_TRUE(Pick(fileName));
    EXPECT_EQ(fileName.str(), cwd + "after.txt");
  }
}

// A directory that cannot be listed (here: removed after it was shown) leaves the user where
// they were, with a bell, instead of in a listing without "..".
TEST_F(PickerTest, ADirectoryThatCannotBeListedKeepsTheListing) {
  fs::create_directory("gone");
  WriteFile("stay.txt", 1);
  // Takes the place of the observer from SetUp, so it calls Capture itself. It runs when Enter has
  // been taken but not yet acted on: the directory is still in the listing and gone by the time
  // the picker tries to open it.
  platform::SetKeyObserver(
      [](platform::DosKey key, void* context) {
        ScreenLog::Capture(key, context);
        // The directory is empty, which fs::remove requires.
        if (key.ch == '\r') fs::remove("gone");
      },
      &log);
  platform::PushExtended(Down);
  // Enter is refused with a bell, and the Esc behind it then ends the picker.
  platform::PushKeys("\r\x1b");
  ShortString fileName;
  EXPECT_FALSE(Pick(fileName));
  EXPECT_EQ(platform::BellCount(), 1u);
  ASSERT_EQ(log.screens.size(), 3u);
  EXPECT_EQ(RightTrimmed(log.Row(2, 1)).substr(40), "Directory : " + cwd + "*.*");
  EXPECT_EQ(log.Row(2, 2).substr(0, 20), "..             <DIR>");
  // Row 3 showed gone before, so the listing of the start was built again rather than just left on
  // the screen.
  EXPECT_EQ(log.Row(2, 3).substr(0, 8), "stay.txt");
  EXPECT_TRUE(ScratchIsEmpty());
}

TEST_F(PickerTest, APathTooLongToHandBackKeepsTheListing) {
  // Absolute and relative names alike pass 255 characters.
  std::string dir(200, 'd');
  std::string name(100, 'f');
  fs::create_directory(dir);
  WriteFile(dir + "/" + name, 1);
  platform::PushExtended(Down);
  platform::PushKeys("\r\x1b");

  // The directory name alone, 200 characters, still fits; with "/" and the file name it comes to
  // 301, past the 255 that can be handed back.
  ShortString fileName(dir);
  EXPECT_FALSE(Pick(fileName));
  EXPECT_EQ(platform::BellCount(), 1u);
  ASSERT_EQ(log.screens.size(), 3u);
  EXPECT_EQ(log.Row(2, 3).substr(0, 100), name);  // shown again after the bell
  EXPECT_TRUE(ScratchIsEmpty());
}

TEST_F(PickerTest, ALongFileNameBelowTheCurrentDirectoryComesBackRelative) {
  std::string name(250, 'r');
  WriteFile(name, 1);
  // Guards the premise: with 250 characters of name, cwd needs at least 6 for the full path to
  // pass 255. With a shorter one the absolute path would fit and the relative form would not be
  // tried.
  ASSERT_GT((cwd + name).size(), ShortString::MaxLength);
  platform::PushExtended(Down);
  platform::PushKeys("\r");
  ShortString fileName;
  ASSERT_TRUE(Pick(fileName));
  EXPECT_EQ(fileName.str(), name);
}

TEST_F(PickerTest, TheListingIsPrivateAndAPlantedFileIsLeftAlone) {
  WriteFile("victim.txt", 6);
  // A picker that wrote its listing under this name in the current directory would follow the link
  // and overwrite victim.txt.
  fs::create_symlink("victim.txt", "Browse.$$$");

  // Filled in while the picker waits for its key, because the listing is removed again before Pick
  // returns.
  struct Seen {
    bool privateDirectory = false;
    std::string listing;
  } seen;
  platform::SetKeyObserver(
      [](platform::DosKey, void* context) {
        auto* s = static_cast<Seen*>(context);
        const char* tmp = std::getenv("TMPDIR");
        for (const auto& entry : fs::directory_iterator(tmp)) {
          fs::perms p = fs::status(entry.path()).permissions();
          // No permission bit for group or others may be set; a single one makes the result false.
          s->privateDirectory = entry.is_directory() && (p & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
          s->listing = testsupport::ReadFileBytes(entry.path().string() + "/Browse.$$$");
        }
      },
      &seen);
  platform::PushKeys("\x1b");
  ShortString fileName;
  EXPECT_FALSE(Pick(fileName));

  EXPECT_TRUE(seen.privateDirectory);
  // 22 characters are the 20 columns of the line and its CR LF.
  EXPECT_EQ(seen.listing.substr(0, 22), "..             <DIR>\r\n");
  EXPECT_EQ(testsupport::ReadFileBytes("victim.txt"), "xxxxxx");
  EXPECT_TRUE(fs::is_symlink("Browse.$$$"));
  EXPECT_TRUE(ScratchIsEmpty());
}

// Whatever keeps the listing from being built, the outcome is the same: Failed, the name
// unchanged, one message, no screen and nothing left behind.
TEST_F(PickerTest, AListingThatCannotBeBuiltIsReported) {
  WriteFile("plain-file", 3);
  struct Case {
    const char* what;
    std::string tmpdir;  // empty: the scratch directory, where the writes fail
  } cases[] = {
      {"no temporary directory", scratch.path + "/missing"},
      {"the temporary directory is a file", cwd + "plain-file"},
      {"writes fail", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Otherwise the message of the previous case would satisfy the search below.
    platform::ClearConsoleTranscript();
    // A bad TMPDIR is enough for the first two cases. In the third the directory is usable and the
    // write to Browse.$$$ is made to fail instead.
    if (!c.tmpdir.empty()) setenv("TMPDIR", c.tmpdir.c_str(), 1);
    else platform::SetWriteFault({"Browse.$$$", platform::IoDiskWriteError, -1});
    ShortString fileName("x.txt");
    auto caller = std::make_unique<BrowserState>();
    EXPECT_EQ(PickFile(*caller, fileName), PickResult::Failed);
    EXPECT_EQ(fileName.str(), "x.txt");
    EXPECT_NE(platform::ConsoleTranscript().find("Cannot build directory file."), std::string::npos);
    EXPECT_TRUE(log.screens.empty());  // nothing was shown, no key read
    EXPECT_TRUE(ScratchIsEmpty());
    // Both settings outlast the loop body, so each case puts TMPDIR and the write fault back for
    // the next one.
    setenv("TMPDIR", scratch.path.c_str(), 1);
    platform::SetWriteFault({});
  }
}

TEST_F(PickerTest, BrowseFileOpensThePickedFileOrGivesUpOnEsc) {
  testsupport::WriteFileBytes("only.txt", "first\r\nsecond\r\n");
  struct Case {
    const char* what;
    const char* givenName;
    // Down moves from ".." to only.txt. With "\r\x1b" Enter chooses it and Esc leaves the browser;
    // with "\x1b" alone Esc ends the listing.
    const char* keysAfterDown;
    bool opened;
    BrowseEnd end;
  } cases[] = {
      {"no name, file chosen", "", "\r\x1b", true, BrowseEnd::Browsed},
      {"a name that cannot be opened, file chosen", "missing.txt", "\r\x1b", true, BrowseEnd::Browsed},
      {"Esc in the listing", "", "\x1b", false, BrowseEnd::NotShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.screens.clear();
    platform::PushExtended(Down);
    platform::PushKeys(c.keysAfterDown);

    ShortString fileName(c.givenName);
    BrowseRequest request;
    request.allowPicker = true;
    request.title = "caller's title";
    BrowsePosition position;
    // Values a real run would replace, so that a field left alone can be told from one written
    // with 0 or an empty line.
    position.cursorLinePos = -1;
    position.selectedLine = "untouched";
    EXPECT_EQ(BrowseFile(request, fileName, position), c.end);
    // 27 is Esc, reported both when it ends the browser and when it ends the listing.
    EXPECT_EQ(position.exitKey, 27);
    EXPECT_EQ(platform::KeysLeft(), 0u);
    if (c.opened) {
      // Down and Enter were taken in the listing and Esc in the opened file, so the third screen
      // is the browser's own.
      ASSERT_EQ(log.screens.size(), 3u);
      EXPECT_EQ(RightTrimmed(log.Row(2, 1).substr(0, 80)).substr(40), "caller's title");
      EXPECT_EQ(log.Row(2, 2).substr(0, 6), "first ");
      EXPECT_EQ(log.Row(2, 3).substr(0, 7), "second ");
      EXPECT_EQ(position.cursorLinePos, 0);
    } else {
      EXPECT_EQ(position.selectedLine.str(), "untouched");  // an early return writes nothing else
      EXPECT_EQ(position.cursorLinePos, -1);
    }
    EXPECT_TRUE(ScratchIsEmpty());
  }
}

// browse ends with status 1 when its picker cannot show a listing, and with 0 when the user
// gives up in it.
TEST_F(PickerTest, TheBrowseProgramFailsWhenItsPickerCannotListAndNotWhenTheUserGivesUp) {
  WriteFile("plain-file", 3);
  struct Case {
    const char* what;
    bool listable;
    std::vector<std::string> params;
    std::string typed;  // at the prompt, then Esc for the listing
    int status;
  } cases[] = {
      {"Enter at the prompt, no listing", false, {}, "\r", 1},
      {"a name that cannot be opened, no listing", false, {"missing.txt"}, "", 1},
      {"Esc in the listing", true, {}, "\r", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case without a listing leaves its Esc unread. Starting again keeps that key from the next
    // case, whose count of keys left would be wrong.
    platform::StartHeadless(platform::AdapterProfile::Svga, Mode132x25);
    platform::ClearConsoleTranscript();
    // A plain file as TMPDIR makes the listing fail. The temporary string behind c_str() lives
    // until the call ends, and setenv copies the value.
    setenv("TMPDIR", c.listable ? scratch.path.c_str() : (cwd + "plain-file").c_str(), 1);
    platform::PushKeys(c.typed + "\x1b");
    EXPECT_EQ(BrowseMain(c.params), c.status);
    const bool told = platform::ConsoleTranscript().find("Cannot build directory file.") != std::string::npos;
    EXPECT_EQ(told, !c.listable);
    EXPECT_EQ(platform::KeysLeft(), c.listable ? 0u : 1u);  // no listing took the Esc
    EXPECT_TRUE(ScratchIsEmpty());
  }
}

TEST_F(PickerTest, FirstListingFollowsTheGivenName) {
  WriteFile("a.txt", 1);
  WriteFile("b.dat", 1);
  fs::create_directories("sub/only-dirs");
  WriteFile("sub/c.txt", 1);
  WriteFile("sub/d.log", 1);
  const std::string sub = cwd + "sub/";
  const std::string all = cwd + "*.*";
  struct Case {
    // dir is resolved and absolute, while mask may keep the typed form: "C:sub\*.txt" loses its
    // drive letter in dir but not in mask.
    std::string name, dir, pattern, mask;  // mask: as the title shows it
  } cases[] = {
      {"", cwd, "*.*", all},
      {"*.txt", cwd, "*.txt", "*.txt"},
      {"*.xyz", cwd, "*.*", all},  // matches nothing: all files here, not of the root
      {"nofile", cwd, "*.*", all},
      {"a.txt", cwd, "a.txt", "a.txt"},
      {"sub", sub, "*.*", "sub/*.*"},
      {"sub/", sub, "*.*", "sub/*.*"},
      {"sub/only-dirs", sub + "only-dirs/", "*.*", "sub/only-dirs/*.*"},  // holds no file
      {"sub\\*.log", sub, "*.log", "sub\\*.log"},
      {"SUB/*.LOG", sub, "*.LOG", "SUB/*.LOG"},
      {"sub/*.xyz", sub, "*.*", "sub/*.*"},
      {"C:sub\\*.txt", sub, "*.txt", "C:sub\\*.txt"},
      {"c:*.dat", cwd, "*.dat", "c:*.dat"},
      {"nodir/*.txt", cwd, "*.*", all},
      {"sub/../*.dat", cwd, "*.dat", "sub/../*.dat"},
      {sub + "c.txt", sub, "c.txt", sub + "c.txt"},
      {sub + "gone.txt", cwd, "*.*", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickerPlace place = FirstPlace(ShortString(c.name), cwd);
    EXPECT_EQ(place.dir, c.dir);
    EXPECT_EQ(place.pattern, c.pattern);
    EXPECT_EQ(place.mask, c.mask);
  }
}

TEST(PickerPaths, DirectoriesStayAbsoluteWithATrailingSlash) {
  // dir is a real path, where only "/" separates; part is typed, so "\" separates there too and a
  // drive letter is dropped. "/a/b\c/" with "d\e" gives "/a/b\c/d/e/". Too many ".." stop at "/".
  struct Case {
    const char* dir;
    const char* part;
    const char* joined;
  } joins[] = {
      {"/a/b/", "", "/a/b/"},          {"/a/b/", "c", "/a/b/c/"},     {"/a/b/", "c\\d\\", "/a/b/c/d/"},
      {"/a/b/", "..", "/a/"},          {"/a/", "../../..", "/"},       {"/a/b/", "/x//y", "/x/y/"},
      {"/a/b/", "\\x", "/x/"},         {"/a/b/", "D:", "/a/b/"},       {"/a/b/", "D:\\x\\", "/x/"},
      {"/a/b/", "./c/./", "/a/b/c/"},  {"/", "..", "/"},
      {"/a/b\\c/", "", "/a/b\\c/"},    {"/a/b\\c/", "d\\e", "/a/b\\c/d/e/"}, {"/a/b\\c/", "..", "/a/"},
  };
  for (const Case& c : joins) EXPECT_EQ(JoinDirectory(c.dir, c.part), c.joined) << c.dir << " + " << c.part;

  struct Parent {
    const char* dir;
    const char* parent;
  } parents[] = {{"/home/user/", "/home/"}, {"/home/", "/"}, {"/", "/"},
                 // a real directory's name may hold a backslash: only "/" separates
                 {"/a/b\\c/", "/a/"}, {"/a/b\\c/d/", "/a/b\\c/"}};
  for (const Parent& p : parents) EXPECT_EQ(ParentDirectory(p.dir), p.parent) << p.dir;

  // The two parts joined give the mask again. The cut comes after the last separator or a drive's
  // colon; the colon in 12:30.log follows two digits and stays in the name.
  struct Split {
    const char* mask;
    const char* directoryPart;
    const char* pattern;
  } splits[] = {
      {"*.txt", "", "*.txt"},       {"a/b\\*.c", "a/b\\", "*.c"}, {"C:*.c", "C:", "*.c"},
      {"12:30.log", "", "12:30.log"}, {"/x/", "/x/", ""},
  };
  for (const Split& s : splits) {
    MaskParts parts = SplitMask(s.mask);
    EXPECT_EQ(parts.directoryPart, s.directoryPart) << s.mask;
    EXPECT_EQ(parts.pattern, s.pattern) << s.mask;
  }
}

// Sets the second apart from the rest of the date. The packed DOS time counts in steps of two
// seconds, so an odd second such as 9 survives only in rec.when, and the expected line can show 09
// only if it is taken from there.
platform::SearchRec Entry(const std::string& name, std::int64_t size, std::uint8_t attr, platform::DateTime when,
                          std::uint16_t second) {
  platform::SearchRec rec;
  rec.name = name;
  rec.size = size;
  rec.attr = attr;
  when.sec = second;
  rec.time = platform::PackTime(when);
  rec.when = when;
  return rec;
}

TEST(ListingLines, LayoutOfFileAndDirectoryLines) {
  // Month 12 and day 7, printed as 07/12/1996: the day comes first.
  const platform::DateTime dec7{1996, 12, 7, 14, 5, 8};
  const platform::DateTime start{1980, 1, 1, 0, 0, 0};
  // Starts and ends with a blank; attribute letters follow directly, and a file without attributes
  // keeps the trailing blank.
  const std::string stamp = " 07/12/1996 14:05:08 ";
  struct Case {
    platform::SearchRec rec;
    std::string line;
  } cases[] = {
      {Entry("REPORT.TXT", 1234, platform::AttrArchive, dec7, 9), "REPORT.TXT         1234 07/12/1996 14:05:09 /A"},
      {Entry("REPORT.TXT", 1234, 0, dec7, 8), "REPORT.TXT         1234" + stamp},
      // Dates the packed form cannot hold are shown as they are.
      {Entry("OLD.TXT", 7, 0, {1975, 6, 15, 9, 30, 0}, 1), "OLD.TXT               7 15/06/1975 09:30:01 "},
      {Entry("NEW.TXT", 7, 0, {2110, 1, 2, 3, 4, 0}, 5), "NEW.TXT               7 02/01/2110 03:04:05 "},
      {Entry("A", 0, 0, start, 0), "A                     0 01/01/1980 00:00:00 "},
      {Entry("ALL.SYS", 99999999, 0x3F, dec7, 8), "ALL.SYS        99999999" + stamp + "/R/H/S/V/D/A"},
      {Entry("big.iso", 4700000000, platform::AttrReadOnly, dec7, 8), "big.iso        4700000000" + stamp + "/R"},
      {Entry("exactly12chr", 5, 0, dec7, 8), "exactly12chr          5" + stamp},
      {Entry("fourteen_chars", 5, 0, dec7, 8), "fourteen_chars        5" + stamp},
      {Entry("fifteen_chars_x", 5, 0, dec7, 8), "fifteen_chars_x        5" + stamp},
      {Entry("a name of many characters", 5, 0, dec7, 8), "a name of many characters        5" + stamp},
      {Entry("two\nlines\r", 5, 0, dec7, 8), "two?lines?            5" + stamp},
      // Characters whose glyph is the line-break byte must not break the line either.
      {Entry("a\xE2\x99\xAA" "b\xE2\x97\x99" "c", 5, 0, dec7, 8), "a?b?c                 5" + stamp},
      // The screen's code page shows what it can of a UTF-8 name; other bytes stay as they are.
      {Entry("caf\xC3\xA9.txt", 5, 0, dec7, 8), "caf\x82.txt              5" + stamp},
      {Entry("\xE6\x97\xA5\xE6\x9C\xAC.txt", 5, 0, dec7, 8), "??.txt                5" + stamp},
      {Entry("\xE9t\xE9", 5, 0, dec7, 8), "\xE9t\xE9" + std::string(19, ' ') + "5" + stamp},
      // Lines stay within 130 characters: a name that does not fit is cut and marked.
      {Entry(std::string(100, 'n'), 5, 0, dec7, 8), std::string(100, 'n') + "        5" + stamp},
      {Entry(std::string(101, 'n'), 5, 0, dec7, 8), std::string(99, 'n') + "~        5" + stamp},
  };
  for (const Case& c : cases) EXPECT_EQ(FileLine(c.rec), c.line) << c.rec.name;

  EXPECT_EQ(DirectoryLine("SUB"), "SUB            <DIR>");
  EXPECT_EQ(DirectoryLine(".."), "..             <DIR>");
  EXPECT_EQ(DirectoryLine("directory_of_20chars"), "directory_of_20chars <DIR>");
  // 123 characters, the mark "~" and the 6 of " <DIR>" make exactly 130.
  EXPECT_EQ(DirectoryLine(std::string(300, 'd')), std::string(123, 'd') + "~ <DIR>");
}

struct ListingTest : ::testing::Test {
  testsupport::ScopedTempDir scratch;
  testsupport::ScopedTempDir work;
  std::string cwd, listingName;
  void SetUp() override {
    platform::StartHeadless();
    cwd = DirectoryWithSlash(platform::GetCurrentDir());
    // Outside the listed directory, so the listing does not contain itself.
    listingName = scratch.path + "/Browse.$$$";
  }
  std::vector<std::string> Lines() const {
    std::string text = testsupport::ReadFileBytes(listingName);
    std::vector<std::string> lines;
    // Text after the last CR LF is dropped, so a line that lacks its ending goes missing and the
    // counts in the tests notice it.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
};

TEST_F(ListingTest, DirectoriesFirstThenFilesAndEachEntryFindsItsLine) {
  WriteFile("a.txt", 3);
  WriteFile(".hidden", 1);
  fs::create_directory("zdir");
  fs::create_directory("d.txt");
  std::vector<ListingEntry> entries;
  ASSERT_TRUE(BuildListing(listingName, cwd + "*.*", entries));

  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "..             <DIR>");
  // Only the group is checked, not which of zdir and d.txt comes first; the same goes for the two
  // files below.
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(lines[i].ends_with("<DIR>")) << lines[i];
  for (int i = 3; i <= 4; ++i) EXPECT_FALSE(lines[i].ends_with("<DIR>")) << lines[i];
  bool hiddenFlagged = false;
  for (const std::string& line : lines) hiddenFlagged |= line.starts_with(".hidden ") && line.ends_with(" /H");
  EXPECT_TRUE(hiddenFlagged);

  ASSERT_EQ(entries.size(), lines.size());
  std::string text = testsupport::ReadFileBytes(listingName);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ListingEntry& e = entries[i];
    // lineStart is a byte offset into the listing. The first line takes 20 bytes and CR LF, so the
    // second entry starts at 22.
    EXPECT_EQ(text.substr(static_cast<std::size_t>(e.lineStart), lines[i].size()), lines[i]);
    EXPECT_TRUE(lines[i].starts_with(e.name + " "));
    EXPECT_EQ(e.directory, i <= 2);
    // The result points at the element of entries itself, not at a copy, hence the comparison of
    // addresses.
    EXPECT_EQ(EntryAtPosition(entries, e.lineStart), &e);
    EXPECT_EQ(EntryAtPosition(entries, e.lineStart + 3), &e);  // inside the line, as after a split
  }
  EXPECT_EQ(EntryAtPosition(entries, -1), nullptr);
  EXPECT_EQ(EntryAtPosition({}, 0), nullptr);
}

TEST_F(ListingTest, APatternNarrowsBothPasses) {
  WriteFile("a.txt", 3);
  WriteFile("b.log", 3);
  fs::create_directory("zdir");
  fs::create_directory("d.txt");
  std::vector<ListingEntry> entries;
  ASSERT_TRUE(BuildListing(listingName, cwd + "*.TXT", entries));
  std::vector<std::string> lines = Lines();
  // The pattern applies to directories as well as files, without regard to case: "..", zdir and
  // b.log drop out and d.txt stays.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "d.txt          <DIR>");
  EXPECT_TRUE(lines[1].starts_with("a.txt                 3 ")) << lines[1];
}

TEST_F(ListingTest, TheSecondOfAFileTimeIsShownExactly) {
  WriteFile("odd.txt", 1);
  using namespace std::chrono;
  // An odd second, which a time kept in two-second steps would show as 08. The pattern below
  // leaves date, hour and minute open because they depend on the time zone.
  auto when = sys_days{year{2001} / 3 / 4} + hours{10} + minutes{20} + seconds{9};
  fs::last_write_time("odd.txt", file_clock::from_sys(when));
  std::vector<ListingEntry> entries;
  ASSERT_TRUE(BuildListing(listingName, cwd + "odd.txt", entries));
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(odd\.txt +1 \d\d/\d\d/\d{4} \d\d:\d\d:09 )"))) << lines[0];
}

}  // namespace
