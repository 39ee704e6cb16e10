// DSS1 messages: header, element names per codeset with shifts, facility profiles, contents
// through the element table or raw, and walks that meet the end of the data.
#include "decoding/dss1_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decoding/dss1_standard_conversion.h"
#include "decoding/warnings.h"
#include "decoding/trace_message.h"
#include "decoder_fixture.h"

using namespace toolkit;

using namespace decoding;

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;
using descbuild::FieldRecordSpec;
using descbuild::ModeHeaderSpec;

using decodertest::gLines;
using decodertest::gWarnings;

// Builds the description set that the DSS1 decoder reads its names and layouts from. The helpers
// add modes to the set and return their indices, which are then put into the fixed DSS1 tables. A
// test fills the set first, calls OpenDatabase, and decodes after that; what is added to the set
// later is not in the opened database.
struct Dss1Decoder : decodertest::DecoderTest {
  // Fields are tied to their mode by its id, so each mode gets a fresh one; two structures with
  // the same id would share their fields.
  std::uint16_t nextModeId = 1;

  // Makes a mode of 8 bits that maps a value to a name and returns its index. The names are given
  // in capitals, but a decoded line shows the value in four digits and the name in small letters:
  // 0x05 with SETUP becomes 0005_setup.
  std::int32_t NamingMode(const std::vector<std::pair<std::uint16_t, std::string>>& names) {
    ModeHeaderSpec given;
    given.modeId = nextModeId++;
    given.kind = descdb::KindSynonym;
    given.sizeBits = 8;
    given.synonymIndex = set.AddSynonymChain(names);
    return set.AddMode(given);
  }
  // Lays out one number field of 8 bits per name, each at the byte offset of its place in the
  // list. With coding, rate and layer1 the contents 80 90 A3 are therefore shown as coding = 80,
  // rate = 90 and layer1 = A3.
  std::int32_t Structure(const std::vector<std::string>& byteFields) {
    ModeHeaderSpec given;
    given.modeId = nextModeId++;
    given.kind = descdb::KindStructure;
    const std::int32_t index = set.AddMode(given);
    for (std::size_t i = 0; i < byteFields.size(); ++i) {
      FieldRecordSpec field;
      field.modeId = given.modeId;
      field.name = byteFields[i];
      field.sizeBits = 8;
      field.byteOffset = static_cast<std::uint16_t>(i);
      field.kind = descdb::KindNumber;
      set.AddField(field);
    }
    return index;
  }
  // A number of 4 bits, as wide as the value in the low half of a single-octet element: D2 read
  // through it shows 02.
  std::int32_t Nibble() {
    ModeHeaderSpec given;
    given.modeId = nextModeId++;
    given.kind = descdb::KindNumber;
    given.sizeBits = 4;
    return set.AddMode(given);
  }
  // One row of the element table. With type left at -1 the element's contents are shown as raw
  // octets, and catchAll makes the row apply whatever the identifier is.
  struct Entry {
    // The element's identifier, or codeset and identifier together for the standard reading: 0x604
    // is element 04 of codeset 6.
    std::uint16_t key = 0;
    std::int32_t type = -1;
    bool catchAll = false;
  };
  // The element table: a structure whose first field is passed over and whose other fields with
  // a control reference are the entries.
  std::int32_t ElementTable(const std::vector<Entry>& entries) {
    ModeHeaderSpec given;
    given.modeId = nextModeId++;
    given.kind = descdb::KindStructure;
    const std::int32_t index = set.AddMode(given);
    FieldRecordSpec first;
    first.modeId = given.modeId;
    first.name = "passed over";
    // A reference other than -1 is what marks a field as an entry. This field has one too, and is
    // passed over for its position alone.
    first.controlReference = index + 1;
    first.typeReference = -1;
    set.AddField(first);
    // This field is flagged as always present but has no control reference. If it were taken for
    // an entry, it would act as a catch-all in front of the real ones and hide them.
    FieldRecordSpec noEntry = first;
    noEntry.controlReference = -1;
    noEntry.flags = descbuild::FieldAlwaysPresent;
    set.AddField(noEntry);
    for (const Entry& e : entries) {
      FieldRecordSpec field = first;
      field.name = "entry";
      field.discriminator = e.key;
      field.typeReference = e.type;
      // The flag turns a row into the catch-all. Rows are tried in the order they were added, so
      // it has to come after those that should win over it.
      field.flags = e.catchAll ? descbuild::FieldAlwaysPresent : 0;
      set.AddField(field);
    }
    return index;
  }

