// Placeholder until the search lands.
#include "browser/search.h"
void SearchDialog(BrowserState&) {}
void FindNext(BrowserState&) {}
void FindPrevious(BrowserState&) {}
void SearchExact(BrowserState&, bool) {}
void SearchAnyCase(BrowserState&, bool) {}
bool EscapePressed() { return false; }
void ShowMatch(BrowserState&, std::int64_t) {}
