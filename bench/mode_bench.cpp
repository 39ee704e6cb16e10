// The mode interpreter benchmark: a 4 KB message decoded through a description of a few hundred
// fields (structures, conditional fields, arrays of structures, set elements, synonyms, a wide
// number), beside the time to read the message's trace lines; and a message whose every byte is
// named through a looping synonym chain, until the step budget cuts it. Usage: mode_bench DIR
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "decoding/description_database.h"
#include "decoding/mode_decoder.h"
#include "decoding/trace_message.h"
#include "decoding/trace_reader.h"
#include "decoding/warnings.h"
#include "decoding/conversion.h"
#include "decoding/decode_budget.h"
#include "platform/dos_files.h"
#include "platform/headless_backend.h"
#include "descdb/database_builder.h"

using namespace toolkit;

using namespace decoding;

namespace {

using namespace descbuild;
using Clock = std::chrono::steady_clock;

// Takes the decoder's output and counts it without keeping the text, so the timings hold no file
// writing.
struct Counts : LineSink, WarningSink {
  std::size_t lines = 0;
  std::size_t warnings = 0;
  void Line(std::string_view) override { ++lines; }
  void Warning(int, std::uint16_t, const ShortString&) override { ++warnings; }
};

// Leaves the mode id unset; AddStructure fills it in when the field joins a structure.
FieldRecordSpec Field(const std::string& name, std::uint8_t kind, std::int32_t bits, std::uint16_t offset) {
  FieldRecordSpec f;
  f.name = name;
  f.kind = kind;
  f.sizeBits = bits;
  f.byteOffset = offset;
  f.typeName = "T_" + name;
  return f;
}

struct Built {
  DescriptionSet set;
  std::int32_t message = 0;
  std::size_t fieldRecords = 0;
};

// The structure's header goes in first, its fields right after it.
std::int32_t AddStructure(DescriptionSet& set, std::uint16_t id, std::vector<FieldRecordSpec> fields, std::size_t& count) {
  ModeHeaderSpec h;
  h.modeId = id;
  h.kind = descdb::KindStructure;
  // The header's index is what other records use to refer to this structure, so it is kept before
  // the fields are added.
  std::int32_t index = set.AddMode(h);
  for (FieldRecordSpec& f : fields) {
    f.modeId = id;
    set.AddField(f);
    ++count;
  }
  return index;
}

// Builds from the bottom up: names and inner modes go in before the records that refer to them,
// because a reference is the index that the earlier Add call returned.
Built BuildDescription() {
  Built b;
  DescriptionSet& set = b.set;
  std::vector<std::string> causeNames;
  // Sixty names for fields of 6 bits, which can hold 0 to 63, so the values 60 to 63 have no name
  // here.
  for (int i = 0; i < 60; ++i) causeNames.push_back("CAUSE_" + std::to_string(i));
  const std::int32_t causes = set.AddSetElements(causeNames);
  std::vector<std::pair<std::uint16_t, std::string>> chain;
  // Names the values 0, 3, 6 and so on up to 117. An 8-bit value such as 1 or 200 matches none of
  // the 40 records.
  for (std::uint16_t v = 0; v < 40; ++v) chain.push_back({static_cast<std::uint16_t>(v * 3), "NAME_" + std::to_string(v)});
  const std::int32_t names = set.AddSynonymChain(chain);

  // An element of 16 bytes: eight fields, one of them a set element, one named by synonyms.
  ModeHeaderSpec named;
  named.modeId = 2;
  named.kind = descdb::KindSynonym;
  named.sizeBits = 8;
  named.synonymIndex = names;
  const std::int32_t namedMode = set.AddMode(named);
  std::vector<FieldRecordSpec> elementFields;
  // The six words lie at bytes 0 to 11, the cause at byte 12 and the name at byte 13. Bytes 14 and
  // 15 of the 16-byte element belong to no field.
  for (int i = 0; i < 6; ++i) elementFields.push_back(Field("w" + std::to_string(i), descdb::KindWord, 16, static_cast<std::uint16_t>(2 * i)));
  FieldRecordSpec cause = Field("cause", descdb::KindSetElement, 6, 12);
  cause.typeReference = causes;
  elementFields.push_back(cause);
  FieldRecordSpec name = Field("name", descdb::KindAlias, 8, 13);
  name.typeReference = namedMode;
  elementFields.push_back(name);
  const std::int32_t element = AddStructure(set, 3, elementFields, b.fieldRecords);

  ModeHeaderSpec records;
  records.modeId = 4;
  records.kind = descdb::KindArray;
  records.baseKind = descdb::KindAlias;
  records.reference = element;
  records.elementSizeBits = 128;
  records.dim1High = 99;   // 100 elements, 1600 bytes
  const std::int32_t recordArray = set.AddMode(records);
  // Copied from records, so it stays an array and just the members that differ are set again.
  ModeHeaderSpec causeList = records;
  causeList.modeId = 5;
  causeList.baseKind = descdb::KindSetElement;
  causeList.reference = causes;
  causeList.elementSizeBits = 8;
  causeList.dim1High = 255;   // 256 bytes
  const std::int32_t causeArray = set.AddMode(causeList);
  ModeHeaderSpec words = records;
  words.modeId = 6;
  words.baseKind = descdb::KindWord;
  words.elementSizeBits = 16;
  words.dim1High = 511;   // 1024 bytes
  const std::int32_t wordArray = set.AddMode(words);

  // The message: a tag, fields present for one tag value or the other, set elements, synonyms,
  // the three arrays and a wide number.
  std::vector<FieldRecordSpec> fields;
  fields.push_back(Field("tag", descdb::KindNumber, 8, 0));
  // The index that the tag's record will get: the structure's header takes the next free record
  // and the tag, being the first field, the one after it. No mode or field may be added to the set
  // between here and the AddStructure call for the message, or the conditional fields would refer
  // to the wrong record.
  const std::int32_t tagIndex = static_cast<std::int32_t>(set.modRecords.size()) + 1;
  std::uint16_t at = 1;
  for (int i = 0; i < 240; ++i) {
    // Every third field starts as a 16-bit word, the others as 8-bit numbers. The tests below may
    // change the kind: field 35 becomes a set element because the test for 5 comes first, and
    // field 21 becomes an alias that keeps its 16 bits.
    FieldRecordSpec f = Field("f" + std::to_string(i), i % 3 == 0 ? descdb::KindWord : descdb::KindNumber, i % 3 == 0 ? 16 : 8, at);
    if (i % 5 == 0) {
      f.kind = descdb::KindSetElement;
      f.sizeBits = 6;
      f.typeReference = causes;
    } else if (i % 7 == 0) {
      f.kind = descdb::KindAlias;
      f.typeReference = namedMode;
    }
    // A quarter of the fields depend on the tag: 1, 9, 17 and so on need the value 1, while 5, 13,
    // 21 and so on need 2. No tag value can therefore show both groups.
    if (i % 4 == 1) {
      f.controlReference = tagIndex;
      f.discriminator = static_cast<std::uint16_t>(i % 8 == 1 ? 1 : 2);
    }
    fields.push_back(f);
    // A 6-bit set element still takes a whole byte. With 64 fields of two bytes and 176 of one,
    // the loop moves at from 1 to 305.
    at = static_cast<std::uint16_t>(at + (f.sizeBits > 8 ? 2 : 1));
  }
  FieldRecordSpec recordsField = Field("records", descdb::KindArray, 0, at);
  recordsField.typeReference = recordArray;
  fields.push_back(recordsField);
  // The array fields are given size 0, so the offset is moved by hand by the array's real length,
  // here 100 elements of 16 bytes. A change to an array's bounds must be repeated in its step.
  at = static_cast<std::uint16_t>(at + 1600);
  FieldRecordSpec causeField = Field("causes", descdb::KindArray, 0, at);
  causeField.typeReference = causeArray;
  fields.push_back(causeField);
  at = static_cast<std::uint16_t>(at + 256);
  FieldRecordSpec wordField = Field("words", descdb::KindArray, 0, at);
  wordField.typeReference = wordArray;
  fields.push_back(wordField);
  at = static_cast<std::uint16_t>(at + 1024);
  // The wide number fills the message up to byte 4096. The arrays end at 305 + 1600 + 256 + 1024 =
  // 3185, which leaves 911 bytes or 7288 bits.
  fields.push_back(Field("tail", descdb::KindNumber, (4096 - at) * 8, at));
  // Adds 245 field records to the 8 of the element, so fieldRecords ends at 253.
  b.message = AddStructure(set, 7, fields, b.fieldRecords);
  return b;
}

// A synonym chain that loops between two records 1 MiB apart, so that both fall on one slot
// of the block cache, named on every byte of a 4096-byte message: the walks end only when the
// conversion's step budget is spent.
constexpr std::int32_t FarLoopRecord = (1 << 20) / 87 + 1;   // the first record past 1 MiB

// Returns the set and hands back through mode the index of the array that main decodes.
DescriptionSet LoopingSynonymSet(std::int32_t& mode) {
  DescriptionSet set;
  // Filler that puts the second record of the loop far enough away; the two records that matter
  // are overwritten next.
  for (std::int32_t i = 0; i <= FarLoopRecord; ++i) set.synRecords.push_back(EncodeSynonymRecord({"UNUSED", 0xFFFF, -1}));
  // Record 0 leads to FarLoopRecord and that one back to 0. Their value 0xFFFF cannot equal an
  // 8-bit element, so no match ends the walk.
  set.synRecords[0] = EncodeSynonymRecord({"NEAR", 0xFFFF, FarLoopRecord});
  set.synRecords[FarLoopRecord] = EncodeSynonymRecord({"FAR", 0xFFFF, 0});
  ModeHeaderSpec named;
  named.modeId = 1;
  named.kind = descdb::KindArray;
  named.baseKind = descdb::KindSynonym;
  named.elementSizeBits = 8;
  named.synonymIndex = 0;
  named.dim1High = 4095;
  mode = set.AddMode(named);
  return set;
}

std::string HexTraceMessage() {
  // A header line with the columns the reader takes, then word lines of DATA for 4096 bytes.
  std::string line(65, ' ');
  // Each replacement is as long as the text it replaces, so the line keeps its 65 characters and
  // the later columns stay where they are.
  line.replace(0, 1, "1");
  line.replace(6, 9, "BENCH-MSG");
  line.replace(36, 4, "2000");
  line.replace(41, 4, "0001");
  line.replace(46, 4, "0003");
  line.replace(61, 4, "....");
  std::string text = line + "\r\n";
  char word[8];
  // The inner loop advances i. At 40 words a line, the 2048 words fill 51 lines and leave 8 words
  // for the last.
  for (int i = 0; i < 2048;) {
    std::string data = "DATA";
    for (int k = 0; k < 40 && i < 2048; ++k, ++i) {
      // Spreads the values over 16 bits: word 1 is 1EEF, which is 7919. The multiplier is odd, so
      // no two of the 2048 words are equal.
      std::snprintf(word, sizeof word, " %04X", static_cast<unsigned>((i * 7919) & 0xFFFF));
      data += word;
    }
    text += data + "\r\n";
  }
  // The start line of another message follows the data, so that the message does not run up to the
  // end of the file.
  return text + "    2 next message\r\n";
}

template <typename F>
double BestMicroseconds(int rounds, int perRound, F&& run) {
  // Each round gives the average of perRound calls, and the lowest average wins, since other work
  // on the machine can only make a round slower. Calling many times in a round keeps the clock's
  // own cost small.
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < perRound; ++i) run();
    double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / perRound;
    best = std::min(best, us);
  }
  return best;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The close comes first in the test, so the file is closed even after a short write, and a
  // failure to flush the last bytes counts too.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mode_bench DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  platform::StartHeadless();
  Counts counts;
  // Static, so that the conversion takes no room on the stack; the lambdas below reach it through
  // c.
  static Conversion conversion;
  Conversion& c = conversion;
  c.lines = &counts;
  c.warnings = &counts;

  Built b = BuildDescription();
  // The files must be written before they are opened, and the order of the || tests ensures it.
  if (!WriteDescriptionSet(b.set, dir, "bench") || !platform::FileOpenRead(c.database.ModFile, dir + "/bench.mod") ||
      !platform::FileOpenRead(c.database.SemFile, dir + "/bench.sem") ||
      !platform::FileOpenRead(c.database.SynFile, dir + "/bench.syn")) {
    std::fprintf(stderr, "mode_bench: cannot write or open the description files in %s\n", dir.c_str());
    return 1;
  }
  const std::string tracePath = dir + "/bench_trace.txt";
  if (!WriteText(tracePath, HexTraceMessage())) {
    std::fprintf(stderr, "mode_bench: cannot write %s\n", tracePath.c_str());
    return 1;
  }

  // Reading the trace lines of the message into the data buffer.
  c.trace.fileName = ShortString(tracePath);
  const double readUs = BestMicroseconds(5, 200, [&c] {
    // The count and the position start over, so that all 1000 runs read the same message from the
    // start of the file.
    c.message.DataCount = 0;
    std::int64_t position = 0;
    ShortString line;
    RecognizeStartLine(c, position, line);
    CollectDataLines(c, position, line);
  });
  // Left by the last reading run: 4096 when the 2048 words were all taken.
  const std::uint16_t bytes = c.message.DataCount;

  const std::int32_t message = b.message;
  std::size_t lines = 0;
  const double messageUs = BestMicroseconds(5, 200, [&c, &counts, &lines, message] {
    // A fresh budget for each run; otherwise the runs would share one and later ones could be cut.
    // The message bytes are those left by the reading benchmark.
    ResetConversionBudget(c);
    counts.lines = 0;
    c.message.DataCount = 4096;
    DecodeMode(c, message, BitPosition{}, 4096, false, ShortString(), 0, ByteOrder::LittleAligned);
    lines = counts.lines;
  });

  // The looping chain, in a database of its own.
  std::int32_t loopMode = 0;
  const std::string loopDir = dir + "/loop";
  std::filesystem::create_directories(loopDir);
  // LoopingSynonymSet sets loopMode while the arguments are evaluated. The lambda below copies
  // that value, so it has to come after this call.
  if (!WriteDescriptionSet(LoopingSynonymSet(loopMode), loopDir, "loop") ||
      !platform::FileOpenRead(c.database.ModFile, loopDir + "/loop.mod") ||
      !platform::FileOpenRead(c.database.SemFile, loopDir + "/loop.sem") ||
      !platform::FileOpenRead(c.database.SynFile, loopDir + "/loop.syn")) {
    std::fprintf(stderr, "mode_bench: cannot write or open the description files in %s\n", loopDir.c_str());
    return 1;
  }
  std::size_t loopLines = 0;
  bool loopCut = false;
  // One call a round is enough here, because a single decode goes on until the step budget is
  // spent.
  const double loopUs = BestMicroseconds(3, 1, [&c, &counts, &loopLines, &loopCut, loopMode] {
    ResetConversionBudget(c);
    counts.lines = 0;
    c.message.DataCount = 4096;
    DecodeMode(c, loopMode, BitPosition{}, 4096, false, ShortString(), 0, ByteOrder::LittleAligned);
    loopLines = counts.lines;
    // Read straight after the decode, before the next run resets the budget.
    loopCut = ConversionCut(c);
  });

  std::printf("mode_message_bytes %u\n", static_cast<unsigned>(bytes));
  std::printf("mode_field_records %zu\n", b.fieldRecords);
  std::printf("mode_work_file_lines %zu\n", lines);
  std::printf("mode_warnings %zu\n", counts.warnings);
  std::printf("mode_read_trace_lines_microseconds %.1f\n", readUs);
  std::printf("mode_decode_microseconds %.1f\n", messageUs);
  // The decoding time as a multiple of the reading time: 2.00 means that decoding takes twice as
  // long as reading.
  std::printf("mode_decode_over_read %.2f\n", messageUs / readUs);
  std::printf("synonym_loop_work_file_lines %zu%s\n", loopLines, loopCut ? " (cut)" : "");
  std::printf("synonym_loop_decode_milliseconds %.1f\n", loopUs / 1000);
  return 0;
}
