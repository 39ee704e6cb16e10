// Placeholder until the help window lands.
#include "browser/help_window.h"
void ShowHelp() {}