  // Names for message types and the elements of codesets 0 and 6, and an element table with
  // entries for the bearer capability and the repeat indicator, then a catch-all.
  void SignallingTables(bool withCatchAll = true) {
    // The fixed records are looked up from index 0 on, so they are reserved before the first mode
    // is added; a mode added earlier would take their place.
    set.ReserveDss1Tables();
    set.SetDss1Table(descbuild::Dss1MessageTypeNames, NamingMode({{0x05, "SETUP"}, {0x07, "CONNECT"}}));
    set.SetDss1Table(descbuild::Dss1ElementNames,
                     NamingMode({{0x04, "BEARER CAPABILITY"},
                                 {0x1C, "FACILITY"},
                                 {0x70, "CALLED PARTY NUMBER"},
                                 {0x7E, "USER-USER"},
                                 {0x90, "SHIFT"},
                                 {0xA1, "SENDING COMPLETE"},
                                 {0xD0, "REPEAT INDICATOR"}}));
    // 0x90 is listed here as well, so that a shift met while codeset 6 is active also has a name
    // in that codeset's table.
    set.SetDss1Table(descbuild::Dss1CodesetElementNames(6), NamingMode({{0x90, "SHIFT"}, {0x20, "NETWORK SPECIFIC"}}));
    // The repeat indicator is keyed D0, with its value bits clear, since a single-octet element is
    // looked up by its high half.
    std::vector<Entry> entries = {{0x04, Structure({"coding", "rate", "layer1"})}, {0xD0, Nibble()}};
    if (withCatchAll) entries.push_back({0, -1, true});
    entries.push_back({0x7E, Nibble()});   // never reached behind the catch-all
    set.SetDss1Table(descbuild::Dss1ElementTable, ElementTable(entries));
  }

  // Bytes after the data are stale ones of an earlier message: none of them may be shown.
  Lines DecodeMessage(const Bytes& message) {
    StartCollecting();
    SetData(message);
    // EE is easy to spot in the output, and it is what a message too short for its header gets its
    // missing octets from.
    for (std::size_t i = message.size(); i < message.size() + 8; ++i) Conv().message.Data[i] = 0xEE;
    DecodeDss1(Conv());
    return gLines;
  }
};

// What the four octets 08 01 05 05 give: a call reference of one octet with its top bit clear,
// then message type 05. The messages compared through WithHeader all start with these octets.
const Lines SetupHeader = {"  PROT DESCR    = DSS1", "  CALL REF FLAG = False", "  CALL REF      = 05",
                           "  MSG TYPE      = 0005_setup"};

Lines WithHeader(const Lines& elementLines) {
  Lines all = SetupHeader;
  all.insert(all.end(), elementLines.begin(), elementLines.end());
  return all;
}

