// Random vibration response: the spectral moments (Simpson sums and the
// short-spectrum guard), the response spectrum against an explicit H S H^H,
// the statistics table with its peak factor, and the spectra curves.
#include "report/run_context.h"
#include "analysis/random_response.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

// Each case gives sample values at spacing dw and the expected integral. Odd counts take the
// weights 1 4 2 ... 4 1 times dw/3, and even counts keep alternating up to a last weight of 1:
// four ones at dw = 1 give (1 + 4 + 2 + 1) / 3 = 8/3. Two points fall back to the trapezoid, and
// fewer than two give zero.
TEST(SpectralMoment, CompositeSimpsonAndShortSpectra) {
  struct Case {
    const char* name;
    std::vector<double> y;
    double dw;
    double expected;
  };
  const Case cases[] = {
      {"five unit points: Simpson on four intervals", {1, 1, 1, 1, 1}, 1.0, 4.0},
      {"four unit points: weights 1 4 2 1", {1, 1, 1, 1}, 1.0, 8.0 / 3.0},
      {"three points", {1, 2, 3}, 0.5, 0.5 / 3.0 * (1 + 8 + 3)},
      {"six points: weights 1 4 2 4 2 1", {1, 10, 100, 1000, 10000, 100000}, 3.0,
       1.0 * (1 + 40 + 200 + 4000 + 20000 + 100000)},
      // Simpson integrates x^3 exactly: x = 0..6 gives 6^4 / 4.
      {"seven points of a cubic", {0, 1, 8, 27, 64, 125, 216}, 1.0, 324.0},
      {"two points: trapezoid", {2, 4}, 0.5, 0.25 * 6.0},
      {"one point", {5}, 1.0, 0.0},
      {"no point", {}, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The values lie in storage of exactly their count: nothing beyond is read.
    std::vector<double> y = c.y;
    // An empty case passes a null pointer with count zero, so nothing may be read when there are
    // no points.
    const double m = detail::SpectralMoment(y.empty() ? nullptr : y.data(), static_cast<int>(y.size()), c.dw);
    // The relative tolerance of 1e-12 has a floor of 1, so the zero results are checked
    // absolutely.
    EXPECT_NEAR(m, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected)));
  }
}

// Builds a real symmetric 6x6 spectral matrix stored column by column, with element (i, j) at 6 *
// j + i. Each entry {i, j, v} sets both (i, j) and (j, i), and every element not listed stays
// zero.
SpectralMatrix Spectrum(std::initializer_list<std::array<double, 3>> entries) {
  SpectralMatrix s{};
  for (const auto& e : entries) {
    const int i = static_cast<int>(e[0]);
    const int j = static_cast<int>(e[1]);
    s[static_cast<std::size_t>(6 * j + i)] = Complex(e[2], 0.0);
    s[static_cast<std::size_t>(6 * i + j)] = Complex(e[2], 0.0);
  }
  return s;
}

TEST(RandomResponseStep, SingleSpectrumOnUncoupledStiffness) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  model.load.randomSpectrum[1] = Spectrum({{0, 0, 2.5}});
  const ImpedanceMatrix k = Diagonal({Complex(3, 4), Complex(1, 0), Complex(2, 0), Complex(1, 1), Complex(5, 0),
                                      Complex(1, 0)});
  // Index 2 here pairs with slot 1 of both the input table and the response table.
  RandomResponseStep(context, model, k, 1.0, 2);
  const auto& r = model.tables.responseSpectrum[1];
  // K is diagonal, so H_00 = 1 / (3 + 4i) and the response is 2.5 * |H_00|^2 = 2.5 / 25 = 0.1; the
  // other DOFs get no input and stay zero.
  EXPECT_NEAR(r[0], 2.5 / 25.0, 1e-16);
  for (std::size_t d = 1; d < 6; ++d) EXPECT_EQ(r[d], 0.0);
}

