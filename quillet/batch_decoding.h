#pragma once
// quillet --decode: messages of a trace converted without a terminal, their work-file text (or
// their JSON objects) on standard output and the warnings on standard error.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillet/configuration.h"
#include "quillet/message_filter.h"
#include "toolkit/short_string.h"

enum class OutputFormat {
  Text,   // the work-file text, as zep.w## holds it
  Json,   // JSON Lines: one object per message (docs/decode.schema.json)
  Sqlite, // rows of an SQLite database, the file named by output (docs/sqlite.md)
};

struct BatchRequest {
  std::vector<std::string> traces;  // in the order given; with more than one, each message names its trace
  std::int64_t line = 0;       // the message whose start line is this line; 0: every message
  bool sourceLine = false;     // line is counted as grep -n counts (every LF ends one), not as the browser does
  std::string configFile;      // empty: QUILLET.CFG where the interactive program looks for it
  OutputFormat format = OutputFormat::Text;
  std::string output;          // sqlite: the database file, added to or made
  Dss1Choice dss1 = Dss1Choice::Configured;
  bool lf = false;             // text: lines end LF, without their trailing blanks
  MessageFilter filter;        // the messages converted, of those the line or --all names
  int threads = 0;             // --all: the threads that convert at once; 0: every processor the program may use
};

// The trace name that reads the trace from standard input, which also names it in the output.
constexpr std::string_view StandardInputName = "-";

// The exit statuses of a run; a bad command line is 2, and a fatal I/O error ends the program
// with its number.
constexpr int BatchClean = 0;
constexpr int BatchWarned = 1;     // a warning was told (whether or not messages were converted)
constexpr int BatchNoMessage = 3;  // no warning, and no message converted: none matched or the line starts none

// Every trace in turn; a trace that cannot be read is told and the others still run. The
// status is the worst of the traces': a warning over no message over clean.
int DecodeInBatch(const BatchRequest& request);

// The one line on standard error for a warning window: the lines the window shows, each
// trimmed, joined by one blank.
std::string WarningAsOneLine(int messageNumber, std::uint16_t code, const toolkit::ShortString& text);

// Text as standard error gets it: no byte a terminal would take for a control (C0, DEL, C1 as
// the terminal's character set has them) is passed on; each becomes "?".
std::string StandardErrorText(std::string_view text);
