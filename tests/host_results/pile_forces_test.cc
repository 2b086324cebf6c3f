// The forces at every pile head (names.dat record pileForces=FILE) on whole
// runs of the example decks, checked against what does not depend on how
// the group solution shares its forces out: equilibrium with the stiffness
// and the transmitted force, mirror symmetry of symmetric groups under
// symmetric loads, the stiffness of a one-pile foundation at a pile's place
// when the piles do not interact, and the engine's own transformation of a
// transient response.
#include "design/pile_forces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_engine.h"
#include "design/derivations.h"
#include "engine_call/engine_results.h"
#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using results::Matrix6cd;

constexpr double kReduction = static_cast<double>(0.7f);  // the analysis's damping reduction
using results::Vector6cd;
using testing::ReadFile;
using testing::WriteFile;

struct PileRun {
  results::EngineResults results;
  results::PileForceFile forces;
  std::string report;
  bool ok = false;
};

PileRun RunWithPileForces(std::string_view deck) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  WriteFile("names.dat", testing::StandardNamesFile() + "results=results.json\npileForces=piles.json\n");
  WriteFile("deck.dat", deck);
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  RunEngine(context, *model);
  PileRun run;
  run.report = ReadFile("report.out");
  std::string error;
  auto r = results::ParseEngineResults(ReadFile("results.json"), error);
  EXPECT_TRUE(r.has_value()) << error;
  auto f = results::ParsePileForces(ReadFile("piles.json"), error);
  EXPECT_TRUE(f.has_value()) << error;
  if (r && f) {
    run.results = std::move(*r);
    run.forces = std::move(*f);
    run.ok = true;
  }
  return run;
}

// `text` with `from` replaced by `to` (which must be there once).
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The deck variants of the four group models: interaction on or off, heads
// fixed or pinned.
struct Variant {
  const char* name;
  bool interaction;
  bool pinned;
};
constexpr Variant kVariants[] = {
    {"interaction, fixed heads", true, false},
    {"interaction, pinned heads", true, true},
    {"no interaction, fixed heads", false, false},
    {"no interaction, pinned heads", false, true},
};

std::string VariantOf(const std::string& deck, const Variant& v) {
  std::string out = deck;
  if (!v.interaction) out = Replaced(out, "INTE\n1\n", "");
  if (v.pinned) out = Replaced(out, "\nFIXE\n", "\nPINN\n");
  return out;
}

// The largest modulus of a matrix's entries.
double Scale(const Matrix6cd& m) { return m.cwiseAbs().maxCoeff(); }

// The piles' shares moved to the centre of gravity.
Matrix6cd SumOfShares(const results::PileForceFile& f, std::size_t frequency) {
  Matrix6cd sum = Matrix6cd::Zero();
  for (std::size_t i = 0; i < f.piles.size(); ++i) {
    const results::Matrix6d t = results::PileHeadTransform(f.piles[i].x, f.piles[i].y, f.headDepth);
    sum += t.transpose().cast<std::complex<double>>() * f.forces[frequency][i];
  }
  return sum;
}

TEST(PileForces, SharesAddUpToTheStiffnessAndTheTransmittedForce) {
  for (const char* example : {"battered_pile_group.dat", "pile_group_interaction.dat"}) {
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(std::string(example) + ", " + v.name);
      const PileRun run = RunWithPileForces(VariantOf(testing::ExampleDeck(example), v));
      ASSERT_TRUE(run.ok);
      const results::PileForceFile& f = run.forces;
      EXPECT_TRUE(f.pileGroup);
      EXPECT_TRUE(f.complete);
      EXPECT_EQ(f.interaction, v.interaction);
      EXPECT_EQ(f.fixedHeads, !v.pinned);
      ASSERT_EQ(f.forces.size(), run.results.omega.size());
      ASSERT_FALSE(f.forces.empty());
      const std::vector<Vector6cd> transmitted = results::TransmittedForce(run.results);
      for (std::size_t p = 0; p < f.forces.size(); ++p) {
        EXPECT_EQ(f.omega[p], run.results.omega[p]);
        const Matrix6cd& k = run.results.stiffness[p];
        // The stiffness's principal terms are rounded to single precision.
        const Matrix6cd sum = SumOfShares(f, p);
        EXPECT_LE(Scale(sum - k), 2e-7 * Scale(k)) << "at omega " << f.omega[p];
        // The forces of the response moved to the centre of gravity.
        Vector6cd moved = Vector6cd::Zero();
        for (std::size_t i = 0; i < f.piles.size(); ++i) {
          const results::Matrix6d t = results::PileHeadTransform(f.piles[i].x, f.piles[i].y, f.headDepth);
          moved += t.transpose().cast<std::complex<double>>() * (f.forces[p][i] * run.results.harmonic.response[p]);
        }
        EXPECT_LE((moved - transmitted[p]).norm(), 2e-7 * Scale(k) * run.results.harmonic.response[p].norm())
            << "at omega " << f.omega[p];
        // Pinned vertical piles carry no bending moment (a battered pile's
        // torque has components about x and y).
        if (v.pinned) {
          for (std::size_t i = 0; i < f.piles.size(); ++i) {
            if (f.piles[i].Battered()) continue;
            EXPECT_EQ(f.forces[p][i].middleRows(3, 2).cwiseAbs().maxCoeff(), 0.0);
          }
        }
      }
    }
  }
}

