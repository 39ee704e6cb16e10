#include "decoding/trace_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "decoding/conversion.h"
#include "decoding/decode_budget.h"
#include "decoding/warnings.h"
#include "platform/dos_files.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

constexpr std::size_t HeldWindow = 1 << 16;

constexpr std::size_t ReadSize = 513;
constexpr std::size_t MaxPiece = 255;
constexpr int CollectLimit = 99;
constexpr std::string_view SizeLimitLine =
    "------------------# data size to long i.e. more then 2K bytes #-----------------";

constexpr char CR = '\r';
constexpr char LF = '\n';

bool IsLineEnd(char c) { return c == CR || c == LF; }

// The bytes of the line end at bytes[at], as the browser's line index takes them: CR LF, LF CR
// and CR CR are one line end, a lone CR or LF is one; LF LF is two, the second ending an empty
// line.
std::size_t LineEndLength(const char* bytes, std::size_t at, std::size_t got) {
  if (at + 1 >= got || !IsLineEnd(bytes[at + 1])) return 1;
  return bytes[at] == LF && bytes[at + 1] == LF ? 1 : 2;
}

bool StartsWith(const toolkit::ShortString& text, std::string_view prefix) {
  return text.view().substr(0, prefix.size()) == prefix;
}

// Columns first..last of the line as read, 1-based; beyond its end they read short or empty.
toolkit::ShortString Columns(const toolkit::ShortString& line, std::size_t first, std::size_t last) {
  return line.Copy(first, last - first + 1);
}

void StoreByte(Conversion& c, std::uint8_t value, bool valid) {
  TraceMessage& m = c.message;
  if (m.DataCount + 1u > DataBufferSize) {
    ShowNote(c, SizeLimitLine);
    return;
  }
  if (valid) m.Data[m.DataCount] = value;
  ++m.DataCount;
}

