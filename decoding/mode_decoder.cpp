/*
 * Decodes data by the mode descriptions of the database: DecodeModeFrom reads a mode's header,
 * then either shows one simple value or walks the field records that follow the header. Each mode
 * gets its own DecodeState, and fields that refer to another mode come back through
 * DecodeNestedMode one level deeper. Within a structure, base is where field offsets count from
 * and moves on past variable-size fields, while start stays put. The furthest end recorded,
 * relative to start, is returned as the extent, which the caller uses to place what comes next.
 * The line being built travels down as a prefix, so a nested value continues its field's line.
 */
#include "decoding/mode_decoder.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "decoding/decode_state.h"
#include "decoding/description_reads.h"
#include "decoding/item_reports.h"
#include "decoding/set_elements.h"
#include "decoding/trace_message.h"
#include "decoding/warnings.h"
#include "decoding/decode_budget.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

constexpr std::uint16_t DeepestLevel = 10;
constexpr std::uint32_t LastByte = 0xFFFF;

Extent DecodeModeFrom(Conversion& c, std::uint16_t firstIndent, ModeIndex modeIndex, BitPosition start, std::uint16_t length,
                      bool counted, const toolkit::ShortString& prefix, std::uint16_t indent, ByteOrder order);

void ReportModeRead(Conversion& c, ModeIndex index, int code) {
  ShowDescriptionWarning(c, WarnReadError, static_cast<std::uint16_t>(code),
                         toolkit::ShortString("Unable to read in the mode file. Mode index = ") + toolkit::LongToHex8(index).view());
}

toolkit::ShortString Blanks(std::size_t count) {
  // Stops at the longest ShortString, so a deep level gets fewer blanks than asked for.
  toolkit::ShortString text;
  while (text.size() < count && text.size() < toolkit::ShortString::MaxLength) text.Append(' ');
  return text;
}

std::uint16_t Low16(std::int32_t size) { return static_cast<std::uint16_t>(size); }

// An extent of 3 bytes and 4 bits is 28 bits.
std::uint32_t BitsOf(Extent extent) { return std::uint32_t{extent.Bytes} * 8 + extent.Bits; }
std::uint32_t WidthOf(std::int32_t sizeBits) { return sizeBits > 0 ? static_cast<std::uint32_t>(sizeBits) : 0; }

// The group of a field whose contents are decoded by another mode or as an array.
std::uint32_t OpenFieldGroup(DecodeState& s, BitPosition at, ByteOrder order) {
  if (!CollectsItems(s.c)) return 0;
  // Opened with width 0, because what the field covers is known only after its contents are
  // decoded; CloseGroup then sets the width.
  return OpenGroup(s.c, ItemAt(s.c, s.field.Name.view(), at, 0, order));
}

void AppendBoolean(const TraceMessage& m, toolkit::ShortString& line, BitPosition at, ByteOrder order, std::string_view yes, std::string_view no) {
  line.Append(ExtractBits(m, at.Byte, at.Bit, 1, order) ? yes : no);
}

// What a value shows, and how: a number too wide for one line wraps.
struct ShownValue {
  toolkit::ShortString text;
  std::string wide;
  bool wraps = false;
  // Exactly one of text and wide receives the number, and wraps tells Line which one to use and
  // which role to give it.
  void Number(NumberShown number) {
    if (number.wide) {
      wide = std::move(number.text);
      wraps = true;
    } else {
      text = toolkit::ShortString(number.text);
    }
  }
  TextLine Line(std::string_view prefix, std::uint16_t indent, TextRole plain, TextRole wrapped) const {
    return TextLine{wraps ? wrapped : plain, prefix, wraps ? std::string_view(wide) : text.view(), indent};
  }
};

// Kinds 6 and 7: two words, the second 2 bytes after the first at the same bit offset.
void AppendWordPair(const TraceMessage& m, toolkit::ShortString& line, BitPosition at, ByteOrder order, std::string_view last) {
  AppendWord(m, line, at, order, " ");
  AppendWord(m, line, PositionAt(at.Byte + 2u, at.Bit), order, last);
}

