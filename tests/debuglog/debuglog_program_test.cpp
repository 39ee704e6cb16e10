// Runs the real program in a scratch directory and compares what it leaves byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"


namespace {

using testsupport::CommandResult;
using testsupport::PathExists;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::WriteFileBytes;

// The first line is 2 + 37 + 4 = 43 bytes and the second 62 + 2 = 64, so the header is 107 bytes;
// the size checks below build on that.
const std::string Header = "RX" + std::string(37, ' ') + "TX\r\n" + std::string(62, '=') + "\r\n";
// Data of sent bytes starts at offset 40, one to the right of the TX heading at offset 39.
const std::string TxIndent(40, ' ');
const std::string Earlier = "an earlier listing\r\n";

// A log: the count, the data bytes, then the bitmap whose first bytes are given (the rest 0).
std::string MakeLog(const std::string& data, const std::vector<std::uint8_t>& bitmapStart = {},
                    std::size_t bitmapSize = 16384, std::size_t count = std::string::npos) {
  // Without an explicit count the log is consistent. Passing one lets the count disagree with the
  // data: MakeLog("ab", {}, 0, 3) gives 03 00 61 62, a log that promises three bytes and holds
  // two.
  if (count == std::string::npos) count = data.size();
  std::string log;
  log.push_back(static_cast<char>(count & 0xFF));
  log.push_back(static_cast<char>(count >> 8));
  log += data;
  std::string bitmap(bitmapSize, '\0');
  for (std::size_t i = 0; i < bitmapStart.size() && i < bitmapSize; ++i) bitmap[i] = static_cast<char>(bitmapStart[i]);
  return log + bitmap;
}

// The arguments become part of a shell command line, so a name with a space in it must bring its
// own quotes.
CommandResult RunDebugLog(const std::string& args = "") {
  return RunCommand(testsupport::ProgramPath("debuglog") + (args.empty() ? "" : " " + args));
}

// Comparing this set before and after a run shows a file left behind as well as one that vanished;
// being a set, it does not depend on the order in which the directory is read.
std::set<std::string> DirectoryEntries() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
  return names;
}

TEST(DebugLogProgram, EmptyCountGivesOnlyTheHeaderWithTxAtColumn40) {
  testsupport::ScopedTempDir dir;
  WriteFileBytes("debu_zep.log", MakeLog(""));
  CommandResult r = RunDebugLog();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string txt = ReadFileBytes("debu_zep.txt");
  EXPECT_EQ(txt, Header);
  EXPECT_EQ(txt.find("TX"), 39u);  // 0-based: columns 40 and 41
}

TEST(DebugLogProgram, BitmapBitsChooseTheColumnLowBitFirst) {
  testsupport::ScopedTempDir dir;
  // Bitmap byte 0 = 5: bytes 0 and 2 sent; byte 8 is the first of bitmap byte 1 (= 1).
  // Bytes after the bitmap are ignored.
  WriteFileBytes("debu_zep.log", MakeLog("A\rB1234567", {5, 1}) + "trailing junk");
  CommandResult r = RunDebugLog();
  ASSERT_EQ(r.status, 0) << r.err;
  // 5 is binary 101, which moves A and B to the TX column and leaves the CR between them on the
  // left. Offset 8 holds the digit 6, so 36 is indented while 37, whose bit is 0, is not.
  const std::string expected = Header +                   //
                               TxIndent + "41  A    065\r\n" +  //
                               "0D  CR   013\r\n" +            //
                               TxIndent + "42  B    066\r\n" +  //
                               "31  1    049\r\n"
                               "32  2    050\r\n"
                               "33  3    051\r\n"
                               "34  4    052\r\n"
                               "35  5    053\r\n" +
                               TxIndent + "36  6    054\r\n" +  //
                               "37  7    055\r\n";
  EXPECT_EQ(ReadFileBytes("debu_zep.txt"), expected);
  std::string txt = ReadFileBytes("debu_zep.txt");
  EXPECT_EQ(txt.find_first_not_of(' ', Header.size()), Header.size() + 40);  // TX data from column 41
}

