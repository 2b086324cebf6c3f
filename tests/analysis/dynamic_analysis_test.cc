// The analysis driver: refusals, the frequency list, the assembly of the
// dynamic stiffness against hand computations, the two passes with their
// tables, and whole runs of short decks.
#include "report/run_context.h"
#include "analysis/dynamic_analysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "impedance/footing_impedance.h"
#include "support/model_builders.h"

namespace trema {
namespace {

using testing::AnalysisFiles;
using testing::Count;
using testing::HasLine;
using testing::Lines;
using testing::Numbers;

// Replaces only the first occurrence. A missing `from` records a non-fatal failure and returns the
// text unchanged, so a deck edit that no longer matches shows up instead of silently testing the
// unedited deck.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Lines of `text` that contain `needle`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(text)) {
    if (line.find(needle) != std::string::npos) found.push_back(line);
  }
  return found;
}

// The value printed on the first line holding `label` after `from` in `text`.
double ValueAfter(const std::string& text, const std::string& label, std::size_t from = 0) {
  // Returns NaN when the label is missing or no number follows it, so the caller's EXPECT_NEAR
  // fails instead of comparing a default value. On the last line `end` is npos, and the substr
  // then runs to the end of the text.
  const std::size_t at = text.find(label, from);
  EXPECT_NE(at, std::string::npos) << label;
  if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
  const std::size_t end = text.find('\n', at);
  const std::vector<double> v = Numbers(text.substr(at + label.size(), end - at - label.size()));
  return v.empty() ? std::numeric_limits<double>::quiet_NaN() : v[0];
}

// A disc of radius 2 on a half-space (Vs 200, unit weight 18, nu 0.3, D 0.05),
// centre of gravity at the base, harmonic load from 10 to 30 rad/s.
using testing::SetDiscOnHalfSpace;