void AppendCharacter(const TraceMessage& m, toolkit::ShortString& line, BitPosition at, std::int32_t size, ByteOrder order) {
  line.Append(CharacterOf(ExtractBits(m, at.Byte, at.Bit, Low16(size), order)));
}

// The item just decoded ends item-extent after the field's own offset from the base; the base
// itself may have moved on from the start through variable-size fields before it.
void RecordFieldEnd(DecodeState& s) {
  // Brings the end back to an offset from start. With start at byte 0, base moved to byte 5, a
  // field offset of 2 and an item of 1 byte, moved is 40 bits, and 3 bytes plus 40 bits record
  // byte 8.
  const std::int64_t moved = (static_cast<std::int64_t>(s.base.Byte) - s.start.Byte) * 8 + s.base.Bit - s.start.Bit;
  RecordEnd(s, static_cast<std::uint32_t>(s.itemExtent.Bytes) + s.field.ByteOffset,
            static_cast<std::uint32_t>(s.field.BitOffset + s.itemExtent.Bits + moved));
}

// Moves base past a field whose size varies, so that the fixed offsets of later fields count from
// its end. Fields without one of these flags leave base alone. Call it after RecordFieldEnd, which
// needs the old base and the item extent that is cleared here.
void AdvanceBase(DecodeState& s) {
  const std::uint16_t flags = s.field.Flags;
  if (!(flags & (FieldVariableSize | FieldLengthFromControl | FieldLengthFromControlAligned))) return;
  s.base = PositionAt(static_cast<std::uint32_t>(s.base.Byte) + s.itemExtent.Bytes,
                      static_cast<std::uint32_t>(s.base.Bit) + s.itemExtent.Bits);
  // The aligned form goes on at a whole byte: an end at byte 7, bit 3 moves base to byte 8, bit 0.
  if ((flags & FieldLengthFromControlAligned) && s.base.Bit > 0) s.base = PositionAt(s.base.Byte + 1u, 0);
  s.itemExtent = Extent{};
}

// An array field names its array mode by its type reference; false when it names none that
// can be shown (the field then gets the undefined-kind text) or the record cannot be read.
enum class ArrayOfField { Found, NotAnArray, Unreadable };
ArrayOfField FindArrayOfField(Conversion& c, const FieldRecord& f, ModeHeader& array) {
  // A negative reference names no mode, so it is turned away before anything is read.
  if (f.TypeReference < 0) return ArrayOfField::NotAnArray;
  if (int code = ReadModeHeader(c.database, f.TypeReference, array)) {
    ReportModeRead(c, f.TypeReference, code);
    return ArrayOfField::Unreadable;
  }
  return array.Kind == KindArray ? ArrayOfField::Found : ArrayOfField::NotAnArray;
}

toolkit::ShortString UndefinedFieldText(const FieldRecord& f) {
  toolkit::ShortString text("*** UNDEFINED = ");
  text.Append(f.TypeName);
  text.Append(" domain_mode_type = ");
  text.Append(toolkit::ByteToHex2(f.Kind));
  return text;
}

// The value of the control field of the current field, in the control field's own order.
bool ControlValue(const DecodeState& s, std::uint16_t& value, ByteOrder& controlOrder) {
  // On a failed read neither output is set, so the caller must not use them when this returns
  // false.
  FieldRecord control;
  if (int code = ReadFieldRecord(s.c.database, s.field.ControlReference, control)) {
    ReportModeRead(s.c, s.field.ControlReference, code);
    return false;
  }
  // The control field is placed from the current base, not from start, so its offset counts from
  // the same point as that of the field it controls.
  BitPosition at = PositionAt(static_cast<std::uint32_t>(s.base.Byte) + control.ByteOffset,
                              static_cast<std::uint32_t>(s.base.Bit) + control.BitOffset);
  controlOrder = SelectedOrder(control, s.order);
  value = ExtractBits(s.c.message, at.Byte, at.Bit, Low16(control.SizeBits), controlOrder);
  return true;
}

