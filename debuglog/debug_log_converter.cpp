/*
 * Converts a binary log into a text listing. ConvertDebugLog loads a two-byte count, that many
 * data bytes and a fixed-size direction bitmap into memory, and closes the log before WriteListing
 * creates the output. WriteListing pairs data byte i with bitmap bit i and lets DebugLogLine
 * format the pair. Trouble with the log is told on stdout and gives status 1; trouble with the
 * listing goes to stderr and gives the I/O code where it fits an exit status.
 */
#include "debuglog/debug_log_converter.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/io_result.h"
#include "platform/memory_blocks.h"
#include "platform/replace_files.h"
#include "toolkit/text_conversions.h"

namespace {

// One bit for each data byte: the largest 16-bit count, 65535, reaches no further than bitmap byte
// 8191, so the index needs no check.
constexpr std::size_t BitmapBytes = 16384;
constexpr std::size_t TxColumnIndent = 40;
constexpr int FailureStatus = 1;

// An I/O code is the exit status, as after any fatal I/O error; anything else becomes 1.
int StatusOf(int code) { return code > 0 && code < 256 ? code : FailureStatus; }

// Indexed by byte values 0 to 32. Two-letter names carry a trailing blank so that the decimal
// column stays aligned.
constexpr std::array<const char*, 33> ControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS ", "HT ", "LF ",
    "VT ", "FF ", "CR ", "SO ", "SI ", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM ", "SUB", "ESC", "FS ", "GS ", "RS ", "US ", "SP ",
};

void Say(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Complain(const std::string& fileName, const char* what, const platform::FileReplacement& listing, int code) {
  std::fprintf(stderr, "debuglog: %s %s: %s (I/O error %d)\n", what, fileName.c_str(),
               platform::ReplaceFailureText(listing, code).c_str(), code);
}

// The memory block for the data bytes; released on every way out.
struct DataBlock {
  std::uint8_t* bytes = nullptr;
  // The size is asked for in 16-byte units, with one added so that a remainder fits: 17 bytes ask
  // for 2 units, and 0 bytes still ask for 1, so an empty log is not mistaken for a lack of
  // memory.
  explicit DataBlock(std::uint16_t count)
      : bytes(static_cast<std::uint8_t*>(platform::DosAllocate(count / 16u + 1u))) {}
  ~DataBlock() {
    if (bytes) platform::DosFree(bytes);
  }
  // A copy would free the same block a second time.
  DataBlock(const DataBlock&) = delete;
  DataBlock& operator=(const DataBlock&) = delete;
};

struct LogContents {
  std::uint16_t count = 0;
  std::array<std::uint8_t, BitmapBytes> bitmap{};
};

// A read that succeeds but delivers fewer bytes counts as a failure; this is how a truncated log
// is noticed.
bool ReadExactly(platform::DosFile& file, void* buffer, std::size_t count) {
  std::size_t got = 0;
  return platform::FileBlockRead(file, buffer, count, got) && got == count;
}

// A short write is a full disk.
bool WriteListingLine(platform::DosFile& file, const toolkit::ShortString& text, int& code) {
  if (platform::FileWriteLine(file, text.view())) return true;
  code = platform::IoResult();
  return false;
}

// Once BeginReplace has succeeded, the replacement is ended either by FinishReplace or, after a
// failure, by AbandonReplace.
int WriteListing(const std::string& txtName, const LogContents& log, const std::uint8_t* data) {
  platform::FileReplacement listing;
  platform::DosFile out;
  if (!platform::BeginReplace(listing, out, txtName)) {
    int code = platform::IoResult();
    Complain(txtName, "cannot create", listing, code);
    return StatusOf(code);
  }

  int code = platform::IoOk;
  bool ok = WriteListingLine(out, toolkit::ShortString("RX" + std::string(37, ' ') + "TX"), code) &&
            WriteListingLine(out, toolkit::ShortString(std::string(62, '=')), code);
  for (std::size_t i = 0; ok && i < log.count; ++i) {
    // The lowest bit comes first: data byte 10 has its direction in bit 2 of bitmap byte 1.
    bool sent = (log.bitmap[i / 8] >> (i % 8)) & 1u;
    ok = WriteListingLine(out, DebugLogLine(data[i], sent), code);
  }
  if (ok && !platform::FinishReplace(listing, out)) {
    ok = false;
    code = platform::IoResult();
  }
  if (!ok) {
    // The code was saved at the failure, so the exit status does not depend on what the cleanup
    // does to the I/O result.
    platform::AbandonReplace(listing, out);
    Complain(txtName, "cannot write", listing, code);
    return StatusOf(code);
  }
  return 0;
}

}  // namespace

toolkit::ShortString ByteName(std::uint8_t value) {
  if (value == 127 || value == 255) return "DEL";
  // Values 128 to 160 share the names of 0 to 32: 141 becomes 13 and reads "CR ". Other values
  // from 33 up appear as the character itself, padded to three places.
  std::uint8_t base = (value >= 128 && value <= 160) ? static_cast<std::uint8_t>(value - 128) : value;
  if (base < ControlNames.size()) return ControlNames[base];
  toolkit::ShortString name;
  name.Append(static_cast<char>(value));
  name.Append("  ");
  return name;
}

toolkit::ShortString DebugLogLine(std::uint8_t value, bool sent) {
  toolkit::ShortString line(sent ? std::string(TxColumnIndent, ' ') : std::string());
  line.Append(toolkit::ByteToHex2(value).view());
  line.Append("  ");
  line.Append(ByteName(value).view());
  line.Append("  ");
  line.Append(toolkit::ByteToDecimal3(value).view());
  return line;
}

int ConvertDebugLog(const std::string& logName, const std::string& txtName) {
  platform::DosFile in;
  if (!platform::FileOpenRead(in, logName)) {
    platform::ClearIoResult();
    std::string shown = logName == DefaultLogName ? "DEBU_ZEP.LOG" : logName;
    Say("Input file " + shown + " not found.");
    return FailureStatus;
  }

  LogContents log;
  std::array<std::uint8_t, 2> countBytes{};
  if (!ReadExactly(in, countBytes.data(), countBytes.size())) {
    platform::FileClose(in);
    Say("Size or info in debug buffer is NOK.");
    return FailureStatus;
  }
  // The low byte comes first: 34h 12h gives 1234h, or 4660 data bytes.
  log.count = static_cast<std::uint16_t>(countBytes[0] | countBytes[1] << 8);

  DataBlock data(log.count);
  if (!data.bytes) {
    Say("Not enough memory.");
    platform::FileClose(in);
    return FailureStatus;
  }
  // The bitmap directly follows the data bytes and must be there in full, even for a log of one
  // byte.
  if (!ReadExactly(in, data.bytes, log.count) || !ReadExactly(in, log.bitmap.data(), BitmapBytes)) {
    Say("Size or info in debug buffer is NOK.");
    platform::FileClose(in);
    return FailureStatus;
  }
  platform::FileClose(in);
  platform::ClearIoResult();

  return WriteListing(txtName, log, data.bytes);
}
