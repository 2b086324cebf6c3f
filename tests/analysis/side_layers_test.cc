// Side layers of an embedded foundation: which layers count, their reactions
// integrated over the thickness and moved to the centre of gravity, and the
// low-frequency rules they take over from the pile.
#include "analysis/side_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>

#include "impedance/rigid_transform.h"
#include "numerics/side_soil_reactions.h"
#include "support/closeness.h"

namespace trema {
namespace {

constexpr std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

using testing::IsClose;

// Sums of the same terms in another order: equal to round-off (relative to
// the modulus; a zero sum exactly).
constexpr testing::Tolerance kRoundOff = testing::Relative(1e-12).Plus(1e-300);

class SideLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = std::make_unique<AnalysisModel>();
    AnalysisModel& m = *model_;
    m.units.gravity = 9.81;
    FoundationModel& f = m.foundation;
    f.foundationType = 2;
    f.equivalentRadius = 2.0;
    f.rockingRadiusX = 2.2;
    f.rockingRadiusY = 1.8;
    f.torsionRadius = 2.1;
    SoilProfile& s = m.soil;
    for (int i = 0; i < kMaxSideLayers; ++i) {
      const std::size_t k = Idx(i);
      s.sideThickness[k] = 1.0;
      s.sideVs[k] = 120.0;
      s.sideUnitWeight[k] = 18.0;
      s.sidePoisson[k] = 0.33;
      s.sideDamping[k] = 0.05;
      s.sideWeakModulusRatio[k] = 1.0;
      s.sideWeakDamping[k] = 0.05;
      s.sideWeakThickness[k] = 0.0;
    }
  }
  // The reactions of side layer i (from 0) as the side soil gives them.
  SideReactions Reactions(int i, double omega, int& belowH, int belowV) const {
    const AnalysisModel& m = *model_;
    const SoilProfile& s = m.soil;
    const FoundationModel& f = m.foundation;
    const std::size_t k = Idx(i);
    const double a0 = s.sideVs[k] == 0.0 ? 0.0 : f.equivalentRadius * omega / s.sideVs[k];
    return SideSoilReactions(a0, s.sidePoisson[k], s.sideDamping[k], s.sideWeakModulusRatio[k],
                             s.sideWeakDamping[k], s.sideWeakThickness[k], f.equivalentRadius,
                             f.rockingRadiusX, f.rockingRadiusY, f.torsionRadius, belowH, belowV);
  }
  double Modulus(int i) const {
    const SoilProfile& s = model_->soil;
    return s.sideVs[Idx(i)] * s.sideVs[Idx(i)] * s.sideUnitWeight[Idx(i)] / model_->units.gravity;
  }

  std::unique_ptr<AnalysisModel> model_;
};

