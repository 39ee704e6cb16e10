#include "platform/backend.h"

#include <chrono>

#include "platform/keyboard.h"

namespace platform {

namespace {
void NoPresent() {}
bool NoKeyWaiting() { return false; }
DosKey EndOfInput() { return DosKey{KeyCode::Esc, 0}; }
void NoBell() {}
void NoShutdown() {}

Backend& Current() {
  static Backend backend{NoPresent, NoKeyWaiting, EndOfInput, NoBell, NoShutdown};
  return backend;
}
}  // namespace

namespace {
using Clock = std::chrono::steady_clock;
Clock::time_point lastShown;
}  // namespace

void RefreshScreen(bool now) {
  Clock::time_point t = Clock::now();
  if (!now && t - lastShown < std::chrono::milliseconds(50)) return;
  lastShown = t;
  if (Current().present) Current().present();
}

void MarkScreenShown() { lastShown = Clock::now(); }

void SetBackend(const Backend& backend) { Current() = backend; }
const Backend& CurrentBackend() { return Current(); }
void UseNullBackend() { Current() = Backend{NoPresent, NoKeyWaiting, EndOfInput, NoBell, NoShutdown}; }

}  // namespace platform
