#pragma once
// The options every program shares: --help, --version and, for the screen programs,
// --adapter, --video-mode and --utf8 before any file name.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_adapter.h"

namespace platform {

struct ProgramInfo {
  const char* name;
  const char* version;
  const char* usage;          // the text --help prints after the common options
  bool videoOptions;          // a screen program: takes --adapter, --video-mode and --utf8
  int maxParams;              // most file names it takes
};

struct PlatformOptions {
  AdapterProfile adapter = AdapterProfile::Svga;
  std::uint8_t videoMode = 3;
  std::vector<std::string> params;
};

// Parses the command line. --help and --version print and exit 0; a bad option prints a
// message on stderr and exits 2. Sets the platform's command line (ParamStr).
PlatformOptions ParseProgramOptions(int argc, char** argv, const ProgramInfo& info);

// Parses a mode number: decimal, 0xNN or NNh. False when it is not a number 0..255.
bool ParseVideoModeNumber(const std::string& text, std::uint8_t& mode);

}  // namespace platform