// A field whose length (or, for an array, element count) another field gives. The contents
// inherit the length field's order; an array keeps the structure's.
void DecodeLengthControlled(DecodeState& s, std::uint16_t v, ByteOrder lengthOrder, std::uint32_t fieldByte) {
  const FieldRecord& f = s.field;
  const ByteOrder order = s.order;
  s.current = PositionAt(fieldByte, static_cast<std::uint32_t>(s.base.Bit) + f.BitOffset);
  if (f.Kind == KindAlias) {
    const std::uint32_t group = OpenFieldGroup(s, s.current, lengthOrder);
    // v is passed as a counted length, which an array behind the alias takes as its number of
    // elements.
    s.itemExtent = DecodeNestedMode(s, f.TypeReference, s.current, v, true, s.line, lengthOrder);
    CloseGroup(s.c, group, BitsOf(s.itemExtent));
    RecordFieldEnd(s);
  } else if (f.Kind == KindArray) {
    ModeHeader array;
    if (FindArrayOfField(s.c, f, array) == ArrayOfField::Found) {
      const std::uint32_t group = OpenFieldGroup(s, s.current, order);
      if (f.Flags & FieldLengthFromControlAligned) {
        // With the aligned flag v is the number of elements.
        DecodeArray(s, array, v, true, order);
      } else {
        // Without the aligned flag v is a length in bytes from base, turned into an end position
        // and held to the structure's end: base 4 and v 10 give 14, or 12 when the structure ends
        // at 12.
        std::uint32_t limit = static_cast<std::uint32_t>(s.base.Byte) + v;
        DecodeArray(s, array, static_cast<std::uint16_t>(limit < s.end ? limit : s.end), false, order);
      }
      CloseGroup(s.c, group, BitsOf(s.itemExtent));
      RecordFieldEnd(s);
    }
  }
  // For other kinds nothing is shown and the item extent is still zero, so base moves at most to
  // the next whole byte.
  AdvanceBase(s);
  s.line = toolkit::ShortString();
}

