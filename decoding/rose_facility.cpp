/*
 * Decodes the contents of a facility element into a tree of display nodes. DecodeFacility reads
 * the profile octet and then walks the BER elements after it; Component picks a decoder by tag,
 * and that decoder draws elements in order from a cursor, which also holds the node that receives
 * the results. Faulty input becomes a problem text on a node, and octets that cannot be parsed are
 * shown in hex. The cursor moves forward only, except where a decoder steps back over an element
 * it cannot interpret, to show it whole.
 */
#include "decoding/rose_facility.h"

#include <string>

#include "decoding/ber_reader.h"
#include "decoding/q931_elements.h"
#include "decoding/q931_tables.h"

namespace decoding {

namespace {

// Expects the five-bit field with the extension bit already removed: octet 91h arrives as 11h.
// Values without a case are named too, so the result is never empty.
std::string_view ProfileMeaning(unsigned profile) {
  switch (profile) {
    case 0x11: return "Remote Operations Protocol";
    case 0x12: return "CMIP Protocol";
    case 0x13: return "ACSE Protocol";
    case 0x1F: return "networking extensions";
    default: return "reserved";
  }
}

// A node for an element whose contents are one value, shown with the meaning the tables give.
Dss1Node ValueNode(std::span<const std::uint8_t> data, const BerElement& e, std::string_view name) {
  // The node spans the tag and length octets as well as the contents, and its size is in bits: an
  // element of three octets gives 24.
  Dss1Node node = NodeAt(data, name, e.offset, 0, 8 * (e.End() - e.offset));
  if (!e.problem.empty()) node.problems.push_back(e.problem);
  return node;
}

// The number in value may be used only when ok comes back true. The tag is not checked here, so
// the same code serves INTEGER elements and the context tags of linked IDs and reject problems.
Dss1Node IntegerNode(std::span<const std::uint8_t> data, const BerElement& e, std::string_view name,
                     std::int64_t& value, bool& ok) {
  Dss1Node node = ValueNode(data, e, name);
  ok = BerInteger(data, e, value);
  if (ok)
    node.value = std::to_string(value);
  else {
    node.value = HexOctets(data.subspan(e.contentsOffset, e.available));
    node.problems.push_back(e.available == 0 ? "empty integer" : "integer wider than four octets");
  }
  return node;
}

// A component's elements in order; `next` gives the one after the last read, or nothing.
struct Elements {
  std::span<const std::uint8_t> data;
  // Offset of the next unread octet; like end, which is one past the last, it counts from the
  // start of data and not from the component.
  std::uint32_t at;
  std::uint32_t end;
  // Held by reference, so the node must stay where it is until the decoder is done; Component
  // moves it into the facility only afterwards.
  Dss1Node& component;

