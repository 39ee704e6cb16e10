// Replacing a file: the old content stays until the new one is complete, and the replacement
// looks like the old file (mode, owner, links); nothing is left beside it on any way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "platform/io_result.h"
#include "platform/replace_files.h"
#include "support/test_support.h"

using namespace platform;
using testsupport::PathExists;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

std::set<std::string> Entries(const std::string& dir = ".") {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// stat follows links, so this is the mode of the file at the end of a chain. The mask keeps the
// set-id and sticky bits; 0 stands for a file that cannot be looked at.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The whole sequence as a caller uses it: BeginReplace opens f for the new content, the text is
// written, and only FinishReplace puts it in the old file's place.
bool Replace(const std::string& name, const std::string& text) {
  FileReplacement r;
  DosFile f;
  if (!BeginReplace(r, f, name)) return false;
  std::size_t written = 0;
  FileBlockWrite(f, text.data(), text.size(), written);
  return FinishReplace(r, f);
}

class ReplaceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless();
    // The mask belongs to the process, so it is fixed here and restored in TearDown. With 022 a
    // new file comes out as 0666 less 022, which is the 0644 the table expects.
    oldMask = umask(022);
  }
  void TearDown() override {
    umask(oldMask);
    // A failed ASSERT can leave a test before it clears its fault; the next test must not inherit
    // it.
    SetWriteFault({});
  }
  testsupport::ScopedTempDir dir;
  mode_t oldMask = 0;
};

TEST_F(ReplaceFiles, TheReplacementKeepsTheModeAndTheLinks) {
  struct Case {
    const char* what;
    std::string name;        // as the program is given it
    std::string written;     // the file that gets the new content
    mode_t mode;             // of the old file; 0: none there yet
    mode_t expected;
  };
  const Case cases[] = {
      {"private file", "private.txt", "private.txt", 0600, 0600},
      {"executable", "tool.sh", "tool.sh", 0750, 0750},
      {"set-group bit, same owner", "shared.txt", "shared.txt", 02664, 02664},
      {"new file takes the umask", "new.txt", "new.txt", 0, 0644},
      {"DOS spelling of an existing name", "SUB\\Deep.TXT", "sub/deep.txt", 0640, 0640},
      {"a link", "link.txt", "real.txt", 0604, 0604},
      {"a chain of links into a folder", "chain.txt", "sub/end.txt", 0600, 0600},
      {"a link to nothing yet", "dangling.txt", "sub/later.txt", 0, 0644},
  };
  std::filesystem::create_directory("sub");
  ASSERT_EQ(symlink("real.txt", "link.txt"), 0);
  ASSERT_EQ(symlink("sub/step.txt", "chain.txt"), 0);
  ASSERT_EQ(symlink("end.txt", "sub/step.txt"), 0);  // relative to its own folder
  // An absolute target, where the other links are relative, so both ways of naming one are
  // followed.
  ASSERT_EQ(symlink(("" + dir.path + "/sub/later.txt").c_str(), "dangling.txt"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.mode != 0) {
      WriteFileBytes(c.written, "old content\r\n");
      ASSERT_EQ(chmod(c.written.c_str(), c.mode), 0);
    }
    // Both folders are noted, because the fresh file may stand beside the link or beside the file
    // it leads to.
    std::set<std::string> before = Entries(), beforeSub = Entries("sub");
    ASSERT_TRUE(Replace(c.name, "new\r\n")) << IoResult();
    EXPECT_EQ(ReadFileBytes(c.written), "new\r\n");
    EXPECT_EQ(ModeOf(c.written), c.expected);
    // Where there was no old file the listing rightly grows by the new one, so only real
    // replacements are compared.
    if (c.mode != 0) {
      EXPECT_EQ(Entries(), before);
      EXPECT_EQ(Entries("sub"), beforeSub);
    }
  }
  // Renaming over the name as given would turn the link into a plain file; the links must survive
  // and only their targets change.
  for (const char* link : {"link.txt", "chain.txt", "sub/step.txt", "dangling.txt"})
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
}

TEST_F(ReplaceFiles, AFailedWriteLeavesTheOldFileAndNothingBeside) {
  struct Case {
    const char* what;
    WriteFault fault;
    bool finish;  // FinishReplace (the writer saw no error) or AbandonReplace
  };
  // The write error returns a code, the full disk takes 3 of the 11 bytes without one, and the
  // last case writes everything. AbandonReplace has to clean up alike after all three.
  const Case cases[] = {
      {"write error", {"out.txt", IoDiskWriteError, -1}, false},
      {"full disk", {"out.txt", 0, 3}, false},
      {"given up by the writer", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("out.txt", "the old listing\r\n");
    std::set<std::string> before = Entries();
    SetWriteFault(c.fault);
    FileReplacement r;
    DosFile f;
    ASSERT_TRUE(BeginReplace(r, f, "out.txt"));
    // BeginReplace opens with errors returned, so a failing write comes back to the writer, who
    // can still call AbandonReplace.
    EXPECT_FALSE(f.checkIo);
    EXPECT_NE(Entries(), before) << "the fresh file is beside the old one";
    std::size_t written = 0;
    FileBlockWrite(f, "new content", 11, written);
    AbandonReplace(r, f);
    SetWriteFault({});
    EXPECT_EQ(ReadFileBytes("out.txt"), "the old listing\r\n");
    EXPECT_EQ(Entries(), before);
  }
}

TEST_F(ReplaceFiles, TargetsThatCannotBeReplaced) {
  std::filesystem::create_directory("folder");
  WriteFileBytes("locked.txt", "keep");
  // Replacing by rename needs write permission on the folder only, so a read-only file is
  // protected just by BeginReplace checking for it.
  ASSERT_EQ(chmod("locked.txt", 0444), 0);
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {{"folder", IoAccessDenied}, {"locked.txt", IoAccessDenied}, {"nodir/x.txt", IoPathNotFound}};
  std::set<std::string> before = Entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileReplacement r;
    DosFile f;
    EXPECT_FALSE(BeginReplace(r, f, c.name));
    EXPECT_EQ(IoResult(), c.code);
    EXPECT_FALSE(FileIsOpen(f));
  }
  EXPECT_EQ(ReadFileBytes("locked.txt"), "keep");
  EXPECT_EQ(Entries(), before);
}

