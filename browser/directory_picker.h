#pragma once
// Choosing a file from a directory listing.
#include "browser/browser_state.h"
#include "toolkit/short_string.h"

// True when a file was chosen; fileName then names it. The caller's view gets its cursor back.
bool PickFile(BrowserState& caller, ShortString& fileName);
