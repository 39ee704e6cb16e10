/*
 * Checks the scan lines that the hide, underline and block calls leave in the headless adapter,
 * and whether the cursor then counts as visible. The first test starts a new headless screen for
 * each shape and mode, while the second keeps one screen and changes its mode between calls.
 */
#include "toolkit/cursor_shapes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/headless_backend.h"
#include "platform/video_adapter.h"

using namespace toolkit;

namespace {

TEST(CursorShapes, ScanLinesPerShapeAndMode) {
  struct Case {
    const char* shape;
    void (*set)();
    std::uint8_t mode;
    std::uint8_t start, end;
    bool visible;
  };
  const Case cases[] = {
      {"hide", HideCursor, 3, 32, 32, false},        {"hide", HideCursor, 7, 32, 32, false},
      {"underline", UnderlineCursor, 3, 6, 7, true}, {"underline", UnderlineCursor, 7, 12, 13, true},
      {"underline", UnderlineCursor, 84, 6, 7, true}, {"block", BlockCursor, 3, 0, 13, true},
      {"block", BlockCursor, 7, 0, 13, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + " in mode " + std::to_string(c.mode));
    platform::StartHeadless(platform::AdapterProfile::Svga, c.mode);
    HideCursor();
    BlockCursor();  // away from the mode's own shape, so the call under test must set it
    c.set();
    platform::AdapterState state = platform::GetAdapterState();
    EXPECT_EQ(state.cursorStart, c.start);
    EXPECT_EQ(state.cursorEnd, c.end);
    EXPECT_EQ(platform::CursorVisible(), c.visible);
  }
}

TEST(CursorShapes, UnderlineFollowsAModeChangeSinceTheLastCall) {
  platform::StartHeadless(platform::AdapterProfile::Svga, 3);
  UnderlineCursor();
  platform::BiosSetMode(7);
  BlockCursor();
  // The underline must be worked out from the mode in force at this call: scan lines remembered
  // from the first call in mode 3 would be 6 and 7 here. The block set just before spans 0 to 13,
  // so 12 and 13 can't be left over from the mode change.
  UnderlineCursor();
  EXPECT_EQ(platform::GetAdapterState().cursorStart, 12);
  EXPECT_EQ(platform::GetAdapterState().cursorEnd, 13);
  platform::BiosSetMode(3);
  BlockCursor();
  UnderlineCursor();
  EXPECT_EQ(platform::GetAdapterState().cursorStart, 6);
  EXPECT_EQ(platform::GetAdapterState().cursorEnd, 7);
}

}  // namespace
