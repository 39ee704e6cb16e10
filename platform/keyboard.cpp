/*
 * Turns the back end's whole keys into a byte stream in which an extended key takes two reads.
 * ReadKey returns the 0 and parks the scan code; the next ReadKey delivers it without asking the
 * back end, and both waiting tests count it as input.
 */
#include "platform/keyboard.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "platform/backend.h"

namespace platform {

namespace {
bool scanPending = false;
std::uint8_t pendingScan = 0;
}  // namespace

std::uint8_t ReadKey() {
  if (scanPending) {
    scanPending = false;
    return pendingScan;
  }
  DosKey k = CurrentBackend().readKey();
  MarkScreenShown();
  if (k.ch == 0) {
    scanPending = true;
    pendingScan = k.scan;
  }
  return k.ch;
}

bool KeyPressed() { return scanPending || CurrentBackend().keyWaiting(); }

bool KeyArrivesWithin(int milliseconds) {
  if (scanPending) return true;
  const Backend& backend = CurrentBackend();
  // Without this optional call the fallback sleeps the full time, so a key that comes early is
  // noticed only at the end.
  if (backend.waitForKey) return backend.waitForKey(milliseconds);
  if (backend.keyWaiting()) return true;
  if (backend.present) backend.present();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return backend.keyWaiting();
}

void ResetKeyboard() {
  scanPending = false;
  pendingScan = 0;
}

std::uint8_t AltLetterScan(char letter) {
  // Indexed by alphabet, since scan codes follow the keyboard rows: 'c' or 'C' gives index 2,
  // which is 46.
  static const std::uint8_t scans[26] = {Scan::AltA, Scan::AltB, Scan::AltC, Scan::AltD, Scan::AltE, Scan::AltF,
                                         Scan::AltG, Scan::AltH, Scan::AltI, Scan::AltJ, Scan::AltK, Scan::AltL,
                                         Scan::AltM, Scan::AltN, Scan::AltO, Scan::AltP, Scan::AltQ, Scan::AltR,
                                         Scan::AltS, Scan::AltT, Scan::AltU, Scan::AltV, Scan::AltW, Scan::AltX,
                                         Scan::AltY, Scan::AltZ};
  int c = std::tolower(static_cast<unsigned char>(letter));
  if (c < 'a' || c > 'z') return 0;
  return scans[c - 'a'];
}

}  // namespace platform
