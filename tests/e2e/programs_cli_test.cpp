// The programs' command lines as a user meets them: help, version and the options they refuse.
#include <dirent.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/test_support.h"

namespace {

using testsupport::CommandResult;

// The names include "." and "..", which every snapshot holds alike, and a directory that cannot be
// opened gives an empty set. Only names are taken, so comparing two snapshots shows files that
// were added or removed, not changed contents.
std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// Each program in a directory holding the input it would work on, so that any work it did
// would leave a file behind.
// An empty debug log: a zero byte count and the direction bitmap.
const std::string EmptyLog(2 + 16384, '\0');

// The member dir is constructed before the constructor's body runs, so the temporary directory
// exists by the time the input files are written by their relative names. The loops below make a
// new Scratch in each pass, so no case sees files left by another.
struct Scratch {
  testsupport::ScopedTempDir dir;
  Scratch() {
    testsupport::WriteFileBytes("debu_zep.log", EmptyLog);
    testsupport::WriteFileBytes("in.txt", "text\r\n");
  }
  CommandResult Run(const std::string& program, const std::string& args) {
    return testsupport::RunCommand(testsupport::ProgramPath(program) + " " + args);
  }
};

const char* const Programs[] = {"browse", "debuglog", "vidprobe", "quillet"};

TEST(ProgramCommandLine, HelpAndVersionPrintAndDoNoWork) {
  for (const char* program : Programs) {
    SCOPED_TRACE(program);
    Scratch s;
    // The snapshot comes after Scratch has written its input files, so they are in both sets and
    // do not count as a difference.
    const std::set<std::string> before = FilesIn(s.dir.path);
    const CommandResult help = s.Run(program, "--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this tests a prefix without searching
    // the rest of the text.
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + program, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    const CommandResult version = s.Run(program, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(std::string(program) + " ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(FilesIn(s.dir.path), before);
  }
}

// Help or version text that cannot be written is a failure, told on stderr.
TEST(ProgramCommandLine, HelpAndVersionIntoAFullDeviceFail) {
  for (const char* program : Programs) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      Scratch s;
      // /dev/full can be opened but fails each write with ENOSPC, which is where the last words of
      // the expected message come from. A program that ignored the result of its writes or of the
      // final flush would still end with 0 here.
      const CommandResult status =
          testsupport::RunCommand(testsupport::ProgramPath(program) + " " + option + " >/dev/full");
      EXPECT_EQ(status.status, 1);
      EXPECT_NE(status.err.find(std::string(program) + ": cannot write to standard output: No space left on device"),
                std::string::npos)
          << status.err;
    }
  }
}

TEST(ProgramCommandLine, BadOptionsAreToldOnStderrWithStatus2) {
  // told is looked for anywhere in stderr, so it holds just the part that matters, often the
  // offending argument in its quotes. In "--video-mode 3 -xy" the 3 is taken as the option's value
  // and, of the letters run together, only the first is reported, as '-x'.
  const struct {
    const char* program;
    const char* args;
    const char* told;  // part of the message
  } cases[] = {
      {"browse", "-x", "'-x'"},
      {"browse", "--video-mode 3 -xy", "unknown option '-x'"},
      {"browse", "--bogus in.txt", "'--bogus'"},
      {"browse", "--adapter", "'--adapter' needs a value"},
      {"browse", "--adapter cga in.txt", "'cga'"},
      {"browse", "--adapter= in.txt", "svga or vga"},
      {"browse", "--video-mode x in.txt", "'x'"},
      {"browse", "--video-mode 300 in.txt", "'300'"},
      {"browse", "--video-mode 100h in.txt", "'100h'"},
      {"browse", "--video-mode", "'--video-mode' needs a value"},
      {"browse", "--help=1", "'--help=1'"},
      {"browse", "in.txt --adapter vga", "'--adapter' must come before the file name"},
      {"browse", "in.txt --help", "'--help' must come before the file name"},
      {"debuglog", "--adapter vga", "'--adapter'"},
      {"debuglog", "--video-mode=3", "'--video-mode=3'"},
      {"debuglog", "-q", "'-q'"},
      // An output name that looks like an option must not become a file of that name.
      {"debuglog", "debu_zep.log --help", "'--help' must come before the file name"},
      {"debuglog", "debu_zep.log -x", "'-x' must come before the file name"},
      {"debuglog", "a b c", "too many file names"},
      {"vidprobe", "--adapter ega", "'ega'"},
      {"vidprobe", "--video-mode 0x", "'0x'"},
      {"vidprobe", "--video-mode -1", "'-1'"},
      {"vidprobe", "--vga", "'--vga'"},
      {"vidprobe", "Video.fil", "takes no file names"},
      {"quillet", "--adapter cga trace.txt", "'cga'"},
      {"quillet", "-x", "'-x'"},
      {"quillet", "trace.txt --video-mode 7", "'--video-mode' must come before the file name"},
      {"quillet", "--decode", "--decode needs a trace file name"},
      {"quillet", "--decode --line 3 in.txt other.txt", "--line takes one trace file name"},
      {"quillet", "--decode --source-line 3 in.txt other.txt", "--source-line takes one trace file name"},
      {"quillet", "--line 3 in.txt", "--line needs --decode"},
      {"quillet", "--all in.txt", "--all needs --decode"},
      {"quillet", "--decode --line 0 in.txt", "from 1, not '0'"},
      {"quillet", "--decode --line 3x in.txt", "not '3x'"},
      {"quillet", "--decode --line", "'--line' needs a value"},
      {"quillet", "--decode --all --line 3 in.txt", "--line and --all exclude each other"},
      {"quillet", "--decode --line 3 --line 4 in.txt", "--line is given twice"},
      {"quillet", "--decode --all=1 in.txt", "'--all=1'"},
      {"quillet", "--decode --config= in.txt", "--config needs a file name"},
      {"quillet", "--decode --dss1 q931 in.txt", "--dss1 is standard or default, not 'q931'"},
      {"quillet", "--decode --dss1 standard --dss1 default in.txt", "--dss1 is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args);
    Scratch s;
    const std::set<std::string> before = FilesIn(s.dir.path);
    const CommandResult r = s.Run(c.program, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(std::string(c.program) + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    // The input in "debu_zep.log --help" exists, so an option wrongly taken as the output name
    // would show up here as a file called "--help".
    EXPECT_EQ(FilesIn(s.dir.path), before);
  }
}

// After "--" every argument is a file name, even one that starts with a dash.
TEST(ProgramCommandLine, DoubleDashEndsTheOptions) {
  Scratch s;
  testsupport::WriteFileBytes("-in.log", EmptyLog);
  // Both names come after "--": the first is the input written above, the second the output to
  // create.
  const CommandResult r = s.Run("debuglog", "-- -in.log -out.txt");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(testsupport::PathExists("-out.txt"));
  // Here "--" stands between the names: the input before it is an ordinary argument, and the
  // output after it may still start with a dash.
  const CommandResult later = s.Run("debuglog", "debu_zep.log -- -later.txt");
  EXPECT_EQ(later.status, 0) << later.out << later.err;
  EXPECT_TRUE(testsupport::PathExists("-later.txt"));
}

}  // namespace
