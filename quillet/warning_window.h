#pragma once
// The numbered warning window of the interactive program.
#include <cstdint>

#include "decoding/conversion.h"
#include "toolkit/short_string.h"

// Shows the window, waits for a key, closes it; returns the key (scan code for an extended key).
char ShowWarning(int messageNumber, std::uint16_t code, const toolkit::ShortString& text);

// The interactive program's warnings: each in its window, waiting for a key.
class WindowWarnings : public decoding::WarningSink {
 public:
  void Warning(int messageNumber, std::uint16_t code, const toolkit::ShortString& text) override {
    ShowWarning(messageNumber, code, text);
  }
};
