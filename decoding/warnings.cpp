/*
 * Turns a numbered warning and its I/O result code into text lines and passes the warning on. Warn
 * serves up to two receivers, the item list and the warning sink; the item list gets the lines
 * composed by WarningLines, which takes its error line from IoErrorText, while the sink gets the
 * raw number, code and text.
 */
#include "decoding/warnings.h"

#include <string_view>

#include "decoding/conversion.h"
#include "platform/io_result.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

// The warning window lines up the phrases of the platform's table in a column of this width.
constexpr std::size_t ErrorTextWidth = 33;

}  // namespace

toolkit::ShortString IoErrorText(std::uint16_t code) {
  const std::string_view phrase = platform::IoErrorPhrase(code);
  // An empty phrase means the platform's table has no text for the code, so the number itself is
  // shown.
  if (phrase.empty()) return toolkit::ShortString("Unknown = ") + toolkit::WordToDecimal5(code).view();
  toolkit::ShortString text(phrase);
  while (text.size() < ErrorTextWidth) text.Append(' ');
  return text;
}

std::vector<toolkit::ShortString> WarningLines(int messageNumber, std::uint16_t code, const toolkit::ShortString& text) {
  const toolkit::ShortString error = toolkit::ShortString(" Error = ") + IoErrorText(code).view();
  if (messageNumber == WarnReadError)
    return {toolkit::ShortString(" Disk error when trying to read in trace file. "), text, error};
  if (messageNumber == WarnOpenError)
    return {toolkit::ShortString(" Disk error when trying to open a file. "), toolkit::ShortString(" The file = ") + text.view(), error};
  return {text};
}

void Warn(Conversion& conversion, int messageNumber, std::uint16_t code, const toolkit::ShortString& text) {
  // The two receivers are optional and independent: with both set the warning goes to each, with
  // neither it goes nowhere.
  if (conversion.items) {
    DecodedItem warning;
    warning.kind = ItemKind::Warning;
    warning.buffer = conversion.buffer;
    warning.warningNumber = messageNumber;
    warning.warningCode = code;
    for (const toolkit::ShortString& line : WarningLines(messageNumber, code, text)) warning.warningLines.push_back(line.str());
    conversion.items->Add(std::move(warning));
  }
  if (conversion.warnings) conversion.warnings->Warning(messageNumber, code, text);
}

}  // namespace decoding
