// Harmonic response: amplitudes against hand solutions of diagonal systems,
// the quadratic load, a singular frequency and the printed table.
#include "analysis/harmonic_response.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "analysis_fixture.h"

namespace trema {
namespace {

using testing::AnalysisFiles;
using testing::Diagonal;
using testing::Lines;
using testing::Numbers;

// The diagonal stiffness lets each amplitude be checked against the modulus of load over
// stiffness. Load kind 1 leaves the load unscaled, so omega 12 does not enter the expected values.
// An empty report shows that no message is written for a regular step.
TEST(HarmonicResponseStep, DiagonalRealStiffnessGivesForceOverStiffness) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  // 0.1 and -3.3 are no single-precision numbers: the load enters rounded.
  model.load.harmonicAmplitude = {1.0, 0.1, -3.3, 2.0, 0.0, 6.0};
  model.load.harmonicLoadKind = 1;
  // The negative last entry shows that the stored amplitude is a modulus: 6 / -16 is kept as
  // 0.375.
  const std::array<Complex, 6> k = {Complex(2.0, 0), Complex(4.0, 0), Complex(5.0, 0),
                                    Complex(8.0, 0), Complex(10.0, 0), Complex(-16.0, 0)};
  // Step 1 writes column 0 of responseAmplitude, so steps count from one.
  HarmonicResponseStep(context, model, Diagonal(k), 12.0, 1);
  for (std::size_t d = 0; d < 6; ++d) {
    SCOPED_TRACE(d);
    // The expected value divides the single-rounded load, for example single(0.1) / 4 rather than
    // 0.025.
    const double expected = std::fabs(single(model.load.harmonicAmplitude[d]) / k[d].real());
    EXPECT_NEAR(model.tables.responseAmplitude[0][d], expected, 1e-15 * expected);
  }
  // The exact inequality proves that the rounding of 0.1 reached the result instead of being
  // absorbed.
  EXPECT_NE(model.tables.responseAmplitude[0][1], 0.1 / 4.0);
  EXPECT_EQ(files.Report(), "");
}

// Kind 2 multiplies the load by omega squared (100 at omega 10), and kind 1 leaves it unscaled.
// Each amplitude is the load over the modulus of its diagonal stiffness: 3/|2+i| = 3/sqrt(5),
// 0.5/|4-3i| = 0.1 and 0.25/|2i| = 0.125.
TEST(HarmonicResponseStep, QuadraticLoadGrowsWithSquareOfFrequency) {
  struct Case {
    double omega;
    int kind;
    double factor;
  };
  // The lowest case uses the single-rounded 0.0001, so the factor is that value squared rather
  // than exactly 1e-8.
  const double lowest = SingleConstant(0.0001f);
  const Case cases[] = {{10.0, 2, 100.0}, {lowest, 2, lowest * lowest}, {10.0, 1, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.omega);
    AnalysisFiles files;
    AnalysisModel& model = files.model();
    RunContext& context = files.context();
    model.load.harmonicAmplitude = {3.0, 0.0, 0.5, 0.0, 0.25, 0.0};
    model.load.harmonicLoadKind = c.kind;
    // Step 3 fills column 2, which is the column read back below.
    HarmonicResponseStep(context, model, Diagonal({Complex(2, 1), Complex(1, 0), Complex(4, -3), Complex(1, 0),
                                          Complex(0, 2), Complex(1, 0)}),
                         c.omega, 3);
    const auto& a = model.tables.responseAmplitude[2];
    EXPECT_NEAR(a[0], 3.0 * c.factor / std::sqrt(5.0), 1e-14 * 3.0 * c.factor);
    EXPECT_NEAR(a[2], 0.5 * c.factor / 5.0, 1e-14 * c.factor);
    EXPECT_NEAR(a[4], 0.25 * c.factor / 2.0, 1e-14 * c.factor);
    // A zero load component gives an amplitude of exactly zero, not a small residue.
    EXPECT_EQ(a[1], 0.0);
  }
}

TEST(HarmonicResponseStep, ModulusOfHugeAmplitudeDoesNotOverflow) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  model.load.harmonicAmplitude = {1e38, 1e38, 1e38, 1e38, 1e38, 1e38};
  model.load.harmonicLoadKind = 2;
  // X = 1e38 x 1e200 / (1e-50 (1 + i)): both parts near 3.5e287, their
  // squares beyond the double range.
  const Complex tiny(1e-50, 1e-50);
  HarmonicResponseStep(context, model, Diagonal({tiny, tiny, tiny, tiny, tiny, tiny}), 1e100, 1);
  // 1e38 still fits in single precision, so the rounded load stays finite. The modulus must be
  // formed without squaring parts near 3.5e287, which would overflow.
  const double expected = single(1e38) * 1e200 / (1e-50 * std::sqrt(2.0));
  for (double a : model.tables.responseAmplitude[0]) {
    EXPECT_TRUE(std::isfinite(a));
    EXPECT_NEAR(a, expected, 1e-14 * expected);
  }
  EXPECT_EQ(files.Report(), "");
}