TEST_F(Dss1Decoder, SetupWithBearerCapabilityCalledNumberFacilityAndLockingShift) {
  SignallingTables();
  OpenDatabase();
  // The facility's length of 9 counts the profile octet 11 and the eight octets of the invoke. The
  // length of the bearer capability and that of the called number likewise leave out the
  // identifier and the length octet itself.
  const Bytes setup = {0x08, 0x01, 0x05, 0x05,                    // header, SETUP
                       0xA1,                                      // sending complete
                       0x04, 0x03, 0x80, 0x90, 0xA3,              // bearer capability
                       0x70, 0x04, 0x81, 0x31, 0x32, 0x33,        // called party number
                       0x1C, 0x09, 0x11,                          // facility, Remote Operations
                       0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x03,  // invoke: id 1, operation 3
                       0x96,                                      // locking shift to codeset 6
                       0x20, 0x02, 0xAB, 0xCD};
  // The facility reading shows the first value inside the invoke, 02 01 01, and ends there. The
  // walk goes on directly behind it, so the remaining 02 01 03 appears as an element 02 with
  // contents 03. The shift 96 then makes 20 a codeset 6 element, which is where its name is found.
  EXPECT_EQ(DecodeMessage(setup), WithHeader({"    IE = 00A1_sending complete",
                                       "    IE = 0004_bearer capability",
                                       "      coding = 80 ",
                                       "      rate = 90 ",
                                       "      layer1 = A3 ",
                                       "    IE = 0070_called party number",
                                       "      IE_DATA = 81313233",
                                       "    IE = 001C_facility",
                                       "        Protocol Profile = Remote Operations Protocol",
                                       "            Protocol Profile = 02",
                                       "        IE_DATA = 01",
                                       "    IE = 0002", "      IE_DATA = 03",
                                       "    IE = 0090_shift",
                                       "      New CodeSet   = 06",
                                       "      Locking Shift = True ",
                                       "    IE = 0020_network specific",
                                       "      IE_DATA = ABCD"}));
  EXPECT_TRUE(gWarnings.empty());
}

// The expected lines are the whole output with its indentation, compared for equality, so an extra
// line fails a case as much as a missing one.
struct MessageCase {
  const char* what;
  Bytes message;
  Lines expected;
};

TEST_F(Dss1Decoder, HeaderAndElementCases) {
  SignallingTables();
  OpenDatabase();
  // Some values are split by bits. The call reference 80 01 has its top bit as the flag and 0001
  // as the value. In the message that is too short, the filler EE EE gives flag True and 6EEE, and
  // the type EE without its top bit is 6E. C5 becomes 45 in the same way. Of the single octets D2
  // and B3 the high half is the identifier, D0 and B0, and the low half the contents, 02 and 03.
  const MessageCase cases[] = {
      {"not Q.931: dumped without its last byte", {0x09, 0x01, 0x02, 0x03, 0x04}, {"   DATA = 09 01 02 03 "}},
      {"call reference flag set",
       {0x08, 0x01, 0x85, 0x05},
       {"  PROT DESCR    = DSS1", "  CALL REF FLAG = True", "  CALL REF      = 05", "  MSG TYPE      = 0005_setup"}},
      {"a two-octet call reference",
       {0x08, 0x02, 0x80, 0x01, 0x07},
       {"  PROT DESCR    = DSS1", "  CALL REF FLAG = True", "  CALL REF      = 0001", "  MSG TYPE      = 0007_connect"}},
      {"the dummy call reference",
       {0x08, 0x00, 0x05, 0xA1},
       {"  PROT DESCR    = DSS1", "  CALL REF      = dummy", "  MSG TYPE      = 0005_setup",
        "    IE = 00A1_sending complete"}},
      {"a message too short for its header reads the rest of it from the buffer",
       {0x08, 0x02},
       {"  PROT DESCR    = DSS1", "  CALL REF FLAG = True", "  CALL REF      = 6EEE", "  MSG TYPE      = 006E"}},
      {"the message type without its top bit; one without a name",
       {0x08, 0x01, 0x05, 0xC5},
       {"  PROT DESCR    = DSS1", "  CALL REF FLAG = False", "  CALL REF      = 05", "  MSG TYPE      = 0045"}},
      {"a non-locking shift names the next element only",
       {0x08, 0x01, 0x05, 0x05, 0x9E, 0x20, 0x01, 0xAA, 0x20, 0x01, 0xBB},
       WithHeader({"    IE = 0090_shift", "      New CodeSet   = 06", "      Locking Shift = False",
                   "    IE = 0020_network specific", "      IE_DATA = AA", "    IE = 0020", "      IE_DATA = BB"})},
      {"a locking shift holds until the next shift",
       {0x08, 0x01, 0x05, 0x05, 0x96, 0x20, 0x00, 0x20, 0x00, 0x90, 0x20, 0x00},
       WithHeader({"    IE = 0090_shift", "      New CodeSet   = 06", "      Locking Shift = True ",
                   "    IE = 0020_network specific", "    IE = 0020_network specific", "    IE = 0090_shift",
                   "      New CodeSet   = 00", "      Locking Shift = True ", "    IE = 0020"})},
      {"raw contents through the catch-all, then the next element",
       {0x08, 0x01, 0x05, 0x05, 0x7E, 0x03, 0x80, 0x90, 0xA3, 0xA1},
       WithHeader({"    IE = 007E_user-user", "      IE_DATA = 8090A3", "    IE = 00A1_sending complete"})},
      {"length 0 through the catch-all writes no data line",
       {0x08, 0x01, 0x05, 0x05, 0x7E, 0x00, 0xA1},
       WithHeader({"    IE = 007E_user-user", "    IE = 00A1_sending complete"})},
      {"a single-octet element through its entry",
       {0x08, 0x01, 0x05, 0x05, 0xD2},
       WithHeader({"    IE = 00D0_repeat indicator", "      02 "})},
      {"a single-octet element through the catch-all",
       {0x08, 0x01, 0x05, 0x05, 0xB3},
       WithHeader({"    IE = 00B0", "      IE_DATA = 03"})},
      {"a facility element that its reading takes whole, CMIP",
       {0x08, 0x01, 0x05, 0x05, 0x1C, 0x06, 0x12, 0xA1, 0x03, 0x02, 0x01, 0x07, 0xA1},
       WithHeader({"    IE = 001C_facility", "        Protocol Profile = CMIP Protocol",
                   "            Protocol Profile = 02", "        IE_DATA = 07", "    IE = 00A1_sending complete"})},
      {"element 0Dh is read as a facility",
       {0x08, 0x01, 0x05, 0x05, 0x0D, 0x05, 0x40, 0x00, 0x00, 0x41, 0x00},
       WithHeader({"    IE = 000D", "        Protocol Profile = 40", "            Protocol Profile = 41"})},
  };
  // One open database serves all cases, so they run one after the other on the same conversion,
  // and SCOPED_TRACE tells which message a failure belongs to.
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeMessage(c.message), c.expected);
  }
  EXPECT_TRUE(gWarnings.empty());
}

