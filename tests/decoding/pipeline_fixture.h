#pragma once
// Headless runs of the converter's pipeline: a fresh machine and temporary directory per test,
// work file lines and warnings collected as values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoding/conversion.h"
#include "decoding/description_database.h"
#include "decoding/trace_message.h"
#include "decoding/warnings.h"
#include "platform/headless_backend.h"
#include "descdb/database_builder.h"
#include "support/test_support.h"
#include "test_conversion.h"

using namespace toolkit;

using namespace decoding;

namespace pipelinetest {

struct Warning {
  int message = 0;
  int code = 0;
  std::string text;
  friend bool operator==(const Warning&, const Warning&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Warning& w) {
    return out << "{" << w.message << ", " << w.code << ", \"" << w.text << "\"}";
  }
};

inline std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
inline std::vector<Warning>& Warnings() {
  static std::vector<Warning> warnings;
  return warnings;
}

// Collects the lines and warnings of the test's conversion.
struct Collector : LineSink, WarningSink {
  void Line(std::string_view line) override { Lines().emplace_back(line); }
  void Warning(int message, std::uint16_t code, const ShortString& text) override {
    Warnings().push_back({message, code, text.str()});
  }
};
inline Collector& TheCollector() {
  static Collector collector;
  return collector;
}

// A header line with its columns where the trace has them: the number as given in columns 1-5,
// the identity from column 7 to 16, the length in 37-40, the path in 47-50 and the buffer size
// in 62-65; the columns the converter does not read hold values too.
inline std::string HeaderLine(const std::string& number, const std::string& identity, const std::string& length,
                              const std::string& path, const std::string& bufferSize) {
  std::string line(65, ' ');
  line.replace(0, number.size(), number);
  line.replace(6, identity.size(), identity);
  line.replace(16, 9, "SRC000001");
  line.replace(26, 9, "DST000002");
  line.replace(36, 4, length);
  line.replace(41, 4, "0001");
  line.replace(46, 4, path);
  line.replace(51, 9, "BUF000003");
  line.replace(61, 4, bufferSize);
  return line;
}

// Each test in a directory of its own, with the database "net" of that directory configured.
class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::StartHeadless();
    Lines().clear();
    Warnings().clear();
    testconversion::ResetConversion(&TheCollector(), &TheCollector());
    Conv().database.names.ModeFileName = "net";
  }
  void TearDown() override { testconversion::ResetConversion(nullptr, nullptr); }
  // Writes the set as net.* (with the name files when they are configured) and opens it.
  void OpenDatabase(const descbuild::DescriptionSet& set) {
    const DescriptionNames& names = Conv().database.names;
    ASSERT_TRUE(descbuild::WriteDescriptionSet(set, dir.path, "net", names.VmiFileName.str(), names.BidFileName.str()));
    OpenDescriptionDatabase(Conv());
    ASSERT_TRUE(Conv().database.Open) << (Warnings().empty() ? "" : Warnings().back().text);
  }

  testsupport::ScopedTempDir dir;
};

}  // namespace pipelinetest
