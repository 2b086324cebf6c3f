// The LOAD section: harmonic amplitudes about the centre of gravity, transient
// histories turned into load spectra, random spectral matrices, and the
// messages of a wrong or incomplete load description.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace trema::testing {
namespace {

// Tests the LOAD section by running whole decks through RunDeckIn in a temporary folder, then
// inspecting the model's LoadCase, its fatalInputError flag and the report text. RunLoad builds a
// fresh model and context for each deck. LoadDeck wraps a load description between a GRAV card and
// STOP, NumberLines writes long tables five values to a line, and ExpectLines checks each listed
// line against the report. Harmonic tests check how moments are moved to the centre of gravity,
// transient tests check the normalised discrete spectrum kept at single precision, random tests
// check the 6 by 6 spectral matrices, and table tests check the messages and the fatal flag.
struct Outcome {
  std::unique_ptr<AnalysisModel> model;
  RunFiles files;
};

Outcome RunLoad(std::string_view deck) {
  TempDir dir;
  // The Outcome owns the model, so it stays readable after dir and context are gone.
  Outcome outcome{std::make_unique<AnalysisModel>(), {}};
  RunContext context;
  // The report comes back as text in RunFiles, so it outlives the temporary folder.
  outcome.files = RunDeckIn(context, dir.path(), *outcome.model, deck);
  return outcome;
}

// GRAV (SI labels), the load section, STOP.
std::string LoadDeck(std::string_view load) { return "GRAV\n9.81\nLOAD\n" + std::string(load) + "STOP\n"; }

// Numbers written five to a line (a deck line holds 80 columns).
std::string NumberLines(const std::vector<double>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    char number[32];
    // Nine significant digits are enough for a single-precision value to be read back exactly.
    std::snprintf(number, sizeof number, "%.9G", values[i]);
    text += number;
    // A newline follows every fifth value and the last one, so six values give "v1, v2, v3, v4,
    // v5\nv6\n".
    text += (i % 5 == 4 || i + 1 == values.size()) ? "\n" : ", ";
  }
  return text;
}

void ExpectLines(const std::string& report, std::initializer_list<const char*> lines) {
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    // Each expected line is checked on its own, so the order of the lines is not tested.
    EXPECT_TRUE(HasLine(report, line));
  }
}

// The three frequencies are stored as read, but the echo prints each divided by 6.28: 157 gives
// 2.500E+01 Hz, 6.28 gives 1.000E+00 and 3.14 gives 5.000E-01.
TEST(LoadSectionTest, HarmonicAmplitudesAboutTheCentreOfGravity) {
  // Lever arms (0.2, -0.1, 0.8) given directly (switch 0).
  const Outcome run = RunLoad(LoadDeck("HARM\nCONS\nNONQ\n157.0, 6.28, 3.14\n12.0, 3.0, 8.0, 1.0, 2.0, 0.5\n"
                                       "0.2, -0.1, 0.8, 0\n"));
  const LoadCase& load = run.model->load;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(load.loadType, 3);
  EXPECT_EQ(load.harmonicLoadKind, 1);
  EXPECT_EQ(load.maxFrequency, 157.0);
  EXPECT_EQ(load.minFrequency, 6.28);
  EXPECT_EQ(load.frequencyStep, 3.14);
  // Forces stay as given, and each moment becomes M0 - r x F with r = (0.2, -0.1, 0.8) and F =
  // (12, 3, 8). So Mx = 1 - (-0.1*8 - 0.8*3) = 4.2, My = 2 - (0.8*12 - 0.2*8) = -6.0 and Mz = 0.5
  // - (0.2*3 + 0.1*12) = -1.3.
  const double expected[6] = {12.0, 3.0, 8.0, 1.0 + 0.8 * 3.0 + 0.1 * 8.0, 2.0 + 0.2 * 8.0 - 0.8 * 12.0,
                              0.5 - 0.1 * 12.0 - 0.2 * 3.0};
  for (std::size_t d = 0; d < 6; ++d) EXPECT_NEAR(load.harmonicAmplitude[d], expected[d], 1e-12);
  EXPECT_NEAR(load.harmonicAmplitude[3], 4.2, 1e-12);
  EXPECT_NEAR(load.harmonicAmplitude[4], -6.0, 1e-12);
  EXPECT_NEAR(load.harmonicAmplitude[5], -1.3, 1e-12);

  ExpectLines(run.files.report, {
                                    " HARMONIC LOAD, NON QUADRATIC",
                                    " ****************************",
                                    " MAXIMUM FREQUENCY .............. 2.500E+01 Hz",
                                    " MINIMUM FREQUENCY .............. 1.000E+00 Hz",
                                    " STEP FREQUENCY ................. 5.000E-01 Hz",
                                    " FORCE IN X-DIRECTION  .......... 1.200E+01 kN.",
                                    " FORCE IN Y-DIRECTION  .......... 3.000E+00 kN.",
                                    " FORCE IN Z-DIRECTION  .......... 8.000E+00 kN.",
                                    " MOMENT ABOUT X-AXIS  ........... 4.200E+00 kN-m ",
                                    " MOMENT ABOUT Y-AXIS  ...........-6.000E+00 kN-m ",
                                    " MOMENT ABOUT Z-AXIS  ...........-1.300E+00 kN-m ",
                                });
}