// Mirror piles of a symmetric group under a load symmetric about the x-z
// plane (y to -y) carry forces of equal amplitude; with a vertical load on
// a group symmetric about both axes and the diagonal, the four corner piles
// carry one force and the four edge piles another.
TEST(PileForces, MirrorPilesOfSymmetricGroupsCarryEqualForces) {
  struct Case {
    const char* example;
    std::string deck;
    std::vector<std::vector<int>> mirrors;  // piles (from 1) that carry equal amplitudes
  };
  const std::string grid = testing::ExampleDeck("pile_group_interaction.dat");
  const std::string battered = testing::ExampleDeck("battered_pile_group.dat");
  const Case cases[] = {
      {"3x3 group, the deck's load (x and z)", grid, {{1, 7}, {2, 8}, {3, 9}}},
      {"3x3 group, vertical load",
       Replaced(grid, "50.0, 0.0, 100.0, 0.0, 0.0, 0.0", "0.0, 0.0, 100.0, 0.0, 0.0, 0.0"),
       {{1, 3, 7, 9}, {2, 4, 6, 8}}},
      {"battered 2x2 group, the deck's load (x, z, moment about y)", battered, {{1, 3}, {2, 4}}},
      {"battered 2x2 group, vertical load at the centre of gravity",
       Replaced(Replaced(battered, "25.0, 0.0, 15.0, 0.0, 0.0, 0.0", "0.0, 0.0, 15.0, 0.0, 0.0, 0.0"),
                "0.0, 0.0, 0.6, 0", "0.0, 0.0, 0.0, 0"),
       {{1, 2, 3, 4}}},
  };
  for (const Case& c : cases) {
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(std::string(c.example) + ", " + v.name);
      const PileRun run = RunWithPileForces(VariantOf(c.deck, v));
      ASSERT_TRUE(run.ok);
      const results::PileForceFile& f = run.forces;
      for (std::size_t p = 0; p < f.forces.size(); ++p) {
        const Vector6cd& u = run.results.harmonic.response[p];
        std::vector<Eigen::Matrix<double, 6, 1>> amplitude;
        double largestForce = 0.0;
        double largestMoment = 0.0;
        for (std::size_t i = 0; i < f.piles.size(); ++i) {
          // In the pile's own axes: mirror piles of a battered group lean
          // the mirrored way.
          const Vector6cd local = results::PileAxesRotation(f.piles[i]).cast<std::complex<double>>() *
                                  (f.forces[p][i] * u);
          amplitude.push_back(local.cwiseAbs());
          largestForce = std::max(largestForce, amplitude.back().head<3>().maxCoeff());
          largestMoment = std::max(largestMoment, amplitude.back().tail<3>().maxCoeff());
        }
        for (const std::vector<int>& set : c.mirrors) {
          for (std::size_t m = 1; m < set.size(); ++m) {
            const auto a = static_cast<std::size_t>(set[0] - 1);
            const auto b = static_cast<std::size_t>(set[m] - 1);
            for (Eigen::Index k = 0; k < 6; ++k) {
              EXPECT_NEAR(amplitude[a](k), amplitude[b](k), 1e-7 * std::max(largestForce, largestMoment))
                  << "piles " << set[0] << " and " << set[m] << ", force " << k << ", omega " << f.omega[p];
            }
          }
        }
      }
    }
  }
}

