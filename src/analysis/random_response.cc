/*
 * For each frequency step, inverts the foundation impedance into the transfer matrix H and stores
 * the auto-spectra of the six motions, diag(H S_F H^H), in model.tables.responseSpectrum. It also
 * hands H and S_F to the results record. After the loop, RandomResponseOutput integrates each
 * motion's spectrum into the moments m0 and m2. From these it derives apparent frequency, standard
 * deviation, peak factor and peak. It then writes the statistics, notes and spectra to the report
 * and the plot file. The steps must fill the table before the output reads it.
 */
#include "analysis/random_response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "analysis/plot_data.h"
#include "analysis/results_file.h"
#include "analysis/solver_status.h"
#include "numerics/complex_solver.h"
#include "report/report_frame.h"

namespace trema {
namespace {

constexpr double kEulerGamma = SingleConstant(0.5772f);  // constant of the peak factor
constexpr double kOneThird = 1.0 / 3.0;

// Points of the response tables: the spectra hold at most 200 points (more
// frequencies are refused before the analysis starts).
int TablePoints(const AnalysisModel& model) {
  // The point count is the frequency count, held between 0 and the smallest of the limits and the
  // table size.
  const int capacity = std::min({kMaxRandomPoints, kMaxFrequencies,
                                 static_cast<int>(model.tables.responseSpectrum.size())});
  return std::clamp(model.tables.frequencyCount, 0, capacity);
}

// Composite Simpson weights 1, 4, 2, 4, ..., 4, 1 for an odd count; for an
// even count the weights run 1, 4, 2, ..., 4, 2, 1. Requires n >= 3.
double SimpsonSum(const double* y, int n) {
  auto at = [y](int i) { return y[i - 1]; };  // 1-based
  if (n < 4) return at(1) + 4.0 * at(2) + at(3);
  double r = at(1) + 4.0 * at(2);
  // Each pass adds one 2-weight and one 4-weight point. For odd n, the last index 2*passes+3
  // equals n; for even n, the early return in the loop ends the sum.
  const int passes = (std::max(n - 1, 4) - 3) / 2 + 1;
  for (int t = 1, kk = 3; t <= passes; ++t, kk += 2) {
    r += 2.0 * at(kk);
    if (kk >= n - 1) return r + at(kk + 1);
    r += 4.0 * at(kk + 1);
  }
  return r + at(2 * passes + 3);
}

struct Statistics {
  double apparentHz = 0.0;
  double peakFactor = 0.0;
  double deviation = 0.0;
  double peak = 0.0;
  bool noPeakFactor = false;  // nu x T not above 1: the peak factor has no real value
};

}  // namespace

namespace detail {

double SpectralMoment(const double* y, int n, double dw) {
  // Simpson's rule scales the sum by dw/3; y = 1,1,1 with dw = 1 gives 2, the exact integral over
  // two intervals.
  if (n >= 3) return (dw * kOneThird) * SimpsonSum(y, n);
  if (n == 2) return (dw * 0.5) * (y[0] + y[1]);
  return 0.0;
}

}  // namespace detail

void RandomResponseStep(RunContext& context, AnalysisModel& model, const ImpedanceMatrix& k, double /*omega*/, int step) {
  auto& table = model.tables.responseSpectrum;
  const int capacity = std::min(static_cast<int>(table.size()), static_cast<int>(model.load.randomSpectrum.size()));
  if (step < 1 || step > capacity) return;

  std::array<Complex, 36> h{};
  // The diagonal of a 6x6 column-major array sits at 6i+i = 7i, so h starts as the identity
  // right-hand side.
  for (int i = 0; i < 6; ++i) h[static_cast<std::size_t>(7 * i)] = Complex(1.0, 0.0);
  std::array<Complex, 6 * 8> work{};
  std::array<double, 6> pivots{};
  int ier = 0;
  // h is the right-hand side of six columns, and the solution replaces it in place.
  LEQ2C(k.data.data(), 6, 6, h.data(), 6, 6, 0, work.data(), pivots.data(), ier);
  ReportSolverStatus(context, model, ier);

  const SpectralMatrix& sf = model.load.randomSpectrum[static_cast<std::size_t>(step - 1)];
  // Both matrices are stored column by column, with element (i,j) at 6j+i.
  auto H = [&h](int i, int j) { return h[static_cast<std::size_t>(6 * j + i)]; };
  auto S = [&sf](int i, int j) { return sf[static_cast<std::size_t>(6 * j + i)]; };
  auto& column = table[static_cast<std::size_t>(step - 1)];
  for (int d = 0; d < 6; ++d) {
    Complex sum(0.0, 0.0);
    for (int j = 0; j < 6; ++j) {
      // For a Hermitian S_F, each diagonal element of H S_F H^H is real up to rounding, so only
      // its real part is kept.
      for (int kk = 0; kk < 6; ++kk) sum += H(d, j) * S(j, kk) * std::conj(H(d, kk));
    }
    column[static_cast<std::size_t>(d)] = sum.real();
  }
  RecordRandomResponse(context, step, h, sf);
}

void RandomResponseOutput(RunContext& context, const AnalysisModel& model) {
  const double piGrid = context.step.piGrid;
  const int report = model.run.reportChannel;
  const LoadCase& load = model.load;
  const AnalysisTables& tables = model.tables;
  context.io.Write(kProgressChannel, "/,/,'** OUTPUT FOR RANDOM VIBRATION **',)");
  int headerStatus = 0;
  WritePageHeader(context, model, kResultsHeader, headerStatus);

  const int points = TablePoints(model);
  const double dw = load.frequencyStep;
  std::vector<double> s(static_cast<std::size_t>(points));
  std::vector<double> w(static_cast<std::size_t>(points));
  std::array<bool, 6> noPeakFactor{};
  std::array<bool, 6> negativeMoment{};

  // A note under each statistics table for the DOFs whose peak factor has no
  // real value.
  auto writeNotes = [&](int first, int last) {
    for (int d = first; d <= last; ++d) {
      if (negativeMoment[static_cast<std::size_t>(d - 1)]) {
        context.io.Write(report,
                       "6X,'NOTE: DEGREE OF FREEDOM',I3,' - NEGATIVE SPECTRAL MOMENT (CROSS SPECTRA EXCEED',"
                       "' THE AUTO SPECTRA): STATISTICS SET TO 0',)",
                       {d});
        continue;
      }
      if (!noPeakFactor[static_cast<std::size_t>(d - 1)]) continue;
      context.io.Write(report,
                     "6X,'NOTE: DEGREE OF FREEDOM',I3,' - APPARENT FREQUENCY x DURATION NOT ABOVE 1:',"
                     "' NO PEAK FACTOR, G AND PEAK SET TO 0',)",
                     {d});
    }
  };

  for (int d = 1; d <= 6; ++d) {
    if (d == 1) {
      context.io.Write(report,
                     "/,/,6X,'DEGREE OF       APPARENT         PEAK    ','    DISPLAC. (',A2,')',9X,'DISP.',/,6X,"
                     "' FREEDOM     FREQUENCY (Hz)    FACTOR (G)','    STANDARD DEV.         PEAK ',/,6X,'---------"
                     "    --------------    ----------','    -------------        ------',)",
                     {model.units.lengthLabel});
    } else if (d == 4) {
      // Notes for the translations are written under their table, before the rotation header;
      // those for rotations follow the loop.
      writeNotes(1, 3);
      context.io.Write(report,
                     "/,/,6X,'DEGREE OF       APPARENT         PEAK    ','    ROTATION (rad)',8X,'ROT.',/,6X,' "
                     "FREEDOM     FREQUENCY (Hz)    FACTOR (G)','    STANDARD DEV.         PEAK ',/,6X,'---------    "
                     "--------------    ----------','    -------------        ------',)");
    }

    // Starting one step below the minimum makes the first increment land on it; for example,
    // minimum 1 and step 0.5 give 1, 1.5, 2.
    double f = load.minFrequency - dw;
    for (int kk = 0; kk < points; ++kk) {
      f += dw;
      const auto idx = static_cast<std::size_t>(kk);
      s[idx] = tables.responseSpectrum[idx][static_cast<std::size_t>(d - 1)];
      w[idx] = f * f * s[idx];
    }
    const double m0 = detail::SpectralMoment(s.data(), points, dw);
    const double m2 = detail::SpectralMoment(w.data(), points, dw);

    Statistics st;
    // Cross spectra that do not belong to a real process can make a moment
    // negative; its square root has no value, and the statistics stay 0.
    const bool negative = m0 < 0.0 || m2 < 0.0 || !std::isfinite(m0) || !std::isfinite(m2);
    negativeMoment[static_cast<std::size_t>(d - 1)] = negative;
    // With m0 zero or a moment refused, every statistic stays 0 from Statistics' defaults.
    if (m0 != 0.0 && !negative) {
      // For example, m2/m0 = 4*pi^2 gives sqrt = 2*pi, which is 1 Hz.
      st.apparentHz = std::sqrt(m2 / m0) / (2.0 * piGrid);
      if (m2 != 0.0 && st.apparentHz != 0.0) {
        const double cycles = st.apparentHz * load.randomDuration;
        // The product must exceed 1 so that log is positive and l is real and nonzero. For
        // example, 1 Hz over 100 s gives l = sqrt(2 ln 100) ≈ 3.035 and G ≈ 3.035 + 0.5772/3.035 ≈
        // 3.225.
        if (cycles > 1.0) {
          const double l = std::sqrt(2.0 * std::log(cycles));
          st.peakFactor = l + kEulerGamma / l;
        } else {
          st.noPeakFactor = true;
        }
      }
      // The deviation is set even when no peak factor exists, and the peak is then 0.
      st.deviation = std::sqrt(m0);
      st.peak = st.deviation * st.peakFactor;
    }
    noPeakFactor[static_cast<std::size_t>(d - 1)] = st.noPeakFactor;
    RecordRandomStatistics(context, d, st.apparentHz, st.peakFactor, st.deviation, st.peak);
    context.io.Write(report, "8X,I3,11X,F8.4,9X,F5.2,5X,E14.4,3X,E14.4,)",
                   {d, st.apparentHz, st.peakFactor, st.deviation, st.peak});
  }
  writeNotes(4, 6);

  // The report shows Hz (omega*0.5/piGrid) while the plot file keeps rad/s. Both take the
  // frequencies from frequencyTable, not from the grid used for the moments.
  auto writeCurves = [&](int firstDof) {
    for (int kk = 0; kk < points; ++kk) {
      const auto idx = static_cast<std::size_t>(kk);
      const double omega = tables.frequencyTable[idx];
      const auto& r = tables.responseSpectrum[idx];
      const auto a = static_cast<std::size_t>(firstDof - 1);
      context.io.Write(report, "12X,F10.4,3(,5X,1P,E13.6,),)", {omega * 0.5 / piGrid, r[a], r[a + 1], r[a + 2]});
      WritePlotSpectrumRow(context, omega, r[a], r[a + 1], r[a + 2]);
    }
  };

  context.io.Write(report,
                 "/,/,15X,'RESPONSE SPECTRA CURVE OF TRANSLATION (',A5,'/(rad/s))',/,15X,37(,'-',),/,15X,'FREQUENCY',7X,"
                 "'X DIR.',12X,'Y DIR.',12X,'Z DIR.',/,15X,'   (Hz)  ',)",
                 {model.units.areaLabel});
  writeCurves(1);
  context.io.Write(report,
                 "/,/,15X,'RESPONSE SPECTRA CURVE OF ROTATION (rad**2/(rad/s))',/,15X,34(,'-',),/,15X,'FREQUENCY',4X,"
                 "'ABOUT X AXIS',6X,'ABOUT Y AXIS',6X,'ABOUT Z AXIS',/,15X,'   (Hz)  ',)");
  writeCurves(4);
  // The record is marked complete only after all output has been written.
  MarkResultsComplete(context);
}

}  // namespace trema
