#pragma once
// The standard DSS1 reading inside a conversion: the message of the data buffer read with the
// database's tables for the site's codesets, written as work-file lines and reported as items.
#include <vector>

#include "decoding/conversion.h"
#include "decoding/dss1_node.h"

namespace decoding {

void DecodeDss1Standard(Conversion& conversion);

// The nodes as the conversion's items: a node with children or problems is a group, its
// problems warnings inside it.
void ReportDss1Nodes(Conversion& conversion, const std::vector<Dss1Node>& nodes);

}  // namespace decoding
