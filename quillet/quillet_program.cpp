#include "quillet/quillet_program.h"

#include <cstdint>
#include <memory>
#include <string>

#include "browser/browse_file.h"
#include "quillet/interactive_conversion.h"
#include "platform/console.h"
#include "platform/directory_search.h"
#include "toolkit/window_stack.h"

namespace {

// Where the trace browser was left, handed back so that it reopens at the same place.
struct BrowsingState {
  std::int64_t cursorLinePos = 0;
  std::int64_t topLinePos = 0;
  std::uint8_t cursorColumn = 1;
  std::uint8_t cursorRow = 1;
  std::uint8_t lastKey = 'M';
  ShortString cursorLineText;
};

bool ConvertKey(std::uint8_t key) { return key == 'M' || key == 'm'; }

// False when the trace could not be shown (its picker's listing, memory).
bool BrowseAndConvert(InteractiveRun& run, ShortString& traceFileName) {
  BrowsingState state;
  while (ConvertKey(state.lastKey)) {
    if (BrowseFile(1, 1, 80, 25, traceFileName, 1, 1, 1, state.cursorLineText, state.cursorLinePos, ShortString(), 1,
                   state.topLinePos, state.cursorColumn, state.cursorRow, state.lastKey, 1) == BrowseEnd::Failed)
      return false;
    run.conversion.trace.fileName = traceFileName;
    if (ConvertKey(state.lastKey)) ConvertMessage(run, state.cursorLinePos);
  }
  return true;
}

}  // namespace

int QuilletMain(std::string_view configFile) {
  platform::InitConsole();
  InitWindowStack(1, 1, 80, 25);
  // The run's records: a few kilobytes for the message, kept off the stack of the browser's calls.
  auto run = std::make_unique<InteractiveRun>();
  if (!ReadConfiguration(run->configuration, configFile)) return 1;
  ShortString traceFileName;
  if (platform::ParamCount() >= 1) {
    const std::string parameter = platform::ParamStr(1);
    const std::string name = CommandLineFileName(parameter);
    if (name.empty() && !parameter.empty()) {
      platform::ConsoleWriteLn("File name too long");
      return 1;
    }
    traceFileName = ShortString(name);
  } else {
    platform::ConsoleWrite("Give Filename : ");
    traceFileName = ShortString(platform::ConsoleReadLine(ShortString::MaxLength));
  }
  const bool browsed = BrowseAndConvert(*run, traceFileName);
  platform::ClrScr();
  return browsed ? 0 : 1;
}