TEST(DebugLogProgram, ByteNamesAtTheBordersOfTheTableInBothColumns) {
  struct Case {
    std::uint8_t value;
    std::string hex, name, decimal;
  };
  // The values sit on both sides of each change in the naming. From 128 to 160 a byte takes the
  // name of the value 128 lower, as 141 - 128 = 13 gives CR; from 161 on it stands for itself,
  // except 255, which is DEL like 127.
  const std::vector<Case> cases = {
      {0, "00", "NUL", "000"},   {7, "07", "BEL", "007"},   {8, "08", "BS ", "008"},
      {15, "0F", "SI ", "015"},  {16, "10", "DLE", "016"},  {25, "19", "EM ", "025"},
      {31, "1F", "US ", "031"},  {32, "20", "SP ", "032"},  {33, "21", "!  ", "033"},
      {126, "7E", "~  ", "126"}, {127, "7F", "DEL", "127"}, {128, "80", "NUL", "128"},
      {141, "8D", "CR ", "141"}, {159, "9F", "US ", "159"}, {160, "A0", "SP ", "160"},
      {161, "A1", "\xA1  ", "161"}, {200, "C8", "\xC8  ", "200"}, {254, "FE", "\xFE  ", "254"},
      {255, "FF", "DEL", "255"},
  };
  std::string data;
  for (const auto& c : cases) data.push_back(static_cast<char>(c.value));
  data += data;  // first every byte received, then every byte sent
  // The 19 cases twice make 38 bytes, which need 38 / 8 + 1 = 5 bitmap bytes. The first sent byte
  // has index 19, so its bit is bit 3 of bitmap byte 2.
  std::vector<std::uint8_t> bitmap(data.size() / 8 + 1, 0);
  for (std::size_t i = cases.size(); i < data.size(); ++i) bitmap[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));

  testsupport::ScopedTempDir dir;
  WriteFileBytes("debu_zep.log", MakeLog(data, bitmap));
  CommandResult r = RunDebugLog();
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = Header;
  // The empty indent comes first because the received half of the data does; swapping the two
  // would put the expected lines in the wrong order.
  for (const std::string& indent : {std::string(), TxIndent}) {
    for (const auto& c : cases) expected += indent + c.hex + "  " + c.name + "  " + c.decimal + "\r\n";
  }
  EXPECT_EQ(ReadFileBytes("debu_zep.txt"), expected);
}

// The listing of one byte, written out from the naming rules themselves.
std::string ReferenceLine(unsigned value, bool sent) {
  static const char* const controls[] = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS ", "HT ", "LF ",
      "VT ", "FF ", "CR ", "SO ", "SI ", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM ", "SUB", "ESC", "FS ", "GS ", "RS ", "US "};
  // Folds 128 to 160 onto 0 to 32, so 160 becomes 32 and is named SP. 161 and above stay as they
  // are and miss both the control names and the space.
  unsigned named = value >= 128 && value <= 160 ? value - 128 : value;
  std::string name;
  // The index is in range only because of this test. DEL is decided on the unfolded value, and a
  // byte that stands for itself is padded with two spaces, so each name is three characters wide.
  if (named < 32) name = controls[named];
  else if (named == 32) name = "SP ";
  else if (value == 127 || value == 255) name = "DEL";
  else name = std::string(1, static_cast<char>(value)) + "  ";
  // Each buffer has room for its digits and the terminating zero, which holds for values up to
  // 255: FF and 255.
  char hex[3], decimal[4];
  std::snprintf(hex, sizeof hex, "%02X", value);
  std::snprintf(decimal, sizeof decimal, "%03u", value);
  return (sent ? TxIndent : std::string()) + hex + "  " + name + "  " + decimal + "\r\n";
}

