// The program browse: one file from the command line or the prompt.
#include <string>

#include "browser/browse_file.h"
#include "platform/console.h"
#include "platform/directory_search.h"
#include "toolkit/window_stack.h"

int BrowseMain() {
  platform::InitConsole();
  InitWindowStack(1, 1, 80, 25);
  ShortString selectedLine;
  std::int64_t cursorLinePos = 0;
  std::int64_t topLinePos = 0;
  std::uint8_t cursorColumn = 1;
  std::uint8_t cursorRow = 1;
  std::uint8_t exitKey = 27;
  ShortString fileName;
  if (platform::ParamCount() == 0) {
    platform::ConsoleWrite("Give Filename : ");
    fileName = ShortString(platform::ConsoleReadLine());
  } else {
    fileName = ShortString(platform::ParamStr(1));
  }
  ShortString title = fileName;
  BrowseFile(1, 1, 80, 25, fileName, 1, 1, 0, selectedLine, cursorLinePos, title, 1, topLinePos, cursorColumn,
             cursorRow, exitKey, 0);
  platform::ClrScr();
  return 0;
}
