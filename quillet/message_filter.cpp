/*
 * Turns the text of a message list into ranges of 16-bit numbers and tests messages against them.
 * The text is taken apart from the outside in: commas separate items, a prefix chooses hexadecimal
 * or decimal, and a dash separates the ends of a range. Header numbers and MBIDs go into separate
 * lists, so an entry for one kind never selects the other. A message must meet both the number and
 * the identity condition, and a condition that is switched off lets everything through.
 */
#include "quillet/message_filter.h"

#include <algorithm>

namespace {

bool ParseNumber(std::string_view text, int base, std::uint16_t& value) {
  // The length limit keeps n far from overflow, as five digits reach 99999 at most. Leading zeros
  // count towards it, so "000004" is refused.
  if (text.empty() || text.size() > (base == 16 ? 4u : 5u)) return false;
  std::uint32_t n = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    n = n * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
  }
  // Only five decimal digits can get here too large, such as 65536; four hexadecimal digits end at
  // FFFF.
  if (n > 0xFFFF) return false;
  value = static_cast<std::uint16_t>(n);
  return true;
}

bool ParseRange(std::string_view text, int base, NumberRange& range) {
  // The first dash splits the text. "7-" leaves an empty half and "1-2-3" leaves "2-3" for the
  // second number, and ParseNumber refuses both; "9-7" fails the order test.
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!ParseNumber(text, base, range.first)) return false;
    range.last = range.first;
    return true;
  }
  return ParseNumber(text.substr(0, dash), base, range.first) && ParseNumber(text.substr(dash + 1), base, range.last) &&
         range.first <= range.last;
}

// Both ends belong to the range. An empty list matches nothing, so a list of MBIDs alone selects
// no header message.
bool InRanges(const std::vector<NumberRange>& ranges, std::uint16_t value) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [value](const NumberRange& r) { return value >= r.first && value <= r.last; });
}

bool StartsMbid(std::string_view item) {
  if (item.size() < 5 || item[4] != ':') return false;
  // Setting bit 0x20 turns capital letters into small ones, so "MBID:" is accepted as well.
  for (std::size_t i = 0; i < 4; ++i)
    if ((item[i] | 0x20) != "mbid"[i]) return false;
  return true;
}

}  // namespace

bool ParseMessageList(std::string_view text, MessageFilter& filter, std::string& error) {
  filter.byNumber = true;
  std::size_t at = 0;
  while (true) {
    // Without a further comma the item runs to the end of the text. After a trailing comma, as in
    // "4,", at equals the size and the item is empty, which is reported as an error.
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string_view item = text.substr(at, comma - at);
    NumberRange range;
    if (StartsMbid(item)) {
      if (!ParseRange(item.substr(5), 16, range)) {
        error = "'" + std::string(item) + "' is no MBID or range of them (hexadecimal, 0000-FFFF)";
        return false;
      }
      filter.mbids.push_back(range);
    } else {
      if (!ParseRange(item, 10, range)) {
        error = item.empty() ? std::string("an empty item")
                             : "'" + std::string(item) + "' is no message number or range of them (0-65535)";
        return false;
      }
      filter.numbers.push_back(range);
    }
    if (comma == text.size()) return true;
    at = comma + 1;
  }
}

bool MessageSelected(const MessageFilter& filter, decoding::StartLine kind, const decoding::TraceMessage& message) {
  const bool mbid = kind != decoding::StartLine::Header;
  if (filter.byNumber && !(mbid ? InRanges(filter.mbids, message.MbidNumber)
                                : InRanges(filter.numbers, message.MessageNumber)))
    return false;
  // An MBID line has no identity.
  if (filter.byIdentity && (mbid || message.Identity.view().find(filter.identity) == std::string_view::npos))
    return false;
  return true;
}