TEST(RandomResponseStep, CoupledStiffnessAndCrossSpectrum) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  // Horizontal x coupled with rocking about y; the other DOFs uncoupled.
  const Complex a(4.0, 1.0), b(-1.0, 0.5), c(3.0, 2.0);
  ImpedanceMatrix k = Diagonal({a, Complex(2, 0), Complex(1, 0), Complex(1, 0), c, Complex(1, 0)});
  k(kX, kRy) = b;
  k(kRy, kX) = b;
  model.load.randomSpectrum[0] = Spectrum({{0, 0, 2.0}, {4, 4, 3.0}, {0, 4, 0.5}, {1, 1, 7.0}});
  RandomResponseStep(context, model, k, 1.0, 1);

  // H of the 2x2 block by the explicit inverse.
  const Complex det = a * c - b * b;
  // The inverse of the coupled block [[a, b], [b, c]] is H_00 = c / det, H_04 = H_40 = -b / det
  // and H_44 = a / det.
  const Complex h00 = c / det, h04 = -b / det, h44 = a / det;
  const double s00 = 2.0, s44 = 3.0, s04 = 0.5;
  // This is the diagonal of H S H^H for one row of H, with entries p and q on the two coupled
  // DOFs: |p|^2 s00 + |q|^2 s44 + 2 s04 Re(p conj(q)), which holds because S is real and
  // symmetric.
  auto auto_spectrum = [&](Complex p, Complex q) {
    return (std::norm(p) * s00 + std::norm(q) * s44 + 2.0 * s04 * (p * std::conj(q)).real());
  };
  const auto& r = model.tables.responseSpectrum[0];
  EXPECT_NEAR(r[kX], auto_spectrum(h00, h04), 1e-14);
  EXPECT_NEAR(r[kRy], auto_spectrum(h04, h44), 1e-14);
  // Y is uncoupled with K_yy = 2, so its response is 7 / |2|^2 = 1.75; Z has stiffness but no
  // input.
  EXPECT_NEAR(r[kY], 7.0 / 4.0, 1e-15);
  EXPECT_EQ(r[kZ], 0.0);
}

TEST(RandomResponseStep, SingularStiffnessUsesIdentity) {
  AnalysisFiles files;
  RunContext& context = files.context();
  AnalysisModel& model = files.model();
  model.load.randomSpectrum[0] = Spectrum({{0, 0, 2.0}, {2, 2, 5.0}, {0, 2, 1.0}});
  // An all-zero matrix cannot be inverted. The step reports the error once and takes H as the
  // identity, so each response equals the input diagonal, and the cross term 1.0 between DOFs 1
  // and 3 leaves no trace.
  RandomResponseStep(context, model, ImpedanceMatrix{}, 1.0, 1);
  const auto& r = model.tables.responseSpectrum[0];
  EXPECT_EQ(r[0], 2.0);
  EXPECT_EQ(r[2], 5.0);
  EXPECT_EQ(r[1], 0.0);
  EXPECT_EQ(testing::Count(files.Report(), "ERROR ENCOUNTERED IN LEQ2C SUBROUTINE"), 1);
}

// Five points from 1 to 5 rad/s with a unit spectrum on DOF 1 and a spectrum
// of 2 on DOF 5.
void FillFlatSpectra(RunContext& context, AnalysisModel& model, double duration, double pi) {
  model.load.loadType = 2;
  model.load.minFrequency = 1.0;
  model.load.frequencyStep = 1.0;
  model.load.randomDuration = duration;
  // The five responses go straight into frequencyTable and responseSpectrum, bypassing the
  // per-frequency step; piGrid is the pi the output divides by.
  model.tables.frequencyCount = 5;
  context.step.piGrid = pi;
  for (std::size_t k = 0; k < 5; ++k) {
    model.tables.frequencyTable[k] = 1.0 + static_cast<double>(k);
    model.tables.responseSpectrum[k] = {1.0, 0.0, 0.0, 0.0, 2.0, 0.0};
  }
}

TEST(RandomResponseOutput, StatisticsOfFlatSpectrum) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  const double pi = SingleConstant(3.1415927f);
  RunContext& context = files.context();
  FillFlatSpectra(context, model, 100.0, pi);
  RandomResponseOutput(context, model);

  // m0 = 4 (Simpson of ones), m2 = (1 + 4*4 + 2*9 + 4*16 + 25) / 3.
  const double m0 = 4.0, m2 = 124.0 / 3.0;
  // The apparent frequency sqrt(m2 / m0) / (2 pi) is about 0.512. With T = 100, l = sqrt(2 ln(nu
  // T)) is about 2.805, and the peak factor g = l + 0.5772 / l is about 3.011.
  const double nu = std::sqrt(m2 / m0) / (2.0 * pi);
  const double l = std::sqrt(2.0 * std::log(nu * 100.0));
  const double g = l + SingleConstant(0.5772f) / l;

  const std::vector<std::string> lines = Lines(files.Report());
  std::vector<std::vector<double>> rows;
  for (const std::string& line : lines) {
    const std::vector<double> v = Numbers(line);
    // Statistics rows are the 80-column lines of five numbers: DOF, apparent frequency, peak
    // factor, standard deviation and peak.
    if (v.size() == 5 && line.size() == 80) rows.push_back(v);
  }
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0][0], 1.0);
  EXPECT_NEAR(rows[0][1], nu, 5e-5);
  EXPECT_NEAR(rows[0][2], g, 5e-3);
  // The tolerances follow the digits the report prints.
  EXPECT_NEAR(rows[0][3], std::sqrt(m0), 5e-4 * std::sqrt(m0));
  EXPECT_NEAR(rows[0][4], g * std::sqrt(m0), 5e-4 * g * std::sqrt(m0));
  // DOF 5 has twice the spectrum, so its standard deviation is sqrt(2 m0) = sqrt(8); the other
  // four DOFs print zero everywhere except their number.
  EXPECT_NEAR(rows[4][3], std::sqrt(2.0 * m0), 5e-4 * std::sqrt(2.0 * m0));
  for (int d : {1, 2, 3, 5}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(rows[static_cast<std::size_t>(d)], (std::vector<double>{d + 1.0, 0.0, 0.0, 0.0, 0.0}));
  }
  EXPECT_EQ(testing::Count(files.Report(), "NOTE"), 0);
  EXPECT_TRUE(testing::HasLine(files.Progress(), "** OUTPUT FOR RANDOM VIBRATION **"));
}

