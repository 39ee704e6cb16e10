#pragma once
// Names the call control standards give to codes: message types and information elements of
// codeset 0, Q.850 causes, and the local operation, error and reject codes of the ETSI
// supplementary services. An empty text: the standards name no such code.
#include <cstdint>
#include <string_view>

namespace decoding {

std::string_view Q931MessageTypeName(std::uint8_t type);
// A variable-length element of codeset 0 (identifier below 80h), or a single-octet one by its
// octet: the full octet for A0h-AFh, the octet with its low four bits cleared otherwise.
std::string_view Q931ElementName(std::uint8_t identifier);
std::string_view Q850CauseText(std::uint8_t cause);
std::string_view LocationName(std::uint8_t location);
std::string_view CodingStandardName(std::uint8_t coding);

std::string_view OperationName(std::int64_t localCode);
std::string_view ErrorName(std::int64_t localCode);
// problemTag: the context tag of the reject's problem, 0 general, 1 invoke, 2 return result,
// 3 return error.
std::string_view RejectProblemName(std::uint32_t problemTag, std::int64_t code);

}  // namespace decoding
