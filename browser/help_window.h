#pragma once
// The key summary behind F1 and H.
void ShowHelp();