// Nothing past the data count is shown; the walk ends cleanly there.
TEST_F(Dss1Decoder, LengthsThatRunPastTheData) {
  SignallingTables();
  OpenDatabase();
  // A length may claim more than is there, at the level of the element or inside a facility: in
  // the last case the inner length is 5, but two octets are left, and 0102 is shown. In the bearer
  // capability case one octet is left for three fields, so rate and layer1 have no line; had they
  // been read, they would show the filler EE.
  const MessageCase cases[] = {
      {"raw contents", {0x08, 0x01, 0x05, 0x05, 0x7E, 0x05, 0x01, 0x02}, WithHeader({"    IE = 007E_user-user", "      IE_DATA = 0102"})},
      {"a length octet past the data", {0x08, 0x01, 0x05, 0x05, 0x7E}, WithHeader({"    IE = 007E_user-user"})},
      {"contents through an entry", {0x08, 0x01, 0x05, 0x05, 0x04, 0x03, 0x80},
       WithHeader({"    IE = 0004_bearer capability", "      coding = 80 "})},
      {"a facility cut after its profile", {0x08, 0x01, 0x05, 0x05, 0x1C, 0x09, 0x11},
       WithHeader({"    IE = 001C_facility", "        Protocol Profile = Remote Operations Protocol"})},
      {"facility data cut short", {0x08, 0x01, 0x05, 0x05, 0x1C, 0x09, 0x11, 0xA1, 0x06, 0x02, 0x05, 0x01, 0x02},
       WithHeader({"    IE = 001C_facility", "        Protocol Profile = Remote Operations Protocol",
                   "            Protocol Profile = 02", "        IE_DATA = 0102"})},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.what);
    Lines lines = DecodeMessage(c.message);
    EXPECT_EQ(lines, c.expected);
  }
}

