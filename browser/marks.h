#pragma once
// Marking lines, and writing them to a file or the printer.
#include "browser/browser_state.h"

void MarkLine(BrowserState& state);               // L
void ClearMarks(BrowserState& state);             // U, and after every dump
void DumpOrPrint(BrowserState& state, bool toFile);  // D (to a file), P (printer)
