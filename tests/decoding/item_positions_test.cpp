// The items a decode reports point at the bytes their values were read from: their bytes are the
// buffer's at their offset, and the bits at their bit offset and width read back as their value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "decoding/decoded_items.h"
#include "decoding/message_decoding.h"
#include "pipeline_fixture.h"
#include "support/test_support.h"
#include "toolkit/text_conversions.h"

using namespace decoding;
using namespace toolkit;

namespace {

using descbuild::FieldRecordSpec;
using descbuild::ModeHeaderSpec;

// The bits an item covers, read from its own bytes as the decoders read the buffer.
std::uint64_t BitsOfItem(const DecodedItem& item) {
  // Bits are numbered along the item's own bytes, so bit 8 is the first one of bytes[1]. The
  // vector's at() throws when offset and width reach past the bytes; CheckedFields compares the
  // byte count before it calls this.
  std::uint64_t value = 0;
  for (std::uint32_t i = 0; i < item.widthBits; ++i) {
    const std::uint32_t stream = item.bitOffset + i;
    const std::uint8_t byte = item.bytes.at(stream / 8);
    if (item.bigEndian) {
      // Bit 0 of the stream is a byte's top bit, and each bit read pushes the earlier ones up: in
      // A5, offset 4 and width 4 read 0101, which is 05.
      value = value << 1 | ((byte >> (7 - stream % 8)) & 1u);
    } else {
      // Bit 0 of the stream is a byte's lowest bit and lands lowest in the value: for E3 5F,
      // offset 5 and width 6 take the top three bits of E3 and the low three of 5F, giving 3F.
      value |= std::uint64_t{(byte >> (stream % 8)) & 1u} << i;
    }
  }
  return value;
}

// The digits a value shows before a meaning: "0021_setup" shows 0021; none when it shows no
// number (a name, a character, True).
bool ShownNumber(const std::string& value, std::uint64_t& number) {
  const std::string digits = value.substr(0, value.find('_'));
  // Four hexadecimal digits hold 16 bits, the widest field CheckedFields compares.
  if (digits.empty() || digits.size() > 4) return false;
  number = 0;
  for (char ch : digits) {
    // Lowercase letters are refused, so a word such as "face" does not pass for a number. On
    // false, number may hold a partial result and must not be used.
    if (!std::isxdigit(static_cast<unsigned char>(ch)) || std::islower(static_cast<unsigned char>(ch))) return false;
    number = number * 16 + static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : ch - 'A' + 10);
  }
  return true;
}

// Every item of the tree below index, in order.
void Flatten(const ItemTree& tree, std::uint32_t index, std::vector<const DecodedItem*>& into) {
  // A group comes before its own children, and the item at index itself is not added. The pointers
  // lead into the tree, so they hold only while it stays unchanged.
  for (std::uint32_t child : tree.At(index).children) {
    into.push_back(&tree.At(child));
    Flatten(tree, child, into);
  }
}

// Checks every placed item against the buffer it names; returns the fields, in order.
std::vector<const DecodedItem*> CheckedFields(const ItemTree& tree, const std::vector<std::uint8_t>& data) {
  std::vector<const DecodedItem*> items, fields;
  Flatten(tree, 0, items);
  for (const DecodedItem* item : items) {
    if (item->kind == ItemKind::Warning) continue;
    SCOPED_TRACE(item->name + " = " + item->value);
    // Rounded up to whole bytes, counted from byteOffset: bit offset 5 and width 6 give (5 + 6 +
    // 7) / 8 = 2 bytes.
    const std::size_t covered = (item->bitOffset + item->widthBits + 7) / 8;
    EXPECT_EQ(item->bytes.size(), covered);
    // A wrong size has already failed the test; going on would index past the item's bytes here or
    // throw in BitsOfItem.
    if (item->bytes.size() != covered) continue;
    for (std::size_t i = 0; i < covered; ++i) {
      const std::size_t at = item->byteOffset + i;
      // An item may reach past the end of the data; the bytes there are expected to be 0.
      EXPECT_EQ(item->bytes[i], at < data.size() ? data[at] : 0) << "byte " << at;
    }
    // Groups have their bytes checked like fields, but they are not returned, so tests look them
    // up in the tree.
    if (item->kind != ItemKind::Field) continue;
    fields.push_back(item);
    std::uint64_t shown = 0;
    if (item->widthBits <= 16 && ShownNumber(item->value, shown)) {
      EXPECT_EQ(BitsOfItem(*item), shown);
    }
  }
  return fields;
}

