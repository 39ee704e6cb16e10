#pragma once

namespace browser {
// The key summary behind F1 and H.
void ShowHelp();

}  // namespace browser
