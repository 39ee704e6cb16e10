#pragma once
// The program quillet: configuration, trace file name, and the browse-and-convert loop.

#include <string>
#include <string_view>
#include <vector>

#include "quillet/configuration.h"

// Returns the exit status: 0 after an orderly end, 1 when the configuration failed or the trace
// browser could not show a trace (their lines stay on the console). params are the file names of
// the command line as the options parsed them; configFile names the configuration file (empty:
// the usual search); dss1: how DSS1 messages are read.
int QuilletMain(const std::vector<std::string>& params, std::string_view configFile = {},
                Dss1Choice dss1 = Dss1Choice::Configured);