// Decodes the field in s.field, which starts on the name already put in s.line. The order of
// checks matters: position first, then the control field, then the pointer forms, and only then
// the field's kind. Each way out clears s.line, so no leftover text gets into the next field.
// Leaving early, for a field not present, moves neither base nor the furthest end.
void DecodeField(DecodeState& s) {
  const FieldRecord& f = s.field;
  const std::uint32_t fieldByte = static_cast<std::uint32_t>(s.base.Byte) + f.ByteOffset;
  // Fields that begin at or past the end of the data are left out without a line.
  if (fieldByte >= s.end) {
    s.line = toolkit::ShortString();
    return;
  }
  s.itemExtent = Extent{};
  // A reference of -1 means no control field, so the field is taken as present.
  if (f.ControlReference != -1) {
    std::uint16_t v = 0;
    ByteOrder controlOrder = ByteOrder::LittleAligned;
    if (!ControlValue(s, v, controlOrder)) {
      s.line = toolkit::ShortString();
      return;
    }
    if (f.Flags & (FieldLengthFromControl | FieldLengthFromControlAligned)) {
      DecodeLengthControlled(s, v, controlOrder, fieldByte);
      return;
    }
    // The control value selects among alternatives: a field with discriminator 2 is left out when
    // the control field reads 3, unless it is flagged as always present.
    if (v != f.Discriminator && !(f.Flags & FieldAlwaysPresent)) {
      s.line = toolkit::ShortString();
      return;
    }
  }
  const ByteOrder order = SelectedOrder(f, s.order);

  if (f.Flags & FieldVariablePointer) {
    // The byte at the field is the distance to a length byte; the contents follow it.
    std::uint32_t q = fieldByte + DataByte(s.c.message, fieldByte);
    const std::uint32_t group = OpenFieldGroup(s, PositionAt(q + 1, 0), order);
    DecodeNestedMode(s, f.TypeReference, PositionAt(q + 1, 0), DataByte(s.c.message, q), false, s.line, order);
    CloseGroup(s.c, group, 8u * DataByte(s.c.message, q));
    s.line = toolkit::ShortString();
    return;
  }
  if (f.Flags & FieldOptionalPointer) {
    // A list of (type, length, contents) parameters ended by a type byte 0; zeros past the
    // buffer end it there at the latest.
    std::uint32_t q = fieldByte + DataByte(s.c.message, fieldByte);
    const std::uint32_t group = OpenFieldGroup(s, PositionAt(q, 0), order);
    const std::uint32_t first = q;
    while (DataByte(s.c.message, q) != 0 && q < s.end && !ConversionCut(s.c)) {
      ChargeDecodeStep(s.c);
      const std::uint32_t n = DataByte(s.c.message, q + 1);
      // Each parameter is decoded from its type byte on, so its length counts the type and length
      // bytes too: contents of 3 bytes at 20 give length 5 and the next parameter at 25.
      DecodeNestedMode(s, f.TypeReference, PositionAt(q, 0), static_cast<std::uint16_t>(n + 2), false, s.line, order);
      q += n + 2;
    }
    // The group covers the parameters read, without the type byte 0 that ends them.
    CloseGroup(s.c, group, 8u * (q - first));
    s.line = toolkit::ShortString();
    return;
  }

  s.current = PositionAt(fieldByte, static_cast<std::uint32_t>(s.base.Bit) + f.BitOffset);
  const BitPosition at = s.current;
  bool sized = true;   // the field's own size is what it covers
  ShownValue shown;
  toolkit::ShortString& value = shown.text;
  switch (f.Kind) {
    case KindAlias: {
      const std::uint32_t group = OpenFieldGroup(s, at, order);
      // The nested mode may use what is left of this structure: an end at 40 and a field at 12
      // give 28. The check at the top keeps this difference above zero.
      s.itemExtent = DecodeNestedMode(s, f.TypeReference, at, static_cast<std::uint16_t>(s.end - fieldByte), false, s.line, order);
      CloseGroup(s.c, group, BitsOf(s.itemExtent));
      RecordFieldEnd(s);
      AdvanceBase(s);
      s.line = toolkit::ShortString();
      return;
    }
    case KindArray: {
      ModeHeader array;
      switch (FindArrayOfField(s.c, f, array)) {
        case ArrayOfField::Found: {
          const std::uint32_t group = OpenFieldGroup(s, at, order);
          DecodeArray(s, array, s.end, false, order);
          CloseGroup(s.c, group, BitsOf(s.itemExtent));
          RecordFieldEnd(s);
          // The array has set the item extent and its end is recorded, so the common part below
          // must not report the field again by its own size.
          sized = false;
          break;
        }
        case ArrayOfField::NotAnArray:
          // Left as sized, so the text below is reported as an ordinary value and the field's
          // stated size still counts towards the end.
          value.Append(UndefinedFieldText(f));
          break;
        case ArrayOfField::Unreadable:
          s.line = toolkit::ShortString();
          return;
      }
      break;
    }
    case KindBoolean: AppendBoolean(s.c.message, value, at, order, "True", "False"); break;
    case KindWord: AppendWord(s.c.message, value, at, order, " "); break;
    case KindWordPair:
    case KindWordPair2: AppendWordPair(s.c.message, value, at, order, " "); break;
    case KindCharacter:
      AppendCharacter(s.c.message, value, at, f.SizeBits, order);
      value.Append(' ');
      break;
    case KindNumber:
    case KindNamedNumber:
    case KindNumber2:
    case KindSynonym: shown.Number(NumberText(s.c.message, at, f.SizeBits, order)); break;
    // One bit is read and shown whatever the record's size is; the extent below still follows the
    // size.
    case KindBit: shown.Number(NumberText(s.c.message, at, 1, order)); break;
    case KindSetElement: value.Append(SetElementText(s.c, f.TypeReference, at, order)); break;
    default: value.Append(UndefinedFieldText(f)); break;
  }
  if (sized) {
    AddField(s.c,
             CollectsItems(s.c) ? ItemAt(s.c, f.Name.view(), at, f.Kind == KindBit ? 1 : WidthOf(f.SizeBits), order) : DecodedItem{},
             shown.Line(s.line.view(), 0, TextRole::Line, TextRole::WrappedBytes));
    // A size of 12 bits becomes 1 byte and 4 bits; a size of zero or less covers nothing.
    s.itemExtent = AddBits(Extent{}, f.SizeBits);
    RecordFieldEnd(s);
  }
  AdvanceBase(s);
  s.line = toolkit::ShortString();
}

