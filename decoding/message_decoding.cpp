#include "decoding/message_decoding.h"

#include <algorithm>

#include "browser/browse_file.h"
#include "quillet/configuration.h"
#include "decoding/description_reads.h"
#include "decoding/dss1_decoder.h"
#include "decoding/mbid_decoder.h"
#include "decoding/mode_decoder.h"
#include "decoding/trace_message.h"
#include "decoding/trace_reader.h"
#include "decoding/warnings.h"
#include "quillet/work_file.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "toolkit/line_editor.h"
#include "toolkit/text_conversions.h"
#include "toolkit/window_stack.h"

namespace {

constexpr std::uint16_t NoDescription = 0xFFFF;
constexpr std::uint16_t MbidChain = 0xFFFE;
constexpr std::uint16_t Dss1 = 0xFFFD;
constexpr std::uint16_t NotShown = 0xFFFC;
constexpr std::uint16_t NotShownToo = 0xFFFB;

constexpr std::size_t WordsPerDumpLine = 8;
constexpr std::uint8_t KeyEnter = 13, KeyEsc = 27;

std::string_view DumpHead(IndexKind kind) {
  return kind == IndexKind::Message ? "         DATA = " : "         UBUF = ";
}

std::string_view ReadErrorText(IndexKind kind) {
  return kind == IndexKind::Message ? "Unable to read in the msg index file"
                                    : "Unable to read in the userbuffer index file";
}

// The length the mode decoder is given. A header shorter than its own fields wraps to a length
// past any data, so the data count ends the message.
std::uint16_t ModeLength(IndexKind kind) {
  const TraceMessage& m = gTraceMessage;
  if (kind == IndexKind::Userbuffer) return m.UserbufferSize;
  return static_cast<std::uint16_t>(m.HeaderLength);
}

// The hexadecimal dump of a buffer without description: its words, 8 to a line.
void DumpBufferWords(IndexKind kind) {
  ShortString collected;
  std::size_t words = 0;
  for (std::uint32_t offset = 0; offset < gTraceMessage.DataCount; offset += 2) {
    const auto word = static_cast<std::uint16_t>(DataByte(offset) | DataByte(offset + 1) << 8);
    collected.Append(' ');
    collected.Append(WordToHex4(word).view());
    if (++words == WordsPerDumpLine) {
      WriteWorkLine(ShortString(DumpHead(kind)) + collected.view());
      collected = ShortString();
      words = 0;
    }
  }
  if (!collected.empty()) WriteWorkLine(ShortString(DumpHead(kind)) + collected.view());
}

void ShowWorkFile() {
  ShortString fileName(WorkFileName);
  ShortString selectedLine;
  std::int64_t cursorLinePos = 0;
  std::int64_t topLinePos = 0;
  std::uint8_t cursorColumn = 1, cursorRow = 1, exitKey = 0;
  BrowseFile(1, 1, 80, 24, fileName, 0, 1, 0, selectedLine, cursorLinePos, " Convert mode.", 0, topLinePos,
             cursorColumn, cursorRow, exitKey, 0);
}

}  // namespace

bool AskModeFileName() {
  OpenWindow(20, 1, 76, 5, 10, 1, 10, 1, "Trace info file name.", true);
  platform::ConsoleWriteLn();
  platform::ConsoleWrite(" Filename  : ");
  ShortString text;
  for (;;) {
    const std::uint8_t key = EditField(text, 28, 78, 14, 2);
    if (key == KeyEnter) {
      text.CutTo(80);
      gConfiguration.ModeFileName = text;
      CloseWindow();
      return true;
    }
    if (key == platform::Scan::F1) text = ShortString();
    if (key == KeyEsc) {
      CloseWindow();
      return false;
    }
  }
}

void DecodeBuffer(IndexKind kind) {
  TraceMessage& m = gTraceMessage;
  if (m.MessageNumber == 0) return;
  MessageIndexEntry entry;
  const int code = ReadMessageIndexEntry(kind, m.MessageNumber, entry);
  if (code != 0) {
    ShowWarning(WarnReadError, static_cast<std::uint16_t>(code), ReadErrorText(kind));
    m.DataCount = 0;
    return;
  }
  if (entry.High == 0xFFFF && entry.Low == NoDescription) {
    DumpBufferWords(kind);
  } else if (m.DataCount > 0) {
    if (entry.High == 0xFFFF && entry.Low == MbidChain) {
      DecodeMbidChain();
    } else if (entry.High == 0xFFFF && entry.Low == Dss1) {
      DecodeDss1();
    } else if (entry.High == 0xFFFF && (entry.Low == NotShown || entry.Low == NotShownToo)) {
      // shown nowhere
    } else {
      const auto modeIndex = static_cast<ModeIndex>(static_cast<std::uint32_t>(entry.High) << 16 | entry.Low);
      DecodeMode(modeIndex, BitPosition{}, ModeLength(kind), false, ShortString(), 0, 0);
    }
  }
  m.DataCount = 0;
}

MessageOutcome DecodeMessageAt(std::int64_t linePos, WorkLines to, std::int64_t* messageEnd) {
  TraceMessage& m = gTraceMessage;
  ResetConversionBudget();
  // What opening the database does for a single conversion, done for every one.
  ClearTraceMessage();
  ForgetDescriptionWarnings();
  std::int64_t position = linePos;
  ShortString line;
  if (RecognizeStartLine(position, line) == StartLine::None) return MessageOutcome::NoMessage;
  if (to == WorkLines::ToWorkFile) {
    // The engineer pressed M: a work file that cannot be made is told, not passed over.
    int code = 0;
    if (!CreateWorkFile(code)) {
      ShowWarning(WarnOpenError, static_cast<std::uint16_t>(code), WorkFileName);
      return MessageOutcome::NotWritten;
    }
  }
  std::int64_t end = CollectDataLines(position, line);
  if (m.MessageNumber != 0) {
    WriteWorkLine(m.Identity);
    DecodeBuffer(IndexKind::Message);
  } else {
    DecodeMbidElement(m.MbidNumber, m.DataCount, 0, 0);
  }
  m.DataCount = 0;
  if (m.MessageNumber != 0) {
    end = CollectUserbufferLines(position, line, end);
    if (m.DataCount > 0) {
      if (m.UserbufferSize > 0 && m.UserbufferSize < m.DataCount) m.DataCount = m.UserbufferSize;
      WriteWorkLine("** Userbuffer **");
      DecodeBuffer(IndexKind::Userbuffer);
    }
  }
  CloseWorkFile();
  if (messageEnd) *messageEnd = end;
  return MessageOutcome::Written;
}

bool DecodeMessageToWorkFile(std::int64_t cursorLinePos) {
  const MessageOutcome outcome = DecodeMessageAt(cursorLinePos, WorkLines::ToWorkFile);
  if (outcome == MessageOutcome::NoMessage) platform::Bell();
  return outcome == MessageOutcome::Written;
}

void ConvertMessage(std::int64_t cursorLinePos) {
  if (gConfiguration.ModeFileName.empty() && !AskModeFileName()) return;
  OpenDescriptionDatabase();
  if (!gDatabase.Open) return;
  if (DecodeMessageToWorkFile(cursorLinePos)) ShowWorkFile();
  CloseDescriptionDatabase();
}
