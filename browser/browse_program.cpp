// The program browse: one file from the command line or the prompt.
#include "browser/browse_program.h"

#include <string>

#include "browser/browse_file.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/directory_search.h"
#include "toolkit/window_stack.h"

namespace browser {

std::string CommandLineFileName(const std::string& name) {
  if (name.size() <= toolkit::ShortString::MaxLength) return name;
  const std::string here = platform::GetCurrentDir();
  const std::string prefix = here == "/" ? here : here + "/";
  if (name.compare(0, prefix.size(), prefix) == 0 && name.size() - prefix.size() <= toolkit::ShortString::MaxLength)
    return name.substr(prefix.size());
  return {};
}

int BrowseMain(const std::vector<std::string>& params) {
  platform::InitConsole();
  toolkit::InitWindowStack(1, 1, 80, 25);
  toolkit::ShortString fileName;
  if (params.empty()) {
    platform::ConsoleWrite("Give Filename : ");
    fileName = toolkit::ShortString(platform::ConsoleReadLine());
  } else {
    // Shown on the screen as code page 437, like every text the programs hold.
    const std::string parameter = platform::Utf8ToDosText(params[0]);
    std::string name = CommandLineFileName(parameter);
    if (name.empty() && !parameter.empty()) {
      platform::ConsoleWriteLn("File name too long");
      platform::ClrScr();
      return 1;
    }
    fileName = toolkit::ShortString(name);
  }
  BrowseRequest request;
  request.allowPicker = true;
  request.title = fileName;
  BrowsePosition position;
  const BrowseEnd end = BrowseFile(request, fileName, position);
  platform::ClrScr();
  // Giving up in the picker is an orderly end; a file that could not be shown is a failure.
  return end == BrowseEnd::Failed ? 1 : 0;
}

}  // namespace browser
