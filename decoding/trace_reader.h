#pragma once
// Reading one message out of the trace file: the start line, the data and userbuffer lines,
// and the hexadecimal values of a data line.
#include <cstdint>
#include <vector>

#include "platform/dos_files.h"
#include "toolkit/short_string.h"

namespace decoding {

struct Conversion;
struct HeldTrace;

// Where a held trace's bytes come from when they are not read by position from its file: a
// trace read in order as it arrives (standard input, a pipe), which cannot go back.
class HeldBytesSource {
 public:
  // Makes held.bytes (from held.start) hold position to position + count, or up to the end of
  // the trace with held.reachesEnd set; bytes before position may be dropped.
  virtual void Cover(HeldTrace& held, std::int64_t position, std::size_t count) = 0;

 protected:
  ~HeldBytesSource() = default;
};

// The trace held open for batch decoding, and a window of its bytes.
struct HeldTrace {
  bool open = false;
  platform::DosFile file;
  HeldBytesSource* source = nullptr;  // none: the window is read from the file, or is all there is
  std::vector<char> bytes;
  std::int64_t start = 0;     // file offset of bytes[0]
  bool reachesEnd = false;    // the window ends where the file ends
  std::int64_t length = 0;    // what the file held when it was taken
  bool becameShorter = false;
};

// The trace a conversion reads: its name (set anew after every browser call, since the
// directory picker may have chosen another file) and, in batch decoding, the file held open.
struct TraceSource {
  toolkit::ShortString fileName;
  HeldTrace held;
  // Only where messages start and end is wanted, and what their start lines say: the values of
  // the data lines are not parsed.
  bool linesOnly = false;
};

// Reads the line at position and moves position to the next line. A line ends where the
// browser's line index ends it (CR LF, LF CR, CR CR, a lone CR or LF) and is read in pieces of
// 255 bytes; three-byte control sequences are dropped. Fails with warning 16 when the file
// cannot be opened; the line and position are then unchanged.
bool ReadTraceLine(Conversion& conversion, std::int64_t& position, toolkit::ShortString& line);

// The interactive program opens the trace for every line it reads, so that it always reads the
// file as it is now. Batch decoding holds it open instead and reads it through a buffer: the
// lines read are the same as long as the file does not change. False (the I/O result left)
// when the bound file cannot be opened. length is what the file held when its lines were
// counted (without it, its size now).
bool HoldTraceFileOpen(TraceSource& trace, std::int64_t length = -1);
// Holds bytes read elsewhere instead of a file: from source as it fills them, or (no source)
// exactly bytes, at offset start of the trace, which is all that is read. length as above; 0
// when there is nothing to compare with.
void HoldTraceBytes(TraceSource& trace, std::int64_t length, HeldBytesSource* source);
void HoldTraceBytes(TraceSource& trace, std::int64_t start, std::vector<char>&& bytes);
void ReleaseTraceFile(TraceSource& trace);
// True once a read of the held trace found fewer bytes than it held: it was cut while read.
bool HeldTraceBecameShorter(const TraceSource& trace);

enum class StartLine { None, Header, Mbid, MbidWithData };

// Classifies the line at position and fills the header fields of the conversion's message;
// position moves past the line.
StartLine RecognizeStartLine(Conversion& conversion, std::int64_t& position, toolkit::ShortString& line);

// The DATA lines (and an MBID message's continuation lines) after the start line. The line
// that ended them stays in line for CollectUserbufferLines. Both return the position of the
// first line they did not take into the message; lineStart is where line starts (what
// CollectDataLines returned), the answer when no user buffer line follows.
std::int64_t CollectDataLines(Conversion& conversion, std::int64_t& position, toolkit::ShortString& line);
std::int64_t CollectUserbufferLines(Conversion& conversion, std::int64_t& position, toolkit::ShortString& line,
                                    std::int64_t lineStart = 0);

enum class ValueWidth { Byte, Word };

// Parses the values of one data line into the conversion's message after deleting prefixLength + 4
// characters (none when that is 0 or less). A value that would not fit the 4096 bytes writes
// the size line to the work file instead.
void ParseDataLine(Conversion& conversion, toolkit::ShortString text, int prefixLength, ValueWidth defaultWidth);

}  // namespace decoding