TEST_F(SideLayersTest, WhichLayersCount) {
  struct Case {
    const char* name;
    int type;
    int embedded;
    double count;
    int used;
    double countAfter;
  };
  const Case cases[] = {
      {"half-space footing", 2, 0, 3.0, 3, 3.0},
      {"embedded pile cap", 1, 1, 2.4, 2, 2.4},
      {"pile cap not embedded", 1, 0, 2.0, 0, 0.0},
      {"stratum footing", 3, 0, 2.0, 0, 0.0},
      {"multilayer footing", 4, 0, 2.0, 0, 0.0},
      {"more than the arrays hold", 2, 0, 45.0, 30, 45.0},
      {"negative count", 2, 0, -2.0, 0, -2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    AnalysisModel& m = *model_;
    m.foundation.foundationType = c.type;
    m.soil.embedded = c.embedded;
    m.soil.sideLayerCount = c.count;
    PrepareSideLayers(m);
    EXPECT_EQ(m.tables.sideLayersUsed, c.used);
    EXPECT_EQ(m.soil.sideLayerCount, c.countAfter);
  }
}

// One layer as thick as the embedment, centre of gravity at the base: the
// rocking terms are the layer's rocking reaction plus h^2/3 times its
// horizontal reaction.
TEST_F(SideLayersTest, OneLayerWithTheCentreOfGravityAtTheBase) {
  AnalysisModel& m = *model_;
  const double h = 1.6;
  m.soil.sideLayerCount = 1.0;
  m.soil.sideThickness[0] = h;
  m.foundation.cgHeight = 0.0;
  PrepareSideLayers(m);
  const double omega = 30.0;
  ImpedanceMatrix k;
  k(kZ, kZ) = Complex(5.0, 1.0);  // already there: kept
  AddSideLayerImpedance(m, omega, k);

  int belowH = 0;
  const SideReactions r = Reactions(0, omega, belowH, 0);
  const double layer = h * Modulus(0);
  const Complex horizontal = layer * r.su;
  EXPECT_TRUE(IsClose(k(kX, kX), horizontal, kRoundOff)) << "x";
  EXPECT_TRUE(IsClose(k(kY, kY), horizontal, kRoundOff)) << "y";
  EXPECT_TRUE(IsClose(k(kZ, kZ), Complex(5.0, 1.0) + layer * r.sw, kRoundOff)) << "z";
  EXPECT_TRUE(IsClose(k(kRx, kRx), 2.2 * 2.2 * layer * r.rockingA + h * h / 3.0 * horizontal, kRoundOff))
      << "rocking x";
  EXPECT_TRUE(IsClose(k(kRy, kRy), 1.8 * 1.8 * layer * r.rockingB + h * h / 3.0 * horizontal, kRoundOff))
      << "rocking y";
  EXPECT_TRUE(IsClose(k(kRz, kRz), 2.1 * 2.1 * layer * r.torsion, kRoundOff)) << "torsion";
  // Coupling through the lever arm of the mid-height.
  EXPECT_TRUE(IsClose(k(kX, kRy), h / 2.0 * horizontal, kRoundOff)) << "x, rocking y";
  EXPECT_TRUE(IsClose(k(kY, kRx), -h / 2.0 * horizontal, kRoundOff)) << "y, rocking x";
}

// Several layers: each rocking term takes the mean squared lever arm over its
// own layer; the rest is the rigid shift of the mid-height to the centre of
// gravity.
TEST_F(SideLayersTest, LayersAddWithTheirOwnLeverArms) {
  AnalysisModel& m = *model_;
  m.soil.sideLayerCount = 3.0;
  m.soil.sideThickness[0] = 0.5;
  m.soil.sideThickness[1] = 1.0;
  m.soil.sideThickness[2] = 2.0;
  m.soil.sideVs[1] = 200.0;
  m.foundation.cgHeight = 3.0;
  m.foundation.cgX = 0.4;
  m.foundation.cgY = -0.3;
  PrepareSideLayers(m);
  const double omega = 12.0;
  ImpedanceMatrix k;
  AddSideLayerImpedance(m, omega, k);

  ImpedanceMatrix expected;
  double above = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double h = m.soil.sideThickness[Idx(i)];
    int belowH = 0;
    const SideReactions r = Reactions(i, omega, belowH, 0);
    const double layer = h * Modulus(i);
    ImpedanceMatrix local;
    local(kX, kX) = layer * r.su;
    local(kY, kY) = layer * r.su;
    local(kZ, kZ) = layer * r.sw;
    local(kRx, kRx) = 2.2 * 2.2 * layer * r.rockingA;
    local(kRy, kRy) = 1.8 * 1.8 * layer * r.rockingB;
    local(kRz, kRz) = 2.1 * 2.1 * layer * r.torsion;
    const RealMatrix6 t = ReferenceTransform(m.foundation, above + h / 2.0);
    ImpedanceMatrix g = RigidTransform(local, t);
    // Mean of (zc - z)^2 over the layer by Simpson's rule (exact for a quadratic).
    const double zc = 3.0;
    const double top = zc - above;
    const double mid = zc - above - h / 2.0;
    const double bottom = zc - above - h;
    const double meanSquare = (top * top + 4.0 * mid * mid + bottom * bottom) / 6.0;
    g(kRx, kRx) = local(kRx, kRx) + 0.3 * 0.3 * local(kZ, kZ) + meanSquare * local(kY, kY);
    g(kRy, kRy) = local(kRy, kRy) + 0.4 * 0.4 * local(kZ, kZ) + meanSquare * local(kX, kX);
    for (std::size_t e = 0; e < 36; ++e) expected.data[e] += g.data[e];
    above += h;
  }
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      SCOPED_TRACE(::testing::Message() << "(" << i << "," << j << ")");
      EXPECT_LE(std::abs(k(i, j) - expected(i, j)), 1e-10 * std::abs(expected(i, j)) + 1e-6);
    }
  }
  // The shift makes the matrix fully coupled but symmetric.
  EXPECT_NE(k(kZ, kRx), Complex(0.0, 0.0));
  EXPECT_EQ(k(kZ, kRx), k(kRx, kZ));
}

