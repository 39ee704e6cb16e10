/*
 * Creates, writes and closes the work file zep.w## in a temporary directory and checks the bytes
 * or error codes that result. Lines go out between Create and Close, and the contents are read
 * back after Close.
 */
#include "quillet/work_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "support/test_support.h"

using namespace toolkit;

namespace {

struct WorkFileTest : ::testing::Test {
  void SetUp() override {
    platform::StartHeadless();
  }
  testsupport::ScopedTempDir dir;
  WorkFile workFile;
};

TEST_F(WorkFileTest, LinesAreWrittenWholeWithCrLfAndReplaceAnEarlierFile) {
  testsupport::WriteFileBytes("zep.w##", "an earlier conversion, much longer than the new one\r\n");
  int code = -1;
  ASSERT_TRUE(workFile.Create(code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(workFile.IsOpen());
  // 255 is the most a length byte can tell, so this is the longest line of a short string.
  const std::string full(255, 'w');
  workFile.Write(full);
  workFile.Write("");
  workFile.Write("last");
  workFile.Close();
  EXPECT_FALSE(workFile.IsOpen());
  EXPECT_EQ(testsupport::ReadFileBytes("zep.w##"), full + "\r\n\r\nlast\r\n");
}

TEST_F(WorkFileTest, AFileThatCannotBeCreatedGivesItsCode) {
  // A directory of that name blocks the file; DOS reports this as 5, access denied.
  ASSERT_EQ(mkdir("zep.w##", 0755), 0);
  int code = 0;
  EXPECT_FALSE(workFile.Create(code));
  EXPECT_EQ(code, 5);
  EXPECT_FALSE(workFile.IsOpen());
}

TEST_F(WorkFileTest, AWriteErrorIsFatalWithItsCode) {
  int code = 0;
  ASSERT_TRUE(workFile.Create(code));
  // The disk takes ten bytes and then fails. The test expects the error at Close, not at Write.
  platform::SetWriteFault({"zep.w##", 0, 10});
  workFile.Write("more than ten bytes on this line");
  try {
    workFile.Close();
    FAIL() << "the full disk went unnoticed";
  } catch (const platform::FatalIoErrorThrown& e) {
    EXPECT_EQ(e.code, 101);
  }
  platform::SetWriteFault({});
}

}  // namespace
