#pragma once
// Finding a text in the browsed file.
#include <cstdint>

#include "browser/browser_state.h"

void SearchDialog(BrowserState& state);    // keys S and F, after the case flag is set
void FindNext(BrowserState& state);        // F3
void FindPrevious(BrowserState& state);    // F9
void SearchExact(BrowserState& state, bool forward);
void SearchAnyCase(BrowserState& state, bool forward);
bool EscapePressed();
void ShowMatch(BrowserState& state, std::int64_t position);
