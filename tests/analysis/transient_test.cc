// Transient response: the back-transform against a direct sum of the
// conjugate-completed spectrum (even and odd lengths), the rest state, the
// constant load, the step solution and the printed table.
#include "analysis/transient_response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "impedance/footing_impedance.h"

namespace trema {
namespace {

using testing::AnalysisFiles;
using testing::Diagonal;
using testing::Lines;
using testing::Numbers;

// Deterministic values in [-1, 1).
class Sequence {
 public:
  // Seeding with the length under test gives each case its own reproducible values.
  explicit Sequence(std::uint32_t seed) : state_(seed) {}
  double Next() {
    // Unsigned 32-bit arithmetic wraps modulo 2^32, so the state never overflows into undefined
    // behaviour.
    state_ = state_ * 1664525u + 1013904223u;
    // The top 24 bits (0 to 2^24-1) divided by 2^23 span [0, 2), so the result spans [-1, 1): a
    // state of 0 gives -1, and an all-ones state gives 1 - 2^-23.
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  std::uint32_t state_;
};

// Sizes the transient load for `points` samples at step `dt` and marks load type 1.
void SetTransientLoad(AnalysisModel& model, int points, double dt) {
  model.load.loadType = 1;
  model.load.transientPointCount = points;
  model.load.transientTimeStep = dt;
  model.load.transientRecordLength = points;
  // For 8 points the output count becomes 6.
  model.load.transientOutputCount = points * 0.5 + 2.0;
  // Integer division fixes how many frequencies the engine solves: 8 gives 5, 7 gives 4, and both
  // 1 and 0 give 1. DirectHistory uses the same count.
  model.tables.frequencyCount = points / 2 + 1;
}

// u_m = Re sum_k Y_k exp(+2 pi i (k-1)(m-1)/n), with Y_k for k above n/2+1
// the conjugate of Y_(n+2-k): the real history whose spectrum is Y.
std::vector<std::array<double, 6>> DirectHistory(const std::vector<std::array<Complex, 6>>& y, int n) {
  // One row per time sample, one column per degree of freedom.
  std::vector<std::array<double, 6>> u(static_cast<std::size_t>(n));
  // For n = 8, entries k = 1..5 are taken as given, and k = 6..8 are conjugates of Y_4, Y_3 and
  // Y_2.
  const int solved = n / 2 + 1;
  for (int d = 0; d < 6; ++d) {
    std::vector<Complex> full(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
      // Zero-based index n+1-k is the one-based Y_(n+2-k). For n = 7 and k = 5 this is y[3], that
      // is Y_4.
      const Complex v = k <= solved ? y[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(d)]
                                    : std::conj(y[static_cast<std::size_t>(n + 1 - k)][static_cast<std::size_t>(d)]);
      full[static_cast<std::size_t>(k - 1)] = v;
    }
    // The zero-frequency term of a real history is real, so the random imaginary part is dropped.
    full[0] = Complex(full[0].real(), 0.0);
    // For even n the term at k = n/2+1 is its own conjugate partner and must be real, as at index
    // 4 when n = 8. Odd n has no such term.
    if (n % 2 == 0) full[static_cast<std::size_t>(solved - 1)] = Complex(full[static_cast<std::size_t>(solved - 1)].real(), 0.0);
    for (int m = 1; m <= n; ++m) {
      Complex sum(0.0, 0.0);
      for (int k = 1; k <= n; ++k) {
        // The positive exponent and the missing 1/n factor make this an unscaled inverse
        // transform, so the engine's output is expected unscaled too.
        const double angle = 2.0 * std::numbers::pi * (k - 1) * (m - 1) / n;
        sum += full[static_cast<std::size_t>(k - 1)] * Complex(std::cos(angle), std::sin(angle));
      }
      // By the conjugate symmetry, the imaginary part is only round-off.
      u[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(d)] = sum.real();
    }
  }
  return u;
}

TEST(TransientResponseOutput, HistoryIsInverseTransformOfCompletedSpectrum) {
  // Even and odd lengths, powers of two and others, and the smallest lengths 1 and 2.
  for (int n : {8, 7, 6, 5, 2, 1, 16, 15}) {
    SCOPED_TRACE(n);
    AnalysisFiles files;
    AnalysisModel& model = files.model();
    RunContext& context = files.context();
    SetTransientLoad(model, n, 0.01);
    Sequence seq(static_cast<std::uint32_t>(n));
    std::vector<std::array<Complex, 6>> y(static_cast<std::size_t>(n));
    auto& spectrum = model.load.transientSpectrum;
    for (int k = 0; k < n; ++k) {
      for (std::size_t d = 0; d < 6; ++d) {
        // Entries above the solved frequencies hold stale load values that
        // the completion must replace.
        const double re = seq.Next();
        const double im = seq.Next();
        y[static_cast<std::size_t>(k)][d] = Complex(re, im);
        // All n entries are filled, including those above the solved count, so a completion that
        // ignored them would show.
        spectrum[static_cast<std::size_t>(k)][d] = Complex(re, im);
      }
    }
    const std::vector<std::array<double, 6>> expected = DirectHistory(y, n);
    // The transform works in place: afterwards the spectrum array holds the time history.
    TransientResponseOutput(context, model);
    for (int m = 0; m < n; ++m) {
      for (std::size_t d = 0; d < 6; ++d) {
        const Complex u = spectrum[static_cast<std::size_t>(m)][d];
        // Single-precision butterflies: errors of a few 1e-7 per unit entry.
        EXPECT_NEAR(u.real(), expected[static_cast<std::size_t>(m)][d], 2e-6 * n) << "m " << m << " d " << d;
        // A conjugate-symmetric spectrum has a real history.
        EXPECT_NEAR(u.imag(), 0.0, 2e-6 * n) << "m " << m << " d " << d;
      }
    }
    const std::vector<std::string> plot = Lines(files.Plot());
    // The plot holds a count line and then one row per sample.
    ASSERT_EQ(plot.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(Numbers(plot[0]), std::vector<double>{static_cast<double>(n)});
  }
}

TEST(TransientResponseOutput, EightPointsGiveEightRowsAtTimeSteps) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  SetTransientLoad(model, 8, 0.01);
  TransientResponseOutput(context, model);  // zero spectrum: the foundation stays at rest

  EXPECT_TRUE(testing::HasLine(files.Progress(), "** OUTPUT FOR TRANSIENT LOAD TYPE **"));
  const std::vector<std::string> plot = Lines(files.Plot());
  ASSERT_EQ(plot.size(), 9u);
  // The count is right-aligned in a 12-character field.
  EXPECT_EQ(plot[0], "           8");
  for (int m = 1; m <= 8; ++m) {
    SCOPED_TRACE(m);
    const std::vector<double> row = Numbers(plot[static_cast<std::size_t>(m)]);
    ASSERT_EQ(row.size(), 7u);
    // Row m is at time m*dt, so the first row is at 0.01, not at zero.
    EXPECT_NEAR(row[0], 0.01 * m, 1e-12);
    for (std::size_t d = 1; d < 7; ++d) EXPECT_EQ(row[d], 0.0);
  }
  EXPECT_EQ(plot[8], "     0.0800    0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00  0.0000000E+00  "
                     "0.0000000E+00");

  const std::string report = files.Report();
  EXPECT_TRUE(testing::HasLine(report, "                                 RESULTS"));
  EXPECT_TRUE(testing::HasLine(report, "                        FOOTING RESPONSE AMPLITUDES"));
  EXPECT_TRUE(testing::HasLine(report, "    0.01    0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00"));
  EXPECT_TRUE(testing::HasLine(report, "    0.08    0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00"));
  const std::vector<std::string> lines = Lines(report);
  // The 0.08 row is the last report line, so nothing follows the table.
  EXPECT_EQ(lines.back().substr(0, 8), "    0.08");
}

TEST(TransientResponse, ConstantLoadGivesEqualMotionsAtEveryTime) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  SetTransientLoad(model, 8, 0.01);
  // A constant history c has only the zero-frequency component P_1 = c.
  const double c = 3.0;
  model.load.transientSpectrum[0][kZ] = Complex(c, 0.0);
  model.load.transientSpectrum[0][kX] = Complex(-c, 0.0);
  const ImpedanceMatrix k0 = Diagonal({Complex(2.0, 0.5), Complex(1, 0), Complex(4.0, 1.0), Complex(1, 0),
                                       Complex(1, 0), Complex(1, 0)});
  const ImpedanceMatrix k = Diagonal({Complex(7, 1), Complex(7, 1), Complex(7, 1), Complex(7, 1), Complex(7, 1),
                                      Complex(7, 1)});
  // Step 1 is the zero-frequency entry, solved with k0 at 0.01 rad/s. Steps 2 to 5 divide zero
  // load entries, so they add nothing.
  TransientResponseStep(context, model, k0, SingleConstant(0.01f), 1);
  for (int step = 2; step <= 5; ++step) TransientResponseStep(context, model, k, 1.0, step);
  TransientResponseOutput(context, model);

