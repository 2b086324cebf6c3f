#include "impedance/pile_group.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "impedance/interaction_factors.h"
#include "impedance/pile_group_factors.h"
#include "impedance/rigid_transform.h"
#include "support/closeness.h"
#include "support/model_builders.h"

namespace trema {
namespace {

constexpr double kHalfPiSingle = 1.5707963705062866;

double Single(double x) { return static_cast<double>(static_cast<float>(x)); }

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

std::unique_ptr<AnalysisModel> Group(int n) {
  auto model = std::make_unique<AnalysisModel>();
  model->tables.pileCountInt = n;
  model->tables.headFixedInt = 1;
  model->foundation.pileCount = n;
  model->units.gravity = 9.81;
  return model;
}

void SetAngles(FoundationModel& f, int pile, std::array<double, 9> angles) {
  for (std::size_t j = 0; j < 9; ++j) f.pileDirectionAngles[j][static_cast<std::size_t>(pile)] = angles[j];
}

constexpr std::array<double, 9> kVertical{0, 90, 90, 90, 0, 90, 90, 90, 0};

// Each entry relative to itself, with a floor of a thousandth of the largest
// entry for entries that cancel to almost nothing.
testing::Tolerance EntryTolerance(double relative, const ImpedanceMatrix& expected) {
  return testing::Relative(relative).Plus(relative * 1e-3 * testing::LargestModulus(expected));
}

TEST(PileGroupTest, OnePileAtTheReferencePointIsThePile) {
  const auto m = Group(1);
  const ImpedanceMatrix kp = FixedHeadPile();
  ImpedanceMatrix g;
  int status = -1;
  PileGroupImpedance(*m, kp, 20.0, g, GroupSolver::kFactorised, &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(kp.data, g.data);
  // A single pile takes the path without interaction even when INTE is set.
  m->foundation.interactionOn = 1;
  ImpedanceMatrix g2;
  PileGroupImpedance(*m, kp, 20.0, g2);
  EXPECT_EQ(kp.data, g2.data);
}

TEST(PileGroupTest, TwoSymmetricPilesWithoutInteraction) {
  const auto m = Group(2);
  const double d = 1.5;
  m->foundation.pileX[0] = d;
  m->foundation.pileX[1] = -d;
  const ImpedanceMatrix kp = FixedHeadPile();
  ImpedanceMatrix g;
  PileGroupImpedance(*m, kp, 20.0, g);
  const Complex zero(0.0, 0.0);
  EXPECT_EQ(zero, g(kX, kRz));
  EXPECT_EQ(zero, g(kY, kRz));
  EXPECT_EQ(zero, g(kZ, kRx));
  EXPECT_EQ(zero, g(kZ, kRy));
  EXPECT_EQ(zero, g(kRx, kRy));
  EXPECT_EQ(zero, g(kRx, kRz));
  EXPECT_EQ(zero, g(kRy, kRz));
  EXPECT_EQ(2.0 * kp(kRy, kRy) + 2.0 * d * d * kp(kZ, kZ), g(kRy, kRy));
  EXPECT_EQ(2.0 * kp(kRz, kRz) + 2.0 * d * d * kp(kY, kY), g(kRz, kRz));
  EXPECT_EQ(2.0 * kp(kX, kRy), g(kX, kRy));
  EXPECT_EQ(2.0 * kp(kRx, kRx), g(kRx, kRx));
}

// The assembly equals the sum over the piles of T^T K T, K restricted to the
// eight entries the group uses, T the shift to a head at (-x, -y, -h).
TEST(PileGroupTest, WithoutInteractionEqualsTheSumOfShiftedPiles) {
  const int n = 5;
  const auto m = Group(n);
  const double h = 1.3;
  m->foundation.cgHeight = h;
  m->foundation.batteredOn = 1;
  const std::array<std::array<double, 2>, n> xy{{{0.0, 0.0}, {2.0, 1.0}, {-1.5, 2.5}, {3.0, -2.0}, {-2.2, -0.7}}};
  for (int i = 0; i < n; ++i) {
    m->foundation.pileX[static_cast<std::size_t>(i)] = xy[static_cast<std::size_t>(i)][0];
    m->foundation.pileY[static_cast<std::size_t>(i)] = xy[static_cast<std::size_t>(i)][1];
    SetAngles(m->foundation, i, kVertical);
  }
  SetAngles(m->foundation, 1, {12, 90, 102, 90, 0, 90, 78, 90, 12});
  SetAngles(m->foundation, 3, {0, 90, 90, 90, 8, 98, 90, 82, 8});
  const ImpedanceMatrix kp = FixedHeadPile();

  ImpedanceMatrix expected;
  for (int i = 0; i < n; ++i) {
    const ImpedanceMatrix ki = RotatePileImpedance(kp, m->foundation, i);
    ImpedanceMatrix used;
    for (int d = 0; d < 6; ++d) used(d, d) = ki(d, d);
    used(kX, kRy) = used(kRy, kX) = ki(kX, kRy);
    used(kY, kRx) = used(kRx, kY) = ki(kY, kRx);
    const double x = xy[static_cast<std::size_t>(i)][0];
    const double y = xy[static_cast<std::size_t>(i)][1];
    RealMatrix6 t = RealMatrix6::Identity();
    t(0, 4) = -h;
    t(0, 5) = y;
    t(1, 3) = h;
    t(1, 5) = -x;
    t(2, 3) = -y;
    t(2, 4) = x;
    const ImpedanceMatrix shifted = RigidTransform(used, t);
    for (std::size_t k = 0; k < 36; ++k) expected.data[k] += shifted.data[k];
  }
  ImpedanceMatrix g;
  PileGroupImpedance(*m, kp, 20.0, g);
  EXPECT_TRUE(testing::MatrixClose(g, expected, EntryTolerance(1e-12, expected)));
}

// Two piles along x with given factors: the 2x2 flexibility systems invert by hand.
std::unique_ptr<AnalysisModel> TwoInteractingPiles() {
  auto m = Group(2);
  m->foundation.interactionOn = 1;
  m->foundation.interactionCount = 2;
  m->foundation.endBearing = 1;
  m->foundation.pileX[1] = 1.8;
  m->foundation.cgHeight = 0.8;
  m->tables.pileRadiusMean[0] = 0.3;
  m->soil.tipVs = 300.0;
  m->soil.layerCount = 2.0;
  m->soil.layerThickness[0] = 5.0;
  m->soil.layerThickness[1] = 5.0;
  m->soil.layerVs[0] = 100.0;
  m->soil.layerVs[1] = 300.0;
  PairFactors pf;
  pf.spacing = 3.0;
  pf.angleX = 0.0;
  pf.angleY = kHalfPiSingle;
  pf.vertical = 0.4;
  pf.lateral0 = {0.3, 0.1, 0.05};
  pf.lateral90 = {0.2, 0.06, 0.03};
  m->tables.pairFactors = {pf};
  return m;
}

TEST(PileGroupTest, StaticFactorsUpToTenRadiansPerSecond) {
  const auto m = TwoInteractingPiles();
  m->tables.headFixedInt = 0;
  const ImpedanceMatrix kp = FixedHeadPile();
  const PairFactors& pf = m->tables.pairFactors[0];
  // Flexibility of one pile: z decoupled; x with its rotation about y.
  const Complex fzz = 1.0 / kp(kZ, kZ);
  const Complex fxx = kp(kRy, kRy) / (kp(kX, kX) * kp(kRy, kRy) - kp(kX, kRy) * kp(kX, kRy));
  const Complex fyy = kp(kRx, kRx) / (kp(kY, kY) * kp(kRx, kRx) - kp(kY, kRx) * kp(kY, kRx));
  const double h = 0.8;
  for (const GroupSolver solver : {GroupSolver::kFactorised, GroupSolver::kLiteral}) {
    SCOPED_TRACE(static_cast<int>(solver));
    struct Case {
      double omega;
      Complex vertical;
      Complex lateralX;
      Complex lateralY;
    };
    const double c = std::cos(kHalfPiSingle);
    std::vector<Case> cases{{10.0, Single(0.4), Single(0.3), Single(0.3 * c * c + 0.2)}};
    for (const double omega : {10.000001, 10.5}) {
      const double a = 2.0 * 0.3 * omega / 300.0;
      cases.push_back({omega, DynamicVerticalFactor(a, 3.0, 0.4),
                       DynamicLateralFactors(a, 3.0, 0.0, pf.lateral0, pf.lateral90)[0],
                       DynamicLateralFactors(a, 3.0, kHalfPiSingle, pf.lateral0, pf.lateral90)[0]});
    }
    for (const Case& k : cases) {
      SCOPED_TRACE(k.omega);
      ImpedanceMatrix g;
      int status = -1;
      PileGroupImpedance(*m, kp, k.omega, g, solver, &status);
      ASSERT_EQ(0, status);
      const Complex szz = 2.0 / (fzz * (1.0 + k.vertical));
      const Complex sxx = 2.0 / (fxx * (1.0 + k.lateralX));
      const Complex syy = 2.0 / (fyy * (1.0 + k.lateralY));
      EXPECT_NEAR(0.0, std::abs(szz - g(kZ, kZ)) / std::abs(szz), 1e-12);
      EXPECT_NEAR(0.0, std::abs(sxx - g(kX, kX)) / std::abs(sxx), 1e-12);
      EXPECT_NEAR(0.0, std::abs(syy - g(kY, kY)) / std::abs(syy), 1e-12);
      // Pinned heads: no rocking of the piles' own; the h terms remain.
      EXPECT_NEAR(0.0, std::abs(-h * sxx - g(kX, kRy)) / std::abs(sxx), 1e-12);
      EXPECT_NEAR(0.0, std::abs(h * syy - g(kY, kRx)) / std::abs(syy), 1e-12);
      EXPECT_NEAR(0.0, std::abs(h * h * syy - g(kRx, kRx)) / std::abs(syy), 1e-12);
      // Rocking about y from the vertical terms of two piles at 0 and 1.8.
      const Complex sxxzz = 1.8 * 1.8 * szz / 2.0 * (1.0 + k.vertical) / (1.0 - k.vertical * k.vertical);
      EXPECT_NEAR(0.0, std::abs(sxxzz + h * h * sxx - g(kRy, kRy)) / std::abs(g(kRy, kRy)), 1e-12);
    }
  }
}

TEST(PileGroupTest, DimensionlessFrequencyOfTheInteraction) {
  const ImpedanceMatrix kp = FixedHeadPile();
  const Complex fzz = 1.0 / kp(kZ, kZ);
  const Complex fxx = kp(kRy, kRy) / (kp(kX, kX) * kp(kRy, kRy) - kp(kX, kRy) * kp(kX, kRy));
  const double omega = 50.0;
  const double tipA = 2.0 * 0.3 * omega / 300.0;
  const double meanA = 2.0 * 0.3 * omega / 200.0;  // thickness-weighted mean Vs of the layers
  struct Case {
    int interactionCount;
    int endBearing;
    double sideVs;  // one side layer when not zero
    double av;
    double ah;
  };
  const Case cases[] = {
      {2, 1, 0.0, tipA, tipA},
      {2, 0, 0.0, tipA, meanA},
      {1, 1, 0.0, meanA, meanA},
      {1, 0, 150.0, 2.0 * 0.3 * omega / (2750.0 / 15.0), 2.0 * 0.3 * omega / (2750.0 / 15.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interactionCount * 10 + c.endBearing);
    const auto m = TwoInteractingPiles();
    m->tables.headFixedInt = 0;
    m->foundation.interactionCount = c.interactionCount;
    m->foundation.endBearing = c.endBearing;
    if (c.sideVs != 0.0) {
      m->soil.sideLayerCount = 1.0;
      m->soil.sideThickness[0] = 5.0;
      m->soil.sideVs[0] = c.sideVs;
    }
    const PairFactors& pf = m->tables.pairFactors[0];
    ImpedanceMatrix g;
    PileGroupImpedance(*m, kp, omega, g);
    const Complex szz = 2.0 / (fzz * (1.0 + DynamicVerticalFactor(c.av, 3.0, 0.4)));
    const Complex sxx = 2.0 / (fxx * (1.0 + DynamicLateralFactors(c.ah, 3.0, 0.0, pf.lateral0, pf.lateral90)[0]));
    EXPECT_NEAR(0.0, std::abs(szz - g(kZ, kZ)) / std::abs(szz), 1e-12);
    EXPECT_NEAR(0.0, std::abs(sxx - g(kX, kX)) / std::abs(sxx), 1e-12);
  }
  // Without a tip velocity both frequencies are 0.
  const auto m = TwoInteractingPiles();
  m->tables.headFixedInt = 0;
  m->soil.tipVs = 0.0;
  ImpedanceMatrix g;
  PileGroupImpedance(*m, kp, omega, g);
  const Complex szz = 2.0 / (fzz * (1.0 + DynamicVerticalFactor(0.0, 3.0, 0.4)));
  EXPECT_NEAR(0.0, std::abs(szz - g(kZ, kZ)) / std::abs(szz), 1e-12);
}

// Twelve piles on a 4 x 3 grid, two of them battered, with the static factors
// of the soil above.
std::unique_ptr<AnalysisModel> TwelvePiles(int headFixed) {
  auto m = Group(12);
  testing::SetPileGroupSoil(*m);
  m->tables.headFixedInt = headFixed;
  m->foundation.interactionOn = 1;
  m->foundation.interactionCount = 2;
  m->foundation.batteredOn = 1;
  m->foundation.cgHeight = 1.1;
  for (int i = 0; i < 12; ++i) {
    const auto k = static_cast<std::size_t>(i);
    m->foundation.pileX[k] = -2.7 + 1.8 * (i % 4) + 0.1 * (i / 4);
    m->foundation.pileY[k] = -1.8 + 1.8 * (i / 4);
    SetAngles(m->foundation, i, kVertical);
  }
  SetAngles(m->foundation, 0, {10, 90, 100, 90, 0, 90, 80, 90, 10});
  SetAngles(m->foundation, 11, {0, 90, 90, 90, 10, 100, 90, 80, 10});
  StaticInteractionFactors(*m);
  return m;
}

TEST(PileGroupTest, FactorisedAndLiteralPathsAgree) {
  const ImpedanceMatrix kp = FixedHeadPile();
  for (const int headFixed : {1, 0}) {
    SCOPED_TRACE(headFixed);
    const auto m = TwelvePiles(headFixed);
    ASSERT_EQ(66u, m->tables.pairFactors.size());
    for (const double omega : {5.0, 10.0, 40.0, 150.0}) {
      SCOPED_TRACE(omega);
      ImpedanceMatrix literal;
      ImpedanceMatrix factorised;
      int s1 = -1;
      int s2 = -1;
      PileGroupImpedance(*m, kp, omega, literal, GroupSolver::kLiteral, &s1);
      PileGroupImpedance(*m, kp, omega, factorised, GroupSolver::kFactorised, &s2);
      ASSERT_EQ(0, s1);
      ASSERT_EQ(0, s2);
      EXPECT_TRUE(testing::MatrixClose(factorised, literal, EntryTolerance(1e-9, literal)));
      // The group impedance is symmetric and interaction softens it.
      for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) EXPECT_EQ(factorised(i, j), factorised(j, i));
      }
      EXPECT_LT(factorised(kZ, kZ).real(), 12.0 * kp(kZ, kZ).real());
      if (headFixed == 0) {
        // Pinned heads: no rocking of the piles' own about x from the lateral terms.
        EXPECT_NE(Complex(0.0, 0.0), factorised(kX, kX));
      }
    }
  }
}

TEST(PileGroupTest, FrequenciesMayRunOnSeveralThreads) {
  const ImpedanceMatrix kp = FixedHeadPile();
  const auto m = TwelvePiles(1);
  const std::array<double, 4> omegas{3.0, 25.0, 60.0, 120.0};
  std::array<ImpedanceMatrix, 4> serial;
  for (std::size_t k = 0; k < omegas.size(); ++k) PileGroupImpedance(*m, kp, omegas[k], serial[k]);
  std::array<ImpedanceMatrix, 4> parallel;
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < omegas.size(); ++k) {
    threads.emplace_back([&, k] { PileGroupImpedance(*m, kp, omegas[k], parallel[k]); });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t k = 0; k < omegas.size(); ++k) EXPECT_EQ(serial[k].data, parallel[k].data);
}

TEST(PileGroupTest, ZeroPivotIsReportedNotTurnedIntoNaN) {
  // Coincident piles interact fully: the flexibility matrix is singular.
  // A real impedance with powers of two keeps the elimination exact.
  ImpedanceMatrix kp;
  for (int d = 0; d < 6; ++d) kp(d, d) = Complex(4.0, 0.0);
  for (const GroupSolver solver : {GroupSolver::kFactorised, GroupSolver::kLiteral}) {
    SCOPED_TRACE(static_cast<int>(solver));
    const auto m = Group(2);
    m->foundation.interactionOn = 1;
    m->tables.pileRadiusMean[0] = 0.3;
    m->tables.pairFactors.assign(1, PairFactors{0.0, kHalfPiSingle, kHalfPiSingle, 1.0, {1.0, 1.0, 1.0},
                                                {1.0, 1.0, 1.0}});
    ImpedanceMatrix g;
    g(0, 0) = Complex(7.0, 7.0);
    int status = -1;
    PileGroupImpedance(*m, kp, 5.0, g, solver, &status);
    EXPECT_EQ(kGroupSingularFlexibility, status);
    for (const Complex& v : g.data) EXPECT_EQ(Complex(0.0, 0.0), v);

    // A single-pile head matrix that cannot be inverted.
    ImpedanceMatrix bad = FixedHeadPile();
    bad(kZ, kZ) = Complex(0.0, 0.0);
    m->tables.pairFactors[0].spacing = 3.0;
    m->tables.pairFactors[0].vertical = 0.3;
    PileGroupImpedance(*m, bad, 5.0, g, solver, &status);
    EXPECT_EQ(kGroupSingularFlexibility, status);
    for (const Complex& v : g.data) EXPECT_FALSE(std::isnan(v.real()) || std::isnan(v.imag()));
  }
}

TEST(PileGroupTest, LayoutOutsideTheTablesIsRefused) {
  const ImpedanceMatrix kp = FixedHeadPile();
  struct Case {
    int piles;
    bool interaction;
  };
  for (const Case& c : {Case{0, false}, Case{501, false}, Case{3, true}}) {
    SCOPED_TRACE(c.piles);
    const auto m = Group(c.piles);
    m->foundation.interactionOn = c.interaction ? 1 : 0;  // no pair table was computed
    ImpedanceMatrix g;
    int status = -1;
    PileGroupImpedance(*m, kp, 5.0, g, GroupSolver::kFactorised, &status);
    EXPECT_EQ(kGroupInvalidLayout, status);
    for (const Complex& v : g.data) EXPECT_EQ(Complex(0.0, 0.0), v);
  }
}

// Bitwise equality of two complex values.
bool SameBits(Complex a, Complex b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A group with interaction on a given layout, its static pair table filled.
std::unique_ptr<AnalysisModel> LaidOutGroup(const std::vector<std::array<double, 2>>& layout) {
  const int n = static_cast<int>(layout.size());
  auto model = Group(n);
  testing::SetPileGroupSoil(*model);
  model->foundation.interactionOn = 1;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    model->foundation.pileX[i] = layout[i][0];
    model->foundation.pileY[i] = layout[i][1];
  }
  StaticInteractionFactors(*model);
  return model;
}

// The factors the group solution uses, taken once per distinct set of pair
// inputs, are those of evaluating every pair on its own, bit for bit: on a
// grid (many pairs share a spacing) and on an irregular layout (none do),
// with and without a thread's scratch, and when one scratch serves two
// layouts in turn.
TEST(PileGroupTest, PairFactorsOncePerDistinctInputEqualDirectEvaluation) {
  std::vector<std::array<double, 2>> grid;
  for (int j = 0; j < 5; ++j) {
    for (int i = 0; i < 6; ++i) grid.push_back({1.8 * i, 1.5 * j});
  }
  std::vector<std::array<double, 2>> irregular;
  std::mt19937_64 random(99u);
  std::uniform_real_distribution<double> coordinate(-12.0, 12.0);
  for (int i = 0; i < 40; ++i) irregular.push_back({coordinate(random), coordinate(random)});

  const auto check = [](const AnalysisModel& model, double omega) {
    const std::vector<detail::GroupPairCoupling> cached = detail::GroupPairCouplings(model, omega);
    const std::vector<PairFactors>& table = model.tables.pairFactors;
    ASSERT_EQ(cached.size(), table.size());
    // No interaction count: both waves run at the tip's shear velocity.
    const double a = 2.0 * model.tables.pileRadiusMean[0] * omega / model.soil.tipVs;
    for (std::size_t p = 0; p < table.size(); ++p) {
      const PairFactors& pf = table[p];
      const Complex vertical = DynamicVerticalFactor(a, pf.spacing, pf.vertical);
      const std::array<Complex, 3> x = DynamicLateralFactors(a, pf.spacing, pf.angleX, pf.lateral0, pf.lateral90);
      const std::array<Complex, 3> y = DynamicLateralFactors(a, pf.spacing, pf.angleY, pf.lateral0, pf.lateral90);
      ASSERT_TRUE(SameBits(cached[p].vertical, vertical)) << "pair " << p;
      for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(SameBits(cached[p].lateralX[k], x[k])) << "pair " << p << " factor " << k;
        ASSERT_TRUE(SameBits(cached[p].lateralY[k], y[k])) << "pair " << p << " factor " << k;
      }
    }
  };
  const auto gridGroup = LaidOutGroup(grid);
  const auto irregularGroup = LaidOutGroup(irregular);
  for (const double omega : {50.0, 400.0}) {
    SCOPED_TRACE(omega);
    check(*gridGroup, omega);
    check(*irregularGroup, omega);
    const PileGroupScratch scratch;
    for (int round = 0; round < 2; ++round) {
      check(*gridGroup, omega);
      check(*irregularGroup, omega);
    }
  }
  // The plan a sweep shares between its threads, itself made on several.
  for (const auto* group : {&gridGroup, &irregularGroup}) {
    (*group)->execution.threads = 3;
    const PileGroupPlan plan(**group);
    const PileGroupScratch shared(&plan);
    check(**group, 400.0);
  }
}

