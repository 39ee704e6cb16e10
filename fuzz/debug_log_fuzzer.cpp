// The debug buffer log converter: any log gives either a complete listing of its bytes, each on
// the side its bitmap bit names, or a refusal that leaves the earlier listing as it was and no
// stray file behind.
//
// Input: the log file's bytes, then (the last byte) whether the log is completed with zero
// bytes up to its full size, so that short inputs reach the listing too.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "debuglog/debug_log_converter.h"
#include "fuzz/fuzz_support.h"


namespace {

constexpr std::size_t BitmapBytes = 16384;
constexpr std::string_view Earlier = "an earlier listing\r\n";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One listing line names its byte in hexadecimal and in decimal, on its side.
void CheckLine(std::string_view line, std::uint8_t value, bool sent) {
  const std::size_t indent = sent ? 40 : 0;
  FUZZ_CHECK(line.size() == indent + 12);
  FUZZ_CHECK(line.substr(0, indent).find_first_not_of(' ') == std::string_view::npos);
  const std::string_view rest = line.substr(indent);
  FUZZ_CHECK(HexDigit(rest[0]) >= 0 && HexDigit(rest[1]) >= 0);
  FUZZ_CHECK(HexDigit(rest[0]) * 16 + HexDigit(rest[1]) == value);
  FUZZ_CHECK(rest.substr(2, 2) == "  " && rest.substr(7, 2) == "  ");
  int decimal = 0;
  for (char c : rest.substr(9, 3)) {
    FUZZ_CHECK(c >= '0' && c <= '9');
    decimal = decimal * 10 + (c - '0');
  }
  FUZZ_CHECK(decimal == value);
}

void CheckListing(const std::string& listing, const std::string& log, std::size_t count) {
  std::size_t at = 0;
  std::size_t lineNumber = 0;
  while (at < listing.size()) {
    const std::size_t end = listing.find("\r\n", at);
    FUZZ_CHECK(end != std::string::npos);
    const std::string_view line(listing.data() + at, end - at);
    if (lineNumber == 0) {
      FUZZ_CHECK(line == "RX" + std::string(37, ' ') + "TX");
    } else if (lineNumber == 1) {
      FUZZ_CHECK(line == std::string(62, '='));
    } else {
      const std::size_t i = lineNumber - 2;
      FUZZ_CHECK(i < count);
      const auto value = static_cast<std::uint8_t>(log[2 + i]);
      const bool sent = (static_cast<std::uint8_t>(log[2 + count + i / 8]) >> (i % 8)) & 1u;
      CheckLine(line, value, sent);
    }
    ++lineNumber;
    at = end + 2;
  }
  FUZZ_CHECK(lineNumber == count + 2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string log(reinterpret_cast<const char*>(data), size);
  bool complete = false;
  if (!log.empty()) {
    complete = (static_cast<std::uint8_t>(log.back()) & 1u) != 0;
    log.pop_back();
  }
  if (complete) {
    // Kept small so that a run of the target stays quick: a count of at most 127.
    if (log.size() < 2) log.resize(2, '\0');
    log[0] = static_cast<char>(static_cast<std::uint8_t>(log[0]) & 0x7F);
    log[1] = 0;
    const std::size_t count = static_cast<std::uint8_t>(log[0]) | std::size_t(static_cast<std::uint8_t>(log[1])) << 8;
    if (log.size() < 2 + count + BitmapBytes) log.resize(2 + count + BitmapBytes, '\0');
  }
  const std::size_t count =
      log.size() < 2 ? 0 : static_cast<std::uint8_t>(log[0]) | std::size_t(static_cast<std::uint8_t>(log[1])) << 8;
  const bool readable = log.size() >= 2 && log.size() >= 2 + count + BitmapBytes;

  const std::string logName = fuzzsupport::ScratchPath("debu_zep.log");
  const std::string txtName = fuzzsupport::ScratchPath("debu_zep.txt");
  fuzzsupport::WriteScratchFile(logName, log);
  fuzzsupport::WriteScratchFile(txtName, Earlier);
  const int status = ConvertDebugLog(logName, txtName);
  const std::string listing = fuzzsupport::ReadScratchFile(txtName);
  if (readable) {
    FUZZ_CHECK(status == 0);
    CheckListing(listing, log, count);
  } else {
    FUZZ_CHECK(status == 1);
    FUZZ_CHECK(listing == Earlier);
  }
  // Nothing but the log and the listing in the directory: no half-written fresh name left.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(logName).parent_path())) {
    (void)entry;
    ++files;
  }
  FUZZ_CHECK(files == 2);
  return 0;
}