TEST(DebugLogProgram, EveryByteValueInBothDirections) {
  // Every value received, then every value sent, then all of them again under a bitmap
  // that alternates in odd patterns, so that no bit is read from the wrong place.
  std::string data;
  for (int round = 0; round < 3; ++round)
    for (unsigned v = 0; v < 256; ++v) data.push_back(static_cast<char>(v));
  // Three rounds of 256 make 768 bytes, a multiple of 8, so 96 bitmap bytes cover them with no
  // remainder. The first round keeps its zero bits and counts as received.
  std::vector<std::uint8_t> bitmap(data.size() / 8, 0);
  // Sets each bit of bitmap bytes 32 to 63, which makes the whole second round sent.
  for (std::size_t i = 256; i < 512; ++i) bitmap[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  // Bitmap bytes 64 to 95 each get their own pattern; the eight passes for one byte store the same
  // value. Byte 64 becomes 0x5A ^ 0x40 = 0x1A, so bits 1, 3 and 4 mark the values 1, 3 and 4 of
  // this round as sent.
  for (std::size_t i = 512; i < data.size(); ++i) bitmap[i / 8] = static_cast<std::uint8_t>(0x5Au ^ (i / 8));

  testsupport::ScopedTempDir dir;
  WriteFileBytes("debu_zep.log", MakeLog(data, bitmap));
  CommandResult r = RunDebugLog();
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = Header;
  // The bit is looked up low bit first, as the program must do: i = 513 reads bit 1 of bitmap byte
  // 64. The cast to an unsigned byte keeps values from 128 up from turning negative where char is
  // signed.
  for (std::size_t i = 0; i < data.size(); ++i)
    expected += ReferenceLine(static_cast<std::uint8_t>(data[i]), (bitmap[i / 8] >> (i % 8)) & 1u);
  EXPECT_EQ(ReadFileBytes("debu_zep.txt"), expected);
}

// 65535 is the largest count two bytes can hold. The 8192 bitmap bytes of 0xFF give 65536 set
// bits, enough to mark each data byte as sent.
TEST(DebugLogProgram, FullCountOfDataBytes) {
  testsupport::ScopedTempDir dir;
  std::string data(65535, 'x');
  WriteFileBytes("debu_zep.log", MakeLog(data, std::vector<std::uint8_t>(8192, 0xFF)));
  CommandResult r = RunDebugLog();
  ASSERT_EQ(r.status, 0) << r.err;
  std::string line = TxIndent + "78  x    120\r\n";
  std::string txt = ReadFileBytes("debu_zep.txt");
  // Each line is 40 + 14 = 54 bytes, so the listing has 107 + 65535 * 54 = 3538997. This has to be
  // an ASSERT: with a text shorter than one line, the subtraction below would wrap around and
  // substr would throw.
  ASSERT_EQ(txt.size(), Header.size() + 65535 * line.size());
  EXPECT_EQ(txt.substr(txt.size() - line.size()), line);
}

TEST(DebugLogProgram, BadInputsLeaveTheEarlierListingAlone) {
  const std::string nok = "Size or info in debug buffer is NOK.\n";
  struct Case {
    const char* what;
    bool present;
    std::string log;
    std::string out;
  };
  // The first log is absent and the others break off at successive points of the layout. The last
  // shows that the full 16384 bitmap bytes are required, although three data bytes use only three
  // bits.
  const Case cases[] = {
      {"missing", false, "", "Input file DEBU_ZEP.LOG not found.\n"},
      {"empty", true, "", nok},
      {"one byte of the count", true, std::string(1, '\x03'), nok},
      {"fewer data bytes than counted", true, MakeLog("ab", {}, 0, 3), nok},
      {"no bitmap", true, MakeLog("abc", {}, 0), nok},
      {"bitmap one byte short", true, MakeLog("abc", {}, 16383), nok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScopedTempDir dir;
    if (c.present) WriteFileBytes("debu_zep.log", c.log);
    WriteFileBytes("debu_zep.txt", Earlier);
    // Taken after both files are written, so the set includes them and any further name counts as
    // a leftover.
    std::set<std::string> before = DirectoryEntries();
    CommandResult r = RunDebugLog();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(ReadFileBytes("debu_zep.txt"), Earlier);
    EXPECT_EQ(DirectoryEntries(), before);
  }
}

// Unlike the missing case above there is no earlier listing here, so this checks that a failed run
// does not create one.
TEST(DebugLogProgram, MissingInputWritesNoListing) {
  testsupport::ScopedTempDir dir;
  CommandResult r = RunDebugLog();
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(PathExists("debu_zep.txt"));
}

TEST(DebugLogProgram, NamedFilesAndDosStyleNames) {
  testsupport::ScopedTempDir dir;
  const std::string log = MakeLog("A", {1});
  const std::string expected = Header + TxIndent + "41  A    065\r\n";

  WriteFileBytes("trace one.log", log);
  CommandResult r = RunDebugLog("'trace one.log' 'out put.txt'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes("out put.txt"), expected);
  EXPECT_FALSE(PathExists("debu_zep.txt"));

  r = RunDebugLog("'trace one.log'");  // the listing keeps its usual name
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes("debu_zep.txt"), expected);

  // A name given by the caller comes back in the message as typed, while the default name is
  // reported in capitals.
  r = RunDebugLog("nothing.log");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Input file nothing.log not found.\n");

  // The listing from the run before has the same content; unless it is removed, the last
  // comparison would pass even if this run wrote nothing.
  std::filesystem::remove("debu_zep.txt");
  WriteFileBytes("DEBU_ZEP.LOG", log);  // found whatever the case of the name
  r = RunDebugLog();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes("debu_zep.txt"), expected);
}

TEST(DebugLogProgram, UnwritableTargetIsReportedAndLeavesNothingBehind) {
  testsupport::ScopedTempDir dir;
  WriteFileBytes("debu_zep.log", MakeLog("A"));
  WriteFileBytes("plainfile", "x");
  std::filesystem::create_directory("debu_zep.txt");  // cannot be replaced by a file
  std::set<std::string> before = DirectoryEntries();

  // Three ways to fail: the parent is an ordinary file, the parent does not exist, and the target
  // is itself a directory.
  for (const std::string target : {"plainfile/out.txt", "nodir/out.txt", "debu_zep.txt"}) {
    SCOPED_TRACE(target);
    CommandResult r = RunDebugLog("debu_zep.log " + target);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("debuglog:"), std::string::npos) << r.err;
    EXPECT_EQ(DirectoryEntries(), before);
  }
  EXPECT_TRUE(std::filesystem::is_empty("debu_zep.txt"));
}