// Step 2 gets a matrix with a zero Y diagonal and so cannot be solved. Steps 1 and 3, on either
// side of it, must be unaffected.
TEST(HarmonicResponseStep, SingularFrequencyKeepsLoadAndGoesOn) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  model.load.harmonicAmplitude = {4.0, -2.0, 1.0, 0.0, 0.0, 8.0};
  model.load.harmonicLoadKind = 2;
  const ImpedanceMatrix good = Diagonal({Complex(2, 0), Complex(2, 0), Complex(2, 0), Complex(2, 0),
                                         Complex(2, 0), Complex(2, 0)});
  ImpedanceMatrix singular = good;
  singular(kY, kY) = Complex(0.0, 0.0);  // a zero row
  HarmonicResponseStep(context, model, good, 1.0, 1);
  // At the singular step the stored amplitude is the scaled load itself, 4 x |load|, with no
  // division. The error message is written exactly once.
  HarmonicResponseStep(context, model, singular, 2.0, 2);
  HarmonicResponseStep(context, model, good, 3.0, 3);

  // These are load moduli: -2.0 is stored as 2.0.
  const std::array<double, 6> load = {4.0, 2.0, 1.0, 0.0, 0.0, 8.0};
  for (std::size_t d = 0; d < 6; ++d) {
    SCOPED_TRACE(d);
    EXPECT_DOUBLE_EQ(model.tables.responseAmplitude[0][d], load[d] * 1.0 / 2.0);
    // Kind 2 with omega 1, 2 and 3 gives factors of 1, 4 and 9.
    EXPECT_DOUBLE_EQ(model.tables.responseAmplitude[1][d], load[d] * 4.0);  // the load itself, times omega^2
    EXPECT_DOUBLE_EQ(model.tables.responseAmplitude[2][d], load[d] * 9.0 / 2.0);
  }
  EXPECT_EQ(testing::Count(files.Report(), "ERROR ENCOUNTERED IN LEQ2C SUBROUTINE"), 1);
  EXPECT_EQ(testing::Count(files.Progress(), "ERROR ENCOUNTERED IN LEQ2C SUBROUTINE"), 1);
}

// Only steps from 1 to the table size address a column. Both 0 and size + 1 must leave the whole
// table at zero.
TEST(HarmonicResponseStep, StepOutsideTableIsIgnored) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  model.load.harmonicAmplitude = {1, 1, 1, 1, 1, 1};
  const ImpedanceMatrix k = Diagonal({1, 1, 1, 1, 1, 1});
  HarmonicResponseStep(context, model, k, 1.0, 0);
  HarmonicResponseStep(context, model, k, 1.0, static_cast<int>(model.tables.responseAmplitude.size()) + 1);
  for (const auto& column : model.tables.responseAmplitude) {
    for (double a : column) EXPECT_EQ(a, 0.0);
  }
}

