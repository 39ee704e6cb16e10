#pragma once
// Choosing a file from a directory listing.
#include <string>

#include "browser/browser_state.h"
#include "toolkit/short_string.h"

namespace browser {

// Chosen: fileName names the chosen file. GaveUp: the user left the listing (fileName is then
// empty). Failed: no listing could be shown ("Cannot build directory file." on the console when
// it could not be written). The caller's view gets its cursor back.
enum class PickResult { Chosen, GaveUp, Failed };
PickResult PickFile(BrowserState& caller, toolkit::ShortString& fileName);

// Where a listing comes from: an absolute directory ending in "/" and a pattern in it, and the
// search mask as the title shows it (the name as it was typed when that is what matched).
struct PickerPlace {
  std::string dir;
  std::string pattern;
  std::string mask;
};

// The first listing for the name the caller gave: the name itself when it matches files, else
// the directory it names (all files), else currentDir (all files).
PickerPlace FirstPlace(const toolkit::ShortString& fileName, const std::string& currentDir);

}  // namespace browser
