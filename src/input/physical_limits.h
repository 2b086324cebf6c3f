// Values the physics does not allow (a negative damping ratio, a Poisson's
// ratio above one half, a radius of zero): refused where they are read.
#ifndef TREMA_INPUT_PHYSICAL_LIMITS_H_
#define TREMA_INPUT_PHYSICAL_LIMITS_H_

#include <string_view>

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

enum class Allowed {
  kPositive,     // greater than zero (a length, an area, a unit weight, a modulus)
  kNotNegative,  // zero or more (a damping ratio, a mass)
  kPoisson,      // from 0 to 0.5
};

// True when `value` is allowed. Otherwise writes the input-error line naming
// `what` and the value, makes the run fatal and returns false. `itemsBack`
// says how many items before the last one read the value came from (0: the
// last), for the deck position of the diagnostic.
bool CheckPhysical(RunContext& context, AnalysisModel& model, double value, Allowed allowed, std::string_view what, int itemsBack);

// The damping ratio, unit weight and Poisson's ratio of a soil layer read as
// the last items in this order, with `itemsBack` for the damping ratio;
// `what` names the layer ("SOIL LAYER  2"). True when all are allowed.
bool CheckSoilLayer(RunContext& context, AnalysisModel& model, double unitWeight, double poisson, double damping, std::string_view what,
                    int dampingItemsBack);

}  // namespace trema

#endif  // TREMA_INPUT_PHYSICAL_LIMITS_H_
