#pragma once
// The standard DSS1 reading inside a conversion: the message of the data buffer read with the
// database's tables for the site's codesets, each node reported as an item with its lines (a
// node with children or problems is a group, its problems warnings inside it).
#include <cstddef>
#include <vector>

#include "decoding/conversion.h"
#include "decoding/dss1_node.h"

namespace decoding {

void DecodeDss1Standard(Conversion& conversion);
// The nodes so reported, their lines indent blanks in.
void ReportDss1Nodes(Conversion& conversion, const std::vector<Dss1Node>& nodes, std::size_t indent);

}  // namespace decoding
