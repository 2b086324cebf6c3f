// The SOIL section by foundation type: what is stored, what is echoed, and
// how missing or wrong items are reported.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "support/input_decks.h"
#include "support/test_support.h"

namespace trema::testing {
namespace {

// Foundation sections ahead of SOIL, one per foundation type (SI labels).
constexpr std::string_view kPileTwoLayers = kPileCapTwoLayers;

// Half-space foundation with a circular plan of radius 2.0. The side-layer test below scales its
// weakened-zone thickness ratios by this radius: 0.25 × 2.0 = 0.5.
constexpr std::string_view kHalfSpace = R"(GRAV
9.81
FOUNDATION
HALF
CIRC
2.0
MASS
100, 1, 1, 1, 0, 0, 0
CONS
0, 0, 1.0
)";

// Stratum foundation section. Its SOIL CONS takes a single row of four constants rather than a
// layer table, and WEAK is refused for it in the error table.
constexpr std::string_view kStratum = R"(GRAV
9.81
FOUNDATION
STRA
CIRC
2.0
MASS
100, 1, 1, 1, 0, 0, 0
CONS
0, 0, 1.0
1.0, 10.0
)";

// Multilayer foundation declaring three layers with LAYE 3. That count is the upper bound for the
// number of adjacent layers, so a CONS count of 4 is refused below.
constexpr std::string_view kMultilayerThree = R"(GRAV
9.81
FOUNDATION
MULT
CIRC
2.0
MASS
100, 1, 1, 1, 0, 0, 0
LAYE
3
CONS
0, 0, 1.0
6.0, 24.0, 0.0, 0.25, 0.02, 0.0, 3.0E7
ELEM
1, 2.0, 2.0, 2.0, 12.5, 12.5, 12.5, 25.0
2, 2.0, 2.0, 2.0, 12.5, 12.5, 12.5, 25.0
3, 2.0, 2.0, 2.0, 12.5, 12.5, 12.5, 25.0
)";

// BELO row shared by the pile tests. They expect 300 as the velocity and 0.03 as the damping in
// the model, and the report echoes them as 3.00E+02 and 0.030 with the unit weight as 20.0000.
constexpr std::string_view kBelow = "BELO\n300, 20, 0.3, 0.03\n";

// Keeps the model alive after the run, so a test can check both the stored soil values and the
// report text written for the same deck.
struct Outcome {
  std::unique_ptr<AnalysisModel> model;
  RunFiles files;
};

// Each call builds a fresh model, context and temporary directory, so nothing read by one test or
// table case can leak into the next. Only the returned RunFiles and the model are inspected
// afterwards.
Outcome RunSoil(std::string_view deck) {
  TempDir dir;
  Outcome outcome{std::make_unique<AnalysisModel>(), {}};
  RunContext context;
  outcome.files = RunDeckIn(context, dir.path(), *outcome.model, deck);
  return outcome;
}

// Joins the parts with nothing in between, so the soil text must already end in a newline, or its
// last row would run into STOP.
std::string Deck(std::string_view foundation, std::string_view soil) {
  return std::string(foundation) + std::string(soil) + "STOP\n";
}

