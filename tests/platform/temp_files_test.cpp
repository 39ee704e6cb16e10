#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/io_result.h"
#include "platform/temp_files.h"
#include "support/test_support.h"

using namespace platform;

TEST(TempFiles, PrivateDirectoryIsGoneAfterAnAbnormalEnd) {
  std::string dir = CreatePrivateTempDir();
  ASSERT_FALSE(dir.empty());
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  testsupport::WriteFileBytes(dir + "/listing", "x");
  // What a signal handler or a fatal I/O error runs on the way out.
  RunShutdownHook();
  EXPECT_FALSE(testsupport::PathExists(dir));
}