// NaN is among the refused values, so the check must reject a gravity that fails every comparison,
// not only values at or below zero. No plot or progress text may appear, which shows the refusal
// comes before any output.
TEST(DynamicAnalysis, GravityNotPositiveIsRefusedBeforeAnyOutput) {
  for (double g : {0.0, -9.81, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(g);
    AnalysisFiles files;
    AnalysisModel& model = files.model();
    SetDiscOnHalfSpace(model);
    model.units.gravity = g;
    RunContext& context = files.context();
    DynamicAnalysis(context, model);
    const std::string report = files.Report();
    EXPECT_EQ(Count(report, " *** INADMISSABLE VALUE FOR GRAVITATIONAL CONSTANT ("), 1);
    EXPECT_TRUE(HasLine(report, " ***PROGRAM WILL NOT EXECUTE***"));
    EXPECT_EQ(files.Plot(), "");
    EXPECT_EQ(files.Progress(), "");
  }
  // A separate run pins the exact printed form of the refused value, -9.810E+00.
  AnalysisFiles files;
  SetDiscOnHalfSpace(files.model());
  files.model().units.gravity = -9.81;
  RunContext& context = files.context();
  DynamicAnalysis(context, files.model());
  EXPECT_TRUE(HasLine(files.Report(), " *** INADMISSABLE VALUE FOR GRAVITATIONAL CONSTANT (-9.810E+00) ***"));
}

TEST(DynamicAnalysis, TooManyFrequenciesAreRefusedBeforeAnyWork) {
  struct Case {
    const char* name;
    int loadType;
    double max, min, step;
    double points;  // transient
    const char* words;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Counts come from (max - min) / step + 1: 1000 / 1 + 1 = 1001 against the harmonic limit 500
  // and 200 / 1 + 1 = 201 against the random limit 200. The step 1e-300 gives a count beyond int,
  // printed as 2147483647. Infinite or NaN inputs give no count at all, and transient decks are
  // limited to 1024 points.
  const Case cases[] = {
      {"harmonic 1001", 3, 1000.0, 0.0, 1.0, 0, "NUMBER OF FREQUENCIES (      1001) EXCEEDS 500"},
      {"harmonic tiny step", 3, 10.0, 0.0, 1e-300, 0, "NUMBER OF FREQUENCIES (2147483647) EXCEEDS 500"},
      {"random 201", 2, 200.0, 0.0, 1.0, 0, "NUMBER OF FREQUENCIES (       201) EXCEEDS 200"},
      {"infinite maximum", 3, inf, 0.0, 1.0, 0, "NO FINITE NUMBER OF FREQUENCIES"},
      {"step not a number", 3, 10.0, 0.0, nan, 0, "NO FINITE NUMBER OF FREQUENCIES"},
      {"transient 2000 points", 1, 0.0, 0.0, 0.0, 2000.0, "NUMBER OF TIME POINTS (      2000) EXCEEDS 1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnalysisFiles files;
    AnalysisModel& model = files.model();
    SetDiscOnHalfSpace(model);
    model.load.loadType = c.loadType;
    model.load.maxFrequency = c.max;
    model.load.minFrequency = c.min;
    model.load.frequencyStep = c.step;
    model.load.transientPointCount = c.points;
    model.load.transientTimeStep = 0.01;
    model.soil.sideLayerCount = 2.0;  // not touched: the refusal comes before the side-layer preparation
    RunContext& context = files.context();
    DynamicAnalysis(context, model);
    const std::string report = files.Report();
    EXPECT_EQ(Count(report, c.words), 1) << report;
    EXPECT_EQ(Count(report, "PROGRAM WILL NOT EXECUTE ***"), 1);
    EXPECT_EQ(files.Plot(), "");
    EXPECT_EQ(files.Progress(), "");
    EXPECT_EQ(model.soil.sideLayerCount, 2.0);
  }
}

// Frequencies 1 to 500 in steps of 1 give exactly 500, the largest accepted count. The plot holds
// the count record, right-aligned in 12 columns, then 500 rows, the last of which starts with 500.
TEST(DynamicAnalysis, FiveHundredFrequenciesAreAccepted) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  SetDiscOnHalfSpace(model);
  model.load.maxFrequency = 500.0;
  model.load.minFrequency = 1.0;
  model.load.frequencyStep = 1.0;
  RunContext& context = files.context();
  DynamicAnalysis(context, model);
  const std::vector<std::string> plot = Lines(files.Plot());
  ASSERT_EQ(plot.size(), 501u);
  EXPECT_EQ(plot[0], "         500");
  EXPECT_EQ(Numbers(plot[500])[0], 500.0);
  EXPECT_EQ(model.tables.frequencyTable[499], 500.0);
}

// A zero or negative Vs is refused only at the first frequency: the count record "3" (frequencies
// 10, 20 and 30) and one stiffness banner are already written. Even with printMatrices set, no
// frequency table and no results follow.
TEST(DynamicAnalysis, HalfSpaceWithoutShearWaveVelocityStopsAtFirstFrequency) {
  for (double vs : {0.0, -5.0}) {
    SCOPED_TRACE(vs);
    AnalysisFiles files;
    AnalysisModel& model = files.model();
    SetDiscOnHalfSpace(model);
    model.soil.belowVs = vs;
    model.run.printMatrices = 1;
    RunContext& context = files.context();
    DynamicAnalysis(context, model);
    const std::string report = files.Report();
    EXPECT_EQ(Count(report, " ***INADMISSABLE VALUE FOR SHEAR WAVE VELOCITY OF HALF-SPACE ("), 1);
    EXPECT_TRUE(HasLine(report, " ***PROGRAM WILL NOT EXECUTE***"));
    EXPECT_EQ(Count(report, "FREQUENCY  -"), 0);
    EXPECT_EQ(Count(report, "RESULTS"), 0);
    EXPECT_EQ(files.Plot(), "           3\n");
    EXPECT_EQ(Count(files.Progress(), "** DYNAMIC STIFFNESS COMPUTATIONS **"), 1);
  }
  AnalysisFiles files;
  SetDiscOnHalfSpace(files.model());
  files.model().soil.belowVs = 0.0;
  RunContext& context = files.context();
  DynamicAnalysis(context, files.model());
  EXPECT_TRUE(HasLine(files.Report(), " ***INADMISSABLE VALUE FOR SHEAR WAVE VELOCITY OF HALF-SPACE ( 0.00E+00) ***"));
}

TEST(DynamicAnalysis, SingularStiffnessAtEveryFrequencyDoesNotStopTheRun) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  SetDiscOnHalfSpace(model);
  // Weightless soil under a footing without mass: the dynamic stiffness is
  // zero. (A disc of radius 0 gives no zero stiffness but an undefined one,
  // which the analysis refuses.)
  model.soil.belowUnitWeight = 0.0;
  RunContext& context = files.context();
  DynamicAnalysis(context, model);
  EXPECT_EQ(Count(files.Report(), " ERROR ENCOUNTERED IN LEQ2C SUBROUTINE"), 3);
  EXPECT_EQ(Count(files.Progress(), " ERROR ENCOUNTERED IN LEQ2C SUBROUTINE"), 3);
  const std::vector<std::string> plot = Lines(files.Plot());
  ASSERT_EQ(plot.size(), 4u);
  for (std::size_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    // The response of a singular frequency is the load itself.
    EXPECT_EQ(Numbers(plot[n]), (std::vector<double>{10.0 * static_cast<double>(n), 100, 50, 200, 30, 300, 400}));
  }
  EXPECT_TRUE(HasLine(files.Progress(), "** RESPONSE TO HARMONIC LOAD **"));
}

TEST(DynamicAnalysis, DynamicStiffnessIsRoundedReducedAndLessInertia) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  SetDiscOnHalfSpace(model);
  model.load.maxFrequency = 30.0;
  model.load.minFrequency = 30.0;
  model.mass = {40.0, 90.0, 120.0, 150.0, 25.0, 0.0, 0.0};
  RunContext& context = files.context();
  DynamicAnalysis(context, model);

  // Hand computation at one frequency, 30 rad/s: G = 200^2 * 18 / 9.81, about 73394, and the
  // dimensionless frequency is omega R / Vs = 30 * 2 / 200 = 0.3. Translations scale by G R (R =
  // 2), rotations by G R^3 (8), and then omega^2 = 900 times the mass term is subtracted.
  const double omega = 30.0;
  const double w2 = omega * omega;
  const double shear = 200.0 * 200.0 * 18.0 / 9.81;
  const DiscFunctions s = DiscImpedance(omega * 2.0 / 200.0, 0.3, 0.05, 2.0, 2.0, 2.0, 2.0);
  // The real part is narrowed to float, and the imaginary part is multiplied by the float 0.7 and
  // narrowed; the analysis must do exactly this for the 1e-12 tolerances below to hold.
  auto reduced = [](Complex z) {
    return Complex(single(z.real()), single(z.imag() * SingleConstant(0.7f)));
  };
  const Complex kxx = reduced(shear * 2.0 * s.horizontal) - w2 * 40.0;
  const Complex kzz = reduced(shear * 2.0 * s.vertical) - w2 * 40.0;
  const Complex krx = reduced(shear * 8.0 * s.rockingX) - w2 * 90.0;
  const Complex kry = reduced(shear * 8.0 * s.rockingY) - w2 * 120.0;
  const Complex kt = reduced(shear * 8.0 * s.torsion) - w2 * 150.0;
  const Complex kxy = w2 * 25.0;  // product of inertia couples the rockings
  // The two rockings form a 2x2 system solved by Cramer's rule, with the loads 30 and 300 narrowed
  // to float as the analysis sees them; kxy = 900 * 25 = 22500.
  const Complex det = krx * kry - kxy * kxy;
  const Complex thetaX = (single(30.0) * kry - kxy * single(300.0)) / det;
  const Complex thetaY = (krx * single(300.0) - kxy * single(30.0)) / det;

  const auto& a = model.tables.responseAmplitude[0];
  EXPECT_NEAR(a[0], std::abs(100.0 / kxx), 1e-12 * a[0]);
  EXPECT_NEAR(a[1], std::abs(50.0 / kxx), 1e-12 * a[1]);
  EXPECT_NEAR(a[2], std::abs(200.0 / kzz), 1e-12 * a[2]);
  EXPECT_NEAR(a[3], std::abs(thetaX), 1e-12 * a[3]);
  EXPECT_NEAR(a[4], std::abs(thetaY), 1e-12 * a[4]);
  EXPECT_NEAR(a[5], std::abs(400.0 / kt), 1e-12 * a[5]);
  EXPECT_EQ(model.tables.frequencyCount, 1);
}