TEST(SoilSectionTest, LayeredPileWithWeakenedZone) {
  // WEAK may be repeated; a modulus ratio above 0.999 cancels the thickness.
  const Outcome run = RunSoil(Deck(kPileTwoLayers,
                               "SOIL\nWEAK\nWEAK\nCONS\n"
                               "1, 150.0, 18.0, 0.3, 0.05\n0.5, 0.28, 0.07, 0.2\n"
                               "2, 200.0, 19.0, 0.35, 0.04\n1.0, 0.3, 0.05, 0.4\n" +
                                   std::string(kBelow)));
  // Layer 1 has ratio 0.5, so its thickness 0.2 is stored as read. Layer 2 has ratio 1.0, which is
  // above 0.999, so its 0.4 is stored as 0.0. The tip velocity is the last layer's, 200.
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(soil.weakZoneOn, 1);
  EXPECT_EQ(soil.layerVs[0], 150.0);
  EXPECT_EQ(soil.layerUnitWeight[1], 19.0);
  EXPECT_EQ(soil.layerDamping[1], 0.04);
  EXPECT_EQ(soil.tipVs, 200.0);
  EXPECT_EQ(soil.weakModulusRatio[0], 0.5);
  EXPECT_EQ(soil.weakPoisson[0], 0.28);
  EXPECT_EQ(soil.weakDamping[0], 0.07);
  EXPECT_EQ(soil.weakThickness[0], 0.2);
  EXPECT_EQ(soil.weakModulusRatio[1], 1.0);
  EXPECT_EQ(soil.weakThickness[1], 0.0);
  // No column factors were given, so every one of the kMaxLayers entries must keep the factor 1.0
  // for both modulus and damping.
  for (int i = 0; i < kMaxLayers; ++i) {
    EXPECT_EQ(soil.columnModulusFactor[static_cast<std::size_t>(i)], 1.0);
    EXPECT_EQ(soil.columnDampingFactor[static_cast<std::size_t>(i)], 1.0);
  }
  EXPECT_EQ(soil.belowVs, 300.0);
  EXPECT_EQ(soil.belowDamping, 0.03);

  const std::string& report = run.files.report;
  // Each line is matched on its own, including its exact spacing and trailing blanks. The order of
  // the lines in the report is not checked.
  const char* lines[] = {
      " SOIL CONSTANTS",
      " **************",
      " LAYER  SHEAR WAVE    UNIT   POISSONS  MATERIAL",
      "  NO.    VELOCITY    WEIGHT    RATIO    DAMPING",
      "           m/s       kN/m**3 ",
      "   1      150.000      18.000   0.300     0.050",
      "   2      200.000      19.000   0.350     0.040",
      " NONLINEARITY OF SOIL (WEAKENED ZONE)",
      " ************************************",
      " LAYER  SHEAR MODULUS  ",
      "  NO.   RATIO          ",
      "   1       0.500",
      "   2       1.000",
      " SOIL BELOW PILE",
      " SHEAR WAVE    UNIT    POISSON'S   MATERIAL",
      "  VELOCITY    WEIGHT     RATIO     DAMPING",
      "     m/s       kN/m**3 ",
      "  3.00E+02     20.0000   0.300     0.030",
  };
  // SCOPED_TRACE tags each failure with the report line that was not found.
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(HasLine(report, line));
  }
}

// With no WEAK keyword, each layer's weakened zone takes ratio 1.0, the layer's own Poisson ratio
// and damping, and zero thickness. The weakened-zone table is then left out of the report.
TEST(SoilSectionTest, LayeredPileWithoutWeakTakesTheLayerAsItsWeakenedZone) {
  const Outcome run = RunSoil(Deck(kPileTwoLayers,
                               "SOIL\nCONS\n1, 150.0, 18.0, 0.3, 0.05\n2, 200.0, 19.0, 0.35, 0.04\n" +
                                   std::string(kBelow)));
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(soil.weakModulusRatio[k], 1.0);
    EXPECT_EQ(soil.weakPoisson[k], soil.layerPoisson[k]);
    EXPECT_EQ(soil.weakDamping[k], soil.layerDamping[k]);
    EXPECT_EQ(soil.weakThickness[k], 0.0);
  }
  EXPECT_EQ(Count(run.files.report, "NONLINEARITY OF SOIL"), 0);
}

// Both ratios are 0.0. The table heading is still printed, but neither row is, whereas the nonzero
// ratios 0.5 and 1.0 in the first test each get a row.
TEST(SoilSectionTest, WeakenedZoneHeadingWithoutRowsWhenLayersOneAndTwoAreNotWeakened) {
  const Outcome run = RunSoil(Deck(kPileTwoLayers,
                               "SOIL\nWEAK\nCONS\n"
                               "1, 150.0, 18.0, 0.3, 0.05\n0.0, 0.3, 0.05, 0.2\n"
                               "2, 200.0, 19.0, 0.35, 0.04\n0.0, 0.3, 0.05, 0.4\n" +
                                   std::string(kBelow)));
  const std::string& report = run.files.report;
  EXPECT_TRUE(HasLine(report, "  NO.   RATIO          "));
  EXPECT_FALSE(HasLine(report, "   1       0.000"));
  EXPECT_FALSE(HasLine(report, "   2       0.000"));
}

