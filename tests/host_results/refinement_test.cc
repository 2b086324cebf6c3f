// Peaks and natural frequencies of a coarse sweep refined by a second engine
// run at the frequencies the host asks besides it: within 1 % of the values a
// sweep fine enough to have converged gives, on every harmonic example.
#include "design/refinement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/run_engine.h"
#include "design/derivations.h"
#include "support/test_support.h"

namespace trema {
namespace {

using results::EngineResults;

EngineResults RunEngineWith(const std::string& deck, const std::string& frequencies) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  std::string names = testing::StandardNamesFile() + "results=results.json\n";
  if (!frequencies.empty()) {
    testing::WriteFile("extra.txt", frequencies);
    names += "frequenciesFile=extra.txt\n";
  }
  testing::WriteFile("names.dat", names);
  testing::WriteFile("deck.dat", deck);
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  RunEngine(context, *model);
  std::string error;
  auto parsed = results::ParseEngineResults(testing::ReadFile("results.json"), error);
  EXPECT_TRUE(parsed.has_value()) << error;
  return parsed.value_or(EngineResults{});
}

std::string Digits(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// The deck with its sweep line "max, min, step" replaced.
std::string WithSweep(std::string deck, const std::string& sweep, double lo, double hi, double step) {
  const std::size_t at = deck.find(sweep);
  EXPECT_NE(at, std::string::npos) << sweep;
  if (at != std::string::npos) deck.replace(at, sweep.size(), Digits(hi) + ", " + Digits(lo) + ", " + Digits(step));
  return deck;
}

// |u| of the six motions of the centre of gravity per frequency.
std::vector<std::vector<double>> Curves(const EngineResults& r) {
  std::vector<std::vector<double>> curves(6);
  for (const results::Vector6cd& u : r.harmonic.response) {
    for (int d = 0; d < 6; ++d) curves[static_cast<std::size_t>(d)].push_back(std::abs(u(d)));
  }
  return curves;
}

double Largest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

struct Peak {
  bool response = false;
  double omega = 0.0;
  double value = 0.0;
};

Peak PeakOf(const EngineResults& r, int d) {
  const auto curves = Curves(r);
  // Translations against translations, rotations against rotations.
  double reference = 0.0;
  for (int e = d < 3 ? 0 : 3; e < (d < 3 ? 3 : 6); ++e) reference = std::max(reference, Largest(curves[static_cast<std::size_t>(e)]));
  const results::ResponsePeak p = results::FindPeak(r.omega, curves[static_cast<std::size_t>(d)], reference);
  return {p.response && !p.atEdge, p.omega, p.value};
}

struct Case {
  const char* example;
  const char* sweep;  // the deck's line "max, min, step"
  double lo, hi;      // the deck's range (rad/s)
};

const Case kCases[] = {
    {"compressor_halfspace.dat", "150.0, 10.0, 10.0", 10.0, 150.0},
    {"pile_group_interaction.dat", "150.0, 10.0, 10.0", 10.0, 150.0},
    {"press_stratum.dat", "120.0, 5.0, 5.0", 5.0, 120.0},
    {"single_pile.dat", "200.0, 10.0, 10.0", 10.0, 200.0},
    {"pile_parabolic_weakened.dat", "250.0, 10.0, 10.0", 10.0, 250.0},
    {"battered_pile_group.dat", "150.0, 10.0, 5.0", 10.0, 150.0},
    {"eccentric_fan_footing.dat", "200.0, 10.0, 5.0", 10.0, 200.0},
    {"embedded_footing.dat", "251.3, 31.4, 6.28", 31.4, 251.3},
    {"embedded_pile_cap.dat", "400.0, 10.0, 10.0", 10.0, 400.0},
    {"multilayer_block.dat", "130.0, 10.0, 5.0", 10.0, 130.0},
    {"turbine_rectangular.dat", "377.0, 31.4, 15.7", 31.4, 377.0},
};

// The converged oracle: a sweep of 480 points over the deck's range, checked
// against one of half its step around each peak.
TEST(Refinement, CoarseSweepPeaksAndModesWithinOnePercentOfTheConvergedValues) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.example);
    const std::string deck = testing::ExampleDeck(c.example);
    const EngineResults coarse = RunEngineWith(deck, "");
    const std::vector<results::RefinementRequest> requests = results::RefinementRequests(coarse, {}, std::nullopt);
    ASSERT_FALSE(requests.empty());
    const EngineResults refined = RunEngineWith(deck, results::RefinementFileText(requests));
    ASSERT_EQ(refined.refinement.size(), requests.size());
    EXPECT_EQ(refined.omega, coarse.omega);
    const EngineResults design = results::DesignSweep(refined);

    const double step = (c.hi - c.lo) / 479.0;
    const EngineResults fine = RunEngineWith(WithSweep(deck, c.sweep, c.lo, c.hi, step), "");
    ASSERT_EQ(fine.omega.size(), 480u);
    for (int d = 0; d < 6; ++d) {
      SCOPED_TRACE(results::kDofNames[static_cast<std::size_t>(d)]);
      const Peak converged = PeakOf(fine, d);
      if (!converged.response) continue;
      // Halving the step around the peak changes it by less than 0.1 %.
      const EngineResults half = RunEngineWith(
          WithSweep(deck, c.sweep, converged.omega - 40.0 * step, converged.omega + 40.0 * step, step / 2.0), "");
      const Peak halved = PeakOf(half, d);
      ASSERT_TRUE(halved.response);
      EXPECT_NEAR(halved.value, converged.value, 1e-3 * converged.value);

      const Peak ours = PeakOf(design, d);
      ASSERT_TRUE(ours.response);
      EXPECT_NEAR(ours.value, converged.value, 1e-2 * converged.value);
      EXPECT_NEAR(ours.omega, converged.omega, 1e-2 * converged.omega);
    }

    const std::vector<results::NaturalFrequency> modes = results::NaturalFrequencies(design);
    const std::vector<results::NaturalFrequency> exact = results::NaturalFrequencies(fine);
    for (const results::NaturalFrequency& m : exact) {
      if (m.position != results::ModePosition::kInSweep) continue;
      const auto near = std::min_element(modes.begin(), modes.end(), [&](const auto& a, const auto& b) {
        return std::abs(a.omega - m.omega) < std::abs(b.omega - m.omega);
      });
      ASSERT_NE(near, modes.end());
      EXPECT_NEAR(near->omega, m.omega, 1e-2 * m.omega) << "mode " << results::kDofNames[static_cast<std::size_t>(m.dominant)];
    }
  }
}

// The operating speed is asked exactly, also outside the sweep; the deck's
// own frequencies are never asked again; the list is sorted and positive.
TEST(Refinement, RequestsHoldTheOperatingSpeedAndNoSweepFrequency) {
  const EngineResults coarse = RunEngineWith(testing::ExampleDeck("compressor_halfspace.dat"), "");
  for (const double operating : {55.5, 400.0}) {
    const auto requests = results::RefinementRequests(coarse, {results::Vector3d(1.0, 0.0, 3.0)}, operating);
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const auto& q) {
      return q.omega == operating && q.label == "operating speed";
    }));
    for (std::size_t k = 0; k < requests.size(); ++k) {
      EXPECT_GT(requests[k].omega, 0.0);
      if (k > 0) {
        EXPECT_LT(requests[k - 1].omega, requests[k].omega);
      }
      EXPECT_EQ(std::count(coarse.omega.begin(), coarse.omega.end(), requests[k].omega), 0);
    }
    EXPECT_LE(requests.size(), results::kMaxRefinementRequests);
  }
}

}  // namespace
}  // namespace trema
