/*
 * Turns numeric codes of the call control and supplementary service standards into fixed English
 * texts. Each table pairs codes with names in constant data, and the functions at the end choose a
 * table and hand it to one shared search, which compares whole codes exactly. A code without a row
 * gives an empty view, so a caller can fall back on the bare number. There is no state and no
 * order of calls, and the views point at string literals that stay valid for the whole run.
 * Masking a field out of its octet, such as dropping an extension bit, is left to the caller.
 */
#include "decoding/q931_tables.h"

namespace decoding {

namespace {

// One row type serves both single octets and decoded BER integers, which can be negative or wider
// than an octet; hence the signed 64-bit code.
struct Named {
  std::int64_t code;
  // Must view a string literal or other static text, because the lookups hand this view out
  // without copying its characters.
  std::string_view name;
};

// The array is taken by reference, so N is deduced and a new row needs no count kept elsewhere.
// Rows are tried from the top and the first match wins: they need not be sorted and may have gaps,
// but a second row with the same code would never be reached.
template <std::size_t N>
std::string_view Find(const Named (&table)[N], std::int64_t code) {
  for (const Named& entry : table)
    if (entry.code == code) return entry.name;
  // This view has size 0 and a null data pointer, so test it with empty() and do not pass data()
  // on as a C string.
  return {};
}

// Q.931 and EN 300 403, with the supplementary service messages of Q.932.
constexpr Named MessageTypes[] = {
    {0x00, "Escape to nationally specific message type"},
    {0x01, "ALERTING"}, {0x02, "CALL PROCEEDING"}, {0x03, "PROGRESS"}, {0x05, "SETUP"},
    {0x07, "CONNECT"}, {0x0D, "SETUP ACKNOWLEDGE"}, {0x0F, "CONNECT ACKNOWLEDGE"},
    {0x20, "USER INFORMATION"}, {0x21, "SUSPEND REJECT"}, {0x22, "RESUME REJECT"}, {0x24, "HOLD"},
    {0x25, "SUSPEND"}, {0x26, "RESUME"}, {0x28, "HOLD ACKNOWLEDGE"}, {0x2D, "SUSPEND ACKNOWLEDGE"},
    {0x2E, "RESUME ACKNOWLEDGE"}, {0x30, "HOLD REJECT"}, {0x31, "RETRIEVE"}, {0x33, "RETRIEVE ACKNOWLEDGE"},
    {0x37, "RETRIEVE REJECT"},
    {0x45, "DISCONNECT"}, {0x46, "RESTART"}, {0x4D, "RELEASE"}, {0x4E, "RESTART ACKNOWLEDGE"},
    {0x5A, "RELEASE COMPLETE"},
    {0x60, "SEGMENT"}, {0x62, "FACILITY"}, {0x64, "REGISTER"}, {0x6E, "NOTIFY"}, {0x75, "STATUS ENQUIRY"},
    {0x79, "CONGESTION CONTROL"}, {0x7B, "INFORMATION"}, {0x7D, "STATUS"},
};

// Rows from 80h up are single-octet elements. Shift, Congestion level and Repeat indicator are
// stored with the low four bits clear, because those bits carry a value: octet 95h must come in as
// 90h to be found. More data and Sending complete differ only in those bits, so clearing them
// there would turn A1h into A0h and give the wrong name.
constexpr Named Elements[] = {
    {0x00, "Segmented message"}, {0x04, "Bearer capability"}, {0x08, "Cause"}, {0x0D, "Extended facility"},
    {0x10, "Call identity"}, {0x14, "Call state"}, {0x18, "Channel identification"}, {0x1C, "Facility"},
    {0x1E, "Progress indicator"}, {0x20, "Network-specific facilities"}, {0x27, "Notification indicator"},
    {0x28, "Display"}, {0x29, "Date/time"}, {0x2C, "Keypad facility"}, {0x32, "Information request"},
    {0x34, "Signal"}, {0x36, "Switchhook"}, {0x38, "Feature activation"}, {0x39, "Feature indication"},
    {0x40, "Information rate"}, {0x42, "End-to-end transit delay"},
    {0x43, "Transit delay selection and indication"}, {0x44, "Packet layer binary parameters"},
    {0x45, "Packet layer window size"}, {0x46, "Packet size"}, {0x47, "Closed user group"},
    {0x4A, "Reverse charging indication"}, {0x4C, "Connected number"}, {0x4D, "Connected subaddress"},
    {0x6C, "Calling party number"}, {0x6D, "Calling party subaddress"}, {0x70, "Called party number"},
    {0x71, "Called party subaddress"}, {0x74, "Redirecting number"}, {0x76, "Redirection number"},
    {0x78, "Transit network selection"}, {0x79, "Restart indicator"}, {0x7C, "Low layer compatibility"},
    {0x7D, "High layer compatibility"}, {0x7E, "User-user"}, {0x7F, "Escape for extension"},
    {0x90, "Shift"}, {0xA0, "More data"}, {0xA1, "Sending complete"}, {0xB0, "Congestion level"},
    {0xD0, "Repeat indicator"},
};

// Keyed by the seven-bit cause value, without the extension bit that shares its octet. Octet 90h
// has to be passed as 10h, which is 16, Normal call clearing; passed whole it is 144 and finds
// nothing. The numbering has gaps, such as 10 to 15, and those give an empty text.
constexpr Named Causes[] = {
    {1, "Unallocated (unassigned) number"}, {2, "No route to specified transit network"},
    {3, "No route to destination"}, {4, "Send special information tone"}, {5, "Misdialled trunk prefix"},
    {6, "Channel unacceptable"}, {7, "Call awarded and being delivered in an established channel"},
    {8, "Preemption"}, {9, "Preemption - circuit reserved for reuse"}, {16, "Normal call clearing"},
    {17, "User busy"}, {18, "No user responding"}, {19, "No answer from user (user alerted)"},
    {20, "Subscriber absent"}, {21, "Call rejected"}, {22, "Number changed"},
    {26, "Non-selected user clearing"}, {27, "Destination out of order"},
    {28, "Invalid number format (address incomplete)"}, {29, "Facility rejected"},
    {30, "Response to STATUS ENQUIRY"}, {31, "Normal, unspecified"}, {34, "No circuit/channel available"},
    {38, "Network out of order"}, {39, "Permanent frame mode connection out of service"},
    {40, "Permanent frame mode connection operational"}, {41, "Temporary failure"},
    {42, "Switching equipment congestion"}, {43, "Access information discarded"},
    {44, "Requested circuit/channel not available"}, {46, "Precedence call blocked"},
    {47, "Resource unavailable, unspecified"}, {49, "Quality of service not available"},
    {50, "Requested facility not subscribed"}, {53, "Outgoing calls barred within CUG"},
    {55, "Incoming calls barred within CUG"}, {57, "Bearer capability not authorized"},
    {58, "Bearer capability not presently available"},
    {62, "Inconsistency in designated outgoing access information and subscriber class"},
    {63, "Service or option not available, unspecified"}, {65, "Bearer capability not implemented"},
    {66, "Channel type not implemented"}, {69, "Requested facility not implemented"},
    {70, "Only restricted digital information bearer capability is available"},
    {79, "Service or option not implemented, unspecified"}, {81, "Invalid call reference value"},
    {82, "Identified channel does not exist"}, {83, "A suspended call exists, but this call identity does not"},
    {84, "Call identity in use"}, {85, "No call suspended"},
    {86, "Call having the requested call identity has been cleared"}, {87, "User not member of CUG"},
    {88, "Incompatible destination"}, {90, "Non-existent CUG"}, {91, "Invalid transit network selection"},
    {95, "Invalid message, unspecified"}, {96, "Mandatory information element is missing"},
    {97, "Message type non-existent or not implemented"},
    {98, "Message not compatible with call state or message type non-existent or not implemented"},
    {99, "Information element/parameter non-existent or not implemented"},
    {100, "Invalid information element contents"}, {101, "Message not compatible with call state"},
    {102, "Recovery on timer expiry"}, {103, "Parameter non-existent or not implemented, passed on"},
    {110, "Message with unrecognized parameter, discarded"}, {111, "Protocol error, unspecified"},
    {127, "Interworking, unspecified"},
};

// Keyed by the four-bit location field alone: for a cause octet of 82h the caller passes 2, the
// public network serving the local user. The values 6, 8, 9 and 11 to 15 have no row.
constexpr Named Locations[] = {
    {0, "user"}, {1, "private network serving the local user"}, {2, "public network serving the local user"},
    {3, "transit network"}, {4, "public network serving the remote user"},
    {5, "private network serving the remote user"}, {7, "international network"},
    {10, "network beyond interworking point"},
};

// The field is two bits wide and all four of its values have a row, so a correctly masked value
// always gets a name.
constexpr Named CodingStandards[] = {
    {0, "ITU-T"}, {1, "ISO/IEC"}, {2, "national"}, {3, "specific to the network"},
};

// EN 300 196 and the service standards: UUS (286), CUG, MCID (130), 3PTY, ECT (369), diversion
// (207), AOC (182), CCBS (359), CCNR.
constexpr Named Operations[] = {
    {1, "uUs"}, {2, "cUGCall"}, {3, "mCIDRequest"}, {4, "begin3PTY"}, {5, "end3PTY"}, {6, "ectExecute"},
    {7, "activationDiversion"}, {8, "deactivationDiversion"}, {9, "activationStatusNotificationDiv"},
    {10, "deactivationStatusNotificationDiv"}, {11, "interrogationDiversion"}, {12, "diversionInformation"},
    {13, "callDeflection"}, {14, "callRerouting"}, {15, "divertingLegInformation2"},
    {17, "interrogateServedUserNumbers"}, {18, "divertingLegInformation1"}, {19, "divertingLegInformation3"},
    {24, "explicitEctExecute"}, {25, "requestSubaddress"}, {26, "subaddressTransfer"}, {27, "ectLinkIdRequest"},
    {28, "ectInform"}, {29, "ectLoopTest"},
    {30, "chargingRequest"}, {31, "aOCSCurrency"}, {32, "aOCSSpecialArr"}, {33, "aOCDCurrency"},
    {34, "aOCDChargingUnit"}, {35, "aOCECurrency"}, {36, "aOCEChargingUnit"},
    {40, "cCBSRequest"}, {41, "cCBSDeactivate"}, {42, "cCBSInterrogate"}, {43, "cCBSErase"},
    {44, "cCBSRemoteUserFree"}, {45, "cCBSCall"}, {46, "cCBSStatusRequest"}, {47, "cCBSBFree"},
    {48, "eraseCallLinkageID"}, {49, "cCBSStopAlerting"},
    {50, "cCNRRequest"}, {51, "cCNRInterrogate"},
};

// Errors are numbered apart from operations: 10 is supplementaryServiceInteractionNotAllowed here
// but deactivationStatusNotificationDiv as an operation. Code 0 is a real error, so a value left
// at 0 by a failed decode must not be looked up.
constexpr Named Errors[] = {
    {0, "notSubscribed"}, {3, "notAvailable"}, {4, "notImplemented"}, {6, "invalidServedUserNr"},
    {7, "invalidCallState"}, {8, "basicServiceNotProvided"}, {9, "notIncomingCall"},
    {10, "supplementaryServiceInteractionNotAllowed"}, {11, "resourceUnavailable"},
    {12, "invalidDivertedToNr"}, {14, "specialServiceNr"}, {15, "diversionToServedUserNr"},
    {23, "incomingCallAccepted"}, {24, "numberOfDiversionsExceeded"}, {26, "noChargingInfoAvailable"},
    {46, "notActivated"}, {48, "requestAlreadyAccepted"},
};

// This table and the three after it all start at 0, so a problem code means nothing without the
// tag that selects its table.
constexpr Named GeneralProblems[] = {
    {0, "unrecognizedComponent"}, {1, "mistypedComponent"}, {2, "badlyStructuredComponent"},
};
constexpr Named InvokeProblems[] = {
    {0, "duplicateInvocation"}, {1, "unrecognizedOperation"}, {2, "mistypedArgument"},
    {3, "resourceLimitation"}, {4, "initiatorReleasing"}, {5, "unrecognizedLinkedId"},
    {6, "linkedResponseUnexpected"}, {7, "unexpectedChildOperation"},
};
// Code 0 has the same text as in the table for return errors, but the two part from 1 on: 2 is
// mistypedResult here and unrecognizedError there.
constexpr Named ResultProblems[] = {
    {0, "unrecognizedInvocation"}, {1, "resultResponseUnexpected"}, {2, "mistypedResult"},
};
constexpr Named ErrorProblems[] = {
    {0, "unrecognizedInvocation"}, {1, "errorResponseUnexpected"}, {2, "unrecognizedError"},
    {3, "unexpectedError"}, {4, "mistypedParameter"},
};

}  // namespace

// The octet widens to 64 bits as an unsigned value, so codes from 80h up stay positive and can
// match. Message types and elements share numbers: 7Dh is STATUS here and High layer compatibility
// in Q931ElementName.
std::string_view Q931MessageTypeName(std::uint8_t type) { return Find(MessageTypes, type); }
std::string_view Q931ElementName(std::uint8_t identifier) { return Find(Elements, identifier); }
std::string_view Q850CauseText(std::uint8_t cause) { return Find(Causes, cause); }
std::string_view LocationName(std::uint8_t location) { return Find(Locations, location); }
std::string_view CodingStandardName(std::uint8_t coding) { return Find(CodingStandards, coding); }
// Takes the full decoded width, so that an operation code such as 257 is not cut down to 1 and
// misnamed uUs.
std::string_view OperationName(std::int64_t code) { return Find(Operations, code); }
std::string_view ErrorName(std::int64_t code) { return Find(Errors, code); }

// The tag chooses the table and the code is looked up only there: code 2 is mistypedArgument under
// tag 1 but mistypedResult under tag 2.
std::string_view RejectProblemName(std::uint32_t problemTag, std::int64_t code) {
  switch (problemTag) {
    case 0: return Find(GeneralProblems, code);
    case 1: return Find(InvokeProblems, code);
    case 2: return Find(ResultProblems, code);
    case 3: return Find(ErrorProblems, code);
    // A tag above 3 gives the same empty text as an unknown code, so a caller that must tell the
    // two apart has to check the tag itself.
    default: return {};
  }
}

}  // namespace decoding