// The deck file gives a 12.0 pile with tip velocity 240. It is cut into 30 layers: 20 layers of
// 0.025 × 12 = 0.3 and then 10 of 0.05 × 12 = 0.6, which adds up to 6 + 6 = 12. Each layer's
// velocity is 240 × (mid-depth fraction)^0.25. For layer 1 that is 240 × 0.0125^0.25 ≈ 80.25.
TEST(SoilSectionTest, ParabolicProfileIsGeneratedOverThePileLength) {
  const Outcome run = RunSoil(TestDeck("soil_parabolic_pile.dat"));
  const AnalysisModel& model = *run.model;
  const SoilProfile& soil = model.soil;
  // These two constants must match the values inside soil_parabolic_pile.dat, or the formulas
  // below fail.
  const double length = 12.0;
  const double tipVs = 240.0;
  EXPECT_EQ(model.run.fatalInputError, 0);
  // The layer count is kept as a double, so it is compared with 30.0.
  EXPECT_EQ(soil.layerCount, 30.0);
  EXPECT_EQ(soil.tipVs, tipVs);
  // Mid-depth fractions 0.0125 (layer 1), 0.4875 (layer 20), 0.525 (layer 21), 0.975 (layer 30).
  struct Layer {
    int index;
    double fraction;
    double thicknessFactor;
  };
  // Indices 19 and 20 straddle the change of thickness. Layer 20 ends at 20 × 0.025 = 0.5, so
  // layer 21's mid-depth is 0.5 + 0.025 = 0.525.
  const Layer layers[] = {{0, 0.0125, 0.025}, {1, 0.0375, 0.025}, {19, 0.4875, 0.025},
                          {20, 0.525, 0.05},  {21, 0.575, 0.05},  {29, 0.975, 0.05}};
  for (const Layer& layer : layers) {
    SCOPED_TRACE(layer.index);
    const auto k = static_cast<std::size_t>(layer.index);
    // The exact comparison fixes the floating-point path (depth × (1/length)). The next line
    // confirms that the result still equals the plain fraction to within 1e-12 of the tip
    // velocity.
    EXPECT_EQ(soil.layerVs[k], tipVs * std::pow((layer.fraction * length) * (1.0 / length), 0.25));
    EXPECT_NEAR(soil.layerVs[k], tipVs * std::pow(layer.fraction, 0.25), 1e-12 * tipVs);
    EXPECT_EQ(soil.layerThickness[k], layer.thicknessFactor * length);
    EXPECT_EQ(soil.layerUnitWeight[k], 18.5);
    EXPECT_EQ(soil.layerPoisson[k], 0.35);
    EXPECT_EQ(soil.layerDamping[k], 0.05);
    // The pile section properties from the deck are expected to be the same in each sampled layer.
    EXPECT_EQ(model.foundation.pileRadiusX[k], 0.3);
    EXPECT_EQ(model.foundation.pileRadiusY[k], 0.35);
    EXPECT_EQ(model.foundation.pileArea[k], 0.28);
    EXPECT_EQ(model.foundation.pileInertiaX[k], 0.006);
    EXPECT_EQ(model.foundation.pileInertiaY[k], 0.007);
    EXPECT_EQ(model.foundation.pileTorsionConst[k], 0.012);
    // WEAK values go to every layer as read; a ratio of 1.0 keeps its thickness here.
    EXPECT_EQ(soil.weakModulusRatio[k], 1.0);
    EXPECT_EQ(soil.weakPoisson[k], 0.4);
    EXPECT_EQ(soil.weakDamping[k], 0.08);
    EXPECT_EQ(soil.weakThickness[k], 0.25);
  }
  // The sum runs over the whole array, so any entry past layer 30 must be zero for the total to
  // come to the pile length.
  double total = 0.0;
  for (const double h : soil.layerThickness) total += h;
  EXPECT_NEAR(total, length, 1e-12);

  // For this profile the report echoes single labelled values instead of a per-layer table. Dots
  // and spacing must match character for character.
  const std::string& report = run.files.report;
  const char* lines[] = {
      " SOIL CONSTANTS",
      " SHEAR WAVE VELOCITY  ...........   240.00000 m/s ",
      " UNIT WEIGHT  ...................    18.50000 kN/m**3 ",
      " POISSONS RATIO  ................     0.35000",
      " MATERIAL DAMPING  ..............     0.05000",
      " WEAK SHEAR RATIO  ..............     1.00000",
      " WEAKPOISSONS RATIO  ..........     0.40000",
      " WEAK MATERIAL DAMPING  .........     0.08000",
      " WEAK THICKNESS RATIO  ..........     0.25000",
      " SOIL BELOW PILE",
      "  4.00E+02     20.0000   0.300     0.030",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(HasLine(report, line));
  }
  EXPECT_EQ(Count(report, "NONLINEARITY OF SOIL"), 0);
}

