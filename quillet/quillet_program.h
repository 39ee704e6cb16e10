#pragma once
// The program quillet: configuration, trace file name, and the browse-and-convert loop.

#include <string_view>

// Returns the exit status: 0 after an orderly end, 1 when the configuration failed or the trace
// browser could not show a trace (their lines stay on the console). configFile names the
// configuration file; empty: the usual search.
int QuilletMain(std::string_view configFile = {});
