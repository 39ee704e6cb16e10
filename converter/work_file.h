#pragma once
// The work file "zep.w##": every line a conversion produces goes through WriteWorkLine.
#include <string>
#include <string_view>

#include "toolkit/short_string.h"

constexpr std::string_view WorkFileName = "zep.w##";

// Creates the work file empty (replacing an earlier one) and opens it; a link or anything but a
// plain file at its name is refused, not written through. On failure returns false and leaves
// the I/O code in ioCode.
bool CreateWorkFile(int& ioCode);
bool WorkFileOpen();
// Appends text and CR LF. A write error ends the program (fatal I/O error).
void WriteWorkLine(const ShortString& text);
void CloseWorkFile();

// Lines are also handed to this sink when one is set (batch decoding, tests); with a sink set
// and no file open, lines go to the sink alone.
using WorkLineSink = void (*)(std::string_view line);
void SetWorkLineSink(WorkLineSink sink);

// Every conversion runs in bounded time and memory whatever the descriptions hold: decoders
// charge their steps (a record read, an element decoded) and stop their walks once the budget
// is spent. Spending it writes one last line saying the output was cut; later lines are dropped.
void ResetConversionBudget();       // at the start of each conversion
void ChargeDecodeStep();            // one unit of decoding work
bool ConversionCut();               // true once the line or step budget is spent
// What that last line says, between three stars on either side.
constexpr std::string_view ConversionCutReason =
    "Output cut: the descriptions lead to more lines than any message holds";
