#pragma once
// The options every program shares: --help, --version and, for the screen programs,
// --adapter, --video-mode and --utf8 before any file name.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_adapter.h"

namespace platform {

// An option of one program beside the shared ones; the program judges its value itself.
struct ProgramOption {
  const char* name;           // the long name, without its dashes
  const char* valueName;      // how --help names its value; nullptr when it takes none
  const char* help;           // its text in --help
};

struct ProgramInfo {
  const char* name;
  const char* version;
  const char* usage;          // the text --help prints after the common options
  bool videoOptions;          // a screen program: takes --adapter, --video-mode and --utf8
  int maxParams;              // most file names it takes
  const ProgramOption* ownOptions = nullptr;   // the program's own, up to one with a null name
  bool screenOption = false;  // takes --screen: the screen as big as the terminal, or the mode's
  // The environment variable of default options, read before the command line (nullptr: none).
  const char* optionsVariable = nullptr;
};

struct GivenOption {
  std::string name;           // as in ProgramOption
  std::string value;          // empty for an option without a value
  bool fromVariable = false;  // given by the program's variable of default options
};

struct PlatformOptions {
  AdapterProfile adapter = AdapterProfile::Svga;
  std::uint8_t videoMode = 3;
  ScreenSizing screen = ScreenSizing::Modes;
  std::vector<GivenOption> own;   // the program's own options in the order given
  std::vector<GivenOption> overridden;  // the variable's own options the command line gave again
  std::vector<std::string> params;
};

// Parses the options of the program's variable, if it has one, and then the command line; where
// both give the same option, the command line's counts. --help and --version print and exit 0;
// a bad option prints a message on stderr (naming the variable when it is there) and exits 2.
// The file names are the params, as they were given on the command line.
PlatformOptions ParseProgramOptions(int argc, char** argv, const ProgramInfo& info);

// A command line the program refuses after parsing: the message on stderr, then status 2.
[[noreturn]] void CommandLineError(const ProgramInfo& info, const std::string& message);
// The same for an option the program refuses: the message names the variable it came from.
[[noreturn]] void OptionError(const ProgramInfo& info, const GivenOption& option, const std::string& message);

// Parses a mode number: decimal, 0xNN or NNh. False when it is not a number 0..255.
bool ParseVideoModeNumber(const std::string& text, std::uint8_t& mode);

// Splits a variable's text into words at blanks; '...' and "..." quote blanks, a backslash the
// character after it (outside '...'). False when a quote is left open.
bool SplitOptionWords(const std::string& text, std::vector<std::string>& words);

}  // namespace platform
