#pragma once
// Reading one message out of the trace file: the start line, the data and userbuffer lines,
// and the hexadecimal values of a data line.
#include <cstdint>

#include "toolkit/short_string.h"

// The reader reads the trace file under this name (bound after every browser call, since the
// directory picker may have chosen another file).
void BindTraceFile(const ShortString& fileName);

// Reads the line at position (up to a CR, 255 bytes a piece, three-byte control sequences
// dropped) and moves position to the next line. Fails with warning 16 when the file cannot be
// opened; the line and position are then unchanged.
bool ReadTraceLine(std::int64_t& position, ShortString& line);

enum class StartLine { None, Header, Mbid, MbidWithData };

// Classifies the line at position and fills the header fields of gTraceMessage; position moves
// past the line.
StartLine RecognizeStartLine(std::int64_t& position, ShortString& line);

// The DATA lines (and an MBID message's continuation lines) after the start line. The line
// that ended them stays in line for CollectUserbufferLines.
void CollectDataLines(std::int64_t& position, ShortString& line);
void CollectUserbufferLines(std::int64_t& position, ShortString& line);

enum class ValueWidth { Byte, Word };

// Parses the values of one data line into gTraceMessage after deleting prefixLength + 4
// characters (none when that is 0 or less). A value that would not fit the 4096 bytes writes
// the size line to the work file instead.
void ParseDataLine(ShortString text, int prefixLength, ValueWidth defaultWidth);
