#pragma once
// BIOS-style keyboard: ReadKey gives one byte; an extended key arrives as 0, then its scan code.
#include <cstdint>

namespace platform {

std::uint8_t ReadKey();
bool KeyPressed();
// Waits at most that long for a key, the screen shown meanwhile; true when one can be read. For
// work that looks now and then for something else while no key comes.
bool KeyArrivesWithin(int milliseconds);
void ResetKeyboard();  // forget a half-read extended key (a new test, a new program)

// Codes of the ordinary keys the programs name.
namespace KeyCode {
constexpr std::uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32;
}  // namespace KeyCode

// Scan codes of the extended keys the programs use.
namespace Scan {
constexpr std::uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68;
constexpr std::uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81;
constexpr std::uint8_t Ins = 82, Del = 83, ShiftTab = 15;
constexpr std::uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119, CtrlPgUp = 132;
// Alt + letter.
constexpr std::uint8_t AltQ = 16, AltW = 17, AltE = 18, AltR = 19, AltT = 20, AltY = 21, AltU = 22, AltI = 23, AltO = 24, AltP = 25;
constexpr std::uint8_t AltA = 30, AltS = 31, AltD = 32, AltF = 33, AltG = 34, AltH = 35, AltJ = 36, AltK = 37, AltL = 38;
constexpr std::uint8_t AltZ = 44, AltX = 45, AltC = 46, AltV = 47, AltB = 48, AltN = 49, AltM = 50;
}  // namespace Scan

// Scan code of Alt with a letter (either case), 0 for anything else.
std::uint8_t AltLetterScan(char letter);

}  // namespace platform
