#include "decoding/decode_budget.h"

#include <cstdint>
#include <string>

namespace decoding {

namespace {

// Generous enough that no real message comes near them: a 4096-byte buffer decoded bit by bit
// gives some 33,000 lines.
constexpr std::uint32_t LineBudget = 200000;
constexpr std::uint32_t StepBudget = 4000000;

void EmitLine(Conversion& c, std::string_view text) {
  if (c.lines) c.lines->Line(text);
}

void Cut(Conversion& c) {
  if (c.budget.cut) return;
  c.budget.cut = true;
  EmitLine(c, "*** " + std::string(ConversionCutReason) + " ***");
}

}  // namespace

void ResetConversionBudget(Conversion& c) { c.budget = DecodeBudget{}; }

void ChargeDecodeStep(Conversion& c) {
  if (c.budget.cut) return;
  if (++c.budget.stepsTaken > StepBudget) Cut(c);
}

bool ConversionCut(const Conversion& c) { return c.budget.cut; }

bool ChargeWorkLine(Conversion& c) {
  if (c.budget.cut) return false;
  if (++c.budget.linesWritten > LineBudget) {
    Cut(c);
    return false;
  }
  ChargeDecodeStep(c);
  return !c.budget.cut;
}

}  // namespace decoding
