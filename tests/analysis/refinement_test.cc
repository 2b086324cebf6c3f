// Frequencies asked besides the deck's sweep (names.dat records frequencies=
// and frequenciesFile=): computed exactly as sweep frequencies, published only
// in the results file's refinement block, and leaving the report, the plot
// data, the progress file and the sweep of the results file as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "analysis/results_file.h"
#include "engine/run_engine.h"
#include "engine_call/engine_results.h"
#include "support/test_support.h"

namespace trema {
namespace {

using testing::ReadFile;
using testing::WriteFile;

std::string WithoutClock(const std::string& report) {
  std::string out;
  for (const std::string& line : testing::Lines(report)) {
    if (line.find("Date:") == std::string::npos) out += line + "\n";
  }
  return out;
}

struct EngineRun {
  std::string report;
  std::string plot;
  std::string progress;
  results::EngineResults results;
};

EngineRun RunHere(const std::string& deck, const std::string& records) {
  WriteFile("names.dat", testing::StandardNamesFile() + "results=results.json\n" + records);
  WriteFile("deck.dat", deck);
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  RunEngine(context, *model);
  std::string error;
  std::optional<results::EngineResults> r = results::ParseEngineResults(ReadFile("results.json"), error);
  EXPECT_TRUE(r.has_value()) << error;
  return {ReadFile("report.out"), ReadFile("plot.dat"), ReadFile("progress.txt"), r.value_or(results::EngineResults{})};
}

std::string Digits(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// The deck with its sweep line replaced.
std::string WithSweep(std::string deck, const std::string& sweep, const std::string& replacement) {
  const std::size_t at = deck.find(sweep);
  EXPECT_NE(at, std::string::npos) << sweep;
  if (at != std::string::npos) deck.replace(at, sweep.size(), replacement);
  return deck;
}

struct DeckCase {
  const char* example;
  const char* sweep;  // the deck's sweep line; "" for transient and random loads
  bool harmonic;
};

const DeckCase kDecks[] = {
    {"compressor_halfspace.dat", "150.0, 10.0, 10.0", true},      // half-space
    {"embedded_pile_cap.dat", "400.0, 10.0, 10.0", true},         // piles, side layers, quadratic load
    {"press_stratum.dat", "120.0, 5.0, 5.0", true},               // stratum
    {"pile_group_interaction.dat", "150.0, 10.0, 10.0", true},    // group with interaction
    {"random_crusher.dat", "", false},
    {"transient_impact.dat", "", false},
};

// A sweep frequency asked again gives the very numbers of the sweep, and the
// deck's own outputs stay byte for byte as they were.
TEST(Refinement, SweepFrequencyAskedAgainGivesTheSweepsValuesAndChangesNothingElse) {
  for (const DeckCase& c : kDecks) {
    SCOPED_TRACE(c.example);
    testing::TempDir dir;
    testing::ScopedCwd cwd(dir.path());
    const std::string deck = testing::ExampleDeck(c.example);
    const EngineRun plain = RunHere(deck, "");
    ASSERT_GE(plain.results.omega.size(), 3u);
    EXPECT_TRUE(plain.results.refinement.empty());
    const double sweepOmega = plain.results.omega[2];
    const EngineRun refined = RunHere(deck, "frequencies=" + Digits(sweepOmega) + ", 777.5\n");
    EXPECT_EQ(WithoutClock(refined.report), WithoutClock(plain.report));
    EXPECT_EQ(refined.plot, plain.plot);
    EXPECT_EQ(refined.progress, plain.progress);
    EXPECT_EQ(refined.results.omega, plain.results.omega);
    ASSERT_EQ(refined.results.stiffness.size(), plain.results.stiffness.size());
    for (std::size_t n = 0; n < plain.results.stiffness.size(); ++n) {
      EXPECT_EQ(refined.results.stiffness[n], plain.results.stiffness[n]);
    }
    EXPECT_EQ(refined.results.harmonic.response, plain.results.harmonic.response);

    ASSERT_EQ(refined.results.refinement.size(), 2u);
    const results::RefinementFrequency& again = refined.results.refinement[0];
    EXPECT_EQ(again.omega, sweepOmega);
    EXPECT_EQ(again.status, "ok");
    ASSERT_TRUE(again.stiffness.has_value());
    EXPECT_EQ(*again.stiffness, plain.results.stiffness[2]);
    EXPECT_EQ(again.response.has_value(), c.harmonic);
    if (c.harmonic) {
      EXPECT_EQ(*again.response, plain.results.harmonic.response[2]);
      EXPECT_EQ(*again.appliedLoad, plain.results.harmonic.appliedLoad[2]);
    }
    EXPECT_EQ(refined.results.refinement[1].omega, 777.5);
    EXPECT_TRUE(refined.results.refinement[1].stiffness.has_value());
  }
}

// A frequency outside the sweep equals what a deck whose sweep holds that
// frequency computes there.
TEST(Refinement, FrequencyOutsideTheSweepEqualsASweepMovedOntoIt) {
  for (const DeckCase& c : kDecks) {
    if (!c.harmonic) continue;
    SCOPED_TRACE(c.example);
    testing::TempDir dir;
    testing::ScopedCwd cwd(dir.path());
    const std::string deck = testing::ExampleDeck(c.example);
    for (const double omega : {2.5, 1234.5}) {
      SCOPED_TRACE(omega);
      const EngineRun refined = RunHere(deck, "frequencies=" + Digits(omega) + "\n");
      const EngineRun moved = RunHere(WithSweep(deck, c.sweep, Digits(omega) + ", " + Digits(omega) + ", 1.0"), "");
      ASSERT_EQ(moved.results.omega.size(), 1u);
      ASSERT_EQ(moved.results.omega[0], omega);
      ASSERT_EQ(refined.results.refinement.size(), 1u);
      const results::RefinementFrequency& f = refined.results.refinement[0];
      ASSERT_TRUE(f.stiffness && f.response);
      EXPECT_EQ(*f.stiffness, moved.results.stiffness[0]);
      EXPECT_EQ(*f.response, moved.results.harmonic.response[0]);
      EXPECT_NEAR(f.hz, omega / (2.0 * M_PI), 1e-12 * omega);
    }
  }
}

// Labels from a file come back with their frequencies, in the order asked,
// after those of the list; the sweep may have any number of frequencies up to
// its own limit besides them.
TEST(Refinement, LabelsFromAFileComeBackInTheOrderAsked) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  WriteFile("extra.txt", "# why each frequency is asked\n\n 52.25  peak Z\n31.4159\trunning speed 300 rpm\n60\n");
  std::string deck = WithSweep(testing::ExampleDeck("compressor_halfspace.dat"), "150.0, 10.0, 10.0",
                               "509.0, 10.0, 1.0");
  const EngineRun run = RunHere(deck, "frequencies=200\nfrequenciesFile=extra.txt\n");
  EXPECT_EQ(run.results.omega.size(), 500u);
  ASSERT_EQ(run.results.refinement.size(), 4u);
  const char* labels[] = {"", "peak Z", "running speed 300 rpm", ""};
  const double omegas[] = {200.0, 52.25, 31.4159, 60.0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(run.results.refinement[i].label, labels[i]);
    EXPECT_EQ(run.results.refinement[i].omega, omegas[i]);
  }
  // 60 rad/s is a sweep frequency of this deck.
  EXPECT_EQ(*run.results.refinement[3].response, run.results.harmonic.response[50]);
}

// Without a results file nothing is computed or written for them; a sweep
// that stops early leaves them uncomputed.
TEST(Refinement, NothingWithoutResultsFileAndNothingAfterAFailedSweep) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  WriteFile("names.dat", testing::StandardNamesFile() + "frequencies=30\n");
  WriteFile("deck.dat", testing::ExampleDeck("compressor_halfspace.dat"));
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  RunEngine(context, *model);
  EXPECT_TRUE(context.results.refinement.empty());
  EXPECT_NE(ReadFile("progress.txt").find("COMPUTATIONS COMPLETED"), std::string::npos);

  // A half-space without shear wave velocity stops at its first frequency.
  const std::string deck = WithSweep(testing::ExampleDeck("compressor_halfspace.dat"), "180.0, 18.5, 0.33, 0.05",
                                     "0.0, 18.5, 0.33, 0.05");
  const EngineRun stopped = RunHere(deck, "frequencies=30\n");
  EXPECT_TRUE(stopped.results.refinement.empty());
  EXPECT_NE(ReadFile("results.json").find("\"refinement\": {\"computed\": false"), std::string::npos);
}

}  // namespace
}  // namespace trema