// QUAD gives kind 2, and the echo labels the amplitudes as coefficients rather than forces; zero
// lever arms leave all six amplitudes as read.
TEST(LoadSectionTest, HarmonicZeroLeverArmsKeepTheAmplitudes) {
  const Outcome run = RunLoad(LoadDeck("HARM\nCONS\nQUAD\n157.0, 6.28, 3.14\n1.0, 2.0, 3.0, 4.0, 5.0, 6.0\n"
                                       "0, 0, 0, 0\n"));
  const LoadCase& load = run.model->load;
  EXPECT_EQ(load.harmonicLoadKind, 2);
  for (std::size_t d = 0; d < 6; ++d) EXPECT_EQ(load.harmonicAmplitude[d], static_cast<double>(d + 1));
  ExpectLines(run.files.report, {
                                    " HARMONIC LOAD, QUADRATIC",
                                    " ************************",
                                    " FORCE COEFF. IN X-DIRECTION  ... 1.000E+00 Mg-m   ",
                                    " FORCE COEFF. IN Z-DIRECTION  ... 3.000E+00 Mg-m   ",
                                    " MOMENT COEFF. ABOUT X-AXIS  .... 4.000E+00 Mg-m**2   ",
                                    " MOMENT COEFF. ABOUT Z-AXIS  .... 6.000E+00 Mg-m**2   ",
                                });
}

TEST(LoadSectionTest, HarmonicLoadPointInOtherCoordinates) {
  // Centre of gravity (0.5, -0.25, 1.5); load point (1.0, 0.5, 0.3) and origin
  // (0.2, 0.1, 2.0) give the lever arms (1.3, 0.15, 3.2).
  const std::string deck =
      "GRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n100, 1, 1, 1, 0, 0, 0\nCONS\n0.5, -0.25, 1.5\n"
      "LOAD\nHARM\nCONS\nNONQ\n157.0, 6.28, 3.14\n10.0, 20.0, 30.0, 0, 0, 0\n1.0, 0.5, 0.3, 1\n0.2, 0.1, 2.0\nSTOP\n";
  const Outcome run = RunLoad(deck);
  const LoadCase& load = run.model->load;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  // With switch 1, a further line gives the origin, and with the lever arms stated above and M0 =
  // 0, Mx = -(0.15*30 - 3.2*20) = 59.5.
  EXPECT_NEAR(load.harmonicAmplitude[3], 3.2 * 20.0 - 0.15 * 30.0, 1e-12);
  EXPECT_NEAR(load.harmonicAmplitude[4], 1.3 * 30.0 - 3.2 * 10.0, 1e-12);
  EXPECT_NEAR(load.harmonicAmplitude[5], 0.15 * 10.0 - 1.3 * 20.0, 1e-12);
}

TEST(LoadSectionTest, HarmonicLeverArmReadsAreNotChecked) {
  // An unreadable e1 counts as 0; only the switch and q3 reads can fail.
  const Outcome run = RunLoad(LoadDeck("HARM\nCONS\nNONQ\n157.0, 6.28, 3.14\n10.0, 20.0, 30.0, 0, 0, 0\n"
                                       "XYZW\n0.5, 0.0, 0\n"));
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_NEAR(run.model->load.harmonicAmplitude[3], -0.5 * 30.0, 1e-12);
  EXPECT_NEAR(run.model->load.harmonicAmplitude[5], 0.5 * 10.0, 1e-12);
}

