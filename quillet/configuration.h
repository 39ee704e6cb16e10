#pragma once
// QUILLET.CFG: the names of the description files, read once for the run.
#include <string>
#include <string_view>

#include "decoding/description_database.h"
#include "toolkit/short_string.h"

struct Configuration {
  toolkit::ShortString VmiFileName;   // "VMI FILE", at most 80 characters
  toolkit::ShortString BidFileName;   // "BID FILE"
  toolkit::ShortString MsgFileName;   // "MSG FILE"
  toolkit::ShortString ModeFileName;  // "MODE FILE": base name of the description database
  bool Dss1Standard = false; // "DSS1 = STANDARD": DSS1 messages read as the standards define them
};

// How the command line chose to read DSS1 messages: as the configuration file says, or either
// reading whatever it says.
enum class Dss1Choice { Configured, Default, Standard };
bool Dss1StandardChosen(const Configuration& configuration, Dss1Choice choice);

// The names a conversion opens its description database by.
decoding::DescriptionNames DescriptionNamesOf(const Configuration& configuration);

// Finds and reads the configuration file (current directory, then beside the program, or the
// file named by configFile when it is not empty) into configuration. On failure the console
// lines that say why have been written, configuration is unchanged and false is returned.
bool ReadConfiguration(Configuration& configuration, std::string_view configFile = {});

// The second place looked in: the program's directory, its path cut after the last slash or
// backslash (a path without either gives the bare name).
std::string ConfigurationBesideProgram(std::string_view programPath);
// What one line of the file did: the index of the key it begins with (0 VMI, 1 BID, 2 MSG,
// 3 MODE) or -1, and whether its value was taken. A value holding a NUL byte is not: every name
// made from it would end there, so the line is unusable and its key counts as not found unless a
// later line gives it.
struct ConfigurationLine {
  int key = -1;
  bool taken = false;
};
// A line "DSS1 = STANDARD" (in any case) chooses the standard DSS1 reading; it is no file name
// key, so it counts as key -1 like any other line.
ConfigurationLine ApplyConfigurationLine(std::string_view line, Configuration& configuration);
