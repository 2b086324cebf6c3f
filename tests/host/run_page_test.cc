// The parts of the run page that are not charts drawn before: the data of
// the interactive charts, the marks of the natural frequencies, the mode
// shapes and the plan they are drawn on, the transient histories made from
// spectra, and the verdict at the top.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <complex>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "design/design_results.h"
#include "views/html_report.h"
#include "views/interactive_chart.h"
#include "views/mode_shapes.h"
#include "views/page_verdict.h"
#include "engine_call/engine_results.h"
#include "views/time_histories.h"

namespace trema::host {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string GoldenText(const std::string& name) {
  std::ifstream in(std::string(TREMA_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Series on the same abscissae keep them; series on abscissae of their own
// go on the union, each null where it has no value; values that are not
// finite are null; text that could close the script block is escaped.
TEST(ChartData, AbscissaeValuesAndEscapes) {
  struct Case {
    const char* name;
    std::vector<Series> series;
    std::vector<double> x;                     // expected shared abscissae
    std::vector<std::vector<double>> y;        // expected values, NaN for null
    bool joined;
  };
  const Case cases[] = {
      {"shared", {{"a", {1, 2, 3}, {10, 20, 30}}, {"b", {1, 2, 3}, {-1, kNaN, 3}}},
       {1, 2, 3}, {{10, 20, 30}, {-1, kNaN, 3}}, false},
      {"own abscissae", {{"a", {1, 3}, {10, 30}}, {"b", {2, 3, 4}, {5, 6, 7}}},
       {1, 2, 3, 4}, {{10, kNaN, 30, kNaN}, {kNaN, 5, 6, 7}}, true},
      {"not increasing", {{"a", {3, 1, 2}, {30, 10, 20}}}, {1, 2, 3}, {{10, 20, 30}}, true},
      {"missing abscissa", {{"a", {1, kNaN, 3}, {10, 20, 30}}}, {1, 3}, {{10, 30}}, true},
      {"no series", {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartSpec spec = MakeChart("c</script>", "T <b>", "Frequency (Hz)", "Amplitude (m)", c.series, false, true);
    const std::string text = ChartDataJson(spec);
    EXPECT_EQ(text.find('<'), std::string::npos);
    const nlohmann::json data = nlohmann::json::parse(text);
    EXPECT_EQ(data.at("id"), "c</script>");
    EXPECT_EQ(data.at("xUnit"), "Hz");
    EXPECT_EQ(data.at("yName"), "Amplitude");
    EXPECT_EQ(data.at("unit"), "m");
    EXPECT_EQ(data.contains("joined"), c.joined);
    ASSERT_EQ(data.at("x").size(), c.x.size());
    for (std::size_t k = 0; k < c.x.size(); ++k) EXPECT_EQ(data.at("x")[k].get<double>(), c.x[k]);
    ASSERT_EQ(data.at("series").size(), c.y.size());
    for (std::size_t s = 0; s < c.y.size(); ++s) {
      const nlohmann::json& y = data.at("series")[s].at("y");
      ASSERT_EQ(y.size(), c.y[s].size());
      for (std::size_t k = 0; k < y.size(); ++k) {
        if (std::isnan(c.y[s][k])) {
          EXPECT_TRUE(y[k].is_null()) << s << ", " << k;
        } else {
          EXPECT_EQ(y[k].get<double>(), c.y[s][k]) << s << ", " << k;
        }
      }
    }
  }
}

// A label that is a unit alone has no name; seven significant digits are
// kept; the operating speed, its band, the first view and the modes go with
// the data.
TEST(ChartData, UnitsMarksAndPrecision) {
  ChartSpec spec = MakeChart("k", "KXX", "Frequency (Hz)", "kN/m", {{"KXX", {1.0}, {1234567.89}}}, false, false);
  MarkOperatingSpeed(spec, 10.0);
  spec.modes = ModeMarks({8.158, 8.1585, 9.668, kNaN});
  spec.viewLo = 0.0;
  spec.viewHi = 0.25;
  const nlohmann::json data = nlohmann::json::parse(ChartDataJson(spec));
  EXPECT_EQ(data.at("yName"), "");
  EXPECT_EQ(data.at("unit"), "kN/m");
  EXPECT_EQ(data.at("series")[0].at("y")[0].get<double>(), 1234568.0);
  EXPECT_EQ(data.at("operating").get<double>(), 10.0);
  EXPECT_EQ(data.at("band"), nlohmann::json::array({8.0, 12.0}));
  EXPECT_EQ(data.at("view"), nlohmann::json::array({0.0, 0.25}));
  // The two swaying modes at one frequency share a mark.
  ASSERT_EQ(data.at("modes").size(), 2u);
  EXPECT_EQ(data.at("modes")[0].at("label"), "f1, f2 8.16 Hz");
  EXPECT_EQ(data.at("modes")[1].at("label"), "f3 9.67 Hz");
}

results::NaturalFrequency Mode(std::array<double, 6> shape, double hz = 5.0) {
  results::NaturalFrequency m;
  m.hz = hz;
  m.omega = 2.0 * 3.141592653589793 * hz;
  m.mode = shape;
  return m;
}

// Components below 1e-9 of the largest of their kind over the run's modes
// are 0; the rest are kept as they are.
TEST(ModeShapes, NoiseShownAsZero) {
  const std::vector<results::NaturalFrequency> modes = {
      Mode({0, 0, 1, -1.09e-16, 0, 0}),       // vertical, a rotation of noise
      Mode({1, -9.79e-17, 0, 0, 0.219, 0}),   // sway and rocking, a translation of noise
      Mode({0, 2e-6, 0, 0, 0, 1}),            // torsion with a small real sway
  };
  const std::vector<std::array<double, 6>> clean = CleanModeShapes(modes);
  ASSERT_EQ(clean.size(), 3u);
  EXPECT_EQ(clean[0], (std::array<double, 6>{0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(clean[1], (std::array<double, 6>{1, 0, 0, 0, 0.219, 0}));
  EXPECT_EQ(clean[2], (std::array<double, 6>{0, 2e-6, 0, 0, 0, 1}));
  // A run whose modes have no rotation at all keeps them 0.
  EXPECT_EQ(CleanModeShapes({Mode({0, 0, 1, 0, 0, 0})})[0], (std::array<double, 6>{0, 0, 1, 0, 0, 0}));
}

TEST(ModeShapes, PlanFromTheWorkFile) {
  struct Case {
    const char* name;
    std::string work;
    bool known;
    bool circular;
    double a;
    double b;
    std::vector<std::array<double, 2>> piles;
  };
  const Case cases[] = {
      {"rectangular pile cap",
       "TITLE\nCAP\nFOUNDATION\nPILE\nRECT\n4.5\n3.0\nMASS\n95.0\nLAYE\n3\nFIXE\n2\n1\n-1.25\n0.5\n2\n1.25\n-0.5\nCONS\n"
       "0.0\nSOIL\nCONS\nLOAD\nHARM\n",
       true, false, 4.5, 3.0, {{-1.25, 0.5}, {1.25, -0.5}}},
      {"circular footing", "FOUNDATION\nHALF\nCIRC\n1.75\nMASS\n1\nSOIL\nRECT\n9\n9\n", true, true, 1.75, 0.0, {}},
      {"no dimensions", "FOUNDATION\nHALF\nCIRC\nMASS\n", false, false, 0.0, 0.0, {}},
      {"piles cut short", "FOUNDATION\nPILE\nCIRC\n1\nPINN\n3\n1\n0\n0\n2\nx\n", true, true, 1.0, 0.0, {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FoundationPlan plan = ReadFoundationPlan(c.work);
    EXPECT_EQ(plan.known, c.known);
    if (!c.known) continue;
    EXPECT_EQ(plan.circular, c.circular);
    EXPECT_EQ(c.circular ? plan.radius : plan.sideX, c.a);
    if (!c.circular) {
      EXPECT_EQ(plan.sideY, c.b);
    }
    EXPECT_EQ(plan.piles, c.piles);
  }
}

// The displacement of every moving point of a drawing, as the page's
// script reads it (data-move, pairs of screen offsets).
std::vector<std::array<double, 2>> Moves(const std::string& figure) {
  std::vector<std::array<double, 2>> moves;
  const std::regex attribute("data-move=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(figure.begin(), figure.end(), attribute); it != std::sregex_iterator(); ++it) {
    std::istringstream pairs((*it)[1].str());
    std::string pair;
    while (pairs >> pair) {
      const std::size_t comma = pair.find(',');
      moves.push_back({std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1))});
    }
  }
  return moves;
}

// A pure translation moves every point of the block alike (the pile tips
// stay), a vertical one straight up on the drawing; a twist about the
// vertical axis through the centre of gravity leaves the centre of the top
// where it is.
TEST(ModeShapes, DrawingsMoveAsTheModeSays) {
  FoundationPlan plan;
  plan.known = true;
  plan.sideX = 4.0;
  plan.sideY = 3.0;
  plan.piles = {{-1.0, -1.0}, {1.0, 1.0}};
  const results::Vector3d centre(0.0, 0.0, 1.0);
  const std::vector<results::NaturalFrequency> modes = {Mode({0, 0, 1, 0, 0, 0}, 9.0), Mode({0, 0, 0, 0, 0, 1}, 12.0)};
  const std::string html = ModeShapesHtml(modes, plan, centre);
  const std::size_t second = html.find("id=\"mode-shape-2\"");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(html.find("<figure class=\"mode-shape\" id=\"mode-shape-1\""), std::string::npos);

  const std::vector<std::array<double, 2>> vertical = Moves(html.substr(0, second));
  ASSERT_FALSE(vertical.empty());
  int still = 0;
  for (const auto& m : vertical) {
    if (m[0] == 0.0 && m[1] == 0.0) {
      ++still;  // a pile tip
      continue;
    }
    EXPECT_EQ(m[0], 0.0);
    EXPECT_LT(m[1], 0.0);  // up the screen
    EXPECT_EQ(m[1], vertical.front()[1]);
  }
  EXPECT_EQ(still, 2);

  // The twist: the mark on the top runs from the centre, which stays, to
  // the edge, which moves.
  const std::string twist = html.substr(second);
  const std::size_t mark = twist.find("class=\"mark moved\"");
  ASSERT_NE(mark, std::string::npos);
  const std::vector<std::array<double, 2>> markMoves = Moves(twist.substr(mark, twist.find("/>", mark) - mark));
  ASSERT_EQ(markMoves.size(), 2u);
  EXPECT_EQ(markMoves[0], (std::array<double, 2>{0.0, 0.0}));
  EXPECT_GT(std::hypot(markMoves[1][0], markMoves[1][1]), 1.0);
  EXPECT_NE(twist.find("X 0, Y 0, Z 0, RX 0, RY 0, RZ 1"), std::string::npos);
  EXPECT_EQ(ModeShapesHtml({}, plan, centre), "");
}

// The engine's own motion histories of the transient example come back
// from its response spectra by the synthesis the transmitted force uses.
TEST(TimeHistories, EngineMotionsFromTheirSpectra) {
  std::string error;
  const std::optional<results::EngineResults> r =
      results::ParseEngineResults(GoldenText("transient_impact.results"), error);
  ASSERT_TRUE(r.has_value()) << error;
  const results::TransientResults& t = r->transient;
  ASSERT_FALSE(t.time.empty());
  const std::vector<results::Vector6d> made = SynthesiseHistory(t.responseSpectrum, t.time.size());
  ASSERT_EQ(made.size(), t.response.size());
  double largest = 0.0;
  for (const results::Vector6d& row : t.response) largest = std::max(largest, row.head<3>().cwiseAbs().maxCoeff());
  ASSERT_GT(largest, 0.0);
  for (std::size_t m = 0; m < made.size(); ++m) {
    for (int d = 0; d < 3; ++d) {
      ASSERT_NEAR(made[m](d), t.response[m](d), 1e-4 * largest) << "row " << m << " motion " << d;
    }
  }
}

// By hand: one harmonic of the grid, u(m) = 2 |Y| cos(2 pi m / n + arg Y),
// and the mean alone.
TEST(TimeHistories, OneHarmonicByHand) {
  const std::size_t n = 8;
  std::vector<results::Vector6cd> spectrum(n / 2 + 1, results::Vector6cd::Zero());
  spectrum[1](2) = std::polar(0.5, 0.3);
  spectrum[0](0) = std::complex<double>(0.25, 7.0);  // the imaginary part of the mean is dropped
  const std::vector<results::Vector6d> u = SynthesiseHistory(spectrum, n);
  ASSERT_EQ(u.size(), n);
  for (std::size_t m = 0; m < n; ++m) {
    EXPECT_NEAR(u[m](2), std::cos(2.0 * 3.141592653589793 * static_cast<double>(m) / n + 0.3), 1e-12);
    EXPECT_NEAR(u[m](0), 0.25, 1e-12);
    EXPECT_NEAR(u[m](4), 0.0, 1e-12);
  }
}

TEST(TimeHistories, ImpactView) {
  struct Case {
    const char* name;
    std::vector<double> size;
    double end;  // NaN: the whole record
  };
  // Ten rows at 0.1 s.
  const std::vector<double> time = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
  const Case cases[] = {
      {"early impact", {0, 1, -0.5, 0.04, 0.01, 0, 0, 0, 0, 0}, 1.5 * 0.3},
      {"rings to the end", {0, 1, -0.5, 0.4, 0.3, 0.2, 0.1, 0.08, 0.07, 0.06}, kNaN},
      {"at once, at least a tenth", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.15},
      {"nothing", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double view = ImpactViewEnd(time, c.size);
    if (std::isnan(c.end)) {
      EXPECT_TRUE(std::isnan(view)) << view;
    } else {
      EXPECT_NEAR(view, c.end, 1e-12);
    }
  }
}

LimitEntry Limit(const char* location, int direction, std::optional<double> value, double limit) {
  LimitEntry c;
  c.location = location;
  c.quantity = "amplitude";
  c.direction = direction;
  c.basis = "peak";
  c.value = value;
  c.limit = limit;
  if (value) {
    c.utilisation = *value / limit;
    c.ok = *value <= limit;
  }
  return c;
}

std::string Between(const std::string& html, const std::string& id) {
  const std::size_t at = html.find("id=\"" + id + "\">");
  if (at == std::string::npos) return "(none)";
  const std::size_t from = at + id.size() + 6;
  return html.substr(from, html.find("</", from) - from);
}

// The verdict names the outcome, the check of the largest utilisation and
// the mode nearest to the operating speed, from the design results.
TEST(Verdict, GoverningCheckAndNearestMode) {
  DesignResults base;
  base.available = true;
  base.units.length = "m";
  struct Case {
    const char* name;
    std::vector<LimitEntry> limits;
    std::vector<results::OperatingSpeedCheck> operating;
    bool completed;
    const char* headline;
    const char* governing;
    const char* separation;
  };
  const Case cases[] = {
      {"nothing asked", {}, {}, true, "no design checks asked for", "no amplitude or velocity limit", "(none)"},
      {"passes",
       {Limit("centre of gravity", 0, 2e-5, 5e-5), Limit("bearing", 2, 4e-5, 5e-5)},
       {{25.0, 13.96, 25.0 / 13.96, 11.04 / 25.0, 0.2, false}, {25.0, 31.0, 25.0 / 31.0, 6.0 / 25.0, 0.2, false}},
       true, "pass", "amplitude Z at bearing (peak): 4e-05 m against the limit 5e-05 m, pass",
       "31 Hz, 24.0 % from the operating speed 25 Hz (outside the band of +-20 %)"},
      {"a limit fails",
       {Limit("centre of gravity", 0, 6e-5, 5e-5), Limit("bearing", 2, 4e-5, 5e-5)}, {}, true,
       "FAIL: 1 limit check failed", "amplitude X at centre of gravity (peak): 6e-05 m against the limit 5e-05 m, FAIL",
       "(none)"},
      {"a mode in the band", {}, {{10.0, 9.0, 10.0 / 9.0, 0.1, 0.2, true}}, true,
       "FAIL: 1 natural frequency within the band", "no amplitude or velocity limit",
       "9 Hz, 10.0 % from the operating speed 10 Hz (inside the band of +-20 %)"},
      {"not evaluated", {Limit("centre of gravity", 1, std::nullopt, 5e-5)}, {}, true,
       "not every check could be evaluated", "(none)", "(none)"},
      {"not completed", {}, {}, false, "no design verdict: the analysis did not complete", "no amplitude", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignResults d = base;
    d.limitChecks = c.limits;
    d.operating = c.operating;
    const std::string html = VerdictHtml("analysis completed", "", true, c.completed, &d);
    EXPECT_EQ(Between(html, "verdict-headline").rfind(c.headline, 0), 0u) << Between(html, "verdict-headline");
    EXPECT_EQ(Between(html, "verdict-governing").rfind(c.governing, 0), 0u) << Between(html, "verdict-governing");
    EXPECT_EQ(Between(html, "verdict-separation"), c.separation);
    EXPECT_NE(html.find("id=\"outcome\">analysis completed</p>"), std::string::npos);
  }
  // No design results: the outcome alone.
  const std::string none = VerdictHtml("stopped by input errors", "line 3", false, false, nullptr);
  EXPECT_NE(none.find("class=\"outcome bad\" id=\"outcome\">stopped by input errors: line 3</p>"), std::string::npos);
  EXPECT_EQ(none.find("verdict-governing"), std::string::npos);
}

}  // namespace
}  // namespace trema::host
