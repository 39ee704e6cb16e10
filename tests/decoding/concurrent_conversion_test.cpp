// Conversions on several threads at once, each with its own record, give what one conversion
// after another gives, byte for byte, lines and items: the engine shares no state between records.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "decoding/conversion.h"
#include "decoding/description_database.h"
#include "decoding/message_decoding.h"
#include "decoding/trace_reader.h"
#include "decoding/generated_trace.h"
#include "support/test_support.h"
#include "toolkit/text_conversions.h"
#include "transcript.h"

using namespace toolkit;

using namespace decoding;

namespace {

namespace fs = std::filesystem;

// A record of its own with the sample database open and the trace held, as batch decoding has it.
std::unique_ptr<Conversion> OpenConversion(Transcript& transcript) {
  auto c = std::make_unique<Conversion>();
  c->lines = &transcript;
  c->warnings = &transcript;
  c->items = &transcript.items;
  c->database.names = {"SAMPLE", "SAMPLE.VMI", "SAMPLE.BNM"};
  c->trace.fileName = "trace.txt";
  OpenDescriptionDatabase(*c);
  EXPECT_TRUE(c->database.Open);
  EXPECT_TRUE(HoldTraceFileOpen(c->trace));
  return c;
}

void CloseConversion(Conversion& c) {
  CloseDescriptionDatabase(c.database);
  ReleaseTraceFile(c.trace);
}

// Where the messages of the trace start, found as --all finds them, and what each decodes to.
void DecodeInTurn(const std::string& trace, std::vector<std::int64_t>& starts, std::vector<std::string>& texts) {
  Transcript transcript;
  auto c = OpenConversion(transcript);
  std::int64_t resume = 0;
  for (std::size_t at = 0; at < trace.size(); at = trace.find('\n', at) + 1) {
    const auto position = static_cast<std::int64_t>(at);
    if (position >= resume) {
      transcript.text.clear();
      if (DecodeMessageAt(*c, position, &resume) == MessageOutcome::Written) {
        starts.push_back(position);
        texts.push_back(transcript.text);
      }
    }
    if (trace.find('\n', at) == std::string::npos) break;
  }
  CloseConversion(*c);
}

// Every message on `threads` threads, each taking every threads-th one.
std::vector<std::string> DecodeAtOnce(const std::vector<std::int64_t>& starts, unsigned threads) {
  std::vector<std::string> texts(starts.size());
  std::vector<std::thread> running;
  for (unsigned t = 0; t < threads; ++t) {
    running.emplace_back([&starts, &texts, t, threads] {
      Transcript transcript;
      auto c = OpenConversion(transcript);
      for (std::size_t i = t; i < starts.size(); i += threads) {
        transcript.text.clear();
        DecodeMessageAt(*c, starts[i]);
        texts[i] = transcript.text;
      }
      CloseConversion(*c);
    });
  }
  for (std::thread& thread : running) thread.join();
  return texts;
}

class ConcurrentConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CopySamples(dir.path);
  }
  void Check(const std::string& trace, std::size_t leastMessages) {
    testsupport::WriteFileBytes("trace.txt", trace);
    std::vector<std::int64_t> starts;
    std::vector<std::string> inTurn;
    DecodeInTurn(trace, starts, inTurn);
    ASSERT_GE(starts.size(), leastMessages);
    for (unsigned threads : {2u, 4u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      const std::vector<std::string> atOnce = DecodeAtOnce(starts, threads);
      for (std::size_t i = 0; i < starts.size(); ++i) ASSERT_EQ(atOnce[i], inTurn[i]) << "the message at " << starts[i];
    }
  }
  testsupport::ScopedTempDir dir;
};

TEST_F(ConcurrentConversion, TheSampleDecodesAsInTurn) { Check(testsupport::ReadFileBytes("trace.txt"), 7); }

TEST_F(ConcurrentConversion, AGeneratedTraceDecodesAsInTurn) {
  Check(testtrace::GeneratedTrace(testsupport::ReadFileBytes("trace.txt"), 400), 400);
}

}  // namespace
