#pragma once
// The DSS1 message read as ITU-T Q.931 and ETSI EN 300 403 define it: header, information
// elements with the shift rules, their contents from built-in knowledge for codeset 0, and the
// site's own codesets 5 to 7 through the description database. Malformations are reported on
// the item they concern and reading goes on with what is there; nothing past the data is read.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decoding/dss1_node.h"

namespace decoding {

// What the site's description database knows of codesets 5 to 7.
class Dss1SiteTables {
 public:
  // The element's name as the codeset's naming table gives it; empty when there is none.
  virtual std::string ElementName(std::uint8_t codeset, std::uint8_t identifier) = 0;
  // The contents data[offset, offset + length) of the codeset's element (for a single-octet
  // element its octet with the low four bits cleared) as the element table describes them, as
  // nodes; false when it describes none (they are then shown as octets).
  virtual bool ElementContents(std::uint8_t codeset, std::uint8_t identifier, std::uint32_t offset,
                               std::uint32_t length, std::vector<Dss1Node>& into) = 0;

 protected:
  ~Dss1SiteTables() = default;
};

// The message's items, in order: header fields, then one node per element. site may be null.
std::vector<Dss1Node> ReadDss1Standard(std::span<const std::uint8_t> data, Dss1SiteTables* site);

}  // namespace decoding
