// A whole conversion, headless: the description database and the trace both come from the
// input (conversion_input.h), the message at the trace's first line is decoded in a scratch
// directory, its items collected, in the DSS1 reading the database describes and then in the
// standard one. Whatever the files hold, the conversion ends within its budget, its lines fit
// the work file's, and every item's bytes are the buffer's where it says.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "decoding/conversion.h"
#include "decoding/description_database.h"
#include "decoding/message_decoding.h"
#include "fuzz/conversion_input.h"
#include "fuzz/fuzz_support.h"

using namespace toolkit;

using namespace decoding;

namespace {

struct Output : LineSink, WarningSink {
  std::size_t lines = 0;
  void Line(std::string_view line) override {
    FUZZ_CHECK(line.size() <= 255);
    ++lines;
  }
  void Warning(int, std::uint16_t, const ShortString&) override {}
};

// An item covers the bytes from its offset that its bit offset and width reach, as far as the
// buffer goes; a group's children are items of the tree.
void CheckItems(const ItemTree& items, std::uint32_t index) {
  for (std::uint32_t child : items.At(index).children) {
    const DecodedItem& item = items.At(child);
    if (item.kind != ItemKind::Warning) {
      FUZZ_CHECK(item.bitOffset < 8);
      const std::uint64_t end = (std::uint64_t{item.byteOffset} * 8 + item.bitOffset + item.widthBits + 7) / 8;
      const std::uint64_t last = end < DataBufferSize ? end : DataBufferSize;
      FUZZ_CHECK(item.bytes.size() == (last > item.byteOffset ? last - item.byteOffset : 0));
    }
    CheckItems(items, child);
  }
}

// A little above the work file's line budget: its cut line comes on top.
constexpr std::size_t MostLines = 200'001;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto files = conversioninput::Split(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = fuzzsupport::ScratchPath(conversioninput::FileNames[i]);
    if (files[i]) fuzzsupport::WriteScratchFile(path, *files[i]);
    else fuzzsupport::RemoveScratchFile(path);
  }
  const std::string tracePath = fuzzsupport::ScratchPath("trace.txt");

  // A record of its own for every input: nothing is carried from one to the next.
  auto conversion = std::make_unique<Conversion>();
  Conversion& c = *conversion;
  Output output;
  ItemTree items;
  c.lines = &output;
  c.warnings = &output;
  c.items = &items;
  c.database.names.ModeFileName = "net";
  c.database.names.VmiFileName = "vmi.nam";
  c.database.names.BidFileName = "bid.nam";
  c.trace.fileName = "trace.txt";

  // The description files are named relative to the current directory; libFuzzer's own paths
  // may be relative.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(tracePath).parent_path());
  OpenDescriptionDatabase(c);
  if (c.database.Open) {
    const MessageOutcome outcome = DecodeMessageAt(c, 0);
    FUZZ_CHECK(outcome != MessageOutcome::NotWritten);
    FUZZ_CHECK(output.lines <= MostLines);
    if (outcome == MessageOutcome::NoMessage) FUZZ_CHECK(output.lines == 0);
    if (outcome == MessageOutcome::Written) CheckItems(items, 0);
    c.dss1 = Dss1Reading::Standard;
    output.lines = 0;
    FUZZ_CHECK(DecodeMessageAt(c, 0) == outcome);
    FUZZ_CHECK(output.lines <= MostLines);
    if (outcome == MessageOutcome::Written) CheckItems(items, 0);
    CloseDescriptionDatabase(c.database);
  }
  FUZZ_CHECK(!c.database.Open);
  std::filesystem::current_path(previous);
  return 0;
}
