#pragma once
// The message being converted, filled anew by every conversion.
#include <cstdint>
#include <string>

#include "toolkit/short_string.h"

namespace decoding {

constexpr std::uint16_t DataBufferSize = 4096;

struct TraceMessage {
  std::uint16_t MessageNumber = 0;   // columns 1-5 of a header line; 0 for an MBID message
  toolkit::ShortString Identity;              // columns 1-16 of the header line, trimmed
  std::uint16_t LengthByte = 0;      // columns 37-38 of a header line, hexadecimal
  std::string Path;                  // columns 47-50 of a header line as they are
  std::int16_t HeaderLength = 0;
  std::uint16_t UserbufferSize = 0;
  std::uint16_t MbidNumber = 0;
  bool MbidData = false;             // the MBID line itself carried data
  std::uint8_t Data[DataBufferSize] = {};
  std::uint16_t DataCount = 0;       // bytes placed in Data so far, 0..4096
};

// Zeroes the data buffer and the header values: every conversion starts from this, since a
// decoder may read bytes past the data count.
void ClearTraceMessage(TraceMessage& message);

// A byte of the data buffer; positions at or beyond its end read as 0, so no decoder can read
// outside the buffer whatever a description or a length byte says.
inline std::uint8_t DataByte(const TraceMessage& message, std::uint32_t offset) {
  return offset < DataBufferSize ? message.Data[offset] : 0;
}

}  // namespace decoding
