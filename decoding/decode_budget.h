#pragma once
// The lines of a conversion and the budget they are charged against. Spending the budget writes
// one last line saying the output was cut; later lines are dropped.
#include <string_view>

#include "decoding/conversion.h"
#include "toolkit/short_string.h"

namespace decoding {

void ResetConversionBudget(Conversion& conversion);   // at the start of each conversion
void ChargeDecodeStep(Conversion& conversion);        // one unit of decoding work
bool ConversionCut(const Conversion& conversion);     // true once the line or step budget is spent
// Charges one work-file line against the budget; false when it is not to be written (the budget
// was spent before, or by it, and the cut line has been written instead).
bool ChargeWorkLine(Conversion& conversion);

// What that last line says, between three stars on either side.
constexpr std::string_view ConversionCutReason =
    "Output cut: the descriptions lead to more lines than any message holds";

}  // namespace decoding
