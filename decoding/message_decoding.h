#pragma once
// What M in the trace browser does: the message at the cursor line is decoded into the work
// file and shown in a nested browser.
#include <cstdint>

#include "decoding/description_database.h"

// The byte position is 64-bit, as the browser's positions are.
void ConvertMessage(std::int64_t cursorLinePos);

enum class MessageOutcome {
  NoMessage,    // the line starts no message
  NotWritten,   // a warning was shown, nothing was written
  Written,
};

// Where the work-file lines of a conversion go: the file zep.w## (and the line sink, when one
// is set), or only the line sink (batch decoding writes no file).
enum class WorkLines { ToWorkFile, ToSinkOnly };

// With the database open: reads the message that starts at linePos and decodes it into work
// file lines. Every conversion starts from the same state, whether the database was opened for
// it alone or has stayed open since an earlier one. messageEnd, when given, receives the
// position of the first line after the message's own lines.
MessageOutcome DecodeMessageAt(std::int64_t linePos, WorkLines to, std::int64_t* messageEnd = nullptr);

// The interactive conversion: DecodeMessageAt into the work file; a line that starts no
// message beeps. False when no work file was written.
bool DecodeMessageToWorkFile(std::int64_t cursorLinePos);

// Decodes the data buffer (IndexKind::Message) or the user buffer (IndexKind::Userbuffer) of
// a header-line message as its index entry says; sets the data count to 0.
void DecodeBuffer(IndexKind kind);

// The MODE file name prompt; false when it was left with Esc.
bool AskModeFileName();
