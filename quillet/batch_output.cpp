/*
 * Turns what a conversion reports into a run's output. The writer attached to a conversion
 * receives its lines and warnings: as text they go straight into the output's buffer, while for
 * JSON and SQLite the lines are gathered until the message is complete. Output either goes to the
 * standard handles and the database, or is held in memory and later replayed into another output
 * in its original order.
 */
#include "quillet/batch_output.h"

#include "quillet/batch_decoding.h"
#include "quillet/json_view.h"
#include "quillet/sqlite_output.h"

namespace {
constexpr std::size_t FlushSize = 1 << 16;
}  // namespace

StandardOutputs::StandardOutputs() {
  platform::FileOpenStandardHandle(output_, platform::StandardHandle::Output);
  // Nowhere to tell that the warnings could not be told.
  platform::FileOpenStandardHandle(error_, platform::StandardHandle::Error, platform::IoErrors::Returned);
}

StandardOutputs::~StandardOutputs() {
  // Text below the flush threshold is still in the buffer here, so it must go out before the
  // handle closes.
  Flush();
  platform::FileClose(output_);
  platform::FileClose(error_);
  platform::ClearIoResult();
}

void StandardOutputs::Flush() {
  if (text.empty()) return;
  platform::FileWriteText(output_, text);  // an error here is fatal in the platform
  text.clear();
}

void StandardOutputs::TextAdded() {
  if (text.size() >= FlushSize) Flush();
}

void StandardOutputs::Tell(std::string_view line) {
  Flush();  // what was converted before the warning comes before it
  platform::FileWriteText(error_, line);
}

void StandardOutputs::MessageConverted(std::int64_t line, const decoding::TraceMessage& message,
                                       decoding::ItemTree& items, std::vector<std::string>& lines) {
  if (database_) database_->Add(trace_, line, message, items, lines);  // a failure is told at the end
}

bool StandardOutputs::DatabaseFailed() const { return database_ && database_->Failed(); }

// Each held warning carries the length the text had when it was told. With 100 bytes of text and
// warnings at 40 and 100, bytes 0-39 go out, then the first warning, bytes 40-99, the second
// warning and an empty rest.
void HeldOutput::WriteTo(BatchOutput& output) {
  for (HeldMessage& m : messages_) output.MessageConverted(m.line, m.message, m.items, m.lines);
  messages_.clear();
  std::size_t from = 0;
  for (const auto& [at, line] : told_) {
    output.text.append(text, from, at - from);
    output.Tell(line);
    from = at;
  }
  output.text.append(text, from);
  output.TextAdded();
  text.clear();
  told_.clear();
}

void MessageWriter::Attach(decoding::Conversion& conversion) {
  conversion.lines = this;
  conversion.warnings = this;
  // Text output needs no item tree, so the conversion gets none.
  conversion.items = layout_.json || layout_.sqlite ? &items_ : nullptr;
}

void MessageWriter::Line(std::string_view text) {
  if (skipping_) return;
  if (layout_.json || layout_.sqlite) {
    messageLines_.emplace_back(text);
    return;
  }
  // The heading waits for the first line, so a message that yields no output leaves no heading
  // behind.
  EmitHeading();
  EmitText(text);
}

void MessageWriter::Warning(int messageNumber, std::uint16_t code, const toolkit::ShortString& text) {
  if (skipping_) return;
  Tell(WarningAsOneLine(messageNumber, code, text));
}

void MessageWriter::EmitText(std::string_view text) {
  std::string& out = output_->text;
  if (layout_.lf) {
    // For tools that read lines: the padding of the screen's columns would hide a line's end.
    const std::size_t end = text.find_last_not_of(" \t");
    // A line of blanks only finds no last character and becomes an empty line.
    out.append(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
    out += '\n';
  } else {
    out.append(text);
    out.append("\r\n");
  }
  output_->TextAdded();
}

void MessageWriter::EmitHeading() {
  if (pendingHeading_.empty()) return;
  EmitText(pendingHeading_);
  pendingHeading_.clear();
}

void MessageWriter::PrepareHeading() {
  if (layout_.json || layout_.sqlite) return;
  pendingHeading_ = (layout_.labelled ? "=== " + StandardErrorText(layout_.traceName) + " line " : std::string("=== line ")) +
                    std::to_string(currentLine_) + " ===";
}

void MessageWriter::MessageWritten(std::int64_t line, const decoding::TraceMessage& message) {
  // A message written without a single line still gets its heading.
  EmitHeading();
  ++converted_;
  if (layout_.sqlite) {
    output_->MessageConverted(line, message, items_, messageLines_);
    return;
  }
  if (!layout_.json) return;
  output_->text += MessageJson(line, message, items_, messageLines_, layout_.labelled ? &layout_.traceName : nullptr);
  output_->text += '\n';
  output_->TextAdded();
}

void MessageWriter::Tell(std::string_view text, bool withLine, bool warning) {
  std::string told = "quillet: " + StandardErrorText(layout_.traceName) + ":";
  if (withLine) told += std::to_string(currentLine_) + ":";
  // The line end is added after the cleaning, which would turn it into "?".
  told += " " + StandardErrorText(text) + "\n";
  output_->Tell(told);
  // A notice such as a line that starts no message is told without raising the exit status to a
  // warning.
  if (warning) warned_ = true;
}

void MessageWriter::ClearCounts() {
  warned_ = false;
  converted_ = 0;
}