// A zero step becomes 1, so 0 to 2 gives the three frequencies 0, 1 and 2. The zero frequency is
// stored as the float 0.0001, while the plot row still shows 0.0000.
TEST(DynamicAnalysis, FrequencyListOfHarmonicLoad) {
  {
    SCOPED_TRACE("minimum 0 and step 0");
    AnalysisFiles files;
    AnalysisModel& model = files.model();
    SetDiscOnHalfSpace(model);
    model.load.maxFrequency = 2.0;
    model.load.minFrequency = 0.0;
    model.load.frequencyStep = 0.0;
    RunContext& context = files.context();
    DynamicAnalysis(context, model);
    EXPECT_EQ(model.load.frequencyStep, 1.0);
    EXPECT_EQ(model.tables.frequencyCount, 3);
    EXPECT_EQ(model.tables.frequencyTable[0], SingleConstant(0.0001f));
    EXPECT_EQ(model.tables.frequencyTable[1], 1.0);
    EXPECT_EQ(model.tables.frequencyTable[2], 2.0);
    const std::vector<std::string> plot = Lines(files.Plot());
    ASSERT_EQ(plot.size(), 4u);
    EXPECT_EQ(plot[1].substr(0, 11), "     0.0000");  // the plot row shows f itself
  }
  {
    // With max 5 and min 10 the count (5 - 10) / 1 + 1 = -4 is still written as the plot record.
    // The error message appears twice in each file, and the report ends on the table rule with no
    // frequency rows.
    SCOPED_TRACE("maximum below minimum");
    AnalysisFiles files;
    AnalysisModel& model = files.model();
    SetDiscOnHalfSpace(model);
    model.load.maxFrequency = 5.0;
    model.load.minFrequency = 10.0;
    model.load.frequencyStep = 1.0;
    model.run.printMatrices = 1;
    RunContext& context = files.context();
    DynamicAnalysis(context, model);
    EXPECT_EQ(files.Plot(), "          -4\n");
    const std::string report = files.Report();
    const std::string progress = files.Progress();
    for (const std::string* text : {&report, &progress}) {
      EXPECT_EQ(Count(*text, "* INPUT ERROR :\n  MAXIMUM FREQUENCY IS SMALLER THAN MINIMUM FREQUENCY\n  PLEASE CHECK!"),
                2);
    }
    EXPECT_EQ(Count(report, "FREQUENCY  -"), 0);
    EXPECT_EQ(Lines(report).back(),
              "   ------  -------    ---------   ---------   ---------   ---------   ---------   ---------");
  }
}