TEST_F(Dss1Decoder, ALongRunOfOctetsGoesOnInAFurtherLine) {
  SignallingTables();
  OpenDatabase();
  Bytes message = {0x08, 0x01, 0x05, 0x05, 0x7E, 200};
  for (int i = 0; i < 200; ++i) message.push_back(static_cast<std::uint8_t>(i));
  Lines lines = DecodeMessage(message);
  // Four header lines, the element's line and two data lines. The count is asserted because the
  // checks below index into the list.
  ASSERT_EQ(lines.size(), 4u + 3u);
  // The head takes 16 characters and 119 octets take 238, which makes 254; one more octet would
  // make 256.
  EXPECT_EQ(lines[5].size(), 16u + 2u * 119u);
  EXPECT_EQ(lines[5].substr(0, 22), "      IE_DATA = 000102");
  // The second line repeats the head and begins with octet 119, which is 77 in hexadecimal. It
  // holds the 81 octets left of the 200.
  EXPECT_EQ(lines[6].substr(0, 22), "      IE_DATA = 777879");
  EXPECT_EQ(lines[6].size(), 16u + 2u * 81u);
}

TEST_F(Dss1Decoder, AnElementNoEntryAppliesToIsPassedOverByItsLength) {
  SignallingTables(false);
  OpenDatabase();
  // The contents of element 70 are A1 A1, which would show up as two more elements if its length
  // were not used to step over them. B3 has no length octet, so just one octet is skipped there,
  // and the final A1 is read as an element again.
  EXPECT_EQ(DecodeMessage({0x08, 0x01, 0x05, 0x05, 0x70, 0x02, 0xA1, 0xA1, 0xB3, 0xA1}),
            WithHeader({"    IE = 0070_called party number", "    IE = 00B0", "    IE = 00A1_sending complete"}));
}

// No element table at all (record 2's reference -1) or one that is not a structure.
TEST_F(Dss1Decoder, AbsentTablesGiveHexadecimalNamesAndRawContents) {
  for (const bool tableNotAStructure : {true, false}) {
    SCOPED_TRACE(tableNotAStructure ? "not a structure" : "reference -1");
    // Both rounds need a set of their own, or the mode added in the first would still be in the
    // element table in the second.
    ResetSet();
    set.ReserveDss1Tables();
    if (tableNotAStructure) {
      ModeHeaderSpec notAStructure;
      notAStructure.modeId = 1;
      notAStructure.kind = descdb::KindWord;
      set.SetDss1Table(descbuild::Dss1ElementTable, set.AddMode(notAStructure));
    }
    OpenDatabase();
    // Without a naming mode a value is written in two digits, 05 instead of 0005. The shift still
    // works, since the codeset comes from the octet 96 itself, and element 20 has length 0 and so
    // no data line.
    EXPECT_EQ(DecodeMessage({0x08, 0x01, 0x05, 0x05, 0x04, 0x03, 0x80, 0x90, 0xA3, 0xB3, 0x96, 0x20, 0x00}),
              (Lines{"  PROT DESCR    = DSS1", "  CALL REF FLAG = False", "  CALL REF      = 05", "  MSG TYPE      = 05",
                     "    IE = 04", "      IE_DATA = 8090A3", "    IE = B0", "      IE_DATA = 03", "    IE = 90",
                     "      New CodeSet   = 06", "      Locking Shift = True ", "    IE = 20"}));
    EXPECT_TRUE(gWarnings.empty());
  }
}

