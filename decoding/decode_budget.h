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
// Hands the line to the conversion's line sink, charged against the budget.
void WriteWorkLine(Conversion& conversion, const toolkit::ShortString& text);

// What that last line says, between three stars on either side.
constexpr std::string_view ConversionCutReason =
    "Output cut: the descriptions lead to more lines than any message holds";

}  // namespace decoding