// 8 points at 0.01 s give a record of 0.08 s and 8 / 2 + 1 = 5 frequencies, omega_k = 2 pi k /
// 0.08, so k = 1 gives 78.5398. Without MATR the plot holds the count, 8 and the 8 history rows.
// With MATR, ten constants records come first (two per frequency), the zero frequency shows as
// 0.01, and piGrid ends at the two-digit pi.
TEST(DynamicAnalysis, TransientGridUsesSinglePiWhetherPrintedOrNot) {
  for (int print : {0, 1}) {
    SCOPED_TRACE(print);
    AnalysisFiles files;
    AnalysisModel& model = files.model();
    SetDiscOnHalfSpace(model);
    model.load.loadType = 1;
    model.load.transientPointCount = 8.0;
    model.load.transientTimeStep = 0.01;
    model.load.transientRecordLength = 8.0;
    model.load.transientOutputCount = 6.0;
    model.run.printMatrices = print;
    RunContext& context = files.context();
    DynamicAnalysis(context, model);
    EXPECT_EQ(model.tables.frequencyCount, 5);
    const std::vector<std::string> plot = Lines(files.Plot());
    if (print == 0) {
      ASSERT_EQ(plot.size(), 1u + 1u + 8u);
      EXPECT_EQ(plot[0], "           5");
      EXPECT_EQ(plot[1], "           8");
      EXPECT_EQ(context.step.piGrid, SingleConstant(3.1415927f));
    } else {
      ASSERT_EQ(plot.size(), 1u + 10u + 1u + 8u);
      const double pi = SingleConstant(3.1415927f);
      EXPECT_NEAR(Numbers(plot[1])[0], SingleConstant(0.01f), 1e-10);
      EXPECT_NEAR(Numbers(plot[3])[0], 2.0 * pi / 0.08, 1e-6);
      EXPECT_NEAR(Numbers(plot[9])[0], 2.0 * pi * 4.0 / 0.08, 1e-5);
      const std::string report = files.Report();
      EXPECT_EQ(Count(report, "(      0.0100 rad./sec.)"), 2);
      EXPECT_EQ(Count(report, "(     78.5398 rad./sec.)"), 2);
      EXPECT_EQ(context.step.piGrid, SingleConstant(3.14f));
    }
  }
}

