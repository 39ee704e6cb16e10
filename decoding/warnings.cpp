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

ShortString IoErrorText(std::uint16_t code) {
  const std::string_view phrase = platform::IoErrorPhrase(code);
  if (phrase.empty()) return ShortString("Unknown = ") + WordToDecimal5(code).view();
  ShortString text(phrase);
  while (text.size() < ErrorTextWidth) text.Append(' ');
  return text;
}

std::vector<ShortString> WarningLines(int messageNumber, std::uint16_t code, const ShortString& text) {
  const ShortString error = ShortString(" Error = ") + IoErrorText(code).view();
  if (messageNumber == WarnReadError)
    return {ShortString(" Disk error when trying to read in trace file. "), text, error};
  if (messageNumber == WarnOpenError)
    return {ShortString(" Disk error when trying to open a file. "), ShortString(" The file = ") + text.view(), error};
  return {text};
}

void Warn(Conversion& conversion, int messageNumber, std::uint16_t code, const ShortString& text) {
  if (conversion.warnings) conversion.warnings->Warning(messageNumber, code, text);
}

}  // namespace decoding
