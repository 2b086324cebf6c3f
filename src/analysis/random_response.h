// Response of the foundation to stationary random loads given by a 6x6
// matrix of power spectral densities: the auto-spectral density of each
// rigid-body motion, its spectral moments, apparent frequency, standard
// deviation, peak factor and expected peak.
#ifndef TREMA_ANALYSIS_RANDOM_RESPONSE_H_
#define TREMA_ANALYSIS_RANDOM_RESPONSE_H_

#include "model/analysis_model.h"
#include "report/run_context.h"

namespace trema {

// One frequency point: H = K^-1 and column `step` (1-based) of
// tables.responseSpectrum = diag(H S_F H^H) with S_F the load spectral matrix
// of that point. A singular K is reported by the solver and gives H = I.
// Steps outside the tables are ignored.
void RandomResponseStep(RunContext& context, AnalysisModel& model, const ImpedanceMatrix& k, double omega, int step);

// After the frequency loop: the statistics table of the six motions and the
// response spectra (report in Hz, plot data file in rad/s), their Hz values
// formed with the pi of the frequency grid in force (context.step.piGrid).
void RandomResponseOutput(RunContext& context, const AnalysisModel& model);

namespace detail {

// Spectral moment (dw/3) x (composite Simpson sum of y[0..n-1]) for n >= 3;
// the trapezoidal dw/2 x (y0 + y1) for two points; 0 for fewer. Never reads
// beyond y[n-1].
double SpectralMoment(const double* y, int n, double dw);

}  // namespace detail

}  // namespace trema

#endif  // TREMA_ANALYSIS_RANDOM_RESPONSE_H_
