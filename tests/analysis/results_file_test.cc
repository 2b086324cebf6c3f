// The results file named by results=FILE: written only when named, changes
// nothing else of the run, says "none" when nothing was analysed, replaces a
// link rather than writing through it, and reports a file it cannot write.
#include "analysis/results_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>

#include "engine/run_engine.h"
#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

// The report without its line of the date and time of the run.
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

RunOutput RunHere(std::string_view deck, std::string_view extraRecords) {
  WriteFile("names.dat", testing::StandardNamesFile() + std::string(extraRecords));
  WriteFile("deck.dat", deck);
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  RunEngine(context, *model);
  return {ReadFile("report.out"), ReadFile("plot.dat"), ReadFile("progress.txt")};
}

TEST(ResultsFile, WrittenOnlyWhenNamedAndChangesNothingElse) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  const std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  const RunOutput plain = RunHere(deck, "");
  EXPECT_FALSE(fs::exists("results.json"));
  const RunOutput named = RunHere(deck, "results=results.json\n");
  ASSERT_TRUE(fs::is_regular_file("results.json"));
  EXPECT_EQ(WithoutClock(named.report), WithoutClock(plain.report));
  EXPECT_EQ(named.plot, plain.plot);
  EXPECT_EQ(named.progress, plain.progress);
  const std::string text = ReadFile("results.json");
  EXPECT_NE(text.find("\"loadType\": \"harmonic\""), std::string::npos);
  EXPECT_NE(text.find("\"complete\": true"), std::string::npos);
  // No file of the temporary kind is left beside it.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(".")) files += entry.path().filename().string().starts_with("results.json");
  EXPECT_EQ(files, 1);
}

TEST(ResultsFile, RunThatAnalysesNothingSaysNone) {
  for (const char* deck : {"STOP\n", "TITL\nNO DATA\nRUN\n"}) {
    SCOPED_TRACE(deck);
    testing::TempDir dir;
    testing::ScopedCwd cwd(dir.path());
    RunHere(deck, "results=out/../results.json\n");
    // A folder that does not exist cannot hold the file: reported below.
    const std::string report = ReadFile("report.out");
    EXPECT_NE(report.find("CANNOT WRITE RESULTS FILE: out/../results.json"), std::string::npos);
    RunHere(deck, "results=results.json\n");
    const std::string text = ReadFile("results.json");
    EXPECT_NE(text.find("\"loadType\": \"none\""), std::string::npos);
    EXPECT_NE(text.find("\"frequencies\": []"), std::string::npos);
    EXPECT_NE(text.find("\"complete\": false"), std::string::npos);
  }
}

TEST(ResultsFile, ReplacesALinkInsteadOfWritingThroughIt) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  WriteFile("precious.txt", "keep me\n");
  fs::create_symlink("precious.txt", "results.json");
  RunHere(testing::ExampleDeck("compressor_halfspace.dat"), "results=results.json\n");
  EXPECT_EQ(ReadFile("precious.txt"), "keep me\n");
  EXPECT_FALSE(fs::is_symlink("results.json"));
  EXPECT_NE(ReadFile("results.json").find("\"schemaVersion\": 1"), std::string::npos);
}

TEST(ResultsFile, FolderInTheWayIsReportedAndTheRunStillCompletes) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  fs::create_directory("results.json");
  const RunOutput run = RunHere(testing::ExampleDeck("compressor_halfspace.dat"), "results=results.json\n");
  EXPECT_TRUE(testing::HasLine(run.report, " *** CANNOT WRITE RESULTS FILE: results.json (cannot replace it) ***"));
  EXPECT_NE(run.progress.find("COMPUTATIONS COMPLETED"), std::string::npos);
  EXPECT_TRUE(fs::is_directory("results.json"));
  int files = 0;
  for (const auto& entry : fs::directory_iterator(".")) files += entry.path().filename().string().starts_with("results.json");
  EXPECT_EQ(files, 1);  // the temporary file is removed
}

// The analysis stops at the first response that is not a finite number; the
// file keeps the frequencies before it and says the run is not complete.
TEST(ResultsFile, StopsBeforeTheFirstResponseThatIsNotFinite) {
  AnalysisModel model;
  RunContext context;
  model.run.extensions.resultsFileName = "x";
  model.load.loadType = kHarmonicLoad;
  StartResultsRecord(context, model);
  ImpedanceMatrix k;
  k(kZ, kZ) = Complex(1e6, 1e4);
  const std::array<Complex, 6> load{Complex(1.0, 0.0)};
  std::array<Complex, 6> response{Complex(1e-6, -1e-7)};
  RecordStiffness(context, 1, 10.0, k);
  RecordHarmonicResponse(context, 1, load, response);
  response[2] = Complex(std::numeric_limits<double>::infinity(), 0.0);
  RecordStiffness(context, 2, 20.0, k);
  RecordHarmonicResponse(context, 2, load, response);
  const std::string text = ResultsText(context, model);
  EXPECT_EQ(testing::Count(text, "\"omega\""), 1);
  EXPECT_EQ(testing::Count(text, "null"), 0);
  EXPECT_EQ(testing::Count(text, "inf"), 0);
  EXPECT_NE(text.find("\"complete\": false"), std::string::npos);
}

TEST(ResultsFile, NumbersReadBackToTheSameDoubles) {
  AnalysisModel model;
  RunContext context;
  model.run.extensions.resultsFileName = "x";
  model.load.loadType = kHarmonicLoad;
  StartResultsRecord(context, model);
  ImpedanceMatrix k;
  k(kX, kX) = Complex(0.1, 1.0 / 3.0);
  k(kRz, kY) = Complex(-1e-300, 5e307);
  RecordStiffness(context, 1, 2.0 / 3.0, k);
  const std::string text = ResultsText(context, model);
  EXPECT_NE(text.find("[0.10000000000000001, 0.33333333333333331]"), std::string::npos);
  EXPECT_NE(text.find("[-1e-300, 5.0000000000000001e+307]"), std::string::npos);
  EXPECT_NE(text.find("\"omega\": 0.66666666666666663"), std::string::npos);
}

}  // namespace
}  // namespace trema
