#include "platform/backend.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/keyboard.h"

namespace platform {

namespace {
void NoPresent() {}
bool NoKeyWaiting() { return false; }
DosKey EndOfInput() { return DosKey{KeyCode::Esc, 0}; }
void NoBell() {}
void NoShutdown() {}
// The end of input is there at once.
bool NoWait(int) { return true; }

Backend& Current() {
  static Backend backend{NoPresent, NoKeyWaiting, EndOfInput, NoBell, NoShutdown, NoWait};
  return backend;
}
}  // namespace

namespace {
using Clock = std::chrono::steady_clock;
std::atomic<Clock::rep> lastShown{0};
// The screen is the program's main thread's: work done on other threads (conversions that run
// at once) reads files without showing it.
const std::thread::id screenThread = std::this_thread::get_id();
}  // namespace

void RefreshScreen(bool now) {
  if (std::this_thread::get_id() != screenThread) return;
  const Clock::rep t = Clock::now().time_since_epoch().count();
  const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(50)).count();
  if (!now && t - lastShown.load() < interval) return;
  lastShown = t;
  if (Current().present) Current().present();
}

void MarkScreenShown() { lastShown = Clock::now().time_since_epoch().count(); }

void SetBackend(const Backend& backend) { Current() = backend; }
const Backend& CurrentBackend() { return Current(); }
void UseNullBackend() { Current() = Backend{NoPresent, NoKeyWaiting, EndOfInput, NoBell, NoShutdown, NoWait}; }

}  // namespace platform
