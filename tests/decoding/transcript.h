#pragma once
// A conversion's lines, warnings and items as one text, for tests that compare conversions.
#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/conversion.h"
#include "decoding/decoded_items.h"
#include "toolkit/short_string.h"
#include "toolkit/text_conversions.h"

namespace decoding {

// Everything a conversion hands out, in the order it came, each message's items after its lines.
struct Transcript : LineSink, WarningSink {
  std::string text;
  ItemTree items;
  void Line(std::string_view line) override {
    text.append(line);
    text.append("\n");
  }
  void Warning(int number, std::uint16_t code, const toolkit::ShortString& message) override {
    text += "!" + std::to_string(number) + " " + std::to_string(code) + " " + message.str() + "\n";
  }
  void EndMessage() override { AppendItems(0, 1); }
  void AppendItems(std::uint32_t index, int depth) {
    for (std::uint32_t child : items.At(index).children) {
      const DecodedItem& i = items.At(child);
      text += std::string(static_cast<std::size_t>(depth), '.');
      text += "kbo"[static_cast<int>(i.kind)];
      text += i.buffer == ItemBuffer::User ? "u " : "d ";
      text += i.name + "=" + i.value + "|" + i.meaning + "@" + std::to_string(i.byteOffset) + "." +
              std::to_string(i.bitOffset) + (i.bigEndian ? "b+" : "+") + std::to_string(i.widthBits) + " ";
      for (std::uint8_t b : i.bytes) text += toolkit::ByteToHex2(b).str();
      if (i.kind == ItemKind::Warning) {
        text += " #" + std::to_string(i.warningNumber) + "/" + std::to_string(i.warningCode);
        for (const std::string& line : i.warningLines) text += "|" + line;
      }
      text += "\n";
      AppendItems(child, depth + 1);
    }
  }
};

}  // namespace decoding
