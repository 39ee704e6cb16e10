#pragma once
// QUILLET.CFG: the names of the description files, global for the run.
#include <string>
#include <string_view>

#include "toolkit/short_string.h"

struct Configuration {
  ShortString VmiFileName;   // "VMI FILE", at most 80 characters
  ShortString BidFileName;   // "BID FILE"
  ShortString MsgFileName;   // "MSG FILE"
  ShortString ModeFileName;  // "MODE FILE": base name of the description database
};

extern Configuration gConfiguration;

// Finds and reads the configuration file (current directory, then beside the program, or the
// file named by configFile when it is not empty). On failure the console lines that say why
// have been written and false is returned.
bool ReadConfiguration(std::string_view configFile = {});

// The second place looked in: the program's directory, its path cut after the last slash or
// backslash (a path without either gives the bare name).
std::string ConfigurationBesideProgram(std::string_view programPath);
// Applies one line of the file: the index of the key it set (0 VMI, 1 BID, 2 MSG, 3 MODE) or -1.
int ApplyConfigurationLine(std::string_view line, Configuration& configuration);
