#pragma once
// Following the browsed file as it grows: a capture that is still being written.
#include "browser/browser_state.h"

namespace browser {

// How often the file is looked at while no key comes.
constexpr int FollowPollMilliseconds = 100;

// Keeps the view on the file's last lines until a key is pressed; that key only ends following,
// and the view stays where it then is. Lines the file gains are added to the index; a file that
// shrinks or whose name comes to name another file is indexed anew from its start, which the
// status row tells (marks and the found highlight then go). The caller redraws.
void FollowFile(BrowserState& state);

}  // namespace browser
