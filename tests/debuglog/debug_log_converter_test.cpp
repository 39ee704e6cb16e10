// The failures that need the platform's fault hooks: a small memory and failing writes.
#include "debuglog/debug_log_converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "platform/io_result.h"
#include "platform/memory_blocks.h"
#include "support/test_support.h"

using namespace toolkit;

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

const std::string Earlier = "an earlier listing\r\n";

// The count goes low byte first, so 1000 (0x03E8) is stored as E8 03; it must stay within 16 bits.
std::string LogOf(std::size_t count) {
  std::string log;
  log.push_back(static_cast<char>(count & 0xFF));
  log.push_back(static_cast<char>(count >> 8));
  return log + std::string(count, 'z') + std::string(16384, '\0');
}

// The write fault and the memory limit are global platform state, so TearDown lifts them even when
// an assertion has ended the test early.
struct DebugLogConverter : ::testing::Test {
  testsupport::ScopedTempDir dir;
  void SetUp() override { platform::StartHeadless(); }
  void TearDown() override {
    platform::SetWriteFault({});
    platform::ResetMemoryCapacity();
  }
  // Runs the conversion; returns its status and leaves what it printed in out.
  int Convert() {
    ::testing::internal::CaptureStdout();
    int status = ConvertDebugLog("debu_zep.log", "debu_zep.txt");
    out = ::testing::internal::GetCapturedStdout();
    return status;
  }
  // Counts everything in the current directory, so a leftover temporary file shows up as a third
  // entry beside the log and the listing.
  std::size_t EntryCount() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("."), {}));
  }
  std::string out;
};

TEST_F(DebugLogConverter, MemoryForTheDataIsCountDiv16PlusOneParagraphs) {
  const std::size_t count = 1000;  // 63 paragraphs
  WriteFileBytes("debu_zep.log", LogOf(count));
  WriteFileBytes("debu_zep.txt", Earlier);

  // 1000 / 16 + 1 = 63 paragraphs are 1008 bytes. This limit leaves 1007 free and must fail; the
  // next one leaves exactly 1008 and must succeed.
  platform::SetMemoryCapacity(platform::MemoryInUse() + (count / 16 + 1) * 16 - 1);
  EXPECT_EQ(Convert(), 1);
  EXPECT_EQ(out, "Not enough memory.\n");
  EXPECT_EQ(ReadFileBytes("debu_zep.txt"), Earlier);
  EXPECT_EQ(EntryCount(), 2u);

  platform::SetMemoryCapacity(platform::MemoryInUse() + (count / 16 + 1) * 16);
  EXPECT_EQ(Convert(), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(platform::MemoryInUse(), 0u) << "the block is released";
}

TEST_F(DebugLogConverter, FailedWritesKeepTheEarlierListing) {
  struct Case {
    const char* what;
    platform::WriteFault fault;
  };
  // The listing's header is 107 bytes long, so a limit of 10 stops inside it and one of 300 among
  // the data lines.
  const Case cases[] = {
      {"write error", {"debu_zep.txt", platform::IoDiskWriteError, -1}},
      {"disk full at once", {"debu_zep.txt", 0, 0}},
      {"disk full in the header", {"debu_zep.txt", 0, 10}},
      {"disk full in the data", {"debu_zep.txt", 0, 300}},
  };
  WriteFileBytes("debu_zep.log", LogOf(100));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Restored for each case, so one that damaged the listing cannot upset the next.
    WriteFileBytes("debu_zep.txt", Earlier);
    platform::SetWriteFault(c.fault);
    ::testing::internal::CaptureStderr();
    int status = Convert();
    std::string err = ::testing::internal::GetCapturedStderr();
    platform::SetWriteFault({});
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("debu_zep.txt"), std::string::npos) << err;
    EXPECT_EQ(ReadFileBytes("debu_zep.txt"), Earlier);
    EXPECT_EQ(EntryCount(), 2u) << "the unfinished listing is removed";
  }
  // The same input converts once the fault is gone, which ties the failures above to the faults
  // alone.
  EXPECT_EQ(Convert(), 0);
  EXPECT_NE(ReadFileBytes("debu_zep.txt"), Earlier);
}

}  // namespace