  // Re(3/(4+i)) = 12/17 ≈ 0.7059, and Re(-3/(2+0.5i)) = -6/4.25 ≈ -1.4118.
  const double uz = (c / Complex(4.0, 1.0)).real();
  const double ux = (-c / Complex(2.0, 0.5)).real();
  // With only the first term non-zero, every sample of the history equals it.
  for (int m = 0; m < 8; ++m) {
    SCOPED_TRACE(m);
    const auto& u = model.load.transientSpectrum[static_cast<std::size_t>(m)];
    EXPECT_NEAR(u[kZ].real(), uz, 1e-6);
    EXPECT_NEAR(u[kX].real(), ux, 1e-6);
    EXPECT_NEAR(u[kY].real(), 0.0, 1e-12);
    EXPECT_NEAR(u[kRz].real(), 0.0, 1e-12);
  }
}

TEST(TransientResponseStep, SolvesEntryOfItsStepOnly) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  SetTransientLoad(model, 8, 0.01);
  auto& spectrum = model.load.transientSpectrum;
  // Five entries are filled, the solved count for 8 points.
  for (std::size_t k = 0; k < 5; ++k) {
    for (std::size_t d = 0; d < 6; ++d) spectrum[k][d] = Complex(1.0 + static_cast<double>(d), -0.5);
  }
  const ImpedanceMatrix k = Diagonal({Complex(2, 0), Complex(0, 4), Complex(1, 1), Complex(-5, 0),
                                      Complex(0.5, 0), Complex(10, -10)});
  // Steps count from 1, so step 3 solves index 2 and must leave its neighbours as they are.
  TransientResponseStep(context, model, k, 10.0, 3);
  for (std::size_t d = 0; d < 6; ++d) {
    SCOPED_TRACE(d);
    // A diagonal stiffness makes the solve one division per degree of freedom. For d = 1:
    // (2-0.5i)/(4i) = -0.125-0.5i.
    const Complex expected = Complex(1.0 + static_cast<double>(d), -0.5) / k(static_cast<int>(d), static_cast<int>(d));
    EXPECT_NEAR(std::abs(spectrum[2][d] - expected), 0.0, 1e-15 * std::abs(expected));
    EXPECT_EQ(spectrum[1][d], Complex(1.0 + static_cast<double>(d), -0.5));
    EXPECT_EQ(spectrum[3][d], Complex(1.0 + static_cast<double>(d), -0.5));
  }