// Strips the WEAK keyword and its row from the same deck file. If either text is not found, find
// returns npos and replace throws std::out_of_range, so the test fails rather than silently
// running the unedited deck.
TEST(SoilSectionTest, ParabolicProfileWithoutWeakHasNoWeakenedZone) {
  std::string deck = TestDeck("soil_parabolic_pile.dat");
  // 5 is the length of "WEAK\n".
  deck.replace(deck.find("WEAK\n"), 5, "");
  // 21 is the length of that row, including its newline.
  deck.replace(deck.find("1.0, 0.4, 0.08, 0.25\n"), 21, "");
  const Outcome run = RunSoil(deck);
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(soil.layerCount, 30.0);
  // Without WEAK, the parabolic profile leaves the ratio at 0.0, not the 1.0 of the layered pile.
  // The Poisson ratio 0.35 and damping 0.05 come from the profile constants, and this holds in all
  // kMaxLayers entries.
  for (std::size_t k = 0; k < static_cast<std::size_t>(kMaxLayers); ++k) {
    EXPECT_EQ(soil.weakModulusRatio[k], 0.0);
    EXPECT_EQ(soil.weakPoisson[k], 0.35);
    EXPECT_EQ(soil.weakDamping[k], 0.05);
    EXPECT_EQ(soil.weakThickness[k], 0.0);
  }
  EXPECT_EQ(Count(run.files.report, "WEAK SHEAR RATIO"), 0);
}

// Even with a stale count preset in the model, reading the parabolic deck must overwrite it with
// 30.
TEST(SoilSectionTest, ParabolicLayerCountIsThirtyWhateverTheFoundationGave) {
  // A model left with 7 layers by an earlier run.
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  model->soil.layerCount = 7.0;
  RunDeckIn(context, dir.path(), *model, TestDeck("soil_parabolic_pile.dat"));
  EXPECT_EQ(model->soil.layerCount, 30.0);
}

// CONS 0 means there are no side layers. The SOIL CONSTANTS table is skipped, but the BELO row is
// still stored and echoed under the half-space heading.
TEST(SoilSectionTest, HalfSpaceWithoutSideLayersEchoesNothing) {
  const Outcome run = RunSoil(Deck(kHalfSpace, "SOIL\nCONS\n0\nBELO\n180.0, 18.5, 0.33, 0.05\n"));
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(run.model->soil.sideLayerCount, 0.0);
  EXPECT_EQ(Count(run.files.report, "SOIL CONSTANTS"), 0);
  EXPECT_TRUE(HasLine(run.files.report, " HALF-SPACE SOIL"));
  EXPECT_TRUE(HasLine(run.files.report, "  1.80E+02     18.5000   0.330     0.050"));
  EXPECT_EQ(run.model->soil.belowUnitWeight, 18.5);
}