// Every bit of the dynamic factors over a grid of frequencies (a from 0 to 2,
// across the end of the fits at a = 1) and spacings (0.5 to 15.5, across the
// segment ends 5 and 10), and at the edges of those ranges, folded into one
// FNV-1a hash. The value was taken from the formulas as first written, each
// exponential evaluated whether or not it is one; the factors must not move
// by a single bit when the evaluation is rearranged.
TEST(DynamicFactorsTest, ValuesArePinnedBitForBit) {
  std::uint64_t hash = 1469598103934665603ULL;
  const auto add = [&hash](double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) {
      hash ^= (bits >> (8 * i)) & 0xffU;
      hash *= 1099511628211ULL;
    }
  };
  const auto addComplex = [&add](Complex z) {
    add(z.real());
    add(z.imag());
  };
  const std::array<double, 3> along{0.31, 0.12, 0.05};
  const std::array<double, 3> across{0.22, 0.07, 0.02};
  const auto addAll = [&](double a, double s, double staticFactor) {
    addComplex(DynamicVerticalFactor(a, s, staticFactor));
    const LateralWaveFactors w = DynamicLateralWaves(a, s, along, across);
    for (std::size_t k = 0; k < 3; ++k) {
      addComplex(w.along[k]);
      addComplex(w.across[k]);
    }
  };
  for (int i = 0; i <= 160; ++i) {
    for (int j = 0; j <= 240; ++j) addAll(i * 0.0125, 0.5 + j * 0.0625, 0.43);
  }
  for (const double a : {0.0, 1.0, 1.0000000000000002, 0.9999999999999999, 1e300}) {
    for (const double s : {5.0, 10.0, 10.000000000000002, 40.0, 0.0}) addAll(a, s, 1.0);
  }
  EXPECT_EQ(0xc77ac1eb96deb817ULL, hash);
}

