#pragma once
// Terminal input as DOS keys. The terminal library decodes the byte sequences it knows from the
// terminal's description; this maps what it reports to the keys a PC keyboard gives, and binds
// the sequences of the Ctrl keys and of other common terminals that a description may lack.
#include <cstdint>

#include "platform/backend.h"

namespace platform {

// One report of the terminal library: a character (Unicode) or one of its key codes.
struct TermInput {
  bool isKeyCode = false;
  std::uint32_t value = 0;
};

// Sequences bound by BindKeySequences report this base plus the DOS scan code.
constexpr std::uint32_t BoundKeyBase = 0x4000;

// The character reported for a byte that begins no character of the locale's encoding (a
// UTF-8 byte under the C locale, a sequence cut short): it makes no key, and the bytes after
// it are read on their own.
constexpr std::uint32_t UnreadableInput = 0xFFFD;

// The DOS key for one report; false when it has none (the report is ignored).
bool MapTermInput(TermInput input, DosKey& key);

// Esc followed at once by `next`: the Alt key it makes (Alt+letter), or false when the two are
// separate keys.
bool MapAltInput(TermInput next, DosKey& key);

// Puts the current terminal screen into the input mode DOS keys need: raw (Ctrl-C is a key),
// no echo, keypad decoding, an Esc that counts at once; binds the extra sequences and forgets
// any input held back from an earlier screen.
void PrepareKeyInput();

// Forgets every key typed so far, also what is held back here.
void DropTypedInput();

enum class KeyRead { Key, NoKey, Ignored, Resized, Failed };

// Reads input until it makes a DOS key. timeoutMs < 0 waits; otherwise NoKey when nothing came
// in time. Ignored when input came but made no key (more may be held back: read again);
// Resized when the terminal changed size; Failed when the input is gone.
KeyRead ReadTermKey(int timeoutMs, DosKey& key);

}  // namespace platform
