#include "impedance/group_symmetry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "impedance/interaction_factors.h"
#include "impedance/pile_group.h"
#include "support/model_builders.h"

namespace trema {
namespace {

struct Pile {
  double x;
  double y;
  int plane = 0;  // 0 vertical, 1 battered in XZ, 2 in YZ
  double angle = 0.0;
};

// A fixed-head pile impedance in pile axes.
ImpedanceMatrix FixedHeadPile() {
  ImpedanceMatrix k;
  k(kX, kX) = Complex(1.2e5, 3.0e3);
  k(kY, kY) = Complex(1.1e5, 2.8e3);
  k(kZ, kZ) = Complex(5.0e5, 1.0e4);
  k(kRx, kRx) = Complex(8.0e4, 9.0e2);
  k(kRy, kRy) = Complex(8.5e4, 9.5e2);
  k(kRz, kRz) = Complex(2.0e4, 2.0e2);
  k(kX, kRy) = k(kRy, kX) = Complex(-2.5e4, -4.0e2);
  k(kY, kRx) = k(kRx, kY) = Complex(2.4e4, 3.8e2);
  return k;
}

// A group of the given piles with interaction and its static pair factors.
std::unique_ptr<AnalysisModel> GroupOf(const std::vector<Pile>& piles, int headFixed = 1) {
  auto m = std::make_unique<AnalysisModel>();
  const int n = static_cast<int>(piles.size());
  m->tables.pileCountInt = n;
  m->tables.headFixedInt = headFixed;
  m->foundation.pileCount = n;
  m->units.gravity = 9.81;
  testing::SetPileGroupSoil(*m);
  m->foundation.interactionOn = 1;
  m->foundation.interactionCount = 2;
  m->foundation.cgHeight = 1.1;
  for (std::size_t i = 0; i < piles.size(); ++i) {
    m->foundation.pileX[i] = piles[i].x;
    m->foundation.pileY[i] = piles[i].y;
    if (piles[i].plane != 0) {
      m->foundation.batteredOn = 1;
      const std::array<double, 9> a = BatteredPileAngles(piles[i].plane == 1, piles[i].angle);
      for (std::size_t j = 0; j < 9; ++j) m->foundation.pileDirectionAngles[j][i] = a[j];
    }
  }
  StaticInteractionFactors(*m);
  return m;
}

// A grid from (x0, y0); the coordinates go through decimal text as a deck
// gives them.
std::vector<Pile> Grid(int columns, int rows, double x0, double y0, double spacing) {
  const auto decimal = [](double v) { return std::stod(std::to_string(v)); };
  std::vector<Pile> piles;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) piles.push_back({decimal(x0 + spacing * c), decimal(y0 + spacing * r)});
  }
  return piles;
}

// Sets TREMA_GROUP_DENSE for its lifetime.
class DenseGroupPath {
 public:
  DenseGroupPath() { setenv("TREMA_GROUP_DENSE", "1", 1); }
  ~DenseGroupPath() { unsetenv("TREMA_GROUP_DENSE"); }
  DenseGroupPath(const DenseGroupPath&) = delete;
  DenseGroupPath& operator=(const DenseGroupPath&) = delete;
};

double FrobeniusNorm(const ImpedanceMatrix& m) {
  double sum = 0.0;
  for (const Complex& v : m.data) sum += std::norm(v);
  return std::sqrt(sum);
}

double RelativeDistance(const ImpedanceMatrix& a, const ImpedanceMatrix& b) {
  ImpedanceMatrix d;
  for (std::size_t k = 0; k < d.data.size(); ++k) d.data[k] = a.data[k] - b.data[k];
  return FrobeniusNorm(d) / FrobeniusNorm(b);
}

double RelativeDistance(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  double diff = 0.0;
  double norm = 0.0;
  for (std::size_t k = 0; k < b.size(); ++k) {
    diff += std::norm(a[k] - b[k]);
    norm += std::norm(b[k]);
  }
  return std::sqrt(diff / norm);
}

