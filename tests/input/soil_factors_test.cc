// Factors on the soil data given by the names file (soilModulusFactor=F,
// soilDampingFactor=F): what the echo shows, what the analysis gets, and the
// run refused when a factor cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_engine.h"
#include "support/input_decks.h"
#include "support/test_support.h"

namespace trema::testing {
namespace {

struct FactorRun {
  std::unique_ptr<AnalysisModel> model = std::make_unique<AnalysisModel>();
  RunFiles files;
  std::string console;
};

// Runs `deck` with the standard names file followed by `records`; the
// console output is captured.
FactorRun RunWithRecords(std::string_view deck, std::string_view records) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  FactorRun run;
  RunContext context;
  WriteFile("names.dat", StandardNamesFile() + std::string(records));
  WriteFile("deck.dat", deck);
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  context.io.SetConsoleStreams(in, out);
  RunEngine(context, *run.model);
  std::fflush(out);
  std::rewind(out);
  char buffer[512];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) run.console.append(buffer, n);
  context.io.SetConsoleStreams(stdin, stdout);
  std::fclose(in);
  std::fclose(out);
  run.files.report = ReadFile("report.out");
  run.files.progress = ReadFile("progress.txt");
  run.files.plot = ReadFile("plot.dat");
  return run;
}

// The report without the two lines that depend on the run: its date and
// time, and its folder.
LineList RunIndependentLines(const std::string& report) {
  LineList out;
  for (const std::string& line : Lines(report)) {
    if (line.find("Date:") != std::string::npos && line.find("Time:") != std::string::npos) continue;
    if (line.find("Path to file locations") != std::string::npos) continue;
    out.push_back(line);
  }
  return out;
}

// Fails at the first line that differs (whole reports are long).
void ExpectSameLines(const LineList& expected, const LineList& actual) {
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    if (expected[i] != actual[i]) {
      ADD_FAILURE() << "line " << i + 1 << "\n expected: " << expected[i] << "\n   actual: " << actual[i];
      return;
    }
  }
  EXPECT_EQ(expected.size(), actual.size()) << "line counts differ";
}

// The first value of a report line that starts with `label`.
double ValueAfter(const std::string& report, std::string_view label) {
  for (const std::string& line : Lines(report)) {
    if (line.rfind(label, 0) == 0) return std::stod(line.substr(label.size()));
  }
  ADD_FAILURE() << "no line " << label;
  return 0.0;
}

constexpr const char* kSoilExamples[] = {"compressor_halfspace.dat", "embedded_footing.dat", "press_stratum.dat",
                                         "single_pile.dat",          "multilayer_block.dat", "pile_parabolic_weakened.dat"};

TEST(SoilFactors, FactorsOfOneLeaveReportAndPlotDataAsWithoutThem) {
  for (const char* name : kSoilExamples) {
    SCOPED_TRACE(name);
    const std::string deck = ExampleDeck(name);
    const FactorRun plain = RunWithRecords(deck, "");
    const FactorRun unit = RunWithRecords(deck, "soilModulusFactor=1\nsoilDampingFactor=1.0\n");
    ExpectSameLines(RunIndependentLines(plain.files.report), RunIndependentLines(unit.files.report));
    ExpectSameLines(Lines(plain.files.plot), Lines(unit.files.plot));
    EXPECT_EQ(unit.files.plot, plain.files.plot);
    EXPECT_EQ(Count(unit.files.report, "SOIL MODULUS FACTOR"), 0);
  }
}

// The static horizontal stiffness of a mat on a half-space is 8 G r / (2 - nu):
// proportional to G. At 10 rad/s (a0 about 0.17) the frequency term moves it
// by well under a percent.
TEST(SoilFactors, HalfSpaceMatHorizontalStiffnessFollowsTheModulus) {
  const std::string deck = ExampleDeck("compressor_halfspace.dat");
  const std::string kxx = " HORIZONTAL TRANSLATION (KXX) ..";
  const double base = ValueAfter(RunWithRecords(deck, "").files.report, kxx);
  for (double factor : {2.0, 0.5}) {
    SCOPED_TRACE(factor);
    const FactorRun run = RunWithRecords(deck, "soilModulusFactor=" + std::to_string(factor) + "\n");
    EXPECT_NEAR(ValueAfter(run.files.report, kxx) / base, factor, 0.03 * factor);
  }
  // Damping alone raises the damping constant through its hysteretic part.
  const std::string cxx = " HORIZONTAL TRANSLATION (CXX) ..";
  const std::string plain = RunWithRecords(deck, "").files.report;
  const std::string damped = RunWithRecords(deck, "soilDampingFactor=2\n").files.report;
  EXPECT_GT(ValueAfter(damped, cxx), ValueAfter(plain, cxx));
}

