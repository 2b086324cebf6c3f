// The analysis driver: frequency list, both passes, dynamic stiffness output
// and the response of the load type.
#ifndef TREMA_ANALYSIS_DYNAMIC_ANALYSIS_H_
#define TREMA_ANALYSIS_DYNAMIC_ANALYSIS_H_

#include "model/analysis_model.h"
#include "report/run_context.h"

namespace trema {

// Both passes over the frequencies and the response of the load type, with
// the step state of the run in `context`.
void DynamicAnalysis(RunContext& context, AnalysisModel& model);

// The refusals the analysis makes before any stiffness work (a gravitational
// constant that is not positive, a frequency or time-point count beyond the
// tables), with their messages, for a run that stops after the input (check
// run). True when the analysis could start.
bool CheckAnalysisLimits(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_ANALYSIS_DYNAMIC_ANALYSIS_H_
