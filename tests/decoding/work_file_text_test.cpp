// The work-file text and the items of whole traces against transcripts kept from a known-good
// build: every line, warning and item of every message, in both DSS1 readings. The fixtures are
// rewritten by running with QUILLET_WRITE_GOLDEN=1; QUILLET_GOLDEN_DIR names a folder outside
// the tree where a larger run (a long generated trace, and the conversion corpus grown by a
// fuzzing run that QUILLET_GOLDEN_CORPUS names) keeps its own transcripts the first time and is
// compared with them afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decoding/conversion.h"
#include "decoding/description_database.h"
#include "decoding/generated_trace.h"
#include "decoding/message_decoding.h"
#include "decoding/trace_reader.h"
#include "decoding/work_file_text.h"
#include "fuzz/conversion_input.h"
#include "support/test_support.h"
#include "transcript.h"
#include "toolkit/text_conversions.h"

using namespace decoding;

namespace {

namespace fs = std::filesystem;

struct CollectedLines : LineSink {
  std::vector<std::string> lines;
  void Line(std::string_view line) override { lines.emplace_back(line); }
};

// How each role lays its item out, the quirks of the old lines included.
TEST(WorkFileTextRoles, EachRoleLaysOutItsLines) {
  const std::string ab20 = "AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB";
  struct Case {
    const char* name;
    std::function<void(Conversion&)> report;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a prefix shorter than the indent gives way to blanks",
       [](Conversion& c) {
         ShowItemText(c, {TextRole::Line, "ab", "01 ", 4});
         ShowItemText(c, {TextRole::Line, "  x = ", "01 ", 4});
       },
       {"    01 ", "  x = 01 "}},
      {"an empty line is still a line", [](Conversion& c) { ShowItemText(c, {TextRole::Line, "", ""}); }, {""}},
      {"a heading ends before its '=' and is left out when only blanks remain",
       [](Conversion& c) {
         ShowHeading(c, "  head = ");
         ShowHeading(c, "      = ");
         ShowHeading(c, "");
       },
       {"  head "}},
      {"array elements are packed until the line passes 56 columns",
       [](Conversion& c) {
         BeginArrayText(c, "  list = ", 4);
         for (int i = 0; i < 20; ++i) ShowItemText(c, {TextRole::Element, "", "AB "});
         EndArrayText(c);
       },
       {"  list ", "    AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB ", "    AB AB "}},
      {"an array's head is the indent's blanks when its prefix is shorter",
       [](Conversion& c) {
         BeginArrayText(c, "", 2);
         ShowItemText(c, {TextRole::Element, "", "T "});
         EndArrayText(c);
       },
       {"  ", "  T "}},
      // What is packed after it is written only once it is longer than the indent.
      {"after a wrapped element the packing starts at the line's start",
       [&ab20](Conversion& c) {
         BeginArrayText(c, "  list = ", 4);
         ShowItemText(c, {TextRole::Element, "", "01 "});
         ShowItemText(c, {TextRole::WrappedElement, "", ab20 + " " + ab20});
         ShowItemText(c, {TextRole::Element, "", "02 "});
         EndArrayText(c);
       },
       {"  list ", "    01 AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB ",
        "       AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB "}},
      {"a dump has eight words or sixteen bytes to a line",
       [](Conversion& c) {
         ShowItemText(c, {TextRole::WordDump, " D =", "0001 0002 0003 0004 0005 0006 0007 0008 0009"});
         ShowItemText(c, {TextRole::ByteDump, "  ", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"});
       },
       {" D = 0001 0002 0003 0004 0005 0006 0007 0008", " D = 0009",
        "   DATA = 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ", "   DATA = 10 "}},
      {"an octet run goes on under the same head before it would pass 255 characters",
       [](Conversion& c) { ShowItemText(c, {TextRole::OctetRun, "  IE_DATA = ", std::string(2 * 130, 'F')}); },
       {"  IE_DATA = " + std::string(242, 'F'), "  IE_DATA = " + std::string(18, 'F')}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto c = std::make_unique<Conversion>();
    CollectedLines collected;
    c->lines = &collected;
    test.report(*c);
    EXPECT_EQ(collected.lines, test.lines);
    EXPECT_TRUE(c->text.arrays.empty());
  }
}

// Every message of the trace in the current folder, found as --all finds them; with the items
// collected, or the text alone as the work file and --decode have it.
enum class Collect { Items, TextAlone };
std::string DecodeAll(const DescriptionNames& names, Dss1Reading reading, Collect collect) {
  Transcript transcript;
  auto c = std::make_unique<Conversion>();
  c->lines = &transcript;
  c->warnings = &transcript;
  if (collect == Collect::Items) c->items = &transcript.items;
  c->database.names = names;
  c->trace.fileName = "trace.txt";
  c->dss1 = reading;
  OpenDescriptionDatabase(*c);
  if (!c->database.Open) return "database not open\n" + transcript.text;
  EXPECT_TRUE(HoldTraceFileOpen(c->trace));
  const std::string trace = testsupport::ReadFileBytes("trace.txt");
  std::int64_t resume = 0;
  for (std::size_t at = 0; at < trace.size();) {
    const auto position = static_cast<std::int64_t>(at);
    if (position >= resume) {
      transcript.text += "@" + std::to_string(position) + "\n";
      if (DecodeMessageAt(*c, position, &resume) != MessageOutcome::Written) transcript.text += "-\n";
    }
    const std::size_t next = trace.find('\n', at);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  CloseDescriptionDatabase(c->database);
  ReleaseTraceFile(c->trace);
  return transcript.text;
}

const char* ReadingName(Dss1Reading reading) { return reading == Dss1Reading::Standard ? "standard" : "specified"; }

// Compares with the transcript kept at path, or keeps this one there: always when told to write,
// or, for a folder outside the tree, when it holds none yet.
enum class Keep { Write, Compare, WriteWhenMissing };
void Compare(const fs::path& path, const std::string& now, Keep keep) {
  if (keep == Keep::Write || (keep == Keep::WriteWhenMissing && !fs::exists(path))) {
    fs::create_directories(path.parent_path());
    testsupport::WriteFileBytes(path.string(), now);
    return;
  }
  ASSERT_TRUE(fs::exists(path)) << path << " is missing";
  const std::string kept = testsupport::ReadFileBytes(path.string());
  if (kept == now) return;
  std::size_t line = 1, at = 0;
  while (at < kept.size() && at < now.size() && kept[at] == now[at]) line += kept[at++] == '\n';
  const auto lineOf = [](const std::string& text, std::size_t from) {
    const std::size_t start = text.rfind('\n', from == 0 ? 0 : from - 1);
    const std::size_t begin = start == std::string::npos || from == 0 ? 0 : start + 1;
    return text.substr(begin, text.find('\n', begin) - begin);
  };
  ADD_FAILURE() << path << " differs at line " << line << "\n kept: " << lineOf(kept, at) << "\n  now: " << lineOf(now, at);
}

class WorkFileText : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CopySamples(dir.path);
    sample = testsupport::ReadFileBytes("trace.txt");
  }
  void CheckTrace(const std::string& trace, const fs::path& folder, const std::string& name, Keep keep) {
    testsupport::WriteFileBytes("trace.txt", trace);
    for (Dss1Reading reading : {Dss1Reading::Specified, Dss1Reading::Standard}) {
      SCOPED_TRACE(ReadingName(reading));
      const std::string base = name + "_" + ReadingName(reading);
      Compare(folder / (base + ".txt"), DecodeAll(SampleNames, reading, Collect::Items), keep);
      Compare(folder / (base + "_text.txt"), DecodeAll(SampleNames, reading, Collect::TextAlone), keep);
    }
  }
  const DescriptionNames SampleNames{"SAMPLE", "SAMPLE.VMI", "SAMPLE.BNM"};
  testsupport::ScopedTempDir dir;
  std::string sample;
};

const fs::path Fixtures = fs::path(QUILLET_SOURCE_DIR) / "tests" / "decoding" / "work_file_text";

TEST_F(WorkFileText, TheSampleAndAGeneratedTraceAreAsKept) {
  const Keep keep = std::getenv("QUILLET_WRITE_GOLDEN") != nullptr ? Keep::Write : Keep::Compare;
  CheckTrace(sample, Fixtures, "sample", keep);
  CheckTrace(testtrace::GeneratedTrace(sample, 120), Fixtures, "generated", keep);
}

// Every input of a conversion corpus, each with its own database (fuzz/conversion_input.h).
void CheckCorpus(const fs::path& corpus, const fs::path& folder, Keep keep) {
  for (const auto& input : fs::directory_iterator(corpus)) {
    SCOPED_TRACE(input.path().string());
    const auto files = conversioninput::Split(testsupport::ReadFileBytes(input.path().string()));
    for (std::size_t i = 0; i < files.size(); ++i) {
      fs::remove(conversioninput::FileNames[i]);
      if (files[i]) testsupport::WriteFileBytes(std::string(conversioninput::FileNames[i]), *files[i]);
    }
    const DescriptionNames names{"net", "vmi.nam", "bid.nam"};
    for (Dss1Reading reading : {Dss1Reading::Specified, Dss1Reading::Standard}) {
      const std::string base = input.path().filename().string() + "_" + ReadingName(reading);
      Compare(folder / (base + ".txt"), DecodeAll(names, reading, Collect::Items), keep);
      Compare(folder / (base + "_text.txt"), DecodeAll(names, reading, Collect::TextAlone), keep);
    }
  }
}

const fs::path ConversionCorpus = fs::path(QUILLET_SOURCE_DIR) / "fuzz" / "corpus" / "conversion";

TEST_F(WorkFileText, TheConversionCorpusIsAsKept) {
  CheckCorpus(ConversionCorpus, Fixtures / "conversion",
              std::getenv("QUILLET_WRITE_GOLDEN") != nullptr ? Keep::Write : Keep::Compare);
}

TEST_F(WorkFileText, ALongTraceAndAGrownCorpusAreAsKeptOutside) {
  const char* outside = std::getenv("QUILLET_GOLDEN_DIR");
  if (!outside) GTEST_SKIP() << "QUILLET_GOLDEN_DIR names no folder";
  const fs::path folder(outside);
  CheckTrace(testtrace::GeneratedTrace(sample, 3000), folder, "generated_long", Keep::WriteWhenMissing);
  // A corpus grown by a fuzzing run, to reach what the kept inputs do not.
  if (const char* grown = std::getenv("QUILLET_GOLDEN_CORPUS"))
    CheckCorpus(grown, folder / fs::path(grown).filename(), Keep::WriteWhenMissing);
}

}  // namespace
