#include "browser/key_actions.h"

#include "browser/browser_movement.h"
#include "browser/browser_view.h"
#include "browser/follow_file.h"
#include "browser/go_to_line.h"
#include "browser/help_window.h"
#include "browser/marks.h"
#include "browser/record_steps.h"
#include "browser/search.h"

namespace browser {

namespace Action {

void Help(BrowserState&) { ShowHelp(); }
void FindNext(BrowserState& state) { browser::FindNext(state); }
void FindPrevious(BrowserState& state) { browser::FindPrevious(state); }
void LineUp(BrowserState& state) { MoveUp(state, 1); }
void LineDown(BrowserState& state) { MoveDown(state, 1); }
// A page keeps one line of the one before in view.
void PageUp(BrowserState& state) { MoveUp(state, state.DataRows() - 1); }
void PageDown(BrowserState& state) { MoveDown(state, state.DataRows() - 1); }
void FileStart(BrowserState& state) { MoveUp(state, 0); }
void FileEnd(BrowserState& state) { MoveDown(state, 0); }
void ColumnLeft(BrowserState& state) { MoveLeft(state, 1); }
void ColumnRight(BrowserState& state) { MoveRight(state, 1); }

// One step from just inside the edge lands the cursor and the view on the edge.
void FirstColumn(BrowserState& state) {
  state.cursorColumn = 1;
  state.offset = 1;
  MoveLeft(state, 1);
}

// A view that fits the terminal goes to the right end of the widest piece it shows.
void LastColumn(BrowserState& state) {
  if (state.fitsScreen) {
    MoveToWidestEnd(state);
    return;
  }
  state.cursorColumn = state.virtualColumns;
  state.offset = state.virtualColumns;
  MoveRight(state, 1);
}

void EightColumnsLeft(BrowserState& state) { MoveLeft(state, 8); }
void EightColumnsRight(BrowserState& state) { MoveRight(state, 8); }
void MarkLine(BrowserState& state) { browser::MarkLine(state); }
void ClearMarks(BrowserState& state) { browser::ClearMarks(state); }
void GoToLine(BrowserState& state) { GoToLineDialog(state); }
void Dump(BrowserState& state) { DumpOrPrint(state, true); }
void Print(BrowserState& state) { DumpOrPrint(state, false); }

void SearchExactCase(BrowserState& state) {
  state.exactCase = true;
  state.forward = true;
  SearchDialog(state);
}

void SearchAnyCase(BrowserState& state) {
  state.exactCase = false;
  state.forward = true;
  SearchDialog(state);
}

void NextRecord(BrowserState& state) { StepToRecord(state, true); }
void PreviousRecord(BrowserState& state) { StepToRecord(state, false); }
void FollowFile(BrowserState& state) { browser::FollowFile(state); }

void HandBackCursorLine(BrowserState& state) { state.selectedLine = GetCursorLineText(state); }
void HandBackNothing(BrowserState& state) { state.selectedLine = toolkit::ShortString(); }

}  // namespace Action

}  // namespace browser
