#include "quillet/work_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "support/test_support.h"

namespace {

struct WorkFileTest : ::testing::Test {
  void SetUp() override {
    platform::StartHeadless();
    ResetConversionBudget();
  }
  void TearDown() override {
    if (WorkFileOpen()) CloseWorkFile();
  }
  testsupport::ScopedTempDir dir;
};

TEST_F(WorkFileTest, LinesAreWrittenWholeWithCrLfAndReplaceAnEarlierFile) {
  testsupport::WriteFileBytes("zep.w##", "an earlier conversion, much longer than the new one\r\n");
  int code = -1;
  ASSERT_TRUE(CreateWorkFile(code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(WorkFileOpen());
  const std::string full(255, 'w');
  WriteWorkLine(ShortString(full));
  WriteWorkLine("");
  WriteWorkLine("last");
  CloseWorkFile();
  EXPECT_FALSE(WorkFileOpen());
  EXPECT_EQ(testsupport::ReadFileBytes("zep.w##"), full + "\r\n\r\nlast\r\n");
}

TEST_F(WorkFileTest, AFileThatCannotBeCreatedGivesItsCode) {
  ASSERT_EQ(mkdir("zep.w##", 0755), 0);
  int code = 0;
  EXPECT_FALSE(CreateWorkFile(code));
  EXPECT_EQ(code, 5);
  EXPECT_FALSE(WorkFileOpen());
}

TEST_F(WorkFileTest, AWriteErrorIsFatalWithItsCode) {
  int code = 0;
  ASSERT_TRUE(CreateWorkFile(code));
  platform::SetWriteFault({"zep.w##", 0, 10});
  WriteWorkLine("more than ten bytes on this line");
  try {
    CloseWorkFile();
    FAIL() << "the full disk went unnoticed";
  } catch (const platform::FatalIoErrorThrown& e) {
    EXPECT_EQ(e.code, 101);
  }
  platform::SetWriteFault({});
}

}  // namespace
