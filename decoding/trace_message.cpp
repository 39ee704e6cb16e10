#include "decoding/trace_message.h"

#include <cstring>

TraceMessage gTraceMessage;

void ClearTraceMessage() {
  std::memset(gTraceMessage.Data, 0, sizeof gTraceMessage.Data);
  gTraceMessage.DataCount = 0;
  gTraceMessage.HeaderLength = 0;
  gTraceMessage.UserbufferSize = 0;
}