TEST_F(ReplaceFiles, DevicesAndPipesAreWrittenStraightThrough) {
  ASSERT_TRUE(Replace("/dev/null", "gone"));
  // A rename over the name would have left a plain file where the device was.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  FileReplacement r;
  DosFile f;
  // Nobody reads the pipe yet, and the call must fail at once and not wait for a reader.
  EXPECT_FALSE(BeginReplace(r, f, "pipe"));
  // Kept in a variable because reading IoResult clears it, and the code is needed twice.
  const int code = IoResult();
  EXPECT_NE(code, IoOk);
  EXPECT_TRUE(r.noReader);
  EXPECT_EQ(ReplaceFailureText(r, code), "no process reads the pipe");

  // Opened without blocking, as a plain open for reading would wait for a writer in this same
  // thread.
  const int reader = open("pipe", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(Replace("pipe", "through"));
  char got[16] = {};
  // The 7 bytes of "through" wait in the pipe after the writer has closed it. The zeroed buffer
  // ends the text for the comparison below.
  EXPECT_EQ(read(reader, got, sizeof got), 7);
  EXPECT_STREQ(got, "through");
  close(reader);
  EXPECT_EQ(Entries(), (std::set<std::string>{"pipe"}));
}

// A program ended by a signal in the middle of writing takes its fresh file along. (SIGPIPE is
// ignored here once a pipe has been written, SIGHUP may be ignored by what runs the tests; the
// programs' own tests send them.)
TEST_F(ReplaceFiles, EverySignalThatEndsTheProgramRemovesTheFreshFile) {
  WriteFileBytes("out.txt", "the old listing\r\n");
  const std::set<std::string> before = Entries();
  for (int signal : {SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGRTMIN}) {
    SCOPED_TRACE(signal);
    // Each signal gets its own child, since it is meant to end the process that receives it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FileReplacement r;
      DosFile f;
      // _exit leaves without running the exit handlers inherited from the test program. 90 means
      // the replacement did not begin, 91 that no fresh file stood beside the old one, 92 that the
      // signal did not end the child.
      if (!BeginReplace(r, f, "out.txt")) _exit(90);
      std::size_t written = 0;
      FileBlockWrite(f, "half", 4, written);
      if (Entries().size() != 2) _exit(91);
      kill(getpid(), signal);
      _exit(92);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must end by the signal itself: a handler that cleaned up and then called exit
    // would hide the cause from the parent.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(ReadFileBytes("out.txt"), "the old listing\r\n");
  }
}

// Names that would replace one file share a key, whatever way they reach it.
TEST_F(ReplaceFiles, NamesOfOneFileShareAKey) {
  std::filesystem::create_directory("sub");
  WriteFileBytes("sub/file.txt", "x");
  ASSERT_EQ(symlink("sub/file.txt", "link.txt"), 0);
  ASSERT_EQ(link("sub/file.txt", "hard.txt"), 0);
  ASSERT_EQ(symlink("later.txt", "sub/dangling.txt"), 0);
  struct Case {
    const char* a;
    const char* b;
    // Whether the two names must give equal keys. A path alone cannot serve as the key, since
    // "hard.txt" and "sub/file.txt" are different paths of one file; for a file not made yet there
    // is only the path to go by.
    bool same;
  };
  const Case cases[] = {
      {"sub/file.txt", "./sub/file.txt", true},
      {"sub/file.txt", "sub/../sub/file.txt", true},
      {"sub/file.txt", "link.txt", true},
      {"sub/file.txt", "hard.txt", true},
      {"sub/file.txt", "SUB\\FILE.TXT", true},          // the DOS spelling of it
      {"sub/new.txt", "./sub/new.txt", true},             // not made yet
      {"sub/later.txt", "sub/dangling.txt", true},        // made through the link
      {"sub/file.txt", "sub/new.txt", false},
      {"new.txt", "sub/new.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(ReplaceTargetKey(c.a) == ReplaceTargetKey(c.b), c.same);
  }
}

// A file name on Linux may have 255 bytes. The fresh name starts with "~", so a target of full
// length has to be shortened to make room: 4 bytes for "dir/" and 255 for the name.
TEST(FreshNames, FitWhereTheTargetFits) {
  const std::string longest(255, 'L');
  const std::string fresh = FreshNameBeside("dir/" + longest);
  EXPECT_EQ(fresh.size(), 4 + 255u);
  EXPECT_EQ(fresh.compare(0, 5, "dir/~"), 0);
  // Two calls for one target must differ, so that two replacements under way do not meet in one
  // fresh file.
  EXPECT_NE(FreshNameBeside("a.txt"), FreshNameBeside("a.txt"));
}

}  // namespace
