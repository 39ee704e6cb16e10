// Writes the seed inputs of the conversion and trace reader targets: small description
// databases made with the description builder, with traces that use them, and, given the
// folder the sample generator wrote (with the sample trace beside it), one input per message
// of the sample trace.
//
//   make_seeds CONVERSION_DIR TRACE_READER_DIR [SAMPLE_DIR]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/conversion_input.h"
#include "descdb/database_builder.h"


namespace {

using namespace descbuild;

// A header line as the sample trace has them: the number in columns 1-5, the length in 37-40,
// the path in 47-50 and the buffer size in 62-65.
std::string HeaderLine(char number, const char* length, const char* path, const char* bufferSize) {
  // Each argument has to be exactly four characters, since the columns are made by position alone:
  // the digit lands in column 5 after four spaces, and the fixed text between the arguments brings
  // them to 37, 47 and 62. A shorter length would pull the path and the buffer size to the left.
  return std::string("    ") + number + " MESSAGE   LTG-01-02 CP-000001 " + length + " 0010 " + path + " 0004A000  " +
         bufferSize + "\r\n";
}

// Binary mode keeps CR LF pairs and zero bytes as they are on disk. A file that can't be opened
// gives an empty string, not an error, so its part of the input is then empty.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces an earlier seed of the same name, so a second run leaves no old bytes behind a shorter
// new one.
void Save(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The set's files as the builder writes them, joined with the trace into one input.
std::string ConversionInput(const DescriptionSet& set, const std::string& trace) {
  // The directory has one fixed name and is removed before returning, so calls must come one after
  // another, and each finds it empty.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quillet-seeds";
  std::filesystem::create_directories(dir);
  if (!WriteDescriptionSet(set, dir.string(), "net", "vmi.nam", "bid.nam")) std::exit(1);
  conversioninput::Files files;
  // Slot 0 is the trace, which the builder doesn't write, so the loop starts at 1. The names given
  // to the builder have to agree with FileNames, or a slot would be read as empty.
  files[0] = trace;
  for (std::size_t i = 1; i < files.size(); ++i) files[i] = ReadAll(dir / conversioninput::FileNames[i]);
  std::filesystem::remove_all(dir);
  return conversioninput::Join(files);
}

// The ten records the DSS1 tables take, then a structure of one field of each common kind.
DescriptionSet StructureSet() {
  DescriptionSet set;
  for (int i = 0; i < 10; ++i) set.AddMode({.modeId = std::uint16_t(1 + i), .sizeBits = 8, .name = "TABLE", .kind = descdb::KindNumber});
  // The Add calls return the references that later records hold, so sets, chains and element modes
  // have to be added before whatever refers to them.
  const std::int32_t colours = set.AddSetElements({"RED", "GREEN", "BLUE"});
  const std::int32_t synonyms = set.AddSynonymChain({{1, "ONE"}, {2, "TWO"}, {0x10, "SIXTEEN"}});
  const std::int32_t named = set.AddMode({.modeId = 50, .sizeBits = 8, .name = "NAMED", .kind = descdb::KindSynonym, .synonymIndex = synonyms});
  const std::int32_t octet = set.AddMode({.modeId = 52, .sizeBits = 8, .name = "OCTET", .kind = descdb::KindNumber});
  // The sizes have to agree: elements 1 to 4 of 8 bits each make the 32 bits.
  const std::int32_t bytes = set.AddMode({.modeId = 51, .sizeBits = 32, .name = "BYTES", .reference = octet, .kind = descdb::KindArray, .baseKind = descdb::KindNumber,
                                          .dim1Low = 1, .dim1High = 4, .elementSizeBits = 8});
  // 96 bits are 12 bytes. The fields cover offsets 0 to 10, with the flag taking one bit of byte
  // 3, and byte 11 belongs to no field. Fields join this structure by repeating its modeId, 60.
  const std::int32_t top = set.AddMode({.modeId = 60, .sizeBits = 96, .name = "MESSAGE", .kind = descdb::KindStructure});
  set.AddField({.modeId = 60, .name = "count", .sizeBits = 8, .byteOffset = 0, .kind = descdb::KindNumber, .flags = FieldAlwaysPresent});
  set.AddField({.modeId = 60, .name = "word", .sizeBits = 16, .byteOffset = 1, .kind = descdb::KindWord, .flags = FieldAlwaysPresent});
  set.AddField({.modeId = 60, .name = "flag", .sizeBits = 1, .byteOffset = 3, .kind = descdb::KindBoolean, .flags = FieldAlwaysPresent});
  set.AddField({.modeId = 60, .name = "colour", .sizeBits = 8, .byteOffset = 4, .typeReference = colours, .kind = descdb::KindSetElement,
                .flags = FieldAlwaysPresent});
  set.AddField({.modeId = 60, .name = "named", .sizeBits = 8, .byteOffset = 5, .typeReference = named, .kind = descdb::KindAlias,
                .flags = FieldAlwaysPresent});
  set.AddField({.modeId = 60, .name = "bytes", .sizeBits = 32, .byteOffset = 6, .typeReference = bytes, .kind = descdb::KindAlias,
                .flags = FieldAlwaysPresent});
  set.AddField({.modeId = 60, .name = "char", .sizeBits = 8, .byteOffset = 10, .kind = descdb::KindCharacter, .flags = FieldAlwaysPresent});
  // Entries 1 to 4 match the digits in the header lines that main builds, so each trace with a
  // header meets a different kind of entry; 5 and 6 below are the numbers its MBID lines carry.
  set.SetMessageEntry(1, std::uint32_t(top));
  set.SetUserbufferEntry(1, std::uint32_t(top));
  set.SetMessageEntry(2, NoDescription);
  set.SetMessageEntry(3, Dss1Entry);
  set.SetMessageEntry(4, MbidChainEntry);
  set.SetMbidEntry(5, {.kind = descdb::MbidMode, .reference = top});
  set.SetMbidEntry(6, {.kind = descdb::MbidSetElement, .reference = colours});
  set.SetVmiName(1, "VMI ONE");
  set.SetBidName(5, "BID FIVE");
  return set;
}

// The sample's files in the places of the conversion input, the trace from its index'th
// message on.
void SampleSeeds(const std::filesystem::path& sample, const std::filesystem::path& conversion,
                 const std::filesystem::path& reader) {
  const std::string trace = ReadAll(sample / "trace.txt");
  // The order is that of the input's slots, and the null stands for the trace in slot 0, which the
  // loop below skips.
  const char* names[] = {nullptr,       "SAMPLE.ver", "SAMPLE.msg", "SAMPLE.bid", "SAMPLE.mod",
                         "SAMPLE.sem", "SAMPLE.syn", "SAMPLE.usb", "SAMPLE.VMI", "SAMPLE.BNM"};
  conversioninput::Files files;
  for (std::size_t i = 1; i < files.size(); ++i) files[i] = ReadAll(sample / names[i]);
  // lineIndex counts from 0 and takes in lines that start no message, because the trace reader
  // target picks a line by its place among all of them. That target also ends a line at a CR
  // without LF, so the two counts agree only while the trace has none.
  std::size_t lineIndex = 0, message = 0;
  for (std::size_t at = 0; at < trace.size(); ++lineIndex) {
    std::size_t end = trace.find('\n', at);
    // The line keeps its LF, and an unended last line runs to the end of the trace, so each round
    // moves on by at least one byte.
    end = end == std::string::npos ? trace.size() : end + 1;
    const std::string line = trace.substr(at, end - at);
    // A line of spaces alone gives npos, which has to be ruled out before line[first] is read. A
    // number counts only after at least one space, so a digit in the first column starts no
    // message, while MBID may stand at the very start.
    const std::size_t first = line.find_first_not_of(' ');
    const bool start = first != std::string::npos &&
                       ((line[first] >= '0' && line[first] <= '9' && first > 0) || line.compare(first, 4, "MBID") == 0);
    if (start) {
      // Only slot 0 changes from message to message; the description files are read once and
      // reused.
      files[0] = trace.substr(at);
      const std::string name = "sample_message_" + std::to_string(++message);
      Save(conversion / name, conversioninput::Join(files));
      // The whole trace, started at this line.
      Save(reader / name, trace + std::string{char(lineIndex >> 8), char(lineIndex & 0xFF)});
    }
    at = end;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s CONVERSION_DIR TRACE_READER_DIR [SAMPLE_DIR]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path conversion = argv[1], reader = argv[2];
  std::filesystem::create_directories(conversion);
  std::filesystem::create_directories(reader);
  const DescriptionSet set = StructureSet();
  // Twelve bytes, one for each byte of the structure: count 03, word 12 34, flag byte 80, colour
  // 01, named 02 (TWO in the synonym chain), bytes de ad be ef, char 41 and the unused last byte
  // 00. The buffer size 000C in the first header is the same twelve.
  const std::string data = "DATA = 03 12 34 80 01 02 de ad be ef 41 00\r\n";
  // The first of each pair becomes a file name in both folders, so a repeated name would overwrite
  // the earlier seed.
  const std::vector<std::pair<std::string, std::string>> traces = {
      {"structure", HeaderLine('1', "2000", "0003", "000C") + data + "UBUF = 01 02 03 04 05 06 07 08 09 0a 0b 0c\r\n"},
      {"dump", HeaderLine('2', "1000", "....", "....") + "DATA 0102 0304 0506\r\nDATA 0708 XX09\r\n"},
      {"dss1", HeaderLine('3', "1000", "0003", "....") + "DATA = 08 01 01 05 04 03 80 90 a2\r\n"},
      {"dss1_standard_setup", HeaderLine('3', "1000", "0003", "....") + "DATA = 08 01 05 05 a1 04 03 80 90 a3 18 01 89 6c 06 21 c3 31 32 33 34 70 04 c1 35 36 37 7d 02 91 81 96 01 02 0a 14 9d 04 01 80 08 02 80 90\r\n"},
      {"dss1_standard_facility_invoke", HeaderLine('3', "1000", "0003", "....") + "DATA = 08 01 81 62 1c 19 91 aa 06 80 01 00 82 01 00 8b 01 02 a1 0c 02 02 01 2c 80 01 ff 02 01 1e 0a 01 02\r\n"},
      {"dss1_standard_facility_aoc", HeaderLine('3', "1000", "0003", "....") + "DATA = 08 01 81 62 1c 15 91 a1 81 11 02 01 07 02 01 22 30 09 30 07 a1 05 02 01 03 05 00\r\n"},
      {"dss1_standard_facility_error_reject", HeaderLine('3', "1000", "0003", "....") + "DATA = 08 01 81 62 1c 12 91 a3 06 02 01 05 02 01 1a a4 05 05 00 80 01 02 a2 00 1c 04 91 a1 0a 02\r\n"},
      {"dss1_standard_cut_header", HeaderLine('3', "1000", "0003", "....") + "DATA = 08 02 80\r\n"},
      {"mbid_chain", HeaderLine('4', "2000", "0003", "0004") + "DATA = 05 00 06 00 01 02\r\n"},
      {"mbid_element", std::string("MBID_0005\r\nDATA = 03 12 34 80 01 02\r\n")},
      {"mbid_with_data", std::string("MBID 0006 = 0102 0304\r\n0506 0708\r\n\r\n")},
  };
  for (const auto& [name, trace] : traces) {
    Save(conversion / name, ConversionInput(set, trace));
    // The trace reader's input ends in two bytes that choose the line: the first one here.
    Save(reader / name, trace + std::string(2, '\0'));
  }
  if (argc == 4) SampleSeeds(argv[3], conversion, reader);
  return 0;
}
