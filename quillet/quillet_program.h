#pragma once
// The program quillet: configuration, trace file name, and the browse-and-convert loop.

#include <string_view>

#include "quillet/configuration.h"

// Returns the exit status: 0 after an orderly end, 1 when the configuration failed or the trace
// browser could not show a trace (their lines stay on the console). configFile names the
// configuration file; empty: the usual search.
// dss1: how DSS1 messages are read.
int QuilletMain(std::string_view configFile = {}, Dss1Choice dss1 = Dss1Choice::Configured);
