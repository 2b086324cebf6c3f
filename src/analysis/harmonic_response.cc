/*
 * Computes the foundation's steady-state response to a harmonic load. For each frequency step the
 * six load amplitudes are scaled by omega squared unless the load is non-quadratic, and the
 * complex 6x6 system is solved. The solver status and raw vectors are then reported, and each
 * DOF's modulus is stored in row `step` of tables.responseAmplitude. After the loop, the output
 * routine regenerates the frequencies and prints those rows as one table plus plot rows, so every
 * step must run before it.
 */
#include "analysis/harmonic_response.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/plot_data.h"
#include "analysis/results_file.h"
#include "analysis/solver_status.h"
#include "numerics/complex_solver.h"
#include "report/report_frame.h"

namespace trema {
namespace {

// Printed frequency in Hz: omega / (2 x 3.14 single).
constexpr double kHzPerRadian = 0.15923566346990894;

// Modulus of a complex amplitude, formed in extended precision so that
// neither the squares overflow nor their sum loses digits.
double Modulus(const Complex& x) {
  const auto re = static_cast<long double>(x.real());
  const auto im = static_cast<long double>(x.imag());
  return static_cast<double>(std::sqrt(re * re + im * im));
}

// Rows of the amplitude table: the frequency list and the table share the
// binding capacity.
int TableRows(const AnalysisModel& model) {
  // A negative frequencyCount gives zero rows, and a count beyond the smaller capacity is cut to
  // it; e.g. a count of 300 with a capacity of 200 prints 200 rows.
  const int capacity = std::min(kMaxFrequencies, static_cast<int>(model.tables.responseAmplitude.size()));
  return std::clamp(model.tables.frequencyCount, 0, capacity);
}

}  // namespace

int SolveHarmonicResponse(const AnalysisModel& model, const ImpedanceMatrix& k, double omega,
                          std::array<Complex, 6>& load, std::array<Complex, 6>& x) {
  for (int d = 0; d < 6; ++d) {
    // Each load starts in phase, with a zero imaginary part.
    x[static_cast<std::size_t>(d)] = Complex(single(model.load.harmonicAmplitude[static_cast<std::size_t>(d)]), 0.0);
  }
  if (model.load.harmonicLoadKind != kNonQuadraticLoad) {
    const double omega2 = omega * omega;
    // Only the real part needs scaling because the imaginary part is still zero; e.g. omega 10
    // multiplies every amplitude by 100.
    for (auto& f : x) f = Complex(f.real() * omega2, f.imag());
  }
  // The load is copied before the solve because x is both the right-hand side and the result.
  load = x;
  std::array<Complex, 6 * 8> work{};
  std::array<double, 6> pivots{};
  int ier = 0;
  LEQ2C(k.data.data(), 6, 6, x.data(), 1, 6, 0, work.data(), pivots.data(), ier);
  return ier;
}

void HarmonicResponseStep(RunContext& context, AnalysisModel& model, const ImpedanceMatrix& k, double omega, int step) {
  auto& amplitudes = model.tables.responseAmplitude;
  // An out-of-range step returns before any solve, so nothing is reported for it.
  if (step < 1 || step > static_cast<int>(amplitudes.size())) return;

  std::array<Complex, 6> load{};
  std::array<Complex, 6> x{};
  const int ier = SolveHarmonicResponse(model, k, omega, load, x);
  ReportSolverStatus(context, model, ier);
  RecordHarmonicResponse(context, step, load, x);

  // Row index is step - 1 because steps count from 1.
  auto& column = amplitudes[static_cast<std::size_t>(step - 1)];
  for (std::size_t d = 0; d < 6; ++d) column[d] = Modulus(x[d]);
}

void HarmonicResponseOutput(RunContext& context, const AnalysisModel& model) {
  const int report = model.run.reportChannel;
  context.io.Write(kProgressChannel, "/,/,'** RESPONSE TO HARMONIC LOAD **',)");
  int headerStatus = 0;
  WritePageHeader(context, model, kResultsHeader, headerStatus);

  const std::string& length = model.units.lengthLabel;
  context.io.Write(report,
                 "/,/,24X,'FOOTING RESPONSE AMPLITUDES',/,24X,27(,'-',),/,/,1X,'   FREQ.    FREQ.     TRANS. X    "
                 "TRANS. Y    VERTICAL','   ROT ABOUT   ROT ABOUT   TORSIONAL',/,1X,'    Hz    rad/sec    DIRECTION   "
                 "DIRECTION            ','     X AXIS       Y AXIS            ',/,1X,'                       (UOX)     "
                 "  (UOY)       (UOZ)  ','     (EPOX)      (EPOY)      (EPOZ)',/,10X,16X,A2,10X,A2,10X,A2,10X,'rad',"
                 "9X,'rad',9X,'rad',/,1X,'  ------  -------    ---------   ---------   ---------','   ---------   "
                 "---------   ---------',)",
                 {length, length, length});

  const LoadCase& load = model.load;
  // Starts one step below the minimum so the first addition lands on it; e.g. minimum 5, step 2.5
  // gives 5, 7.5, 10.
  double f = load.minFrequency - load.frequencyStep;
  const int rows = TableRows(model);
  for (int n = 1; n <= rows; ++n) {
    // Repeated addition, as the frequency list was formed; the printed
    // frequency is f itself, without the substitute for f <= 0.
    f += load.frequencyStep;
    const double hz = f * kHzPerRadian;
    const auto& a = model.tables.responseAmplitude[static_cast<std::size_t>(n - 1)];
    context.io.Write(report, "2X,F7.2,2X,F7.2,2X,6(,1X,1P,E11.4,),)", {hz, f, a[0], a[1], a[2], a[3], a[4], a[5]});
    const double motion[6] = {a[0], a[1], a[2], a[3], a[4], a[5]};
    WritePlotMotionRow(context, f, motion);
  }
  // Reached only after every row and plot row has been written.
  MarkResultsComplete(context);
}

}  // namespace trema
