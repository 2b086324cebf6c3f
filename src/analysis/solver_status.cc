/*
 * Turns an LEQ2C status into a console and report error line, so callers can pass every status
 * unchecked.
 */
#include "analysis/solver_status.h"

#include "numerics/complex_solver.h"

namespace trema {

void ReportSolverStatus(RunContext& context, const AnalysisModel& model, int ier) {
  if (ier != kSingularMatrix) return;
  context.io.Write(model.run.reportChannel, "1X,'ERROR ENCOUNTERED IN LEQ2C SUBROUTINE'", {});
  context.io.Write(kProgressChannel, "1X,'ERROR ENCOUNTERED IN LEQ2C SUBROUTINE'", {});
}

}  // namespace trema
