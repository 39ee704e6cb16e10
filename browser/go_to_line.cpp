/*
 * Turns a typed number into a place in the line index. The dialog asks until ParseLineNumber
 * accepts the text, then closes its window and hands the line to GoToLine, which moves view and
 * cursor; Esc leaves both alone.
 */
#include "browser/go_to_line.h"

#include "platform/console.h"
#include "platform/keyboard.h"
#include "toolkit/line_editor.h"
#include "toolkit/window_stack.h"

namespace browser {

namespace {

constexpr std::uint8_t FieldWidth = 10;

}  // namespace

std::optional<std::int64_t> ParseLineNumber(std::string_view text, std::int64_t lines) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos || lines <= 0) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Past the last line every further digit changes nothing.
    if (value <= lines) value = value * 10 + (c - '0');
  }
  if (value == 0) return std::nullopt;
  // With 50 lines, 1234 stops growing at 123 and gives 50.
  return value > lines ? lines : value;
}

void GoToLine(BrowserState& state, std::int64_t line) {
  if (state.Lines() <= 0) return;
  SetTopPosition(state.index, {state.index.firstNode, 1, 1});
  MoveTop(state.index, line - 1);
  IndexPosition top = TopPosition(state.index);
  // The line's slot in its node becomes the cursor row and the view starts at slot 1 of that node,
  // so y is taken before slot is reset.
  state.y = top.slot;
  top.slot = 1;
  SetTopPosition(state.index, top);
  state.lineNumber = line;
  state.found = false;
  state.searchStart = LinePosition(state.index, state.y - 1).position;
}

void GoToLineDialog(BrowserState& state) {
  toolkit::OpenWindow(25, 1, 54, 5, 10, 1, 10, 1, "Go to line.", true);
  platform::ConsoleWriteLn();
  platform::ConsoleWrite(" Line number : ");
  toolkit::ShortString text;
  for (;;) {
    const std::uint8_t result = toolkit::EditField(text, FieldWidth, FieldWidth, 16, 2);
    if (result == platform::KeyCode::Esc) break;
    if (result != platform::KeyCode::Enter) continue;
    if (const auto line = ParseLineNumber(text.view(), state.Lines())) {
      toolkit::CloseWindow();
      GoToLine(state, *line);
      return;
    }
    platform::Bell();
  }
  toolkit::CloseWindow();
}

}  // namespace browser
