/*
 * Checks that an entry function running out of memory ends in the shutdown hook, a message and
 * status 1, while a normal return value passes through.
 */
#include <gtest/gtest.h>

#include <new>

#include "platform/io_result.h"
#include "platform/out_of_memory.h"

namespace {

bool cleanedUp = false;

TEST(OutOfMemory, EndsWithTheCleanupAMessageAndStatus1) {
  // Cleared first, so a repeated run cannot pass on the earlier result.
  cleanedUp = false;
  platform::SetShutdownHook([] { cleanedUp = true; });
  testing::internal::CaptureStderr();
  const int status = platform::RunProgramEntry(
      "prog", [](int, char**) -> int { throw std::bad_alloc(); }, 0, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: out of memory\n");
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(cleanedUp);

  // Any other way out is the entry's own.
  EXPECT_EQ(platform::RunProgramEntry("prog", [](int argc, char**) { return argc; }, 7, nullptr), 7);
}

}  // namespace