// Each side-layer row reads index, thickness, velocity, unit weight, Poisson ratio and damping.
// Because WEAK was given, a four-number weakened-zone row follows each of them.
TEST(SoilSectionTest, HalfSpaceSideLayersWithWeakenedZone) {
  const Outcome run = RunSoil(Deck(kHalfSpace,
                               "SOIL\nWEAK\nCONS\n2\n"
                               "1, 1.5, 120.0, 17.5, 0.3, 0.05\n0.5, 0.3, 0.06, 0.25\n"
                               "2, 0.5, 140.0, 18.0, 0.32, 0.04\n1.0, 0.3, 0.06, 0.5\n"
                               "BELO\n180.0, 18.5, 0.33, 0.05\n"));
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(soil.sideLayerCount, 2.0);
  EXPECT_EQ(soil.sideThickness[0], 1.5);
  EXPECT_EQ(soil.sideVs[1], 140.0);
  EXPECT_EQ(soil.sidePoisson[1], 0.32);
  EXPECT_EQ(soil.sideWeakModulusRatio[0], 0.5);
  EXPECT_EQ(soil.sideWeakDamping[0], 0.06);
  // Thickness ratio times the equivalent radius 2.0; a ratio of 1.0 has none.
  EXPECT_EQ(soil.sideWeakThickness[0], 0.5);
  EXPECT_EQ(soil.sideWeakThickness[1], 0.0);

  const std::string& report = run.files.report;
  const char* lines[] = {
      " SOIL CONSTANTS  NUMBER OF SIDE LAYERS -   2",
      " **************",
      " LAYER  LAYER  SHEAR WAVE   UNIT   POISSON'S  MATERIAL",
      "  NO.   DEPTH   VELOCITY   WEIGHT    RATIO     DAMPING",
      "          m        m/s      kN/m**3 ",
      "   1     1.500   120.000     17.500    0.300     0.050",
      "   2     0.500   140.000     18.000    0.320     0.040",
      "  NO.   RATIO          ",
      "   1       0.500",
      "   2       1.000",
      " HALF-SPACE SOIL",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(HasLine(report, line));
  }
}

// The BELO message is printed, yet fatalInputError stays 0. The error table repeats this case with
// fatal 0.
TEST(SoilSectionTest, StratumConstantsEndTheSection) {
  // BELO after a stratum's constants is the dispatcher's: it is reported there.
  const Outcome run = RunSoil(Deck(kStratum, "SOIL\nCONS\n250.0, 18.5, 0.33, 0.05\nBELO\n"));
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(soil.stratumVs, 250.0);
  EXPECT_EQ(soil.stratumUnitWeight, 18.5);
  EXPECT_EQ(soil.stratumPoisson, 0.33);
  EXPECT_EQ(soil.stratumDamping, 0.05);
  const std::string& report = run.files.report;
  EXPECT_TRUE(HasLine(report, " SHEAR WAVE VELOCITY  ...........   250.00000 m/s "));
  EXPECT_TRUE(HasLine(report, " UNIT WEIGHT  ...................    18.50000 kN/m**3 "));
  EXPECT_TRUE(HasLine(report, " POISSONS RATIO  ................     0.33000"));
  EXPECT_TRUE(HasLine(report, " MATERIAL DAMPING  ..............     0.05000"));
  EXPECT_TRUE(HasLine(report, " BELO SUBKEYWORD MUST BE PRECEEDED BY SOIL KEYWORD"));
}