// Without interaction a pile carries its own impedance times its head
// motion: its share at the centre of gravity is the stiffness of a
// foundation on that pile alone, at the same place (a run of its own). A
// group of one pile is that foundation.
TEST(PileForces, WithoutInteractionEachPileIsAFoundationOfItsOwn) {
  struct Case {
    const char* example;
    std::vector<std::string> rows;  // the deck's pile rows, in order
    std::string batter;             // the BATT section's rows, if any
  };
  const Case cases[] = {
      {"battered_pile_group.dat",
       {"1, -1.25, -1.25", "2,  1.25, -1.25", "3, -1.25,  1.25", "4,  1.25,  1.25"},
       "1,XZ,-9.46\n2,XZ,9.46\n3,XZ,-9.46\n4,XZ,9.46\n"},
      {"pile_group_interaction.dat",
       {"1, -1.800, -1.800", "2, 0.000, -1.800", "3, 1.800, -1.800", "4, -1.800, 0.000", "5, 0.000, 0.000",
        "6, 1.800, 0.000", "7, -1.800, 1.800", "8, 0.000, 1.800", "9, 1.800, 1.800"},
       ""},
  };
  for (const Case& c : cases) {
    for (const bool pinned : {false, true}) {
      const Variant v{"", false, pinned};
      SCOPED_TRACE(std::string(c.example) + (pinned ? ", pinned" : ", fixed"));
      const std::string group = VariantOf(testing::ExampleDeck(c.example), v);
      const PileRun run = RunWithPileForces(group);
      ASSERT_TRUE(run.ok);
      std::string allRows = std::to_string(c.rows.size()) + "\n";
      for (const std::string& row : c.rows) allRows += row + "\n";
      std::vector<std::string> batterRows;
      for (std::size_t at = 0; at < c.batter.size();) {
        const std::size_t end = c.batter.find('\n', at);
        batterRows.push_back(c.batter.substr(at, end - at + 1));
        at = end + 1;
      }
      for (std::size_t i = 0; i < c.rows.size(); ++i) {
        SCOPED_TRACE("pile " + std::to_string(i + 1));
        std::string alone = Replaced(group, allRows, "1\n" + c.rows[i] + "\n");
        if (!c.batter.empty()) alone = Replaced(alone, c.batter, batterRows[i]);
        const PileRun single = RunWithPileForces(alone);
        ASSERT_TRUE(single.ok);
        ASSERT_EQ(single.forces.piles.size(), 1u);
        ASSERT_EQ(single.results.omega.size(), run.results.omega.size());
        const results::PileLayout& pile = run.forces.piles[i];
        const results::Matrix6d t = results::PileHeadTransform(pile.x, pile.y, run.forces.headDepth);
        for (std::size_t p = 0; p < run.results.omega.size(); ++p) {
          const Matrix6cd& k = single.results.stiffness[p];
          // The pile's forces have their damping reduced by 0.7 throughout;
          // the stiffness only in its ten principal terms.
          Matrix6cd expected = k;
          for (int r = 0; r < 6; ++r) {
            for (int s = 0; s < 6; ++s) {
              const bool principal = r == s || (r == 1 && s == 3) || (r == 3 && s == 1) || (r == 0 && s == 4) ||
                                     (r == 4 && s == 0);
              if (!principal) expected(r, s) = {k(r, s).real(), k(r, s).imag() * kReduction};
            }
          }
          const Matrix6cd share = t.transpose().cast<std::complex<double>>() * run.forces.forces[p][i];
          EXPECT_LE(Scale(share - expected), 2e-7 * Scale(k)) << "at omega " << run.results.omega[p];
          // The one-pile group's own forces are the same.
          EXPECT_LE(Scale(single.forces.forces[p][0] - run.forces.forces[p][i]), 1e-12 * Scale(k));
        }
      }
    }
  }
}

// A run that names the file but has no pile group writes one without
// piles; the host then has nothing to show.
TEST(PileForces, FootingRunWritesAFileWithoutPiles) {
  const PileRun run = RunWithPileForces(testing::ExampleDeck("compressor_halfspace.dat"));
  ASSERT_TRUE(run.ok);
  EXPECT_FALSE(run.forces.pileGroup);
  EXPECT_TRUE(run.forces.piles.empty());
  EXPECT_TRUE(run.forces.forces.empty());
  EXPECT_FALSE(results::DerivePileForces(run.results, run.forces, std::nullopt).available);
}

