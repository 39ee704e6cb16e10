/*
 * Lays out decoded items as text lines, with ShowItemText choosing a layout helper by the item's
 * role and every finished line leaving through Write. Between calls, c.text keeps a stack of
 * arrays being packed and the last composed line. BeginArrayText must come before an array's
 * elements and EndArrayText after them, since elements are packed onto the innermost array and its
 * unfinished line is written only at the end.
 */
#include "decoding/work_file_text.h"

#include <string>

#include "decoding/conversion.h"
#include "decoding/decode_budget.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

constexpr std::size_t OutputWidth = 80;     // wide values wrap before it
constexpr std::size_t PackedWidth = 56;     // an array's line is written once it passes this
constexpr std::size_t WordsPerDumpLine = 8;
constexpr std::size_t BytesPerDumpLine = 16;

void Write(Conversion& c, const toolkit::ShortString& line) {
  // The charge comes first, so a line counts against the budget even when no line receiver is set;
  // a refused charge drops the line.
  if (ChargeWorkLine(c) && c.lines) c.lines->Line(line.view());
}

std::string_view Blanks(std::size_t count) {
  // One static string backs every result, so the views stay valid; a count above MaxLength yields
  // only MaxLength blanks.
  static const std::string blanks(toolkit::ShortString::MaxLength, ' ');
  return std::string_view(blanks).substr(0, count);
}

// The prefix, or only blanks when it is shorter than the indent.
void AssignIndented(toolkit::ShortString& line, std::string_view prefix, std::uint16_t indent) {
  line.Assign(prefix.size() < indent ? Blanks(indent) : prefix);
}

toolkit::ShortString Indented(std::string_view prefix, std::uint16_t indent) {
  toolkit::ShortString line;
  AssignIndented(line, prefix, indent);
  return line;
}

void CutAtEquals(toolkit::ShortString& line) {
  const std::size_t eq = line.view().find('=');
  // The zero-based index of the sign equals the number of characters before it, so "Count = "
  // becomes "Count ".
  if (eq != std::string_view::npos) line.CutTo(eq);
}

// Calls each(piece) for the pieces of text between single blanks.
template <class Each>
void ForEachPiece(std::string_view text, Each&& each) {
  // A trailing blank adds no piece: "AB CD " gives AB and CD. Two blanks in a row give an empty
  // piece between them.
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    each(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
}

// Bytes after line, each followed by a blank; once a byte brings the line within three columns
// of the output width the line is written, and the next starts as far in as the first byte did.
void WriteWrapped(Conversion& c, toolkit::ShortString line, std::string_view bytes) {
  const std::size_t continuation = line.size();
  ForEachPiece(bytes, [&](std::string_view piece) {
    line.Append(piece);
    line.Append(' ');
    // Each byte takes three columns. After a 20-column prefix, 19 bytes reach column 77 and the
    // line stays open; the 20th makes it 80 and the line is written.
    if (line.size() + 3 <= OutputWidth) return;
    Write(c, line);
    line.Assign(Blanks(continuation));
  });
  // Skips a line holding only continuation blanks, left when the last byte has just filled a line.
  // With no bytes at all, not even the prefix is written.
  if (line.size() > continuation) Write(c, line);
}

// Groups of `perLine` pieces, each line the head and then each piece as format gives it.
template <class Format>
void WriteInGroups(Conversion& c, const toolkit::ShortString& head, std::string_view pieces, std::size_t perLine, Format&& format) {
  toolkit::ShortString line = head;
  std::size_t inLine = 0;
  ForEachPiece(pieces, [&](std::string_view piece) {
    format(line, piece);
    if (++inLine < perLine) return;
    Write(c, line);
    line = head;
    inLine = 0;
  });
  // Writes the incomplete last group: 20 words at eight to a line give 8, 8 and 4. After exactly
  // 16 the count is back at 0, so no bare head follows.
  if (inLine > 0) Write(c, line);
}

void WriteOctetRun(Conversion& c, std::string_view head, std::string_view octets) {
  toolkit::ShortString line(head);
  for (std::size_t at = 0; at < octets.size(); at += 2) {
    // Checked before two digits are appended, so an octet is never split between lines. With no
    // octets the head is still written once.
    if (line.size() + 2 > toolkit::ShortString::MaxLength) {
      Write(c, line);
      line = toolkit::ShortString(head);
    }
    line.Append(octets.substr(at, 2));
  }
  Write(c, line);
}

void WriteUnderHead(Conversion& c, std::string_view head, std::string_view shown) {
  constexpr std::size_t Longest = toolkit::ShortString::MaxLength;
  // A head too long to leave room gets a line of its own width anyway; nothing is lost.
  const std::size_t room = Longest > head.size() + 8 ? Longest - head.size() : 8;
  // The loop below does not run for empty text, so the head needs its own line here.
  if (shown.empty()) Write(c, toolkit::ShortString(head));
  for (std::size_t at = 0; at < shown.size(); at += room) Write(c, toolkit::ShortString(head) + shown.substr(at, room));
}

std::string_view PackElement(Conversion& c, WorkFileText::PackedArray& array, std::string_view shown) {
  const std::size_t from = array.line.size();
  array.line.Append(shown);
  // The element's text is copied before the line can be written and reset, because the returned
  // view must outlive that reset.
  c.text.last.Assign(array.line.view().substr(from));
  // Tested after appending, so the element that passes 56 columns still stands on the line being
  // written, and the next one starts on a fresh indented line.
  if (array.line.size() > PackedWidth) {
    Write(c, array.line);
    array.line.Assign(Blanks(array.indent));
  }
  return c.text.last.view();
}

}  // namespace