TEST(LoadSectionTest, HarmonicKindOfAnEarlierLoadIsKept) {
  const std::string harmonicData = "157.0, 6.28, 3.14\n1.0, 2.0, 3.0, 4.0, 5.0, 6.0\n0, 0, 0, 0\n";
  const Outcome kept = RunLoad(LoadDeck("HARM\nCONS\nQUAD\n" + harmonicData + "LOAD\nHARM\nCONS\nXXXX\n" + harmonicData));
  EXPECT_EQ(kept.model->run.fatalInputError, 0);
  // An unknown kind word on the second load leaves harmonicLoadKind at 2 from the first load. Both
  // echoes therefore read QUADRATIC, and the word is reported as unknown.
  EXPECT_EQ(kept.model->load.harmonicLoadKind, 2);
  EXPECT_EQ(Count(kept.files.report, " HARMONIC LOAD, QUADRATIC"), 2);
  EXPECT_TRUE(HasLine(kept.files.report, " UNRECOGNIZED KEYWORD - XXXX"));

  const Outcome missing = RunLoad(LoadDeck("HARM\nCONS\nSTAT\n" + harmonicData));
  // Without an earlier harmonic load, a kind of STAT sets the fatal flag and no harmonic echo is
  // printed.
  EXPECT_EQ(missing.model->run.fatalInputError, 1);
  EXPECT_TRUE(HasLine(missing.files.report, "  ERROR ENCOUNTERED IN LOAD DESCRIPTION"));
  EXPECT_EQ(Count(missing.files.report, "HARMONIC LOAD"), 0);
}

TEST(LoadSectionTest, TransientSineAndConstantHistories) {
  const Outcome run = RunLoad(TestDeck("load_transient_sine.dat"));
  const LoadCase& load = run.model->load;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(load.loadType, 1);
  // The counts are stored as doubles: 8 points, 2 loads, a record length of 8 and n/2 + 2 = 6
  // output points.
  EXPECT_EQ(load.transientPointCount, 8.0);
  EXPECT_EQ(load.transientTimeStep, 0.01);
  EXPECT_EQ(load.transientLoadCount, 2.0);
  EXPECT_EQ(load.transientRecordLength, 8.0);
  EXPECT_EQ(load.transientOutputCount, 6.0);
  // P_k = (1/8) sum v_m exp(-2 pi i (k-1)(m-1)/8): a sine of one period gives
  // -i/2 at k = 2 and +i/2 at k = 8; a constant 2.5 gives 2.5 at k = 1.
  for (std::size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    // Column d of a spectrum row holds load code d + 1, so code 3 (force in Z) is column 2 and
    // code 4 is column 3; the other four columns stay zero.
    const Complex sine = load.transientSpectrum[k][2];
    const Complex expectedSine = k == 1 ? Complex(0.0, -0.5) : k == 7 ? Complex(0.0, 0.5) : Complex(0.0, 0.0);
    EXPECT_NEAR(sine.real(), expectedSine.real(), 1e-7);
    EXPECT_NEAR(sine.imag(), expectedSine.imag(), 1e-7);
    EXPECT_EQ(load.transientSpectrum[k][3], k == 0 ? Complex(2.5, 0.0) : Complex(0.0, 0.0));
    for (const std::size_t d : {0u, 1u, 4u, 5u}) EXPECT_EQ(load.transientSpectrum[k][d], Complex(0.0, 0.0));
  }
  ExpectLines(run.files.report, {
                                    " TRANSIENT LOAD",
                                    " **************",
                                    " NUMBER OF POINTS  ..............     8",
                                    " TIME INTERVAL BETWEEN POINTS  ..  0.010 SEC",
                                    " NUMBER OF LOADS  ...............  2",
                                    " LOAD TYPE CODE - 3 (FORCE IN Z-DIRECTION)",
                                    " LOAD AMPLITUDES kN.",
                                    "    7.071E-01",
                                    "   -7.071E-01",
                                    "    0.000E+00",
                                    " LOAD TYPE CODE - 4 (ROTATION ABOUT X-AXIS)",
                                    " LOAD AMPLITUDES",
                                    " kN-m ",
                                    "    2.500E+00",
                                });
  // The constant history echoes 2.500E+00 once per point, so it appears eight times.
  EXPECT_EQ(Count(run.files.report, "    2.500E+00"), 8);
}