// The fresh name the listing is first written under must fit wherever the target's name fits.
TEST(DebugLogProgram, ATargetWithTheLongestNameIsWritten) {
  testsupport::ScopedTempDir dir;
  WriteFileBytes("debu_zep.log", MakeLog("A"));
  // 255 bytes is the usual limit for one file name on Linux, so a temporary name made by adding to
  // the target's name would be too long to create.
  const std::string target(255, 'L');
  CommandResult r = RunDebugLog("debu_zep.log " + target);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(target), Header + "41  A    065\r\n");
  EXPECT_EQ(DirectoryEntries(), (std::set<std::string>{"debu_zep.log", target}));
}

// A write-protected listing is not replaced, as creating over it would be refused.
TEST(DebugLogProgram, AReadOnlyListingIsLeftAlone) {
  testsupport::ScopedTempDir dir;
  WriteFileBytes("debu_zep.log", MakeLog("A"));
  WriteFileBytes("debu_zep.txt", Earlier);
  // Replacing a file by renaming needs write permission on its directory, not on the file, so the
  // directory alone would not stop the program; the listing's own mode has to be respected.
  std::filesystem::permissions("debu_zep.txt", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  std::set<std::string> before = DirectoryEntries();
  CommandResult r = RunDebugLog();
  EXPECT_EQ(r.status, 5);
  EXPECT_NE(r.err.find("debu_zep.txt"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes("debu_zep.txt"), Earlier);
  EXPECT_EQ(DirectoryEntries(), before);
}

TEST(DebugLogProgram, HelpVersionAndTooManyNames) {
  testsupport::ScopedTempDir dir;
  CommandResult help = RunDebugLog("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("LOG"), std::string::npos) << help.out;
  CommandResult version = RunDebugLog("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("debuglog"), std::string::npos) << version.out;
  // Two names, the log and the listing, are the most the program takes.
  CommandResult many = RunDebugLog("a b c");
  EXPECT_NE(many.status, 0);
  // The directory started empty and no input was written, so this one check covers all three runs.
  EXPECT_TRUE(DirectoryEntries().empty());
}

}  // namespace

namespace {

// The mode, owner and group are those of the file a path leads to, while link tells about the path
// itself.
struct FileLook {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  bool link = false;
};

FileLook LookOf(const std::string& path) {
  FileLook look;
  struct stat st;
  // lstat looks at the link and stat follows it, so both calls are needed. A path that leads
  // nowhere keeps the zero defaults.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) look.link = true;
  if (stat(path.c_str(), &st) == 0) {
    look.mode = st.st_mode & 07777;
    look.uid = st.st_uid;
    look.gid = st.st_gid;
  }
  return look;
}

// The replaced listing looks like the old one: its permission bits, its owner and group where
// the program may keep them, and a link stays a link to the file that gets the new listing.
// As root the program also runs as the user nobody, who cannot give a file away.
TEST(DebugLogProgram, TheNewListingKeepsTheOldOnesModeOwnerAndLink) {
  const std::string expected = Header + "41  A    065\r\n";
  const bool root = geteuid() == 0;
  const uid_t nobody = 65534;
  struct Case {
    const char* what;
    bool asNobody;
    mode_t mode;
    bool ownedByNobody;
    bool throughLink;
  };
  // In the last case the program runs as nobody on a listing it may write but does not own, so the
  // mode and the link must survive while the owner becomes nobody.
  const Case cases[] = {
      {"private listing", false, 0600, false, false},
      {"group-readable listing through a link", false, 0640, false, true},
      {"private listing of the user", true, 0600, true, false},
      {"another user's listing open to all, through a link", true, 0666, false, true},
  };
  // The build may lie where nobody cannot reach it (under a private home directory).
  const bool nobodyRuns =
      root && RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups " + testsupport::ProgramPath("debuglog") +
                         " --version")
                      .status == 0;
  for (const Case& c : cases) {
    if (c.asNobody && !nobodyRuns) continue;  // not root: already run as an ordinary user
    SCOPED_TRACE(c.what);
    testsupport::ScopedTempDir dir;
    // The program creates its fresh file in a directory, so nobody needs write access both here
    // and in kept.
    ASSERT_EQ(chmod(".", 0777), 0);
    WriteFileBytes("debu_zep.log", MakeLog("A"));
    const std::string real = c.throughLink ? "kept/real.txt" : "debu_zep.txt";
    std::filesystem::create_directory("kept");
    ASSERT_EQ(chmod("kept", 0777), 0);
    WriteFileBytes(real, Earlier);
    // The mode is set explicitly because the one a new file gets depends on the umask of the test
    // run.
    ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
    if (c.ownedByNobody) {
      ASSERT_EQ(chown(real.c_str(), nobody, nobody), 0);
    }
    if (c.throughLink) {
      ASSERT_EQ(symlink(real.c_str(), "debu_zep.txt"), 0);
    }
    const FileLook before = LookOf(real);
    std::set<std::string> entries = DirectoryEntries();

    const std::string runAs = c.asNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // With this umask a file created with mode 0666 ends up as 0644, so the 0666 case passes only
    // if the program sets the old mode on purpose.
    CommandResult r = RunCommand("umask 022; " + runAs + testsupport::ProgramPath("debuglog"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(real), expected);
    const FileLook after = LookOf(real);
    EXPECT_EQ(after.mode, c.mode);
    if (!c.asNobody || c.ownedByNobody) {
      EXPECT_EQ(after.uid, before.uid);
      EXPECT_EQ(after.gid, before.gid);
    } else {
      EXPECT_EQ(after.uid, nobody) << "the program may not give the file to its old owner";
    }
    EXPECT_EQ(LookOf("debu_zep.txt").link, c.throughLink);
    EXPECT_EQ(DirectoryEntries(), entries);
    EXPECT_TRUE(std::filesystem::is_empty("kept") == !c.throughLink);
  }
  // The cases that could run have been checked by now; the skip makes it visible that those for
  // nobody were left out.
  if (root && !nobodyRuns) GTEST_SKIP() << "the user nobody cannot run the built program here";
}

// A signal while the listing is being written ends the program without a fresh file left
// behind and with the earlier listing in place.
TEST(DebugLogProgram, ASignalWhileWritingLeavesTheEarlierListingAndNothingElse) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
    SCOPED_TRACE(signal);
    testsupport::ScopedTempDir dir;
    // The largest count gives the longest listing and so the widest window in which a signal can
    // arrive during writing.
    WriteFileBytes("debu_zep.log", MakeLog(std::string(65535, 'x')));
    WriteFileBytes("debu_zep.txt", Earlier);
    const std::set<std::string> before = DirectoryEntries();
    bool caught = false;
    // The listing takes some milliseconds to write; the signal goes once the fresh file is there.
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // An ignored signal stays ignored across exec, while a default one stays default, so this
        // must happen before execl.
        std::signal(SIGHUP, SIG_DFL);  // as without nohup, whatever runs the tests
        const std::string program = testsupport::ProgramPath("debuglog");
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit ends the child without flushing the output buffers
        // copied from the test process or running its exit handlers.
        _exit(127);
      }
      bool seen = false;
      int status = 0;
      // With WNOHANG, waitpid returns 0 as long as the child runs. If the child ends by itself it
      // is reaped here and seen stays false, so it must not be waited for again.
      while (waitpid(child, &status, WNOHANG) == 0) {
        // The log and the earlier listing are already there, so one more name means that the fresh
        // file exists and writing has begun.
        if (DirectoryEntries().size() > before.size()) {
          seen = true;
          kill(child, signal);
          break;
        }
      }
      if (seen) {
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // False if the program ended normally before the signal took effect; that attempt proves
        // nothing and is repeated, up to 20 times.
        caught = WIFSIGNALED(status);
        if (caught) {
          EXPECT_EQ(WTERMSIG(status), signal);
        }
      }
      if (!caught) WriteFileBytes("debu_zep.txt", Earlier);  // it finished first; try again
      EXPECT_EQ(DirectoryEntries(), before);
      // A signal just after the new listing took its place finds the work done.
      if (caught) {
        const std::string listing = ReadFileBytes("debu_zep.txt");
        // A received line has 14 bytes, so a complete listing is 107 + 65535 * 14 = 917597 bytes.
        // Any other size would be a partly written listing under the final name.
        EXPECT_TRUE(listing == Earlier || listing.size() == Header.size() + 65535 * 14) << listing.size();
      }
    }
    // GTEST_SKIP returns from the test, so the signals later in the list are not tried after this.
    if (!caught) GTEST_SKIP() << "the listing was always written before the signal could come";
  }
}

}  // namespace
