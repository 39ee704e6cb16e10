/*
 * Runs the quilletdb program through the shell and checks its exit status, its two output streams
 * and the files it leaves. A ScopedTempDir comes first in the tests, because it also moves the
 * process into the fresh directory and the relative names used afterwards depend on that. Where a
 * database is needed, WriteSampleDatabase puts NET.* and two name files there. Claims that nothing
 * was written rest on comparing file bytes and a Listing taken before the run with those after it.
 * Two tests call quilletdb::ReplaceFiles directly, since the fault or hook they set exists only in
 * the calling process.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "platform/dos_files.h"
#include "platform/io_result.h"
#include "platform/replace_files.h"
#include "quilletdb/database_files.h"
#include "descdb/database_builder.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ScopedTempDir;
using testsupport::WriteFileBytes;

// The files that make up one database. The first test counts them as a literal 7u, so a change
// here must be made there too.
const char* const Extensions[] = {".ver", ".msg", ".bid", ".mod", ".sem", ".syn", ".usb"};

std::string Tool() { return testsupport::ProgramPath("quilletdb"); }

// The names include "." and "..", which is why the expected sizes below start with 2u. A directory
// that cannot be opened gives an empty set. Only names are compared, so changed contents need a
// check of their own.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this function, and
// the calling test goes on.
void WriteSampleDatabase(const std::string& dir) {
  descbuild::DescriptionSet s;
  // The set elements and the mode are added first because the references returned for them go into
  // the field, the message entry and the MBID entry below.
  std::int32_t colours = s.AddSetElements({"RED", "GREEN"});
  std::int32_t mode = s.AddMode({.modeId = 3, .sizeBits = 16, .name = "PAIR", .kind = descdb::KindStructure});
  s.AddField({.modeId = 3, .name = "Colour", .sizeBits = 1, .typeName = "", .typeReference = colours, .kind = descdb::KindSetElement});
  s.AddSynonymChain({{1, "ONE"}});
  // Entries take four bytes in NET.msg, so entry 2 starts at byte 8, where the check test
  // overwrites it.
  s.SetMessageEntry(2, static_cast<std::uint32_t>(mode));
  s.SetMessageEntry(3, descbuild::Dss1Entry);
  s.SetMbidEntry(1, {descdb::MbidMode, mode});
  s.SetVmiName(1, "FIRST VMI");
  s.SetBidName(1, "FIRST MBID");
  ASSERT_TRUE(descbuild::WriteDescriptionSet(s, dir, "NET", "VMI.NAM", "BID.NAM"));
}

TEST(QuilletdbProgram, DecompileThenCompileWritesTheSameFiles) {
  ScopedTempDir dir;
  WriteSampleDatabase(dir.path);
  // Giving both name files puts their names and contents in net.yaml, so the compile below can
  // write them again.
  auto r = RunCommand(Tool() + " --vmi VMI.NAM --bid BID.NAM decompile NET net.yaml");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(mkdir("out", 0700), 0);
  // The name files land beside the database under the names the document records, or where
  // the command line puts them.
  r = RunCommand(Tool() + " --bid=other.nam compile net.yaml out/NEW");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* ext : Extensions) EXPECT_EQ(ReadFileBytes(std::string("out/NEW") + ext), ReadFileBytes(std::string("NET") + ext)) << ext;
  EXPECT_EQ(ReadFileBytes("out/VMI.NAM"), ReadFileBytes("VMI.NAM"));
  // The path given with --bid is taken from the current directory, not from beside the database,
  // so this file is not in the count for "out".
  EXPECT_EQ(ReadFileBytes("other.nam"), ReadFileBytes("BID.NAM"));
  EXPECT_EQ(Listing("out").size(), 2u + 7u + 1u);   // . and .. and nothing left over

  // The output name "-" sends the document to standard output. Without --vmi the document has no
  // vmi-names section.
  r = RunCommand(Tool() + " decompile NET -");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("kind: structure"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("vmi-names"), std::string::npos);
}

// The sample the build compiled, decompiled and compiled again by the program, gives its files.
TEST(QuilletdbProgram, TheBuiltSampleComesBack) {
  ScopedTempDir dir;
  // The working directory is now the temporary one, so this path works only if QUILLET_BIN_DIR is
  // absolute.
  const std::string sample = QUILLET_BIN_DIR "/../samples/";
  auto r = RunCommand(Tool() + " --vmi " + sample + "SAMPLE.VMI --bid " + sample + "SAMPLE.BNM decompile " + sample +
                      "SAMPLE sample.yaml");
  ASSERT_EQ(r.status, 0) << r.err;
  // No name options here: SAMPLE.VMI and SAMPLE.BNM must come back under the names recorded in the
  // document.
  r = RunCommand(Tool() + " compile sample.yaml SAMPLE");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* ext : Extensions)
    EXPECT_EQ(ReadFileBytes(std::string("SAMPLE") + ext), ReadFileBytes(sample + "SAMPLE" + ext)) << ext;
  EXPECT_EQ(ReadFileBytes("SAMPLE.VMI"), ReadFileBytes(sample + "SAMPLE.VMI"));
  EXPECT_EQ(ReadFileBytes("SAMPLE.BNM"), ReadFileBytes(sample + "SAMPLE.BNM"));
}

TEST(QuilletdbProgram, ARefusedDocumentWritesNothing) {
  ScopedTempDir dir;
  WriteSampleDatabase(dir.path);
  // The misspelt kind stands on the fourth line, in the first mode, hence "bad.yaml:4" and
  // "modes[0]" in the expected message.
  WriteFileBytes("bad.yaml", "version: [VERSION = VERSION 2.0]\nmodes:\n  - mode-id: 1\n    kind: strcture\n");
  // The target is an existing database, so an overwrite shows in the bytes and a stray file shows
  // in the listing.
  const std::string before = ReadFileBytes("NET.mod");
  const auto listing = Listing(dir.path);
  auto r = RunCommand(Tool() + " compile bad.yaml NET");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.yaml:4: modes[0].kind: unknown kind 'strcture'; nothing was written"), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFileBytes("NET.mod"), before);
  EXPECT_EQ(Listing(dir.path), listing);

  // A name file the document records nowhere is refused the same way.
  WriteFileBytes("names.yaml", "version: [V]\nvmi-names: {names: {0: A}}\n");
  r = RunCommand(Tool() + " compile names.yaml NET");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("give --vmi"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes("NET.mod"), before);
}

// A target that cannot be replaced is found before any file is touched.
TEST(QuilletdbProgram, ATargetThatCannotBeReplacedLeavesEveryFile) {
  ScopedTempDir dir;
  WriteSampleDatabase(dir.path);
  ASSERT_EQ(RunCommand(Tool() + " decompile NET net.yaml").status, 0);
  for (const char* ext : Extensions) WriteFileBytes(std::string("OLD") + ext, "old");
  // The file has to go first, as mkdir fails on a name that exists. A file cannot be renamed over
  // the directory that takes its place.
  ASSERT_EQ(remove("OLD.sem"), 0);
  ASSERT_EQ(mkdir("OLD.sem", 0700), 0);
  const auto listing = Listing(dir.path);
  auto r = RunCommand(Tool() + " compile net.yaml OLD");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("OLD.sem"), std::string::npos) << r.err;
  // OLD.ver stands before OLD.sem in Extensions, so replacing the files in that order without
  // looking ahead would already have changed it.
  EXPECT_EQ(ReadFileBytes("OLD.ver"), "old");
  EXPECT_EQ(Listing(dir.path), listing);
}

TEST(QuilletdbProgram, AFailedWriteReplacesNoneAndLeavesNoFreshFiles) {
  ScopedTempDir dir;
  WriteFileBytes("A.ver", "old ver");
  WriteFileBytes("A.sem", "old sem");
  const auto listing = Listing(dir.path);
  // The fault hits the second file of the list, so A.ver keeps its old bytes only if no file is
  // replaced until the writing of both has succeeded.
  platform::SetWriteFault({"A.sem", platform::IoDiskWriteError, -1});
  std::string error;
  EXPECT_FALSE(quilletdb::ReplaceFiles({{"A.ver", "new"}, {"A.sem", "new"}}, error));
  // The fault stays set in this process until cleared, and would otherwise reach the second
  // ReplaceFiles below and later tests.
  platform::SetWriteFault({});
  EXPECT_NE(error.find("cannot write A.sem"), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes("A.ver"), "old ver");
  EXPECT_EQ(Listing(dir.path), listing);
  EXPECT_TRUE(quilletdb::ReplaceFiles({{"A.ver", "new"}, {"A.sem", "new"}}, error)) << error;
  EXPECT_EQ(ReadFileBytes("A.sem"), "new");
}

// check: nothing and status 0 for a sound database, a line for each finding and status 1 otherwise.
TEST(QuilletdbProgram, CheckReportsEachFindingOnALine) {
  ScopedTempDir dir;
  WriteSampleDatabase(dir.path);
  auto r = RunCommand(Tool() + " check NET");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = RunCommand(Tool() + " check " QUILLET_BIN_DIR "/../samples/SAMPLE");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::string msg = ReadFileBytes("NET.msg");
  // Byte 8 is entry 2 at four bytes an entry. It now points to record 99, which the sample does
  // not have.
  msg.replace(8, 4, descdb::EncodeIndexEntry(99));
  WriteFileBytes("NET.msg", msg);
  // The sample's one synonym fills record 0, so the two added bytes are the start of an incomplete
  // record 1.
  WriteFileBytes("NET.syn", ReadFileBytes("NET.syn") + "AB");
  r = RunCommand(Tool() + " check NET");
  EXPECT_EQ(r.status, 1);
  // Findings go to standard output although the status is 1; standard error stays empty.
  EXPECT_EQ(r.out, "NET.msg: entry 2: entries: record 99 does not exist\n"
                   "NET.syn: record 1: the file ends 2 bytes into this record\n");
  EXPECT_EQ(r.err, "");
}

TEST(QuilletdbProgram, CommandLine) {
  ScopedTempDir dir;
  struct Case {
    const char* args;
    int status;
    const char* text;   // in stdout for status 0, stderr otherwise
  };
  // Status 2 is for a command line that is refused as such, status 1 for a well-formed one whose
  // work fails. The shell parses args, so '' passes an empty name and >/dev/full redirects the
  // program's output inside RunCommand's own redirection.
  const Case cases[] = {
      {"--help", 0, "Usage: quilletdb [--vmi FILE] [--bid FILE] decompile BASE OUT.yaml"},
      {"--help", 0, "quilletdb check BASE"},
      {"--version", 0, "quilletdb 1.0.0"},
      {"", 2, "a command is missing"},
      {"build NET x.yaml", 2, "unknown command 'build'"},
      {"compile only.yaml", 2, "compile takes two names"},
      {"--color decompile NET x.yaml", 2, "unknown option '--color'"},
      {"decompile NET x.yaml --vmi VMI.NAM", 2, "option '--vmi' must come before the file name"},
      {"--vmi", 2, "option '--vmi' needs a value"},
      {"--vmi= decompile NET x.yaml", 2, "option '--vmi' needs a file name"},
      {"--help=x", 2, "unknown option '--help=x'"},
      {"check", 2, "check takes one name"},
      {"check NET x.yaml", 2, "check takes one name"},
      {"--vmi V check NET", 2, "check reads no name files"},
      {"check MISSING", 1, "cannot read MISSING.ver: File not found"},
      {"check od/", 2, "names no file"},
      {"decompile MISSING x.yaml", 1, "cannot read MISSING.ver: File not found"},
      {"compile missing.yaml NET", 1, "cannot read missing.yaml"},
      {"--help >/dev/full", 1, "quilletdb: cannot write to standard output: No space left on device"},
      {"--version >/dev/full", 1, "quilletdb: cannot write to standard output: No space left on device"},
      {"compile x.yaml ''", 2, "the database name '' names no file"},
      {"compile x.yaml od/", 2, "the database name 'od/' names no file"},
      {"compile x.yaml /", 2, "the database name '/' names no file"},
      {"compile x.yaml od/.", 2, "names no file"},
      {"compile x.yaml ..", 2, "names no file"},
      {"decompile '' x.yaml", 2, "names no file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = RunCommand(Tool() + " " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.text), std::string::npos) << r.out << r.err;
  }
  EXPECT_FALSE(testsupport::PathExists("x.yaml"));
  // Just "." and "..": none of the cases may leave a file behind.
  EXPECT_EQ(Listing(dir.path).size(), 2u);
}

// Two outputs are the same file however they are named: the one written last would hold both.
TEST(QuilletdbProgram, TwoNamesForOneFileAreRefused) {
  ScopedTempDir dir;
  WriteSampleDatabase(dir.path);
  ASSERT_EQ(RunCommand(Tool() + " --vmi VMI.NAM --bid BID.NAM decompile NET net.yaml").status, 0);
  ASSERT_EQ(mkdir("od", 0700), 0);
  for (const char* ext : Extensions) WriteFileBytes(std::string("od/X") + ext, "old");
  ASSERT_EQ(symlink("od/X.ver", "ver.lnk"), 0);
  ASSERT_EQ(symlink("X.new", "od/new.lnk"), 0);   // to a file not made yet, beside the database
  // A hard link has a path of its own that resolves to nothing else, so comparing resolved paths
  // would not find this pair.
  ASSERT_EQ(link("od/X.mod", "mod.hard"), 0);
  struct Case {
    const char* options;
    const char* names;   // the two names in the message
  };
  // The last two cases name files that do not exist yet, so there the match must come from the
  // paths and the link's target.
  const Case cases[] = {
      {"--vmi ./od/X.ver", "od/X.ver and ./od/X.ver"},
      {"--vmi ver.lnk", "od/X.ver and ver.lnk"},
      {"--bid mod.hard", "od/X.mod and mod.hard"},
      {"--vmi od/X.new --bid od/new.lnk", "od/X.new and od/new.lnk"},
      {"--vmi od/../od/N --bid ./od/N", "od/../od/N and ./od/N"},
  };
  const auto listing = Listing("od");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    auto r = RunCommand(Tool() + " " + c.options + " compile net.yaml od/X");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string(c.names) + " are the same file"), std::string::npos) << r.err;
    for (const char* ext : Extensions) EXPECT_EQ(ReadFileBytes(std::string("od/X") + ext), "old") << ext;
    EXPECT_EQ(Listing("od"), listing);
  }
  // Names of different files are no trouble.
  EXPECT_EQ(RunCommand(Tool() + " --vmi od/X.vmi --bid od/new.lnk compile net.yaml od/X").status, 0);
  // The bytes arrive under X.new, which shows that the link was followed to a target that did not
  // exist before.
  EXPECT_EQ(ReadFileBytes("od/X.new"), ReadFileBytes("BID.NAM"));
}

// What would cost far more memory than a real database is refused before it is taken in.
TEST(QuilletdbProgram, DocumentsBeyondTheBoundsAreRefused) {
  ScopedTempDir dir;
  {
    std::ofstream sparse("huge.yaml", std::ios::binary);
  }
  // 3 GiB, 192 times the bound of 16777216 bytes. The wide type is needed because 3 << 30
  // overflows a 32-bit int.
  std::filesystem::resize_file("huge.yaml", std::uintmax_t{3} << 30);   // a hole: nothing to write
  // The file itself is small, about 1 MiB of text and 8000 bytes of aliases, so the size bound
  // lets it pass. Expanded, 2000 aliases of 1 MiB would come to about 2 GB; 16 of them already
  // make 16777216 bytes.
  WriteFileBytes("bomb.yaml", "version: [&a \"" + std::string(1 << 20, 'x') + "\"" + [] {
    std::string aliases;
    for (int i = 0; i < 2000; ++i) aliases += ", *a";
    return aliases;
  }() + "]\n");
  struct Case {
    const char* document;
    const char* message;
  };
  const Case cases[] = {
      {"huge.yaml", "huge.yaml: the document is larger than 16777216 bytes"},
      {"bomb.yaml", "bomb.yaml:1: the aliases up to here would add more than 16777216 bytes of values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    auto r = RunCommand(Tool() + " compile " + c.document + " NET");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string(c.message)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; nothing was written"), std::string::npos) << r.err;
    EXPECT_FALSE(testsupport::PathExists("NET.ver"));
  }
  EXPECT_EQ(Listing(dir.path).size(), 2u + 2u);
}

// Short of memory, the program says so and fails; nothing is left behind.
TEST(QuilletdbProgram, OutOfMemoryIsAMessageAndStatus1) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  // Tested in a nested #if because a preprocessor without __has_feature could not parse the call.
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
#endif
  ScopedTempDir dir;
  // About 4 MB of mode records; read, they take some hundred times that.
  std::string document = "version: [VERSION = VERSION 2.0]\nmodes:\n";
  // 4 MiB stays below the document size bound, so only memory can stop the program. At about 50
  // bytes a record there are some 84000, so the ids repeat after 60000 while the names stay
  // distinct.
  for (int i = 0; document.size() < (4u << 20); ++i)
    document += "  - {mode-id: " + std::to_string(i % 60000) + ", name: MODE" + std::to_string(i) + ", kind: word}\n";
  WriteFileBytes("big.yaml", document);
  WriteFileBytes("small.yaml", "version: [VERSION = VERSION 2.0]\n");
  struct Case {
    const char* document;
    int status;
    const char* text;
  };
  // The small document shows that the program can do its work under the same limit.
  const Case cases[] = {{"small.yaml", 0, ""}, {"big.yaml", 1, "quilletdb: out of memory\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    // ulimit -v counts in KiB, so this is 128 MiB. It binds only the shell that runs the command,
    // not the test process.
    auto r = RunCommand("ulimit -v 131072 && " + Tool() + " compile " + c.document + " OUT");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.text);
    EXPECT_EQ(testsupport::PathExists("OUT.ver"), c.status == 0);
    // Clears the output of the small document, which would otherwise make the check for OUT.ver
    // and the final count fail.
    ASSERT_EQ(std::system("rm -f OUT.*"), 0);
  }
  EXPECT_EQ(Listing(dir.path).size(), 2u + 2u);
}

// A signal that comes while the files are put in place waits for the last of them: the
// database is then all new, and the program ends by the signal afterwards.
TEST(QuilletdbProgram, ASignalDuringTheRenamesLeavesEveryFileNew) {
  ScopedTempDir dir;
  // Static, so that the hook's lambda can use it without a capture.
  static int signalToRaise = 0;
  // The default action of these signals ends the process, which the WIFSIGNALED check relies on.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE, SIGALRM, SIGXCPU, SIGRTMIN}) {
    SCOPED_TRACE(signal);
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* ext : Extensions) {
      // Puts the old contents back, as the round before left the new ones.
      WriteFileBytes(std::string("DB") + ext, "old");
      files.emplace_back(std::string("DB") + ext, std::string("new ") + ext);
    }
    const auto listing = Listing(dir.path);
    signalToRaise = signal;
    // The signal has to end a process, so a child takes it; the hook and the reset handler stay in
    // the child as well.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // SIGQUIT and SIGXCPU dump core by default, and a core file could land in the directory and
      // upset the listing.
      const rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      struct sigaction plain = {};
      plain.sa_handler = SIG_DFL;
      sigaction(signal, &plain, nullptr);   // whatever runs the tests may ignore one
      platform::SetCommitStepHook([](std::size_t renamed) {
        // Raised with three of the seven files in place, so four are still to come when the signal
        // arrives.
        if (renamed == 3) raise(signalToRaise);
      });
      std::string error;
      quilletdb::ReplaceFiles(files, error);
      // Reached only if the signal did not end the child; the parent then sees a normal exit and
      // fails. _exit keeps the child from running the test program's exit handlers.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    for (const auto& [name, bytes] : files) EXPECT_EQ(ReadFileBytes(name), bytes);
    EXPECT_EQ(Listing(dir.path), listing);
  }
}

}  // namespace