TEST(DynamicAnalysis, HalfSpaceRunReportStructureAndStaticLimit) {
  const testing::RunFiles run = testing::RunDeck(testing::TestDeck("analysis_half_space.dat"));
  const std::string& report = run.report;

  // Both passes print three frequencies; the special output has no cross terms.
  EXPECT_EQ(Count(report, " FREQUENCY  -  "), 6);
  EXPECT_EQ(Count(report, "CROSS-STIFFNESS (KXP)"), 3);
  EXPECT_EQ(Count(report, "CROSS-STIFFNESS (CYP)"), 3);
  EXPECT_EQ(Count(report, "************** SPECIAL OUTPUT OPTION **************"), 1);
  EXPECT_EQ(Count(report, "                                 RESULTS"), 3);
  EXPECT_TRUE(HasLine(report, " FREQUENCY  -        0.0000 Hz (      0.0001 rad./sec.)"));
  EXPECT_TRUE(HasLine(report, " FREQUENCY  -        1.5924 Hz (     10.0000 rad./sec.)"));
  EXPECT_TRUE(HasLine(report, "                        FOOTING RESPONSE AMPLITUDES"));
  const std::size_t special = report.find("SPECIAL OUTPUT OPTION");
  const std::size_t table = report.find("FOOTING RESPONSE AMPLITUDES");
  ASSERT_NE(special, std::string::npos);
  EXPECT_LT(special, table);

  // Without side layers the special table repeats the first-pass diagonal terms.
  const std::vector<std::string> kxx = LinesWith(report, "HORIZONTAL TRANSLATION (KXX)");
  const std::vector<std::string> cppy = LinesWith(report, "ROTATION (CPPY)");
  ASSERT_EQ(kxx.size(), 6u);
  ASSERT_EQ(cppy.size(), 6u);
  for (std::size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(kxx[n], kxx[n + 3]);
    EXPECT_EQ(cppy[n], cppy[n + 3]);
  }

  const std::string& progress = run.progress;
  EXPECT_EQ(Count(progress, "** DYNAMIC STIFFNESS COMPUTATIONS **"), 2);
  EXPECT_EQ(Count(progress, "- SPECIAL OUTPUT OPTION"), 1);
  EXPECT_EQ(Count(progress, " N :    1  , FREQUENCY :       0.0000 Hz "), 2);
  EXPECT_EQ(Count(progress, " N :"), 6);
  EXPECT_LT(progress.find("** RESPONSE TO HARMONIC LOAD **"), progress.find("** COMPUTATIONS COMPLETED **"));

  // Static limit at 0.0001 rad/s: load / static stiffness of the disc,
  // G = Vs^2 gamma / g, nu = 0.3, R = 2, no damping.
  const std::vector<std::string> plot = Lines(run.plot);
  // Ten plot lines are the count record, six constants records (two for each of the three
  // frequencies) and three response rows, so plot[7] is the response at the lowest frequency.
  ASSERT_EQ(plot.size(), 10u);
  EXPECT_EQ(plot[0], "           3");
  const double g = 200.0 * 200.0 * 18.0 / 9.81;
  const double r = 2.0, nu = 0.3;
  const std::vector<double> first = Numbers(plot[7]);
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(first[0], 0.0);
  const double tolerance = 2e-6;
  // The static stiffnesses of the disc are 8 G R / (2 - nu) horizontally, 4 G R / (1 - nu)
  // vertically, 8 G R^3 / (3 (1 - nu)) in rocking and 16 G R^3 / 3 in torsion. The 2e-6 tolerance
  // allows for float narrowing and the small nonzero frequency.
  EXPECT_NEAR(first[1], 100.0 / (g * r * 8.0 / (2.0 - nu)), tolerance * first[1]);
  EXPECT_EQ(first[2], 0.0);
  EXPECT_NEAR(first[3], 200.0 / (g * r * 4.0 / (1.0 - nu)), tolerance * first[3]);
  EXPECT_EQ(first[4], 0.0);
  EXPECT_NEAR(first[5], 300.0 / (g * r * r * r * 8.0 / (3.0 * (1.0 - nu))), tolerance * first[5]);
  EXPECT_NEAR(first[6], 400.0 / (g * r * r * r * 16.0 / 3.0), tolerance * first[6]);
  // The constants records of the first frequency: static stiffness and the
  // reduced radiation damping.
  const std::vector<double> stiffness = Numbers(plot[1]);
  ASSERT_EQ(stiffness.size(), 9u);
  EXPECT_NEAR(stiffness[0], SingleConstant(0.0001f), 1e-12);
  EXPECT_NEAR(stiffness[1], g * r * 8.0 / (2.0 - nu), 1e-7 * stiffness[1]);
  EXPECT_NEAR(stiffness[3], g * r * 4.0 / (1.0 - nu), 1e-7 * stiffness[3]);
  EXPECT_EQ(stiffness[7], 0.0);
}

