/*
 * Drives the DOS-style file calls against real files in a scratch directory and checks their
 * return value, the bytes left on disk and the code held for IoResult. Relative names land in that
 * directory, and names are given in DOS spelling where the lookup itself is under test. A failing
 * call either throws, when the record's checkIo is set, or returns false and leaves a code that
 * one IoResult call reads and clears. Errors a real disk seldom gives are simulated with
 * SetWriteFault. The later tests cover renaming, the printer name, error phrases and code page 437
 * names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/headless_backend.h"
#include "platform/io_result.h"
#include "support/memory_limit.h"
#include "support/test_support.h"

using namespace platform;
using testsupport::ReadFileBytes;
using testsupport::ScopedTempDir;
using testsupport::WriteFileBytes;

// googletest builds a new fixture object for each test, so each one starts in an empty directory
// of its own and nothing a test writes is seen by the next.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadless(); }
  // Relative names resolve inside this directory. As a member it outlives the test body, so files
  // may still be open or read up to the body's last line.
  ScopedTempDir dir;
};

// The resolver prefers a name that exists as it stands, then tries the DOS reading of it: drive
// prefix dropped, backslashes as separators, ASCII case ignored. Each expected value is the
// spelling on the disk.
TEST_F(DosFiles, NamesResolveLikeDos) {
  mkdir("Sub", 0755);
  mkdir("Sub/deeper", 0755);
  WriteFileBytes("debu_zep.log", "x");
  WriteFileBytes("Sub/deeper/Data.TXT", "y");
  WriteFileBytes("odd\\name.txt", "z");  // a Linux name holding a backslash
  // Exists under exactly this name, so "C:notes" must keep its prefix, while "C:DEBU_ZEP.LOG",
  // which matches no file as it stands, loses the drive.
  WriteFileBytes("C:notes", "z");
  struct Case {
    const char* dosName;
    const char* expected;
  } cases[] = {
      {"debu_zep.log", "debu_zep.log"},
      {"DEBU_ZEP.LOG", "debu_zep.log"},
      {"C:DEBU_ZEP.LOG", "debu_zep.log"},
      {"sub\\DEEPER\\data.txt", "Sub/deeper/Data.TXT"},
      {"c:sub/deeper/DATA.TXT", "Sub/deeper/Data.TXT"},
      {"missing.txt", "missing.txt"},
      {"SUB\\missing.txt", "Sub/missing.txt"},
      {"odd\\name.txt", "odd\\name.txt"},
      {"C:notes", "C:notes"},
  };
  // For a missing file the folders still take their disk spelling and the last part stays as
  // typed: "SUB\missing.txt" becomes "Sub/missing.txt", which is the path a following create would
  // use.
  for (const Case& c : cases) EXPECT_EQ(ResolveDosPath(c.dosName), c.expected) << c.dosName;
}

TEST_F(DosFiles, OpenFailuresGiveDosCodesAndSayWhatTheCodeCannot) {
  mkdir("adir", 0755);
  WriteFileBytes("afile", "x");
  // A link to itself can never be resolved. It shares its DOS code with a missing folder, so the
  // phrase alone tells the two apart.
  ASSERT_EQ(symlink("loop", "loop"), 0);
  ASSERT_EQ(mkfifo("pipe", 0644), 0);  // no writer: opening it must not wait for one
  struct Case {
    const char* name;
    int code;
    const char* phrase;
  } cases[] = {{"nothere.txt", IoFileNotFound, "File not found"},
               {"nodir/x.txt", IoPathNotFound, "Path not found"},
               {"adir", IoAccessDenied, "File access denied"},
               {"", IoFileNotFound, "File not found"},
               {"afile/x.txt", IoPathNotFound, "Path not found"},
               {"loop", IoPathNotFound, "Too many levels of symbolic links"},
               // Devices and pipes never end: reading one would never finish.
               {"/dev/zero", IoAccessDenied, "not a regular file"},
               {"pipe", IoAccessDenied, "not a regular file"}};
  for (const Case& c : cases) {
    DosFile f;
    EXPECT_FALSE(FileOpenRead(f, c.name)) << c.name;
    EXPECT_EQ(IoResult(), c.code) << c.name;
    // IoResult hands over the pending code once. A caller that needs it twice has to keep it in a
    // variable, as the table's code does here.
    EXPECT_EQ(IoResult(), 0) << "IoResult resets after it is read";
    // The phrase is made from the file record as well as the code: "adir" and "pipe" both give
    // IoAccessDenied but must be told apart for the user.
    EXPECT_EQ(FileOpenErrorPhrase(f, c.code), c.phrase) << c.name;
  }
  DosFile f;
  ASSERT_TRUE(FileOpenRead(f, "afile"));
  EXPECT_EQ(FileOpenErrorPhrase(f, IoDiskReadError), "Disk read error") << "an open that succeeded refused nothing";
}

// A fixed name in a shared directory: what another user may have put there is refused, and the
// file it points at is left as it was.
TEST_F(DosFiles, CreatingWithoutFollowingRefusesAllButAPlainFile) {
  struct Case {
    const char* what;
    // A lambda without captures converts to this plain pointer. The ASSERT macros inside one
    // return from the lambda only, so a failed plant is reported and the case still runs on.
    void (*plant)();
    int code;
    const char* phrase;
  };
  const Case cases[] = {
      {"an earlier file is emptied", [] { WriteFileBytes("scratch", "earlier"); }, IoOk, ""},
      {"a new file", [] {}, IoOk, ""},
      {"a link to another file", [] { ASSERT_EQ(symlink("victim", "scratch"), 0); }, IoAccessDenied,
       "a symbolic link"},
      {"a link to no file yet", [] { ASSERT_EQ(symlink("created", "scratch"), 0); }, IoAccessDenied,
       "a symbolic link"},
      {"a hard link to another file", [] { ASSERT_EQ(link("victim", "scratch"), 0); }, IoAccessDenied,
       "a file of several links"},
      {"a pipe", [] { ASSERT_EQ(mkfifo("scratch", 0644), 0); }, IoAccessDenied, "not a regular file"},
      {"a directory", [] { ASSERT_EQ(mkdir("scratch", 0755), 0); }, IoAccessDenied, "File access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each case: "scratch" must be only what this case planted, and "victim"
    // must hold its full text again.
    ScopedTempDir here;
    WriteFileBytes("victim", "the victim's own text");
    c.plant();
    DosFile f;
    EXPECT_EQ(FileCreateNoFollow(f, "scratch"), c.code == IoOk);
    EXPECT_EQ(IoResult(), c.code);
    // Catches a create that empties the file on opening and looks at what it opened afterwards:
    // through the symbolic or hard link that would already have wiped the victim.
    EXPECT_EQ(ReadFileBytes("victim"), "the victim's own text");
    // With a link to a missing file, an ordinary create would follow it and make "created"; the
    // refusal has to come before that happens.
    EXPECT_FALSE(testsupport::PathExists("created"));
    if (c.code != IoOk) {
      EXPECT_FALSE(FileIsOpen(f));
      EXPECT_EQ(FileOpenErrorPhrase(f, c.code), c.phrase);
      // A refused file is not open, so the write and close below are for the accepted cases only.
      continue;
    }
    // "new" is shorter than "earlier", so bytes left over from the old content would show in the
    // comparison below.
    EXPECT_TRUE(FileWriteText(f, "new"));
    FileClose(f);
    EXPECT_EQ(ReadFileBytes("scratch"), "new");
  }
}

// One record is written, moved and read without reopening, so FileCreate has to open for reading
// as well as writing.
TEST_F(DosFiles, BlockReadWriteSeekAndSize) {
  DosFile f;
  ASSERT_TRUE(FileCreate(f, "out.bin"));
  std::size_t n = 0;
  ASSERT_TRUE(FileBlockWrite(f, "hello world", 11, n));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(FileSize(f), 11);
  ASSERT_TRUE(FileSeek(f, 6));
  char buf[16] = {};
  // Asks for 16 bytes with 5 left (size 11, position 6). A short read is a success; only n tells
  // how much of the buffer is valid.
  ASSERT_TRUE(FileBlockRead(f, buf, sizeof buf, n));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::string(buf, n), "world");
  EXPECT_TRUE(FileEof(f));
  FileClose(f);
  EXPECT_FALSE(FileIsOpen(f));
}

// FileWriteLine adds CR LF, also after an empty line. FileWriteText adds and converts nothing, so
// the LF inside "two\nthree" stays alone.
TEST_F(DosFiles, TextLinesEndCrLf) {
  DosFile f;
  ASSERT_TRUE(FileCreate(f, "t.txt"));
  FileWriteLine(f, "one");
  FileWriteLine(f, "");
  FileWriteText(f, "two\nthree");
  FileClose(f);
  EXPECT_EQ(ReadFileBytes("t.txt"), "one\r\n\r\ntwo\nthree");
}

// Lines may end in CR LF, LF or a lone CR, and the awkward places are where a line end falls on
// the border between two chunks. Text beyond maxLength is dropped up to the line end and does not
// come back as a further line.
TEST_F(DosFiles, LinesAreReadToTheirEndAndCutAtTheirLongest) {
  constexpr std::size_t Chunk = 1 << 16;  // what the reader takes at once
  const std::string longest(255, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    // A limit on what is returned, not on what is consumed: with 0, "abc\r\nd" still gives two
    // lines, both empty.
    std::size_t maxLength;
    std::vector<std::string> lines;
  };
  // In the case with Chunk - 1 letters, these fill offsets 0 to 65534, the CR is at 65535, the
  // last byte of the first chunk, and the LF opens the second. A reader that forgot the CR at the
  // border would return an extra empty line before "next".
  const Case cases[] = {
      {"every line end", "crlf\r\nlf\ncr\rlast", 255, {"crlf", "lf", "cr", "last"}},
      {"empty lines", "\r\n\r\n\n\r", 255, {"", "", "", ""}},
      {"LF CR is two line ends", "a\n\rb", 255, {"a", "", "b"}},
      {"an empty file", "", 255, {}},
      {"the longest line kept whole", longest + "\r\nnext", 255, {longest, "next"}},
      {"a longer one is cut and its rest skipped", longest + "rest of it\r\nnext\r\n", 255, {longest, "next"}},
      {"the rest ends at a lone CR too", longest + "rest\rnext", 255, {longest, "next"}},
      {"a cut to nothing", "abc\r\nd", 0, {"", ""}},
      {"a line beyond one chunk", std::string(Chunk + 10, 'x') + "\r\nnext", 255, {std::string(255, 'x'), "next"}},
      {"CR at the end of a chunk, LF at the start of the next", std::string(Chunk - 1, 'y') + "\r\nnext", 255,
       {std::string(255, 'y'), "next"}},
      {"a short line whose CR ends a chunk", std::string(Chunk - 4, '\n') + "abc\r\nnext", 255,
       [&] {
         // The 65532 LFs make as many empty lines. "abc" then takes offsets 65532 to 65534 and its
         // CR offset 65535, so the pair is split although the line itself is short.
         std::vector<std::string> lines(Chunk - 4, "");
         lines.push_back("abc");
         lines.push_back("next");
         return lines;
       }()},
      {"a line end exactly at a chunk's start", std::string(Chunk, 'z') + "\nnext", 4, {"zzzz", "next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("lines.txt", c.bytes);
    DosFile f;
    ASSERT_TRUE(FileOpenRead(f, "lines.txt"));
    std::vector<std::string> lines;
    std::string line;
    while (FileReadLine(f, line, c.maxLength)) lines.push_back(line);
    // A last line without a line end still counts ("last"), but a file ending in a line end has no
    // empty line after it, so the lists also check the number of successful reads.
    EXPECT_EQ(lines, c.lines);
    EXPECT_TRUE(FileEof(f));
    FileClose(f);
  }
}

// The reader takes in more than one line at a time, yet the position it reports and the next block
// read must go by the lines handed out.
TEST_F(DosFiles, TheLineReadIsWhereThePositionStands) {
  WriteFileBytes("lines.txt", "ab\r\n" + std::string(300, 'c') + "\r\nd");
  DosFile f;
  ASSERT_TRUE(FileOpenRead(f, "lines.txt"));
  std::string line;
  ASSERT_TRUE(FileReadLine(f, line, 255));
  EXPECT_EQ(FilePosition(f), 4);
  ASSERT_TRUE(FileReadLine(f, line, 255));
  // 4 for "ab\r\n", plus 300 letters and CR LF, makes 306: the 45 letters cut from the returned
  // line are counted too.
  EXPECT_EQ(FilePosition(f), 306);
  char rest = 0;
  std::size_t got = 0;
  // Mixing line and block reads on one record has to work: the next byte is the one after the line
  // end, not the one after the reader's chunk.
  ASSERT_TRUE(FileBlockRead(f, &rest, 1, got));
  EXPECT_EQ(rest, 'd');
}

// A gigabyte without a line end is read in bounded pieces, under a limit that holding it would
// break.
TEST_F(DosFiles, ALineWithoutEndCostsNoMoreMemoryThanItsCut) {
  constexpr std::uint64_t Gigabyte = std::uint64_t{1} << 30;
  ASSERT_TRUE(testsupport::WriteSparseFile("huge.txt", "start", Gigabyte, "\r\nlast"));
  // The headroom is 256 MiB, a quarter of the file. The results 1 to 4 tell which step failed, and
  // 0 means that both lines were read and the end was found.
  const int status = testsupport::RunWithMemoryHeadroom(256 << 20, [] {
    DosFile f;
    if (!FileOpenRead(f, "huge.txt")) return 1;
    std::string line;
    // The hole reads as zero bytes, so the cut line is the 5 letters of "start" and 250 zeros, 255
    // in all.
    if (!FileReadLine(f, line, 255) || line != "start" + std::string(250, '\0')) return 2;
    if (!FileReadLine(f, line, 255) || line != "last") return 3;
    return FileReadLine(f, line, 255) ? 4 : 0;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(DosFiles, ErrorsOnAnOpenFileAreFatalUnlessChecked) {
  DosFile f;
  ASSERT_TRUE(FileCreate(f, "w.txt"));
  // The fault stays in force for both writes below, so the same failure is seen once as an
  // exception and once as a return value.
  SetWriteFault(WriteFault{"w.txt", IoDiskWriteError, -1});
  std::size_t n = 0;
  try {
    FileBlockWrite(f, "abc", 3, n);
    // Reached only when the write did not throw; FAIL then ends the test at once.
    FAIL() << "a write error on a checked file must be fatal";
  } catch (const FatalIoErrorThrown& e) {
    EXPECT_EQ(e.code, IoDiskWriteError);
  }
  // checkIo is looked at when the error happens, so it can be changed on a file that is already
  // open.
  f.checkIo = false;
  EXPECT_FALSE(FileBlockWrite(f, "abc", 3, n));
  EXPECT_EQ(IoResult(), IoDiskWriteError);
  EXPECT_EQ(n, 0u);
}

// Whether errors are fatal is the open's to say, for every way of opening; the file record an
// open starts does not keep what was set on it before.
TEST_F(DosFiles, TheOpenSaysWhetherLaterErrorsAreFatal) {
  WriteFileBytes("r.txt", "abc");
  const struct {
    const char* what;
    // One signature for all five ways of opening, so the loop below can treat them alike.
    bool (*open)(DosFile&, IoErrors);
  } opens[] = {
      {"open for reading", [](DosFile& f, IoErrors e) { return FileOpenRead(f, "r.txt", e); }},
      {"open for reading and writing", [](DosFile& f, IoErrors e) { return FileOpenReadWrite(f, "r.txt", e); }},
      {"create", [](DosFile& f, IoErrors e) { return FileCreate(f, "c.txt", e); }},
      {"create new",
       [](DosFile& f, IoErrors e) {
         // Each opener runs four times, twice for each kind of error handling, so the name is
         // freed before every run.
         FileErase("n.txt");
         return FileCreateNew(f, "n.txt", e);
       }},
      {"create without following", [](DosFile& f, IoErrors e) { return FileCreateNoFollow(f, "l.txt", e); }},
  };
  for (const auto& o : opens) {
    SCOPED_TRACE(o.what);
    for (IoErrors errors : {IoErrors::Fatal, IoErrors::Returned}) {
      DosFile f;
      f.checkIo = errors == IoErrors::Fatal;  // the opposite is set after the open
      ASSERT_TRUE(o.open(f, errors));
      EXPECT_EQ(f.checkIo, errors == IoErrors::Fatal);
      // Moves the flag away from what the open asked for, so the second open passes only if it
      // sets the flag itself and does not just leave it.
      f.checkIo = !f.checkIo;
      // The record is opened again while still open, without a FileClose between.
      ASSERT_TRUE(o.open(f, errors));
      EXPECT_EQ(f.checkIo, errors == IoErrors::Fatal);
      FileClose(f);
    }
  }
  DosFile f;
  // checkIo is never touched here: the argument of the open alone must keep the failing write
  // below from throwing.
  ASSERT_TRUE(FileCreate(f, "w.txt", IoErrors::Returned));
  SetWriteFault(WriteFault{"w.txt", IoDiskWriteError, -1});
  std::size_t n = 0;
  EXPECT_FALSE(FileBlockWrite(f, "abc", 3, n));
  EXPECT_EQ(IoResult(), IoDiskWriteError);
  SetWriteFault(WriteFault{});
  FileClose(f);
}

// A full disk is not an error code but a short count. A caller has to compare n with what it asked
// for, because the return value is true and IoResult is 0.
TEST_F(DosFiles, FullDiskMovesFewerBytesWithoutError) {
  DosFile f;
  ASSERT_TRUE(FileCreate(f, "full.txt"));
  f.checkIo = false;
  // Code 0 with a count of 5: of the 8 bytes asked for, "abcde" arrives.
  SetWriteFault(WriteFault{"full.txt", 0, 5});
  std::size_t n = 0;
  EXPECT_TRUE(FileBlockWrite(f, "abcdefgh", 8, n));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(IoResult(), 0);
  FileClose(f);
  EXPECT_EQ(ReadFileBytes("full.txt"), "abcde");
}

TEST_F(DosFiles, ClosedFileIsNotOpen) {
  DosFile f;
  // Without this the use of an unopened record would be fatal and no code would be left to read.
  f.checkIo = false;
  char c;
  std::size_t n;
  EXPECT_FALSE(FileBlockRead(f, &c, 1, n));
  EXPECT_EQ(IoResult(), IoFileNotOpen);
}

TEST_F(DosFiles, RenameReplacesFilesButNotPipesOrDevices) {
  WriteFileBytes("new.txt", "new");
  WriteFileBytes("old.txt", "old");
  // The source is given in another case than on the disk, so a rename looks its old name up like
  // the opens do.
  ASSERT_TRUE(FileRename("NEW.TXT", "old.txt"));
  EXPECT_EQ(ReadFileBytes("old.txt"), "new");
  EXPECT_FALSE(testsupport::PathExists("new.txt"));
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  // The system's own rename would replace a pipe without complaint, so the refusal has to come
  // from a check made before it.
  EXPECT_FALSE(FileRename("old.txt", "pipe"));
  EXPECT_EQ(IoResult(), IoAccessDenied);
  struct stat st;
  // lstat only looks at the entry; opening the pipe to test it could wait for a writer.
  ASSERT_EQ(lstat("pipe", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(ReadFileBytes("old.txt"), "new");
}

TEST_F(DosFiles, PrinterSendsToTheSpoolerCommand) {
  SetPrinterCommand("cat > " + dir.path + "/printed");
  DosFile f;
  ASSERT_TRUE(FileCreate(f, "prn"));
  FileWriteText(f, "page\f");
  // The output is read right after this, so closing has to wait until the spooler command has
  // finished.
  FileClose(f);
  EXPECT_EQ(ReadFileBytes(dir.path + "/printed"), "page\f");

  SetPrinterCommand("no-such-spooler-here");
  // A command that cannot be run is reported by the create itself, not first by a later write or
  // the close.
  EXPECT_FALSE(FileCreate(f, "PRN"));
  EXPECT_NE(IoResult(), 0);
}

// Codes without a text, and 0 for no error, give an empty string and not a made-up phrase.
TEST(IoErrorPhrases, KnownAndUnknownCodes) {
  EXPECT_EQ(IoErrorPhrase(2), "File not found");
  EXPECT_EQ(IoErrorPhrase(101), "Disk write error");
  EXPECT_EQ(IoErrorPhrase(216), "General Protection fault");
  EXPECT_EQ(IoErrorPhrase(7), "");
  EXPECT_EQ(IoErrorPhrase(0), "");
}

// A typed name arrives as code page 437 bytes while the disk holds UTF-8. Byte 82h is é, which is
// C3h A9h on the disk; a name already in UTF-8 must be found unchanged.
TEST_F(DosFiles, TypedCodePage437NamesFindUtf8Names) {
  WriteFileBytes("\xc3\xa9t\xc3\xa9.txt", "u");  // "été.txt" on the disk
  struct Case {
    const char* dosName;
    const char* expected;
  } cases[] = {
      {"\x82t\x82.txt", "\xc3\xa9t\xc3\xa9.txt"},   // as typed: code page 437
      {"\x90T\x90.TXT", "\xc3\xa9t\xc3\xa9.txt"},   // capital E acute: no case match beyond ASCII
      {"\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9.txt"},
  };
  EXPECT_EQ(ResolveDosPath(cases[0].dosName), cases[0].expected);
  // The capital would need case folding beyond ASCII. It is checked by inequality, as only the
  // missing match matters here.
  EXPECT_NE(ResolveDosPath(cases[1].dosName), cases[1].expected) << "only ASCII letters fold";
  EXPECT_EQ(ResolveDosPath(cases[2].dosName), cases[2].expected);

  EXPECT_EQ(Utf8ToDosText("\xc3\xa9t\xc3\xa9.txt"), "\x82t\x82.txt");
  EXPECT_EQ(Utf8ToDosText("plain.txt"), "plain.txt");
  // A character without a glyph, or one whose glyph is a control byte, keeps the whole text as it is.
  EXPECT_EQ(Utf8ToDosText("\xe4\xb8\xad.txt"), "\xe4\xb8\xad.txt");
  // The note sign has a glyph in the code page, but at byte 13, which in a text would act as a
  // carriage return.
  EXPECT_EQ(Utf8ToDosText("a\xe2\x99\xaa.txt"), "a\xe2\x99\xaa.txt");
  // FFh never occurs in UTF-8, so the text cannot be decoded and comes back unchanged.
  EXPECT_EQ(Utf8ToDosText("bad\xff"), "bad\xff");
  EXPECT_EQ(DosTextToUtf8("\x82t\x82"), "\xc3\xa9t\xc3\xa9");

  DosFile f;
  EXPECT_TRUE(FileOpenRead(f, "\x82t\x82.txt"));
}
