#pragma once
// What M in the trace browser does: the message at the cursor line is decoded into the work
// file and shown in a nested browser.
#include <cstdint>

#include "converter/description_database.h"

// The byte position is 64-bit, as the browser's positions are.
void ConvertMessage(std::int64_t cursorLinePos);

// With the database open: reads the message that starts at the cursor line and writes the
// work file. False, after a beep or a warning, when no work file was written.
bool DecodeMessageToWorkFile(std::int64_t cursorLinePos);

// Decodes the data buffer (IndexKind::Message) or the user buffer (IndexKind::Userbuffer) of
// a header-line message as its index entry says; sets the data count to 0.
void DecodeBuffer(IndexKind kind);

// The MODE file name prompt; false when it was left with Esc.
bool AskModeFileName();
