#pragma once
// The real terminal: video memory drawn as code page 437 glyphs with the 16 colours, keys
// decoded into DOS keys.
namespace platform {

// Takes over the terminal; false (with a message on stderr) when there is none to take.
bool StartTerminal();

}  // namespace platform
