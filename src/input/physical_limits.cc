/*
 * Checks one value read from the deck against a physical rule. On a refusal it reports the rule
 * and the value at the deck item the value came from, and marks the run fatal. The soil-layer
 * check applies this single check to three values.
 */
#include "input/physical_limits.h"

#include <string>

#include "input/input_messages.h"

namespace trema {

bool CheckPhysical(RunContext& context, AnalysisModel& model, double value, Allowed allowed, std::string_view what, int itemsBack) {
  bool ok = false;
  const char* rule = "";
  const char* hint = "";
  switch (allowed) {
    case Allowed::kPositive:
      ok = value > 0.0;
      rule = " MUST BE GREATER THAN ZERO";
      hint = "must be greater than zero";
      break;
    case Allowed::kNotNegative:
      ok = value >= 0.0;
      rule = " MUST NOT BE NEGATIVE";
      hint = "must be zero or more";
      break;
    case Allowed::kPoisson:
      ok = value >= 0.0 && value <= 0.5;
      rule = " MUST BE FROM 0 TO 0.5";
      hint = "must lie from 0 to 0.5";
      break;
  }
  if (ok) return true;
  std::size_t last = 0;
  std::size_t index = static_cast<std::size_t>(-1);
  // itemsBack counts back from the last item read. With the last at item 10 and itemsBack 2 the
  // message points at item 8. With fewer items than itemsBack the index keeps its all-ones value.
  if (LastItemIndex(context, model, last) && last >= static_cast<std::size_t>(itemsBack)) {
    index = last - static_cast<std::size_t>(itemsBack);
  }
  const std::string text = std::string(what) + rule;
  const FieldValue values[] = {text, value};
  ReportItemMessage(context, model, DiagnosticSeverity::kError, index,
                    "/,/,' *** INPUT ERROR ***    ',A,' - ',1P,E12.5,/,' PROGRAM WILL NOT EXECUTE'", values,
                    std::string(what) + " " + hint);
  model.run.fatalInputError = kFlagSet;
  return false;
}

bool CheckSoilLayer(RunContext& context, AnalysisModel& model, double unitWeight, double poisson, double damping, std::string_view what,
                    int dampingItemsBack) {
  const std::string name(what);
  bool ok = CheckPhysical(context, model, unitWeight, Allowed::kPositive, "UNIT WEIGHT OF " + name, dampingItemsBack + 2);
  // The check comes before `&& ok` so that each of the three values is checked and reported, not
  // only the first one refused.
  ok = CheckPhysical(context, model, poisson, Allowed::kPoisson, "POISSON'S RATIO OF " + name, dampingItemsBack + 1) && ok;
  ok = CheckPhysical(context, model, damping, Allowed::kNotNegative, "DAMPING RATIO OF " + name, dampingItemsBack) && ok;
  return ok;
}

}  // namespace trema