  // False means either that nothing is left or that the next element is unreadable. In the second
  // case the remaining octets become one node with the problem, and the cursor jumps to the end so
  // that later calls of Next and Rest do not show them again.
  bool Next(BerElement& e) {
    if (at >= end) return false;
    if (!ReadBerElement(data, at, end, e)) {
      Dss1Node rest = NodeAt(data, "Octets", at, 0, 8 * (end - at));
      rest.value = HexOctets(data.subspan(at, end - at));
      rest.problems.push_back(e.problem);
      component.children.push_back(std::move(rest));
      at = end;
      return false;
    }
    at = e.End();
    return true;
  }
  void Missing(std::string_view what) { component.problems.push_back("component ends before its " + std::string(what)); }
  // What is left, as a BER tree under one node.
  void Rest(std::string_view name) {
    if (at >= end) return;
    Dss1Node rest = NodeAt(data, name, at, 0, 8 * (end - at));
    BerTrees(data, at, end, rest.children);
    component.children.push_back(std::move(rest));
    at = end;
  }
};

// Does not report failure to its caller, whose own next read then fails as well: an empty invoke
// gets a problem for the invoke ID and another for the operation value.
void InvokeId(Elements& in, bool nullAllowed) {
  BerElement e;
  if (!in.Next(e)) {
    in.Missing("invoke ID");
    return;
  }
  // Only Reject allows NULL, for a rejected component whose invoke ID could not be determined.
  // Elsewhere a NULL goes on to the integer path and gets a problem for its tag.
  if (nullAllowed && e.Is(0x05)) {
    Dss1Node node = ValueNode(in.data, e, "Invoke ID");
    node.value = "NULL";
    node.meaning = "not derivable";
    in.component.children.push_back(std::move(node));
    return;
  }
  std::int64_t value = 0;
  bool ok = false;
  Dss1Node node = IntegerNode(in.data, e, "Invoke ID", value, ok);
  if (!e.Is(0x02)) node.problems.push_back("invoke ID is not an INTEGER (tag " + BerTagName(e) + ")");
  in.component.children.push_back(std::move(node));
}

// An operation or error value: a local INTEGER code named from the tables, or a global OBJECT
// IDENTIFIER shown in hex.
void CodeValue(Elements& in, const BerElement& e, std::string_view name, std::string_view (*named)(std::int64_t)) {
  if (e.Is(0x06)) {
    Dss1Node node = ValueNode(in.data, e, name);
    node.value = HexOctets(in.data.subspan(e.contentsOffset, e.available));
    node.meaning = "global (object identifier)";
    in.component.children.push_back(std::move(node));
    return;
  }
  std::int64_t value = 0;
  bool ok = false;
  Dss1Node node = IntegerNode(in.data, e, name, value, ok);
  if (!e.Is(0x02)) node.problems.push_back(std::string(name) + " is neither INTEGER nor OBJECT IDENTIFIER");
  // Without this check a failed read could leave 0 to be looked up, and as an error 0 is named
  // notSubscribed.
  if (ok) node.meaning = std::string(named(value));
  in.component.children.push_back(std::move(node));
}

// For example, the contents 02 01 05 02 01 22 give invoke ID 5 and operation value 34, named
// aOCDChargingUnit, with no argument node.
void Invoke(Elements& in) {
  InvokeId(in, false);
  BerElement e;
  if (!in.Next(e)) {
    in.Missing("operation value");
    return;
  }
  // The linked ID is optional and recognized by its tag [0]. When it is absent, the element just
  // read is already the operation value and must be passed on, not read again.
  if (e.Is(0x80)) {
    std::int64_t value = 0;
    bool ok = false;
    in.component.children.push_back(IntegerNode(in.data, e, "Linked ID", value, ok));
    if (!in.Next(e)) {
      in.Missing("operation value");
      return;
    }
  }
  CodeValue(in, e, "Operation value", OperationName);
  in.Rest("Argument");
}

void ReturnResult(Elements& in) {
  InvokeId(in, false);
  BerElement e;
  if (!in.Next(e)) return;   // a result without a value
  if (!e.Is(0x30)) {
    // Steps back to the tag, so that Rest shows the unexpected element itself and not just what
    // follows it.
    in.at = e.offset;
    in.component.problems.push_back("result is not a SEQUENCE");
    in.Rest("Result");
    return;
  }
  // A second cursor confined to the SEQUENCE but filling the same component: the operation value
  // and the result appear beside the invoke ID.
  Elements inner{in.data, e.contentsOffset, e.End(), in.component};
  BerElement op;
  if (!inner.Next(op)) {
    in.Missing("operation value");
    return;
  }
  CodeValue(inner, op, "Operation value", OperationName);
  inner.Rest("Result");
  // The SEQUENCE has no node of its own, so its problem goes on the component.
  if (!e.problem.empty()) in.component.problems.push_back(e.problem);
}

void ReturnError(Elements& in) {
  InvokeId(in, false);
  BerElement e;
  if (!in.Next(e)) {
    in.Missing("error value");
    return;
  }
  CodeValue(in, e, "Error value", ErrorName);
  in.Rest("Parameter");
}

void Reject(Elements& in) {
  InvokeId(in, true);
  BerElement e;
  if (!in.Next(e)) {
    in.Missing("problem");
    return;
  }
  static constexpr std::string_view Kinds[] = {"General problem", "Invoke problem", "Return result problem",
                                               "Return error problem"};
  // This test also keeps the index into Kinds within its four entries. As an example of a good
  // problem, 81 01 01 has tag 1 and code 1: an Invoke problem, unrecognizedOperation.
  if (e.tagClass != BerClass::Context || e.constructed || e.tagNumber > 3) {
    in.at = e.offset;
    in.component.problems.push_back("problem tag " + BerTagName(e) + " is not one of [0] to [3]");
    in.Rest("Problem");
    return;
  }
  std::int64_t value = 0;
  bool ok = false;
  Dss1Node node = IntegerNode(in.data, e, Kinds[e.tagNumber], value, ok);
  if (ok) node.meaning = std::string(RejectProblemName(e.tagNumber, value));
  in.component.children.push_back(std::move(node));
  in.Rest("Octets");
}

std::string_view InterpretationName(std::int64_t v) {
  switch (v) {
    case 0: return "discard any unrecognized invoke PDU";
    case 1: return "clear call if any invoke PDU not recognized";
    case 2: return "reject any unrecognized invoke PDU";
    default: return {};
  }
}

void Component(std::span<const std::uint8_t> data, const BerElement& e, Dss1Node& facility) {
  Dss1Node node = ValueNode(data, e, "Component");
  // Shows the tag octet only; the branches for elements that are not components clear or replace
  // it.
  node.value = HexOctets(data.subspan(e.offset, 1));
  Elements in{data, e.contentsOffset, e.End(), node};
  if (e.Is(0xA1)) {
    node.meaning = "invoke";
    Invoke(in);
  } else if (e.Is(0xA2)) {
    node.meaning = "return result";
    ReturnResult(in);
  } else if (e.Is(0xA3)) {
    node.meaning = "return error";
    ReturnError(in);
  } else if (e.Is(0xA4)) {
    node.meaning = "reject";
    Reject(in);
  } else if (e.Is(0xAA)) {
    node.name = "Network facility extension";
    node.value.clear();
    in.Rest("Contents");
  } else if (e.Is(0x92)) {
    node.name = "Network protocol profile";
    node.value = HexOctets(data.subspan(e.contentsOffset, e.available));
  } else if (e.Is(0x8B)) {
    node.name = "Interpretation";
    std::int64_t value = 0;
    if (BerInteger(data, e, value)) {
      node.value = std::to_string(value);
      node.meaning = std::string(InterpretationName(value));
    } else {
      node.value = HexOctets(data.subspan(e.contentsOffset, e.available));
    }
  } else {
    node.problems.push_back("not a ROSE component: tag " + BerTagName(e));
    in.Rest("Contents");
  }
  facility.children.push_back(std::move(node));
}

}  // namespace

void DecodeFacility(std::span<const std::uint8_t> data, std::uint32_t begin, std::uint32_t end, Dss1Node& element) {
  if (begin >= end) {
    element.problems.push_back("element ends before its protocol profile (octet 3)");
    return;
  }
  const std::uint8_t o3 = data[begin];
  AddBits(element, data, begin, 8, 8, "Extension");
  Dss1Node& profile = AddBits(element, data, begin, 5, 1, "Protocol profile", ProfileMeaning(o3 & 0x1Fu));
  // The profile octet is the last of its group; a clear extension bit is a fault of the sender,
  // and what follows is still read as components.
  if ((o3 & 0x80) == 0) profile.problems.push_back("extension bit of the protocol profile octet is 0");
  const unsigned kind = o3 & 0x1Fu;
  std::uint32_t at = begin + 1;
  // Only these two profiles are read as components. Under another one the octets are shown as a
  // plain BER tree, without ROSE names.
  if (kind != 0x11 && kind != 0x1F) {
    Dss1Node rest = NodeAt(data, "Contents", at, 0, 8 * (end - at));
    BerTrees(data, at, end, rest.children);
    if (at < end) element.children.push_back(std::move(rest));
    return;
  }
  while (at < end) {
    BerElement e;
    if (!ReadBerElement(data, at, end, e)) {
      // Without a readable element there is no telling where the next component starts, so the
      // rest is shown as one block and decoding stops.
      Dss1Node rest = NodeAt(data, "Octets", at, 0, 8 * (end - at));
      rest.value = HexOctets(data.subspan(at, end - at));
      rest.problems.push_back(e.problem);
      element.children.push_back(std::move(rest));
      return;
    }
    Component(data, e, element);
    // Moves to the element's own end, however far its decoder got, so bad contents in one
    // component do not shift the start of the next.
    at = e.End();
  }
}

}  // namespace decoding
