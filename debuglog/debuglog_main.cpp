/*
 * Command-line entry of the log converter: main passes Run to the platform's program wrapper, and
 * Run parses the options, selects the null backend and returns the status of the conversion.
 */
#include <string>

#include "debuglog/debug_log_converter.h"
#include "platform/backend.h"
#include "platform/out_of_memory.h"
#include "platform/program_options.h"

static int Run(int argc, char** argv) {
  const platform::ProgramInfo info{
      "debuglog", "1.0.0",
      "Usage: debuglog [options] [LOG [TXT]]\n"
      "Converts the debug buffer log LOG (default debu_zep.log) into the listing TXT\n"
      "(default debu_zep.txt): received bytes on the left, sent bytes on the right.\n",
      false, 2};
  platform::PlatformOptions options = platform::ParseProgramOptions(argc, argv, info);
  platform::UseNullBackend();
  // Names are taken by position, so a listing name can be given only after a log name.
  std::string logName = options.params.size() > 0 ? options.params[0] : DefaultLogName;
  std::string txtName = options.params.size() > 1 ? options.params[1] : DefaultTxtName;
  return ConvertDebugLog(logName, txtName);
}

int main(int argc, char** argv) { return platform::RunProgramEntry("debuglog", Run, argc, argv); }
