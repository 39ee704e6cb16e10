#pragma once
// Which messages quillet --decode converts: by message number (MBID messages by their MBID) and
// by the text of the header's identity.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/trace_message.h"
#include "decoding/trace_reader.h"

struct NumberRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
};

struct MessageFilter {
  bool byNumber = false;              // --message was given: only the numbers and MBIDs listed
  std::vector<NumberRange> numbers;   // header-line messages
  std::vector<NumberRange> mbids;     // MBID messages
  bool byIdentity = false;
  std::string identity;               // the header's identity contains it (exact case)
};

// A list such as "4,7-9,mbid:0021,mbid:0030-003F": message numbers in decimal, MBIDs in hex as the
// MBID line writes them. False with the reason in error.
bool ParseMessageList(std::string_view text, MessageFilter& filter, std::string& error);

// Whether the message whose start line was recognised as kind passes the filter.
bool MessageSelected(const MessageFilter& filter, decoding::StartLine kind, const decoding::TraceMessage& message);
