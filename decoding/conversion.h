#pragma once
// Everything one conversion needs and produces, in one record that the program owns and hands to
// the engine by reference: the message, the open description database, the trace, where the lines
// and the warnings go, and the budget. The engine keeps nothing of its own between calls, so two
// records can be converted at the same time on two threads.
#include <cstdint>
#include <string_view>
#include <vector>

#include "decoding/decoded_items.h"
#include "decoding/description_database.h"
#include "decoding/trace_message.h"
#include "decoding/trace_reader.h"
#include "decoding/work_file_text.h"
#include "toolkit/short_string.h"

namespace decoding {

struct Conversion;

// Where the work-file lines of a conversion go: the work file zep.w##, standard output, a test.
class LineSink {
 public:
  // Once the start line has been recognised, before the message's first line: false when the
  // lines have nowhere to go (the sink has told why); the conversion then writes nothing.
  virtual bool StartMessage(Conversion& conversion) {
    (void)conversion;
    return true;
  }
  virtual void Line(std::string_view text) = 0;
  // After the message's last line.
  virtual void EndMessage() {}

 protected:
  ~LineSink() = default;
};

// Where the warnings go: the interactive program shows a window and waits for a key, batch
// decoding writes a line on standard error.
class WarningSink {
 public:
  virtual void Warning(int messageNumber, std::uint16_t code, const toolkit::ShortString& text) = 0;

 protected:
  ~WarningSink() = default;
};

// Every conversion runs in bounded time and memory whatever the descriptions hold: decoders
// charge their steps (a record read, an element decoded) and stop their walks once the budget is
// spent.
struct DecodeBudget {
  std::uint32_t linesWritten = 0;
  std::uint32_t stepsTaken = 0;
  bool cut = false;
};

// How DSS1 messages are read: as the work file has always shown them, or as the call control
// standards define them.
enum class Dss1Reading : std::uint8_t { Specified, Standard };

struct Conversion {
  TraceMessage message;
  DescriptionDatabase database;
  TraceSource trace;
  LineSink* lines = nullptr;        // none: the lines are dropped
  WarningSink* warnings = nullptr;  // none: the warnings are dropped
  ItemTree* items = nullptr;        // where the decoded items go; none: they are not collected
  ItemBuffer buffer = ItemBuffer::Data;   // the buffer being decoded
  DecodeBudget budget;
  Dss1Reading dss1 = Dss1Reading::Specified;
  WorkFileText text;   // the view that writes the lines
  std::vector<std::uint8_t> scratch;   // bytes a decoder reads only to check them
};

}  // namespace decoding
