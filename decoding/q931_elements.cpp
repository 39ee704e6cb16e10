/*
 * Turns the contents of one Q.931 information element into child nodes that give each shown
 * field's place, value and, where known, meaning. DecodeQ931Element picks a decoder by identifier
 * and hands it a Reader, whose position the decoder moves forward octet by octet. A decoder asks
 * Need or compares the position with the end before it reads, adds the fields of the current
 * octet, and only then steps on. Octets it has no layout for are added in hex by Rest. Tables
 * return an empty text for a value they don't name, which leaves the number to speak for itself.
 */
#include "decoding/q931_elements.h"

#include <string>

#include "decoding/q931_tables.h"
#include "decoding/rose_facility.h"

namespace decoding {

// Bits are numbered as in the standard, 8 for the most significant and 1 for the least, while a
// node's bit offset counts from the top. For bits 7-6 of 0xA3 the offset is 8 - 7 = 1, the length
// 2, and the value (0xA3 >> 5) & 3 = 1. The caller must ensure that byte lies within data and that
// 8 >= high >= low >= 1; neither is checked here.
Dss1Node& AddBits(Dss1Node& parent, std::span<const std::uint8_t> data, std::uint32_t byte, int high, int low,
                  std::string_view name, std::string_view meaning) {
  Dss1Node node = NodeAt(data, name, byte, static_cast<std::uint8_t>(8 - high),
                         static_cast<std::uint32_t>(high - low + 1));
  const unsigned mask = (1u << (high - low + 1)) - 1;
  node.value = std::to_string((data[byte] >> (low - 1)) & mask);
  node.meaning = std::string(meaning);
  parent.children.push_back(std::move(node));
  // The reference is to the node inside parent.children; use it before adding another child, which
  // may move the nodes.
  return parent.children.back();
}

void AddOctets(Dss1Node& parent, std::span<const std::uint8_t> data, std::uint32_t begin, std::uint32_t end,
               std::string_view name) {
  // An empty range adds no node, so callers can pass whatever is left without testing it first.
  if (begin >= end) return;
  Dss1Node node = NodeAt(data, name, begin, 0, 8 * (end - begin));
  node.value = HexOctets(data.subspan(begin, end - begin));
  parent.children.push_back(std::move(node));
}

namespace {

// Uses the same bit numbering as AddBits. Decoders call it to choose a text or a branch, so its
// bounds must match those given to Bits for the same field, or the meaning shown would belong to
// other bits.
unsigned Field(std::uint8_t octet, int high, int low) {
  return (octet >> (low - 1)) & ((1u << (high - low + 1)) - 1);
}

// The contents being read, octet by octet; reading past the end is refused and reported once.
struct Reader {
  std::span<const std::uint8_t> data;
  // Both at and end index the whole of data, not the element, because the nodes are placed by
  // their position in data.
  std::uint32_t at;
  std::uint32_t end;
  Dss1Node& element;

