#include "browser/help_window.h"

#include <iterator>
#include <string>
#include <string_view>

#include "browser/browser_variant.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "toolkit/window_stack.h"

namespace browser {

namespace {

constexpr std::uint8_t White = 15, Blue = 1;

// The line above the contact line stays blank; the version goes with the contact line.
constexpr std::string_view ContactLine = " - source and issues: the quillet project repository";

constexpr std::string_view KeyLinesBeforeF9[] = {
    "",
    "",
    "Function Keys                       Normal Keys",
    "-------------                       -----------",
    "F1 = Help                           D = Dump marked to file",
    "F2 =                                F = Find any case  ",
    "F3 = Find next                      H = Help   ",
    "F4 =                                L = Mark Line",
    "F5 = Follow file as it grows        M = Convert Mode ",
    "F6 =                                P = Print marked",
    "F7 =                                S = Search exact case",
    "F8 =                                U = Unmark",
};

constexpr std::string_view F9WithWordByte = "F9 = Find Previous                  W/B = Convert Word/Byte to Mode";
constexpr std::string_view F9Alone = "F9 = Find Previous                             ";

constexpr std::string_view KeyLinesAfterF9[] = {
    "                                    G = Go to line",
    "                                    K = keep this screen on exit",
};

// In the blank lines below K, so that the window keeps its size.
constexpr std::string_view RecordKeyLines[] = {
    "                                    N = Next message",
    "                                    B = Back to the previous message",
};
constexpr int BlankLinesBelowK = 4;

}  // namespace

void ShowHelp() {
  const BrowserVariant& variant = CurrentBrowserVariant();
  // The window ends above the browser's status row, on 24 rows too (one blank row less).
  toolkit::OpenWindow(1, 1, 80, 24, White, Blue, White, Blue, "Help screen. Press esc to leave.", true,
             toolkit::WindowFit::EndAboveLastRow);

  for (std::string_view line : KeyLinesBeforeF9) platform::ConsoleWriteLn(line);
  platform::ConsoleWriteLn(variant.helpListsWordByte ? F9WithWordByte : F9Alone);
  for (std::string_view line : KeyLinesAfterF9) platform::ConsoleWriteLn(line);
  int blanks = BlankLinesBelowK;
  if (variant.helpListsRecordKeys) {
    for (std::string_view line : RecordKeyLines) platform::ConsoleWriteLn(line);
    blanks -= static_cast<int>(std::size(RecordKeyLines));
  }
  for (int i = 0; i < blanks; ++i) platform::ConsoleWriteLn("");
  platform::ConsoleWriteLn("");
  platform::ConsoleWrite(std::string("Version ") + (variant.version ? variant.version : "") + std::string(ContactLine));
  // A line end after the last line only where it does not scroll the window.
  const platform::TextWindow window = platform::GetTextWindow();
  if (platform::WhereY() < window.bottom - window.top + 1) platform::ConsoleWriteLn();

  // The second byte of an extended key is its scan code, never a key of its own.
  for (;;) {
    std::uint8_t key = platform::ReadKey();
    if (key == 0) {
      platform::ReadKey();
      continue;
    }
    if (key == platform::KeyCode::Esc) break;
  }
  toolkit::CloseWindow();
}

}  // namespace browser
