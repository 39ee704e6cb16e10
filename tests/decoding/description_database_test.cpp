/*
 * Writes small description sets to disk, opens them through a conversion, and checks what the open
 * and the later reads report. The tests that touch files share the fixture's Conv(), its list of
 * warnings and its directory: a set is built in memory, written out, then opened, and after that
 * its entries and names can be read. A failing open is judged by the Open flag, the file handles
 * and the exact list of warnings together. One helper squeezes the process's file handles so that
 * an open can fail halfway.
 */
#include "decoding/description_database.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <string>
#include <vector>

#include "pipeline_fixture.h"
#include "support/memory_limit.h"

using namespace toolkit;

using namespace decoding;

namespace {

using pipelinetest::PipelineTest;
using pipelinetest::Warning;
using pipelinetest::Warnings;

using DatabaseTest = PipelineTest;

TEST(VersionLine, TheMajorNumberAfterVersionEqualsVersion) {
  struct Case {
    const char* line;
    bool read;
    std::uint16_t major;
  };
  // The line has to begin with VERSION, then an equals sign and a second VERSION; case and spacing
  // are free. The number ends at the dot, and a trailing H makes it hexadecimal, so 0AH.1 gives
  // 10.
  const Case cases[] = {
      {"VERSION = VERSION 2.1", true, 2},
      {"  version=version 2  ", true, 2},
      {"VERSION = VERSION 1.9", true, 1},
      {"Version =   Version 10.0.3", true, 10},
      {"VERSION = VERSION 0AH.1", true, 10},
      {"VERSION = 2.0", false, 0},
      {"VERSION VERSION 2.0", false, 0},
      {"VERSION = VERSION X.1", false, 0},
      {"THE VERSION = VERSION 2", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::uint16_t major = 0;
    EXPECT_EQ(VersionOfLine(c.line, major), c.read);
    if (c.read) {
      EXPECT_EQ(major, c.major);
    }
  }
}

TEST_F(DatabaseTest, EachFailureOfTheOpenShowsOneWarningAndLeavesItClosed) {
  struct Case {
    const char* what;
    std::string version;        // the .ver file's text; empty: no .ver file
    const char* missing;        // a binary file that is removed, or nullptr
    const char* modeName;
    Warning warning;
  };
  // The first line that can be read as a version decides: in the "too old" case 1.9 is refused
  // although a 3 follows. In the "no version line" case both lines are unreadable, and the warning
  // comes only when the file has no more to offer.
  const Case cases[] = {
      {"no MODE name", "VERSION = VERSION 2.0\r\n", nullptr, "",
       {16, 0, "No trace file specified. Enter the file name in the ALT-T window"}},
      {"no version file", "", nullptr, "net",
       {16, 0, "The file = net.ver doesn't exist. Correct in the ALT-T window"}},
      {"too old", "junk\r\nVERSION = VERSION 1.9\r\nVERSION = VERSION 3\r\n", nullptr, "net",
       {16, 0, "The Version of the trace File is too old"}},
      {"no version line", "VERSION = 2.0\r\nVERSION = VERSION X.1\r\n", nullptr, "net",
       {16, 0, "The Version file = net.ver didn't contain the correct information"}},
      {"no .mod", "VERSION = VERSION 2.0\r\n", "net.mod", "net",
       {16, 0, "The file = net.mod doesn't exist. Correct in the ALT-T window"}},
      {"no .usb", "VERSION = VERSION 2.0\r\n", "net.usb", "net",
       {16, 0, "The file = net.usb doesn't exist. Correct in the ALT-T window"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Warnings().clear();
    descbuild::DescriptionSet set;
    set.version = c.version;
    // A complete set is written first and a file then taken away, so each case differs from a good
    // database in one point. The relative names in the removals count on dir.path being the
    // working directory.
    ASSERT_TRUE(descbuild::WriteDescriptionSet(set, dir.path, "net"));
    if (c.version.empty()) std::remove("net.ver");
    if (c.missing) std::remove(c.missing);
    Conv().database.names.ModeFileName = c.modeName;
    OpenDescriptionDatabase(Conv());
    EXPECT_FALSE(Conv().database.Open);
    EXPECT_FALSE(platform::FileIsOpen(Conv().database.MsgFile));
    EXPECT_FALSE(platform::FileIsOpen(Conv().database.BidFile));
    EXPECT_EQ(Warnings(), std::vector<Warning>{c.warning});
  }
}

// Leaves exactly `free` file handles to the process while it lives.
struct FewFileHandles {
  // A new descriptor gets the lowest free number, and the limit bounds that number, not the count
  // of open files. So the gaps up to the highest open descriptor are filled first. With 7 as the
  // highest and free = 2, the limit becomes 10, which leaves just 8 and 9.
  explicit FewFileHandles(int free) {
    getrlimit(RLIMIT_NOFILE, &saved);
    int highest = 0;
    // The iterator's own descriptor is in this listing as well. Its number is free again after the
    // loop and becomes one of the gaps filled below.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    for (;;) {
      const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      if (fd > highest) {
        close(fd);
        break;
      }
      fillers.push_back(fd);
    }
    rlimit few = saved;
    few.rlim_cur = static_cast<rlim_t>(highest + 1 + free);
    setrlimit(RLIMIT_NOFILE, &few);
  }
  // Only the soft limit was lowered, which is what lets the process raise it again here without
  // privileges.
  ~FewFileHandles() {
    setrlimit(RLIMIT_NOFILE, &saved);
    for (int fd : fillers) close(fd);
  }
  rlimit saved{};
  std::vector<int> fillers;
};

TEST_F(DatabaseTest, AFileThatCannotBeOpenedIsNamedAndTheOthersAreClosedAgain) {
  ASSERT_TRUE(descbuild::WriteDescriptionSet({}, dir.path, "net"));
  // The undefined-behaviour sanitizer checks the first call through the warning sink with a pipe
  // of its own; made here, that check needs none of the few handles below.
  Warn(Conv(), WarnPlainError, 0, "before");
  Warnings().clear();
  {
    // Each file can be looked at alone, but only .msg and .bid stay open.
    FewFileHandles few(2);
    OpenDescriptionDatabase(Conv());
  }
  EXPECT_FALSE(Conv().database.Open);
  EXPECT_EQ(Warnings(), (std::vector<Warning>{{14, 4, "net.mod"}}));
  EXPECT_FALSE(platform::FileIsOpen(Conv().database.MsgFile));
  EXPECT_FALSE(platform::FileIsOpen(Conv().database.BidFile));
}

// Every conversion reads the version file: a gigabyte without a line end before the version line
// is one long line, cut and skipped, under a limit that holding it would break.
TEST_F(DatabaseTest, AVersionLineAfterALineWithoutEndIsReadInBoundedMemory) {
  ASSERT_TRUE(descbuild::WriteDescriptionSet({}, dir.path, "net"));
  ASSERT_TRUE(testsupport::WriteSparseFile("net.ver", "", std::uint64_t{1} << 30, "\r\nVERSION = VERSION 2.0\r\n"));
  Conv().database.names.ModeFileName = "net";
  // The headroom of 256 MiB is a quarter of the 1 GiB line. A successful open and the absence of
  // warnings are folded into one status, 0, which is checked outside.
  const int status = testsupport::RunWithMemoryHeadroom(256 << 20, [] {
    OpenDescriptionDatabase(Conv());
    return Conv().database.Open && Warnings().empty() ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(DatabaseTest, AnOpenClearsTheMessageAndOpensTheNameFiles) {
  Conv().database.names.VmiFileName = "net.vmi";
  Conv().database.names.BidFileName = "NAMES\\NET.BID";  // a DOS name
  descbuild::DescriptionSet set;
  set.SetBidName(0, "MBID ZERO");
  set.SetBidName(1, "MBID ONE");
  ASSERT_EQ(mkdir("NAMES", 0755), 0);
  ASSERT_TRUE(descbuild::WriteDescriptionSet(set, dir.path, "net", "net.vmi", "NAMES/NET.BID"));
  // Stale values are planted so that the zeros checked below can only come from the open.
  Conv().message.Data[100] = 7;
  Conv().message.DataCount = 9;
  Conv().message.HeaderLength = 3;
  OpenDescriptionDatabase(Conv());
  ASSERT_TRUE(Conv().database.Open);
  EXPECT_EQ(Conv().message.Data[100], 0);
  EXPECT_EQ(Conv().message.DataCount, 0);
  EXPECT_EQ(Conv().message.HeaderLength, 0);
  EXPECT_TRUE(Warnings().empty());
  ShortString name;
  ASSERT_TRUE(ReadBidName(Conv().database, 1, name));
  // The name has 8 characters and 17 blanks fill it up to a record of 25, so MBID 1 is read from
  // byte 25 on.
  EXPECT_EQ(name.str(), "MBID ONE" + std::string(17, ' '));
  EXPECT_FALSE(ReadBidName(Conv().database, 2, name));  // a 50-byte file names MBID 0 and 1 only
  EXPECT_FALSE(ReadVmiName(Conv().database, 0, name));  // an empty file
}

TEST_F(DatabaseTest, ANameFileThatCannotBeOpenedIsToldAndTheConversionGoesOn) {
  Conv().database.names.VmiFileName = "missing.vmi";
  Conv().database.names.BidFileName = "";
  ASSERT_TRUE(descbuild::WriteDescriptionSet({}, dir.path, "net"));
  OpenDescriptionDatabase(Conv());
  // The name files are optional: a missing one costs a warning and an empty name not even that,
  // and the database is open in both cases.
  EXPECT_TRUE(Conv().database.Open);
  EXPECT_EQ(Warnings(), (std::vector<Warning>{{14, 2, "missing.vmi"}}));
  EXPECT_FALSE(platform::FileIsOpen(Conv().database.VmiNameFile));
  EXPECT_FALSE(platform::FileIsOpen(Conv().database.BidNameFile));
}

TEST_F(DatabaseTest, EntriesAreReadAndOnesBeyondTheFileAreReadErrors) {
  descbuild::DescriptionSet set;
  set.SetMessageEntry(2, 0x00010002);
  set.SetUserbufferEntry(1, descbuild::MbidChainEntry);
  set.SetMbidEntry(3, {descdb::MbidMode, 0x12345678});
  OpenDatabase(set);
  MessageIndexEntry entry;
  ASSERT_EQ(ReadMessageIndexEntry(Conv().database, IndexKind::Message, 2, entry), 0);
  EXPECT_EQ(entry.High, 1);
  EXPECT_EQ(entry.Low, 2);
  // Entry 0 was never set, and such an entry reads as all ones in both halves.
  ASSERT_EQ(ReadMessageIndexEntry(Conv().database, IndexKind::Message, 0, entry), 0);
  EXPECT_EQ(entry.High, 0xFFFF);
  EXPECT_EQ(entry.Low, 0xFFFF);
  ASSERT_EQ(ReadMessageIndexEntry(Conv().database, IndexKind::Userbuffer, 1, entry), 0);
  EXPECT_EQ(entry.Low, 0xFFFE);
  // Entry 2 is the highest one set, so index 3 starts past the end of the file and gives 100.
  // Index 0xFFFF must do the same rather than wrap round to an entry that exists.
  EXPECT_EQ(ReadMessageIndexEntry(Conv().database, IndexKind::Message, 3, entry), 100);
  EXPECT_EQ(ReadMessageIndexEntry(Conv().database, IndexKind::Userbuffer, 0xFFFF, entry), 100);
  MbidIndexEntry mbid;
  ASSERT_EQ(ReadMbidIndexEntry(Conv().database, 3, mbid), 0);
  EXPECT_EQ(mbid.Kind, 1);
  EXPECT_EQ(mbid.Reference, 0x12345678);
  EXPECT_EQ(ReadMbidIndexEntry(Conv().database, 4, mbid), 100);
  CloseDescriptionDatabase(Conv().database);
  // After the close even entry 2, which was readable above, fails, and with 103 rather than 100.
  EXPECT_EQ(ReadMessageIndexEntry(Conv().database, IndexKind::Message, 2, entry), 103);
}

TEST_F(DatabaseTest, AFileChangedBetweenTwoOpensIsSeenByTheSecond) {
  descbuild::DescriptionSet set;
  set.SetMessageEntry(1, descbuild::Dss1Entry);
  OpenDatabase(set);
  CloseDescriptionDatabase(Conv().database);
  EXPECT_FALSE(Conv().database.Open);
  // The same entry gets a new value and the set is opened again, so anything kept from the first
  // open would show here as the old value.
  set.SetMessageEntry(1, descbuild::NotShownEntry);
  OpenDatabase(set);
  MessageIndexEntry entry;
  ASSERT_EQ(ReadMessageIndexEntry(Conv().database, IndexKind::Message, 1, entry), 0);
  EXPECT_EQ(entry.Low, 0xFFFC);
}

}  // namespace
