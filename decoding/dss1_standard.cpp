/*
 * Walks a Q.931 message once from front to back and appends a node to the result for each header
 * field and element. ReadDss1Standard sets up a Walk whose cursor and codeset state are shared by
 * its methods. Header has to run first, since it leaves the cursor on the first element; when it
 * returns false the elements are not read. Elements then picks Shift, SingleOctet or
 * VariableLength by the top bits of each octet, and those shifts decide whether built-in tables or
 * the site's tables explain what follows.
 */
#include "decoding/dss1_standard.h"

#include <string>

#include "decoding/q931_elements.h"
#include "decoding/q931_tables.h"

namespace decoding {

namespace {

constexpr std::uint8_t Q931Discriminator = 0x08;

// The span covers the parameter itself, so it must not outlive this call; HexOctets returns a
// string of its own.
std::string Hex2(std::uint8_t octet) { return HexOctets(std::span<const std::uint8_t>(&octet, 1)); }

std::string_view DiscriminatorMeaning(std::uint8_t pd) {
  if (pd == Q931Discriminator) return "Q.931 / EN 300 403 user-network call control";
  if (pd == 0x00) return "user-specific protocol";
  if (pd >= 0x40 && pd <= 0x4F) return "national use";
  return "other layer 3 protocol";
}

// `at` is the next unread octet. `active` is the codeset of the next element, `locked` the one to
// fall back to once a non-locking shift is used up. `out` refers to the caller's vector, which has
// to outlive the walk.
struct Walk {
  std::span<const std::uint8_t> data;
  Dss1SiteTables* site;
  std::vector<Dss1Node>& out;
  std::uint32_t at = 0;
  std::uint8_t locked = 0;
  std::uint8_t active = 0;
  bool nonLockingPending = false;

  std::uint32_t Size() const { return static_cast<std::uint32_t>(data.size()); }

  // Header; false when the message is not a call control message or its header is cut off.
  bool Header() {
    // Read without a size check: ReadDss1Standard has already returned on empty data.
    const std::uint8_t pd = data[0];
    Dss1Node discriminator = NodeAt(data, "Protocol discriminator", 0, 0, 8);
    discriminator.value = Hex2(pd);
    discriminator.meaning = std::string(DiscriminatorMeaning(pd));
    if (pd != Q931Discriminator) {
      discriminator.problems.push_back("not a call control message: the rest is shown as octets");
      out.push_back(std::move(discriminator));
      AddRest(1);
      return false;
    }
    out.push_back(std::move(discriminator));
    if (Size() < 2) {
      out.back().problems.push_back("header cut off: the call reference length octet is missing");
      return false;
    }
    const std::uint8_t lengthOctet = data[1];
    const unsigned length = lengthOctet & 0x0Fu;
    Dss1Node referenceLength = NodeAt(data, "Call reference length", 1, 4, 4);
    referenceLength.value = std::to_string(length);
    if ((lengthOctet & 0xF0) != 0) referenceLength.problems.push_back("spare bits 8-5 of octet 2 are not 0");
    out.push_back(std::move(referenceLength));
    at = 2;
    if (length == 0) {
      Dss1Node dummy = NodeAt(data, "Call reference", 1, 4, 4);
      dummy.value = "dummy";
      out.push_back(std::move(dummy));
    } else {
      // Size() is at least 2 here, so Size() - 2 in the message below cannot wrap. With length 2
      // and three octets of data it reports 1 there, and that octet is still shown through
      // AddRest.
      if (Size() < 2 + length) {
        out.back().problems.push_back("header cut off: a call reference of " + std::to_string(length) +
                                      " octets, " + std::to_string(Size() - 2) + " there");
        AddRest(2);
        return false;
      }
      Dss1Node flag = NodeAt(data, "Call reference flag", 2, 0, 1);
      const bool toOrigin = (data[2] & 0x80) != 0;
      flag.value = toOrigin ? "1" : "0";
      flag.meaning = toOrigin ? "to the side that originated the call reference"
                              : "from the side that originated the call reference";
      out.push_back(std::move(flag));
      // The flag takes the top bit of the first octet, so the value starts at bit 1 and is one bit
      // short of whole octets. With length 2, octets 85h 01h give flag 1 and value 0501; the mask
      // below keeps the flag out of the digits.
      Dss1Node value = NodeAt(data, "Call reference value", 2, 1, 8 * length - 1);
      std::vector<std::uint8_t> octets(data.begin() + 2, data.begin() + 2 + length);
      octets[0] &= 0x7F;
      value.value = HexOctets(octets);
      out.push_back(std::move(value));
      at = 2 + length;
    }
    // The last node is now the call reference, dummy or real, so the missing type is reported
    // there.
    if (at >= Size()) {
      out.back().problems.push_back("header cut off: the message type octet is missing");
      return false;
    }
    const std::uint8_t type = data[at];
    Dss1Node messageType = NodeAt(data, "Message type", at, 0, 8);
    messageType.value = Hex2(type);
    if ((type & 0x80) != 0)
      messageType.problems.push_back("bit 8 of the message type is set: reserved for extension");
    else
      messageType.meaning = std::string(Q931MessageTypeName(type));
    if (messageType.meaning.empty() && (type & 0x80) == 0)
      messageType.problems.push_back("message type not defined by Q.931 / EN 300 403");
    out.push_back(std::move(messageType));
    ++at;
    return true;
  }