// A field described by another mode passes the number that AddMode or AddStructure returned as
// typeReference.
FieldRecordSpec Field(std::string name, std::uint8_t kind, std::int32_t sizeBits, std::uint16_t byteOffset,
                      std::uint8_t bitOffset = 0, std::int32_t typeReference = -1) {
  FieldRecordSpec f;
  f.name = std::move(name);
  f.kind = kind;
  f.sizeBits = sizeBits;
  f.byteOffset = byteOffset;
  f.bitOffset = bitOffset;
  f.typeReference = typeReference;
  return f;
}

// The tree belongs to the fixture, so the returned pointers last until the next Decode clears it.
class ItemPositions : public decodertest::DecoderTest {
 protected:
  // Decodes the mode over data with the items collected; the fields, checked.
  std::vector<const DecodedItem*> Decode(std::int32_t mode, const std::vector<std::uint8_t>& data) {
    OpenDatabase();
    SetData(data);
    tree.Clear();
    Conv().items = &tree;
    // The overload above hides the base class's Decode, so it has to be named in full. The items
    // pointer is set for this call alone.
    DecoderTest::Decode(mode);
    Conv().items = nullptr;
    return CheckedFields(tree, data);
  }
  ItemTree tree;
};

struct Expected {
  std::string name, value, meaning;
  std::uint32_t byte;
  std::uint8_t bit;
  std::uint32_t bits;
};

// The size assertion leaves this function before the loop could index past the shorter list.
void ExpectFields(const std::vector<const DecodedItem*>& fields, const std::vector<Expected>& expected) {
  ASSERT_EQ(fields.size(), expected.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(i);
    const DecodedItem& f = *fields[i];
    EXPECT_EQ(f.name, expected[i].name);
    EXPECT_EQ(f.value, expected[i].value);
    EXPECT_EQ(f.meaning, expected[i].meaning);
    EXPECT_EQ(f.byteOffset, expected[i].byte);
    EXPECT_EQ(f.bitOffset, expected[i].bit);
    EXPECT_EQ(f.widthBits, expected[i].bits);
  }
}

TEST_F(ItemPositions, ABitFieldAcrossAByteBorder) {
  // E3 is 11100011, so its low five bits give 03; 5F is 01011111, and its top five bits give 0B.
  const std::int32_t s = AddStructure({Field("low", 2, 5, 0), Field("across", 2, 6, 0, 5), Field("rest", 2, 5, 1, 3)});
  ExpectFields(Decode(s, {0xE3, 0x5F}),
               {{"low", "03", "", 0, 0, 5}, {"across", "3F", "", 0, 5, 6}, {"rest", "0B", "", 1, 3, 5}});
}

TEST_F(ItemPositions, ABigEndianWord) {
  auto bigEndian = [](FieldRecordSpec f) {
    f.orderSelector = 1;
    return f;
  };
  // The order decides both values: read the other way, the word would be 3412 and the nibble 0A.
  // The fields come in the order of the description, not of their offsets.
  const std::int32_t s = AddStructure({bigEndian(Field("word", 4, 16, 1)), bigEndian(Field("nibble", 2, 4, 0, 4))});
  const auto fields = Decode(s, {0xA5, 0x12, 0x34});
  ExpectFields(fields, {{"word", "1234", "", 1, 0, 16}, {"nibble", "05", "", 0, 4, 4}});
  EXPECT_TRUE(fields[0]->bigEndian);
}

TEST_F(ItemPositions, ASynonymValueKeepsItsNameApartFromTheDigits) {
  ModeHeaderSpec named;
  named.kind = 14;
  named.sizeBits = 8;
  named.synonymIndex = set.AddSynonymChain({{0x20, "RELEASE"}, {0x21, "SETUP"}});
  const std::int32_t kind = AddMode(named);
  const std::int32_t s = AddStructure({Field("msg_kind", 1, 8, 1, 0, kind)});
  // The value shows four digits although the field has 8 bits; ShownNumber cuts it at the
  // underscore and compares 21h with the byte at offset 1.
  ExpectFields(Decode(s, {0x00, 0x21}), {{"msg_kind", "0021_setup", "setup", 1, 0, 8}});
}

TEST_F(ItemPositions, ANestedStructureIsAGroupAtItsOffset) {
  const std::int32_t inner = AddStructure({Field("a", 2, 8, 0), Field("b", 4, 16, 1)});
  const std::int32_t outer = AddStructure({Field("head", 2, 8, 0), Field("inner", 1, 24, 2, 0, inner)});
  // Offsets inside the inner structure are added to its own: b stands at 2 + 1 = 3. The FF at byte
  // 1 belongs to no field.
  const auto fields = Decode(outer, {0x01, 0xFF, 0x02, 0x34, 0x12});
  ExpectFields(fields, {{"head", "01", "", 0, 0, 8}, {"a", "02", "", 2, 0, 8}, {"b", "1234", "", 3, 0, 16}});
  const DecodedItem& group = tree.At(tree.Root().children[1]);
  EXPECT_EQ(group.kind, ItemKind::Group);
  EXPECT_EQ(group.name, "inner");
  EXPECT_EQ(group.byteOffset, 2u);
  EXPECT_EQ(group.children.size(), 2u);
}

