/*
 * Checks the conversions between text and numbers with tables of input and expected output. Many
 * entries pin down what happens to odd input: bad digits, texts that are too long and values that
 * overflow a word. Where a function changes its argument the text is compared afterwards, and
 * where it must not, the test checks that too.
 */
#include "toolkit/text_conversions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace toolkit;

namespace {

struct TextCase {
  std::string in;
  std::string out;
};

TEST(TextConversions, TrimSpacesRemovesOnlyOuterBlanks) {
  const TextCase cases[] = {
      {"", ""},
      {"   ", ""},
      {"  a b  ", "a b"},
      {"\tx ", "\tx"},  // a tab is not a blank
      {"x\t", "x\t"},
      {"abc", "abc"},
  };
  for (const auto& c : cases) {
    ShortString text(c.in);
    TrimSpaces(text);
    EXPECT_EQ(text.str(), c.out) << "in: \"" << c.in << "\"";
  }
}

TEST(TextConversions, CaseConversionTouchesOnlyAsciiLetters) {
  std::string all;
  // Byte b ends up at position b, since positions count from 1, and the 255 bytes just fill a
  // ShortString.
  for (int b = 1; b <= 255; ++b) all.push_back(static_cast<char>(b));
  ShortString original(all);
  ShortString upper = UpperCase(original);
  ShortString lower = LowerCase(original);
  EXPECT_EQ(original.str(), all) << "the copy forms leave their argument alone";
  for (int b = 1; b <= 255; ++b) {
    auto pos = static_cast<std::size_t>(b);
    int expectUpper = (b >= 'a' && b <= 'z') ? b - 32 : b;
    int expectLower = (b >= 'A' && b <= 'Z') ? b + 32 : b;
    EXPECT_EQ(upper.Byte(pos), expectUpper) << "byte " << b;
    EXPECT_EQ(lower.Byte(pos), expectLower) << "byte " << b;
  }
  // The two high bytes must survive both conversions, which change ASCII letters only.
  ShortString inPlace("aZ\x81\xE9");
  UpperCaseInPlace(inPlace);
  EXPECT_EQ(inPlace.str(), "AZ\x81\xE9");
  LowerCaseInPlace(inPlace);
  EXPECT_EQ(inPlace.str(), "az\x81\xE9");
}

// Shorter texts are filled with zeros on the left, but one of more than four characters becomes
// 0000 rather than being cut.
TEST(TextConversions, PadHex4MakesFourCharacters) {
  const TextCase cases[] = {
      {"", "0000"}, {"7", "0007"}, {"abc", "0abc"}, {"1234", "1234"}, {"12345", "0000"},
  };
  for (const auto& c : cases) {
    ShortString text(c.in);
    PadHex4(text);
    EXPECT_EQ(text.str(), c.out) << "in: \"" << c.in << "\"";
  }
}

// Padding applies to texts shorter than four, so the empty one becomes 0000 and passes. Capitals
// are made one character at a time up to the first bad one: in "a g h" the a is already A when the
// blank ends the check.
TEST(TextConversions, CheckHex4ValidatesFirstFourAndPadsAndUpperCases) {
  struct Case {
    std::string in;
    bool ok;
    std::string after;
  };
  const Case cases[] = {
      {"1a", true, "001A"},
      {"abcd", true, "ABCD"},
      {"abcdxyz", true, "ABCDxyz"},  // beyond the fourth: not examined, not changed
      {"12G4", false, "12G4"},
      {"a g h", false, "A g h"},  // stops at the first bad character
      {"", true, "0000"},
      {"12345", true, "12345"},  // longer texts are not padded
  };
  for (const auto& c : cases) {
    ShortString text(c.in);
    EXPECT_EQ(CheckHex4(text), c.ok) << "in: \"" << c.in << "\"";
    EXPECT_EQ(text.str(), c.after) << "in: \"" << c.in << "\"";
  }
}

TEST(TextConversions, HexDigitValues) {
  const std::string digits = "0123456789ABCDEF";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    EXPECT_EQ(HexDigitValue(digits[i]), i);
    EXPECT_EQ(HexDigitValue(static_cast<char>(std::tolower(digits[i]))), i);
    EXPECT_EQ(NibbleToHexChar(static_cast<std::uint8_t>(i)), digits[i]);
  }
  // A character that is no digit counts as 0. The list includes the neighbours of the valid
  // ranges: / and : beside the digits, @ before A, ` before a, and g and G after f and F.
  for (char c : std::string("gG /:@`\xff\t")) EXPECT_EQ(HexDigitValue(c), 0) << "char " << int(c);
}

// The word keeps the last four digits, so 12345 gives 0x2345. The z in 1z still takes a place as a
// zero digit, which gives 0x10.
TEST(TextConversions, HexToWord) {
  struct Case {
    std::string in;
    std::uint16_t value;
  };
  const Case cases[] = {
      {"", 0}, {"ff", 255}, {"FFFF", 65535}, {"12345", 0x2345}, {"1z", 0x10}, {"AbCd", 0xABCD},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToWord(ShortString(c.in)), c.value) << "in: \"" << c.in << "\"";
}

