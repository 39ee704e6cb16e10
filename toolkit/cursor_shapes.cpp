#include "toolkit/cursor_shapes.h"

#include <cstdint>

#include "platform/video_adapter.h"

namespace toolkit {

namespace {
constexpr std::uint8_t MonochromeMode = 7;
}

// Start line bit 5 set tells the adapter to show no cursor.
void HideCursor() { platform::BiosSetCursorType(32, 32); }

// The mode is read at each call: a mode change since the last call must give the right shape.
void UnderlineCursor() {
  std::uint8_t mode = 0;
  std::uint8_t columns = 0;
  platform::BiosGetMode(mode, columns);
  if (mode == MonochromeMode) {
    platform::BiosSetCursorType(12, 13);
  } else {
    platform::BiosSetCursorType(6, 7);
  }
}

void BlockCursor() { platform::BiosSetCursorType(0, 13); }

}  // namespace toolkit