  void AddRest(std::uint32_t from) {
    // A message that ends at `from` gets no empty node.
    if (from >= Size()) return;
    Dss1Node rest = NodeAt(data, "Octets", from, 0, 8 * (Size() - from));
    rest.value = HexOctets(data.subspan(from));
    out.push_back(std::move(rest));
  }

  std::string SiteName(std::uint8_t identifier) const {
    return site != nullptr ? site->ElementName(active, identifier) : std::string();
  }

  // Codeset 0 is named from the built-in table. Other codesets get a child telling the number,
  // placed before any contents, and from 5 up a name from the site; 1 to 4 stay without a meaning.
  void NameElement(Dss1Node& element, std::uint8_t key) const {
    if (active == 0) {
      element.meaning = std::string(Q931ElementName(key));
    } else {
      element.children.push_back(NodeAt(data, "Codeset", element.byteOffset, 0, 0));
      element.children.back().value = std::to_string(active);
      if (active >= 5) element.meaning = SiteName(key);
    }
  }

  void Shift(std::uint8_t octet) {
    const auto codeset = static_cast<std::uint8_t>(octet & 0x07);
    const bool locking = (octet & 0x08) == 0;
    Dss1Node element = NodeAt(data, "IE", at, 0, 8);
    element.value = Hex2(octet);
    element.meaning = locking ? "Locking shift" : "Non-locking shift";
    AddBits(element, data, at, 4, 4, "Shift type", locking ? "locking" : "non-locking");
    std::string_view applies = codeset == 0   ? "Q.931 information elements"
                               : codeset == 4 ? "ISO/IEC standard information elements"
                               : codeset == 5 ? "national information elements"
                               : codeset == 6 ? "information elements specific to the local network"
                               : codeset == 7 ? "user-specific information elements"
                                              : "reserved";
    AddBits(element, data, at, 3, 1, "New codeset", applies);
    element.children.push_back(NodeAt(data, "Applies to", at, 0, 0));
    element.children.back().value = locking ? "the elements that follow, up to the next locking shift"
                                            : "the next element only";
    if (codeset >= 1 && codeset <= 3) element.problems.push_back("codeset " + std::to_string(codeset) + " is reserved");
    // Compared with `locked`, not `active`, so a preceding non-locking shift does not count. After
    // 96h (locking to 6), 95h is reported but still takes effect below.
    if (locking && codeset < locked)
      element.problems.push_back("locking shift to a lower codeset than the active one");
    if (nonLockingPending) element.problems.push_back("shift right after a non-locking shift");
    out.push_back(std::move(element));
    // Updated last, because the checks above need the state from before this shift.
    active = codeset;
    if (locking) locked = codeset;
    nonLockingPending = !locking;
  }

