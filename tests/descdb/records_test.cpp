/*
 * Checks the binary layout of the description records from two sides. One test encodes sample
 * records, compares their sizes, then decodes and encodes again, expecting identical bytes. That
 * alone would miss a mistake shared by both directions, so a second test compares hex text at
 * fixed offsets. The last one damages a name's length byte and expects the decoder to report
 * failure yet still deliver a cut name. FullHeader and FullField supply the samples, so changing a
 * value there also changes the expected hex.
 */
#include "descdb/records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace descdb;

// The values mostly differ from one another and fill several bytes, so swapped fields or a
// reversed byte order show up in the hex.
ModeHeader FullHeader() {
  ModeHeader h;
  h.modeId = 0x1234;
  // Negative and too large for 16 bits, so a truncated or unsigned size would not survive.
  h.sizeBits = -70000;
  h.name = "ARRAY_OF_THINGS";
  h.reference = 0x01020304;
  h.kind = KindArray;
  h.baseKind = KindAlias;
  h.elementBaseKind = KindSetElement;
  h.orderSelector = OrderFixed;
  h.synonymIndex = 77;
  h.dim1Low = 1, h.dim1High = 0x0203;
  h.dim2Low = 4, h.dim2High = 5;
  h.dim3Low = 6, h.dim3High = 0xFFFF;
  h.elementSizeBits = 24;
  h.flags = ModeLittleEndian | ModeShownBySynonyms;
  return h;
}

FieldRecord FullField() {
  FieldRecord f;
  f.modeId = 0xBEEF;
  // Exactly 40 characters: the longest name that fits without being cut.
  f.name = std::string(40, 'N');
  f.sizeBits = 0x10000;
  f.byteOffset = 0x0102;
  f.bitOffset = 7;
  f.typeName = "T";
  f.typeReference = -2;
  f.kind = KindSynonym;
  f.orderSelector = 9;
  f.controlReference = 3;
  f.discriminator = 0xABCD;
  // 0x8000 lies outside the two named flags, whose bits are 0x41 together; it must come through
  // unchanged.
  f.flags = FieldAlwaysPresent | FieldVariableSize | 0x8000;
  return f;
}

// Each record encoded, its size checked, decoded and encoded again: a field that one direction
// puts elsewhere than the other reads comes back changed.
struct RoundTrip {
  const char* what;
  std::size_t size;
  std::function<std::string()> encode;
  // Takes the encoded bytes and also holds the checks particular to one record type.
  std::function<std::string(const std::string&)> decodeAndEncode;
};

TEST(DescriptionRecords, EveryRecordRoundTrips) {
  const RoundTrip cases[] = {
      {"mode header", ModeRecordSize, [] { return EncodeModeHeader(FullHeader()); },
       [](const std::string& b) {
         ModeHeader h;
         EXPECT_TRUE(DecodeModeHeader(b, h));
         EXPECT_EQ(h.name, "ARRAY_OF_THINGS");
         return EncodeModeHeader(h);
       }},
      {"empty mode header", ModeRecordSize, [] { return EncodeModeHeader({}); },
       [](const std::string& b) {
         ModeHeader h;
         EXPECT_TRUE(DecodeModeHeader(b, h));
         // A default header carries NoReference, and the decoder must give back that same value.
         EXPECT_EQ(h.reference, NoReference);
         return EncodeModeHeader(h);
       }},
      {"field record", ModeRecordSize, [] { return EncodeFieldRecord(FullField()); },
       [](const std::string& b) {
         FieldRecord f;
         EXPECT_TRUE(DecodeFieldRecord(b, f));
         EXPECT_EQ(f.name, std::string(40, 'N'));
         EXPECT_EQ(f.typeName, "T");
         return EncodeFieldRecord(f);
       }},
      {"synonym record", SynonymRecordSize, [] { return EncodeSynonymRecord({"ALERTING", 0x8001, 12}); },
       [](const std::string& b) {
         SynonymRecord s = DecodeSynonymRecord(b);
         EXPECT_EQ(s.name, "ALERTING");
         return EncodeSynonymRecord(s);
       }},
      {"MBID entry", MbidEntrySize, [] { return EncodeMbidIndexEntry({MbidMode, 0x7FFFFFFF}); },
       [](const std::string& b) { return EncodeMbidIndexEntry(DecodeMbidIndexEntry(b)); }},
      {"index entry", IndexEntrySize, [] { return EncodeIndexEntry(0x00120034); },
       [](const std::string& b) { return EncodeIndexEntry(DecodeIndexEntry(b)); }},
      {"special index entry", IndexEntrySize, [] { return EncodeIndexEntry(Dss1Entry); },
       [](const std::string& b) {
         EXPECT_TRUE(IsSpecialEntry(DecodeIndexEntry(b)));
         return EncodeIndexEntry(DecodeIndexEntry(b));
       }},
      {"set descriptor header", SetDescriptorHeaderSize, [] { return EncodeSetDescriptorHeader({3, 0x0102}); },
       [](const std::string& b) { return EncodeSetDescriptorHeader(DecodeSetDescriptorHeader(b)); }},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = c.encode();
    // A wrong size ends the test before the decoder is handed the bytes.
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(c.decodeAndEncode(bytes), bytes);
  }
}

