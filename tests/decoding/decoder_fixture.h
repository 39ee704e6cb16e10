#pragma once
// Headless decoding for the tests: a description database written with the builder into a
// temporary directory, its .mod, .sem and .syn files open, the data buffer set, and the work
// file lines and warnings collected.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoding/bit_reader.h"
#include "decoding/mode_decoder.h"
#include "descdb/database_builder.h"
#include "support/test_support.h"
#include "test_conversion.h"

using namespace toolkit;

using namespace decoding;

namespace decodertest {

extern std::vector<std::string> gLines;
extern std::vector<std::string> gWarnings;   // "13 0100 text": number, code and text

class DecoderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The data buffer: these bytes from offset 0, the data count their number unless given.
  void SetData(const std::vector<std::uint8_t>& bytes, int count = -1);
  // Writes the set and opens its files (again, as a new conversion would).
  void OpenDatabase();
  // Fresh budget and empty collections, then DecodeMode over the whole data.
  std::vector<std::string> Decode(ModeIndex mode, BitPosition start = {}, std::uint16_t length = 4096,
                                  const std::string& prefix = "", std::uint16_t indent = 0,
                                  ByteOrder order = ByteOrder::LittleAligned);
  void StartCollecting();

  // An empty description set, for the next case of a table.
  void ResetSet() {
    set = descbuild::DescriptionSet{};
    nextModeId = 100;
  }
  // A mode of its own id; returns its ModeIndex.
  std::int32_t AddMode(descbuild::ModeHeaderSpec header);
  // A structure header and its fields, in order; field i has the ModeIndex returned + 1 + i.
  std::int32_t AddStructure(std::vector<descbuild::FieldRecordSpec> fields, std::uint8_t orderSelector = 0,
                            std::uint16_t flags = 0);

  descbuild::DescriptionSet set;
  Extent lastExtent;
  std::uint16_t nextModeId = 100;

 private:
  testsupport::ScopedTempDir dir_;
};

}  // namespace decodertest
