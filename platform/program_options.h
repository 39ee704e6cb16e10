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
};

struct GivenOption {
  std::string name;           // as in ProgramOption
  std::string value;          // empty for an option without a value
};

struct PlatformOptions {
  AdapterProfile adapter = AdapterProfile::Svga;
  std::uint8_t videoMode = 3;
  std::vector<GivenOption> own;   // the program's own options in the order given
  std::vector<std::string> params;
};

// Parses the command line. --help and --version print and exit 0; a bad option prints a
// message on stderr and exits 2. The file names are the params, as they were given.
PlatformOptions ParseProgramOptions(int argc, char** argv, const ProgramInfo& info);

// A command line the program refuses after parsing: the message on stderr, then status 2.
[[noreturn]] void CommandLineError(const ProgramInfo& info, const std::string& message);

// Parses a mode number: decimal, 0xNN or NNh. False when it is not a number 0..255.
bool ParseVideoModeNumber(const std::string& text, std::uint8_t& mode);

}  // namespace platform
