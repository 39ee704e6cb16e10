// Writes the sample description database into the folder given on the command line: the
// tables below are the whole of it, so a new sample message needs a line here and one in
// trace.txt.
#include <cstdio>
#include <string>
#include <vector>

#include "samples/description_builder.h"

namespace {

using namespace descbuild;

// The message numbers of trace.txt.
constexpr std::uint16_t CallSetup = 1, Status = 2, Chain = 3, Dss1Setup = 4, Keepalive = 5;

struct Mbid {
  std::uint16_t mbid;
  const char* name;
  MbidIndexSpec entry;
};
constexpr std::int32_t LineStateElements = -2;   // stands for the line states' descriptor below
const Mbid Mbids[] = {
    {0x05, "CALL_REFERENCE", {0, -1}},
    {0x21, "TRUNK_GROUP", {0, -1}},
    {0x30, "LINE_STATE", {0, LineStateElements}},
    {0x72, "VMI", {0, -1}},
    {0x81, "CALL_CONTROL", {0, -1}},
    {0x82, "CALLED_PARTY", {0, -1}},
    {0xE5, "RELEASE_GUARD", {0, -1}},
};

struct Vmi {
  std::uint16_t vmi;
  const char* name;
};
const Vmi Vmis[] = {{0, "NO_VMI"}, {12, "SUBSCRIBER_LINE"}};

// What the fields of message 1 refer to, besides plain values.
enum class Refers { Nothing, MessageKinds, LineStates, Digits };

// The structure of message 1: its fields by name, kind, size and byte offset; a conditional
// field names the field (by its place in this table) whose value must equal its discriminator.
struct Field {
  const char* name;
  std::uint8_t kind;
  std::int32_t sizeBits;
  std::uint16_t byteOffset;
  Refers refers = Refers::Nothing;
  int control = -1;
  std::uint16_t discriminator = 0;
};
const Field CallSetupFields[] = {
    {"msg_kind", 1, 8, 0, Refers::MessageKinds},      // named through a synonym chain
    {"channel", 2, 8, 1},
    {"call_ref", 4, 16, 2},
    {"line_state", 8, 2, 4, Refers::LineStates},      // a set element with its name
    {"bearer", 2, 8, 5},
    {"speech_codec", 4, 16, 6, Refers::Nothing, 4, 1},   // only when bearer is 1
    {"data_rate", 2, 8, 6, Refers::Nothing, 4, 2},       // only when bearer is 2
    {"digits", 11, 80, 8, Refers::Digits},            // an array of ten characters
    {"security_key", 2, 192, 18},                     // a wide number, wrapped
};

const std::vector<std::pair<std::uint16_t, std::string>> MessageKinds = {
    {0x21, "SETUP"}, {0x22, "RELEASE"}, {0x23, "STATUS"}};
const std::vector<std::string> LineStates = {"IDLE", "SEIZED", "TALKING", "RELEASED"};

// The DSS1 tables of message 4: names of message types and of the elements of codesets 0 and 6,
// and the element table, whose entries decode the bearer capability and show the rest raw.
using Names = std::vector<std::pair<std::uint16_t, std::string>>;
const Names MessageTypes = {{0x01, "ALERTING"}, {0x05, "SETUP"}, {0x07, "CONNECT"}, {0x4D, "RELEASE"}};
const Names Codeset0Elements = {{0x04, "BEARER CAPABILITY"}, {0x1C, "FACILITY"}, {0x70, "CALLED PARTY NUMBER"},
                                {0x90, "SHIFT"}, {0xA1, "SENDING COMPLETE"}};
const Names Codeset6Elements = {{0x90, "SHIFT"}, {0x01, "CHARGING INFO"}};
const std::vector<std::string> BearerCapabilityFields = {"coding_standard", "transfer_rate", "user_info_layer1"};
constexpr std::uint8_t BearerCapability = 0x04;

std::int32_t AddNamingMode(DescriptionSet& set, std::uint16_t modeId, const Names& names) {
  ModeHeaderSpec naming;
  naming.modeId = modeId;
  naming.sizeBits = 8;
  naming.kind = 14;
  naming.synonymIndex = set.AddSynonymChain(names);
  return set.AddMode(naming);
}

// A structure of one-byte numbers, one after the other.
std::int32_t AddByteStructure(DescriptionSet& set, std::uint16_t modeId, const std::vector<std::string>& names) {
  ModeHeaderSpec structure;
  structure.modeId = modeId;
  structure.sizeBits = static_cast<std::int32_t>(8 * names.size());
  structure.kind = 10;
  const std::int32_t index = set.AddMode(structure);
  FieldRecordSpec field;
  field.modeId = modeId;
  field.sizeBits = 8;
  field.kind = 2;
  for (const std::string& name : names) {
    field.name = name;
    set.AddField(field);
    ++field.byteOffset;
  }
  return index;
}

// A structure whose first field is passed over; each further field with a control reference is
// an entry: for the element whose identifier is its discriminator, or the catch-all.
std::int32_t AddElementTable(DescriptionSet& set, std::uint16_t modeId, std::int32_t bearerCapability) {
  ModeHeaderSpec table;
  table.modeId = modeId;
  table.name = "ELEMENT_TABLE";
  table.kind = 10;
  const std::int32_t index = set.AddMode(table);
  FieldRecordSpec entry;
  entry.modeId = modeId;
  entry.name = "first";
  entry.controlReference = index + 1;
  set.AddField(entry);
  entry.name = "bearer_capability";
  entry.discriminator = BearerCapability;
  entry.typeReference = bearerCapability;
  set.AddField(entry);
  entry.name = "any_other";
  entry.discriminator = 0;
  entry.typeReference = -1;
  entry.flags = FieldAlwaysPresent;
  set.AddField(entry);
  return index;
}

DescriptionSet SampleSet() {
  DescriptionSet set;
  set.ReserveDss1Tables();
  ModeHeaderSpec kinds;
  kinds.modeId = 90;
  kinds.sizeBits = 8;
  kinds.name = "MSG_KIND";
  kinds.kind = 14;
  kinds.synonymIndex = set.AddSynonymChain(MessageKinds);
  const std::int32_t messageKinds = set.AddMode(kinds);
  const std::int32_t lineStates = set.AddSetElements(LineStates);
  ModeHeaderSpec digits;
  digits.modeId = 91;
  digits.name = "DIGITS";
  digits.kind = 11;
  digits.baseKind = 13;
  digits.elementSizeBits = 8;
  digits.dim1Low = 1;
  digits.dim1High = 10;
  const std::int32_t digitArray = set.AddMode(digits);

  constexpr std::uint16_t CallSetupId = 100;
  ModeHeaderSpec structure;
  structure.modeId = CallSetupId;
  structure.sizeBits = 336;
  structure.name = "CALL_SETUP";
  structure.kind = 10;
  const std::int32_t callSetup = set.AddMode(structure);
  for (const Field& f : CallSetupFields) {
    FieldRecordSpec field;
    field.modeId = CallSetupId;
    field.name = f.name;
    field.sizeBits = f.sizeBits;
    field.byteOffset = f.byteOffset;
    field.kind = f.kind;
    switch (f.refers) {
      case Refers::Nothing: break;
      case Refers::MessageKinds: field.typeReference = messageKinds; break;
      case Refers::LineStates: field.typeReference = lineStates; break;
      case Refers::Digits: field.typeReference = digitArray; break;
    }
    if (f.control >= 0) {
      field.controlReference = callSetup + 1 + f.control;
      field.discriminator = f.discriminator;
    }
    set.AddField(field);
  }

  set.SetDss1Table(Dss1MessageTypeNames, AddNamingMode(set, 200, MessageTypes));
  set.SetDss1Table(Dss1CodesetElementNames(0), AddNamingMode(set, 201, Codeset0Elements));
  set.SetDss1Table(Dss1CodesetElementNames(6), AddNamingMode(set, 202, Codeset6Elements));
  const std::int32_t bearer = AddByteStructure(set, 203, BearerCapabilityFields);
  set.SetDss1Table(Dss1ElementTable, AddElementTable(set, 204, bearer));

  set.SetMessageEntry(CallSetup, static_cast<std::uint32_t>(callSetup));
  set.SetMessageEntry(Status, NoDescription);
  set.SetMessageEntry(Chain, MbidChainEntry);
  set.SetMessageEntry(Dss1Setup, Dss1Entry);
  set.SetMessageEntry(Keepalive, NotShownEntry);
  for (std::uint16_t n = 0; n <= Keepalive; ++n) set.SetUserbufferEntry(n, NoDescription);

  for (const Mbid& m : Mbids) {
    MbidIndexSpec entry = m.entry;
    if (entry.reference == LineStateElements) entry.reference = lineStates;
    set.SetMbidEntry(m.mbid, entry);
    set.SetBidName(m.mbid, m.name);
  }
  for (const Vmi& v : Vmis) set.SetVmiName(v.vmi, v.name);
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_database FOLDER\n");
    return 2;
  }
  if (!WriteDescriptionSet(SampleSet(), argv[1], "SAMPLE", "SAMPLE.VMI", "SAMPLE.BNM")) {
    std::fprintf(stderr, "make_sample_database: cannot write the database in %s\n", argv[1]);
    return 1;
  }
  return 0;
}
