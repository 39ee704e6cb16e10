#include "decoding/dss1_standard_conversion.h"

#include <span>
#include <string>

#include "decoding/bit_reader.h"
#include "decoding/decode_budget.h"
#include "decoding/dss1_decoder.h"
#include "decoding/dss1_standard.h"
#include "decoding/item_reports.h"
#include "decoding/mode_decoder.h"
#include "decoding/q931_tables.h"
#include "toolkit/short_string.h"

namespace decoding {

namespace {

const std::string MessagePrefix = "  ";

Dss1Node NodeOfItem(const ItemTree& tree, const DecodedItem& item) {
  Dss1Node node;
  node.name = item.name;
  node.value = item.value;
  node.meaning = item.meaning;
  node.byteOffset = item.byteOffset;
  node.bitOffset = item.bitOffset;
  node.widthBits = item.widthBits;
  node.bytes = item.bytes;
  for (std::uint32_t index : item.children) {
    const DecodedItem& child = tree.At(index);
    if (child.kind == ItemKind::Warning) {
      std::string text;
      for (const std::string& line : child.warningLines) text += (text.empty() ? "" : " ") + line;
      node.problems.push_back(text);
    } else {
      node.children.push_back(NodeOfItem(tree, child));
    }
  }
  return node;
}

// The site's codesets as the description database describes them, the element contents
// decoded by the mode interpreter into items of their own rather than into the work file.
class ConversionSiteTables final : public Dss1SiteTables {
 public:
  explicit ConversionSiteTables(Conversion& c) : c_(c) {}

  std::string ElementName(std::uint8_t codeset, std::uint8_t identifier) override {
    return std::string(CodesetElementName(c_, codeset, identifier).view());
  }

  // The element table is keyed by identifier alone, and its entry for an identifier of codeset 0
  // describes that element: a site element of the same identifier is decoded only through an
  // entry keyed by codeset and identifier (codeset * 100h + identifier).
  bool ElementContents(std::uint8_t codeset, std::uint8_t identifier, std::uint32_t offset, std::uint32_t length,
                       std::vector<Dss1Node>& into) override {
    std::int32_t mode = -1;
    if (ConversionCut(c_)) return false;
    const auto codesetKey = static_cast<std::uint16_t>(codeset << 8 | identifier);
    if (!ElementContentsMode(c_, codesetKey, mode) &&
        (!Q931ElementName(identifier).empty() || !ElementContentsMode(c_, identifier, mode)))
      return false;
    ItemTree contents;
    LineSink* lines = c_.lines;
    ItemTree* items = c_.items;
    const std::uint32_t linesWritten = c_.budget.linesWritten;
    c_.lines = nullptr;
    c_.items = &contents;
    DecodeMode(c_, mode, BitPosition{static_cast<std::uint16_t>(offset), 0}, static_cast<std::uint16_t>(length), false,
               toolkit::ShortString(), 0, ByteOrder::LittleAligned);
    c_.lines = lines;
    c_.items = items;
    // The mode decoder's own lines went nowhere; a budget it spent is told by the next line
    // written, which then finds the budget spent.
    c_.budget.linesWritten = linesWritten;
    c_.budget.cut = false;
    const DecodedItem& root = contents.Root();
    for (std::uint32_t index : root.children) into.push_back(NodeOfItem(contents, contents.At(index)));
    return true;
  }

 private:
  Conversion& c_;
};

DecodedItem NodeItem(const Conversion& c, const Dss1Node& node) {
  DecodedItem item;
  item.name = node.name;
  item.value = node.value;
  item.meaning = node.meaning;
  item.buffer = c.buffer;
  item.byteOffset = node.byteOffset;
  item.bitOffset = node.bitOffset;
  item.bigEndian = true;
  item.widthBits = node.widthBits;
  item.bytes = node.bytes;
  return item;
}

void ReportNode(Conversion& c, const Dss1Node& node, std::size_t indent) {
  const Dss1NodeText text = NodeText(node, indent);
  const TextLine line{TextRole::UnderHead, text.head, text.shown};
  if (node.children.empty() && node.problems.empty()) {
    AddField(c, CollectsItems(c) ? NodeItem(c, node) : DecodedItem{}, line, ValueFrom::Item);
    return;
  }
  const std::uint32_t group = OpenGroup(c, CollectsItems(c) ? NodeItem(c, node) : DecodedItem{}, line);
  for (const std::string& problem : node.problems) {
    DecodedItem warning;
    if (CollectsItems(c)) {
      warning.name = "problem";
      warning.buffer = c.buffer;
      warning.byteOffset = node.byteOffset;
      warning.warningLines.push_back(problem);
    }
    AddProblem(c, std::move(warning), TextLine{TextRole::UnderHead, ProblemHead(indent), problem});
  }
  ReportDss1Nodes(c, node.children, indent + 2);
  CloseGroup(c, group);
}

}  // namespace

void ReportDss1Nodes(Conversion& c, const std::vector<Dss1Node>& nodes, std::size_t indent) {
  for (const Dss1Node& node : nodes) ReportNode(c, node, indent);
}

void DecodeDss1Standard(Conversion& c) {
  ConversionSiteTables site(c);
  const std::vector<Dss1Node> nodes =
      ReadDss1Standard(std::span<const std::uint8_t>(c.message.Data, c.message.DataCount), &site);
  ReportDss1Nodes(c, nodes, MessagePrefix.size());
}

}  // namespace decoding
