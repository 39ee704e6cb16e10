/*
 * Parses BER elements out of a byte span and builds display trees from them. ReadBerElement does
 * the bounds work and records how many contents octets are present; the other functions rely on
 * those offsets. BerTrees walks the elements side by side and BerTree makes a node of one, each
 * calling the other for constructed elements until the depth limit is used up. Trouble is carried
 * as text in the element and copied to its node, so damaged data still yields a tree.
 */
#include "decoding/ber_reader.h"

#include <algorithm>

namespace decoding {

// A1h matches class 2, constructed, number 1. The limit of 31 keeps a long-form tag numbered 31
// from matching an identifier whose low five bits are merely the long-form mark.
bool BerElement::Is(std::uint8_t identifier) const {
  return static_cast<std::uint8_t>(tagClass) == identifier >> 6 && constructed == ((identifier & 0x20) != 0) &&
         tagNumber == (identifier & 0x1Fu) && tagNumber < 31;
}

bool ReadBerElement(std::span<const std::uint8_t> data, std::uint32_t offset, std::uint32_t end, BerElement& e) {
  e = BerElement{};
  e.offset = offset;
  // The reads below test only against end, so it must not lie beyond the span.
  end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(data.size()));
  if (offset >= end) {
    e.problem = "no BER element: the data ends";
    return false;
  }
  std::uint32_t at = offset;
  const std::uint8_t first = data[at++];
  e.tagClass = static_cast<BerClass>(first >> 6);
  e.constructed = (first & 0x20) != 0;
  e.tagNumber = first & 0x1Fu;
  if (e.tagNumber == 31) {
    // High tag number form: seven bits an octet, the last one with bit 8 clear.
    e.tagNumber = 0;
    for (int octets = 0;; ++octets) {
      if (at >= end) {
        e.problem = "BER tag cut off by the end of the data";
        return false;
      }
      const std::uint8_t o = data[at++];
      // Four octets carry 28 bits, which fit the 32-bit number; a fifth is refused. For example,
      // 81h 02h gives 1 * 128 + 2 = 130.
      if (octets == 4) {
        e.problem = "BER tag number longer than four octets";
        return false;
      }
      e.tagNumber = e.tagNumber << 7 | (o & 0x7Fu);
      if ((o & 0x80) == 0) break;
    }
  }
  if (at >= end) {
    e.problem = "BER length octet missing: the data ends after the tag";
    return false;
  }
  const std::uint8_t lengthOctet = data[at++];
  if (lengthOctet < 0x80) {
    e.length = lengthOctet;
  } else if (lengthOctet == 0x80) {
    // Indefinite form: not used in DSS1 facilities; the contents are taken to the end.
    e.problem = "BER indefinite length: contents taken to the end of the enclosing data";
    e.length = end - at;
  } else {
    const std::uint32_t count = lengthOctet & 0x7Fu;
    // Four octets fill the 32-bit length. The octets 82h 01h 2Ch announce two length octets and
    // give 300.
    if (count > 4) {
      e.problem = "BER length of " + std::to_string(count) + " octets is not supported";
      return false;
    }
    if (end - at < count) {
      e.problem = "BER length octets cut off by the end of the data";
      return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) e.length = e.length << 8 | data[at++];
  }
  e.contentsOffset = at;
  // Cutting by the room left keeps End() within end: length 300 with 10 octets left gives 10.
  // Comparing with end - at also avoids a sum that could overflow.
  e.available = std::min<std::uint32_t>(e.length, end - at);
  if (e.available < e.length && e.problem.empty())
    e.problem = "BER length " + std::to_string(e.length) + " runs past the end: " + std::to_string(e.available) +
                " octets there";
  return true;
}

bool BerInteger(std::span<const std::uint8_t> data, const BerElement& e, std::int64_t& value) {
  if (e.available == 0 || e.available > 4) return false;
  // Starting from -1 extends the sign of a negative value: FFh 38h goes from -1 to -1 and then to
  // -256 + 56 = -200.
  value = (data[e.contentsOffset] & 0x80) != 0 ? -1 : 0;
  for (std::uint32_t i = 0; i < e.available; ++i) value = value * 256 + data[e.contentsOffset + i];
  return true;
}

namespace {

const char* UniversalName(std::uint32_t number) {
  switch (number) {
    case 1: return "BOOLEAN";
    case 2: return "INTEGER";
    case 3: return "BIT STRING";
    case 4: return "OCTET STRING";
    case 5: return "NULL";
    case 6: return "OBJECT IDENTIFIER";
    case 10: return "ENUMERATED";
    case 12: return "UTF8String";
    case 16: return "SEQUENCE";
    case 17: return "SET";
    case 18: return "NumericString";
    case 19: return "PrintableString";
    case 22: return "IA5String";
    case 23: return "UTCTime";
    case 24: return "GeneralizedTime";
    default: return nullptr;
  }
}

}  // namespace

std::string BerTagName(const BerElement& e) {
  switch (e.tagClass) {
    case BerClass::Universal:
      if (const char* name = UniversalName(e.tagNumber)) return name;
      return "[UNIVERSAL " + std::to_string(e.tagNumber) + "]";
    case BerClass::Application: return "[APPLICATION " + std::to_string(e.tagNumber) + "]";
    case BerClass::Context: return "[" + std::to_string(e.tagNumber) + "]";
    case BerClass::Private: return "[PRIVATE " + std::to_string(e.tagNumber) + "]";
  }
  return {};
}

Dss1Node BerTree(std::span<const std::uint8_t> data, const BerElement& e, int depthLimit) {
  // The node covers the tag and length octets as well as the contents: 02h 01h 05h spans 24 bits.
  Dss1Node node = NodeAt(data, BerTagName(e), e.offset, 0, 8 * (e.End() - e.offset));
  node.meaning = "length " + std::to_string(e.length);
  if (!e.problem.empty()) node.problems.push_back(e.problem);
  if (e.constructed && depthLimit > 0) {
    BerTrees(data, e.contentsOffset, e.End(), node.children, depthLimit - 1);
  } else {
    node.value = HexOctets(data.subspan(e.contentsOffset, e.available));
    if (e.constructed) node.problems.push_back("nested too deep: contents shown as octets");
  }
  return node;
}

// The caller keeps end within data, since an unreadable rest is cut out with subspan up to end.
void BerTrees(std::span<const std::uint8_t> data, std::uint32_t offset, std::uint32_t end, std::vector<Dss1Node>& into,
              int depthLimit) {
  while (offset < end) {
    BerElement e;
    if (!ReadBerElement(data, offset, end, e)) {
      Dss1Node rest = NodeAt(data, "Octets", offset, 0, 8 * (end - offset));
      rest.value = HexOctets(data.subspan(offset, end - offset));
      rest.problems.push_back(e.problem);
      into.push_back(std::move(rest));
      // Without a readable length there is no telling where the next element starts, so the rest
      // becomes one node and the walk stops.
      return;
    }
    into.push_back(BerTree(data, e, depthLimit));
    // An element that was read takes at least a tag and a length octet, so offset grows and the
    // loop ends.
    offset = e.End();
  }
}

}  // namespace decoding
