// Steady-state response of the foundation to a harmonic load: the amplitudes
// of the six rigid-body motions about the centre of gravity at every frequency
// of the analysis, printed as one table and written to the plot data file.
#ifndef TREMA_ANALYSIS_HARMONIC_RESPONSE_H_
#define TREMA_ANALYSIS_HARMONIC_RESPONSE_H_

#include <array>

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// One frequency: solves K X = F for the load amplitudes (forces and moments,
// or mass x eccentricity coefficients multiplied by omega^2 for a quadratic
// load) and stores |X| of each DOF in column `step` (1-based) of
// tables.responseAmplitude. K is the dynamic stiffness after the mass
// subtraction; omega in rad/s. A singular K is reported by the solver and
// leaves |F| as the response of that frequency. Steps outside the table are
// ignored.
// The harmonic load vector at omega (rad/s) and the complex amplitudes X of
// K X = F, K after the mass subtraction, as every frequency step forms them;
// returns the solver's indicator (kSingularMatrix: X holds F). Writes nothing.
int SolveHarmonicResponse(const AnalysisModel& model, const ImpedanceMatrix& k, double omega,
                          std::array<Complex, 6>& load, std::array<Complex, 6>& x);

void HarmonicResponseStep(RunContext& context, AnalysisModel& model, const ImpedanceMatrix& k, double omega, int step);

// After the frequency loop: progress banner, results page header, the
// amplitude table (frequency in Hz and rad/s) and one plot row per frequency.
void HarmonicResponseOutput(RunContext& context, const AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_ANALYSIS_HARMONIC_RESPONSE_H_