TEST_F(SideLayersTest, LayerWithoutShearWaveVelocityContributesNothing) {
  AnalysisModel& m = *model_;
  m.soil.sideLayerCount = 1.0;
  m.soil.sideVs[0] = 0.0;
  PrepareSideLayers(m);
  for (const double omega : {0.0001, 5.0, 200.0}) {
    ImpedanceMatrix k;
    k(kX, kX) = Complex(7.0, 2.0);
    AddSideLayerImpedance(m, omega, k);
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(k(i, j), (i == kX && j == kX) ? Complex(7.0, 2.0) : Complex(0.0, 0.0));
      }
    }
  }
}

// Below the cut-offs of an end-bearing pile, the first side layer with
// stiffness keeps only material damping horizontally, the later ones keep
// their radiation; a half-space footing has no cut-offs at all.
TEST_F(SideLayersTest, CutoffRulesOfThePileAndNoneForAHalfSpace) {
  struct Case {
    const char* name;
    int type;
    bool suppressed;
  };
  const Case cases[] = {{"embedded pile cap", 1, true}, {"half-space footing", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    AnalysisModel& m = *model_;
    m.foundation.foundationType = c.type;
    m.soil.embedded = 1;
    m.soil.sideLayerCount = 3.0;
    m.soil.sideVs[0] = 0.0;  // no stiffness: leaves the request to the next layer
    m.soil.cutoffHorizontal = 10.0;
    m.soil.cutoffVertical = 20.0;
    PrepareSideLayers(m);
    const double omega = 0.5;  // a0 = 0.0083: both low-frequency rules would apply
    ImpedanceMatrix k;
    AddSideLayerImpedance(m, omega, k);

    int belowH = c.suppressed ? 1 : 0;
    const int belowV = c.suppressed ? 1 : 0;
    const SideReactions r0 = Reactions(0, omega, belowH, belowV);
    const SideReactions r1 = Reactions(1, omega, belowH, belowV);
    const SideReactions r2 = Reactions(2, omega, belowH, belowV);
    EXPECT_EQ(r0.su, Complex(0.0, 0.0));
    const Complex horizontal = Modulus(1) * r1.su + Modulus(2) * r2.su;
    const Complex vertical = Modulus(1) * r1.sw + Modulus(2) * r2.sw;
    EXPECT_TRUE(IsClose(k(kX, kX), horizontal, kRoundOff)) << "horizontal";
    EXPECT_TRUE(IsClose(k(kZ, kZ), vertical, kRoundOff)) << "vertical";

    int fresh = 0;
    const SideReactions plain = Reactions(1, omega, fresh, 0);
    EXPECT_EQ(r1.su == plain.su, !c.suppressed);
    EXPECT_EQ(r2.su, plain.su);
  }
}

}  // namespace
}  // namespace trema
