#pragma once
// What M in the trace browser does: the message at the cursor line is decoded into the work
// file and shown in a nested browser.
#include <cstdint>

#include "decoding/conversion.h"
#include "quillet/configuration.h"
#include "quillet/message_starts.h"
#include "quillet/warning_window.h"
#include "quillet/work_file.h"

// The interactive program's run: its configuration, and the one conversion record that every M
// fills anew, with the work file for its lines and the window for its warnings.
struct InteractiveRun {
  InteractiveRun() {
    conversion.lines = &workFile;
    conversion.warnings = &warnings;
  }
  InteractiveRun(const InteractiveRun&) = delete;
  InteractiveRun& operator=(const InteractiveRun&) = delete;

  Configuration configuration;
  Dss1Choice dss1 = Dss1Choice::Configured;
  WindowWarnings warnings;
  WorkFile workFile;
  decoding::Conversion conversion;
  TraceMessageStarts messageStarts;  // for N and B, in both browsers
};

// The byte position is 64-bit, as the browser's positions are. N and B in the work file's browser
// convert the next or the previous message in its place; the answer is where the message shown
// last starts (cursorLinePos when no other was shown).
std::int64_t ConvertMessage(InteractiveRun& run, std::int64_t cursorLinePos);

// The conversion into the work file, with the database open; a line that starts no message
// beeps. False when no work file was written.
bool DecodeMessageToWorkFile(InteractiveRun& run, std::int64_t cursorLinePos);

// The MODE file name prompt; false when it was left with Esc. The name typed is kept for the run.
bool AskModeFileName(Configuration& configuration);