// A simple value starts on its prefix, or where its level is indented when the prefix is
// shorter; an alias to another mode hands the prefix on as it is.
void DecodeSimpleMode(DecodeState& s) {
  // A simple mode has no fields, so base is still equal to start here and the item extent can be
  // recorded as the end without the correction RecordFieldEnd makes.
  const ModeHeader& h = s.header;
  s.itemExtent = Extent{};
  const ByteOrder order = SelectedOrder(h, s.order);
  s.current = s.base;
  const BitPosition at = s.base;
  ShownValue shown;
  toolkit::ShortString& value = shown.text;
  switch (h.Kind) {
    case KindAlias:
      // Two kinds of alias are shown here, since their text needs the reference or synonym index
      // held in this header; the others are decoded as the mode they refer to.
      if (h.BaseKind == KindSetElement) {
        value.Append(SetElementText(s.c, h.Reference, at, order));
      } else if (h.BaseKind == KindNamedNumber && (h.Flags & ModeShownBySynonyms)) {
        value.Append(SynonymText(s.c, h.SynonymIndex, at.Byte, at.Bit, h.SizeBits, order));
      } else {
        // Length and counted pass through unchanged, so an element count reaches an array behind
        // the alias. The extent of the inner mode is recorded as that of this one.
        s.itemExtent = DecodeNestedMode(s, h.Reference, at, s.length, s.counted, s.line, order);
        RecordEnd(s, s.itemExtent.Bytes, s.itemExtent.Bits);
        s.line = toolkit::ShortString();
        return;
      }
      break;
    case KindArray:
      // Counted, the length is the array's element count.
      DecodeArray(s, h, s.counted ? s.length : s.end, s.counted, order);
      RecordEnd(s, s.itemExtent.Bytes, s.itemExtent.Bits);
      s.line = toolkit::ShortString();
      return;
    case KindNumber:
    case KindNamedNumber:
    case KindNumber2: shown.Number(NumberText(s.c.message, at, h.SizeBits, order)); break;
    case KindBoolean: AppendBoolean(s.c.message, value, at, order, "True", "False"); break;
    case KindWord: AppendWord(s.c.message, value, at, order, " "); break;
    case KindWordPair:
    case KindWordPair2: AppendWordPair(s.c.message, value, at, order, " "); break;
    case KindSetElement: value.Append(SetElementText(s.c, h.Reference, at, order)); break;
    case KindCharacter: AppendCharacter(s.c.message, value, at, h.SizeBits, order); break;
    case KindSynonym: value.Append(SynonymText(s.c, h.SynonymIndex, at.Byte, at.Bit, h.SizeBits, order)); break;
    default: value.Append(UndefinedKindText(h.Kind)); break;
  }
  // The item has no name of its own. When it is the only child of a field's group, CloseGroup
  // merges the two, and the tree shows one named field with this value.
  AddField(s.c, CollectsItems(s.c) ? ItemAt(s.c, "", at, WidthOf(h.SizeBits), order) : DecodedItem{},
           shown.Line(s.line.view(), static_cast<std::uint16_t>(s.indentText.size()), TextRole::Line, TextRole::WrappedBytes));
  s.itemExtent = AddBits(Extent{}, h.SizeBits);
  RecordEnd(s, s.itemExtent.Bytes, s.itemExtent.Bits);
  s.line = toolkit::ShortString();
}

}  // namespace

