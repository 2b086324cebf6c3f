// Response of the foundation to transient load histories, computed in the
// frequency domain: the load spectra are solved against the dynamic stiffness
// at the frequencies of the analysis, the response spectrum is completed by
// conjugate symmetry and transformed back to the time points of the load.
// The result is the steady periodic response to the histories repeated with
// period n_p x dt.
#ifndef TREMA_ANALYSIS_TRANSIENT_RESPONSE_H_
#define TREMA_ANALYSIS_TRANSIENT_RESPONSE_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// One frequency: replaces entry `step` (1-based) of load.transientSpectrum,
// the load spectrum of the six DOFs, by the solution of K Y = P. K is the
// dynamic stiffness after the mass subtraction; omega in rad/s (unused by the
// solution itself, kept for the common step signature). A singular K is
// reported by the solver and leaves the load spectrum in place. Steps outside
// the spectrum are ignored.
void TransientResponseStep(RunContext& context, AnalysisModel& model, const ImpedanceMatrix& k, double omega, int step);

// After the frequency loop: completes the spectrum of every DOF by conjugate
// symmetry (entry k = conj(entry n + 2 - k) above the frequencies solved,
// also for an odd number of points), transforms it to the time history, and
// writes the progress banner, the results page header, the motion table and
// the plot records (the number of time points, then one row per point).
void TransientResponseOutput(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_ANALYSIS_TRANSIENT_RESPONSE_H_
