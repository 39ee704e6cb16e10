#pragma once
// What quillet --decode writes for the messages it converts: each message's work-file text
// (after a heading line with --all) or its JSON object on standard output, and each warning as
// one line on standard error, after the text written before it. It goes straight to the
// program's handles, or is held for a batch of messages converted on a thread of their own and
// written later, in trace order, as the same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/conversion.h"
#include "decoding/decoded_items.h"
#include "platform/dos_files.h"

class SqliteOutput;

// Where the text and the told lines go.
class BatchOutput {
 public:
  std::string text;  // standard output's bytes not yet written
  // After text grew by a line or an object.
  virtual void TextAdded() {}
  // A whole line for standard error (its line end included), after the text before it.
  virtual void Tell(std::string_view line) = 0;
  // sqlite: a converted message with its items and work-file lines, in trace order. The items
  // and lines may be taken: the writer fills them anew for the next message.
  virtual void MessageConverted(std::int64_t line, const decoding::TraceMessage& message, decoding::ItemTree& items,
                                std::vector<std::string>& lines) = 0;

 protected:
  ~BatchOutput() = default;
};

// The program's standard output and standard error.
class StandardOutputs final : public BatchOutput {
 public:
  StandardOutputs();
  ~StandardOutputs();
  StandardOutputs(const StandardOutputs&) = delete;
  StandardOutputs& operator=(const StandardOutputs&) = delete;
  void TextAdded() override;
  void Tell(std::string_view line) override;
  void MessageConverted(std::int64_t line, const decoding::TraceMessage& message, decoding::ItemTree& items,
                        std::vector<std::string>& lines) override;
  void Flush();
  // sqlite: the messages go into the database as rows of the trace at that place in the run.
  void SetDatabase(SqliteOutput* database, std::size_t trace) {
    database_ = database;
    trace_ = trace;
  }
  bool DatabaseFailed() const;

 private:
  platform::DosFile output_;
  platform::DosFile error_;
  SqliteOutput* database_ = nullptr;
  std::size_t trace_ = 0;
};

// Held until the messages before it are written.
class HeldOutput final : public BatchOutput {
 public:
  void Tell(std::string_view line) override { told_.emplace_back(text.size(), std::string(line)); }
  void MessageConverted(std::int64_t line, const decoding::TraceMessage& message, decoding::ItemTree& items,
                        std::vector<std::string>& lines) override {
    messages_.push_back(HeldMessage{line, message, std::move(items), std::move(lines)});
  }
  // Everything held, in its order, then nothing is held.
  void WriteTo(BatchOutput& output);

 private:
  struct HeldMessage {
    std::int64_t line;
    decoding::TraceMessage message;
    decoding::ItemTree items;
    std::vector<std::string> lines;
  };
  std::vector<std::pair<std::size_t, std::string>> told_;  // where in text each line was told
  std::vector<HeldMessage> messages_;
};

struct MessageLayout {
  std::string traceName;     // as given, to name it in the warnings
  bool labelled = false;     // one of several traces: each message names it
  bool json = false;
  bool lf = false;
  bool sqlite = false;       // the messages go to a database, not to standard output           // text: lines end LF, without their trailing blanks
};

// The sinks of one conversion record: its lines and warnings, as the layout says, into an output.
class MessageWriter : public decoding::LineSink, public decoding::WarningSink {
 public:
  MessageWriter(const MessageLayout& layout, BatchOutput& output) : layout_(layout), output_(&output) {}
  // The conversion's lines, warnings and (in JSON) items come here.
  void Attach(decoding::Conversion& conversion);
  void SetOutput(BatchOutput& output) { output_ = &output; }

  bool StartMessage(decoding::Conversion&) override {
    messageLines_.clear();
    return true;
  }
  void Line(std::string_view text) override;
  void Warning(int messageNumber, std::uint16_t code, const toolkit::ShortString& text) override;

  // The line of the message being converted, which the warnings name.
  void SetLine(std::int64_t line) { currentLine_ = line; }
  std::int64_t CurrentLine() const { return currentLine_; }
  // --all: the line naming the message goes before its first line, if it has one.
  void PrepareHeading();
  void DropHeading() { pendingHeading_.clear(); }
  // After a message was written: its heading if no line wrote it, and in JSON its object.
  void MessageWritten(std::int64_t line, const decoding::TraceMessage& message);
  // "quillet: TRACE:LINE: text", or without the line when the text is about the whole trace.
  void Tell(std::string_view text, bool withLine = true, bool warning = true);
  // Reading past a message the filter leaves out: it writes and tells nothing.
  void SetSkipping(bool skipping) { skipping_ = skipping; }

  bool Warned() const { return warned_; }
  void SetWarned() { warned_ = true; }
  std::int64_t Converted() const { return converted_; }
  void ClearCounts();

 private:
  void EmitText(std::string_view text);
  void EmitHeading();

  MessageLayout layout_;
  BatchOutput* output_;
  std::int64_t currentLine_ = 0;
  bool warned_ = false;
  std::int64_t converted_ = 0;
  std::string pendingHeading_;
  bool skipping_ = false;
  decoding::ItemTree items_;               // JSON: the items of the message being converted
  std::vector<std::string> messageLines_;  // JSON: its work-file lines
};