TEST(LoadSectionTest, TransientCosineSpectrumBySingleRoundedValues) {
  // cos(2 pi 3 (m-1)/16): 1/2 at k = 4 and k = 14, nothing elsewhere.
  const int n = 16;
  std::vector<double> values;
  // The values make three full periods over 16 points, so only k = 4 and its mirror, k = 16 - 4 +
  // 2 = 14, are non-zero.
  for (int m = 0; m < n; ++m) values.push_back(std::cos(2.0 * std::numbers::pi * 3.0 * m / n));
  // The header gives 16 points 0.005 s apart and one load, and that load has code 1, force in X.
  const Outcome run = RunLoad(LoadDeck("TRAN\nCONS\n16, 0.005, 1\n1\n" + NumberLines(values)));
  const LoadCase& load = run.model->load;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
    SCOPED_TRACE(k);
    const double expected = (k == 3 || k == 13) ? 0.5 : 0.0;
    EXPECT_NEAR(load.transientSpectrum[k][0].real(), expected, 2e-7);
    EXPECT_NEAR(load.transientSpectrum[k][0].imag(), 0.0, 2e-7);
    // Stored as (single real, single imaginary) / 16: exact multiples of 1/16 of singles.
    const double scaledRe = load.transientSpectrum[k][0].real() * n;
    EXPECT_EQ(scaledRe, static_cast<double>(static_cast<float>(scaledRe)));
  }
  EXPECT_TRUE(HasLine(run.files.report, " LOAD TYPE CODE - 1 (FORCE IN X-DIRECTION)"));
}

TEST(LoadSectionTest, SecondHistoryOfTheSameCodeReplacesTheFirst) {
  // Also an odd number of points: accepted, n/2 + 2 stored as 4.5.
  const Outcome run = RunLoad(LoadDeck("TRAN\nCONS\n5, 0.01, 2\n6\n1, 1, 1, 1, 1\n6\n2, 0, 0, 0, 0\n"));
  const LoadCase& load = run.model->load;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  // The output count is n/2 + 2 in floating point, so 5/2 + 2 = 4.5, with no rounding.
  EXPECT_EQ(load.transientOutputCount, 4.5);
  EXPECT_EQ(load.transientRecordLength, 5.0);
  for (std::size_t k = 0; k < 5; ++k) {
    // An impulse of 2 at the start: 2/5 at every frequency.
    EXPECT_NEAR(load.transientSpectrum[k][5].real(), 0.4, 1e-7);
    EXPECT_NEAR(load.transientSpectrum[k][5].imag(), 0.0, 1e-7);
  }
  EXPECT_EQ(Count(run.files.report, " LOAD TYPE CODE - 6 (ROTATION ABOUT Z-AXIS)"), 2);
}

TEST(LoadSectionTest, TransientTableLimitsAreAcceptedAndClearedOnlyUpToTheCount) {
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  // The value planted in the last slot must be overwritten: 1024 points fill slot 1023, and a
  // constant history leaves it zero.
  model->load.transientSpectrum[1023][0] = Complex(9.0, 9.0);
  const std::vector<double> values(1024, 1.0);
  RunDeckIn(context, dir.path(), *model, LoadDeck("TRAN\nCONS\n1024, 0.001, 1\n1\n" + NumberLines(values)));
  EXPECT_EQ(model->run.fatalInputError, 0);
  EXPECT_NEAR(model->load.transientSpectrum[0][0].real(), 1.0, 1e-6);
  EXPECT_EQ(model->load.transientSpectrum[1023][0], Complex(0.0, 0.0));
  // 1024/2 + 2 = 514.
  EXPECT_EQ(model->load.transientOutputCount, 514.0);

  // One point: the spectrum is the value itself.
  const Outcome one = RunLoad(LoadDeck("TRAN\nCONS\n1, 0.01, 1\n2\n0.3\n"));
  EXPECT_EQ(one.model->run.fatalInputError, 0);
  // With one point, the spectrum is the value itself at single precision, so it equals 0.3f rather
  // than 0.3.
  EXPECT_EQ(one.model->load.transientSpectrum[0][1], Complex(static_cast<double>(0.3f), 0.0));
}

