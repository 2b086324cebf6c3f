#include "analysis/transient_response.h"

#include <algorithm>
#include <array>
#include <vector>

#include "analysis/plot_data.h"
#include "analysis/results_file.h"
#include "analysis/solver_status.h"
#include "numerics/complex_solver.h"
#include "numerics/fourier_transform.h"
#include "report/report_frame.h"

namespace trema {

void TransientResponseStep(RunContext& context, AnalysisModel& model, const ImpedanceMatrix& k, double /*omega*/, int step) {
  auto& spectrum = model.load.transientSpectrum;
  if (step < 1 || step > static_cast<int>(spectrum.size())) return;

  auto& entry = spectrum[static_cast<std::size_t>(step - 1)];
  std::array<Complex, 6> y = entry;
  std::array<Complex, 6 * 8> work{};
  std::array<double, 6> pivots{};
  int ier = 0;
  LEQ2C(k.data.data(), 6, 6, y.data(), 1, 6, 0, work.data(), pivots.data(), ier);
  ReportSolverStatus(context, model, ier);
  RecordTransientSpectra(context, step, entry, y);
  entry = y;
}

void TransientResponseOutput(RunContext& context, AnalysisModel& model) {
  const int report = model.run.reportChannel;
  auto& spectrum = model.load.transientSpectrum;
  context.io.Write(kProgressChannel, "/,/,'** OUTPUT FOR TRANSIENT LOAD TYPE **',)");

  // Number of time points; the spectrum holds at most its capacity (longer
  // histories are refused before the analysis starts).
  const int n = std::min(NearestInt(model.load.transientPointCount), static_cast<int>(spectrum.size()));
  const int solved = n / 2 + 1;  // frequencies solved by the steps, the last one at or below half the sampling rate

  if (n >= 1) {
    // Entries above the solved frequencies are the conjugates of the entries
    // mirrored about half the sampling frequency: k = solved+1..n from
    // n+2-k. For an even n the entry at half the sampling frequency is its own
    // mirror and must be real; for an odd n no solved entry above the first
    // is its own mirror.
    for (int kk = solved + 1; kk <= n; ++kk) {
      const auto& mirror = spectrum[static_cast<std::size_t>(n + 2 - kk - 1)];
      auto& entry = spectrum[static_cast<std::size_t>(kk - 1)];
      for (std::size_t d = 0; d < 6; ++d) entry[d] = std::conj(mirror[d]);
    }
    for (std::size_t d = 0; d < 6; ++d) {
      spectrum[0][d] = Complex(spectrum[0][d].real(), 0.0);
      if (n % 2 == 0) {
        auto& half = spectrum[static_cast<std::size_t>(solved - 1)][d];
        half = Complex(half.real(), 0.0);
      }
    }

    std::vector<Complex> work(static_cast<std::size_t>(n));
    for (std::size_t d = 0; d < 6; ++d) {
      for (std::size_t m = 0; m < work.size(); ++m) work[m] = spectrum[m][d];
      FourierTransform(work.data(), n);
      for (std::size_t m = 0; m < work.size(); ++m) spectrum[m][d] = work[m];
    }
  }

  RecordTransientHistories(context, model, n);

  int headerStatus = 0;
  WritePageHeader(context, model, kResultsHeader, headerStatus);
  const std::string& length = model.units.lengthLabel;
  context.io.Write(report,
                 "/,/,24X,'FOOTING RESPONSE AMPLITUDES',/,24X,27(,'-',),/,/,1X,'          TRANS. X   TRANS. Y    "
                 "VERTICAL',5X,'ROT ABOUT',5X,'ROT ABOUT',2X,'TORSIONAL',/,1X,'  TIME    DIRECTION  DIRECTION         "
                 "','        X AXIS       Y AXIS            ',/,4X,'sec',6X,'(OUX)      (UOY)       (UOZ)       (EPOX)"
                 "       (EPOY)',5X,' (EPOZ)',/,15X,A2,9X,A2,10X,A2,9X,'rad',10X,'rad',9X,'rad',/,1X,'-------   "
                 "---------   ---------   --------',3X,'  ---------',3X,' --------- ',2X,'--------',)",
                 {length, length, length});
  WritePlotCount(context, NearestInt(model.load.transientPointCount));

  double t = 0.0;
  for (int m = 1; m <= n; ++m) {
    t += model.load.transientTimeStep;  // repeated addition: row m shows m x dt
    const auto& entry = spectrum[static_cast<std::size_t>(m - 1)];
    const double u[6] = {entry[0].real(), entry[1].real(), entry[2].real(),
                         entry[3].real(), entry[4].real(), entry[5].real()};
    context.io.Write(report, "1X,F7.2,2X,6(,1X,1P,E11.4,),)", {t, u[0], u[1], u[2], u[3], u[4], u[5]});
    WritePlotMotionRow(context, t, u);
  }
}

}  // namespace trema
