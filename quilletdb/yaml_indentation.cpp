/*
 * Explains a parser's complaint about one line by comparing its indentation with the lines above.
 * The document is walked from the top with a stack of open columns: each line drops the levels at
 * or beyond its first column, then adds its own. A message results when the line's column is not
 * on the stack, or when a list item was due there.
 */
#include "quilletdb/yaml_indentation.h"

#include <vector>

namespace quilletdb {
namespace {

struct Level {
  std::size_t column;
  bool item;   // the column of a list item's dash
};

// Columns where a line's content may stand: its indentation, and after each "- " the item's content.
std::vector<Level> LevelsOf(std::string_view text) {
  std::vector<Level> levels;
  std::size_t at = text.find_first_not_of(' ');
  // A dash counts only before a blank or at the line's end, so "-5" and "---" are content. "  - -
  // x" gives dashes at 2 and 4 and content at 6.
  while (at != std::string_view::npos && at < text.size() && text[at] == '-' &&
         (at + 1 == text.size() || text[at + 1] == ' ')) {
    levels.push_back({at, true});
    at = text.find_first_not_of(' ', at + 1);
  }
  if (at != std::string_view::npos) levels.push_back({at, false});
  return levels;
}

// Also guards LevelsOf, which returns nothing for an empty line, so front() must not be taken
// before this test. The '\r' covers empty lines that end in CR LF.
bool Blank(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  return at == std::string_view::npos || text[at] == '#' || text[at] == '\r';
}

std::string Columns(const std::vector<Level>& open) {
  std::string list;
  // Columns 0, 2 and 4 give "0, 2 or 4".
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (i) list += i + 1 == open.size() ? " or " : ", ";
    list += std::to_string(open[i].column);
  }
  return list;
}

}  // namespace

std::string IndentationProblem(std::string_view document, int line, const std::string& parserMessage) {
  if (parserMessage.find("not found") == std::string::npos && parserMessage != "illegal map value") return {};
  // The levels open above the line: each line closes the deeper ones and opens its own.
  std::vector<Level> open;
  std::string_view broken;
  bool found = false;
  int number = 1;
  for (std::size_t start = 0; start <= document.size(); ++number) {
    std::size_t end = document.find('\n', start);
    if (end == std::string_view::npos) end = document.size();
    const std::string_view text = document.substr(start, end - start);
    start = end + 1;
    if (number == line) {
      broken = text;
      found = true;
      break;
    }
    // A tab within the indentation leaves no column to count in blanks, so such a line is passed
    // over. Without a tab, find gives npos and the comparison is false.
    if (Blank(text) || text.find('\t') < text.find_first_not_of(" \t")) continue;
    const std::vector<Level> levels = LevelsOf(text);
    while (!open.empty() && open.back().column >= levels.front().column) open.pop_back();
    open.insert(open.end(), levels.begin(), levels.end());
    if (end == document.size()) break;
  }
  if (!found || Blank(broken) || open.empty()) return {};
  const std::size_t column = LevelsOf(broken).front().column;
  const std::string head = "line " + std::to_string(line) + " breaks the structure (" + parserMessage + "): ";
  for (const Level& l : open) {
    if (l.column != column) continue;
    if (l.item && broken[column] != '-')
      return head + "at " + std::to_string(column) + " spaces it stands where the list above expects its next item ('- ')";
    return {};
  }
  return head + "it is indented by " + std::to_string(column) + (column == 1 ? " space" : " spaces") + ", but the lines above it open levels at " +
         Columns(open) + " spaces";
}

}  // namespace quilletdb