TEST(GroupSymmetryTest, MirrorPlanesOfLayouts) {
  struct Case {
    const char* name;
    std::vector<Pile> piles;
    bool mirroredX;  // plane normal to x
    bool mirroredY;
  };
  std::vector<Pile> moved = Grid(4, 3, -2.7, -1.8, 1.8);
  moved[1].x += 0.01;
  std::vector<Pile> centreUp = Grid(3, 3, -1.8, -1.8, 1.8);
  centreUp[4].y += 0.3;  // still mirrored in x: alone on its line, on the plane
  std::vector<Pile> oneUlp = Grid(2, 2, -1.25, -1.25, 2.5);
  oneUlp[3].x = std::nextafter(oneUlp[3].x, 10.0);
  std::vector<Pile> offByNano = Grid(2, 2, -1.25, -1.25, 2.5);
  offByNano[3].x += 1e-9;
  std::vector<Pile> twoAtOnePlace = {{-1, 0}, {1, 0}, {1, 0}, {-1, 0}};
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {"centred 4 x 3 grid", Grid(4, 3, -2.7, -1.8, 1.8), true, true},
      {"grid off the reference point", Grid(5, 2, 10.0, 3.0, 1.75), true, true},
      {"decimal coordinates 0.1 .. 0.3", {{0.1, 0.0}, {0.2, 0.0}, {0.3, 0.0}, {0.1, 0.7}, {0.2, 0.7}, {0.3, 0.7}},
       true, true},
      {"one pile moved", moved, false, false},
      {"centre pile moved across x", centreUp, true, false},
      {"a row on the axis: every pile on the plane normal to y", Grid(6, 1, -4.5, 0.0, 1.8), true, false},
      // Mirrored coordinates are compared to within decimal rounding; the
      // line of an image (the other coordinate) must be the same double.
      {"one coordinate one unit in the last place off", oneUlp, true, false},
      {"one coordinate 1e-9 off", offByNano, false, false},
      {"decimal coordinates 10 .. 17.2 about 13.6",
       {{10.0, 3.0}, {11.8, 3.0}, {13.6, 3.0}, {15.4, 3.0}, {17.2, 3.0}, {10.0, 4.8}, {11.8, 4.8}, {13.6, 4.8},
        {15.4, 4.8}, {17.2, 4.8}},
       true, true},
      {"two piles at one position", twoAtOnePlace, false, false},
      {"a triangle", {{-1.0, 0.0}, {1.0, 0.0}, {0.0, 1.7}}, true, false},
      {"infinite coordinate", {{-inf, 0.0}, {inf, 0.0}}, false, false},
      // A batter across a plane (XZ across the plane normal to x) mirrors
      // only to single precision in the direction cosines: not exact.
      {"XZ batter negated across x, kept across y",
       {{-1.25, -1.25, 1, -9.46}, {1.25, -1.25, 1, 9.46}, {-1.25, 1.25, 1, -9.46}, {1.25, 1.25, 1, 9.46}}, false,
       true},
      {"YZ batter kept across x, negated across y",
       {{-1.25, -1.25, 2, -7.0}, {1.25, -1.25, 2, -7.0}, {-1.25, 1.25, 2, 7.0}, {1.25, 1.25, 2, 7.0}}, true, false},
      {"XZ batter the same everywhere",
       {{-1.25, -1.25, 1, 9.46}, {1.25, -1.25, 1, 9.46}, {-1.25, 1.25, 1, 9.46}, {1.25, 1.25, 1, 9.46}}, false,
       true},
      {"XZ batter on the plane normal to x", {{0.0, -1.0, 1, 5.0}, {0.0, 1.0, 1, 5.0}}, false, true},
      {"one pile battered, its image vertical", {{-1.0, 0.0, 1, 5.0}, {1.0, 0.0}}, false, false},
      {"batter plane differs from its image's", {{-1.0, 0.0, 2, 5.0}, {1.0, 0.0, 1, 5.0}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = GroupOf(c.piles);
    const GroupSymmetry s = FindGroupSymmetry(m->foundation, m->tables.pileCountInt);
    EXPECT_EQ(c.mirroredX, s.mirrored[0]);
    EXPECT_EQ(c.mirroredY, s.mirrored[1]);
    EXPECT_EQ(s.Planes() == 0 ? 0u : (1u << s.Planes()), s.classes.size());
  }
  // Direction angles the deck's section does not make are not compared.
  auto odd = GroupOf({{-1.0, 0.0, 1, 5.0}, {1.0, 0.0, 1, -5.0}});
  odd->foundation.pileDirectionAngles[1][0] = 89.0;
  EXPECT_EQ(0, FindGroupSymmetry(odd->foundation, 2).Planes());
  // Without BATT the angles are not looked at.
  odd->foundation.batteredOn = 0;
  EXPECT_EQ(1, FindGroupSymmetry(odd->foundation, 2).Planes());
}

// The class vectors u (one per orbit and class) of a layout are orthogonal,
// n in all (a basis), and each orbit holds a pile and its images with the
// class's parity for the mirrors that lead there.
TEST(GroupSymmetryTest, ClassVectorsFormAnOrthogonalBasis) {
  const std::vector<std::vector<Pile>> layouts = {
      Grid(4, 3, -2.7, -1.8, 1.8), Grid(5, 5, -3.6, -3.6, 1.8), Grid(5, 1, 0.0, 0.0, 2.0),
      {{-1.0, 0.0}, {1.0, 0.0}, {0.0, 1.7}, {0.0, -1.7}, {0.0, 0.0}}};
  for (const std::vector<Pile>& piles : layouts) {
    const int n = static_cast<int>(piles.size());
    SCOPED_TRACE(n);
    const auto m = GroupOf(piles);
    const GroupSymmetry s = FindGroupSymmetry(m->foundation, n);
    ASSERT_GT(s.Planes(), 0);
    std::vector<std::vector<int>> vectors;
    for (const GroupSymmetry::Class& c : s.classes) {
      for (int a = 0; a < c.Orbits(); ++a) {
        std::vector<int> u(static_cast<std::size_t>(n), 0);
        const std::uint32_t begin = c.start[static_cast<std::size_t>(a)];
        const int first = c.pile[begin];
        EXPECT_EQ(1, c.sign[begin]);
        for (std::uint32_t t = begin; t < c.start[static_cast<std::size_t>(a) + 1]; ++t) {
          const int k = c.pile[t];
          EXPECT_GE(k, first);
          u[static_cast<std::size_t>(k)] = c.sign[t];
        }
        // The vector has the class's parity under each mirror.
        for (std::size_t plane = 0; plane < 2; ++plane) {
          if (!s.mirrored[plane]) continue;
          for (int k = 0; k < n; ++k) {
            EXPECT_EQ(c.parity[plane] * u[static_cast<std::size_t>(k)],
                      u[static_cast<std::size_t>(s.image[plane][static_cast<std::size_t>(k)])]);
          }
        }
        vectors.push_back(u);
      }
    }
    ASSERT_EQ(static_cast<std::size_t>(n), vectors.size());
    // The first class is the all-symmetric one and holds every orbit; the
    // others point to theirs, members in the same order.
    const GroupSymmetry::Class& all = s.classes[0];
    EXPECT_EQ((std::array<int, 2>{1, 1}), all.parity);
    for (const GroupSymmetry::Class& c : s.classes) {
      ASSERT_EQ(static_cast<std::size_t>(all.Orbits()), c.position.size());
      int next = 0;
      for (int a = 0; a < all.Orbits(); ++a) {
        const int p = c.position[static_cast<std::size_t>(a)];
        if (p < 0) continue;
        EXPECT_EQ(next++, p);
        ASSERT_EQ(all.Members(a), c.Members(p));
        for (int t = 0; t < c.Members(p); ++t) {
          EXPECT_EQ(all.pile[all.start[static_cast<std::size_t>(a)] + static_cast<std::uint32_t>(t)],
                    c.pile[c.start[static_cast<std::size_t>(p)] + static_cast<std::uint32_t>(t)]);
        }
      }
      EXPECT_EQ(c.Orbits(), next);
    }
    for (std::size_t a = 0; a < vectors.size(); ++a) {
      for (std::size_t b = a + 1; b < vectors.size(); ++b) {
        int dot = 0;
        for (int k = 0; k < n; ++k) dot += vectors[a][static_cast<std::size_t>(k)] * vectors[b][static_cast<std::size_t>(k)];
        EXPECT_EQ(0, dot) << a << " " << b;
      }
    }
  }
}

// A random layout with one or two exact mirror planes: piles in a quarter
// (or half) of the plan, on a grid of 0.75 m, mirrored about a
// centre on a grid of an eighth, some of them battered as their images.
std::vector<Pile> RandomSymmetricLayout(std::mt19937_64& rng, bool twoPlanes, bool battered) {
  std::uniform_int_distribution<int> cells(0, 14);
  std::uniform_int_distribution<int> centre(-40, 40);
  std::uniform_int_distribution<int> count(2, 12);
  std::uniform_int_distribution<int> batter(0, 3);
  std::uniform_int_distribution<int> degrees(2, 12);
  const double cx = centre(rng) / 8.0;
  const double cy = centre(rng) / 8.0;
  std::vector<Pile> piles;
  std::vector<std::pair<int, int>> used;
  const int wanted = count(rng);
  for (int attempt = 0; attempt < 200 && static_cast<int>(used.size()) < wanted; ++attempt) {
    const int i = cells(rng);
    const int j = twoPlanes ? cells(rng) : cells(rng) - 7;
    if (std::find(used.begin(), used.end(), std::make_pair(i, j)) != used.end()) continue;
    used.emplace_back(i, j);
    const double dx = 0.75 * i;
    const double dy = 0.75 * j;
    // Batter only in the plane the mirror keeps (YZ for the plane normal to
    // x); with two planes there is none.
    const int kind = battered && !twoPlanes && batter(rng) % 2 == 0 ? 2 : 0;
    const double angle = kind == 0 ? 0.0 : degrees(rng) + 0.25;
    const std::vector<std::pair<int, int>> images =
        twoPlanes ? std::vector<std::pair<int, int>>{{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}
                  : std::vector<std::pair<int, int>>{{1, 1}, {-1, 1}};
    for (const auto& [sx, sy] : images) {
      if ((sx < 0 && i == 0) || (sy < 0 && j == 0)) continue;  // on the plane: its own image
      piles.push_back({cx + sx * dx, twoPlanes ? cy + sy * dy : cy + dy, kind, angle});
    }
  }
  std::shuffle(piles.begin(), piles.end(), rng);
  // Half of the one-plane layouts turned by a right angle: mirrored in y,
  // battered in XZ.
  if (!twoPlanes && std::uniform_int_distribution<int>(0, 1)(rng) == 1) {
    for (Pile& p : piles) {
      std::swap(p.x, p.y);
      if (p.plane == 2) p.plane = 1;
    }
  }
  return piles;
}

// The symmetric path against the whole systems: group impedance within 1e-12
// in matrix norm, and the piles' solutions within 1e-12, over random
// layouts, head conditions and static and dynamic frequencies.
TEST(GroupSymmetryTest, SymmetricPathEqualsWholeSystemsOnRandomLayouts) {
  std::mt19937_64 rng(33);
  const ImpedanceMatrix kp = FixedHeadPile();
  std::uniform_real_distribution<double> frequency(1.0, 200.0);
  double worst = 0.0;
  int differingBits = 0;
  for (int layout = 0; layout < 100; ++layout) {
    const bool twoPlanes = layout % 2 == 0;
    const std::vector<Pile> piles = RandomSymmetricLayout(rng, twoPlanes, layout % 3 == 0);
    const int headFixed = layout % 4 == 3 ? 0 : 1;
    SCOPED_TRACE("layout " + std::to_string(layout) + ", " + std::to_string(piles.size()) + " piles");
    if (piles.size() < 2) continue;
    const auto m = GroupOf(piles, headFixed);
    const GroupSymmetry s = FindGroupSymmetry(m->foundation, m->tables.pileCountInt);
    // The constructed planes are always found (a one-plane layout may have
    // the other by chance).
    if (twoPlanes) {
      EXPECT_EQ(2, s.Planes());
    } else {
      EXPECT_GE(s.Planes(), 1);
    }
    const double omega = layout % 5 == 0 ? 6.0 : frequency(rng);
    ImpedanceMatrix symmetric;
    ImpedanceMatrix dense;
    int s1 = -1;
    int s2 = -1;
    PileGroupImpedance(*m, kp, omega, symmetric, GroupSolver::kFactorised, &s1);
    detail::GroupFlexibilitySolutions xs;
    detail::GroupFlexibilitySolutions xd;
    ASSERT_EQ(0, detail::SolveGroupFlexibility(*m, kp, omega, xs));
    ASSERT_EQ(0, detail::SolveGroupFlexibility(*m, kp, omega, xd, true));
    {
      const DenseGroupPath forced;
      PileGroupImpedance(*m, kp, omega, dense, GroupSolver::kFactorised, &s2);
    }
    ASSERT_EQ(0, s1);
    ASSERT_EQ(0, s2);
    const double distance = RelativeDistance(symmetric, dense);
    EXPECT_LE(distance, 1e-12);
    worst = std::max(worst, distance);
    if (symmetric.data != dense.data) ++differingBits;
    EXPECT_EQ(xd.lateralPerPile, xs.lateralPerPile);
    EXPECT_EQ(headFixed != 0 ? 2 : 1, xs.lateralPerPile);
    for (const auto& [sym, whole] : {std::pair(&xs.vertical, &xd.vertical), std::pair(&xs.lateralX, &xd.lateralX),
                                     std::pair(&xs.lateralY, &xd.lateralY)}) {
      ASSERT_EQ(whole->size(), sym->size());
      EXPECT_LE(RelativeDistance(*sym, *whole), 1e-12);
    }
  }
  // The two paths are distinct computations (not the same bits by accident).
  EXPECT_GT(differingBits, 0);
  RecordProperty("worst relative distance", std::to_string(worst));
}

// The examples' symmetric groups, and the head forces of each pile: the
// solution of a unit vertical cap displacement carries the same force in
// every pile of an orbit, and that of a unit rotation (weight x) opposite
// forces in mirrored piles.
TEST(GroupSymmetryTest, MirroredPilesCarryMirroredHeadForces) {
  // The battered example's layout: mirrored in y (XZ batter), not in x.
  const std::vector<Pile> battered = {
      {-1.25, -1.25, 1, -9.46}, {1.25, -1.25, 1, 9.46}, {-1.25, 1.25, 1, -9.46}, {1.25, 1.25, 1, 9.46}};
  for (const std::vector<Pile>& piles : {battered, Grid(3, 3, -1.8, -1.8, 1.8)}) {
    SCOPED_TRACE(piles.size());
    const auto m = GroupOf(piles);
    const GroupSymmetry s = FindGroupSymmetry(m->foundation, m->tables.pileCountInt);
    ASSERT_EQ(piles.size() == 4 ? 1 : 2, s.Planes());
    detail::GroupFlexibilitySolutions x;
    ASSERT_EQ(0, detail::SolveGroupFlexibility(*m, FixedHeadPile(), 80.0, x));
    const std::size_t n = piles.size();
    for (std::size_t plane = 0; plane < 2; ++plane) {
      if (!s.mirrored[plane]) continue;
      for (std::size_t i = 0; i < n; ++i) {
        const auto j = static_cast<std::size_t>(s.image[plane][i]);
        const double scale = std::abs(x.vertical[i]);
        EXPECT_NEAR(0.0, std::abs(x.vertical[i] - x.vertical[j]), 1e-13 * scale);
        // The weight along the mirror's normal (centred layouts) is
        // antisymmetric, the other one symmetric.
        const std::size_t across = plane == 0 ? n : 2 * n;
        const std::size_t along = plane == 0 ? 2 * n : n;
        EXPECT_NEAR(0.0, std::abs(x.vertical[across + i] + x.vertical[across + j]), 1e-12 * scale);
        EXPECT_NEAR(0.0, std::abs(x.vertical[along + i] - x.vertical[along + j]), 1e-12 * scale);
      }
    }
  }
}

TEST(GroupSymmetryTest, LayoutWithoutSymmetryTakesTheWholeSystems) {
  std::vector<Pile> piles = Grid(4, 3, -2.7, -1.8, 1.8);
  piles[1].x += 0.01;
  const auto m = GroupOf(piles);
  const PileGroupPlan plan(*m);
  EXPECT_EQ(0, plan.MirrorPlanes());
  const ImpedanceMatrix kp = FixedHeadPile();
  ImpedanceMatrix g;
  ImpedanceMatrix whole;
  PileGroupImpedance(*m, kp, 60.0, g);
  {
    const DenseGroupPath forced;
    PileGroupImpedance(*m, kp, 60.0, whole);
  }
  EXPECT_EQ(whole.data, g.data);
  // The regular grid has both planes in the plan shared by a sweep's threads.
  const auto regular = GroupOf(Grid(4, 3, -2.7, -1.8, 1.8));
  EXPECT_EQ(2, PileGroupPlan(*regular).MirrorPlanes());
}

TEST(GroupSymmetryTest, SingularClassIsReportedAsTheWholeSystemWouldBe) {
  // Fully interacting piles (factor 1 at every pair): the vertical matrix is
  // fzz times the all-ones matrix, singular in the symmetric class.
  const auto m = GroupOf(Grid(2, 2, -1.0, -1.0, 2.0));
  for (PairFactors& pf : m->tables.pairFactors) pf.vertical = 1.0;
  ImpedanceMatrix kp;
  for (int d = 0; d < 6; ++d) kp(d, d) = Complex(4.0, 0.0);
  int status = -1;
  ImpedanceMatrix g;
  PileGroupImpedance(*m, kp, 5.0, g, GroupSolver::kFactorised, &status);
  EXPECT_EQ(kGroupSingularFlexibility, status);
  for (const Complex& v : g.data) EXPECT_EQ(Complex(0.0, 0.0), v);
  const DenseGroupPath forced;
  PileGroupImpedance(*m, kp, 5.0, g, GroupSolver::kFactorised, &status);
  EXPECT_EQ(kGroupSingularFlexibility, status);
}

}  // namespace
}  // namespace trema
