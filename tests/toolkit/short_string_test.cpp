/*
 * Checks that a ShortString stops at 255 characters or at a declared maximum, and that Delete and
 * Copy, which count from 1, cope with positions outside the text.
 */
#include "toolkit/short_string.h"

#include <gtest/gtest.h>

#include <string>

using namespace toolkit;

namespace {

// The digit at index i is i % 10, so a text cut at the wrong place shows.
std::string Numbered(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST(ShortString, LongerTextsAreCutTo255OrTheDeclaredMaximum) {
  const std::string long300 = Numbered(300);
  ShortString assigned(long300);
  EXPECT_EQ(assigned.length, 255);
  EXPECT_EQ(assigned.str(), long300.substr(0, 255));

  ShortString appended(Numbered(250));
  appended.Append(std::string(10, 'x'));
  // Of the ten characters five fit, as 250 + 5 = 255, and the rest are dropped.
  EXPECT_EQ(appended.str(), Numbered(250) + "xxxxx");
  appended.Append('y');
  EXPECT_EQ(appended.size(), 255u);

  ShortString declared;
  declared.Assign("abcdefgh", 5);
  EXPECT_EQ(declared.str(), "abcde");
  declared.CutTo(3);
  EXPECT_EQ(declared.str(), "abc");
  declared.CutTo(10);
  EXPECT_EQ(declared.str(), "abc");

  // Bytes of every value, NUL included, are characters like any other.
  ShortString bytes(std::string("a\0\xFF", 3));
  EXPECT_EQ(bytes.size(), 3u);
  EXPECT_EQ(bytes.Byte(3), 0xFF);
}

// A count that runs past the end is cut to what is there. Positions 0 and 5 lie outside the
// four-character text, so those two calls remove nothing, and Copy from such a position gives an
// empty text.
TEST(ShortString, DeleteAndCopyStayInsideTheText) {
  ShortString s("abcdef");
  s.Delete(5, 10);
  EXPECT_EQ(s.str(), "abcd");
  s.Delete(0, 1);
  s.Delete(5, 1);
  EXPECT_EQ(s.str(), "abcd");
  s.Delete(2, 2);
  EXPECT_EQ(s.str(), "ad");
  EXPECT_EQ(ShortString("abcdef").Copy(3, 100).str(), "cdef");
  EXPECT_EQ(ShortString("abcdef").Copy(7, 1).str(), "");
  EXPECT_EQ(ShortString("abcdef").Copy(0, 2).str(), "");
}

}  // namespace