void StoreWord(Conversion& c, std::uint16_t value, bool valid) {
  TraceMessage& m = c.message;
  if (m.DataCount + 2u > DataBufferSize) {
    ShowNote(c, SizeLimitLine);
    return;
  }
  if (valid) {
    m.Data[m.DataCount] = static_cast<std::uint8_t>(value & 0xFF);
    m.Data[m.DataCount + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  m.DataCount = static_cast<std::uint16_t>(m.DataCount + 2);
}

// The MBID number in columns 6 to 9 of the trimmed line.
bool MbidNumberOf(TraceMessage& m, const toolkit::ShortString& line) {
  return toolkit::ParseHexOrDecimal(Columns(line, 6, 9), m.MbidNumber);
}

}  // namespace

bool HoldTraceFileOpen(TraceSource& trace, std::int64_t length) {
  ReleaseTraceFile(trace);
  HeldTrace& held = trace.held;
  if (!platform::FileOpenRead(held.file, trace.fileName.view())) return false;
  held.open = true;
  held.length = length >= 0 ? length : platform::FileSize(held.file);
  return true;
}

bool HeldTraceBecameShorter(const TraceSource& trace) { return trace.held.becameShorter; }

void HoldTraceBytes(TraceSource& trace, std::int64_t length, HeldBytesSource* source) {
  ReleaseTraceFile(trace);
  trace.held.open = true;
  trace.held.length = length;
  trace.held.source = source;
}

void HoldTraceBytes(TraceSource& trace, std::int64_t start, std::vector<char>&& bytes) {
  ReleaseTraceFile(trace);
  HeldTrace& held = trace.held;
  held.open = true;
  held.bytes = std::move(bytes);
  held.start = start;
  held.reachesEnd = true;
}

void ReleaseTraceFile(TraceSource& trace) {
  if (platform::FileIsOpen(trace.held.file)) platform::FileClose(trace.held.file);
  platform::ClearIoResult();
  trace.held = HeldTrace();
}

namespace {

// What one read of ReadSize bytes at position gives, in the window itself; the window moves
// to position when it does not hold them all. got receives how many there are.
const char* ReadHeld(HeldTrace& held, std::int64_t position, std::size_t& got) {
  const auto windowEnd = held.start + static_cast<std::int64_t>(held.bytes.size());
  const bool inside = position >= held.start && position <= windowEnd &&
                      (held.reachesEnd || position + static_cast<std::int64_t>(ReadSize) <= windowEnd);
  if (!inside && held.source) {
    held.source->Cover(held, position, ReadSize);
  } else if (!inside && platform::FileIsOpen(held.file)) {
    held.bytes.resize(HeldWindow);
    std::size_t read = 0;
    platform::FileSeek(held.file, position);
    platform::FileBlockRead(held.file, held.bytes.data(), held.bytes.size(), read);
    held.bytes.resize(read);
    held.start = position;
    held.reachesEnd = read < HeldWindow;
  }
  // Bytes held alone have nothing before or after them.
  const std::int64_t end = held.start + static_cast<std::int64_t>(held.bytes.size());
  got = position < held.start || position > end ? 0 : std::min<std::size_t>(ReadSize, static_cast<std::size_t>(end - position));
  // Fewer bytes than the file held there: this line may have lost its end.
  if (static_cast<std::int64_t>(got) < std::clamp<std::int64_t>(held.length - position, 0, ReadSize))
    held.becameShorter = true;
  return got == 0 ? nullptr : held.bytes.data() + (position - held.start);
}

}  // namespace

bool ReadTraceLine(Conversion& c, std::int64_t& position, toolkit::ShortString& line) {
  // Positioning and reading errors on the open file end the program.
  char read[ReadSize];
  const char* bytes = read;
  std::size_t got = 0;
  if (c.trace.held.open) {
    bytes = ReadHeld(c.trace.held, position, got);
  } else {
    platform::DosFile file;
    if (!platform::FileOpenRead(file, c.trace.fileName.view())) {
      platform::ClearIoResult();
      Warn(c, WarnPlainError, 0, "Unable to open file");
      return false;
    }
    platform::FileSeek(file, position);
    platform::FileBlockRead(file, read, sizeof read, got);
    platform::FileClose(file);
    platform::ClearIoResult();
  }

  line.length = 0;
  std::size_t scanned = 0;
  const std::size_t last = std::min(got, MaxPiece);
  while (scanned < last && !IsLineEnd(bytes[scanned])) {
    // The characters up to the next control byte or line end, at once.
    std::size_t run = scanned;
    while (run < last && static_cast<std::uint8_t>(bytes[run]) >= 0x08 && !IsLineEnd(bytes[run])) ++run;
    if (run > scanned) {
      line.Append(std::string_view(bytes + scanned, run - scanned));
      scanned = run;
      continue;
    }
    // A control sequence such as a colour code, NUL and two digits; a line end in it still
    // ends the line, as the browser shows it.
    ++scanned;
    for (int k = 0; k < 2 && scanned < got && !IsLineEnd(bytes[scanned]); ++k) ++scanned;
  }
  // A line of exactly 255 bytes ends with its own line end, not with an empty line after it.
  if (scanned < got && IsLineEnd(bytes[scanned])) scanned += LineEndLength(bytes, scanned, got);
  position += static_cast<std::int64_t>(scanned);
  return true;
}

StartLine RecognizeStartLine(Conversion& c, std::int64_t& position, toolkit::ShortString& line) {
  TraceMessage& m = c.message;
  m.MessageNumber = 0;
  m.Identity = toolkit::ShortString();
  m.MbidNumber = 0;
  m.MbidData = false;
  m.LengthByte = 0;
  m.Path.clear();
  if (!ReadTraceLine(c, position, line)) line = toolkit::ShortString();

  toolkit::ShortString number = Columns(line, 1, 5);
  toolkit::TrimSpaces(number);
  std::uint16_t value = 0;
  if (!number.empty() && toolkit::ParseDecimalOrHex(number, value)) {
    m.MessageNumber = value;
    m.Identity = Columns(line, 1, 16);
    toolkit::TrimSpaces(m.Identity);
    const std::uint16_t lengthByte = toolkit::HexToWord(toolkit::ShortString("00") + Columns(line, 37, 38).view());
    const toolkit::ShortString path = Columns(line, 47, 50);
    m.LengthByte = lengthByte;
    m.Path = path.str();
    toolkit::ShortString bufferSize = Columns(line, 62, 65);
    if (bufferSize.view() != "....") {
      m.HeaderLength = static_cast<std::int16_t>(lengthByte - 8);
      m.UserbufferSize = toolkit::HexToWord(bufferSize);
    } else {
      m.UserbufferSize = 0;
      m.HeaderLength = static_cast<std::int16_t>(path.view() != "...." ? lengthByte - 2 : lengthByte);
    }
    return StartLine::Header;
  }

  toolkit::TrimSpaces(line);
  if (StartsWith(line, "MBID_")) return MbidNumberOf(m, line) ? StartLine::Mbid : StartLine::None;
  if (StartsWith(line, "MBID")) {
    if (!MbidNumberOf(m, line)) return StartLine::None;
    m.MbidData = true;
    ParseDataLine(c, line, 8, ValueWidth::Word);
    return StartLine::MbidWithData;
  }
  return StartLine::None;
}

std::int64_t CollectDataLines(Conversion& c, std::int64_t& position, toolkit::ShortString& line) {
  for (int taken = 0; taken < CollectLimit; ++taken) {
    const std::int64_t lineStart = position;
    if (!ReadTraceLine(c, position, line)) return position;
    toolkit::TrimSpaces(line);
    if (StartsWith(line, "DATA = ")) {
      ParseDataLine(c, line, 2, ValueWidth::Byte);
    } else if (StartsWith(line, "DATA ")) {
      ParseDataLine(c, line, 0, ValueWidth::Word);
    } else {
      std::uint16_t ignored = 0;
      if (!c.message.MbidData || !toolkit::ParseHexOrDecimal(line.Copy(1, 4), ignored)) return lineStart;
      ParseDataLine(c, line, -4, ValueWidth::Word);
    }
  }
  return position;
}

std::int64_t CollectUserbufferLines(Conversion& c, std::int64_t& position, toolkit::ShortString& line, std::int64_t lineStart) {
  c.message.DataCount = 0;
  for (int taken = 0; taken < CollectLimit; ++taken) {
    toolkit::TrimSpaces(line);
    if (StartsWith(line, "UBUF = ")) {
      ParseDataLine(c, line, 2, ValueWidth::Byte);
    } else if (StartsWith(line, "UBUF ")) {
      ParseDataLine(c, line, 0, ValueWidth::Word);
    } else {
      return lineStart;
    }
    lineStart = position;
    if (!ReadTraceLine(c, position, line)) return position;
  }
  return lineStart;
}

void ParseDataLine(Conversion& c, toolkit::ShortString text, int prefixLength, ValueWidth defaultWidth) {
  if (c.trace.linesOnly) return;
  if (prefixLength + 4 > 0) text.Delete(1, static_cast<std::size_t>(prefixLength + 4));
  toolkit::TrimSpaces(text);
  ValueWidth width = defaultWidth;
  if (text.size() >= 4) {
    const bool thirdBlank = text.At(3) == ' ', fourthBlank = text.At(4) == ' ';
    if (thirdBlank && fourthBlank) width = ValueWidth::Byte;
    else if (!thirdBlank && !fourthBlank) width = ValueWidth::Word;
  }
  const std::size_t length = text.size();
  if (width == ValueWidth::Byte) {
    for (std::size_t p = 1; p + 1 <= length; p += 3) {
      toolkit::ShortString group = toolkit::ShortString("00") + text.Copy(p, 2).view();
      const bool valid = toolkit::CheckHex4(group);
      StoreByte(c, static_cast<std::uint8_t>(valid ? toolkit::HexToWord(group) : 0), valid);
    }
  } else {
    for (std::size_t p = 1; p + 3 <= length; p += 5) {
      toolkit::ShortString group = text.Copy(p, 4);
      if (group.At(1) == 'X' && group.At(2) == 'X') group.At(1) = group.At(2) = '0';
      const bool valid = toolkit::CheckHex4(group);
      StoreWord(c, valid ? toolkit::HexToWord(group) : 0, valid);
    }
  }
}

}  // namespace decoding
