#pragma once
// What the browser's keys do, apart from which key does what (that is each variant's key table).
#include "browser/browser_state.h"

namespace browser {

using KeyAction = void (*)(BrowserState& state);

namespace Action {

void Help(BrowserState& state);
void FindNext(BrowserState& state);
void FindPrevious(BrowserState& state);
void LineUp(BrowserState& state);
void LineDown(BrowserState& state);
void PageUp(BrowserState& state);
void PageDown(BrowserState& state);
void FileStart(BrowserState& state);
void FileEnd(BrowserState& state);
void ColumnLeft(BrowserState& state);
void ColumnRight(BrowserState& state);
void FirstColumn(BrowserState& state);
void LastColumn(BrowserState& state);
void EightColumnsLeft(BrowserState& state);
void EightColumnsRight(BrowserState& state);
void MarkLine(BrowserState& state);
void ClearMarks(BrowserState& state);
void GoToLine(BrowserState& state);
void Dump(BrowserState& state);
void Print(BrowserState& state);
void SearchExactCase(BrowserState& state);
void SearchAnyCase(BrowserState& state);
// To the first line of the next or the previous record, where the caller knows the records.
void NextRecord(BrowserState& state);
void PreviousRecord(BrowserState& state);
void FollowFile(BrowserState& state);
// The two ways to hand a line back when a key ends the browser.
void HandBackCursorLine(BrowserState& state);
void HandBackNothing(BrowserState& state);

}  // namespace Action

}  // namespace browser
