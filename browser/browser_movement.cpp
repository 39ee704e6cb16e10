// Moving the cursor and the view by lines and columns.
#include "browser/browser_movement.h"

#include <algorithm>

namespace browser {

namespace {

// The row y counts from 1 but LinePosition counts from the top line, hence y - 1.
void SetSearchStart(BrowserState& state) { state.searchStart = LinePosition(state.index, state.y - 1).position; }

}  // namespace

void MoveUp(BrowserState& state, std::int64_t n) {
  if (n <= 0) {
    SetTopPosition(state.index, {state.index.firstNode, 1, 1});
    state.y = 1;
    state.lineNumber = 1;
    state.found = false;
  } else {
    std::int64_t above = state.lineNumber - state.y;
    if (n > above) {
      MoveTop(state.index, -above);
      state.lineNumber = std::max<std::int64_t>(1, state.lineNumber - n);
      state.y = static_cast<std::int32_t>(state.lineNumber);
    } else {
      state.lineNumber -= n;
      state.y = static_cast<std::int32_t>(state.y - n);
      if (state.y < 1) {
        state.y = static_cast<std::int32_t>(state.y + n);
        state.found = false;
        MoveTop(state.index, -n);
      }
    }
  }
  SetSearchStart(state);
}

void MoveDown(BrowserState& state, std::int64_t n) {
  const std::int64_t lines = state.Lines();
  const std::int64_t rows = state.DataRows();
  if (lines <= 0) {
    state.y = 1;
    state.lineNumber = 1;
    if (n <= 0) state.found = false;
  } else if (n <= 0) {
    SetTopPosition(state.index, LastPosition(state.index));
    state.lineNumber = lines;
    MoveTop(state.index, -(rows - 1));
    state.y = static_cast<std::int32_t>(rows > lines ? lines : rows);
    state.found = false;
  } else {
    std::int64_t above = state.lineNumber - state.y;
    if (state.y + n <= rows) {
      state.lineNumber += n;
      state.y = static_cast<std::int32_t>(state.y + n);
      // Rows past the last line are empty, so the cursor stops on that line; the top has not
      // moved, so above still holds.
      if (state.lineNumber > lines) {
        state.lineNumber = lines;
        state.y = static_cast<std::int32_t>(lines - above);
      }
    } else {
      std::int64_t bottomLine = above + rows;
      if (bottomLine + n > lines) {
        std::int64_t scroll = std::max<std::int64_t>(0, lines - bottomLine);
        MoveTop(state.index, scroll);
        state.lineNumber = std::min(lines, state.lineNumber + n);
        state.y = static_cast<std::int32_t>(state.lineNumber - (above + scroll));
      } else {
        state.lineNumber += n;
        state.found = false;
        MoveTop(state.index, n);
      }
    }
  }
  SetSearchStart(state);
}

void MoveRight(BrowserState& state, std::int32_t n) {
  const std::int32_t width = state.Width();
  for (std::int32_t i = 0; i < n; ++i) {
    if (++state.cursorColumn > width) {
      state.cursorColumn = width;
      // Once the cursor is at the right edge the view scrolls, up to offset 52 for 132 columns and
      // a width of 80.
      if (++state.offset > state.virtualColumns - width) state.offset = state.virtualColumns - width;
    }
  }
}

void MoveLeft(BrowserState& state, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (--state.cursorColumn < 1) {
      state.cursorColumn = 1;
      if (--state.offset < 0) state.offset = 0;
    }
  }
}

void MoveToWidestEnd(BrowserState& state) {
  const std::int32_t width = std::max(1, state.Width());
  // With left 1 and width 80 of 132 columns, a widest column of 100 gives offset 20 and cursor
  // column 80; one of 30 gives 0 and 30.
  const std::int32_t end = std::max(1, state.widestShown - state.left + 1);
  state.offset = std::clamp(end - width, 0, std::max(0, state.virtualColumns - width));
  state.cursorColumn = std::clamp(end - state.offset, 1, width);
}

}  // namespace browser