TEST(DynamicFactorsTest, ZeroFrequencyKeepsOnlyThePhaseOffsets) {
  for (const double s : {2.0, 4.0, 7.0, 12.0}) {
    SCOPED_TRACE(s);
    const Complex v = DynamicVerticalFactor(0.0, s, 0.4);
    EXPECT_NEAR(0.4 * std::cos(Single(0.0936)), v.real(), 1e-15);
    EXPECT_NEAR(0.4 * std::sin(Single(0.0936)), v.imag(), 1e-15);
    const std::array<double, 3> along{0.3, 0.1, 0.05};
    const std::array<double, 3> across{0.2, 0.06, 0.03};
    const std::array<double, 3> offsets{Single(0.0757), Single(0.05157), Single(0.02596)};
    const LateralWaveFactors w = DynamicLateralWaves(0.0, s, along, across);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(0.0, std::abs(along[k] * std::polar(1.0, offsets[k]) - w.along[k]), 1e-15);
      EXPECT_NEAR(0.0, std::abs(across[k] * std::polar(1.0, offsets[k]) - w.across[k]), 1e-15);
    }
  }
}

TEST(DynamicFactorsTest, ContinuousAcrossTheSpacingSegments) {
  const std::array<double, 3> along{0.3, 0.1, 0.05};
  const std::array<double, 3> across{0.2, 0.06, 0.03};
  for (const double a : {0.1, 0.4, 0.7, 0.95, 1.3}) {
    SCOPED_TRACE(a);
    for (const double s : {5.0, 10.0}) {
      SCOPED_TRACE(s);
      const Complex v0 = DynamicVerticalFactor(a, s, 0.4);
      const Complex v1 = DynamicVerticalFactor(a, s + 1e-9, 0.4);
      EXPECT_NEAR(0.0, std::abs(v0 - v1), 1e-7);
      const std::array<Complex, 3> l0 = DynamicLateralFactors(a, s, 0.6, along, across);
      const std::array<Complex, 3> l1 = DynamicLateralFactors(a, s + 1e-9, 0.6, along, across);
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(0.0, std::abs(l0[k] - l1[k]), 1e-7);
    }
  }
}

TEST(DynamicFactorsTest, LoadingAngleMixesAlongAndAcross) {
  const std::array<double, 3> along{0.3, 0.1, 0.05};
  const std::array<double, 3> across{0.2, 0.06, 0.03};
  const LateralWaveFactors w = DynamicLateralWaves(0.5, 3.0, along, across);
  const double beta = 0.4;
  const std::array<Complex, 3> f = DynamicLateralFactors(0.5, 3.0, beta, along, across);
  for (std::size_t k = 0; k < 3; ++k) {
    const Complex expected =
        w.across[k] * (std::sin(beta) * std::sin(beta)) + w.along[k] * (std::cos(beta) * std::cos(beta));
    EXPECT_NEAR(0.0, std::abs(expected - f[k]), 1e-16);
  }
}

}  // namespace
}  // namespace trema
