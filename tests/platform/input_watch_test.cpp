// The input watch: a flag that follows the input without a system call per question.
#include "platform/input_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// The watch runs on its own thread: wait for it, within a generous time-out.
bool Eventually(bool (*condition)()) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool Waiting() { return platform::InputMayBeWaiting(); }

struct InputWatchTest : ::testing::Test {
  int fds[2] = {-1, -1};
  void SetUp() override { ASSERT_EQ(pipe(fds), 0); }
  void TearDown() override {
    platform::StopInputWatch();
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  void Type(char c) { ASSERT_EQ(write(fds[1], &c, 1), 1); }
  void Take() {
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
  }
};

TEST_F(InputWatchTest, FollowsInputAfterEachLookThatFoundNothing) {
  platform::StartInputWatch(fds[0]);
  EXPECT_TRUE(platform::InputMayBeWaiting()) << "before the first look, input counts as waiting";
  platform::NothingWaiting();
  EXPECT_FALSE(platform::InputMayBeWaiting());
  for (int round = 0; round < 3; ++round) {
    Type('x');
    EXPECT_TRUE(Eventually(Waiting)) << "round " << round;
    // A look that takes the key leaves the flag set; only a look that finds nothing clears it.
    Take();
    EXPECT_TRUE(platform::InputMayBeWaiting());
    platform::NothingWaiting();
    EXPECT_FALSE(platform::InputMayBeWaiting());
  }
}

TEST_F(InputWatchTest, InputThatCameBeforeTheLookIsNotMissed) {
  platform::StartInputWatch(fds[0]);
  Type('x');
  // The look raced with the key and found nothing: the watch looks again and sees the key.
  platform::NothingWaiting();
  EXPECT_TRUE(Eventually(Waiting));
}

TEST_F(InputWatchTest, ClosedInputAndStoppedWatchLeaveEveryQuestionToTheInput) {
  platform::StartInputWatch(fds[0]);
  platform::NothingWaiting();
  close(fds[1]);
  fds[1] = -1;
  EXPECT_TRUE(Eventually(Waiting));
  platform::NothingWaiting();
  EXPECT_TRUE(Eventually(Waiting)) << "a hung-up input stays reported, without a busy watch";
  platform::StopInputWatch();
  platform::NothingWaiting();
  EXPECT_TRUE(platform::InputMayBeWaiting());
}

}  // namespace
