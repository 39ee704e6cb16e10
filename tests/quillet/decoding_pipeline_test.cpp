// quillet --decode on several threads and from standard input, the real program on a generated
// trace of every kind of message: the same bytes on standard output and standard error, in the
// same order, as one conversion after another writes for the file; memory bounded however long
// the trace that comes through a pipe.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "toolkit/text_conversions.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CommandResult;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// A sanitized build runs ten times slower: a fifth of the messages still crosses every window.
constexpr std::size_t GeneratedMessages = Sanitized ? 20'000 : 100'000;

std::string Hex(std::mt19937& random) { return toolkit::ByteToHex2(static_cast<std::uint8_t>(random())).str(); }

// The sample's kinds of message in random order, each with data drawn at random: byte and word
// DATA lines (some of 255 characters), user buffers, MBID continuation lines; between them
// comments, blank lines, lines longer than the browser's rows, a message number no description
// has (a warning each time), line ends CR LF, LF or a lone CR.
std::string GeneratedTrace(std::size_t messages) {
  const std::string headers[] = {
      "    1 SETUP     LTG-01-02 CP-000001 3200 0010 0003 0004A000  0004",
      "    2 STATUS    LTG-01-02 CP-000001 1400 0010 .... 0004A000  ....",
      "    3 CHAIN     LTG-01-02 CP-000001 1100 0010 0003 0004A000  ....",
      "    4 DSS1      LTG-01-02 CP-000001 2300 0010 0003 0004A000  ....",
      "    5 KEEPALIVE LTG-01-02 CP-000001 0600 0010 0003 0004A000  ....",
      "  777 STRAY     LTG-01-02 CP-000001 0600 0010 0003 0004A000  ....",
  };
  std::mt19937 random(27);
  std::string trace = "Generated trace\r\n\r\n";
  for (std::size_t m = 0; m < messages; ++m) {
    const std::string end = random() % 16 == 0 ? "\n" : random() % 16 == 0 ? "\r" : "\r\n";
    const auto kind = random() % 9;
    if (kind < 6) {
      // The stray number rarely: its warning is told for every one.
      trace += headers[kind == 5 && random() % 8 != 0 ? random() % 5 : kind] + end;
      for (auto lines = random() % 4; lines > 0; --lines) {
        if (random() % 2 == 0) {
          trace += "DATA =";
          for (auto b = random() % 4 == 0 ? 83 : random() % 40; b > 0; --b) trace += " " + Hex(random);
        } else {
          trace += "DATA";
          for (auto w = random() % 12; w > 0; --w) trace += " " + Hex(random) + Hex(random);
        }
        trace += end;
      }
      if (random() % 3 == 0) trace += "UBUF = " + Hex(random) + " 00 01" + end;
    } else if (kind < 8) {
      trace += "MBID 00" + std::string(kind == 6 ? "21" : "72") + " = " + Hex(random) + Hex(random) + end;
      for (auto lines = random() % 3; lines > 0; --lines) trace += Hex(random) + Hex(random) + " 0102" + end;
    } else {
      trace += "MBID_0072" + end;
    }
    switch (random() % 6) {
      case 0: trace += std::string(132 + random() % 300, 'c') + end; break;
      case 1: trace += "-- comment --" + end; break;
      default: trace += end;
    }
  }
  return trace;
}

// Where two outputs first differ, and what each holds there: outputs of megabytes are not
// printed whole.
std::string Difference(const std::string& got, const std::string& expected) {
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  const std::size_t from = at < 200 ? 0 : at - 200;
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) + ", first difference at " +
         std::to_string(at) + ":\n--- got\n" + got.substr(from, 400) + "\n--- expected\n" + expected.substr(from, 400);
}