// Carries whole bytes out of the bits: byte 3 with 13 bits is byte 4, bit 5. Past byte 65535 the
// result stays at 65535, bit 0, instead of wrapping to the start of the data, so positions never
// move backwards.
BitPosition PositionAt(std::uint32_t bytes, std::uint32_t bits) {
  std::uint64_t b = static_cast<std::uint64_t>(bytes) + bits / 8;
  if (b > LastByte) return BitPosition{static_cast<std::uint16_t>(LastByte), 0};
  return BitPosition{static_cast<std::uint16_t>(b), static_cast<std::uint8_t>(bits % 8)};
}

// Zero and negative sizes leave the position as it is. Byte 2, bit 6 plus 12 bits is byte 4, bit
// 2.
BitPosition AddBits(BitPosition position, std::int32_t bits) {
  if (bits <= 0) return position;
  return PositionAt(position.Byte + static_cast<std::uint32_t>(bits) / 8,
                    position.Bit + static_cast<std::uint32_t>(bits) % 8);
}

Extent AddBits(Extent extent, std::int32_t bits) {
  BitPosition p = AddBits(BitPosition{extent.Bytes, extent.Bits}, bits);
  return Extent{p.Byte, p.Bit};
}

Extent AddExtent(Extent a, Extent b) {
  BitPosition p = PositionAt(static_cast<std::uint32_t>(a.Bytes) + b.Bytes, static_cast<std::uint32_t>(a.Bits) + b.Bits);
  return Extent{p.Byte, p.Bit};
}

// Keeps the larger of the old end and the new one, because fields may overlap or come out of order
// and the last one decoded need not reach furthest.
void RecordEnd(DecodeState& s, std::uint32_t bytes, std::uint32_t bits) {
  BitPosition e = PositionAt(bytes, bits);
  if (e.Byte > s.furthest.Bytes || (e.Byte == s.furthest.Bytes && e.Bit > s.furthest.Bits))
    s.furthest = Extent{e.Byte, e.Bit};
}

void AppendWord(const TraceMessage& m, toolkit::ShortString& line, BitPosition at, ByteOrder order, std::string_view after) {
  line.Append(toolkit::WordToHex4(ExtractBits(m, at.Byte, at.Bit, 16, order)));
  line.Append(after);
}

char CharacterOf(std::uint16_t value) { return static_cast<char>(value & 0xFF); }

toolkit::ShortString UndefinedKindText(std::uint8_t kind) { return toolkit::ShortString("*** UNDEFINED = ") + toolkit::ByteToHex2(kind).view(); }

Extent DecodeMode(Conversion& c, ModeIndex modeIndex, BitPosition start, std::uint16_t length, bool counted,
                  const toolkit::ShortString& prefix, std::uint16_t indent, ByteOrder order) {
  // Nesting is counted from level 0, so the deepest mode decoded is at indent 10.
  return DecodeModeFrom(c, 0, modeIndex, start, length, counted, prefix, indent, order);
}

Extent DecodeModeAtDepth(Conversion& c, ModeIndex modeIndex, BitPosition start, std::uint16_t length,
                         bool counted, const toolkit::ShortString& prefix, std::uint16_t indent, ByteOrder order) {
  // Nesting is counted from the given indent, so a start at indent 24 may still go down to 34;
  // counted from 0 it would be refused at once.
  return DecodeModeFrom(c, indent, modeIndex, start, length, counted, prefix, indent, order);
}

