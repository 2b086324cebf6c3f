// Whole reports, plot data files and results files (names.dat record
// results=) of the example decks, compared line by line with reviewed copies
// in tests/golden/. Every line of the report and plot data is fixed by the
// record layouts; the two lines that depend on the run (its date and time, its
// folder) are left out. The results file holds no run-dependent line. The examples whose group flexibility is
// solved by the dense kernel are not here: its fast path depends on the
// processor and may move a last printed digit.
//
// After a deliberate change of the output, regenerate with
//   TREMA_UPDATE_GOLDEN=1 ctest -R GoldenReports
// and review every line of the diff before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/run_engine.h"
#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(TREMA_TEST_DECKS).parent_path() / "golden";

std::string Normalised(const std::string& report) {
  std::string out;
  for (const std::string& line : testing::Lines(report)) {
    if (line.find("Date:") != std::string::npos && line.find("Time:") != std::string::npos) continue;
    if (line.find("Path to file locations") != std::string::npos) continue;
    out += line + "\n";
  }
  return out;
}

void ExpectSameLines(const std::string& expected, const std::string& actual, const std::string& what) {
  const std::vector<std::string> e = testing::Lines(expected);
  const std::vector<std::string> a = testing::Lines(actual);
  for (std::size_t i = 0; i < std::min(e.size(), a.size()); ++i) {
    if (e[i] != a[i]) {
      ADD_FAILURE() << what << " line " << i + 1 << "\n expected: " << e[i] << "\n   actual: " << a[i];
      return;
    }
  }
  EXPECT_EQ(e.size(), a.size()) << what << ": line counts differ";
}

class GoldenReports : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenReports, MatchReviewedOutput) {
  const std::string name = GetParam();
  testing::TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  std::string report;
  std::string plot;
  std::string results;
  {
    testing::ScopedCwd cwd(dir.path());
    testing::WriteFile("names.dat", testing::StandardNamesFile() + "results=results.json\n");
    testing::WriteFile("deck.dat", testing::ExampleDeck(name + ".dat"));
    RunEngine(context, *model);
    report = Normalised(testing::ReadFile("report.out"));
    plot = testing::ReadFile("plot.dat");
    results = testing::ReadFile("results.json");
  }
  const char* update = std::getenv("TREMA_UPDATE_GOLDEN");
  if (update != nullptr && update[0] == '1') {
    testing::WriteFile(kGolden / (name + ".report"), report);
    testing::WriteFile(kGolden / (name + ".plot"), plot);
    testing::WriteFile(kGolden / (name + ".results"), results);
    GTEST_SKIP() << "golden files of " << name << " regenerated";
  }
  ASSERT_TRUE(fs::exists(kGolden / (name + ".report"))) << "no golden report for " << name;
  ExpectSameLines(testing::ReadFile(kGolden / (name + ".report")), report, name + " report");
  ExpectSameLines(testing::ReadFile(kGolden / (name + ".plot")), plot, name + " plot data");
  ASSERT_TRUE(fs::exists(kGolden / (name + ".results"))) << "no golden results file for " << name;
  // Compared whole as well: the line comparison does not see a missing final newline.
  ExpectSameLines(testing::ReadFile(kGolden / (name + ".results")), results, name + " results file");
  EXPECT_EQ(testing::ReadFile(kGolden / (name + ".results")), results) << name << " results file";
}

INSTANTIATE_TEST_SUITE_P(Examples, GoldenReports,
                         ::testing::Values("compressor_halfspace", "turbine_rectangular", "press_stratum",
                                           "embedded_footing", "single_pile", "multilayer_block",
                                           "pile_parabolic_weakened", "transient_impact", "random_crusher",
                                           "embedded_pile_cap", "eccentric_fan_footing"));

}  // namespace
}  // namespace trema
