// A small screen program for the end-to-end tests: a fixed picture written straight into video
// memory, and every key it reads shown as numbers. Keys with a job:
//   q  clear the screen, write a last line, return    f  fatal write error
//   x  uncaught exception                             m  switch to the 132 x 43 mode
//   b  bell        c  hide the cursor   C  block cursor   u  underline cursor
//   w  poll for a key instead of waiting for one      g  switch to a graphics mode
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/io_result.h"
#include "platform/keyboard.h"
#include "platform/program_options.h"
#include "platform/terminal_backend.h"
#include "platform/video_adapter.h"

namespace {

using namespace platform;

void Put(int column, int row, std::string_view bytes, std::uint8_t attr) {
  const AdapterState state = GetAdapterState();
  std::uint8_t* memory = ActiveVideoMemory();
  for (char ch : bytes) {
    const std::size_t at = (static_cast<std::size_t>(row - 1) * state.columns + static_cast<std::size_t>(column - 1)) * 2;
    memory[at] = static_cast<std::uint8_t>(ch);
    memory[at + 1] = attr;
    ++column;
  }
}

void DrawPicture() {
  Put(1, 1, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB", 0x07);
  // Arrows; a NUL between A and B; an escape byte that must not act as one.
  Put(1, 2, std::string_view("\x18\x19\x1A\x1B" "A\0B" " \x1B[2J", 12), 0x07);
  std::string low;
  for (int b = 1; b < 32; ++b) low += static_cast<char>(b);
  low += "\x7F\xFFZ";
  Put(1, 3, low, 0x07);
  Put(1, 4, "YB", 0x1E);
  Put(4, 4, "WR", 0x4F);
  Put(7, 4, "BL", 0x8E);
  Put(10, 4, "RV", 0x70);
  Put(13, 4, "UL", 0x01);
  Put(1, 6, "Keys:", 0x07);
  BiosSetCursorPos(0, 10, 20);
}

void ShowKey(int count, std::uint8_t ch, std::uint8_t scan) {
  char text[40];
  std::snprintf(text, sizeof text, "Key #%d: %u %u   ", count, ch, scan);
  Put(1, 5, text, 0x07);
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramInfo info{"screen_demo", "1.0", "", true, 0};
  const PlatformOptions options = ParseProgramOptions(argc, argv, info);
  InitVideoAdapter(options.adapter, options.videoMode);
  InitConsole();
  ConsoleWriteLn("Screen demo started");
  if (!StartTerminal()) return 1;
  ClrScr();
  DrawPicture();
  for (int count = 1;; ++count) {
    const std::uint8_t ch = ReadKey();
    const std::uint8_t scan = ch == 0 ? ReadKey() : 0;
    ShowKey(count, ch, scan);
    switch (ch) {
      case 'q':
        ClrScr();
        ConsoleWriteLn("Demo ended normally.");
        return 0;  // the terminal is restored on the way out
      case 'f':
        FatalIoError(IoDiskWriteError, "DEMO.OUT");
      case 'x':
        throw std::runtime_error("demo exception");
      case 'm':
        BiosSetMode(0x54);
        DrawPicture();
        break;
      case 'g':
        BiosSetMode(0x12);
        break;
      case 'b':
        Bell();
        break;
      case 'c':
        BiosSetCursorType(0x20, 0);
        break;
      case 'C':
        BiosSetCursorType(0, 7);
        break;
      case 'u':
        BiosSetCursorType(6, 7);
        break;
      case 'w':
        Put(1, 7, "Polling", 0x07);
        while (!KeyPressed()) {
        }
        Put(1, 7, "Polled ", 0x07);
        break;
      default:
        break;
    }
  }
}