// The value is checked for refused texts as well, because the parser writes its out-word then too.
struct ParseCase {
  std::string in;
  bool ok;
  std::uint16_t value;
};

// A closing h or H selects hexadecimal; otherwise the text is decimal. Values wrap at 65536, so
// 70000 gives 70000 - 65536 = 4464, and a blank between digits counts as a zero, so "1 2" gives
// 102.
TEST(TextConversions, ParseDecimalOrHex) {
  const ParseCase cases[] = {
      {"  42 ", true, 42},
      {"1Fh", true, 31},
      {"1FH", true, 31},
      {"1F", false, 0},
      {"", true, 0},
      {"   ", true, 0},
      {"H", true, 0},
      {"70000", true, 4464},
      {"65535", true, 65535},
      {"1 2", true, 102},
      {"12a", false, 0},
      {"1a2", false, 2},  // the out-word holds what was read right of the bad character
      {"12G4h", false, 0},
      {"123456h", true, 0x3456},
  };
  for (const auto& c : cases) {
    // 999 is no expected result, so a parser that left the word untouched would fail the
    // comparison, on refused texts too.
    std::uint16_t value = 999;
    ShortString text(c.in);
    EXPECT_EQ(ParseDecimalOrHex(text, value), c.ok) << "in: \"" << c.in << "\"";
    EXPECT_EQ(value, c.value) << "in: \"" << c.in << "\"";
    EXPECT_EQ(text.str(), c.in) << "the argument is not changed";
  }
}

// The reverse default: hexadecimal unless a closing t or T selects decimal. In 2x5T the reading
// from the right has taken the 5 when it meets x, so 5 is left in the word. 1234z drops its
// leading 1, as four digits fit a word, and ends in a zero.
TEST(TextConversions, ParseHexOrDecimal) {
  const ParseCase cases[] = {
      {"00FF", true, 255},
      {"255T", true, 255},
      {"255t", true, 255},
      {"ff", true, 255},
      {" ff ", true, 255},
      {"XYZ", false, 0},
      {"", true, 0},
      {"T", true, 0},
      {"70000t", true, 4464},
      {"2x5T", false, 5},
      {"1234z", true, 0x2340},  // a fifth character is not checked; it counts as 0
  };
  for (const auto& c : cases) {
    std::uint16_t value = 999;
    ShortString text(c.in);
    EXPECT_EQ(ParseHexOrDecimal(text, value), c.ok) << "in: \"" << c.in << "\"";
    EXPECT_EQ(value, c.value) << "in: \"" << c.in << "\"";
    EXPECT_EQ(text.str(), c.in) << "the argument is not changed";
  }
}

TEST(TextConversions, HexOutputs) {
  EXPECT_EQ(ByteToHex2(10).str(), "0A");
  EXPECT_EQ(ByteToHex2(0).str(), "00");
  EXPECT_EQ(ByteToHex2(255).str(), "FF");
  // 6699 is 1 x 4096 + 10 x 256 + 2 x 16 + 11, so the digits are 1, A, 2 and B.
  EXPECT_EQ(WordToHex4(6699).str(), "1A2B");
  EXPECT_EQ(WordToHex4(0).str(), "0000");
  EXPECT_EQ(WordToHex4(0xF00D).str(), "F00D");
  EXPECT_EQ(LongToHex8(-1).str(), "FFFFFFFF");
  EXPECT_EQ(LongToHex8(0x12AB0C0D).str(), "12AB0C0D");
  EXPECT_EQ(LongToHex8(0).str(), "00000000");
}

// The first character is the high digit even when it stands alone, so "A" gives 0xA0. Characters
// after the second are ignored, and a bad one counts as 0.
TEST(TextConversions, Hex2ToByte) {
  struct Case {
    std::string in;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"1f", 0x1F}, {"FF", 0xFF}, {"0A9", 0x0A}, {"A", 0xA0}, {"", 0}, {"g7", 0x07},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex2ToByte(ShortString(c.in)), c.value) << "in: \"" << c.in << "\"";
}

TEST(TextConversions, DecimalOutputs) {
  EXPECT_EQ(ByteToDecimal3(65).str(), "065");
  EXPECT_EQ(ByteToDecimal3(0).str(), "000");
  EXPECT_EQ(ByteToDecimal3(255).str(), "255");
  EXPECT_EQ(WordToDecimal5(0).str(), "00000");
  EXPECT_EQ(WordToDecimal5(65535).str(), "65535");
  EXPECT_EQ(WordToDecimal5(909).str(), "00909");
  EXPECT_EQ(LongToDecimal8(1234).str(), "00001234");
  EXPECT_EQ(LongToDecimal8(0).str(), "00000000");
  EXPECT_EQ(LongToDecimal8(99999999).str(), "99999999");
  // Out of range: still eight digits.
  EXPECT_EQ(LongToDecimal8(123456789).str(), "23456789");
  // The value is taken as unsigned: -1 is 4294967295, of which the last eight digits remain.
  EXPECT_EQ(LongToDecimal8(-1).str(), "94967295");
}

}  // namespace