// The host's transformation of spectra to histories is the engine's: the
// response histories of the centre of gravity follow from its spectra, and
// the pile histories moved to the centre of gravity are the history of the
// transmitted force, to the single-precision rounding of the stiffness the
// response was solved with. (Fixed head: a pinned single pile has no rocking
// stiffness of its own, and the response at the zero frequency is then set
// by the rounding of the stiffness.)
TEST(PileForces, TransientHistoriesAsTheEngineTransformsThem) {
  const PileRun run = RunWithPileForces(Replaced(
      testing::ReadFile(fs::path(TREMA_TEST_DECKS).parent_path().parent_path() / "docs" / "decks" /
                        "single_pile_transient.dat"),
      "\nPINN\n", "\nFIXE\n"));
  ASSERT_TRUE(run.ok);
  const results::TransientResults& tr = run.results.transient;
  const std::size_t rows = tr.time.size();
  ASSERT_GT(rows, 4u);
  for (Eigen::Index d = 0; d < 6; ++d) {
    std::vector<std::complex<double>> spectrum;
    for (const Vector6cd& u : tr.responseSpectrum) spectrum.push_back(u(d));
    const std::vector<double> h = results::SpectrumHistory(spectrum, rows);
    double largest = 0.0;
    for (const results::Vector6d& u : tr.response) largest = std::max(largest, std::abs(u(d)));
    for (std::size_t m = 0; m < rows; ++m) {
      // The engine rounds every butterfly to single precision.
      EXPECT_NEAR(h[m], tr.response[m](d), 1e-5 * largest + 1e-300) << "motion " << d << ", row " << m;
    }
  }
  const results::PileForceResponse p = results::DerivePileForces(run.results, run.forces, std::nullopt);
  ASSERT_TRUE(p.available);
  ASSERT_EQ(p.history.size(), rows);
  // One pile under the centre of gravity: its history moved to the centre
  // of gravity is the transmitted force's history.
  const std::vector<Vector6cd> transmitted = results::TransmittedForce(run.results);
  const results::Matrix6d t =
      results::PileHeadTransform(p.file.piles[0].x, p.file.piles[0].y, p.file.headDepth).transpose();
  for (Eigen::Index d = 0; d < 6; ++d) {
    std::vector<std::complex<double>> spectrum;
    for (const Vector6cd& f : transmitted) spectrum.push_back(f(d));
    const std::vector<double> h = results::SpectrumHistory(spectrum, rows);
    double largest = 0.0;
    for (double v : h) largest = std::max(largest, std::abs(v));
    for (std::size_t m = 0; m < rows; ++m) {
      EXPECT_NEAR((t * p.history[m][0])(d), h[m], 1e-5 * largest + 1e-300) << "force " << d << ", row " << m;
    }
  }
}

// Random loads: each pile's force densities are not negative and give the
// deviation and expected peak of the summary by the statistics of the
// motions.
TEST(PileForces, RandomDensitiesGiveTheSummarysStatistics) {
  const PileRun run = RunWithPileForces(testing::ReadFile(fs::path(TREMA_TEST_DECKS).parent_path().parent_path() /
                                                          "docs" / "decks" / "pile_parabolic_random.dat"));
  ASSERT_TRUE(run.ok);
  const results::PileForceResponse p = results::DerivePileForces(run.results, run.forces, std::nullopt);
  ASSERT_TRUE(p.available);
  ASSERT_FALSE(p.density.empty());
  for (std::size_t i = 0; i < p.file.piles.size(); ++i) {
    for (std::size_t k = 0; k < 6; ++k) {
      std::vector<double> s;
      for (const auto& row : p.density) s.push_back(row[i](static_cast<Eigen::Index>(k)));
      for (double v : s) EXPECT_GE(v, 0.0);
      const results::RandomStatistics st =
          results::SpectrumStatistics(s, p.omega, run.results.random.frequencyStep, run.results.random.duration);
      EXPECT_DOUBLE_EQ(p.global[i][k].deviation, st.deviation);
      EXPECT_DOUBLE_EQ(p.global[i][k].value, st.peak);
    }
  }
}

}  // namespace
}  // namespace trema
