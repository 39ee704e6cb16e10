#pragma once
// The standard DSS1 reading inside a conversion: the message of the data buffer read with the
// database's tables for the site's codesets, each node reported as an item with its lines (a
// node with children or problems is a group, its problems warnings inside it).
#include "decoding/conversion.h"

namespace decoding {

void DecodeDss1Standard(Conversion& conversion);

}  // namespace decoding