TEST(DynamicAnalysis, ResponseIsTheSameWithoutPrintedConstants) {
  const std::string deck = testing::TestDeck("analysis_half_space.dat");
  const testing::RunFiles printed = testing::RunDeck(deck);
  // Removing MATR drops the constants records, so the quiet plot has 4 lines against 10, and its
  // three response rows must equal rows 7 to 9 of the printed run.
  const testing::RunFiles quiet = testing::RunDeck(Replaced(deck, "MATR\n", ""));
  const std::vector<std::string> a = Lines(printed.plot);
  const std::vector<std::string> b = Lines(quiet.plot);
  ASSERT_EQ(a.size(), 10u);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(a[0], b[0]);
  for (std::size_t n = 1; n <= 3; ++n) EXPECT_EQ(a[6 + n], b[n]);
  // Without MATR: no tables and no frequency progress lines, but the special
  // output banner of the second pass.
  EXPECT_EQ(Count(quiet.report, "FREQUENCY  -"), 0);
  EXPECT_EQ(Count(quiet.report, "SPECIAL OUTPUT OPTION"), 1);
  EXPECT_EQ(Count(quiet.progress, " N :"), 0);
  const std::size_t table = printed.report.find("FOOTING RESPONSE AMPLITUDES");
  const std::size_t quietTable = quiet.report.find("FOOTING RESPONSE AMPLITUDES");
  ASSERT_NE(table, std::string::npos);
  ASSERT_NE(quietTable, std::string::npos);
  // From the amplitude table onward the two reports must match character for character.
  EXPECT_EQ(printed.report.substr(table), quiet.report.substr(quietTable));
}