// Row i is at minFrequency + i x frequencyStep rad/s, and the second column gives it in Hz (10
// rad/s shows as 1.59). Amplitudes print in 4-digit E format, so 123.456 appears as 1.2346E+02 and
// -0.0 appears as 0.0000E+00.
TEST(HarmonicResponseOutput, TableRowsAndPlotRows) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  model.load.minFrequency = 0.0;
  model.load.frequencyStep = 10.0;
  model.tables.frequencyCount = 3;
  model.tables.responseAmplitude[0] = {1.5e-4, 0.0, 2.0, -0.0, 1.0e-10, 123.456};
  model.tables.responseAmplitude[1] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  model.tables.responseAmplitude[2] = {0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625};
  HarmonicResponseOutput(context, model);

  EXPECT_TRUE(testing::HasLine(files.Progress(), "** RESPONSE TO HARMONIC LOAD **"));
  const std::string report = files.Report();
  EXPECT_TRUE(testing::HasLine(report, "                                 RESULTS"));
  EXPECT_TRUE(testing::HasLine(report, "                        FOOTING RESPONSE AMPLITUDES"));
  EXPECT_TRUE(testing::HasLine(report,
                               "                          m           m           m           rad         rad         "
                               "rad"));
  // The first frequency prints as f itself (0), not as its 0.0001 rad/s substitute.
  EXPECT_TRUE(testing::HasLine(report,
                               "     0.00     0.00    1.5000E-04  0.0000E+00  2.0000E+00  0.0000E+00  1.0000E-10  "
                               "1.2346E+02"));
  EXPECT_TRUE(testing::HasLine(report,
                               "     1.59    10.00    1.0000E+00  1.0000E+00  1.0000E+00  1.0000E+00  1.0000E+00  "
                               "1.0000E+00"));
  EXPECT_TRUE(testing::HasLine(report,
                               "     3.18    20.00    5.0000E-01  2.5000E-01  1.2500E-01  6.2500E-02  3.1250E-02  "
                               "1.5625E-02"));

  // The plot file gets one row per frequency, with omega to four decimals and amplitudes to seven
  // digits, so 123.456 keeps all its digits there.
  const std::vector<std::string> plot = Lines(files.Plot());
  ASSERT_EQ(plot.size(), 3u);
  EXPECT_EQ(plot[0],
            "     0.0000    1.5000000E-04  0.0000000E+00  2.0000000E+00  0.0000000E+00  1.0000000E-10  "
            "1.2345600E+02");
  // Numbers parses a plot row, and its first value is the frequency in rad/s.
  EXPECT_EQ(Numbers(plot[1])[0], 10.0);
  EXPECT_EQ(Numbers(plot[2])[0], 20.0);
}

// A zero or negative count prints the heading down to its dash rule with no rows, and writes
// nothing to the plot file.
TEST(HarmonicResponseOutput, NoFrequenciesGivesHeadingOnly) {
  for (int count : {0, -4}) {
    SCOPED_TRACE(count);
    AnalysisFiles files;
    AnalysisModel& model = files.model();
    RunContext& context = files.context();
    model.load.minFrequency = 10.0;
    model.load.frequencyStep = 1.0;
    model.tables.frequencyCount = count;
    HarmonicResponseOutput(context, model);
    const std::vector<std::string> lines = Lines(files.Report());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "   ------  -------    ---------   ---------   ---------   ---------   ---------   ---------");
    EXPECT_EQ(files.Plot(), "");
  }
}

// 12000 rad/s does not fit the report's rad/s column and prints as asterisks. The Hz column and
// the amplitudes are still printed.
TEST(HarmonicResponseOutput, LargeFrequenciesOverflowTheReportColumnsOnly) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  model.load.minFrequency = 12000.0;
  model.load.frequencyStep = 1.0;
  model.tables.frequencyCount = 1;
  model.tables.responseAmplitude[0] = {1, 2, 3, 4, 5, 6};
  HarmonicResponseOutput(context, model);
  EXPECT_TRUE(testing::HasLine(files.Report(),
                               "  1910.83  *******    1.0000E+00  2.0000E+00  3.0000E+00  4.0000E+00  5.0000E+00  "
                               "6.0000E+00"));
  // The plot file's wider field prints the same frequency in full.
  EXPECT_EQ(Lines(files.Plot())[0].substr(0, 11), " 12000.0000");
}

}  // namespace
}  // namespace trema
