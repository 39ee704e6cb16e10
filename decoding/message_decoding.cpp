/*
 * Takes a trace message from its start line to its decoded items. DecodeMessageAt resets the state
 * left by an earlier conversion, recognises the start line, then collects and decodes the data
 * lines and after them the user buffer lines. Both buffers go through the same message data and
 * data count, so the first must be decoded and its count cleared before the second is collected.
 * DecodeBuffer picks the decoder from the message's index entry, and MessageLinesEnd follows the
 * same reading steps without decoding.
 */
#include "decoding/message_decoding.h"

#include <string>
#include <vector>

#include "decoding/decode_budget.h"
#include "decoding/description_reads.h"
#include "decoding/dss1_decoder.h"
#include "decoding/dss1_standard_conversion.h"
#include "decoding/item_reports.h"
#include "decoding/mbid_decoder.h"
#include "decoding/mode_decoder.h"
#include "decoding/trace_message.h"
#include "decoding/trace_reader.h"
#include "decoding/warnings.h"
#include "descdb/record_layout.h"
#include "toolkit/text_conversions.h"

namespace decoding {

namespace {

// The low words of the special entries, whose high word is FFFFh.
constexpr auto NoDescription = static_cast<std::uint16_t>(descdb::NoDescription);
constexpr auto MbidChain = static_cast<std::uint16_t>(descdb::MbidChainEntry);
constexpr auto Dss1 = static_cast<std::uint16_t>(descdb::Dss1Entry);
constexpr auto NotShown = static_cast<std::uint16_t>(descdb::NotShownEntry);
constexpr auto NotShownToo = static_cast<std::uint16_t>(descdb::NotShownEntry2);

std::string_view DumpHead(IndexKind kind) {
  return kind == IndexKind::Message ? "         DATA = " : "         UBUF = ";
}

std::string_view ReadErrorText(IndexKind kind) {
  return kind == IndexKind::Message ? "Unable to read in the msg index file"
                                    : "Unable to read in the userbuffer index file";
}

// The length the mode decoder is given. A header shorter than its own fields wraps to a length
// past any data, so the data count ends the message.
std::uint16_t ModeLength(const TraceMessage& m, IndexKind kind) {
  if (kind == IndexKind::Userbuffer) return m.UserbufferSize;
  return static_cast<std::uint16_t>(m.HeaderLength);
}

// The hexadecimal dump of a buffer without description: its words, eight to a line.
void DumpBufferWords(Conversion& c, IndexKind kind) {
  if (c.message.DataCount == 0) return;
  std::string shown;
  // Words are read low byte first, so the bytes 12 34 are shown as 3412. An odd count still gives
  // a last word.
  for (std::uint32_t offset = 0; offset < c.message.DataCount; offset += 2) {
    if (!shown.empty()) shown += ' ';
    shown += toolkit::WordToHex4(static_cast<std::uint16_t>(DataByte(c.message, offset) | DataByte(c.message, offset + 1) << 8)).view();
  }
  // The width is rounded up to whole words, as the loop above reads them: 5 bytes are 3 words, so
  // 48 bits.
  DecodedItem item = CollectsItems(c) ? ItemAt(c, kind == IndexKind::Message ? "DATA" : "UBUF", BitPosition{},
                                               8u * ((c.message.DataCount + 1u) & ~1u))
                                      : DecodedItem{};
  if (CollectsItems(c)) item.value = shown;
  AddField(c, std::move(item), TextLine{TextRole::WordDump, DumpHead(kind), shown}, ValueFrom::Item);
}

// The buffer as the message holds it, for the item tree's views.
void KeepBuffer(Conversion& c, std::vector<std::uint8_t>& to) {
  // Must run before DecodeBuffer, which sets the data count to 0.
  if (c.items) to.assign(c.message.Data, c.message.Data + c.message.DataCount);
}

}  // namespace

void DecodeBuffer(Conversion& c, IndexKind kind) {
  TraceMessage& m = c.message;
  if (m.MessageNumber == 0) return;
  MessageIndexEntry entry;
  const int code = ReadMessageIndexEntry(c.database, kind, m.MessageNumber, entry);
  if (code != 0) {
    Warn(c, WarnReadError, static_cast<std::uint16_t>(code), ReadErrorText(kind));
    m.DataCount = 0;
    return;
  }
  if (entry.High == descdb::SpecialEntryHighWord && entry.Low == NoDescription) {
    // Called without looking at the data count, since the dump returns by itself when there is no
    // data.
    DumpBufferWords(c, kind);
  } else if (m.DataCount > 0) {
    if (entry.High == descdb::SpecialEntryHighWord && entry.Low == MbidChain) {
      DecodeMbidChain(c);
    } else if (entry.High == descdb::SpecialEntryHighWord && entry.Low == Dss1) {
      if (c.dss1 == Dss1Reading::Standard)
        DecodeDss1Standard(c);
      else
        DecodeDss1(c);
    } else if (entry.High == descdb::SpecialEntryHighWord && (entry.Low == NotShown || entry.Low == NotShownToo)) {
      // shown nowhere
    } else {
      // An ordinary entry holds the mode index in two halves: High 0001h and Low 0020h give
      // 00010020h.
      const auto modeIndex = static_cast<ModeIndex>(static_cast<std::uint32_t>(entry.High) << 16 | entry.Low);
      DecodeMode(c, modeIndex, BitPosition{}, ModeLength(m, kind), false, toolkit::ShortString(), 0, ByteOrder::LittleAligned);
    }
  }
  m.DataCount = 0;
}

MessageOutcome DecodeMessageAt(Conversion& c, std::int64_t linePos, std::int64_t* messageEnd) {
  TraceMessage& m = c.message;
  ResetConversionBudget(c);
  // What opening the database does for a single conversion, done for every one.
  ClearTraceMessage(m);
  ForgetDescriptionWarnings(c.database);
  if (c.items) c.items->Clear();
  c.text.arrays.clear();
  c.buffer = ItemBuffer::Data;
  std::int64_t position = linePos;
  toolkit::ShortString line;
  if (RecognizeStartLine(c, position, line) == StartLine::None) return MessageOutcome::NoMessage;
  // The sink is started only after a start line was recognised, so a line that starts no message
  // leaves it untouched.
  if (c.lines && !c.lines->StartMessage(c)) return MessageOutcome::NotWritten;
  std::int64_t end = CollectDataLines(c, position, line);
  if (c.items) KeepBuffer(c, c.items->dataBytes);
  if (m.MessageNumber != 0) {
    ShowNote(c, m.Identity.view());
    DecodeBuffer(c, IndexKind::Message);
  } else {
    // Without a message number the data is the value of a single MBID element, whose number came
    // with the message rather than from the buffer.
    DecodeMbidElement(c, m.MbidNumber, m.DataCount, 0, 0);
  }
  // The element path does not clear the count itself, and the user buffer lines must not be added
  // to the data already decoded.
  m.DataCount = 0;
  if (m.MessageNumber != 0) {
    end = CollectUserbufferLines(c, position, line, end);
    if (m.DataCount > 0) {
      // Bytes collected beyond the stated size are dropped: size 10 with 12 bytes read leaves 10.
      // A size of 0 leaves the count as collected.
      if (m.UserbufferSize > 0 && m.UserbufferSize < m.DataCount) m.DataCount = m.UserbufferSize;
      // ItemAt copies this into each item it builds, so it has to change before the user buffer is
      // decoded.
      c.buffer = ItemBuffer::User;
      if (c.items) KeepBuffer(c, c.items->userBytes);
      ShowNote(c, "** Userbuffer **");
      DecodeBuffer(c, IndexKind::Userbuffer);
    }
  }
  if (c.lines) c.lines->EndMessage();
  if (messageEnd) *messageEnd = end;
  return MessageOutcome::Written;
}

std::int64_t MessageLinesEnd(Conversion& c, std::int64_t linePos) {
  ResetConversionBudget(c);
  c.message.DataCount = 0;
  std::int64_t position = linePos;
  toolkit::ShortString line;
  if (RecognizeStartLine(c, position, line) == StartLine::None) return -1;
  // The same calls in the same order as in DecodeMessageAt; a change to one must be made in the
  // other, or the two would disagree about where a message ends.
  std::int64_t end = CollectDataLines(c, position, line);
  if (c.message.MessageNumber != 0) end = CollectUserbufferLines(c, position, line, end);
  c.message.DataCount = 0;
  return end;
}

}  // namespace decoding
