/*
 * Zeroes a message's data bytes, byte count and header sizes, leaving its other fields alone.
 */
#include "decoding/trace_message.h"

#include <cstring>

namespace decoding {

void ClearTraceMessage(TraceMessage& m) {
  std::memset(m.Data, 0, sizeof m.Data);
  m.DataCount = 0;
  m.HeaderLength = 0;
  m.UserbufferSize = 0;
}

}  // namespace decoding
