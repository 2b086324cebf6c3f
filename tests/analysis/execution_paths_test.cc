// The ways a pile-group analysis can be executed (threads over frequencies,
// the factorised group solution, the reuse of the first pass in the second)
// must not change a single byte of the results, and the production path must
// agree with the literal method before the driver's single rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "analysis/pile_step.h"
#include "support/test_support.h"

namespace trema {
namespace {

using testing::RunDeckIn;
using testing::RunFiles;
using testing::TempDir;

// Twelve piles (4 x 3) with interaction, fixed heads, battered outer row,
// three layers, frequencies from 5 rad/s in steps of 5 up to `maxOmega` (six
// by default, around and above 10 rad/s), MATR.
std::string TwelvePileDeck(bool pinned = false, double maxOmega = 30.0) {
  std::ostringstream deck;
  deck << "TITLE\nTWELVE PILE GROUP\nGRAV\n9.81\nMATR\nFOUNDATION\nPILE\nRECT\n7.0, 5.0\nMASS\n"
          "150.0, 300.0, 500.0, 700.0, 0.0, 0.0, 0.0\nLAYE\n3\n"
       << (pinned ? "PINN" : "FIXE") << "\n12\n";
  int k = 0;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 4; ++i) {
      deck << ++k << ", " << (i - 1.5) * 1.8 << ", " << (j - 1.0) * 1.8 << "\n";
    }
  }
  deck << "CONS\n0.2, -0.1, 1.0, 12.0, 24.0, 500.0, 0.25, 0.02, 0.9, 3.0E7\nELEM\n"
          "1, 3.0, 0.3, 0.3, 0.2827, 0.00636, 0.00636, 0.01272\n"
          "2, 4.0, 0.3, 0.3, 0.2827, 0.00636, 0.00636, 0.01272\n"
          "3, 5.0, 0.3, 0.3, 0.2827, 0.00636, 0.00636, 0.01272\n"
          "BATT\n";
  for (int p = 1; p <= 12; ++p) deck << p << ",XZ," << (p <= 4 ? 8.0 : 0.0) << "\n";
  deck << "INTE\n1\nSOIL\nCONS\n1, 120.0, 17.5, 0.4, 0.05\n2, 160.0, 18.0, 0.4, 0.05\n3, 200.0, 19.0, 0.35, 0.04\n"
          "BELO\n350.0, 20.0, 0.3, 0.03\nLOAD\nHARM\nCONS\nNONQ\n"
       << maxOmega << ", 5.0, 5.0\n"
          "40.0, 10.0, 80.0, 5.0, 5.0, 2.0\n0.0, 0.0, 0.0, 0\nRUN\n";
  return deck.str();
}

// The report without its time stamp and run folder (the lines that differ
// between two runs of the same deck).
std::string WithoutTimeStamp(const std::string& report) {
  std::string out;
  for (const std::string& line : testing::Lines(report)) {
    if (line.find("Date:") != std::string::npos && line.find("Time:") != std::string::npos) continue;
    if (line.find("Path to file locations") != std::string::npos) continue;
    out += line + "\n";
  }
  return out;
}

// threadWork < 0 keeps the model's default.
RunFiles RunWith(const std::string& deck, bool reference, int threads, double threadWork = -1.0) {
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  model->execution.referencePath = reference;
  model->execution.threads = threads;
  if (threadWork >= 0.0) model->execution.pool.threadWorkSeconds = threadWork;
  return RunDeckIn(context, dir.path(), *model, deck);
}

// A footing on a half-space swept over 300 frequencies: enough for the
// threads to be used on a footing.
std::string LongFootingSweep() {
  std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  const std::string sweep = "150.0, 10.0, 10.0\n";
  const std::size_t at = deck.find(sweep);
  if (at == std::string::npos) return std::string();  // the run then fails visibly
  return deck.replace(at, sweep.size(), "309.0, 10.0, 1.0\n");
}

