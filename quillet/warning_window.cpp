/*
 * Opens the warning window, prints the lines for the message number and closes the window again
 * once a key has been read.
 */
#include "quillet/warning_window.h"

#include "decoding/warnings.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "toolkit/window_stack.h"

char ShowWarning(int messageNumber, std::uint16_t code, const toolkit::ShortString& text) {
  // A key typed ahead must not close the window at once.
  if (platform::KeyPressed()) {
    // An extended key comes as a zero followed by its scan code, so the second read takes the
    // other half.
    if (platform::ReadKey() == 0) platform::ReadKey();
  }
  const bool plain = messageNumber == decoding::WarnPlainError;
  toolkit::OpenWindow(2, 2, 78, plain ? 8 : 9, 11, 4, 4, 2, plain ? "Error !" : "Error!", true);
  if (plain) platform::Bell();
  platform::ConsoleWriteLn();
  for (const toolkit::ShortString& line : decoding::WarningLines(messageNumber, code, text)) platform::ConsoleWriteLn(line.view());
  platform::ConsoleWrite(" Press any key.");
  std::uint8_t key = 0;
  while (key == 0) key = platform::ReadKey();
  toolkit::CloseWindow();
  return static_cast<char>(key);
}
