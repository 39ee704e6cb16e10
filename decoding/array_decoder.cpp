/*
 * Shows an array from the trace message element by element, reading each according to the array's
 * base kind. Simple elements become short texts between BeginArrayText and EndArrayText, while
 * elements with a mode of their own go through DecodeNestedMode inside a group. The position and
 * the item extent live in the shared DecodeState and advance with each element, so decoding can
 * continue from there afterwards.
 */
#include <algorithm>
#include <string>
#include <string_view>

#include "decoding/decode_state.h"
#include "decoding/item_reports.h"
#include "decoding/set_elements.h"
#include "decoding/trace_message.h"
#include "decoding/decode_budget.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

// The product of the three dimensions' sizes, in 16 bits as the descriptions count it.
std::uint16_t ElementCount(const ModeHeader& a) {
  // Bounds are inclusive: 1..4, 0..2 and 0..0 give 4 * 3 * 1 = 12. The product wraps at 65536.
  std::uint16_t count = 1;
  // Unsigned 32-bit products: promoted to int, two 16-bit sizes could overflow it.
  for (int d = 0; d < 3; ++d)
    count = static_cast<std::uint16_t>(std::uint32_t{count} * static_cast<std::uint16_t>(a.High[d] - a.Low[d] + 1));
  return count;
}

// Aligned arrays store an element in a byte, or in whole words.
std::int32_t Stride(std::int32_t size, ByteOrder order) {
  // Sizes and strides are in bits. Aligned, 3 bits take 8, 9 take 16 and 17 take 32; in the other
  // orders elements follow each other without a gap.
  if (size < 0) size = 0;
  if (order != ByteOrder::LittleAligned) return size;
  if (size <= 8) return 8;
  // Computed in 64 bits because adding 15 to a size near INT32_MAX would overflow.
  std::int64_t rounded = (static_cast<std::int64_t>(size) + 15) / 16 * 16;
  return rounded > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(rounded);
}

}  // namespace

// The meaning of limit depends on counted. When counted is set, limit is the number of elements
// and the message's data count bounds the bytes; otherwise it is the byte position at which the
// array stops, and the dimensions give the number of elements.
void DecodeArray(DecodeState& s, const ModeHeader& a, std::uint16_t limit, bool counted, ByteOrder inherited) {
  std::uint16_t count = ElementCount(a);
  const ByteOrder order = SelectedOrder(a, inherited);
  const std::int32_t stride = Stride(a.ElementSizeBits, order);
  const std::int32_t size = a.ElementSizeBits;

  BeginArrayText(s.c, s.line.view(), static_cast<std::uint16_t>(s.indentText.size()));
  s.line = toolkit::ShortString();
  bool structured = false;
  std::uint32_t end = limit;
  if (counted) {
    count = limit;
    end = s.c.message.DataCount;
  }
  for (std::uint32_t i = 0; i < count && !ConversionCut(s.c); ++i) {
    ChargeDecodeStep(s.c);
    // A copy, because nested decoding works on the same state and the stride must be added to the
    // element's start.
    const BitPosition at = s.current;
    // The test is on the element's first byte: with end at 20, an element starting in byte 19 is
    // still shown.
    if (at.Byte >= end) break;
    Extent element;
    const std::string elementName = CollectsItems(s.c) ? "[" + std::to_string(i) + "]" : std::string();
    toolkit::ShortString text;
    NumberShown number;
    switch (a.BaseKind) {
      case KindAlias:
        if (a.ElementBaseKind == KindSetElement) {
          text.Append(SetElementText(s.c, a.Reference, at, order));
        } else {
          // Each element has lines of its own; the first starts on the array's indent.
          structured = true;
          // Passed on in the same double meaning as limit: the element count, or the bytes left,
          // such as 8 for end 20 and byte 12.
          auto length = static_cast<std::uint16_t>(counted ? count : end - at.Byte);
          const std::uint32_t group = OpenGroup(s.c, CollectsItems(s.c) ? ItemAt(s.c, elementName, at, 0, order) : DecodedItem{});
          element = DecodeNestedMode(s, a.Reference, at, length, counted, i == 0 ? s.indentText : toolkit::ShortString(), order);
          CloseGroup(s.c, group, std::uint32_t{element.Bytes} * 8 + element.Bits);
        }
        break;
      case KindBoolean: text.Append(ExtractBits(s.c.message, at.Byte, at.Bit, 1, order) ? "T " : "F "); break;
      case KindWord: AppendWord(s.c.message, text, at, order, " "); break;
      case KindWordPair:
      case KindWordPair2:
        AppendWord(s.c.message, text, at, order, " ");
        AppendWord(s.c.message, text, PositionAt(at.Byte + 2u, at.Bit), order, "  ");
        break;
      case KindSetElement: text.Append(SetElementText(s.c, a.Reference, at, order)); break;
      case KindSynonym: text.Append(SynonymText(s.c, a.SynonymIndex, at.Byte, at.Bit, size, order)); break;
      case KindNumber:
      case KindNamedNumber:
      case KindNumber2: number = NumberText(s.c.message, at, size, order); break;
      case KindBit: number = NumberText(s.c.message, at, 1, order); break;
      case KindCharacter: text.Append(CharacterOf(ExtractBits(s.c.message, at.Byte, at.Bit, static_cast<std::uint16_t>(size), order))); break;
      default: text.Append(UndefinedKindText(a.BaseKind)); break;
    }
    // A nested element has already been reported through its group, so adding a field here would
    // show it twice.
    if (!(a.BaseKind == KindAlias && a.ElementBaseKind != KindSetElement)) {
      // The item reports the element's own width, not its stride: an aligned 5-bit number reports
      // 5 bits while the position moves by 8.
      const std::uint32_t width = a.BaseKind == KindBoolean || a.BaseKind == KindBit ? 1
                                  : a.BaseKind == KindWord                              ? 16
                                  : a.BaseKind == KindWordPair || a.BaseKind == KindWordPair2 ? 32
                                  : size > 0 ? static_cast<std::uint32_t>(size) : 0;
      if (!number.text.empty() && !number.wide) text = toolkit::ShortString(number.text);
      AddField(s.c, CollectsItems(s.c) ? ItemAt(s.c, elementName, at, width, order) : DecodedItem{},
               number.wide ? TextLine{TextRole::WrappedElement, {}, number.text}
                           : TextLine{TextRole::Element, {}, text.view()});
    }
    s.current = AddBits(at, stride);
    // A nested element adds the extent its decoding returned; a simple one adds the stride,
    // padding included.
    s.itemExtent = structured ? AddExtent(s.itemExtent, element) : AddBits(s.itemExtent, stride);
  }
  EndArrayText(s.c);
}

}  // namespace decoding
