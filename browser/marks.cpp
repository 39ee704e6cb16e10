// Placeholder until marking lands.
#include "browser/marks.h"
void MarkLine(BrowserState&) {}
void ClearMarks(BrowserState&) {}
void DumpOrPrint(BrowserState&, bool) {}