TEST(LoadSectionTest, RandomCrossSpectrumWhicheverOrderItIsGiven) {
  struct Case {
    const char* name;
    const char* spectra;  // after the two auto spectra
    int count;
    double cross;  // entry (1,2) = (2,1) at the first point
  };
  const Case cases[] = {
      {"given as (1,2)", "1, 2\n0.1, 0.2, 0.3\n", 3, 0.1},
      {"given as (2,1)", "2, 1\n0.7, 0.8, 0.9\n", 3, 0.7},
      {"(1,2) then (2,1): the later wins", "1, 2\n0.1, 0.2, 0.3\n2, 1\n0.7, 0.8, 0.9\n", 4, 0.7},
      {"(2,1) then (1,2): the later wins", "2, 1\n0.7, 0.8, 0.9\n1, 2\n0.1, 0.2, 0.3\n", 4, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header gives the maximum and minimum frequency, the point count, the duration and the
    // spectrum count; the count is 3 or 4 to match the locations that follow.
    const Outcome run = RunLoad(LoadDeck("RAND\nCONS\n62.8, 6.28, 3, 20.0, " + std::to_string(c.count) +
                                         "\n1, 1\n1.0, 2.0, 3.0\n2, 2\n4.0, 5.0, 6.0\n" + c.spectra));
    const LoadCase& load = run.model->load;
    EXPECT_EQ(run.model->run.fatalInputError, 0);
    const SpectralMatrix& first = load.randomSpectrum[0];
    // Location (i, j) is stored at 6(j-1) + (i-1) and copied to its mirror as a single-precision
    // real, so (1,1) is index 0 and (2,2) is index 7. Whichever of (1,2) and (2,1) comes later
    // fills both halves.
    EXPECT_EQ(first[6 * 1 + 0], Complex(static_cast<double>(static_cast<float>(c.cross)), 0.0));
    EXPECT_EQ(first[6 * 0 + 1], first[6 * 1 + 0]);
    EXPECT_EQ(first[0], Complex(1.0, 0.0));
    EXPECT_EQ(first[7], Complex(4.0, 0.0));
    EXPECT_EQ(load.randomSpectrum[2][7], Complex(6.0, 0.0));
    // Locations never given stay zero.
    for (const int i : {2, 3, 4, 5}) {
      for (const int j : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(first[static_cast<std::size_t>(6 * j + i)], Complex(0.0, 0.0));
    }
  }
}

TEST(LoadSectionTest, RandomLoadFieldsAndEcho) {
  const Outcome run = RunLoad(TestDeck("load_random_cross.dat"));
  const LoadCase& load = run.model->load;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(load.loadType, 2);
  EXPECT_EQ(load.randomPointCount, 3.0);
  EXPECT_EQ(load.randomDuration, 20.0);
  EXPECT_EQ(load.spectrumCount, 4.0);
  // Three points make two intervals, so the step is (62.8 - 6.28)/2. The echo prints both ends
  // divided by 6.28, as 10.000 and 1.000.
  EXPECT_EQ(load.frequencyStep, (62.8 - 6.28) / 2.0);
  // Raw values as read, per location (i, j) at [6 (j-1) + (i-1)].
  EXPECT_EQ(load.randomRaw[1][6 * 1 + 0], 0.2);
  EXPECT_EQ(load.randomRaw[1][6 * 0 + 1], 0.8);
  EXPECT_EQ(load.randomSpectrum[1][6 * 1 + 0], Complex(static_cast<double>(0.8f), 0.0));
  ExpectLines(run.files.report, {
                                    " RANDOM LOAD",
                                    " ***********",
                                    " MAXIMUM FREQUENCY (Hz)  ........ 10.000",
                                    " MINIMUM FREQUENCY (Hz) .........  1.000",
                                    " NUMBER OF POINTS  ..............   3",
                                    " NUMBER OF SPECTRA  .............   4",
                                    " LOCATION OF SPECTRA  -    1    1",
                                    " LOCATION OF SPECTRA  -    1    2",
                                    " LOCATION OF SPECTRA  -    2    1",
                                    " LOAD AMPLITUDES kN.",
                                    "   0.100E+01",
                                    "   0.600E+01",
                                    "   0.300E+00",
                                    "   0.900E+00",
                                });
}

TEST(LoadSectionTest, RandomSinglePointTakesTheWholeRangeAsItsStep) {
  const Outcome run = RunLoad(LoadDeck("RAND\nCONS\n30.0, 10.0, 1, 5.0, 1\n3, 3\n2.0\n"));
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  // With one point there is no interval, so the step is the whole range, 30 - 10 = 20, and
  // location (3,3) sits at 6*2 + 2 = 14.
  EXPECT_EQ(run.model->load.frequencyStep, 20.0);
  EXPECT_EQ(run.model->load.randomSpectrum[0][6 * 2 + 2], Complex(2.0, 0.0));
}

TEST(LoadSectionTest, RandomTableOfTwoHundredPointsIsAccepted) {
  const std::vector<double> values(200, 0.5);
  const Outcome run = RunLoad(LoadDeck("RAND\nCONS\n100.0, 1.0, 200, 5.0, 1\n1, 1\n" + NumberLines(values)));
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  // Two hundred points fill the random table up to its last row, index 199.
  EXPECT_EQ(run.model->load.randomSpectrum[199][0], Complex(0.5, 0.0));
}

TEST(LoadSectionTest, ErrorTable) {
  struct Case {
    const char* name;
    std::string deck;
    std::vector<const char*> messages;
  };
  const char* const kLoadError = "  ERROR ENCOUNTERED IN LOAD DESCRIPTION";
  // Every case must set fatalInputError to 1 and print its listed lines. A missing value is one
  // whose read meets the STOP that LoadDeck appends: two frequencies instead of three, a lever-arm
  // line without its switch, or a history or spectrum with fewer values than points. Load codes
  // and spectrum locations outside 1 to 6 are refused.
  const Case cases[] = {
      {"unknown load type", LoadDeck("XYZW\n"),
       {" UNRECOGNIZED KEYWORD - XYZW", " INVALID OR UNRECOGNIZED KEYWORD - XYZW FOR LOAD    TYPE",
        " PROGRAM WILL NOT EXECUTE"}},
      {"another keyword as load type", LoadDeck("SOIL\n"),
       {" INVALID OR UNRECOGNIZED KEYWORD - SOIL FOR LOAD    TYPE", " PROGRAM WILL NOT EXECUTE"}},
      {"CONS missing", LoadDeck("HARM\nNONQ\n"),
       {" 'CONSTANT' KEYWORD MISSING FOR LOAD DESCRIPTION", " PROGRAM WILL NOT EXECUTE"}},
      {"harmonic number missing", LoadDeck("HARM\nCONS\nNONQ\n150.0, 10.0\n"),
       {kLoadError, "         - WILL CONTINUE TO PROCESS DATA", "      - CANNOT EXECUTE T HIS PROBLEM SET"}},
      {"harmonic switch missing", LoadDeck("HARM\nCONS\nNONQ\n150, 10, 10\n1, 2, 3, 4, 5, 6\n0, 0, 0\n"), {kLoadError}},
      {"harmonic q3 missing", LoadDeck("HARM\nCONS\nNONQ\n150, 10, 10\n1, 2, 3, 4, 5, 6\n0, 0, 0, 1\n0, 0\n"),
       {kLoadError}},
      {"transient history too short", LoadDeck("TRAN\nCONS\n4, 0.01, 1\n1\n1.0, 2.0, 3.0\n"), {kLoadError}},
      {"transient load code 7", LoadDeck("TRAN\nCONS\n4, 0.01, 1\n7\n1, 2, 3, 4\n"),
       {" ERROR - LOAD TYPE INDICATOR (   7 ) CANNOT BE ", "         LESS THAN 1 OR EXCEED A VALUE OF 6", kLoadError}},
      {"transient load code 0", LoadDeck("TRAN\nCONS\n4, 0.01, 1\n0\n1, 2, 3, 4\n"),
       {" ERROR - LOAD TYPE INDICATOR (   0 ) CANNOT BE ", kLoadError}},
      {"random location 7", LoadDeck("RAND\nCONS\n62.8, 6.28, 3, 20.0, 1\n7, 1\n1, 2, 3\n"),
       {" ERROR - LOCATION OF SPECTRA (   7 ) CANNOT BE ", "         LESS THAN 1 OR EXCEED A VALUE OF 6", kLoadError}},
      {"random location 0", LoadDeck("RAND\nCONS\n62.8, 6.28, 3, 20.0, 1\n1, 0\n1, 2, 3\n"),
       {" ERROR - LOCATION OF SPECTRA (   0 ) CANNOT BE ", kLoadError}},
      {"random spectrum too short", LoadDeck("RAND\nCONS\n62.8, 6.28, 3, 20.0, 1\n1, 1\n1, 2\n"), {kLoadError}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunLoad(c.deck);
    for (const char* message : c.messages) EXPECT_TRUE(HasLine(run.files.report, message)) << message;
    EXPECT_EQ(run.model->run.fatalInputError, 1);
  }
}

TEST(LoadSectionTest, CountsBeyondTheTablesAreRefused) {
  struct Case {
    const char* name;
    const char* load;
    const char* message;
  };
  // Point counts are refused below 1 or above the table sizes, 1024 for transient and 200 for
  // random points, and load and spectrum counts are refused when negative.
  const Case cases[] = {
      {"1025 transient points", "TRAN\nCONS\n1025, 0.01, 1\n1\n",
       " ERROR - NUMBER OF POINTS CANNOT BE LESS THAN 1 OR EXCEED A VALUE OF 1024"},
      {"no transient points", "TRAN\nCONS\n0, 0.01, 1\n1\n",
       " ERROR - NUMBER OF POINTS CANNOT BE LESS THAN 1 OR EXCEED A VALUE OF 1024"},
      {"huge transient count", "TRAN\nCONS\n1E15, 0.01, 1\n1\n",
       " ERROR - NUMBER OF POINTS CANNOT BE LESS THAN 1 OR EXCEED A VALUE OF 1024"},
      {"negative transient load count", "TRAN\nCONS\n4, 0.01, -1\n", " ERROR - NUMBER OF LOADS CANNOT BE NEGATIVE"},
      {"201 random points", "RAND\nCONS\n62.8, 6.28, 201, 20.0, 1\n1, 1\n",
       " ERROR - NUMBER OF POINTS CANNOT BE LESS THAN 1 OR EXCEED A VALUE OF 200"},
      {"no random points", "RAND\nCONS\n62.8, 6.28, 0, 20.0, 1\n1, 1\n",
       " ERROR - NUMBER OF POINTS CANNOT BE LESS THAN 1 OR EXCEED A VALUE OF 200"},
      {"negative spectrum count", "RAND\nCONS\n62.8, 6.28, 3, 20.0, -2\n", " ERROR - NUMBER OF SPECTRA CANNOT BE NEGATIVE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto model = std::make_unique<AnalysisModel>();
    RunContext context;
    // Values planted in the last slot of both tables must survive, which shows that a refused
    // count stops before any part of a table is written.
    model->load.transientSpectrum[1023][0] = Complex(9.0, 9.0);
    model->load.randomSpectrum[199][0] = Complex(9.0, 0.0);
    const RunFiles files = RunDeckIn(context, dir.path(), *model, LoadDeck(c.load));
    EXPECT_TRUE(HasLine(files.report, c.message)) << files.report;
    EXPECT_TRUE(HasLine(files.report, "  ERROR ENCOUNTERED IN LOAD DESCRIPTION"));
    EXPECT_EQ(model->run.fatalInputError, 1);
    // Nothing of the tables was touched.
    EXPECT_EQ(model->load.transientSpectrum[1023][0], Complex(9.0, 9.0));
    EXPECT_EQ(model->load.randomSpectrum[199][0], Complex(9.0, 0.0));
  }
}

TEST(LoadSectionTest, NoEchoStoresWithoutTables) {
  // NOEC ahead of the deck suppresses the load echo, but the spectrum is still stored: four ones
  // of code 2 give 1 at k = 1 in column 1.
  const Outcome run = RunLoad("NOEC\n" + LoadDeck("TRAN\nCONS\n4, 0.01, 1\n2\n1, 1, 1, 1\n"));
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_NEAR(run.model->load.transientSpectrum[0][1].real(), 1.0, 1e-7);
  EXPECT_EQ(Count(run.files.report, "TRANSIENT LOAD"), 0);
}

}  // namespace
}  // namespace trema::testing