  void SingleOctet(std::uint8_t octet) {
    // Octets A0h to AFh are identified by the whole octet; in the others the low four bits are
    // contents. B3h gives key B0h, while A1h stays A1h.
    const auto key = static_cast<std::uint8_t>((octet & 0xF0) == 0xA0 ? octet : octet & 0xF0);
    Dss1Node element = NodeAt(data, "IE", at, 0, 8);
    element.value = Hex2(octet);
    NameElement(element, key);
    if (active != 0) {
      std::vector<Dss1Node> contents;
      // When the site has no description, or there is no site, the low bits are shown undecoded.
      if (active >= 5 && site != nullptr && site->ElementContents(active, key, at, 1, contents))
        for (Dss1Node& n : contents) element.children.push_back(std::move(n));
      else
        AddBits(element, data, at, 4, 1, "Contents");
    } else if (key == 0xB0) {
      const unsigned level = octet & 0x0Fu;
      AddBits(element, data, at, 4, 1, "Congestion level",
              level == 0 ? "receiver ready" : level == 0x0F ? "receiver not ready" : "reserved");
    } else if (key == 0xD0) {
      const unsigned indication = octet & 0x0Fu;
      AddBits(element, data, at, 4, 1, "Repeat indication",
              indication == 2 ? "prioritized list for selecting one possibility" : "reserved");
    } else if (key != 0xA0 && key != 0xA1) {
      element.problems.push_back("single-octet element not defined for codeset 0");
      AddBits(element, data, at, 4, 1, "Contents");
    }
    out.push_back(std::move(element));
  }

  void VariableLength(std::uint8_t identifier) {
    Dss1Node element = NodeAt(data, "IE", at, 0, 8);
    element.value = Hex2(identifier);
    NameElement(element, identifier);
    if (active == 0 && element.meaning.empty()) element.meaning = "unknown element";
    // Without a length octet the start of a next element is unknown, so the cursor moves to the
    // end and the walk stops.
    if (at + 1 >= Size()) {
      element.problems.push_back("element cut off: its length octet is missing");
      out.push_back(std::move(element));
      at = Size();
      return;
    }
    const std::uint32_t length = data[at + 1];
    const std::uint32_t begin = at + 2;
    // `begin` is at most Size() after the check above, so the subtraction cannot wrap. Length 5
    // with begin 8 and ten octets of data gives there = 2.
    const std::uint32_t there = std::min(length, Size() - begin);
    // The node was made over the identifier alone; it is widened to take in the length octet and
    // the contents present.
    element.widthBits = 8 * (2 + there);
    element.bytes.assign(data.begin() + at, data.begin() + begin + there);
    Dss1Node lengthNode = NodeAt(data, "Length", at + 1, 0, 8);
    lengthNode.value = std::to_string(length);
    element.children.push_back(std::move(lengthNode));
    if (there < length)
      element.problems.push_back("length " + std::to_string(length) + " runs past the end of the data: " +
                                 std::to_string(there) + " octets there");
    if (active == 0) {
      DecodeQ931Element(data, identifier, begin, begin + there, element);
    } else {
      std::vector<Dss1Node> contents;
      // Empty contents are not passed to the site; `there` rather than the stated length keeps the
      // range within the data.
      if (active >= 5 && site != nullptr && there > 0 && site->ElementContents(active, identifier, begin, there, contents))
        for (Dss1Node& n : contents) element.children.push_back(std::move(n));
      else
        AddOctets(element, data, begin, begin + there, "Contents");
    }
    out.push_back(std::move(element));
    // Advancing by the octets present keeps the cursor from passing Size() when the stated length
    // is too long.
    at = begin + there;
  }

  void Elements() {
    while (at < Size()) {
      const std::uint8_t octet = data[at];
      const bool shift = (octet & 0xF0) == 0x90;
      // Taken before the element is read and acted on after it, so the element itself still uses
      // the shifted codeset. With `locked` 0, 9Eh makes one element codeset 6 and the one after it
      // codeset 0 again. A shift skips the restore, or it would undo itself.
      const bool restoreAfter = nonLockingPending && !shift;
      if (shift) {
        Shift(octet);
        ++at;
        continue;
      }
      if ((octet & 0x80) != 0) {
        SingleOctet(octet);
        ++at;
      } else {
        VariableLength(octet);
      }
      if (restoreAfter) {
        active = locked;
        nonLockingPending = false;
      }
    }
    // Still pending here means the last octet read was that shift, so the last node is its own.
    if (nonLockingPending) out.back().problems.push_back("non-locking shift with no element after it");
  }
};

}  // namespace

// `site` is called during the walk, so it has to stay valid until this returns.
std::vector<Dss1Node> ReadDss1Standard(std::span<const std::uint8_t> data, Dss1SiteTables* site) {
  std::vector<Dss1Node> out;
  if (data.empty()) return out;
  Walk walk{data, site, out};
  if (walk.Header()) walk.Elements();
  return out;
}

}  // namespace decoding