// The deck file uses ft/s and lb/ft**3 units. Its two adjacent layers carry weakened zones. Layer
// 3 is the soil column under the foundation, and its velocity 700 also becomes the tip velocity.
TEST(SoilSectionTest, MultilayerAdjacentLayersAndSoilColumn) {
  const Outcome run = RunSoil(TestDeck("soil_multilayer.dat"));
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(soil.adjacentLayerCount, 2.0);
  EXPECT_EQ(soil.layerVs[0], 500.0);
  EXPECT_EQ(soil.weakModulusRatio[0], 0.6);
  EXPECT_EQ(soil.weakThickness[0], 0.5);
  EXPECT_EQ(soil.weakModulusRatio[1], 0.8);
  EXPECT_EQ(soil.weakDamping[1], 0.06);
  // The column layer: its ratios as read, the default weakened zone.
  EXPECT_EQ(soil.layerVs[2], 700.0);
  EXPECT_EQ(soil.columnModulusFactor[2], 1.2);
  EXPECT_EQ(soil.columnDampingFactor[2], 0.9);
  EXPECT_EQ(soil.weakModulusRatio[2], 1.0);
  EXPECT_EQ(soil.weakPoisson[2], 0.30);
  EXPECT_EQ(soil.weakDamping[2], 0.03);
  EXPECT_EQ(soil.weakThickness[2], 0.0);
  EXPECT_EQ(soil.tipVs, 700.0);
  EXPECT_EQ(soil.belowVs, 1200.0);

  const std::string& report = run.files.report;
  const char* lines[] = {
      " SOIL CONSTANTS      NUMBER OF ADJACENT LAYERS -    2",
      " LAYER  SHEAR WAVE   UNIT    POISSONS  MATERIAL",
      "  NO.    VELOCITY   WEIGHT    RATIO     DAMPING",
      "           ft/s      lb/ft**3",
      "   1      500.000     110.000   0.330     0.050",
      "   2      600.000     115.000   0.350     0.040",
      "   1       0.600",
      "   2       0.800",
      " SOIL PROPERTIES BELOW FOUNDATION",
      " ********************************",
      " LAYER  SHEAR WAVE   UNIT   POISSON'S  MATERIAL  SHEAR MODULUS  DAMPING RATIO",
      "  NO.    VELOCITY   WEIGHT    RATIO     DAMPING  RATIO(IN/OUT)      (IN/OUT)",
      "          ft/s        lb/ft**3",
      "   3     700.000    120.000   0.300     0.030        1.200          0.900",
      " SOIL BELOW MULTILAYER SYSTEM",
      " ****************************",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(HasLine(report, line));
  }
  // The column layer has no row in the weakened-zone table, even though its ratio defaults to 1.0.
  EXPECT_FALSE(HasLine(report, "   3       1.000"));
}

// NOEC ahead of the deck stops the echo tables. The values are still read into the model, as the
// tip velocity shows.
TEST(SoilSectionTest, NoEchoWritesNoTables) {
  const Outcome run = RunSoil("NOEC\n" + Deck(kPileTwoLayers,
                                          "SOIL\nCONS\n1, 150.0, 18.0, 0.3, 0.05\n2, 200.0, 19.0, 0.35, 0.04\n" +
                                              std::string(kBelow)));
  EXPECT_EQ(run.model->soil.tipVs, 200.0);
  EXPECT_EQ(Count(run.files.report, "SOIL CONSTANTS"), 0);
  EXPECT_EQ(Count(run.files.report, "SOIL BELOW PILE"), 0);
}

