// The engineering echo of a deck: what the model read amounts to, in the
// figures an engineer checks a deck by (mass and bearing pressure, the soil's
// moduli, the pile's slenderness, the load at the centre of gravity and where
// it acts, the sweep and its dimensionless frequencies). Written as a small
// JSON object for a host (model=FILE); layout in docs/results-schema.md.
#ifndef TREMA_INPUT_MODEL_ECHO_H_
#define TREMA_INPUT_MODEL_ECHO_H_

#include <string>

#include "model/analysis_model.h"
#include "report/run_context.h"

namespace trema {

// The echo of an accepted deck as one JSON object (a line end after it);
// every value in the deck's units, each with its unit's label.
std::string ModelEchoJson(const RunContext& context, const AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_MODEL_ECHO_H_
