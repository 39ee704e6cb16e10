#include "quillet/quillet_program.h"

#include <cstdint>
#include <memory>
#include <string>

#include "browser/browse_file.h"
#include "browser/browse_program.h"
#include "quillet/interactive_conversion.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/directory_search.h"
#include "toolkit/window_stack.h"

namespace {

bool ConvertKey(std::uint8_t key) { return key == 'M' || key == 'm'; }

// False when the trace could not be shown (its picker's listing, memory).
bool BrowseAndConvert(InteractiveRun& run, toolkit::ShortString& traceFileName) {
  browser::BrowseRequest request;
  request.allowPicker = true;
  request.enterSelects = true;
  request.callerKeys = true;
  request.recordStarts = &run.messageStarts;
  // Where the trace browser was left, handed back so that it reopens at the same place.
  browser::BrowsePosition position;
  position.exitKey = 'M';
  while (ConvertKey(position.exitKey)) {
    if (browser::BrowseFile(request, traceFileName, position) == browser::BrowseEnd::Failed) return false;
    run.conversion.trace.fileName = traceFileName;
    if (!ConvertKey(position.exitKey)) continue;
    // After N and B in the work file the trace comes back on the message shown last.
    const std::int64_t shown = ConvertMessage(run, position.cursorLinePos);
    if (shown != position.cursorLinePos) position.cursorLineTarget = shown;
  }
  return true;
}

}  // namespace

int QuilletMain(const std::vector<std::string>& params, std::string_view configFile, Dss1Choice dss1) {
  platform::InitConsole();
  toolkit::InitWindowStack(1, 1, 80, 25);
  // The run's records: a few kilobytes for the message, kept off the stack of the browser's calls.
  auto run = std::make_unique<InteractiveRun>();
  if (!ReadConfiguration(run->configuration, configFile)) return 1;
  run->dss1 = dss1;
  toolkit::ShortString traceFileName;
  if (!params.empty()) {
    // Shown on the screen as code page 437, like every text the programs hold.
    const std::string parameter = platform::Utf8ToDosText(params[0]);
    const std::string name = browser::CommandLineFileName(parameter);
    if (name.empty() && !parameter.empty()) {
      platform::ConsoleWriteLn("File name too long");
      return 1;
    }
    traceFileName = toolkit::ShortString(name);
  } else {
    platform::ConsoleWrite("Give Filename : ");
    traceFileName = toolkit::ShortString(platform::ConsoleReadLine(toolkit::ShortString::MaxLength));
  }
  const bool browsed = BrowseAndConvert(*run, traceFileName);
  platform::ClrScr();
  return browsed ? 0 : 1;
}
