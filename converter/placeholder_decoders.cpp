// Stand-ins for the decoders that are not written yet: each shows its buffer as the
// hexadecimal dump of an entry without description. Whoever lands a real decoder deletes its
// stand-in here.
#include <string>

#include "converter/conversion_driver.h"
#include "converter/description_database.h"
#include "converter/dss1_decoder.h"
#include "converter/mbid_decoder.h"
#include "converter/trace_message.h"
#include "converter/warnings.h"
#include "converter/work_file.h"
#include "toolkit/text_conversions.h"

void DecodeMbidChain() { DumpBufferWords(BufferKindBeingDecoded()); }

void DecodeDss1() { DumpBufferWords(BufferKindBeingDecoded()); }

// The element's name line and its value bytes in hexadecimal, 16 to a line.
void DecodeMbidElement(std::uint16_t mbid, std::uint16_t length, std::uint16_t valueStart, std::uint8_t level) {
  const std::string indent(4u * level, ' ');
  ShortString nameLine = ShortString(indent) + "MBID_" + WordToHex4(mbid).view() + "_";
  ShortString name;
  if (ReadBidName(mbid, name)) nameLine.Append(name.view());
  WriteWorkLine(nameLine);
  if (length == 0) return;
  MbidIndexEntry entry;
  if (const int code = ReadMbidIndexEntry(mbid, entry); code != 0) {
    ShowWarning(WarnReadError, static_cast<std::uint16_t>(code), "Unable to read in the mbid index file");
    return;
  }
  ShortString collected;
  for (std::uint32_t i = 0; i < length; ++i) {
    collected.Append(ByteToHex2(DataByte(valueStart + i)).view());
    collected.Append(' ');
    if ((i + 1) % 16 == 0) {
      WriteWorkLine(ShortString(indent) + " DATA = " + collected.view());
      collected = ShortString();
    }
  }
  if (!collected.empty()) WriteWorkLine(ShortString(indent) + " DATA = " + collected.view());
}