// Two uppercase digits for each of n bytes starting at offset at; the caller keeps at + n within
// the string.
std::string Hex(const std::string& bytes, std::size_t at, std::size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = at; i < at + n; ++i) {
    // Where char is signed, a byte such as 0xEE would otherwise give a negative index into digits.
    auto b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The bytes where the engine and the files of every existing database expect them.
TEST(DescriptionRecords, FieldsLieAtTheirOffsets) {
  const std::string h = EncodeModeHeader(FullHeader());
  // Little-endian: 0x1234 becomes 3412, and -70000, which is 0xFFFEEE90, becomes 90EEFEFF.
  EXPECT_EQ(Hex(h, 0, 6), "341290EEFEFF");
  EXPECT_EQ(Hex(h, 6, 2), "0F41");
  // 6 bytes, a length byte and 40 name characters put the reference at 47, however short the name
  // is.
  EXPECT_EQ(Hex(h, 47, 8), "040302010B010801");
  EXPECT_EQ(Hex(h, 55, 4), "00000000");
  EXPECT_EQ(Hex(h, 59, 8), "4D00000001000302");
  EXPECT_EQ(Hex(h, 71, 4), "04000500");
  // The bounds pairs start at 63, 71 and 79, eight bytes apart.
  EXPECT_EQ(Hex(h, 79, 4), "0600FFFF");
  EXPECT_EQ(Hex(h, 87, 6), "180000001800");

  const std::string f = EncodeFieldRecord(FullField());
  EXPECT_EQ(Hex(f, 0, 7), "EFBE0000000028");
  EXPECT_EQ(Hex(f, 47, 9), "0000010002010701" "54");
  EXPECT_EQ(Hex(f, 95, 14), "FEFFFFFF0E0903000000CDAB4180");

  const std::string s = EncodeSynonymRecord({"AB", 0x0102, -1});
  EXPECT_EQ(s.substr(0, 40), "AB" + std::string(38, ' '));
  EXPECT_EQ(Hex(s, 81, 6), "0201FFFFFFFF");
  EXPECT_EQ(Hex(EncodeMbidIndexEntry({MbidSetElement, 0x100}), 0, 5), "0000010000");
  EXPECT_EQ(EncodeNameRecord("VMI"), "VMI" + std::string(22, ' '));
  // Count 2, then 5 as the byte length of what follows: 01 41 for "A" and 02 42 43 for "BC".
  EXPECT_EQ(Hex(EncodeSetElementDescriptor({"A", "BC"}), 0, 9), "0200050001410242" "43");
}

// A name's length byte beyond 40 makes the record unreadable in its layout; the engine still
// reads the 40 characters there are.
TEST(DescriptionRecords, OverlongNameLengthIsReportedAndCut) {
  std::string h = EncodeModeHeader(FullHeader());
  h[header_at::Name] = 41;
  ModeHeader header;
  EXPECT_FALSE(DecodeModeHeader(h, header));
  EXPECT_EQ(header.name.size(), NameCapacity);

  std::string f = EncodeFieldRecord(FullField());
  // 0xFF must be read as 255, not as -1, to count as too long.
  f[field_at::TypeName] = static_cast<char>(0xFF);
  FieldRecord field;
  EXPECT_FALSE(DecodeFieldRecord(f, field));
  // A bad type name leaves the field's own name intact.
  EXPECT_EQ(field.name, std::string(40, 'N'));
  EXPECT_EQ(field.typeName.size(), NameCapacity);

  // The encoder cuts 50 characters to 40 and writes a matching length, so this record decodes
  // successfully.
  ModeHeader longName;
  longName.name = std::string(50, 'x');
  ASSERT_TRUE(DecodeModeHeader(EncodeModeHeader(longName), header));
  EXPECT_EQ(header.name, std::string(40, 'x'));
}

}  // namespace
