// Side layers of an embedded pile cap (EMBE) and the side-cap (SIDE).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "support/input_decks.h"
#include "support/test_support.h"

namespace trema::testing {
namespace {

// A single pile under a cap of radius 2.0 (the equivalent radius), two layers.
constexpr std::string_view kSoil = R"(SOIL
CONS
1, 150.0, 18.0, 0.3, 0.05
2, 200.0, 19.0, 0.35, 0.04
BELO
300, 20, 0.3, 0.03
)";

// Holds the model and its report after a run, so side-layer values and echo lines can both be
// checked.
struct Outcome {
  std::unique_ptr<AnalysisModel> model;
  RunFiles files;
};

// The side-layer text comes after the fixed pile cap and soil sections and before STOP, so each
// test only supplies EMBE and SIDE input.
Outcome RunSoil(std::string_view sideLayers) {
  TempDir dir;
  Outcome outcome{std::make_unique<AnalysisModel>(), {}};
  RunContext context;
  outcome.files = RunDeckIn(context, dir.path(), *outcome.model, std::string(kPileCapTwoLayers) + std::string(kSoil) + std::string(sideLayers) + "STOP\n");
  return outcome;
}

// Without SIDE, each of the two side layers takes ratio 1.0, its own Poisson ratio and damping,
// and zero thickness. This is the same default the soil constants use. The velocity is echoed with
// two decimals.
TEST(SoilSideLayersTest, TwoLayersWithoutSideCapTakeTheDefaultWeakenedZone) {
  const Outcome run = RunSoil(
      "EMBE\n2\n"
      "1, 1.0, 100.0, 17.0, 0.3, 0.05\n"
      "2, 1.5, 120.0, 18.0, 0.32, 0.04\n");
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(soil.embedded, 1);
  EXPECT_EQ(soil.sideCapOn, 0);
  EXPECT_EQ(soil.sideLayerCount, 2.0);
  EXPECT_EQ(soil.sideThickness[1], 1.5);
  EXPECT_EQ(soil.sideVs[1], 120.0);
  EXPECT_EQ(soil.sideUnitWeight[0], 17.0);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(soil.sideWeakModulusRatio[k], 1.0);
    EXPECT_EQ(soil.sideWeakPoisson[k], soil.sidePoisson[k]);
    EXPECT_EQ(soil.sideWeakDamping[k], soil.sideDamping[k]);
    EXPECT_EQ(soil.sideWeakThickness[k], 0.0);
  }
  const std::string& report = run.files.report;
  const char* lines[] = {
      " EMBEDDED OPTION",
      " ***************",
      " NUMBER OF SIDE LAYERS  -    2",
      " LAYER  THICKNESS  SHEAR WAVE   UNIT    POISSONS  MATERIAL",
      "  NO.    OF LAYER   VELOCITY   WEIHT    RATIO     DAMPING",
      "           m         m/s       kN/m**3 ",
      "   1      1.000    100.00      17.000    0.300     0.050",
      "   2      1.500    120.00      18.000    0.320     0.040",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(HasLine(report, line));
  }
  EXPECT_EQ(Count(report, "SIDE-CAP"), 0);
}

// With SIDE, each row has ten numbers; the last four are ratio, Poisson ratio, damping and
// thickness ratio. The thickness ratio is scaled by the radius: 0.5 × 2.0 = 1.0.
TEST(SoilSideLayersTest, SideCapThicknessIsTheRatioTimesTheEquivalentRadius) {
  const Outcome run = RunSoil("SIDE\nEMBE\n1\n1, 2.0, 100.0, 18.0, 0.3, 0.05, 0.5, 0.28, 0.07, 0.5\n");
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(soil.embedded, 1);
  EXPECT_EQ(soil.sideCapOn, 1);
  EXPECT_EQ(soil.sideWeakModulusRatio[0], 0.5);
  EXPECT_EQ(soil.sideWeakPoisson[0], 0.28);
  EXPECT_EQ(soil.sideWeakDamping[0], 0.07);
  EXPECT_EQ(soil.sideWeakThickness[0], 1.0);
  const std::string& report = run.files.report;
  EXPECT_TRUE(HasLine(report, " SIDE-CAP (WEAKENING) OF SIDE LAYERS"));
  EXPECT_TRUE(HasLine(report, " ************************************"));
  EXPECT_TRUE(HasLine(report, "  NO.       RATIO        "));
  EXPECT_TRUE(HasLine(report, "   1       0.500      "));
  EXPECT_FALSE(HasLine(report, " SIDE-CAP KEYWORD WAS INPUT WITHOUT THE EMBEDDED KEYWORD - THE SIDE-CAP OPTION WILL BE IGNORED"));
}

