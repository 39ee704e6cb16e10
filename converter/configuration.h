#pragma once
// QUILLET.CFG: the names of the description files, global for the run.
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