TEST(DynamicAnalysis, SpecialOutputFoldsEmbedmentIntoDiagonalTerms) {
  const std::string embedded = testing::TestDeck("analysis_embedded_half_space.dat");
  const testing::RunFiles withLayer = testing::RunDeck(embedded);
  // The side-layer count 1 and its record are replaced by 0, giving the same footing without
  // embedment.
  const testing::RunFiles without =
      testing::RunDeck(Replaced(embedded, "1\n1, 1.0, 150.0, 17.0, 0.3, 0.05\n", "0\n"));

  // Embedment 1.0 on radius 2.0, nu 0.3 of the half-space.
  const double d = 0.5, nu = 0.3;
  const double fh = 1.0 + (SingleConstant(1.1f) - SingleConstant(0.55f) * nu) * d;
  const double fr = (1.0 + (SingleConstant(3.8f) - SingleConstant(1.9f) * nu) * d) / std::sqrt(fh);
  const double gh = 1.0 + (SingleConstant(1.2f) - SingleConstant(1.2f) * nu) * d +
                    (SingleConstant(0.4f) - SingleConstant(0.2f) * nu) * d * d * d;
  const double gr = (1.0 + (SingleConstant(0.7f) - SingleConstant(0.7f) * nu) * d +
                     (SingleConstant(1.2f) - SingleConstant(0.6f) * nu) * d * d * d) /
                    std::sqrt(fh);

  // The special table of the embedded run against the first-pass table of
  // the same footing without its side layer.
  const std::size_t special = withLayer.report.find("SPECIAL OUTPUT OPTION");
  ASSERT_NE(special, std::string::npos);
  struct Term {
    const char* label;
    double factor;
  };
  // Vertical and torsional terms carry the factor 1: the special output leaves them unchanged.
  const Term terms[] = {{"HORIZONTAL TRANSLATION (KXX) ..", fh}, {"VERTICAL TRANSLATION (KWW)  ...", 1.0},
                        {"ROTATION (KPPY)  ..............", fr}, {"TORSION (KZT)  ................", 1.0},
                        {"HORIZONTAL TRANSLATION (CXX) ..", gh}, {"ROTATION (CPPX)  ..............", gr}};
  for (const Term& t : terms) {
    SCOPED_TRACE(t.label);
    const double plain = ValueAfter(without.report, t.label);
    // Searching from the SPECIAL OUTPUT banner picks the second-pass value of the embedded run.
    const double folded = ValueAfter(withLayer.report, t.label, special);
    EXPECT_NEAR(folded, plain * t.factor, 1e-5 * std::fabs(plain * t.factor));
  }
  // The first pass of the embedded run includes the side layer.
  EXPECT_GT(ValueAfter(withLayer.report, "HORIZONTAL TRANSLATION (KXX) .."),
            1.01 * ValueAfter(without.report, "HORIZONTAL TRANSLATION (KXX) .."));
}

TEST(DynamicAnalysis, StratumSpecialOutputUsesMeanRadius) {
  // Embedment 1.0, radius 2.5: the zero translation radius of a stratum
  // footing is replaced by the fifth stratum radius; nu of the soil below is 0.
  const testing::RunFiles run = testing::RunDeck(testing::ExampleDeck("press_stratum.dat"));
  const std::size_t special = run.report.find("SPECIAL OUTPUT OPTION");
  ASSERT_NE(special, std::string::npos);
  // d = 1.0 / 2.5 = 0.4 and nu is 0, so the nu terms vanish: fh = 1 + 1.1 * 0.4 = 1.44 and fr = (1
  // + 1.52) / 1.2 = 2.1.
  const double d = 1.0 / 2.5;
  const double fh = 1.0 + SingleConstant(1.1f) * d;
  const double fr = (1.0 + SingleConstant(3.8f) * d) / std::sqrt(fh);
  const double kxx = ValueAfter(run.report, "HORIZONTAL TRANSLATION (KXX) ..");
  EXPECT_NEAR(ValueAfter(run.report, "HORIZONTAL TRANSLATION (KXX) ..", special), fh * kxx, 1e-5 * fh * kxx);
  const double kppx = ValueAfter(run.report, "ROTATION (KPPX) .............. ");
  EXPECT_NEAR(ValueAfter(run.report, "ROTATION (KPPX) .............. ", special), fr * kppx, 1e-5 * fr * kppx);
  EXPECT_EQ(Count(run.report, "NaN") + Count(run.report, "nan") + Count(run.report, "Inf"), 0);
}

