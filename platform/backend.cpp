#include "platform/backend.h"

#include <chrono>

namespace platform {

namespace {
void NoPresent() {}
bool NoKeyWaiting() { return false; }
DosKey EndOfInput() { return DosKey{27, 0}; }
void NoBell() {}
void NoShutdown() {}

Backend& Current() {
  static Backend backend{NoPresent, NoKeyWaiting, EndOfInput, NoBell, NoShutdown};
  return backend;
}
}  // namespace

void RefreshScreen(bool now) {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point last;
  Clock::time_point t = Clock::now();
  if (!now && t - last < std::chrono::milliseconds(50)) return;
  last = t;
  if (Current().present) Current().present();
}

void SetBackend(const Backend& backend) { Current() = backend; }
const Backend& CurrentBackend() { return Current(); }
void UseNullBackend() { Current() = Backend{NoPresent, NoKeyWaiting, EndOfInput, NoBell, NoShutdown}; }

}  // namespace platform
