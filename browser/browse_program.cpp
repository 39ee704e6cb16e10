// The program browse: one file from the command line or the prompt.
#include "browser/browse_program.h"

#include <string>

#include "browser/browse_file.h"
#include "platform/console.h"
#include "platform/directory_search.h"
#include "toolkit/window_stack.h"

std::string CommandLineFileName(const std::string& name) {
  if (name.size() <= ShortString::MaxLength) return name;
  const std::string here = platform::GetCurrentDir();
  const std::string prefix = here == "/" ? here : here + "/";
  if (name.compare(0, prefix.size(), prefix) == 0 && name.size() - prefix.size() <= ShortString::MaxLength)
    return name.substr(prefix.size());
  return {};
}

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
    const std::string parameter = platform::ParamStr(1);
    std::string name = CommandLineFileName(parameter);
    if (name.empty() && !parameter.empty()) {
      platform::ConsoleWriteLn("File name too long");
      platform::ClrScr();
      return 1;
    }
    fileName = ShortString(name);
  }
  ShortString title = fileName;
  const BrowseEnd end = BrowseFile(1, 1, 80, 25, fileName, 1, 1, 0, selectedLine, cursorLinePos, title, 1, topLinePos,
                                   cursorColumn, cursorRow, exitKey, 0);
  platform::ClrScr();
  // Giving up in the picker is an orderly end; a file that could not be shown is a failure.
  return end == BrowseEnd::Failed ? 1 : 0;
}