// Modulus factor 4 doubles every soil shear wave velocity, damping factor 2
// doubles every soil damping; structural damping and the ratios of weakened
// zones and soil columns stay as read.
TEST(SoilFactors, EchoShowsTheScaledSoilData) {
  struct Case {
    const char* deck;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"compressor_halfspace.dat", {"  3.60E+02     18.5000   0.330     0.100"}},
      {"press_stratum.dat",
       {" SHEAR WAVE VELOCITY  ...........   300.00000 m/s ", " MATERIAL DAMPING  ..............     0.10000"}},
      {"embedded_footing.dat",
       {"   1     0.700   220.000     17.000    0.350     0.120", "   2     0.800   280.000     17.500    0.350     0.100",
        "  4.00E+02     18.5000   0.330     0.100"}},
      {"single_pile.dat",
       {" MATERIAL DAMPING  ..............     0.02000", "   1      200.000      17.000   0.450     0.100",
        "   4      440.000      19.000   0.350     0.080", "  9.00E+02     21.0000   0.300     0.040"}},
      {"multilayer_block.dat",
       {"   1      260.000      17.500   0.350     0.100", "   2      300.000      18.000   0.350     0.100",
        "   3     320.000     18.000   0.350     0.100        1.000          1.000",
        "   5     420.000     19.000   0.330     0.080        1.000          1.000",
        "  6.40E+02     20.0000   0.300     0.060"}},
      {"pile_parabolic_weakened.dat",
       {" SHEAR WAVE VELOCITY  ...........   360.00000 m/s ", " MATERIAL DAMPING  ..............     0.10000",
        " WEAK SHEAR RATIO  ..............     0.50000", " WEAK MATERIAL DAMPING  .........     0.20000",
        "  4.40E+02     18.5000   0.400     0.080"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    const FactorRun run = RunWithRecords(ExampleDeck(c.deck), "soilModulusFactor=4\nsoilDampingFactor=2\n");
    const std::string& report = run.files.report;
    EXPECT_EQ(Count(report, "SOIL MODULUS FACTOR"), 1);
    EXPECT_TRUE(HasLine(report, " SOIL MODULUS FACTOR    4.0000   SOIL DAMPING FACTOR    2.0000   "
                                "(APPLIED TO ALL SOIL DATA)"));
    for (const std::string& line : c.lines) {
      SCOPED_TRACE(line);
      EXPECT_TRUE(HasLine(report, line));
    }
    EXPECT_FALSE(HasLine(report, "*** FATAL ERROR IN INPUT DATA ***"));
  }
}

// A pile cap with side layers and weakened zones: what is stored for the
// analysis. A weakened zone's modulus ratio is relative to its layer and
// follows the layer; its damping is a damping ratio of its own and scales.
TEST(SoilFactors, SideLayersAndWeakenedZonesScaleConsistently) {
  const std::string deck = std::string(kPileCapTwoLayers) + R"(SOIL
WEAK
CONS
1, 150.0, 18.0, 0.3, 0.05, 0.5, 0.3, 0.08, 0.4
2, 200.0, 19.0, 0.35, 0.04, 1.0, 0.35, 0.04, 0.0
BELO
300, 20, 0.3, 0.03
SIDE
EMBE
2
1, 1.0, 100.0, 17.0, 0.3, 0.05, 0.5, 0.28, 0.07, 0.5
2, 1.5, 120.0, 18.0, 0.32, 0.04, 0.6, 0.3, 0.06, 0.5
STOP
)";
  const FactorRun run = RunWithRecords(deck, "soilModulusFactor=2.25\nsoilDampingFactor=0.5\n");
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_DOUBLE_EQ(soil.layerVs[0], 225.0);
  EXPECT_DOUBLE_EQ(soil.layerVs[1], 300.0);
  EXPECT_DOUBLE_EQ(soil.tipVs, 300.0);
  EXPECT_DOUBLE_EQ(soil.layerDamping[0], 0.025);
  EXPECT_DOUBLE_EQ(soil.weakDamping[0], 0.04);
  EXPECT_EQ(soil.weakModulusRatio[0], 0.5);
  EXPECT_EQ(soil.weakPoisson[0], 0.3);
  EXPECT_DOUBLE_EQ(soil.belowVs, 450.0);
  EXPECT_DOUBLE_EQ(soil.belowDamping, 0.015);
  EXPECT_EQ(soil.belowUnitWeight, 20.0);
  EXPECT_DOUBLE_EQ(soil.sideVs[0], 150.0);
  EXPECT_DOUBLE_EQ(soil.sideVs[1], 180.0);
  EXPECT_DOUBLE_EQ(soil.sideDamping[1], 0.02);
  EXPECT_DOUBLE_EQ(soil.sideWeakDamping[0], 0.035);
  EXPECT_EQ(soil.sideWeakModulusRatio[1], 0.6);
  EXPECT_EQ(soil.sideUnitWeight[1], 18.0);
  EXPECT_TRUE(HasLine(run.files.report, "   1      1.000    150.00      17.000    0.300     0.025"));
}

// Without WEAK a layer's weakened zone takes the layer's damping: scaled
// with it, once.
TEST(SoilFactors, DefaultWeakenedZonesTakeTheScaledLayerDamping) {
  const std::string deck = ExampleDeck("single_pile.dat");
  const FactorRun run = RunWithRecords(deck, "soilDampingFactor=3\n");
  const SoilProfile& soil = run.model->soil;
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(soil.weakDamping[k], soil.layerDamping[k]);
  }
  EXPECT_DOUBLE_EQ(soil.layerDamping[0], 0.15);
  EXPECT_EQ(soil.layerVs[0], 100.0);
}

TEST(SoilFactors, RunWithAnUnusableRecordIsRefused) {
  struct Case {
    const char* records;
    LineList report;
  };
  const std::vector<Case> cases = {
      {"soilModulusFactor=abc\n", {"", " *** INVALID RECORD IN NAMES FILE: soilModulusFactor=abc - RUN NOT EXECUTED ***"}},
      {"soilModulusFactor=0\nsoilDampingFactor=-1\n",
       {"", " *** INVALID RECORD IN NAMES FILE: soilModulusFactor=0 - RUN NOT EXECUTED ***", "",
        " *** INVALID RECORD IN NAMES FILE: soilDampingFactor=-1 - RUN NOT EXECUTED ***"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    const FactorRun run = RunWithRecords(ExampleDeck("compressor_halfspace.dat"), c.records);
    EXPECT_EQ(Lines(run.files.report), c.report);
    EXPECT_EQ(Lines(run.console), c.report);
    EXPECT_EQ(Lines(run.files.progress), kCompletion);
    EXPECT_EQ(run.files.plot, "");
  }
}

}  // namespace
}  // namespace trema::testing
