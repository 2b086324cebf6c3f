// Load data that the response methods cannot use as given end in a clear
// message or a defined value, never in NaN tables.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace trema {
namespace {

using testing::Count;
using testing::RunDeck;

const char* const kFooting =
    "GRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n100.0, 200.0, 200.0, 300.0, 0.0, 0.0, 0.0\nCONS\n0.0, 0.0, 1.0\n"
    "SOIL\nCONS\n0\nBELO\n200.0, 18.0, 0.3, 0.05\n";

void ExpectNoNaN(const testing::RunFiles& run) {
  EXPECT_EQ(Count(run.report, "NaN"), 0) << run.report;
  EXPECT_EQ(Count(run.plot, "NaN"), 0) << run.plot;
  EXPECT_EQ(Count(run.report, "Inf"), 0) << run.report;
}

TEST(DegenerateLoads, TransientWithoutPositiveTimeStepIsRefused) {
  for (const char* step : {"0.0", "-0.01"}) {
    SCOPED_TRACE(step);
    const std::string deck = std::string(kFooting) + "LOAD\nTRAN\nCONS\n4, " + step + ", 1\n3\n1.0, 0.0, 0.0, 0.0\nRUN\n";
    const testing::RunFiles run = RunDeck(deck);
    EXPECT_NE(run.report.find("TIME INTERVAL BETWEEN POINTS"), std::string::npos) << run.report;
    EXPECT_EQ(run.report.find("FOOTING RESPONSE AMPLITUDES"), std::string::npos);
    EXPECT_NE(run.progress.find("** COMPUTATIONS COMPLETED **"), std::string::npos);
    ExpectNoNaN(run);
  }
}

TEST(DegenerateLoads, RandomLoadWithOnePointUsesThatPointOnly) {
  const std::string deck =
      std::string(kFooting) + "LOAD\nRAND\nCONS\n60.0, 20.0, 1, 100.0, 1\n1, 1\n5.0\nRUN\n";
  const testing::RunFiles run = RunDeck(deck);
  // One frequency, so one row per curve block after the count record.
  const std::vector<std::string> plot = testing::Lines(run.plot);
  ASSERT_EQ(plot.size(), 3u) << run.plot;
  EXPECT_EQ(std::stoi(plot[0]), 1);
  ExpectNoNaN(run);
}

TEST(DegenerateLoads, CrossSpectraLargerThanAutoSpectraGiveNoteNotNaN) {
  // A cross spectrum far above the auto spectra is no real process: a
  // response spectrum turns negative.
  std::string deck = std::string(kFooting) + "LOAD\nRAND\nCONS\n60.0, 20.0, 5, 100.0, 3\n";
  deck += "1, 1\n1.0, 1.0, 1.0, 1.0, 1.0\n";
  deck += "5, 5\n1.0, 1.0, 1.0, 1.0, 1.0\n";
  deck += "1, 5\n-1.0E6, -1.0E6, -1.0E6, -1.0E6, -1.0E6\nRUN\n";
  const testing::RunFiles run = RunDeck(deck);
  EXPECT_NE(run.report.find("NEGATIVE SPECTRAL MOMENT"), std::string::npos) << run.report;
  ExpectNoNaN(run);
}

}  // namespace
}  // namespace trema
