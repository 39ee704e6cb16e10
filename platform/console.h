#pragma once
// Console text output in the current text window, as a PC run-time's screen unit gives it.
// Coordinates are 1-based and relative to the text window unless told otherwise.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct TextWindow {
  std::uint8_t left = 1, top = 1, right = 80, bottom = 25;  // absolute screen columns and rows
};

// Sets up the console for the current video mode: window = the whole screen, attribute 07h.
void InitConsole();

// Sets the corners as given, unchecked; the cursor does not move.
void SetTextWindow(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom);
TextWindow GetTextWindow();

std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attr);
void TextColor(std::uint8_t colour);       // above 15 sets blink, the colour modulo 16
void TextBackground(std::uint8_t colour);  // modulo 8

void ClrScr();                             // blanks in the attribute, cursor to the window's top-left
void GotoXY(std::uint8_t x, std::uint8_t y);
std::uint8_t WhereX();
std::uint8_t WhereY();

// Writes text at the cursor, wrapping and scrolling inside the window. CR, LF, BS and BEL act
// as on a console; every other byte is shown as its glyph.
void ConsoleWrite(std::string_view text);
void ConsoleWriteLn(std::string_view text = {});
void Bell();

// Reads a line from the keyboard with echo (Enter ends it, Backspace deletes).
std::string ConsoleReadLine(std::size_t maxLength = 127);

// Number of bells rung so far (tests).
std::uint32_t BellCount();
void ResetBellCount();

// What was written on the full screen, outside any window, since the last line read: the
// terminal back end shows it again after the program ends, so that a last message stays
// readable.
const std::string& ConsoleTranscript();
void ClearConsoleTranscript();

}  // namespace platform
