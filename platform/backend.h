#pragma once
// The seam between the DOS-shaped services and what presents them: the real terminal or the
// headless test screen. Video memory is the screen; a back end shows it and supplies keys.
#include <cstdint>

namespace platform {

struct DosKey {
  std::uint8_t ch = 0;    // the character, or 0 for an extended key
  std::uint8_t scan = 0;  // the scan code of an extended key
};

struct Backend {
  void (*present)() = nullptr;                   // show video memory and the cursor now
  bool (*keyWaiting)() = nullptr;                // a key can be read without waiting
  DosKey (*readKey)() = nullptr;                 // waits for a key
  void (*bell)() = nullptr;
  void (*shutdown)() = nullptr;                  // restore what the back end changed
  // Shows the screen and waits at most that long for a key; true when one can be read. Without
  // it a short sleep stands in.
  bool (*waitForKey)(int milliseconds) = nullptr;
};

// Shows the screen during long work that reads no key (a dump, a printout, a big scan): at once,
// or when the last such refresh is older than a twentieth of a second.
void RefreshScreen(bool now = false);
// The back end showed the screen anyway (it does before it waits for a key).
void MarkScreenShown();

void SetBackend(const Backend& backend);
const Backend& CurrentBackend();

// No screen and no keys: for programs that run in scripts. Reading a key there ends input (Esc).
void UseNullBackend();

}  // namespace platform