Extent DecodeNestedMode(const DecodeState& parent, ModeIndex modeIndex, BitPosition start, std::uint16_t length,
                        bool counted, const toolkit::ShortString& prefix, ByteOrder order) {
  // The parent is not changed: the extent covered comes back as the result, and the caller decides
  // whether to record it. firstIndent is handed on unchanged so that the bound holds over the
  // whole descent.
  return DecodeModeFrom(parent.c, parent.firstIndent, modeIndex, start, length, counted, prefix,
                        static_cast<std::uint16_t>(parent.indent + 1), order);
}

namespace {

// The bound on nesting is against descriptions that run away, counted from firstIndent, the
// level the outermost decode started at.
Extent DecodeModeFrom(Conversion& c, std::uint16_t firstIndent, ModeIndex modeIndex, BitPosition start, std::uint16_t length,
                      bool counted, const toolkit::ShortString& prefix, std::uint16_t indent, ByteOrder order) {
  // Too deep a level or a conversion already cut gives an empty extent and no output, which also
  // ends modes that refer to themselves.
  if (indent > std::uint32_t{firstIndent} + DeepestLevel || ConversionCut(c)) return Extent{};
  ChargeDecodeStep(c);
  DecodeState s(c);
  s.firstIndent = firstIndent;
  // Two blanks for each level, starting with two: indent 0 gives 2 and indent 3 gives 8.
  s.indentText = Blanks(2u * (indent + 1u));
  s.more = true;
  s.start = start;
  s.base = start;
  s.length = length;
  s.counted = counted;
  s.order = order;
  s.indent = indent;
  // A length taken from a length field counts from the start like any other: a counted
  // structure that does not start at byte 0 keeps the fields within its length.
  const std::uint32_t e = static_cast<std::uint32_t>(start.Byte) + length;
  // The end never lies past the data: start 6 and length 10 with 12 bytes of data end at 12. The
  // sum is made in 32 bits, so a large length cannot wrap to a small end.
  s.end = static_cast<std::uint16_t>(e > s.c.message.DataCount ? s.c.message.DataCount : e);
  s.line = prefix;

  if (int code = ReadModeHeader(s.c.database, modeIndex, s.header)) {
    ReportModeRead(s.c, modeIndex, code);
    return Extent{};
  }
  // The end of the file ends a structure like a record of another mode.
  ModeIndex next = modeIndex + 1;
  // A mode's fields are the records right after its header. The end of the file is checked before
  // each read, so reaching it is not reported as a read error.
  bool fieldThere = !ModeFileEndsAfter(s.c.database, modeIndex);
  if (fieldThere) {
    if (int code = ReadFieldRecord(s.c.database, next, s.field)) {
      ReportModeRead(s.c, modeIndex, code);
      return Extent{};
    }
  }

  if (s.header.Kind != KindStructure) {
    DecodeSimpleMode(s);
    return s.furthest;
  }
  // A structure has no value of its own, so the prefix handed down, such as the name of the field
  // that refers to it, becomes the heading above its fields.
  ShowHeading(s.c, s.line.view());
  s.line = toolkit::ShortString();
  // The fields end at the first record with another mode id, at the end of the file, or when the
  // conversion is cut.
  while (fieldThere && s.field.ModeId == s.header.ModeId && s.more && !ConversionCut(s.c)) {
    ChargeDecodeStep(s.c);
    // The line is built before DecodeField, which passes it on as the prefix of nested modes or
    // puts it before the value.
    s.line = s.indentText;
    s.line.Append(s.field.Name);
    s.line.Append(" = ");
    DecodeField(s);
    if (ModeFileEndsAfter(s.c.database, next)) {
      s.more = false;
    } else {
      ++next;
      if (int code = ReadFieldRecord(s.c.database, next, s.field)) {
        ReportModeRead(s.c, next, code);
        // The caller gets an empty extent here, even though fields before this record may already
        // have been reported.
        return Extent{};
      }
    }
  }
  return s.furthest;
}

}  // namespace

}  // namespace decoding
