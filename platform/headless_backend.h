#pragma once
// The test back end: the screen stays in video memory, keys come from a script.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/video_adapter.h"

namespace platform {

// Thrown when a program asks for a key after the script has run out, so a test fails
// instead of hanging.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("headless key script ran out") {}
};

// Thrown instead of ending the test program when a fatal I/O error occurs headless.
struct FatalIoErrorThrown : std::runtime_error {
  FatalIoErrorThrown(int c, const std::string& file)
      : std::runtime_error("fatal I/O error " + std::to_string(c) + " on " + file), code(c) {}
  int code;
};

// Resets the whole machine for a test: adapter profile and mode, console, keys, memory
// capacity, fault hooks, bell count.
void StartHeadless(AdapterProfile profile = AdapterProfile::Svga, std::uint8_t mode = 3);

// Appends keys to the script: text as ordinary keys, Ext(scan) as an extended key.
void PushKeys(std::string_view text);
void PushExtended(std::uint8_t scan);
void PushKey(DosKey key);
// Before the next key is read the terminal gets that many rows, or columns and rows (the screen
// is laid out anew).
void PushResize(int rows);
void PushResize(int columns, int rows);
// A wait for a key (KeyArrivesWithin) that ends with no key, after this has run: a test changes
// a file meanwhile. A key read at once passes it, running it first.
void PushIdle(std::function<void()> meanwhile);
std::size_t KeysLeft();

// Calls a function each time a key is taken from the script (a test can look at the screen
// as the program saw it just before the key).
using KeyObserver = void (*)(DosKey key, void* context);
void SetKeyObserver(KeyObserver observer, void* context);

// The cells of the current screen.
std::uint8_t CellChar(int column, int row);  // 1-based
std::uint8_t CellAttr(int column, int row);
std::string RowText(int row);                // the characters of a whole row
std::string ScreenText();                    // every row, LF after each

}  // namespace platform
