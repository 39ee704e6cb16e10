#pragma once
// One message of the trace decoded into work-file lines: its start line recognised, its data and
// user buffer lines read, each buffer decoded as the description database says.
#include <cstdint>

#include "decoding/conversion.h"
#include "decoding/description_database.h"

namespace decoding {

enum class MessageOutcome {
  NoMessage,    // the line starts no message
  NotWritten,   // the line sink could not take the lines (it told why), nothing was written
  Written,
};

// With the database open: reads the message that starts at linePos and decodes it into the
// conversion's line sink. Every conversion starts from the same state, whether the database was
// opened for it alone or has stayed open since an earlier one. messageEnd, when given, receives
// the position of the first line after the message's own lines.
MessageOutcome DecodeMessageAt(Conversion& conversion, std::int64_t linePos, std::int64_t* messageEnd = nullptr);

// Where the lines of the message that starts at linePos end, as DecodeMessageAt takes them, found
// without the database and without writing a line; -1 when the line starts no message.
std::int64_t MessageLinesEnd(Conversion& conversion, std::int64_t linePos);

// Decodes the data buffer (IndexKind::Message) or the user buffer (IndexKind::Userbuffer) of
// a header-line message as its index entry says; sets the data count to 0.
void DecodeBuffer(Conversion& conversion, IndexKind kind);

}  // namespace decoding
