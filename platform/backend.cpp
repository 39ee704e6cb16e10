#include "platform/backend.h"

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

void SetBackend(const Backend& backend) { Current() = backend; }
const Backend& CurrentBackend() { return Current(); }
void UseNullBackend() { Current() = Backend{NoPresent, NoKeyWaiting, EndOfInput, NoBell, NoShutdown}; }

}  // namespace platform