TEST(RandomResponseOutput, ShortDurationHasNoPeakFactorButANote) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  RunContext& context = files.context();
  // Here nu is about 0.512, so nu T is about 0.26 and ln(nu T) would be negative.
  FillFlatSpectra(context, model, 0.5, SingleConstant(3.1415927f));  // nu x T below 1
  RandomResponseOutput(context, model);
  const std::string report = files.Report();
  EXPECT_EQ(testing::Count(report, "NaN") + testing::Count(report, "nan") + testing::Count(report, "Inf") +
                testing::Count(report, "inf"),
            0);
  EXPECT_TRUE(testing::HasLine(report,
                               "      NOTE: DEGREE OF FREEDOM  1 - APPARENT FREQUENCY x DURATION NOT ABOVE 1: NO PEAK "
                               "FACTOR, G AND PEAK SET TO 0"));
  EXPECT_TRUE(testing::HasLine(report,
                               "      NOTE: DEGREE OF FREEDOM  5 - APPARENT FREQUENCY x DURATION NOT ABOVE 1: NO PEAK "
                               "FACTOR, G AND PEAK SET TO 0"));
  // Only DOFs 1 and 5 get the note; the DOFs without response raise none.
  EXPECT_EQ(testing::Count(report, "NOTE"), 2);
  // The note of DOF 1 stands under the translation table, before the rotation heading.
  EXPECT_LT(report.find("DEGREE OF FREEDOM  1 -"), report.find("ROTATION (rad)"));
  EXPECT_GT(report.find("DEGREE OF FREEDOM  5 -"), report.find("ROTATION (rad)"));
  // In the DOF 1 row the peak factor and the peak are zero, while the standard deviation sqrt(m0)
  // is still printed.
  for (const std::string& line : Lines(report)) {
    const std::vector<double> v = Numbers(line);
    if (v.size() == 5 && line.size() == 80 && v[0] == 1.0) {
      EXPECT_EQ(v[2], 0.0);
      EXPECT_EQ(v[4], 0.0);
      EXPECT_GT(v[3], 0.0);  // the standard deviation stays
    }
  }
}

TEST(RandomResponseOutput, CurvesInHzInReportAndRadPerSecondInPlot) {
  struct Case {
    double pi;
  };
  // Runs once with the full pi and once with 3.14, to show that the Hz column follows piGrid.
  for (const Case c : {Case{SingleConstant(3.1415927f)}, Case{SingleConstant(3.14f)}}) {
    SCOPED_TRACE(c.pi);
    AnalysisFiles files;
    AnalysisModel& model = files.model();
    RunContext& context = files.context();
    FillFlatSpectra(context, model, 100.0, c.pi);
    // Only the first frequency changes, so it is the single row that carries 1000 together with a
    // unit translation.
    model.tables.frequencyTable[0] = 1000.0;
    RandomResponseOutput(context, model);

    const std::vector<std::string> plot = Lines(files.Plot());
    ASSERT_EQ(plot.size(), 10u);  // five translation rows, then five rotation rows
    // Plot rows keep rad/s. The first translation row carries DOF 1 in its first column, and the
    // first rotation row carries DOF 5 in its second.
    EXPECT_EQ(plot[0], "             1000.0000      1.0000000E+00      0.0000000E+00      0.0000000E+00");
    EXPECT_EQ(plot[5], "             1000.0000      0.0000000E+00      2.0000000E+00      0.0000000E+00");
    EXPECT_EQ(Numbers(plot[4])[0], 5.0);

    const std::string report = files.Report();
    EXPECT_TRUE(testing::HasLine(report, "               RESPONSE SPECTRA CURVE OF TRANSLATION (m**2 /(rad/s))"));
    // The report prints omega / (2 pi) with the same pi: 1000 * 0.5 / 3.1415927 = 159.1549, and
    // with 3.14 it is 159.2357.
    const double hz = 1000.0 * 0.5 / c.pi;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%22.4f", hz);
    EXPECT_EQ(testing::Count(report, std::string(expected) + "      1.000000E+00"), 1) << expected;
  }
}

