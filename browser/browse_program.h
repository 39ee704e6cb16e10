#pragma once
// The program browse, and the rule for a file name from the command line that its callers share.
#include <string>
#include <vector>

namespace browser {

// A command-line name longer than a file name holds would be cut and name something else: the
// name from the current directory is taken when only that fits; empty when neither fits.
std::string CommandLineFileName(const std::string& name);

// The program browse, given the file names of its command line as the options parsed them.
int BrowseMain(const std::vector<std::string>& params);

}  // namespace browser
