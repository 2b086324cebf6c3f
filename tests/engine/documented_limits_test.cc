// The decks of docs/limits show where the model departs from rigorous
// solutions (docs/model-limits.md). Every one of them must run to the end,
// and each must still show what the page says it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;

const fs::path kDecks = fs::path(TREMA_EXAMPLES).parent_path() / "docs" / "limits";

// One frequency of the plot data: omega, then KXX, KYY, KZZ, KPPX, KPPY, KZT,
// K(2,4), K(5,1) and the damping constants in the same order.
struct Step {
  double omega = 0.0;
  std::vector<double> k;  // 1-based as printed: k[1] = KXX ... k[8]
  std::vector<double> c;
};

std::vector<double> Numbers(const std::string& line) {
  std::vector<double> v;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::size_t used = 0;
    try {
      v.push_back(std::stod(line.substr(pos), &used));
    } catch (...) {
      break;
    }
    pos += used;
  }
  return v;
}

std::vector<Step> Steps(const std::string& plot) {
  const std::vector<std::string> lines = testing::Lines(plot);
  std::vector<Step> steps;
  if (lines.empty()) return steps;
  const int n = std::stoi(lines[0]);
  for (int i = 0; i < n; ++i) {
    const auto row = static_cast<std::size_t>(1 + 2 * i);
    if (row + 1 >= lines.size()) break;
    Step s;
    s.k = Numbers(lines[row]);
    s.c = Numbers(lines[row + 1]);
    if (s.k.size() != 9 || s.c.size() != 9) break;
    s.omega = s.k[0];
    steps.push_back(s);
  }
  return steps;
}

struct DeckRun {
  testing::RunFiles files;
  std::vector<Step> steps;
};

DeckRun RunDocumentedDeck(const std::string& name) {
  testing::TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  DeckRun run;
  RunContext context;
  run.files = testing::RunDeckIn(context, dir.path(), *model, testing::ReadFile(kDecks / (name + ".dat")));
  run.steps = Steps(run.files.plot);
  return run;
}

const Step& At(const DeckRun& run, double omega) {
  for (const Step& s : run.steps) {
    if (std::fabs(s.omega - omega) < 1e-6) return s;
  }
  ADD_FAILURE() << "no frequency " << omega;
  static const Step kNone{0.0, std::vector<double>(9, 0.0), std::vector<double>(9, 0.0)};
  return kNone;
}

TEST(DocumentedLimits, EveryDeckRunsToTheEnd) {
  int decks = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kDecks)) {
    if (entry.path().extension() != ".dat") continue;
    ++decks;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const DeckRun run = RunDocumentedDeck(name);
    EXPECT_NE(run.files.progress.find("** COMPUTATIONS COMPLETED **"), std::string::npos) << run.files.progress;
    EXPECT_EQ(run.files.report.find("FATAL"), std::string::npos) << run.files.report;
    EXPECT_EQ(run.files.report.find("NaN"), std::string::npos);
    EXPECT_FALSE(run.steps.empty());
  }
  EXPECT_GT(decks, 0) << "no decks in " << kDecks;
}

TEST(DocumentedLimits, EmbeddedRockingFallsShortOfTheRigorousFactor) {
  const double surface = RunDocumentedDeck("surface_rocking").steps.at(0).k[5];
  const double embedded = RunDocumentedDeck("embedded_rocking_side_layer").steps.at(0).k[5];
  // A rigorous embedment factor for E/R = 1 is about 3.
  const double factor = embedded / surface;
  EXPECT_GT(factor, 1.5);
  EXPECT_LT(factor, 2.4);
}

TEST(DocumentedLimits, InteractionFactorsSwitchAtTenRadiansPerSecond) {
  const DeckRun run = RunDocumentedDeck("interaction_switch_10rads");
  EXPECT_GT(At(run, 10.5).c[3] / At(run, 10.0).c[3], 1.5);
  EXPECT_LT(At(run, 10.5).c[4] / At(run, 10.0).c[4], 0.2);
  // Below the switch the damping changes smoothly.
  EXPECT_NEAR(At(run, 10.0).c[3] / At(run, 9.5).c[3], 1.0, 0.05);
}

TEST(DocumentedLimits, StratumDampingJumpsAtTheStratumFrequencies) {
  const DeckRun run = RunDocumentedDeck("stratum_cutoff_jump");
  EXPECT_GT(At(run, 30.0).c[1] / At(run, 27.5).c[1], 2.0);
  EXPECT_GT(At(run, 62.5).c[3] / At(run, 60.0).c[3], 2.0);
}

TEST(DocumentedLimits, EndBearingDampingDependsOnTheLayerSplit) {
  const DeckRun one = RunDocumentedDeck("end_bearing_one_layer");
  const DeckRun four = RunDocumentedDeck("end_bearing_four_layers");
  EXPECT_GT(At(four, 8.0).c[5] / At(one, 8.0).c[5], 1.1);
  // The stiffness does not depend on the split.
  EXPECT_NEAR(At(four, 8.0).k[1] / At(one, 8.0).k[1], 1.0, 1e-3);
}

TEST(DocumentedLimits, UniformSoilColumnIsSofterThanTheHalfSpace) {
  const DeckRun column = RunDocumentedDeck("multilayer_uniform_column");
  const DeckRun disc = RunDocumentedDeck("surface_disc_same_soil");
  EXPECT_LT(At(column, 20.0).k[1] / At(disc, 20.0).k[1], 0.8);
  EXPECT_LT(At(column, 20.0).k[3] / At(disc, 20.0).k[3], 0.8);
}

TEST(DocumentedLimits, SuperposedInteractionGivesNegativeGroupDamping) {
  const DeckRun run = RunDocumentedDeck("negative_group_damping");
  const bool negative = std::any_of(run.steps.begin(), run.steps.end(), [](const Step& s) { return s.c[3] < 0.0; });
  EXPECT_TRUE(negative);
}

TEST(DocumentedLimits, RotatedLayoutChangesTheGroupImpedance) {
  const DeckRun along = RunDocumentedDeck("rotated_group_along_x");
  const DeckRun diagonal = RunDocumentedDeck("rotated_group_diagonal");
  const Step& a = At(along, 20.0);
  const Step& d = At(diagonal, 20.0);
  EXPECT_GT(std::fabs(a.k[2] - a.k[1]) / a.k[1], 0.05);
  EXPECT_EQ(d.k[1], d.k[2]);
  // The rocking damping of the turned layout is far from either of the
  // layout along x.
  EXPECT_LT(d.c[4], 0.5 * std::min(a.c[4], a.c[5]));
}

TEST(DocumentedLimits, PileVerticalDampingIsContinuousAtLowFrequency) {
  const DeckRun run = RunDocumentedDeck("floating_pile_vertical_damping");
  EXPECT_NEAR(At(run, 20.0).c[3] / At(run, 20.5).c[3], 1.0, 0.05);
  EXPECT_NEAR(At(run, 19.5).c[3] / At(run, 20.5).c[3], 1.0, 0.05);
}

TEST(DocumentedLimits, LargeOffsetOfTheCentreOfGravityLeavesDampingIndefinite) {
  const DeckRun run = RunDocumentedDeck("centre_of_gravity_offset");
  for (const Step& s : run.steps) {
    SCOPED_TRACE(s.omega);
    // CXX and CZT are reduced by 0.7, the coupling of x with the twist
    // (offset 4 times the unreduced CXX) is not.
    const double coupling = 4.0 * s.c[1] / 0.699999988079071;
    EXPECT_LT(s.c[1] * s.c[6], coupling * coupling);
  }
}

}  // namespace
}  // namespace trema