class DecodingPipeline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<testsupport::ScopedTempDir>();
    const fs::path sample = fs::path(QUILLET_BIN_DIR).parent_path() / "samples";
    for (const auto& entry : fs::directory_iterator(sample))
      fs::copy_file(entry.path(), fs::path(dir_->path) / entry.path().filename());
    testsupport::WriteFileBytes("generated.txt", GeneratedTrace(GeneratedMessages));
    // Still thirty times the window.
    testsupport::WriteFileBytes("part.txt", GeneratedTrace(GeneratedMessages / 10));
  }
  static void TearDownTestSuite() { dir_.reset(); }
  static CommandResult Run(const std::string& args) {
    return testsupport::RunCommand(testsupport::ProgramPath("quillet") + " " + args);
  }
  static std::unique_ptr<testsupport::ScopedTempDir> dir_;
};

std::unique_ptr<testsupport::ScopedTempDir> DecodingPipeline::dir_;

// Standard error goes with standard output (2>&1), so that the order of the warnings among the
// messages is compared too.
TEST_F(DecodingPipeline, EveryThreadCountWritesWhatOneThreadWrites) {
  struct Case {
    const char* options;
    std::vector<const char*> threads;
  };
  const Case cases[] = {
      {"", {"--threads 3", ""}},
      {"--format json", {"--threads 4"}},
      {"--lf --message 1-3,777,mbid:0021", {"--threads 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const CommandResult one = Run(std::string("--decode --threads 1 ") + c.options + " generated.txt 2>&1");
    ASSERT_EQ(one.status, 1) << one.out.substr(0, 400);  // the stray messages' warnings
    ASSERT_NE(one.out.find("quillet: generated.txt:"), std::string::npos);
    ASSERT_GT(one.out.size(), GeneratedMessages * 20);
    for (const char* threads : c.threads) {
      SCOPED_TRACE(threads);
      const CommandResult many = Run(std::string("--decode ") + threads + " " + c.options + " generated.txt 2>&1");
      EXPECT_EQ(many.status, one.status);
      EXPECT_TRUE(many.out == one.out) << Difference(many.out, one.out);
    }
  }
  // Apart, the same: nothing on standard error is lost or doubled.
  const CommandResult one = Run("--decode --threads 1 generated.txt");
  const CommandResult many = Run("--decode --threads 4 generated.txt");
  EXPECT_TRUE(many.out == one.out) << Difference(many.out, one.out);
  EXPECT_EQ(many.err, one.err);
}

// Each thread opens the database of its own, but what opening it tells is told once, at the
// first message, as one thread tells it; a database that does not open stops the run there.
TEST_F(DecodingPipeline, WhatOpeningTheDatabaseTellsIsToldOnce) {
  struct Case {
    const char* removed;
    const char* told;
    bool convertedToo;
  };
  const Case cases[] = {
      {"SAMPLE.VMI", "quillet: small.txt:3: Disk error when trying to open a file. The file = SAMPLE.VMI Error = File not found\n",
       true},
      {"SAMPLE.usb", "quillet: small.txt:3: The file = SAMPLE.usb doesn't exist. Correct in the ALT-T window\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    testsupport::ScopedTempDir dir;
    for (const auto& entry : fs::directory_iterator(dir_->path))
      if (entry.path().filename() != c.removed && entry.path().filename() != "generated.txt")
        fs::copy_file(entry.path(), fs::path(dir.path) / entry.path().filename());
    testsupport::WriteFileBytes("small.txt", GeneratedTrace(2000));
    const CommandResult one = Run("--decode --threads 1 --message 1-5 small.txt");
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.err, c.told);
    EXPECT_EQ(one.out.size() > 100000, c.convertedToo);
    const CommandResult many = Run("--decode --threads 4 --message 1-5 small.txt");
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(many.err, c.told);
    EXPECT_TRUE(many.out == one.out) << Difference(many.out, one.out);
  }
}

// What the program writes for a trace from standard input is what it writes for the same file,
// the trace named "-" where the file's name was; many times the window comes through the pipe.
TEST_F(DecodingPipeline, StandardInputIsDecodedAsTheSameFileIs) {
  const std::string trace = testsupport::ReadFileBytes("trace.txt");
  testsupport::WriteFileBytes("other.txt", trace.substr(0, trace.find("    3 CHAIN")));
  auto named = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    std::string file;   // arguments with the file
    std::string input;  // arguments with standard input, and what it is given
    std::string from;   // the file's name in the output, which standard input's replaces
    std::string to;
  };
  const Case cases[] = {
      {"--threads 1 part.txt", "- <part.txt", "part.txt:", "-:"},
      {"--threads 1 part.txt", "--threads 1 - <part.txt", "part.txt:", "-:"},
      {"--threads 1 --format json part.txt", "--threads 3 --format json - <part.txt", "part.txt:", "-:"},
      {"--threads 1 --line 30001 part.txt", "--line 30001 - <part.txt", "part.txt:", "-:"},
      {"--threads 1 --source-line 30001 part.txt", "--source-line 30001 - <part.txt", "part.txt:", "-:"},
      {"--threads 1 --line 7 trace.txt", "--line 7 - <trace.txt", "", ""},
      {"--threads 1 --source-line 21 trace.txt", "--source-line 21 - <trace.txt", "", ""},
      {"--line 28 trace.txt", "--line 28 - <trace.txt", "trace.txt:", "-:"},
      {"--source-line 40 trace.txt", "--source-line 40 - <trace.txt", "trace.txt:", "-:"},
      {"--line 2 trace.txt", "--line 2 - <trace.txt", "trace.txt:", "-:"},
      // Among files, labelled "-" as each file is labelled by its name.
      {"--threads 1 other.txt trace.txt other.txt", "other.txt - other.txt <trace.txt", "trace.txt", "-"},
      {"--format json other.txt trace.txt", "--format json other.txt - <trace.txt", "\"trace\":\"trace.txt\"",
       "\"trace\":\"-\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const CommandResult file = Run("--decode " + c.file + " 2>&1");
    // A pipe, not a file given as standard input: cat's output cannot be read again.
    const std::string input = c.input.substr(c.input.find('<') + 1);
    const std::string args = c.input.substr(0, c.input.find('<'));
    const CommandResult piped = testsupport::RunCommand("cat " + input + " | " + testsupport::ProgramPath("quillet") +
                                                        " --decode " + args + " 2>&1");
    EXPECT_EQ(piped.status, file.status);
    const std::string expected = c.from.empty() ? file.out : named(file.out, c.from, c.to);
    EXPECT_TRUE(piped.out == expected) << Difference(piped.out, expected);
  }
  EXPECT_EQ(Run("--decode - - <trace.txt").status, 2);
}

// A trace that comes through a pipe takes the window and the batches under way, however long it
// is: four times the generated trace, megabytes more than the program may hold.
TEST_F(DecodingPipeline, APipedTraceTakesBoundedMemory) {
  if (Sanitized) GTEST_SKIP() << "a sanitizer's shadow memory is no measure of the program's";
  // The child starts as a copy of this process: this one holds no trace, so that the child's
  // peak is the program's own.
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const std::string program = testsupport::ProgramPath("quillet");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(input[0], 0);
    close(input[0]);
    close(input[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(program.c_str(), "quillet", "--decode", "--format", "json", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  std::signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  for (int copy = 0; copy < 4; ++copy) {
    const int trace = open("generated.txt", O_RDONLY);
    ASSERT_GE(trace, 0);
    char block[1 << 16];
    for (ssize_t got; (got = read(trace, block, sizeof block)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const ssize_t n = write(input[1], block + at, static_cast<std::size_t>(got - at));
        ASSERT_GT(n, 0);
        at += n;
        written += static_cast<std::size_t>(n);
      }
    close(trace);
  }
  close(input[1]);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;  // the stray messages' warnings
  const auto peak = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  EXPECT_LT(peak, std::size_t{48} << 20) << "of " << written << " bytes piped";
  EXPECT_LT(peak, written / 2);
}

}  // namespace