  // A singular stiffness leaves the load spectrum in place.
  ImpedanceMatrix singular;
  // A zero matrix is singular: entry 3 keeps its load, and the report logs the solver error
  // exactly once.
  TransientResponseStep(context, model, singular, 20.0, 4);
  for (std::size_t d = 0; d < 6; ++d) EXPECT_EQ(spectrum[3][d], Complex(1.0 + static_cast<double>(d), -0.5));
  EXPECT_EQ(testing::Count(files.Report(), "ERROR ENCOUNTERED IN LEQ2C SUBROUTINE"), 1);
}

TEST(TransientResponseOutput, NoPointsWritesHeadingAndCountOnly) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  // Zero points still give a solved count of 1 and an output count of 2.
  SetTransientLoad(model, 0, 0.01);
  TransientResponseOutput(context, model);
  // Only the count line is written, with no rows.
  EXPECT_EQ(files.Plot(), "           0\n");
  const std::vector<std::string> lines = Lines(files.Report());
  ASSERT_FALSE(lines.empty());
  // The report ends on the table's rule line, so no rows were written.
  EXPECT_EQ(lines.back(), " -------   ---------   ---------   --------     ---------    ---------   --------");
}

TEST(TransientResponse, WholeRunOfConstantVerticalForce) {
  const testing::RunFiles run = testing::RunDeck(testing::TestDeck("analysis_transient.dat"));
  // Disc of radius 2 on the half-space (Vs 200, unit weight 18, nu 0.3,
  // D 0.05), mass 10: the constant force 100 is resisted by the vertical
  // dynamic stiffness at 0.01 rad/s.
  const double omega = SingleConstant(0.01f);
  const DiscFunctions s = DiscImpedance(omega * 2.0 / 200.0, 0.3, 0.05, 2.0, 2.0, 2.0, 2.0);
  const Complex kzz = 200.0 * 200.0 * 18.0 / 9.81 * 2.0 * s.vertical;
  // The real stiffness is rounded to single precision before the inertia omega^2 times the mass is
  // taken off. The damping part is scaled in single precision.
  const Complex reduced(single(kzz.real()) - omega * omega * 10.0, single(kzz.imag() * SingleConstant(0.7f)));
  // At this near-static frequency the vertical motion is the force over the reduced stiffness.
  const double uz = (100.0 / reduced).real();

  const std::vector<std::string> plot = Lines(run.plot);
  ASSERT_EQ(plot.size(), 10u);
  for (std::size_t m = 2; m < 10; ++m) {
    SCOPED_TRACE(m);
    const std::vector<double> row = Numbers(plot[m]);
    ASSERT_EQ(row.size(), 7u);
    // Column 0 is the time, and columns 1 to 3 are the x, y and z motions, so column 3 carries the
    // vertical motion.
    EXPECT_NEAR(row[3], uz, 1e-6 * uz);
    for (std::size_t d : {1u, 2u, 4u, 5u, 6u}) EXPECT_NEAR(row[d], 0.0, 1e-6 * uz);
  }
  EXPECT_TRUE(testing::HasLine(run.progress, "** OUTPUT FOR TRANSIENT LOAD TYPE **"));
  EXPECT_EQ(testing::Count(run.report, "FOOTING RESPONSE AMPLITUDES"), 1);
  // 15X,A2,9X,A2,10X,A2,9X,'rad',10X,'rad',9X,'rad' with the length label "m ".
  const std::string units = std::string(15, ' ') + "m " + std::string(9, ' ') + "m " + std::string(10, ' ') + "m " +
                            std::string(9, ' ') + "rad" + std::string(10, ' ') + "rad" + std::string(9, ' ') + "rad";
  // The units line of the response table must appear exactly as laid out.
  EXPECT_TRUE(testing::HasLine(run.report, units));
}

}  // namespace
}  // namespace trema
