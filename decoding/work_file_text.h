#pragma once
// The work-file text as a view of the decoded items. Decoders report each item with how its line
// is laid out (a role, the text before the value, an indent); this view composes the lines as the
// items come and charges each against the conversion's line budget where it is written. Nothing
// is held between items but the line of an array still being packed, so the text streams and
// needs no tree.
#include <cstdint>
#include <string_view>
#include <vector>

#include "toolkit/short_string.h"

namespace decoding {

struct Conversion;

// How an item shows in the work file.
enum class TextRole : std::uint8_t {
  None,            // no line of its own: its children's lines are its text
  Line,            // the prefix, blanks instead when shorter than the indent, then the shown
                   // text: one line, even an empty one
  WrappedBytes,    // as Line, but the shown bytes ("AB CD ...") wrap at 80 columns under the first
  Element,         // an array element, packed onto its array's line until that passes 56 columns
  WrappedElement,  // an element whose bytes wrap from the packed line on; packing then starts afresh
  WordDump,        // the prefix, then the shown words (" 0001 0002 ..."), eight to a line
  ByteDump,        // the prefix and " DATA = ", then the shown bytes ("AB CD ..."), sixteen to a line
  OctetRun,        // the prefix, then the shown octets ("ABCD..."), a new line with the same prefix
                   // before one would pass the line's length
  UnderHead,       // the prefix, then the shown text in pieces of what the line leaves room for (at
                   // least 8 characters), each on a line after the same prefix; nothing shown: the
                   // prefix alone
};

struct TextLine {
  TextRole role = TextRole::None;
  std::string_view prefix;
  std::string_view shown;
  std::uint16_t indent = 0;
};

// What the view holds between items: the lines of the arrays being packed, innermost last.
struct WorkFileText {
  struct PackedArray {
    toolkit::ShortString line;
    std::uint16_t indent = 0;
  };
  std::vector<PackedArray> arrays;
  toolkit::ShortString last;   // the line last composed, for the shown text's place in it
};

// Writes the item's lines; returns the shown text as it stands on its line (cut where the line
// ends), or as given when it wraps or the role writes no line.
std::string_view ShowItemText(Conversion& conversion, const TextLine& text);
// The head line of a structure: the prefix up to its "=", unless nothing but blanks is left.
void ShowHeading(Conversion& conversion, std::string_view prefix);
// An array's head line, the prefix (blanks when shorter than the indent) up to its "=", then
// the lines its elements are packed onto, each starting indent blanks in.
void BeginArrayText(Conversion& conversion, std::string_view prefix, std::uint16_t indent);
void EndArrayText(Conversion& conversion);
// A line that stands for no item: the message's identity, the user buffer's mark, a note.
void ShowNote(Conversion& conversion, std::string_view text);

}  // namespace decoding
