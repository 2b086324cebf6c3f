// The report line of a foundation equation system that could not be solved.
#ifndef TREMA_ANALYSIS_SOLVER_STATUS_H_
#define TREMA_ANALYSIS_SOLVER_STATUS_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// After a factor-and-solve of LEQ2C: when `ier` says the matrix is singular,
// writes " ERROR ENCOUNTERED IN LEQ2C SUBROUTINE" to the report channel of the
// run and then to the progress channel; any other status writes nothing.
void ReportSolverStatus(RunContext& context, const AnalysisModel& model, int ier);

}  // namespace trema

#endif  // TREMA_ANALYSIS_SOLVER_STATUS_H_