// For Line and packed elements the returned view points into c.text.last, so it holds only until
// the next such item is shown. The other roles hand back the caller's own text.
std::string_view ShowItemText(Conversion& c, const TextLine& text) {
  switch (text.role) {
    case TextRole::None: break;
    case TextRole::Line: {
      toolkit::ShortString& line = c.text.last;
      AssignIndented(line, text.prefix, text.indent);
      const std::size_t from = line.size();
      line.Append(text.shown);
      Write(c, line);
      return line.view().substr(from);
    }
    case TextRole::WrappedBytes: WriteWrapped(c, Indented(text.prefix, text.indent), text.shown); break;
    case TextRole::Element:
    case TextRole::WrappedElement: {
      // An element reported outside any array is shown as an ordinary line. The nested call cannot
      // recurse further, since the Line role never comes back here.
      if (c.text.arrays.empty()) return ShowItemText(c, TextLine{TextRole::Line, text.prefix, text.shown, text.indent});
      WorkFileText::PackedArray& array = c.text.arrays.back();
      if (text.role == TextRole::Element) return PackElement(c, array, text.shown);
      WriteWrapped(c, array.line, text.shown);
      array.line = toolkit::ShortString();
      break;
    }
    case TextRole::WordDump:
      WriteInGroups(c, toolkit::ShortString(text.prefix), text.shown, WordsPerDumpLine,
                    [](toolkit::ShortString& line, std::string_view word) {
                      line.Append(' ');
                      line.Append(word);
                    });
      break;
    case TextRole::ByteDump:
      WriteInGroups(c, toolkit::ShortString(text.prefix) + " DATA = ", text.shown, BytesPerDumpLine,
                    [](toolkit::ShortString& line, std::string_view byte) {
                      line.Append(byte);
                      line.Append(' ');
                    });
      break;
    case TextRole::OctetRun: WriteOctetRun(c, text.prefix, text.shown); break;
    case TextRole::UnderHead: WriteUnderHead(c, text.prefix, text.shown); break;
  }
  return text.shown;
}

void ShowHeading(Conversion& c, std::string_view prefix) {
  if (prefix.empty()) return;
  toolkit::ShortString line(prefix);
  CutAtEquals(line);
  toolkit::ShortString trimmed = line;
  toolkit::TrimSpaces(trimmed);
  // Only the copy is trimmed for the test; the line written keeps its leading blanks and so its
  // place in the layout.
  if (!trimmed.empty()) Write(c, line);
}

void BeginArrayText(Conversion& c, std::string_view prefix, std::uint16_t indent) {
  toolkit::ShortString head = Indented(prefix, indent);
  // The head is empty only when both prefix and indent are; an empty prefix with an indent still
  // writes a line of blanks.
  if (!head.empty()) {
    CutAtEquals(head);
    Write(c, head);
  }
  // Pushing a new entry leaves an enclosing array's half-packed line untouched until this one
  // ends.
  c.text.arrays.push_back(WorkFileText::PackedArray{toolkit::ShortString(Blanks(indent)), indent});
}

void EndArrayText(Conversion& c) {
  if (c.text.arrays.empty()) return;
  const WorkFileText::PackedArray& array = c.text.arrays.back();
  // A line no longer than the indent has nothing packed on it, as when the last element has just
  // passed 56 columns and caused a write. The entry is popped only afterwards, because array
  // refers into the vector.
  if (array.line.size() > array.indent) Write(c, array.line);
  c.text.arrays.pop_back();
}

void ShowNote(Conversion& c, std::string_view text) { Write(c, toolkit::ShortString(text)); }

}  // namespace decoding