TEST(RandomResponseOutput, NoFrequenciesGivesZeroStatisticsAndHeadingsOnly) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  model.load.minFrequency = 10.0;
  model.load.frequencyStep = 1.0;
  // A negative count means no frequencies: nothing goes to the plot, and every statistics row
  // prints zeros.
  model.tables.frequencyCount = -3;
  RunContext& context = files.context();
  context.step.piGrid = SingleConstant(3.1415927f);
  RandomResponseOutput(context, model);
  EXPECT_EQ(files.Plot(), "");
  const std::string report = files.Report();
  EXPECT_TRUE(testing::HasLine(report, "          1             0.0000          0.00         0.0000E+00       0.0000E+00"));
  EXPECT_TRUE(testing::HasLine(report, "          6             0.0000          0.00         0.0000E+00       0.0000E+00"));
}

TEST(RandomResponse, WholeRunOfVerticalForceSpectrum) {
  std::string deck = testing::TestDeck("analysis_random.dat");
  // Moves the input spectrum from DOF 1 to DOF 3, the vertical one, as row[1] and row[3] below
  // show.
  deck.replace(deck.find("1, 1\n"), 5, "3, 3\n");
  const testing::RunFiles run = testing::RunDeck(deck);
  const std::vector<std::string> plot = Lines(run.plot);
  ASSERT_EQ(plot.size(), 9u);
  // Vertical motion is uncoupled (centre of gravity above the disc centre):
  // its spectrum is S / |K_zz - omega^2 m|^2 with m = 10.
  const double shear = 200.0 * 200.0 * 18.0 / 9.81;
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const double omega = 10.0 * static_cast<double>(k + 1);
    // The disc impedance gives K_zz = G times 2 times its vertical term; both parts are narrowed
    // to single precision before omega^2 m is subtracted from the real part.
    const DiscFunctions s = DiscImpedance(omega * 2.0 / 200.0, 0.3, 0.05, 2.0, 2.0, 2.0, 2.0);
    const Complex kzz = shear * 2.0 * s.vertical;
    const Complex dynamic(single(kzz.real()) - omega * omega * 10.0, single(kzz.imag() * SingleConstant(0.7f)));
    // The input spectrum at point k is 1 + k, divided by |K_zz - omega^2 m|^2.
    const double expected = (1.0 + static_cast<double>(k)) / std::norm(dynamic);
    const std::vector<double> row = Numbers(plot[1 + k]);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], omega);
    EXPECT_EQ(row[1], 0.0);
    // The relative tolerance of 1e-7 allows for the single-precision narrowing.
    EXPECT_NEAR(row[3], expected, 1e-7 * expected);
  }
  EXPECT_TRUE(testing::HasLine(run.progress, "** OUTPUT FOR RANDOM VIBRATION **"));
  // DOF 1 now has no input, so its statistics row is all zero.
  EXPECT_TRUE(testing::HasLine(run.report,
                               "          1             0.0000          0.00         0.0000E+00       0.0000E+00"));
  EXPECT_EQ(testing::Count(run.report, "RESPONSE SPECTRA CURVE OF TRANSLATION (m**2 /(rad/s))"), 1);
}

TEST(RandomResponse, PrintedConstantsSwitchHzConversionToTwoDecimalPi) {
  const std::string deck = testing::TestDeck("analysis_random.dat");
  std::string printed = deck;
  printed.insert(printed.find("FOUNDATION\n"), "MATR\n");
  const testing::RunFiles plain = testing::RunDeck(deck);
  const testing::RunFiles matr = testing::RunDeck(printed);
  // 10 rad/s: 10 x 0.5 / 3.1415927 = 1.5915 Hz; with 3.14, 1.5924 Hz.
  EXPECT_EQ(testing::Count(plain.report, "\n                1.5915      "), 2);  // translations, rotations
  EXPECT_EQ(testing::Count(plain.report, "\n                1.5924      "), 0);
  EXPECT_EQ(testing::Count(matr.report, "\n                1.5924      "), 2);
  // The plot rows carry rad/s either way, and the spectra are the same.
  const std::vector<std::string> a = Lines(plain.plot);
  const std::vector<std::string> b = Lines(matr.plot);
  ASSERT_EQ(a.size(), 9u);
  // With MATR the plot has 17 lines: the count record, four constants pairs, and then the same
  // eight spectrum rows, which match line for line from b[9] on.
  ASSERT_EQ(b.size(), 17u);
  for (std::size_t k = 1; k < 9; ++k) EXPECT_EQ(a[k], b[8 + k]);
}

}  // namespace
}  // namespace trema