TEST(SoilSideLayersTest, SideCapRatioAboveOneKeepsItsThickness) {
  // The 0.999 rule belongs to the soil constants, not to the side-cap.
  const Outcome run = RunSoil("SIDE\nEMBE\n1\n1, 2.0, 100.0, 18.0, 0.3, 0.05, 1.0, 0.28, 0.07, 0.5\n");
  // Ratio 1.0 still gives 0.5 × 2.0 = 1.0, rather than the zero the soil constants would store.
  EXPECT_EQ(run.model->soil.sideWeakThickness[0], 1.0);
}

// A word where the count belongs drops both options and reports the read error, but
// fatalInputError stays 0. The word STOP still ends the run.
TEST(SoilSideLayersTest, CountFollowedByAWordDropsTheOptionsWithoutFailingTheRun) {
  const Outcome run = RunSoil("SIDE\nEMBE\nSTOP\n");
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(soil.embedded, 0);
  EXPECT_EQ(soil.sideCapOn, 0);
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  const std::string& report = run.files.report;
  EXPECT_TRUE(HasLine(report, " *** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"STOP                \","));
  EXPECT_TRUE(HasLine(report, " ERROR ENCOUNTERED WHILE READING EMBEDDED OR ISO   LATION DATA"));
  EXPECT_TRUE(HasLine(report, " PROGRAM WILL IGNORE THESE OPTIONS"));
  EXPECT_EQ(Count(report, "EMBEDDED OPTION"), 0);
  // No side-cap message either: the read error already cleared it.
  EXPECT_EQ(Count(report, "SIDE-CAP KEYWORD"), 0);
  EXPECT_EQ(run.model->run.stopRequested, 1);
}

// Row 2 stops after its velocity. The embedded option is cleared without a fatal error, but the
// values read up to that point, including 120.0, stay in the model.
TEST(SoilSideLayersTest, MissingLayerValueKeepsWhatWasRead) {
  const Outcome run = RunSoil("EMBE\n2\n1, 1.0, 100.0, 17.0, 0.3, 0.05\n2, 1.5, 120.0\n");
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(soil.embedded, 0);
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(soil.sideVs[0], 100.0);
  EXPECT_EQ(soil.sideVs[1], 120.0);
  EXPECT_TRUE(HasLine(run.files.report, " ERROR ENCOUNTERED WHILE READING EMBEDDED OR ISO   LATION DATA"));
}

// 123456.0 does not fit the velocity field of the echo, so it is printed as asterisks while the
// other columns keep their places.
TEST(SoilSideLayersTest, OverflowingVelocityIsShownAsAsterisks) {
  const Outcome run = RunSoil("EMBE\n1\n1, 1.0, 123456.0, 17.0, 0.3, 0.05\n");
  EXPECT_TRUE(HasLine(run.files.report, "   1      1.000   *******      17.000    0.300     0.050"));
}

// -1, 31, 45 and 1E12 are all outside 0 to 30. Each is fatal, clears both EMBE and SIDE, and
// suppresses the side-cap warning even when SIDE was given.
TEST(SoilSideLayersTest, CountsOutsideTheTableAreRefused) {
  struct Case {
    const char* deck;
  };
  const Case cases[] = {
      {"EMBE\n31\n"},
      {"SIDE\nEMBE\n45\n"},
      {"EMBE\n-1\n"},
      {"EMBE\n1E12\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    const Outcome run = RunSoil(c.deck);
    EXPECT_TRUE(HasLine(run.files.report, " ERROR - NUMBER OF SIDE LAYERS MUST BE FROM 0 TO 30")) << run.files.report;
    EXPECT_TRUE(HasLine(run.files.report, " EMBEDDED OPTION IGNORED - PROGRAM WILL NOT EXECUTE"));
    EXPECT_EQ(run.model->run.fatalInputError, 1);
    EXPECT_EQ(run.model->soil.embedded, 0);
    EXPECT_EQ(run.model->soil.sideCapOn, 0);
    EXPECT_EQ(Count(run.files.report, "SIDE-CAP KEYWORD"), 0);
  }
}

// 30 is the upper bound and is accepted. Row 30 is echoed with its index right-aligned like the
// single-digit rows.
TEST(SoilSideLayersTest, ThirtySideLayersAreAccepted) {
  std::string deck = "EMBE\n30\n";
  for (int k = 1; k <= 30; ++k) deck += std::to_string(k) + ", 0.1, 100.0, 17.0, 0.3, 0.05\n";
  const Outcome run = RunSoil(deck);
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(run.model->soil.embedded, 1);
  EXPECT_EQ(run.model->soil.sideLayerCount, 30.0);
  EXPECT_TRUE(HasLine(run.files.report, "  30      0.100    100.00      17.000    0.300     0.050"));
}

}  // namespace
}  // namespace trema::testing