// Each refused whole run still ends with the completion line in the progress file. A gravity
// refusal writes no plot data, a shear wave velocity refusal writes only the count record, and the
// count limits are checked before any output.
TEST(DynamicAnalysis, RefusalsOfWholeRuns) {
  const std::string deck = testing::TestDeck("analysis_half_space.dat");
  {
    SCOPED_TRACE("negative gravity");
    const testing::RunFiles run = testing::RunDeck(Replaced(deck, "GRAV\n9.81\n", "GRAV\n-9.81\n"));
    EXPECT_TRUE(HasLine(run.report, " *** INADMISSABLE VALUE FOR GRAVITATIONAL CONSTANT (-9.810E+00) ***"));
    EXPECT_EQ(run.plot, "");
    EXPECT_EQ(Count(run.progress, "DYNAMIC STIFFNESS"), 0);
    EXPECT_EQ(Count(run.progress, "** COMPUTATIONS COMPLETED **"), 1);
  }
  {
    SCOPED_TRACE("half-space without shear wave velocity");
    const testing::RunFiles run =
        testing::RunDeck(Replaced(deck, "200.0, 18.0, 0.3, 0.0", "0.0, 18.0, 0.3, 0.0"));
    EXPECT_TRUE(HasLine(run.report, " ***INADMISSABLE VALUE FOR SHEAR WAVE VELOCITY OF HALF-SPACE ( 0.00E+00) ***"));
    EXPECT_EQ(run.plot, "           3\n");
    EXPECT_EQ(Count(run.report, "FOOTING RESPONSE AMPLITUDES"), 0);
    EXPECT_EQ(Count(run.progress, "** COMPUTATIONS COMPLETED **"), 1);
  }
  {
    SCOPED_TRACE("more than 500 frequencies");
    const testing::RunFiles run = testing::RunDeck(Replaced(deck, "20.0, 0.0, 10.0", "1000.0, 0.0, 1.0"));
    EXPECT_TRUE(HasLine(run.report,
                        " *** NUMBER OF FREQUENCIES (      1001) EXCEEDS 500 - PROGRAM WILL NOT EXECUTE ***"));
    EXPECT_EQ(run.plot, "");
    EXPECT_EQ(Count(run.report, "FOOTING RESPONSE AMPLITUDES"), 0);
    EXPECT_EQ(Count(run.progress, "** COMPUTATIONS COMPLETED **"), 1);
  }
  {
    SCOPED_TRACE("tiny frequency step");
    // The step 1e-300 makes the count overflow, and it is still refused by the 500 limit, not
    // passed on as a negative or wrapped count.
    const testing::RunFiles run = testing::RunDeck(Replaced(deck, "20.0, 0.0, 10.0", "20.0, 0.0, 1E-300"));
    EXPECT_EQ(Count(run.report, "EXCEEDS 500 - PROGRAM WILL NOT EXECUTE"), 1);
    EXPECT_EQ(run.plot, "");
  }
}

TEST(DynamicAnalysis, PileGroupRunRepeatsFoundationImpedanceInSpecialOutput) {
  const testing::RunFiles run = testing::RunDeck(testing::ExampleDeck("pile_group_interaction.dat"));
  // No side layers: the second pass prints the first-pass diagonal terms.
  const std::vector<std::string> kxx = LinesWith(run.report, "HORIZONTAL TRANSLATION (KXX)");
  const std::vector<std::string> kzt = LinesWith(run.report, "TORSION (KZT)");
  const std::vector<std::string> cww = LinesWith(run.report, "VERTICAL TRANSLATION (CWW)");
  // 15 frequencies print each label once per pass, 30 times in all. The plot is the count record,
  // 30 constants records and 15 response rows.
  ASSERT_EQ(kxx.size(), 30u);
  ASSERT_EQ(kzt.size(), 30u);
  ASSERT_EQ(cww.size(), 30u);
  for (std::size_t n = 0; n < 15; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(kxx[n], kxx[n + 15]);
    EXPECT_EQ(kzt[n], kzt[n + 15]);
    EXPECT_EQ(cww[n], cww[n + 15]);
  }
  const std::vector<std::string> plot = Lines(run.plot);
  ASSERT_EQ(plot.size(), 1u + 30u + 15u);
  EXPECT_EQ(plot[0], "          15");
  EXPECT_EQ(Count(run.report, "NaN") + Count(run.report, "nan") + Count(run.report, "Inf"), 0);
  EXPECT_EQ(Count(run.report, "LEQ2C"), 0);
}

TEST(DynamicAnalysis, RefusedPileAnalysisWritesNoPlotRecord) {
  std::string deck = testing::ExampleDeck("pile_group_interaction.dat");
  deck = Replaced(deck, "400.0, 20.0, 0.3, 0.03", "0.0, 20.0, 0.3, 0.03");
  const testing::RunFiles run = testing::RunDeck(deck);
  EXPECT_EQ(Count(run.report, "***PROGRAM WILL NOT EXECUTE***"), 1);
  EXPECT_EQ(run.plot, "");
  EXPECT_EQ(Count(run.progress, "DYNAMIC STIFFNESS"), 0);
  EXPECT_EQ(Count(run.report, "RESULTS"), 0);
  EXPECT_EQ(Count(run.progress, "** COMPUTATIONS COMPLETED **"), 1);
}

}  // namespace
}  // namespace trema
