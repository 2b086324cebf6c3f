// Whole runs of pile groups with mirror planes: the report and the plot data
// of the symmetry-class solution against those of the whole systems
// (TREMA_GROUP_DENSE), on the examples and on random symmetric layouts.
// Both solve the same systems to rounding, so every printed number agrees
// within one unit of its last printed digit and all other text is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/run_engine.h"
#include "impedance/group_symmetry.h"
#include "support/test_support.h"

namespace trema {
namespace {

struct Outputs {
  std::string report;
  std::string plot;
  int planes = 0;  // mirror planes of the run's layout
};

Outputs RunGroupDeck(const std::string& deck, bool dense) {
  if (dense) setenv("TREMA_GROUP_DENSE", "1", 1);
  testing::TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  const testing::RunFiles files = testing::RunDeckIn(context, dir.path(), *model, deck);
  if (dense) unsetenv("TREMA_GROUP_DENSE");
  Outputs out{files.report, files.plot, 0};
  out.planes = FindGroupSymmetry(model->foundation, model->tables.pileCountInt).Planes();
  return out;
}

// One unit of the last digit printed in a number such as -12.345,
// 0.1234E+05 or 7.
double LastDigitUnit(const std::string& number) {
  const std::size_t e = number.find_first_of("EeDd");
  const std::string mantissa = number.substr(0, e);
  const int exponent = e == std::string::npos ? 0 : std::atoi(number.c_str() + e + 1);
  const std::size_t dot = mantissa.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
  return std::pow(10.0, exponent - decimals);
}

double ValueOf(std::string number) {
  std::replace(number.begin(), number.end(), 'D', 'E');
  return std::strtod(number.c_str(), nullptr);
}

// Every line of `actual` as that of `expected`, its numbers within one unit
// of their last printed digit; the first difference is reported. Returns the
// count of numbers that differ at all. A number that both runs print below
// 1e-12 of the largest on its line is rounding noise of a quantity that is
// zero by symmetry (the response across a symmetric load, 1e-21 beside
// 1e-4): its digits are those of the rounding errors and are not compared.
int ExpectAgreeToLastDigit(const std::string& expected, const std::string& actual, const std::string& what) {
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([EeDd][-+]?\d+)?)");
  const std::vector<std::string> e = testing::Lines(expected);
  const std::vector<std::string> a = testing::Lines(actual);
  EXPECT_EQ(e.size(), a.size()) << what << ": line counts differ";
  int differing = 0;
  for (std::size_t i = 0; i < std::min(e.size(), a.size()); ++i) {
    if (e[i] == a[i]) continue;
    if (e[i].find("Date:") != std::string::npos || e[i].find("Path to file") != std::string::npos) continue;
    const auto fail = [&](const std::string& why) {
      ADD_FAILURE() << what << " line " << i + 1 << ": " << why << "\n expected: " << e[i] << "\n   actual: " << a[i];
    };
    // The text between the numbers must be the same.
    if (std::regex_replace(e[i], number, "#") != std::regex_replace(a[i], number, "#")) {
      fail("the text differs");
      return differing;
    }
    double largest = 0.0;
    for (std::sregex_iterator x(e[i].begin(), e[i].end(), number); x != std::sregex_iterator(); ++x) {
      largest = std::max(largest, std::fabs(ValueOf(x->str())));
    }
    std::sregex_iterator x(e[i].begin(), e[i].end(), number);
    std::sregex_iterator y(a[i].begin(), a[i].end(), number);
    for (; x != std::sregex_iterator() && y != std::sregex_iterator(); ++x, ++y) {
      const std::string u = x->str();
      const std::string v = y->str();
      if (u == v) continue;
      ++differing;
      const double unit = std::max(LastDigitUnit(u), LastDigitUnit(v));
      const bool noise = std::max(std::fabs(ValueOf(u)), std::fabs(ValueOf(v))) <= 1e-12 * largest;
      if (!noise && std::fabs(ValueOf(u) - ValueOf(v)) > 1.000001 * unit) {
        fail(u + " and " + v + " differ by more than one unit of the last digit");
        return differing;
      }
    }
  }
  return differing;
}

TEST(SymmetricGroups, ExamplesAgreeWithTheWholeSystems) {
  struct Case {
    const char* deck;
    int planes;
  };
  // The battered example leans its piles in XZ: mirrored in y only.
  for (const Case& c : {Case{"pile_group_interaction.dat", 2}, Case{"battered_pile_group.dat", 1}}) {
    SCOPED_TRACE(c.deck);
    const std::string deck = testing::ExampleDeck(c.deck);
    const Outputs classes = RunGroupDeck(deck, false);
    const Outputs whole = RunGroupDeck(deck, true);
    EXPECT_EQ(c.planes, classes.planes);
    ASSERT_NE(std::string::npos, classes.report.find("FOOTING RESPONSE AMPLITUDES"));
    ExpectAgreeToLastDigit(whole.report, classes.report, "report");
    ExpectAgreeToLastDigit(whole.plot, classes.plot, "plot data");
  }
}

// The example's 3 x 3 group deck with its pile block (and a batter section)
// replaced.
std::string DeckWith(const std::string& piles, const std::string& batter) {
  std::string deck = testing::ExampleDeck("pile_group_interaction.dat");
  const std::size_t from = deck.find("FIXE\n");
  const std::size_t to = deck.find("CONS\n", from);
  deck.replace(from, to - from, piles);
  if (!batter.empty()) deck.insert(deck.find("INTE\n"), batter);
  return deck;
}

std::string Decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// A random layout of piles 0.6 m in diameter at least 1.8 m apart, with one
// or two mirror planes about an off-centre point, fixed or pinned heads,
// some one-plane layouts with piles battered in the plane the mirror keeps.
struct RandomDeck {
  std::string text;
  std::string piles;  // the pile block, for the trace
  std::size_t count = 0;
};

RandomDeck RandomSymmetricDeck(std::mt19937_64& rng, bool twoPlanes) {
  std::uniform_int_distribution<int> cell(0, 5);
  std::uniform_int_distribution<int> centre(-8, 8);
  std::uniform_int_distribution<int> count(1, 7);
  std::uniform_int_distribution<int> coin(0, 1);
  std::uniform_int_distribution<int> degrees(3, 15);
  const double cx = 0.35 * centre(rng);
  const double cy = 0.35 * centre(rng);
  const bool battered = !twoPlanes && coin(rng) == 1;
  const bool turned = !twoPlanes && coin(rng) == 1;  // mirrored in y, battered in XZ
  struct Point {
    std::string x, y;
    double angle;
  };
  std::vector<Point> points;
  std::vector<std::pair<int, int>> used;
  const int wanted = count(rng);
  for (int attempt = 0; attempt < 100 && static_cast<int>(used.size()) < wanted; ++attempt) {
    // The first pile off the planes, so that they exist.
    const int i = used.empty() ? 1 + cell(rng) % 5 : cell(rng);
    const int j = used.empty() && twoPlanes ? 1 + cell(rng) % 5 : cell(rng);
    if (std::find(used.begin(), used.end(), std::make_pair(i, j)) != used.end()) continue;
    used.emplace_back(i, j);
    const double angle = battered && coin(rng) == 1 ? degrees(rng) + 0.5 : 0.0;
    for (const int sx : {1, -1}) {
      for (const int sy : {1, -1}) {
        if ((sx < 0 && i == 0) || (sy < 0 && (j == 0 || !twoPlanes))) continue;
        // Mirrored decimals: the same digits on both sides of the centre.
        const std::string x = Decimal(cx + sx * 1.8 * i);
        const std::string y = Decimal(cy + sy * 1.8 * j);
        points.push_back(turned ? Point{y, x, angle} : Point{x, y, angle});
      }
    }
  }
  std::shuffle(points.begin(), points.end(), rng);
  std::string piles = coin(rng) == 1 ? "FIXE\n" : "PINN\n";
  piles += std::to_string(points.size()) + "\n";
  std::string batter;
  for (std::size_t k = 0; k < points.size(); ++k) {
    piles += std::to_string(k + 1) + ", " + points[k].x + ", " + points[k].y + "\n";
    if (battered) {
      // A vertical pile is written at angle 0 in the plane of the others.
      batter += std::to_string(k + 1) + (turned ? ",XZ," : ",YZ,") + Decimal(points[k].angle) + "\n";
    }
  }
  if (battered) batter = "BATT\n" + batter;
  return {DeckWith(piles, batter), piles + batter, points.size()};
}

TEST(SymmetricGroups, RandomSymmetricLayoutsAgreeWithTheWholeSystems) {
  std::mt19937_64 rng(2033);
  int differing = 0;
  int layouts = 0;
  for (int k = 0; k < 100; ++k) {
    const RandomDeck deck = RandomSymmetricDeck(rng, k % 2 == 0);
    if (deck.count < 2) continue;
    SCOPED_TRACE("layout " + std::to_string(k) + "\n" + deck.piles);
    const Outputs classes = RunGroupDeck(deck.text, false);
    if (classes.report.find("FOOTING RESPONSE AMPLITUDES") == std::string::npos) {
      ADD_FAILURE() << "the run did not finish";
      continue;
    }
    ++layouts;
    EXPECT_GE(classes.planes, k % 2 == 0 ? 2 : 1);
    const Outputs whole = RunGroupDeck(deck.text, true);
    differing += ExpectAgreeToLastDigit(whole.report, classes.report, "report");
    differing += ExpectAgreeToLastDigit(whole.plot, classes.plot, "plot data");
  }
  EXPECT_GT(layouts, 80);
  RecordProperty("numbers differing in their last digit", differing);
}

}  // namespace
}  // namespace trema