// For each case, the named message line must be in the report and fatalInputError must match.
// Messages are matched verbatim, including the gaps inside them.
TEST(SoilSectionTest, ErrorTable) {
  struct Case {
    const char* name;
    std::string deck;
    const char* message;
    int fatal;
  };
  const Case cases[] = {
      {"no CONS after SOIL", Deck(kPileTwoLayers, "SOIL\nBELO\n300, 20, 0.3, 0.03\n"),
       " WEAK OR CONSTANT SUBKEYWORDS ARE EXPECTED TO FO   LLOW SOIL KEYWORD", 1},
      {"unknown word after SOIL", Deck(kPileTwoLayers, "SOIL\nXYZW\n"),
       " WEAK OR CONSTANT SUBKEYWORDS ARE EXPECTED TO FO   LLOW SOIL KEYWORD", 1},
      {"WEAK for a stratum", Deck(kStratum, "SOIL\nWEAK\nCONS\n250.0, 18.5, 0.33, 0.05\n"),
       " WEAK IS AN IMPROPER KEYWORD FOR THIS FOUNDATION   TYPE", 1},
      {"no BELO", Deck(kHalfSpace, "SOIL\nCONS\n0\n"),
       " BELOW SUBKEYWORD IS EXPECTED TO FOLLOW SOIL CON   STANT DATA", 1},
      {"number missing in the constants", Deck(kPileTwoLayers, "SOIL\nCONS\n1, 150.0, 18.0, 0.3\n" + std::string(kBelow)),
       " ERROR ENCOUNTERED WHILE READING SOIL CONSTANTS", 1},
      {"number missing below", Deck(kPileTwoLayers,
                                    "SOIL\nCONS\n1, 150.0, 18.0, 0.3, 0.05\n2, 200.0, 19.0, 0.35, 0.04\nBELO\n300, 20, 0.3\n"),
       "  *** BAD DATA IN SOIL DESCRIPTION BELOW PILE ***", 1},
      {"SIDE without EMBE", Deck(kPileTwoLayers,
                                 "SOIL\nCONS\n1, 150.0, 18.0, 0.3, 0.05\n2, 200.0, 19.0, 0.35, 0.04\n" +
                                     std::string(kBelow) + "SIDE\n"),
       " SIDE-CAP KEYWORD WAS INPUT WITHOUT THE EMBEDDED KEYWORD - THE SIDE-CAP OPTION WILL BE IGNORED", 0},
      {"no foundation type", "GRAV\n9.81\nSOIL\nCONS\n250.0, 18.5, 0.33, 0.05\nSTOP\n",
       " THE FOUNDATION TYPE HAS NOT BEEN ESTABLISHED", 1},
      {"BELO for a stratum is ignored by the dispatcher",
       Deck(kStratum, "SOIL\nCONS\n250.0, 18.5, 0.33, 0.05\nBELO\n"),
       " BELO SUBKEYWORD MUST BE PRECEEDED BY SOIL KEYWORD", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunSoil(c.deck);
    EXPECT_TRUE(HasLine(run.files.report, c.message)) << run.files.report;
    EXPECT_EQ(run.model->run.fatalInputError, c.fatal);
    // A fatal case must also print one of the two refusal lines. The test accepts either line.
    if (c.fatal == 1) {
      EXPECT_TRUE(HasLine(run.files.report, " PROGRAM WILL NOT EXECUTE") ||
                  HasLine(run.files.report, "      - CANNOT    EXECUTE THIS PROBLEM SET"));
    }
  }
}

// Row 2 ends after its velocity, so the read fails with fatal 1. The velocity 200 read before the
// failure is kept in the model.
TEST(SoilSectionTest, MissingConstantKeepsWhatWasRead) {
  const Outcome run = RunSoil(Deck(kPileTwoLayers, "SOIL\nCONS\n1, 150.0, 18.0, 0.3, 0.05\n2, 200.0\n" +
                                                   std::string(kBelow)));
  const SoilProfile& soil = run.model->soil;
  EXPECT_EQ(run.model->run.fatalInputError, 1);
  EXPECT_EQ(soil.layerVs[0], 150.0);
  EXPECT_EQ(soil.layerVs[1], 200.0);
  EXPECT_EQ(Count(run.files.report, "SOIL CONSTANTS"), 1);  // the error message only
  // BELO is still read after the failed constants.
  EXPECT_EQ(soil.belowVs, 300.0);
}

// The preset 111 survives, because a BELO row one number short stores none of its values. Compare
// the partially read constants in the test above.
TEST(SoilSectionTest, MissingBelowNumberStoresNoneOfThem) {
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  model->soil.belowVs = 111.0;
  RunDeckIn(context, dir.path(), *model,
            Deck(kPileTwoLayers,
                 "SOIL\nCONS\n1, 150.0, 18.0, 0.3, 0.05\n2, 200.0, 19.0, 0.35, 0.04\nBELO\n300, 20, 0.3\n"));
  EXPECT_EQ(model->soil.belowVs, 111.0);
  EXPECT_EQ(model->run.fatalInputError, 1);
}

// Each count outside its table's range is refused before any layer row is read. Filling layerVs
// with -1 first would expose a row read into layer 1.
TEST(SoilSectionTest, LayerCountsBeyondTheTablesAreRefused) {
  struct Case {
    const char* name;
    std::string deck;
    double presetLayerCount;
    const char* message;
  };
  // 7 is the length of "LAYE\n2\n". Both lambdas edit a copy of the shared pile deck.
  const std::string pileThirtyOne = [] {
    std::string deck(kPileTwoLayers);
    deck.replace(deck.find("LAYE\n2\n"), 7, "LAYE\n31\n");
    return deck;
  }();
  const std::string pileNoLayers = [] {
    std::string deck(kPileTwoLayers);
    deck.replace(deck.find("LAYE\n2\n"), 7, "LAYE\n0\n");
    return deck;
  }();
  // The ranges checked here are 0 to 30 side layers, 0 to the declared layer count for adjacent
  // layers (3 in this deck, so 31 is also over), and 1 to 30 pile layers.
  const Case cases[] = {
      {"half-space, 31 side layers", Deck(kHalfSpace, "SOIL\nCONS\n31\n"), 0.0,
       " ERROR - NUMBER OF SIDE LAYERS MUST BE FROM 0 TO 30"},
      {"half-space, -2 side layers", Deck(kHalfSpace, "SOIL\nCONS\n-2\n"), 0.0,
       " ERROR - NUMBER OF SIDE LAYERS MUST BE FROM 0 TO 30"},
      {"multilayer, more adjacent layers than layers", Deck(kMultilayerThree, "SOIL\nCONS\n4\n"), 0.0,
       " ERROR - NUMBER OF ADJACENT LAYERS MUST BE FROM 0 TO THE NUMBER OF LAYERS"},
      {"multilayer, 31 adjacent layers", Deck(kMultilayerThree, "SOIL\nCONS\n31\n"), 0.0,
       " ERROR - NUMBER OF ADJACENT LAYERS MUST BE FROM 0 TO THE NUMBER OF LAYERS"},
      {"multilayer, -1 adjacent layers", Deck(kMultilayerThree, "SOIL\nCONS\n-1\n"), 0.0,
       " ERROR - NUMBER OF ADJACENT LAYERS MUST BE FROM 0 TO THE NUMBER OF LAYERS"},
      // LAYE 31 is refused by the foundation section and the layer count of an
      // earlier run (40) is left in the model.
      {"pile, layer count left at 40", Deck(pileThirtyOne, "SOIL\nCONS\n1, 150.0, 18.0, 0.3, 0.05\n"), 40.0,
       " ERROR - NUMBER OF SOIL LAYERS MUST BE FROM 1 TO 30"},
      {"pile, no layers", Deck(pileNoLayers, "SOIL\nCONS\n1, 150.0, 18.0, 0.3, 0.05\n"), 0.0,
       " ERROR - NUMBER OF SOIL LAYERS MUST BE FROM 1 TO 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto model = std::make_unique<AnalysisModel>();
    RunContext context;
    // The preset only matters for the LAYE 31 case, where the refused count leaves the earlier 40
    // in place.
    model->soil.layerCount = c.presetLayerCount;
    model->soil.layerVs.fill(-1.0);
    const RunFiles files = RunDeckIn(context, dir.path(), *model, c.deck);
    EXPECT_TRUE(HasLine(files.report, c.message)) << files.report;
    EXPECT_EQ(model->run.fatalInputError, 1);
    // Nothing of the layer table was read.
    EXPECT_EQ(model->soil.layerVs[0], -1.0);
  }
}

}  // namespace
}  // namespace trema::testing
