#pragma once
// A browsed file that a dump replaced: the browser follows its name to the new file.
#include "browser/browser_state.h"

namespace browser {

// When the browsed file's name now opens another file than the one the browser holds (a dump
// with Overwrite replaced it), the browser takes the new file and indexes it anew, so that the
// view, the line count and the cursor line's offset all belong to what the name now holds. The
// cursor stays on its line and row where the new file still has that line, else on the last
// line. Marks and the found highlight go. The caller redraws.
void FollowReplacedFile(BrowserState& state);

}  // namespace browser