// A .mod file without the fixed records: one warning per missing record, names in hexadecimal,
// contents raw.
TEST_F(Dss1Decoder, MissingFixedRecordsWarnOnce) {
  // The set is opened as it is, without reserving the DSS1 tables, so the records at index 0, 1
  // and 2 cannot be read.
  OpenDatabase();
  // Element 04 comes twice so that its name and layout are needed twice; the second time must add
  // no warning.
  EXPECT_EQ(DecodeMessage({0x08, 0x01, 0x05, 0x05, 0x04, 0x01, 0x80, 0x04, 0x01, 0x81}),
            (Lines{"  PROT DESCR    = DSS1", "  CALL REF FLAG = False", "  CALL REF      = 05", "  MSG TYPE      = 05",
                   "    IE = 04", "      IE_DATA = 80", "    IE = 04", "      IE_DATA = 81"}));
  EXPECT_EQ(gWarnings, (Lines{"13 0064 Unable to read in the mode file. Mode index = 00000000",
                              "13 0064 Unable to read in the mode file. Mode index = 00000001",
                              "13 0064 Unable to read in the mode file. Mode index = 00000002"}));
}

// The standard reading takes the names and contents of the site's codesets from these tables: an
// entry keyed by codeset and identifier, else the identifier's entry when codeset 0 has no
// element of that identifier (its entry describes that element).
TEST_F(Dss1Decoder, TheStandardReadingDecodesSiteElementsThroughTheTables) {
  set.ReserveDss1Tables();
  set.SetDss1Table(descbuild::Dss1CodesetElementNames(6), NamingMode({{0x04, "SITE FOUR"}, {0x21, "SITE TWENTY-ONE"}}));
  // In codeset 6 element 04 has to find the row 0x604 with a and b, not the row 0x04 with coding
  // and rate. Element 21 has no row for its codeset and falls back to the plain one. Element 20
  // reaches the catch-all, whose type -1 gives raw contents.
  set.SetDss1Table(descbuild::Dss1ElementTable,
                   ElementTable({{0x04, Structure({"coding", "rate"})},
                                 {0x21, Structure({"x"})},
                                 {0x604, Structure({"a", "b"})},
                                 {0, -1, true}}));
  OpenDatabase();
  StartCollecting();
  // The first element 04 is in codeset 0. The locking shift 96 then puts the elements 04, 21 and
  // 20 into codeset 6.
  SetData({0x08, 0x01, 0x05, 0x05, 0x04, 0x02, 0x80, 0x90, 0x96, 0x04, 0x02, 0x11, 0x22, 0x21, 0x01, 0x33, 0x20,
           0x01, 0x44});
  // The choice of reading is a field of the conversion, not an argument of the decode call, so it
  // is set just around that call.
  Conv().dss1 = Dss1Reading::Standard;
  DecodeDss1Standard(Conv());
  Conv().dss1 = Dss1Reading::Specified;
  // Codeset 0 is built in, whatever the table holds for 04h.
  EXPECT_NE(std::find(gLines.begin(), gLines.end(), "    Information transfer rate = 16 (64 kbit/s)"), gLines.end());
  // The three site elements give 5, 4 and 4 lines. Taking the smaller of 13 and the size keeps the
  // start of the range inside the list when fewer lines came out, so that the comparison fails in
  // an orderly way.
  const Lines tail(gLines.end() - std::min<std::size_t>(gLines.size(), 13), gLines.end());
  EXPECT_EQ(tail, (Lines{"  IE = 04 (0004_site four)", "    Codeset = 6", "    Length = 2", "    a = 11", "    b = 22",
                         "  IE = 21 (0021_site twenty-one)", "    Codeset = 6", "    Length = 1", "    x = 33",
                         "  IE = 20 (0020)", "    Codeset = 6", "    Length = 1", "    Contents = 44"}));
  EXPECT_TRUE(gWarnings.empty());
}

TEST(Dss1Texts, ProfileAndBooleanTexts) {
  EXPECT_EQ(ProfileName(0x11).str(), "Remote Operations Protocol");
  EXPECT_EQ(ProfileName(0x12).str(), "CMIP Protocol");
  // The whole octet is compared, so 0x91, which is 0x11 with its top bit set, has no name here and
  // is written in hexadecimal. The blank after True makes both texts five characters long.
  EXPECT_EQ(ProfileName(0x91).str(), "91");
  EXPECT_EQ(BooleanText(false).str(), "False");
  EXPECT_EQ(BooleanText(true).str(), "True ");
}

}  // namespace