TEST(ExecutionPaths, ThreadCountNeverChangesTheOutput) {
  struct Case {
    const char* name;
    std::string deck;
  };
  // Sixteen frequencies give every one of eight threads work.
  const Case cases[] = {{"fixed heads", TwelvePileDeck(false, 80.0)},
                        {"pinned heads", TwelvePileDeck(true, 80.0)},
                        {"footing, 300 frequencies", LongFootingSweep()},
                        // Side reactions with a weakened zone.
                        {"piles in a weakened zone", testing::ExampleDeck("pile_parabolic_weakened.dat")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunFiles serial = RunWith(c.deck, false, 1);
    ASSERT_NE(serial.report.find("RESPONSE AMPLITUDES"), std::string::npos) << serial.report;
    // Threads sized to the work (a short run may keep to one), every thread
    // from the start, and threads joining once the first frequencies are done.
    for (const double threadWork : {-1.0, 0.0, 1e-12}) {
      SCOPED_TRACE(threadWork);
      for (const int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        const RunFiles parallel = RunWith(c.deck, false, threads, threadWork);
        EXPECT_EQ(WithoutTimeStamp(serial.report), WithoutTimeStamp(parallel.report));
        EXPECT_EQ(serial.plot, parallel.plot);
        EXPECT_EQ(serial.progress, parallel.progress);
      }
    }
  }
}

// A footing swept over 40 frequencies whose stiffness leaves the single
// range at the ninth: the analysis stops there with its message.
std::string SweepStoppedAtTheNinthFrequency() {
  std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  const std::string sweep = "150.0, 10.0, 10.0\n";
  const std::size_t at = deck.find(sweep);
  if (at == std::string::npos) return std::string();  // the run then fails visibly
  return deck.replace(at, sweep.size(), "4.0E34, 1.0E33, 1.0E33\n");
}

// Threads computing frequencies beyond the one that stops the analysis (the
// first pass prints each frequency as soon as it and those before it are
// computed) leave the same report, plot data and progress file as one.
TEST(ExecutionPaths, AnalysisStoppedMidwayGivesTheSameOutputOnAnyThreads) {
  const std::string deck = SweepStoppedAtTheNinthFrequency();
  const RunFiles serial = RunWith(deck, false, 1);
  EXPECT_EQ(testing::Count(serial.report, "FREQUENCY  -"), 8);
  EXPECT_NE(serial.report.find("*** DYNAMIC STIFFNESS AT   9.0000E+33 rad/s IS NOT A FINITE NUMBER ***"),
            std::string::npos);
  for (const double threadWork : {-1.0, 0.0, 1e-12}) {
    SCOPED_TRACE(threadWork);
    for (const int threads : {2, 8}) {
      SCOPED_TRACE(threads);
      const RunFiles parallel = RunWith(deck, false, threads, threadWork);
      EXPECT_EQ(WithoutTimeStamp(serial.report), WithoutTimeStamp(parallel.report));
      EXPECT_EQ(serial.plot, parallel.plot);
      EXPECT_EQ(serial.progress, parallel.progress);
    }
  }
}

TEST(ExecutionPaths, ReferencePathGivesTheSameResults) {
  const std::string deck = TwelvePileDeck();
  const RunFiles production = RunWith(deck, false, 0);
  const RunFiles reference = RunWith(deck, true, 0);
  // The plot data hold the single-rounded constants and the responses: the
  // two ways of solving the group agree far below that rounding.
  const std::vector<std::string> a = testing::Lines(production.plot);
  const std::vector<std::string> b = testing::Lines(reference.plot);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), 1u + 2u * 6u + 6u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::istringstream sa(a[i]);
    std::istringstream sb(b[i]);
    double va = 0.0;
    double vb = 0.0;
    while (sa >> va && sb >> vb) {
      EXPECT_NEAR(va, vb, 1e-6 * std::fabs(va) + 1e-30) << "record " << i + 1;
    }
  }
}

TEST(ExecutionPaths, FactorisedGroupEqualsLiteralBeforeRounding) {
  // Read the deck into a model through a run, then evaluate the foundation
  // impedance of both solvers at each frequency of the sweep.
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  RunDeckIn(context, dir.path(), *model, TwelvePileDeck());
  for (double omega : {5.0, 10.0, 15.0, 20.0, 25.0, 30.0}) {
    SCOPED_TRACE(omega);
    ImpedanceMatrix factorised;
    ImpedanceMatrix literal;
    ASSERT_EQ(ComputePileFoundationImpedance(*model, omega, factorised, GroupSolver::kFactorised),
              PileStepStatus::kOk);
    ASSERT_EQ(ComputePileFoundationImpedance(*model, omega, literal, GroupSolver::kLiteral), PileStepStatus::kOk);
    double scale = 0.0;
    for (const Complex& z : literal.data) scale = std::max(scale, std::abs(z));
    ASSERT_GT(scale, 0.0);
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) {
        const double diff = std::abs(factorised(i, j) - literal(i, j));
        EXPECT_LE(diff, 1e-9 * std::max(std::abs(literal(i, j)), 1e-6 * scale)) << "(" << i << "," << j << ")";
      }
    }
  }
}

}  // namespace
}  // namespace trema
