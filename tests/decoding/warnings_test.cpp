/*
 * Checks the text made for an I/O error code and the two ways a warning leaves a conversion. One
 * Conversion is driven by hand: the sink gets each message as it was passed in, while the item
 * tree, once set, gets it as an item holding the full display lines under the open group.
 */
#include "decoding/warnings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decoding/conversion.h"
#include "decoding/item_reports.h"

using namespace decoding;
using namespace toolkit;

namespace {

// Resizing also cuts, so text longer than the width would lose its end.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

TEST(IoErrorText, KnownCodesArePaddedTo33AndOthersAreNumbered) {
  struct Case {
    std::uint16_t code;
    std::string text;
  };
  // The 207 text has 32 characters and one blank, which makes 33 without Padded; unknown codes get
  // five digits with leading zeros.
  const Case cases[] = {
      {2, Padded("File not found", 33)},
      {100, Padded("Disk read error", 33)},
      {216, Padded("General Protection fault", 33)},
      {207, "Invalid floating point operation "},
      {0, "Unknown = 00000"},
      {7, "Unknown = 00007"},
      {153, "Unknown = 00153"},
      {255, "Unknown = 00255"},
  };
  for (const Case& c : cases) EXPECT_EQ(IoErrorText(c.code).str(), c.text) << c.code;
}

struct Told : WarningSink {
  std::vector<std::string> texts;
  void Warning(int number, std::uint16_t code, const ShortString& text) override {
    texts.push_back(std::to_string(number) + " " + std::to_string(code) + " " + text.str());
  }
};

// A warning goes to the sink and, when items are collected, into the group open where it happened.
TEST(Warn, TheSinkIsToldAndTheWarningIsAnItemWhereItHappened) {
  auto c = std::make_unique<Conversion>();
  Told told;
  ItemTree items;
  c->warnings = &told;
  // No item tree is set yet, so this one reaches the sink alone and the root later has the group
  // as its one child.
  Warn(*c, WarnPlainError, 0, "no items");
  c->items = &items;
  const std::uint32_t group = OpenGroup(*c, ItemAt(*c, "outer", BitPosition{2, 0}, 8));
  // Changed after the group was opened, so the User expected on the warning comes from the
  // conversion's state when Warn runs.
  c->buffer = ItemBuffer::User;
  Warn(*c, WarnReadError, 100, "Unable to read in the msg index file");
  CloseGroup(*c, group);
  EXPECT_EQ(told.texts, (std::vector<std::string>{"16 0 no items", "13 100 Unable to read in the msg index file"}));
  ASSERT_EQ(items.Root().children, std::vector<std::uint32_t>{group});
  ASSERT_EQ(items.At(group).children.size(), 1u);
  const DecodedItem& warning = items.At(items.At(group).children[0]);
  EXPECT_EQ(warning.kind, ItemKind::Warning);
  EXPECT_EQ(warning.buffer, ItemBuffer::User);
  EXPECT_EQ(warning.warningNumber, 13);
  EXPECT_EQ(warning.warningCode, 100);
  EXPECT_EQ(warning.warningLines, (std::vector<std::string>{" Disk error when trying to read in trace file. ",
                                                            "Unable to read in the msg index file",
                                                            " Error = " + Padded("Disk read error", 33)}));
}

}  // namespace