  // Octet, LastOfGroup and Bits index data without a check, so a successful Need or a comparison
  // of at with end has to come first. When Need fails, at has reached end, and a later Rest adds
  // nothing.
  bool Need(std::string_view what) {
    if (at < end) return true;
    element.problems.push_back("element ends before its " + std::string(what));
    return false;
  }
  // Leaves the position alone, so several Bits calls can describe the same octet; the decoder
  // advances at itself afterwards.
  std::uint8_t Octet() const { return data[at]; }
  bool LastOfGroup() const { return (data[at] & 0x80) != 0; }
  // Octets up to and including the one whose extension bit (bit 8) is set, as one node.
  void RestOfGroup(std::string_view name) {
    const std::uint32_t from = at;
    while (at < end && (data[at] & 0x80) == 0) ++at;
    // Takes in the octet that closes the group. From 21 05 90 33 the node covers 21 05 90 and at
    // stops on 33. If no octet has bit 8 set, the group runs to the end of the contents and there
    // is nothing more to step over.
    if (at < end) ++at;
    AddOctets(element, data, from, at, name);
  }
  void Rest(std::string_view name) {
    AddOctets(element, data, at, end, name);
    // Moving to the end makes a second Rest harmless, which the closing call in DecodeQ931Element
    // relies on.
    at = end;
  }
  Dss1Node& Bits(int high, int low, std::string_view name, std::string_view meaning = {}) {
    return AddBits(element, data, at, high, low, name, meaning);
  }
  void Extension() { Bits(8, 8, "Extension"); }
  std::string Ia5(std::uint32_t from) const {
    std::string text;
    for (std::uint32_t i = from; i < end; ++i) {
      // Bit 8 is dropped before the test, so 0xC1 reads as 'A'; control characters and 0x7F become
      // a dot, which keeps one character of text per octet.
      const char ch = static_cast<char>(data[i] & 0x7F);
      text += ch >= 0x20 && ch < 0x7F ? ch : '.';
    }
    return text;
  }
};

std::string_view TransferCapability(unsigned v) {
  switch (v) {
    case 0x00: return "speech";
    case 0x08: return "unrestricted digital information";
    case 0x09: return "restricted digital information";
    case 0x10: return "3.1 kHz audio";
    case 0x11: return "unrestricted digital information with tones/announcements";
    case 0x18: return "video";
    default: return {};
  }
}

std::string_view TransferRate(unsigned v) {
  switch (v) {
    case 0x00: return "packet mode";
    case 0x10: return "64 kbit/s";
    case 0x11: return "2 x 64 kbit/s";
    case 0x13: return "384 kbit/s";
    case 0x15: return "1536 kbit/s";
    case 0x17: return "1920 kbit/s";
    case 0x18: return "multirate (64 kbit/s base rate)";
    default: return {};
  }
}

std::string_view Layer1Protocol(unsigned v) {
  switch (v) {
    case 1: return "V.110 / X.30 rate adaption";
    case 2: return "G.711 mu-law";
    case 3: return "G.711 A-law";
    case 4: return "G.721 32 kbit/s ADPCM";
    case 5: return "H.221 and H.242";
    case 6: return "H.223 and H.245";
    case 7: return "non-ITU-T standardized rate adaption";
    case 8: return "V.120 rate adaption";
    case 9: return "X.31 HDLC flag stuffing";
    default: return {};
  }
}

std::string_view Layer2Protocol(unsigned v) {
  switch (v) {
    case 2: return "Q.921 / I.441";
    case 6: return "X.25 link layer";
    case 12: return "LAN logical link control (ISO/IEC 8802-2)";
    default: return {};
  }
}

std::string_view Layer3Protocol(unsigned v) {
  switch (v) {
    case 2: return "Q.931";
    case 6: return "X.25 packet layer";
    default: return {};
  }
}

// Bearer capability and low layer compatibility share their layout; the latter may carry a
// negotiation indicator in octet 3a.
void BearerCapability(Reader& r, bool lowLayer) {
  // Traced on 80 90 A3: 80 is speech with no octet 3a, 90 is circuit mode at 64 kbit/s (rate
  // 0x10), and A3 has layer bits 01 and protocol 3, G.711 A-law.
  if (!r.Need("coding standard and transfer capability (octet 3)")) return;
  const std::uint8_t o3 = r.Octet();
  r.Extension();
  r.Bits(7, 6, "Coding standard", CodingStandardName(static_cast<std::uint8_t>(Field(o3, 7, 6))));
  r.Bits(5, 1, "Information transfer capability", TransferCapability(Field(o3, 5, 1)));
  ++r.at;
  // An extension bit of 0 announces a further octet; if the contents stop here instead, the Need
  // for octet 4 reports it.
  if ((o3 & 0x80) == 0 && r.at < r.end) {
    // The indicator is read without moving on, so octet 3a also appears in hex in the group that
    // follows. That group still has to start here to find its closing extension bit.
    if (lowLayer)
      r.Bits(7, 7, "Negotiation indicator", (r.Octet() & 0x40) != 0 ? "out-band negotiation possible"
                                                                    : "out-band negotiation not possible");
    r.RestOfGroup("Octet 3a");
  }
  if (!r.Need("transfer mode and rate (octet 4)")) return;
  const std::uint8_t o4 = r.Octet();
  r.Extension();
  const unsigned mode = Field(o4, 7, 6);
  // Values 1 and 3 get no text.
  r.Bits(7, 6, "Transfer mode", mode == 0 ? "circuit mode" : mode == 2 ? "packet mode" : "");
  const unsigned rate = Field(o4, 5, 1);
  r.Bits(5, 1, "Information transfer rate", TransferRate(rate));
  ++r.at;
  if ((o4 & 0x80) == 0 && r.at < r.end) r.RestOfGroup("Octets 4a/4b");
  // Only the multirate value 0x18 brings a multiplier octet. It is looked for after octets 4a/4b,
  // which must be consumed first or one of them would be taken for the multiplier.
  if (rate == 0x18 && r.Need("rate multiplier (octet 4.1)")) {
    r.Bits(7, 1, "Rate multiplier");
    ++r.at;
  }
  // Layer 1, 2 and 3 groups, each led by an octet whose bits 7-6 give its layer.
  while (r.at < r.end) {
    // Each pass consumes at least this octet, so the loop ends. The order of the layers is not
    // checked, and a repeated layer is simply shown again.
    const std::uint8_t o = r.Octet();
    const unsigned layer = Field(o, 7, 6);
    const unsigned protocol = Field(o, 5, 1);
    if (layer == 1) {
      r.Bits(5, 1, "User information layer 1 protocol", Layer1Protocol(protocol));
    } else if (layer == 2) {
      r.Bits(5, 1, "User information layer 2 protocol", Layer2Protocol(protocol));
    } else if (layer == 3) {
      r.Bits(5, 1, "User information layer 3 protocol", Layer3Protocol(protocol));
    } else {
      // Layer bits 00 lead no known group, so where the next one would start can't be told; the
      // remainder is shown whole.
      r.Rest("Octets");
      return;
    }
    ++r.at;
    if ((o & 0x80) == 0 && r.at < r.end) r.RestOfGroup("Layer " + std::to_string(layer) + " details");
  }
}

// Traced on A9 83 81: A9 is an implicit interface, primary rate, exclusive, channel given in the
// following octets; 83 is a channel number in B-channel units; 81 is channel 1 and closes the
// list. On a basic interface a single 89 is enough: exclusive, B1 channel.
void ChannelIdentification(Reader& r) {
  if (!r.Need("octet 3")) return;
  const std::uint8_t o3 = r.Octet();
  const bool explicitInterface = (o3 & 0x40) != 0;
  const bool primary = (o3 & 0x20) != 0;
  r.Bits(7, 7, "Interface identifier present", explicitInterface ? "explicitly identified" : "implicitly identified");
  r.Bits(6, 6, "Interface type", primary ? "other interface (primary rate)" : "basic interface");
  r.Bits(4, 4, "Preferred/exclusive", (o3 & 0x08) != 0 ? "exclusive" : "preferred");
  r.Bits(3, 3, "D-channel indicator", (o3 & 0x04) != 0 ? "the D-channel" : "not the D-channel");
  const unsigned selection = Field(o3, 2, 1);
  std::string_view selected;
  // The same two bits are read differently by interface type: 1 is the B1 channel on a basic
  // interface but points to further octets on a primary one, and 2 is B2 on the former and
  // reserved on the latter.
  if (primary)
    selected = selection == 0 ? "no channel" : selection == 1 ? "as indicated in the following octets"
                                             : selection == 3 ? "any channel" : "reserved";
  else
    selected = selection == 0 ? "no channel" : selection == 1 ? "B1 channel" : selection == 2 ? "B2 channel"
                                                                                            : "any channel";
  r.Bits(2, 1, "Information channel selection", selected);
  ++r.at;
  // The identifier can take several octets, up to the one with its extension bit set, and must be
  // passed before the channel type octet can be found.
  if (explicitInterface && r.Need("interface identifier (octet 3.1)")) r.RestOfGroup("Interface identifier");
  // Channel type and number octets are interpreted only for a primary interface whose selection is
  // 1. In the other cases what remains is shown in hex.
  if (!primary || selection != 1 || r.at >= r.end) {
    r.Rest("Octets");
    return;
  }
  const std::uint8_t o32 = r.Octet();
  const bool map = (o32 & 0x10) != 0;
  r.Bits(7, 6, "Coding standard", CodingStandardName(static_cast<std::uint8_t>(Field(o32, 7, 6))));
  r.Bits(5, 5, "Number/map", map ? "channel map" : "channel number");
  const unsigned type = Field(o32, 4, 1);
  r.Bits(4, 1, "Channel type", type == 3 ? "B-channel units" : type == 6 ? "H0-channel units"
                                : type == 8 ? "H11-channel units" : type == 9 ? "H12-channel units" : "");
  ++r.at;
  if (!r.Need("channel number or slot map (octet 3.3)")) return;
  // A slot map has no list structure to follow, so it takes all the remaining octets; channel
  // numbers come one to an octet.
  if (map) {
    r.Rest("Slot map");
    return;
  }
  while (r.at < r.end) {
    // The extension bit has to be read before at moves, as it decides whether this number was the
    // last. For 01 82 the loop shows channels 1 and 2 and stops; octets beyond them go to Rest.
    const bool last = r.LastOfGroup();
    r.Bits(7, 1, "Channel number");
    ++r.at;
    if (last) break;
  }
  r.Rest("Octets");
}

// Here and in NumberingPlan an unlisted value is called reserved instead of getting an empty text.
std::string_view NumberType(unsigned v) {
  switch (v) {
    case 0: return "unknown";
    case 1: return "international number";
    case 2: return "national number";
    case 3: return "network specific number";
    case 4: return "subscriber number";
    case 6: return "abbreviated number";
    default: return "reserved";
  }
}

std::string_view NumberingPlan(unsigned v) {
  switch (v) {
    case 0: return "unknown";
    case 1: return "ISDN/telephony numbering plan (E.164)";
    case 3: return "data numbering plan (X.121)";
    case 4: return "telex numbering plan (F.69)";
    case 8: return "national standard numbering plan";
    case 9: return "private numbering plan";
    default: return "reserved";
  }
}

std::string_view RedirectionReason(unsigned v) {
  switch (v) {
    case 0: return "unknown";
    case 1: return "call forwarding busy";
    case 2: return "call forwarding no reply";
    case 4: return "call deflection";
    case 9: return "called DTE out of order";
    case 10: return "call forwarding by the called DTE";
    case 15: return "call forwarding unconditional";
    default: return {};
  }
}

void PartyNumber(Reader& r, std::uint8_t identifier) {
  if (!r.Need("type of number and numbering plan (octet 3)")) return;
  std::uint8_t o = r.Octet();
  r.Extension();
  r.Bits(7, 5, "Type of number", NumberType(Field(o, 7, 5)));
  r.Bits(4, 1, "Numbering plan identification", NumberingPlan(Field(o, 4, 1)));
  ++r.at;
  // The called party number has no octet 3a; in the others it follows an extension bit of 0.
  if ((o & 0x80) == 0 && identifier != 0x70 && r.Need("presentation and screening (octet 3a)")) {
    // From here o holds octet 3a, so the test before octet 3b looks at this octet's extension bit,
    // not at that of octet 3.
    o = r.Octet();
    r.Extension();
    const unsigned presentation = Field(o, 7, 6);
    r.Bits(7, 6, "Presentation indicator", presentation == 0 ? "presentation allowed"
                                           : presentation == 1 ? "presentation restricted"
                                           : presentation == 2 ? "number not available due to interworking"
                                                               : "reserved");
    const unsigned screening = Field(o, 2, 1);
    r.Bits(2, 1, "Screening indicator", screening == 0 ? "user-provided, not screened"
                                        : screening == 1 ? "user-provided, verified and passed"
                                        : screening == 2 ? "user-provided, verified and failed"
                                                         : "network provided");
    ++r.at;
    // Octet 3b is read only for identifier 0x74. For the others an octet after 3a already belongs
    // to the digits.
    if ((o & 0x80) == 0 && identifier == 0x74 && r.Need("reason for redirection (octet 3b)")) {
      o = r.Octet();
      r.Bits(4, 1, "Reason for redirection", RedirectionReason(Field(o, 4, 1)));
      ++r.at;
    }
  }
  // All that is left counts as digits, in one node with one character per octet. A number without
  // digits gets no node and no problem entry.
  if (r.at < r.end) {
    Dss1Node digits = NodeAt(r.data, "Digits", r.at, 0, 8 * (r.end - r.at));
    digits.value = r.Ia5(r.at);
    r.element.children.push_back(std::move(digits));
    r.at = r.end;
  }
}

// The information after octet 3 stays in hex for all types, because its coding depends on the type
// and, for a user specified subaddress, on the user.
void Subaddress(Reader& r) {
  if (!r.Need("type of subaddress (octet 3)")) return;
  const std::uint8_t o = r.Octet();
  r.Extension();
  const unsigned type = Field(o, 7, 5);
  r.Bits(7, 5, "Type of subaddress", type == 0 ? "NSAP (X.213/ISO 8348 AD2)" : type == 2 ? "user specified" : "reserved");
  r.Bits(4, 4, "Odd/even indicator", (o & 0x08) != 0 ? "odd number of address signals" : "even number of address signals");
  ++r.at;
  r.Rest("Subaddress information");
}

// Traced on 80 90: 80 has its extension bit set, so no recommendation follows; 90 gives cause
// value 16, whose top three bits are 001, class "normal event".
void Cause(Reader& r) {
  if (!r.Need("coding standard and location (octet 3)")) return;
  std::uint8_t o = r.Octet();
  r.Extension();
  r.Bits(7, 6, "Coding standard", CodingStandardName(static_cast<std::uint8_t>(Field(o, 7, 6))));
  r.Bits(4, 1, "Location", LocationName(static_cast<std::uint8_t>(Field(o, 4, 1))));
  ++r.at;
  // The recommendation octet stands between location and cause value, so it must be consumed when
  // announced, or it would be read as the cause.
  if ((o & 0x80) == 0 && r.Need("recommendation (octet 3a)")) {
    const std::uint8_t rec = r.Octet();
    r.Bits(7, 1, "Recommendation", Field(rec, 7, 1) == 0 ? "Q.931" : Field(rec, 7, 1) == 3 ? "X.21"
                                     : Field(rec, 7, 1) == 4 ? "X.25" : "");
    ++r.at;
  }
  if (!r.Need("cause value (octet 4)")) return;
  o = r.Octet();
  const auto value = static_cast<std::uint8_t>(Field(o, 7, 1));
  // Indexed by a three-bit field, so it must keep eight entries; 0 and 1 are both normal events.
  static constexpr std::string_view Classes[] = {
      "normal event", "normal event", "resource unavailable", "service or option not available",
      "service or option not implemented", "invalid message", "protocol error", "interworking"};
  // The class is the upper part of the cause value, so this node and the next overlap on bits 7-5.
  r.Bits(7, 5, "Class", Classes[Field(o, 7, 5)]);
  r.Bits(7, 1, "Cause value", Q850CauseText(value));
  ++r.at;
  r.Rest("Diagnostics");
}

std::string_view ProgressDescription(unsigned v) {
  switch (v) {
    case 1: return "call is not end-to-end ISDN; further call progress information may be available in-band";
    case 2: return "destination address is non-ISDN";
    case 3: return "origination address is non-ISDN";
    case 4: return "call has returned to the ISDN";
    case 5: return "interworking has occurred and has resulted in a telecommunication service change";
    case 8: return "in-band information or an appropriate pattern is now available";
    default: return {};
  }
}

// Octet 4 is taken to follow octet 3 directly, whatever the latter's bit 8. In 82 88 the location
// is 2 and the description 8, in-band information available.
void Progress(Reader& r) {
  if (!r.Need("coding standard and location (octet 3)")) return;
  const std::uint8_t o = r.Octet();
  r.Bits(7, 6, "Coding standard", CodingStandardName(static_cast<std::uint8_t>(Field(o, 7, 6))));
  r.Bits(4, 1, "Location", LocationName(static_cast<std::uint8_t>(Field(o, 4, 1))));
  ++r.at;
  if (!r.Need("progress description (octet 4)")) return;
  r.Bits(7, 1, "Progress description", ProgressDescription(Field(r.Octet(), 7, 1)));
  ++r.at;
  r.Rest("Octets");
}

std::string_view CallStateName(unsigned v) {
  switch (v) {
    case 0: return "Null (U0/N0)";
    case 1: return "Call initiated (U1/N1)";
    case 2: return "Overlap sending (U2/N2)";
    case 3: return "Outgoing call proceeding (U3/N3)";
    case 4: return "Call delivered (U4/N4)";
    case 6: return "Call present (U6/N6)";
    case 7: return "Call received (U7/N7)";
    case 8: return "Connect request (U8/N8)";
    case 9: return "Incoming call proceeding (U9/N9)";
    case 10: return "Active (U10/N10)";
    case 11: return "Disconnect request (U11/N11)";
    case 12: return "Disconnect indication (U12/N12)";
    case 15: return "Suspend request (U15/N15)";
    case 17: return "Resume request (U17/N17)";
    case 19: return "Release request (U19/N19)";
    case 22: return "Call abort (N22)";
    case 25: return "Overlap receiving (U25/N25)";
    case 61: return "Restart request (REST 1)";
    case 62: return "Restart (REST 2)";
    default: return {};
  }
}

void CallState(Reader& r) {
  if (!r.Need("call state (octet 3)")) return;
  const std::uint8_t o = r.Octet();
  // This octet has no extension bit: the coding standard takes bits 8-7 and the state the six
  // below, enough for the restart states 61 and 62. 0x0A is state 10, Active.
  r.Bits(8, 7, "Coding standard", CodingStandardName(static_cast<std::uint8_t>(Field(o, 8, 7))));
  r.Bits(6, 1, "Call state value", CallStateName(Field(o, 6, 1)));
  ++r.at;
  r.Rest("Octets");
}

std::string_view NotificationName(unsigned v) {
  switch (v) {
    case 0x00: return "user suspended";
    case 0x01: return "user resumed";
    case 0x02: return "bearer service change";
    case 0x40: return "discriminator for extension to ASN.1 encoded component";
    case 0x79: return "remote hold";
    case 0x7A: return "remote retrieval";
    case 0x7B: return "call is diverting";
    default: return {};
  }
}

void Notification(Reader& r) {
  if (!r.Need("notification description (octet 3)")) return;
  r.Extension();
  // The table is keyed by the value without its extension bit: 0xF9 is looked up as 0x79, remote
  // hold.
  r.Bits(7, 1, "Notification description", NotificationName(Field(r.Octet(), 7, 1)));
  ++r.at;
  r.Rest("Octets");
}

void Text(Reader& r, std::string_view name) {
  // Empty text is accepted silently, unlike the decoders that begin with Need and report empty
  // contents.
  if (r.at >= r.end) return;
  Dss1Node text = NodeAt(r.data, name, r.at, 0, 8 * (r.end - r.at));
  text.value = r.Ia5(r.at);
  r.element.children.push_back(std::move(text));
  r.at = r.end;
}

// Each octet is a plain binary number. Five octets 24 1 31 9 5 (decimal) give five nodes and no
// problem; after only three, the missing Hour is reported and decoding stops. A seventh octet
// would go to Rest.
void DateTime(Reader& r) {
  static constexpr std::string_view Parts[] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
  for (std::size_t i = 0; i < 6; ++i) {
    if (i >= 5 && r.at >= r.end) break;   // the second is optional
    if (!r.Need(Parts[i])) return;
    Dss1Node part = NodeAt(r.data, Parts[i], r.at, 0, 8);
    part.value = std::to_string(r.Octet());
    r.element.children.push_back(std::move(part));
    ++r.at;
  }
  r.Rest("Octets");
}

std::string_view HighLayerName(unsigned v) {
  switch (v) {
    case 0x01: return "telephony";
    case 0x04: return "facsimile group 2/3";
    case 0x21: return "facsimile group 4 class I";
    case 0x24: return "teletex service, basic and mixed mode / facsimile group 4 classes II and III";
    case 0x28: return "teletex service, basic and processable mode";
    case 0x31: return "teletex service, basic mode";
    case 0x32: return "syntax based videotex";
    case 0x33: return "international videotex interworking";
    case 0x35: return "telex service";
    case 0x38: return "message handling systems";
    case 0x41: return "OSI application";
    case 0x42: return "FTAM application";
    case 0x5E: return "reserved for maintenance";
    case 0x5F: return "reserved for management";
    case 0x60: return "videotelephony";
    case 0x61: return "videoconferencing";
    case 0x62: return "audiographic conferencing";
    case 0x68: return "multimedia services";
    default: return {};
  }
}

// Traced on 91 81: 91 is coding standard 0, interpretation 4 and presentation method 1; 81 is
// characteristics value 1, telephony.
void HighLayer(Reader& r) {
  if (!r.Need("coding standard and interpretation (octet 3)")) return;
  const std::uint8_t o3 = r.Octet();
  r.Extension();
  const auto coding = static_cast<std::uint8_t>(Field(o3, 7, 6));
  r.Bits(7, 6, "Coding standard", CodingStandardName(coding));
  r.Bits(5, 3, "Interpretation", Field(o3, 5, 3) == 4 ? "first high layer characteristics identification" : "");
  r.Bits(2, 1, "Presentation method", Field(o3, 2, 1) == 1 ? "high layer protocol profile" : "");
  ++r.at;
  if (!r.Need("high layer characteristics identification (octet 4)")) return;
  const std::uint8_t o4 = r.Octet();
  r.Extension();
  // The names apply only under coding standard 0; under another the number is shown without a
  // text, as it may mean something else there.
  r.Bits(7, 1, "High layer characteristics identification", coding == 0 ? HighLayerName(Field(o4, 7, 1)) : "");
  ++r.at;
  // The extended identification is optional: if octet 4 announces it but the contents end, no
  // problem is entered.
  if ((o4 & 0x80) == 0 && r.at < r.end) {
    r.Extension();
    r.Bits(7, 1, "Extended high layer characteristics identification",
           coding == 0 ? HighLayerName(Field(r.Octet(), 7, 1)) : "");
    ++r.at;
  }
  r.Rest("Octets");
}

void UserUser(Reader& r) {
  if (!r.Need("protocol discriminator (octet 3)")) return;
  const std::uint8_t pd = r.Octet();
  // The discriminator is a full octet without an extension bit, so it becomes one hex value, not
  // bit fields.
  Dss1Node node = NodeAt(r.data, "Protocol discriminator", r.at, 0, 8);
  node.value = HexOctets(r.data.subspan(r.at, 1));
  node.meaning = pd == 0x00 ? "user-specific protocol" : pd == 0x01 ? "OSI high layer protocols"
                 : pd == 0x02 ? "X.244" : pd == 0x04 ? "IA5 characters" : pd == 0x05 ? "X.208 and X.209 coded"
                 : pd == 0x07 ? "V.120 rate adaption" : pd == 0x08 ? "Q.931 user-network call control messages" : "";
  r.element.children.push_back(std::move(node));
  ++r.at;
  // Only discriminator 0x04 declares the information to be characters; under the others it stays
  // in hex, since turning it into text would lose bit 8 and the control codes.
  if (pd == 0x04)
    Text(r, "User information");
  else
    r.Rest("User information");
}

void RestartIndicator(Reader& r) {
  if (!r.Need("class (octet 3)")) return;
  // The class is in the low three bits alone: 0x87 gives 7, all interfaces, and 0x80 gives 0,
  // indicated channels.
  const unsigned cls = Field(r.Octet(), 3, 1);
  r.Extension();
  r.Bits(3, 1, "Class", cls == 0 ? "indicated channels" : cls == 6 ? "single interface"
                        : cls == 7 ? "all interfaces" : "reserved");
  ++r.at;
  r.Rest("Octets");
}

}  // namespace

// The range from begin up to but not including end holds the contents alone, as the decoders take
// data[begin] for octet 3. The end must not exceed data.size(), since Reader checks positions
// against end only.
void DecodeQ931Element(std::span<const std::uint8_t> data, std::uint8_t identifier, std::uint32_t begin,
                       std::uint32_t end, Dss1Node& element) {
  Reader r{data, begin, end, element};
  switch (identifier) {
    case 0x04: BearerCapability(r, false); break;
    case 0x08: Cause(r); break;
    case 0x0D:
    // DecodeFacility gets the whole range itself and doesn't move r.at. Returning here keeps the
    // final Rest from adding the same octets again in hex.
    case 0x1C: DecodeFacility(data, begin, end, element); return;
    case 0x14: CallState(r); break;
    case 0x18: ChannelIdentification(r); break;
    case 0x1E: Progress(r); break;
    case 0x27: Notification(r); break;
    case 0x28: Text(r, "Display information"); break;
    case 0x29: DateTime(r); break;
    case 0x2C: Text(r, "Keypad information"); break;
    // These five share one number layout; the identifier is passed on because it decides whether
    // octets 3a and 3b can occur.
    case 0x4C:
    case 0x6C:
    case 0x70:
    case 0x74:
    case 0x76: PartyNumber(r, identifier); break;
    case 0x4D:
    case 0x6D:
    case 0x71: Subaddress(r); break;
    case 0x79: RestartIndicator(r); break;
    case 0x7C: BearerCapability(r, true); break;
    case 0x7D: HighLayer(r); break;
    case 0x7E: UserUser(r); break;
    default: break;
  }
  // For an identifier without a decoder r.at is still begin, so the whole contents appear in hex.
  // After a decoder that ran to the end this adds nothing.
  r.Rest("Contents");
}

}  // namespace decoding