TEST_F(ItemPositions, AnArrayIsAGroupOfItsElements) {
  ModeHeaderSpec array;
  array.kind = 11;
  array.baseKind = 2;
  array.elementSizeBits = 12;
  array.dim1High = 1;
  const std::int32_t a = AddMode(array);
  const std::int32_t s = AddStructure({Field("values", 11, 32, 0, 0, a)});
  // Each 12-bit element starts on a new 16-bit word: 1234h keeps its low 12 bits as 0234, and the
  // second element begins at byte 2, not at bit 12.
  ExpectFields(Decode(s, {0x34, 0x12, 0x78, 0x56}), {{"[0]", "0234", "", 0, 0, 12}, {"[1]", "0678", "", 2, 0, 12}});
  EXPECT_EQ(tree.At(tree.Root().children[0]).name, "values");
}

// The bundled sample's MBID chain and DSS1 message, decoded as the program decodes them.
class SampleItemPositions : public pipelinetest::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    testsupport::CopySamples(dir.path);
    Conv().database.names = {"SAMPLE", "SAMPLE.VMI", "SAMPLE.BNM"};
    BindTraceFile("trace.txt");
    OpenDescriptionDatabase(Conv());
    ASSERT_TRUE(Conv().database.Open);
  }
  std::vector<const DecodedItem*> Decode(const std::string& start) {
    const std::string trace = testsupport::ReadFileBytes("trace.txt");
    // The newline in front makes the text match only at the start of a line; at + 1 then steps
    // over it to the line itself.
    const std::size_t at = trace.find("\n" + start);
    EXPECT_NE(at, std::string::npos);
    Conv().items = &tree;
    EXPECT_EQ(DecodeMessageAt(Conv(), static_cast<std::int64_t>(at + 1)), MessageOutcome::Written);
    Conv().items = nullptr;
    return CheckedFields(tree, tree.dataBytes);
  }
  // The group's name, meaning and place, and the names of its children.
  std::string Describe(const DecodedItem& group) {
    // The offset is in bytes but the width in bits: "@5+48" means six bytes, 5 to 10.
    std::string text = group.name + "(" + group.meaning + ")@" + std::to_string(group.byteOffset) + "+" +
                       std::to_string(group.widthBits) + ":";
    for (std::uint32_t child : group.children) text += " " + tree.At(child).name;
    return text;
  }
  ItemTree tree;
};

TEST_F(SampleItemPositions, AnMbidChainNestsItsConstructors) {
  const auto fields = Decode("    3 CHAIN");
  ASSERT_EQ(tree.Root().children.size(), 1u);
  const DecodedItem& control = tree.At(tree.Root().children[0]);
  EXPECT_EQ(Describe(control), "MBID_0081(CALL_CONTROL)@0+120: MBID_0005 MBID_0082 MBID_0072");
  EXPECT_EQ(Describe(tree.At(control.children[1])), "MBID_0082(CALLED_PARTY)@5+48: MBID_0030 MBID_00E5");
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields.back()->name, "VMI_00012");
  EXPECT_EQ(fields.back()->meaning, "SUBSCRIBER_LINE");
  EXPECT_EQ(fields.back()->byteOffset, 13u);
}

TEST_F(SampleItemPositions, ADss1ElementCoversItsIdentifierLengthAndContents) {
  const auto fields = Decode("    4 DSS1");
  std::vector<std::string> elements;
  // Fields directly below the root are left out, so the indexes below count elements only.
  for (std::uint32_t child : tree.Root().children)
    if (tree.At(child).kind == ItemKind::Group) elements.push_back(Describe(tree.At(child)));
  ASSERT_GE(elements.size(), 3u);
  // The elements adjoin: 40 bits are five bytes, so this one ends where the next begins, at byte
  // 10.
  EXPECT_EQ(elements[1], "IE(bearer capability)@5+40: coding_standard transfer_rate user_info_layer1");
  EXPECT_EQ(elements[2], "IE(called party number)@10+56: IE_DATA");
  const auto type = std::find_if(fields.begin(), fields.end(), [](const DecodedItem* f) { return f->name == "MSG TYPE"; });
  ASSERT_NE(type, fields.end());
  EXPECT_EQ((*type)->meaning, "setup");
  EXPECT_EQ((*type)->bitOffset, 1u);
  EXPECT_EQ((*type)->widthBits, 7u);
}

}  // namespace
