// The standard DSS1 reading, case by case from the layouts of Q.931, EN 300 403, Q.850 and the
// ROSE components of EN 300 196: the octets of a message and the lines that must appear.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <memory>
#include <string_view>

#include "decoding/ber_reader.h"
#include "decoding/conversion.h"
#include "decoding/dss1_standard.h"
#include "decoding/dss1_standard_conversion.h"

using namespace decoding;

namespace {

using Octets = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// Codesets 5 to 7 as a site database might name them; it records what it was asked.
struct FakeSite final : Dss1SiteTables {
  // The calls in the order they came. A test compares the whole list, so a question too many, or
  // one about an element of codeset 0, fails it.
  std::vector<std::string> asked;
  std::string ElementName(std::uint8_t codeset, std::uint8_t identifier) override {
    asked.push_back("name " + std::to_string(codeset) + "/" + std::to_string(identifier));
    return "site " + std::to_string(codeset) + "/" + std::to_string(identifier);
  }
  // The offset counts from the start of the message to the first octet of the contents, behind
  // identifier and length. The result tells whether the tables could lay out the contents: on true
  // the nodes appended to the list are shown, on false the reader falls back to a line with the
  // raw octets.
  bool ElementContents(std::uint8_t codeset, std::uint8_t identifier, std::uint32_t offset, std::uint32_t length,
                       std::vector<Dss1Node>& into) override {
    asked.push_back("contents " + std::to_string(codeset) + "/" + std::to_string(identifier) + " at " + std::to_string(offset) + " length " +
                    std::to_string(length));
    // Identifier 1 alone is decoded, so one fake covers both outcomes: contents laid out by the
    // site and contents shown as octets.
    if (identifier != 0x01) return false;
    Dss1Node node;
    node.name = "units";
    node.value = std::to_string(length);
    into.push_back(node);
    return true;
  }
};

// The nodes' work-file lines, as a conversion reports them.
Texts Render(const std::vector<Dss1Node>& nodes, std::size_t indent) {
  struct Collected : LineSink {
    Texts lines;
    // The line is copied into a string, because a view need not stay valid after the call.
    void Line(std::string_view line) override { lines.emplace_back(line); }
  } collected;
  auto c = std::make_unique<Conversion>();
  c->lines = &collected;
  ReportDss1Nodes(*c, nodes, indent);
  return collected.lines;
}

// The message's lines at indent 0. The octets are a vector of exactly the data, so that a read
// past them is caught by the sanitizer build.
Texts Lines(const Octets& message, Dss1SiteTables* site = nullptr) { return Render(ReadDss1Standard(message, site), 0); }

// Each expected line, trimmed of its indentation, appears in the rendering, in this order.
::testing::AssertionResult AppearInOrder(const Texts& lines, const Texts& expected) {
  std::size_t at = 0;
  for (const std::string& want : expected) {
    bool found = false;
    while (at < lines.size() && !found) {
      // The position moves on whether or not the line matches. This is what makes a repeated text,
      // such as two elements with the same name, need two lines.
      const std::string& line = lines[at++];
      // The whole line without its indentation has to be equal; a text that merely begins the same
      // way does not count.
      found = line.substr(line.find_first_not_of(' ')) == want;
    }
    if (!found) {
      std::string all;
      for (const std::string& line : lines) all += line + "\n";
      return ::testing::AssertionFailure() << "missing, or out of order: \"" << want << "\" in\n" << all;
    }
  }
  return ::testing::AssertionSuccess();
}

// Puts a fixed header in front of the elements: discriminator 08, a call reference of one octet
// with value 05 and flag 0, then the type. The first element therefore starts at octet 4, which
// the tests that check offsets rely on.
Octets Message(std::uint8_t type, const Octets& elements) {
  Octets m{0x08, 0x01, 0x05, type};
  m.insert(m.end(), elements.begin(), elements.end());
  return m;
}

// Shared by the three parameterized suites. The expected texts are written without indentation and
// need not be complete, since they are looked up with AppearInOrder.
struct Case {
  const char* what;
  Octets message;
  Texts expected;
};

// GoogleTest finds this function by its argument type and prints the case's description in its
// messages instead of a dump of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The class has no state of its own; it gives the well-formed messages a suite apart from the
// malformed ones and the facilities.
class Elements : public ::testing::TestWithParam<Case> {};

// The site tables are left out here, so names and layouts in these cases come from the built-in
// reading alone.
TEST_P(Elements, ShowTheFieldsTheStandardsLayOut) {
  EXPECT_TRUE(AppearInOrder(Lines(GetParam().message), GetParam().expected));
}

// Many octets pack several fields around a top bit that tells whether the group goes on. In the
// calling number, 21 has it clear, so C3 still belongs to the group: 21 gives type 2 and plan 1,
// C3 gives presentation 2 and screening 3, and digits follow. The redirecting number chains three
// octets this way, 11 00 8F, with reason 15 in the last. In the cause, 95 without its top bit is
// 15 hexadecimal, so the value is 21 and its upper three bits give class 1.
INSTANTIATE_TEST_SUITE_P(
    Q931, Elements,
    ::testing::Values(
        Case{"setup with bearer capability, channel, numbers and sending complete",
             Message(0x05, {0xA1, 0x04, 0x03, 0x80, 0x90, 0xA3, 0x18, 0x01, 0x89, 0x6C, 0x06, 0x21, 0xC3, '1', '2',
                            '3', '4', 0x70, 0x04, 0xC1, '5', '6', '7'}),
             {"Protocol discriminator = 08 (Q.931 / EN 300 403 user-network call control)",
              "Call reference length = 1", "Call reference flag = 0 (from the side that originated the call reference)",
              "Call reference value = 05", "Message type = 05 (SETUP)", "IE = A1 (Sending complete)",
              "IE = 04 (Bearer capability)", "Length = 3", "Coding standard = 0 (ITU-T)",
              "Information transfer capability = 0 (speech)", "Transfer mode = 0 (circuit mode)",
              "Information transfer rate = 16 (64 kbit/s)", "User information layer 1 protocol = 3 (G.711 A-law)",
              "IE = 18 (Channel identification)", "Interface type = 0 (basic interface)",
              "Preferred/exclusive = 1 (exclusive)", "D-channel indicator = 0 (not the D-channel)",
              "Information channel selection = 1 (B1 channel)", "IE = 6C (Calling party number)",
              "Type of number = 2 (national number)", "Numbering plan identification = 1 (ISDN/telephony numbering plan (E.164))",
              "Presentation indicator = 2 (number not available due to interworking)",
              "Screening indicator = 3 (network provided)", "Digits = 1234", "IE = 70 (Called party number)",
              "Type of number = 4 (subscriber number)", "Digits = 567"}},
        Case{"primary rate channel by number",
             Message(0x02, {0x18, 0x03, 0xA9, 0x83, 0x8F}),
             {"Message type = 02 (CALL PROCEEDING)", "Interface type = 1 (other interface (primary rate))",
              "Information channel selection = 1 (as indicated in the following octets)",
              "Number/map = 0 (channel number)", "Channel type = 3 (B-channel units)", "Channel number = 15"}},
        Case{"disconnect with cause, recommendation and diagnostics",
             Message(0x45, {0x08, 0x04, 0x02, 0x80, 0x95, 0x01}),
             {"Message type = 45 (DISCONNECT)", "IE = 08 (Cause)", "Coding standard = 0 (ITU-T)",
              "Location = 2 (public network serving the local user)", "Recommendation = 0 (Q.931)",
              "Class = 1 (normal event)", "Cause value = 21 (Call rejected)", "Diagnostics = 01"}},
        Case{"release complete with normal clearing",
             Message(0x5A, {0x08, 0x02, 0x8A, 0x90}),
             {"Message type = 5A (RELEASE COMPLETE)",
              "Location = 10 (network beyond interworking point)", "Cause value = 16 (Normal call clearing)"}},
        Case{"alerting with progress indicator",
             Message(0x01, {0x1E, 0x02, 0x81, 0x88}),
             {"Message type = 01 (ALERTING)", "IE = 1E (Progress indicator)",
              "Location = 1 (private network serving the local user)",
              "Progress description = 8 (in-band information or an appropriate pattern is now available)"}},
        Case{"status with cause and call state",
             Message(0x7D, {0x08, 0x02, 0x80, 0x9E, 0x14, 0x01, 0x0A}),
             {"Message type = 7D (STATUS)", "Class = 1 (normal event)", "Cause value = 30 (Response to STATUS ENQUIRY)", "IE = 14 (Call state)",
              "Call state value = 10 (Active (U10/N10))"}},
        Case{"notify with notification indicator",
             Message(0x6E, {0x27, 0x01, 0xF9}),
             {"Message type = 6E (NOTIFY)", "IE = 27 (Notification indicator)", "Notification description = 121 (remote hold)"}},
        Case{"information with keypad and display",
             Message(0x7B, {0x2C, 0x03, '0', '8', '9', 0x28, 0x04, 'H', 'i', 0x01, '!'}),
             {"Message type = 7B (INFORMATION)", "IE = 2C (Keypad facility)", "Keypad information = 089",
              "IE = 28 (Display)", "Display information = Hi.!"}},
        Case{"connect with date/time, connected number and subaddress",
             Message(0x07, {0x29, 0x05, 26, 12, 25, 16, 5, 0x4C, 0x03, 0x01, 0x80, '9', 0x4D, 0x03, 0xA0, 0x12, 0x34}),
             {"Message type = 07 (CONNECT)", "IE = 29 (Date/time)", "Year = 26", "Month = 12", "Day = 25", "Hour = 16",
              "Minute = 5", "IE = 4C (Connected number)", "Type of number = 0 (unknown)",
              "Presentation indicator = 0 (presentation allowed)", "Screening indicator = 0 (user-provided, not screened)",
              "Digits = 9", "IE = 4D (Connected subaddress)", "Type of subaddress = 2 (user specified)",
              "Subaddress information = 1234"}},
        Case{"setup with high and low layer compatibility and user-user",
             Message(0x05, {0x7D, 0x02, 0x91, 0x81, 0x7C, 0x03, 0x88, 0x90, 0xA2, 0x7E, 0x03, 0x04, 'o', 'k'}),
             {"IE = 7D (High layer compatibility)", "Interpretation = 4 (first high layer characteristics identification)",
              "Presentation method = 1 (high layer protocol profile)",
              "High layer characteristics identification = 1 (telephony)", "IE = 7C (Low layer compatibility)",
              "Information transfer capability = 8 (unrestricted digital information)",
              "User information layer 1 protocol = 2 (G.711 mu-law)", "IE = 7E (User-user)",
              "Protocol discriminator = 04 (IA5 characters)", "User information = ok"}},
        Case{"redirecting number with reason",
             Message(0x05, {0x74, 0x05, 0x11, 0x00, 0x8F, '4', '2'}),
             {"IE = 74 (Redirecting number)", "Type of number = 1 (international number)",
              "Reason for redirection = 15 (call forwarding unconditional)", "Digits = 42"}},
        Case{"restart with the global call reference and restart indicator",
             Octets{0x08, 0x01, 0x00, 0x46, 0x79, 0x01, 0x87},
             {"Call reference value = 00", "Message type = 46 (RESTART)", "IE = 79 (Restart indicator)",
              "Class = 7 (all interfaces)"}},
        Case{"single-octet congestion level and repeat indicator",
             Message(0x79, {0xBF, 0xD2}),
             {"Message type = 79 (CONGESTION CONTROL)", "IE = BF (Congestion level)",
              "Congestion level = 15 (receiver not ready)", "IE = D2 (Repeat indicator)",
              "Repeat indication = 2 (prioritized list for selecting one possibility)"}},
        Case{"two-octet call reference, flag set",
             Octets{0x08, 0x02, 0x80, 0x01, 0x0F},
             {"Call reference length = 2", "Call reference flag = 1 (to the side that originated the call reference)",
              "Call reference value = 0001", "Message type = 0F (CONNECT ACKNOWLEDGE)"}},
        Case{"dummy call reference", Octets{0x08, 0x00, 0x62},
             {"Call reference length = 0", "Call reference = dummy", "Message type = 62 (FACILITY)"}},
        Case{"unknown element shown as octets", Message(0x05, {0x5F, 0x02, 0xAB, 0xCD}),
             {"IE = 5F (unknown element)", "Length = 2", "Contents = ABCD"}},
        Case{"not a call control message", Octets{0x41, 0x01, 0x02},
             {"Protocol discriminator = 41 (national use)", "*** not a call control message: the rest is shown as octets",
              "Octets = 0102"}}));

TEST(Dss1StandardMessageTypes, EveryTypeOfQ931AndEn300403IsNamed) {
  // The type octets have their top bit clear, because with that bit set the reading reports a
  // reserved extension and gives no name.
  const std::pair<std::uint8_t, const char*> types[] = {
      {0x01, "ALERTING"}, {0x02, "CALL PROCEEDING"}, {0x03, "PROGRESS"}, {0x05, "SETUP"}, {0x07, "CONNECT"},
      {0x0D, "SETUP ACKNOWLEDGE"}, {0x0F, "CONNECT ACKNOWLEDGE"}, {0x20, "USER INFORMATION"},
      {0x21, "SUSPEND REJECT"}, {0x22, "RESUME REJECT"}, {0x24, "HOLD"}, {0x25, "SUSPEND"}, {0x26, "RESUME"},
      {0x28, "HOLD ACKNOWLEDGE"}, {0x2D, "SUSPEND ACKNOWLEDGE"}, {0x2E, "RESUME ACKNOWLEDGE"}, {0x30, "HOLD REJECT"},
      {0x31, "RETRIEVE"}, {0x33, "RETRIEVE ACKNOWLEDGE"}, {0x37, "RETRIEVE REJECT"}, {0x45, "DISCONNECT"},
      {0x46, "RESTART"}, {0x4D, "RELEASE"}, {0x4E, "RESTART ACKNOWLEDGE"}, {0x5A, "RELEASE COMPLETE"},
      {0x60, "SEGMENT"}, {0x62, "FACILITY"}, {0x64, "REGISTER"}, {0x6E, "NOTIFY"}, {0x75, "STATUS ENQUIRY"},
      {0x79, "CONGESTION CONTROL"}, {0x7B, "INFORMATION"}, {0x7D, "STATUS"}};
  for (const auto& [type, name] : types) {
    // Two hexadecimal digits and the terminating zero.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", type);
    // The message is just a header of four octets, which is complete: a message without elements
    // is read without complaint.
    EXPECT_TRUE(AppearInOrder(Lines(Octets{0x08, 0x01, 0x01, type}),
                              {std::string("Message type = ") + hex + " (" + name + ")"}));
  }
}

// Locking shifts hold until the next locking shift, a non-locking one for one element; the
// site's codesets are named and decoded through its tables, codeset 0 from the standards.
TEST(Dss1StandardShifts, ApplyTheirCodesetAsQ931Says) {
  FakeSite site;
  // The octet 96 is 1001 0 110: the clear bit in the middle makes the shift locking, and the last
  // three bits give codeset 6. 9D is 1001 1 101, a non-locking shift to codeset 5. Its effect ends
  // with element 1C, so the last 04 belongs to codeset 6 again. Identifiers 04 and 1C are chosen
  // because codeset 0 has elements with the same numbers.
  const Texts lines =
      Lines(Message(0x05, {0x96, 0x04, 0x01, 0x80, 0x01, 0x02, 0x0A, 0x14, 0x9D, 0x1C, 0x01, 0x91, 0x04, 0x01, 0x80}),
            &site);
  EXPECT_TRUE(AppearInOrder(lines, {"IE = 96 (Locking shift)", "Shift type = 0 (locking)",
                                    "New codeset = 6 (information elements specific to the local network)",
                                    "Applies to = the elements that follow, up to the next locking shift",
                                    // a codeset-6 element 04h is no bearer capability
                                    "IE = 04 (site 6/4)", "Codeset = 6", "Length = 1", "Contents = 80",
                                    "IE = 01 (site 6/1)", "Codeset = 6", "Length = 2", "units = 2",
                                    "IE = 9D (Non-locking shift)", "New codeset = 5 (national information elements)",
                                    "Applies to = the next element only",
                                    // nor is a codeset-5 element 1Ch a facility
                                    "IE = 1C (site 5/28)", "Codeset = 5", "Contents = 91",
                                    // back to the locked codeset 6
                                    "IE = 04 (site 6/4)"}));
  // The name is asked for before the contents, once per element, and the shifts themselves ask
  // nothing. The header takes octets 0 to 3 and the shift octet 4, so the first element's
  // identifier is at 5, its length at 6 and its contents at 7. Identifier 1C appears as 28 because
  // the fake writes decimal numbers.
  EXPECT_EQ(site.asked, (std::vector<std::string>{"name 6/4", "contents 6/4 at 7 length 1", "name 6/1",
                                                  "contents 6/1 at 10 length 2", "name 5/28",
                                                  "contents 5/28 at 15 length 1", "name 6/4",
                                                  "contents 6/4 at 18 length 1"}));
}

TEST(Dss1StandardShifts, NonLockingShiftReturnsToCodesetZero) {
  // The two octets A1 are the same, but the first is covered by the shift 9E. It is a codeset 6
  // element without a name, as there are no site tables, and its low half is shown as contents 1.
  // The second is Sending complete again. After the lock to codeset 5, the one to 4 goes downwards
  // and is reported, though the shift still gets its own line.
  EXPECT_TRUE(AppearInOrder(Lines(Message(0x05, {0x9E, 0xA1, 0xA1, 0x95, 0x94})),
                            {"IE = 9E (Non-locking shift)", "IE = A1", "Codeset = 6", "Contents = 1",
                             "IE = A1 (Sending complete)", "IE = 95 (Locking shift)", "IE = 94 (Locking shift)",
                             "*** locking shift to a lower codeset than the active one"}));
  // A shift for one element that ends the message has nothing to apply to, and this is reported
  // instead of being passed over in silence.
  EXPECT_TRUE(AppearInOrder(Lines(Message(0x05, {0x9F})), {"*** non-locking shift with no element after it"}));
  EXPECT_TRUE(AppearInOrder(Lines(Message(0x05, {0x92})), {"*** codeset 2 is reserved"}));
}

// A problem does not end the rendering. It becomes a line beginning with three asterisks among the
// lines of the element or header it belongs to.
class Malformations : public ::testing::TestWithParam<Case> {};

// As the search keeps the order, a case also fixes where the problem line stands: behind the
// element's heading and before its fields.
TEST_P(Malformations, AreReportedAndReadingGoesOn) {
  EXPECT_TRUE(AppearInOrder(Lines(GetParam().message), GetParam().expected));
}

// What could be read is still shown. The called number claims 9 octets and has two, 81 and the
// digit 3, so Length keeps the claimed 9 and Digits shows 3. The cause of length 1 holds just its
// location, and the next element is found by that length, not by the layout. A header that is cut
// off ends the reading, because without it there is no telling where the elements start. Type 85
// is not stripped of its top bit and so is not taken for SETUP.
INSTANTIATE_TEST_SUITE_P(
    Q931, Malformations,
    ::testing::Values(
        Case{"length past the end of the data", Message(0x05, {0x70, 0x09, 0x81, '3'}),
             {"IE = 70 (Called party number)", "*** length 9 runs past the end of the data: 2 octets there",
              "Length = 9", "Digits = 3"}},
        Case{"element without its length octet", Message(0x05, {0xA1, 0x70}),
             {"IE = A1 (Sending complete)", "IE = 70 (Called party number)",
              "*** element cut off: its length octet is missing"}},
        Case{"header shorter than its call reference", Octets{0x08, 0x02, 0x80},
             {"Call reference length = 2", "*** header cut off: a call reference of 2 octets, 1 there", "Octets = 80"}},
        Case{"header without message type", Octets{0x08, 0x01, 0x05},
             {"Call reference value = 05", "*** header cut off: the message type octet is missing"}},
        Case{"header without call reference length", Octets{0x08},
             {"*** header cut off: the call reference length octet is missing"}},
        Case{"message type with bit 8 set is no SETUP", Message(0x85, {0xA1}),
             {"Message type = 85", "*** bit 8 of the message type is set: reserved for extension",
              "IE = A1 (Sending complete)"}},
        Case{"element shorter than its mandatory octets, the next still read",
             Message(0x45, {0x08, 0x01, 0x80, 0x14, 0x01, 0x00}),
             {"IE = 08 (Cause)", "*** element ends before its cause value (octet 4)", "Location = 0 (user)",
              "IE = 14 (Call state)", "Call state value = 0 (Null (U0/N0))"}},
        Case{"zero-length element", Message(0x05, {0x04, 0x00, 0xA1}),
             {"IE = 04 (Bearer capability)",
              "*** element ends before its coding standard and transfer capability (octet 3)", "Length = 0",
              "IE = A1 (Sending complete)"}}));

// A facility element of the message type FACILITY, its contents given after the profile.
Octets Facility(std::uint8_t profile, const Octets& components, const Octets& after = {}) {
  // The element's length counts the profile octet besides the components: 11 octets of components
  // give 12. It is a single octet, so the components may have at most 254. The octets in "after"
  // lie outside the element and show whether the walk picks up again at the right place. The call
  // reference 81 has its flag set and value 1.
  Octets m{0x08, 0x01, 0x81, 0x62, 0x1C, static_cast<std::uint8_t>(1 + components.size()), profile};
  m.insert(m.end(), components.begin(), components.end());
  m.insert(m.end(), after.begin(), after.end());
  return m;
}

// Most of these cases go two layers deep: the element's own length bounds the facility, and within
// it each component has a BER length that need not agree.
class Facilities : public ::testing::TestWithParam<Case> {};

// The expected texts begin at the facility element or inside it, and the header lines before it
// are skipped by the search.
TEST_P(Facilities, ShowProfileAndRoseComponents) {
  EXPECT_TRUE(AppearInOrder(Lines(GetParam().message), GetParam().expected));
}

// In the first case A1 09 opens an invoke of nine octets: 02 01 05 is the invoke ID, 02 01 1E the
// operation 30, and the rest its argument. Integers are signed and may be longer than one octet:
// 01 2C is 300 and FF is -1. A length of 81 06 is the long form, one further octet that holds the
// 6. Where a component claims 10 octets and has 3, it is cut at the end of the facility element,
// so the A1 behind it is still read as Sending complete and not as part of the component.
INSTANTIATE_TEST_SUITE_P(
    Rose, Facilities,
    ::testing::Values(
        Case{"charging request invoke, the walk going on after the element",
             Facility(0x91, {0xA1, 0x09, 0x02, 0x01, 0x05, 0x02, 0x01, 0x1E, 0x0A, 0x01, 0x02}, {0xA1}),
             {"IE = 1C (Facility)", "Length = 12", "Extension = 1", "Protocol profile = 17 (Remote Operations Protocol)",
              "Component = A1 (invoke)", "Invoke ID = 5", "Operation value = 30 (chargingRequest)", "Argument",
              "ENUMERATED = 02 (length 1)", "IE = A1 (Sending complete)"}},
        Case{"AOC-D charging unit invoke with a nested argument",
             Facility(0x91, {0xA1, 0x0F, 0x02, 0x01, 0x07, 0x02, 0x01, 0x22, 0x30, 0x07, 0x30, 0x05, 0xA1, 0x03,
                             0x02, 0x01, 0x03}),
             {"Invoke ID = 7", "Operation value = 34 (aOCDChargingUnit)", "Argument", "SEQUENCE (length 7)",
              "SEQUENCE (length 5)", "[1] (length 3)", "INTEGER = 03 (length 1)"}},
        Case{"AOC-E currency invoke", Facility(0x91, {0xA1, 0x08, 0x02, 0x01, 0x08, 0x02, 0x01, 0x23, 0x05, 0x00}),
             {"Operation value = 35 (aOCECurrency)", "NULL (length 0)"}},
        Case{"return error", Facility(0x91, {0xA3, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x1A}),
             {"Component = A3 (return error)", "Invoke ID = 5", "Error value = 26 (noChargingInfoAvailable)"}},
        Case{"return result with its operation",
             Facility(0x91, {0xA2, 0x0B, 0x02, 0x01, 0x05, 0x30, 0x06, 0x02, 0x01, 0x1E, 0x0A, 0x01, 0x00}),
             {"Component = A2 (return result)", "Invoke ID = 5", "Operation value = 30 (chargingRequest)", "Result",
              "ENUMERATED = 00 (length 1)"}},
        Case{"reject of an invoke", Facility(0x91, {0xA4, 0x06, 0x02, 0x01, 0x05, 0x81, 0x01, 0x01}),
             {"Component = A4 (reject)", "Invoke ID = 5", "Invoke problem = 1 (unrecognizedOperation)"}},
        Case{"reject with no invoke ID", Facility(0x91, {0xA4, 0x05, 0x05, 0x00, 0x80, 0x01, 0x02}),
             {"Invoke ID = NULL (not derivable)", "General problem = 2 (badlyStructuredComponent)"}},
        Case{"network facility extension and interpretation before the invoke",
             Facility(0x91, {0xAA, 0x06, 0x80, 0x01, 0x00, 0x82, 0x01, 0x00, 0x8B, 0x01, 0x02, 0xA1, 0x06, 0x02, 0x01,
                             0x01, 0x02, 0x01, 0x03}),
             {"Network facility extension", "Contents", "[0] = 00 (length 1)", "[2] = 00 (length 1)",
              "Interpretation = 2 (reject any unrecognized invoke PDU)", "Component = A1 (invoke)",
              "Operation value = 3 (mCIDRequest)"}},
        Case{"two-octet invoke ID and a linked ID",
             Facility(0x91, {0xA1, 0x0A, 0x02, 0x02, 0x01, 0x2C, 0x80, 0x01, 0xFF, 0x02, 0x01, 0x0F}),
             {"Invoke ID = 300", "Linked ID = -1", "Operation value = 15 (divertingLegInformation2)"}},
        Case{"long-form BER length",
             Facility(0x91, {0xA1, 0x81, 0x06, 0x02, 0x01, 0x09, 0x02, 0x01, 0x18}),
             {"Component = A1 (invoke)", "Invoke ID = 9", "Operation value = 24 (explicitEctExecute)"}},
        Case{"operations of CCBS, diversion, MCID and UUS named",
             Facility(0x91, {0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x28, 0xA1, 0x06, 0x02, 0x01, 0x02, 0x02, 0x01,
                             0x07, 0xA1, 0x06, 0x02, 0x01, 0x03, 0x02, 0x01, 0x01}),
             {"Operation value = 40 (cCBSRequest)", "Operation value = 7 (activationDiversion)",
              "Operation value = 1 (uUs)"}},
        Case{"global operation value", Facility(0x91, {0xA1, 0x07, 0x02, 0x01, 0x01, 0x06, 0x02, 0x2A, 0x03}),
             {"Operation value = 2A03 (global (object identifier))"}},
        Case{"component whose BER length does not fit, the next element still read",
             Facility(0x91, {0xA1, 0x0A, 0x02, 0x01, 0x05}, {0xA1}),
             {"Component = A1 (invoke)", "*** BER length 10 runs past the end: 3 octets there",
              "*** component ends before its operation value", "Invoke ID = 5", "IE = A1 (Sending complete)"}},
        Case{"profile without its extension bit", Facility(0x11, {0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x03}),
             {"Extension = 0", "Protocol profile = 17 (Remote Operations Protocol)",
              "*** extension bit of the protocol profile octet is 0", "Operation value = 3 (mCIDRequest)"}},
        Case{"CMIP profile shown as a BER tree", Facility(0x92, {0xA1, 0x03, 0x02, 0x01, 0x01}),
             {"Protocol profile = 18 (CMIP Protocol)", "Contents", "[1] (length 3)", "INTEGER = 01 (length 1)"}},
        Case{"not a component", Facility(0x91, {0x30, 0x00}), {"*** not a ROSE component: tag SEQUENCE"}},
        Case{"BER length octets cut off", Facility(0x91, {0xA1, 0x82, 0x01}),
             {"Octets = A18201", "*** BER length octets cut off by the end of the data"}}));

TEST(BerReader, ReadsTagsAndLengthsWithinBounds) {
  // Two elements in a row. The first has its tag number in further octets of seven bits each: 81
  // 01 is 1 * 128 + 1 = 129. Then 81 02 is a length of 2 in long form, and the contents AA BB
  // start at octet 5. The second, from octet 7 on, has a tag number that goes on for six octets.
  const Octets data{0x1F, 0x81, 0x01, 0x81, 0x02, 0xAA, 0xBB, 0x7F, 0x85, 0x85, 0x85, 0x85, 0x85, 0x01};
  BerElement e;
  // The third argument is the end of the readable range, not a length, and octet 7 itself is
  // outside it. The same element object is used for all calls, so each has to set the fields anew.
  ASSERT_TRUE(ReadBerElement(data, 0, 7, e));
  EXPECT_EQ(e.tagNumber, 129u);
  EXPECT_EQ(e.length, 2u);
  EXPECT_EQ(e.contentsOffset, 5u);
  EXPECT_TRUE(e.problem.empty());
  // The end given cuts the contents.
  ASSERT_TRUE(ReadBerElement(data, 0, 6, e));
  EXPECT_EQ(e.available, 1u);
  EXPECT_FALSE(e.problem.empty());
  EXPECT_FALSE(ReadBerElement(data, 7, 14, e));
  EXPECT_EQ(e.problem, "BER tag number longer than four octets");
  // The range ends after 81, whose top bit announces a further octet of the tag number.
  EXPECT_FALSE(ReadBerElement(data, 0, 2, e));
}

TEST(BerReader, DeepNestingStopsAtTheLimit) {
  Octets data;
  // Forty sequences, each one holding all that follow. An element is two octets long, so the
  // outermost has length 2 * 39 = 78 and the innermost 0. The lengths stay below 128 and fit the
  // short form of one octet.
  for (int i = 0; i < 40; ++i) {
    data.push_back(0x30);
    data.push_back(static_cast<std::uint8_t>(2 * (39 - i)));
  }
  BerElement e;
  ASSERT_TRUE(ReadBerElement(data, 0, static_cast<std::uint32_t>(data.size()), e));
  // The limit of 4 is far below the 39 levels that lie under the root, so it is the limit and not
  // the data that ends the tree.
  const Dss1Node tree = BerTree(data, e, 4);
  const Dss1Node* node = &tree;
  int depth = 0;
  // Each sequence holds a single element, so following the first child reaches the deepest node.
  while (!node->children.empty()) {
    node = &node->children[0];
    ++depth;
  }
  EXPECT_EQ(depth, 4);
  // The problem belongs to the node at which the descent stopped. Its contents are kept as octets,
  // so the limit hides no data.
  EXPECT_EQ(node->problems, (std::vector<std::string>{"nested too deep: contents shown as octets"}));
}

TEST(Dss1StandardNodes, CarryOffsetsWidthsAndBytes) {
  const std::vector<Dss1Node> nodes = ReadDss1Standard(Message(0x05, {0x08, 0x02, 0x80, 0x90}), nullptr);
  // Five nodes for the header (discriminator, call reference length, flag, value and message type)
  // and one for the cause. The checks below use these positions.
  ASSERT_EQ(nodes.size(), 6u);
  // Flag and value of the call reference share octet 2. Bits are counted from the most significant
  // one, so the flag is bit 0 with a width of 1.
  const Dss1Node& flag = nodes[2];
  EXPECT_EQ(flag.byteOffset, 2u);
  EXPECT_EQ(flag.bitOffset, 0u);
  EXPECT_EQ(flag.widthBits, 1u);
  // The element's node covers all of it, identifier and length included: four octets from octet 4
  // on, hence 32 bits. The fields inside are its children, with offsets that count from the start
  // of the message, not of the element.
  const Dss1Node& cause = nodes[5];
  EXPECT_EQ(cause.byteOffset, 4u);
  EXPECT_EQ(cause.widthBits, 32u);
  EXPECT_EQ(cause.bytes, (std::vector<std::uint8_t>{0x08, 0x02, 0x80, 0x90}));
  // Octet 7 is 90: bit 0 is the extension bit, and the seven bits from bit 1 on hold the value 16.
  const Dss1Node& value = cause.children.back();
  EXPECT_EQ(value.name, "Cause value");
  EXPECT_EQ(value.byteOffset, 7u);
  EXPECT_EQ(value.bitOffset, 1u);
  EXPECT_EQ(value.widthBits, 7u);
}

TEST(Dss1StandardNodes, LongValuesGoOnInLinesOfTheSameHead) {
  Dss1Node node;
  node.name = "Contents";
  // The head, two blanks of indent, the name and the equals sign with its blanks, takes 13
  // characters. A line of 255 leaves room for 242 of the value, so 58 of the 300 go into a second
  // line that repeats the head.
  node.value = std::string(300, 'A');
  const Texts lines = Render({node}, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 255u);
  EXPECT_EQ(lines[1], "  Contents = " + std::string(300 - (255 - 13), 'A'));
}

}  // namespace
