// The pile forces file named by pileForces=FILE: written only when named,
// changes nothing else of the run, replaces a link rather than writing
// through it, reports a file it cannot write, and gives the same forces on
// the literal path (explicit inverses) as on the production path.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "analysis/results_file.h"
#include "engine/run_engine.h"
#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

std::string WithoutClock(const std::string& report) {
  std::string out;
  for (const std::string& line : testing::Lines(report)) {
    if (line.find("Date:") == std::string::npos) out += line + "\n";
  }
  return out;
}

struct RunOutput {
  std::string report;
  std::string plot;
  std::string progress;
};

RunOutput RunHere(std::string_view deck, std::string_view extraRecords, bool literal = false) {
  WriteFile("names.dat", testing::StandardNamesFile() + std::string(extraRecords));
  WriteFile("deck.dat", deck);
  auto model = std::make_unique<AnalysisModel>();
  model->execution.referencePath = literal;
  RunContext context;
  RunEngine(context, *model);
  return {ReadFile("report.out"), ReadFile("plot.dat"), ReadFile("progress.txt")};
}

TEST(PileForcesFile, WrittenOnlyWhenNamedAndChangesNothingElse) {
  for (const char* example : {"pile_group_interaction.dat", "battered_pile_group.dat", "compressor_halfspace.dat"}) {
    SCOPED_TRACE(example);
    testing::TempDir dir;
    testing::ScopedCwd cwd(dir.path());
    const std::string deck = testing::ExampleDeck(example);
    const RunOutput plain = RunHere(deck, "");
    EXPECT_FALSE(fs::exists("piles.json"));
    const RunOutput named = RunHere(deck, "pileForces=piles.json\n");
    ASSERT_TRUE(fs::is_regular_file("piles.json"));
    EXPECT_EQ(WithoutClock(named.report), WithoutClock(plain.report));
    EXPECT_EQ(named.plot, plain.plot);
    EXPECT_EQ(named.progress, plain.progress);
    const nlohmann::json doc = nlohmann::json::parse(ReadFile("piles.json"));
    const bool group = std::string(example) != "compressor_halfspace.dat";
    EXPECT_EQ(doc.at("pileGroup").get<bool>(), group);
    EXPECT_EQ(doc.at("complete").get<bool>(), group);
    if (group) {
      const std::size_t piles = doc.at("piles").size();
      EXPECT_GT(piles, 1u);
      ASSERT_FALSE(doc.at("frequencies").empty());
      for (const auto& f : doc.at("frequencies")) EXPECT_EQ(f.at("forces").size(), piles);
    } else {
      EXPECT_TRUE(doc.at("piles").empty());
      EXPECT_TRUE(doc.at("frequencies").empty());
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(".")) files += entry.path().filename().string().starts_with("piles.json");
    EXPECT_EQ(files, 1);
  }
}

TEST(PileForcesFile, ReplacesALinkAndReportsAFileItCannotWrite) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  const std::string deck = testing::ExampleDeck("pile_group_interaction.dat");
  WriteFile("precious.txt", "keep me\n");
  fs::create_symlink("precious.txt", "piles.json");
  RunHere(deck, "pileForces=piles.json\n");
  EXPECT_EQ(ReadFile("precious.txt"), "keep me\n");
  EXPECT_FALSE(fs::is_symlink("piles.json"));
  fs::remove("piles.json");
  fs::create_directory("piles.json");
  const RunOutput run = RunHere(deck, "pileForces=piles.json\n");
  EXPECT_TRUE(testing::HasLine(run.report, " *** CANNOT WRITE PILE FORCES FILE: piles.json (cannot replace it) ***"));
  EXPECT_NE(run.progress.find("COMPUTATIONS COMPLETED"), std::string::npos);
  RunHere(deck, "pileForces=missing/piles.json\n");
  EXPECT_TRUE(testing::HasLine(ReadFile("report.out"),
                               " *** CANNOT WRITE PILE FORCES FILE: missing/piles.json (cannot create a file in its folder) ***"));
}

// A pile forces file that names the deck, another run file or the results
// file would replace it at the end of the run: the run is refused with the
// two roles named (in the report when the report is not the file at stake)
// and the files are left as they were.
TEST(PileForcesFile, NameOfAnotherRunFileIsRefused) {
  struct Case {
    const char* name;
    const char* other;  // the role named in the report, or null: the report is the clash
  };
  const Case cases[] = {{"deck.dat", "INPUT"}, {"./deck.dat", "INPUT"}, {"report.out", nullptr},
                        {"results.json", "RESULTS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::ScopedCwd cwd(dir.path());
    const std::string deck = testing::ExampleDeck("pile_group_interaction.dat");
    WriteFile("results.json", "keep\n");
    const RunOutput run = RunHere(deck, std::string("results=results.json\npileForces=") + c.name + "\n");
    EXPECT_EQ(ReadFile("deck.dat"), deck);
    if (c.other != nullptr) {
      EXPECT_NE(run.report.find(std::string("PILE FORCES FILE IS THE SAME FILE AS THE ") + c.other), std::string::npos)
          << run.report;
    }
    EXPECT_EQ(run.report.find("FREQUENCY  -"), std::string::npos);
  }
}

// The literal path inverts the flexibility matrices explicitly; the
// production path factorises them: the same forces to rounding.
TEST(PileForcesFile, LiteralAndProductionPathsGiveTheSameForces) {
  for (const char* example : {"pile_group_interaction.dat", "battered_pile_group.dat"}) {
    for (const bool pinned : {false, true}) {
      SCOPED_TRACE(std::string(example) + (pinned ? ", pinned" : ", fixed"));
      testing::TempDir dir;
      testing::ScopedCwd cwd(dir.path());
      std::string deck = testing::ExampleDeck(example);
      if (pinned) deck.replace(deck.find("\nFIXE\n"), 6, "\nPINN\n");
      RunHere(deck, "pileForces=production.json\n");
      RunHere(deck, "pileForces=literal.json\n", true);
      const nlohmann::json a = nlohmann::json::parse(ReadFile("production.json"));
      const nlohmann::json b = nlohmann::json::parse(ReadFile("literal.json"));
      ASSERT_EQ(a.at("frequencies").size(), b.at("frequencies").size());
      for (std::size_t n = 0; n < a.at("frequencies").size(); ++n) {
        const auto& fa = a["frequencies"][n]["forces"];
        const auto& fb = b["frequencies"][n]["forces"];
        ASSERT_EQ(fa.size(), fb.size());
        double largest = 0.0;
        double difference = 0.0;
        for (std::size_t i = 0; i < fa.size(); ++i) {
          for (std::size_t r = 0; r < 6; ++r) {
            for (std::size_t c = 0; c < 6; ++c) {
              const std::complex<double> x(fa[i][r][c][0].get<double>(), fa[i][r][c][1].get<double>());
              const std::complex<double> y(fb[i][r][c][0].get<double>(), fb[i][r][c][1].get<double>());
              largest = std::max(largest, std::abs(x));
              difference = std::max(difference, std::abs(x - y));
            }
          }
        }
        EXPECT_GT(largest, 0.0);
        EXPECT_LE(difference, 1e-9 * largest) << "frequency " << n;
      }
    }
  }
}

}  // namespace
}  // namespace trema
