/*
 * Tests the fitted pile-to-pile interaction factors and the table of pair factors built from them.
 * VerticalInteractionFactor is checked against its base curves, its stiff-base curves and its
 * linear interpolation in slenderness. LateralInteractionFactors is checked against its power laws
 * along and across the pair, and their blend at other angles. StaticInteractionFactors fills
 * m.tables.pairFactors from pile positions, soil and pile data; each of its tests starts from
 * ThreePileModel, changes one input and reads pairs through PairIndex(i, j, count) with i < j.
 * Expected values are rebuilt in double from float-rounded coefficients so that tolerances can
 * stay relative and tight.
 */
#include "impedance/interaction_factors.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/model_builders.h"

namespace trema {
namespace {

// Widens a float literal so each expected coefficient carries the same single-precision rounding
// the tests expect of the fitted constants; a plain double literal would differ from about the
// eighth digit on.
constexpr double F(float v) { return static_cast<double>(v); }
// Half pi rounded to float and widened; the angle of a pair on the y axis is compared to it with
// EXPECT_EQ, so this exact bit pattern matters.
constexpr double kHalfPiSingle = 1.5707963705062866;

// The Poisson multiplier expected on every vertical fit, 1 + (sqrt(s) - 1)(0.08 - 0.16 nu); it is
// 1 at s = 1 for any nu, and for s = 3, nu = 0.3 it is about 1 + 0.732 * 0.032, roughly 1.023.
double PoissonFactor(double s, double nu) { return 1.0 + (std::sqrt(s) - 1.0) * (F(0.08f) - F(0.16f) * nu); }

// With a pile stiffness ratio of 1000 (log 3), no stiffer base (Eb = 1) and a
// uniform pile (T = 1), every fit reduces to its base curve.
TEST(VerticalInteractionFactorTest, BaseCurvesAtTheTabulatedSlenderness) {
  // Slenderness, spacing and the expected fit before the Poisson multiplier.
  struct Case {
    double slenderness;
    double s;
    double fit;
  };
  // The s = 3 rows are linear in the natural log of the spacing.
  const double l3 = std::log(3.0);
  // The s = 12 rows are quadratics in u = 1/s, e.g. (1.8 - 2u)u is about (1.8 - 0.167) * 0.083,
  // roughly 0.136.
  const double u = 1.0 / 12.0;
  const Case cases[] = {
      {10.0, 3.0, F(0.72f) - F(0.244f) * l3},
      {25.0, 3.0, F(0.712f) - F(0.19f) * l3},
      {50.0, 3.0, F(0.638f) - F(0.154f) * l3},
      {100.0, 3.0, F(0.522f) - F(0.11f) * l3},
      {10.0, 12.0, (F(1.8f) - 2.0 * u) * u},
      {25.0, 12.0, (F(3.765f) - F(10.2f) * u) * u},
      {50.0, 12.0, (F(4.4f) - F(15.6f) * u) * u},
      {100.0, 12.0, (F(4.63f) - F(19.4f) * u) * u},
      {5.0, 3.0, F(0.72f) - F(0.244f) * l3},     // below 10: the fit for 10
      {150.0, 3.0, F(0.522f) - F(0.11f) * l3},   // above 100: the fit for 100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slenderness);
    SCOPED_TRACE(c.s);
    const double nu = 0.3;
    // The tolerance is relative to the fit, since the s = 12 values are an order of magnitude
    // smaller than the s = 3 ones.
    EXPECT_NEAR(PoissonFactor(c.s, nu) * c.fit, VerticalInteractionFactor(c.s, c.slenderness, 1000.0, 1.0, nu, 1.0),
                1e-7 * std::fabs(c.fit));
  }
}

// A stiff base (Eb = 100: o = 1) replaces the 25, 50 and 100 fits by their
// base-resting curves, whatever the taper.
TEST(VerticalInteractionFactorTest, StiffBaseCurves) {
  const double s = 3.0;
  const double ls = std::log(s);
  const double nu = 0.25;
  struct Case {
    double slenderness;
    double fit;
  };
  // Weight of the 50 curve: 1 - (0.65 - 0.015 * 3) = 0.395.
  const double w50 = 1.0 - (F(0.65f) - F(0.015f) * s);
  // Weight of the 100 curve: 1 - (0.31 - 0.024 * 3) = 0.762.
  const double x100 = 1.0 - (F(0.31f) - F(0.024f) * s);
  const Case cases[] = {
      {25.0, (F(0.32f) - F(0.11f) * ls) * (1.0 - F(0.72f))},
      {50.0, w50 * (F(0.511f) - F(0.154f) * ls)},
      {100.0, x100 * (F(0.57f) - F(0.171f) * ls)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slenderness);
    // Both tapers must give the same value, so the stiff-base curves for 25 to 100 must not depend
    // on the taper.
    for (const double taper : {1.0, 2.5}) {
      SCOPED_TRACE(taper);
      EXPECT_NEAR(PoissonFactor(s, nu) * c.fit, VerticalInteractionFactor(s, c.slenderness, 1000.0, 100.0, nu, taper),
                  1e-7 * std::fabs(c.fit));
    }
  }
  // Slenderness 10 with taper 2.5 (tau = 1.5) and the base weight 0.8.
  const double q = F(0.3f);
  // The uniform-pile base curve for slenderness 10 at s = 3.
  const double lb = F(0.72f) - F(0.244f) * ls;
  // Taper correction with tau = 1.5: (5.53 * 0.3 - 3.28) * 0.3 + 1 is about 0.514, so n is about
  // 1.771 times lb.
  const double n = (1.0 + 1.5 * ((F(5.53f) * q - F(3.28f)) * q + 1.0)) * lb;
  // The base-resting curve for slenderness 10.
  const double cm = F(0.123f) - F(0.052f) * ls;
  // Moves n by the weight 0.8 toward cm * 0.1, so f10 = 0.2 n + 0.08 cm.
  const double f10 = n + F(0.8f) * (cm * (1.0 - F(0.9f)) - n);
  EXPECT_NEAR(PoissonFactor(s, nu) * f10, VerticalInteractionFactor(s, 10.0, 1000.0, 100.0, nu, 2.5), 1e-7);
}

// A jump at any tabulated slenderness would show as a gap between the value there and values a
// relative 1e-9 away on either side.
TEST(VerticalInteractionFactorTest, InterpolationIsContinuousAtTheTabulatedSlenderness) {
  struct Case {
    double s;
    double stiffness;
    double base;
    double taper;
  };
  // The cases span soft and stiff bases, uniform and tapered piles, and spacings from 2.5 to 15.
  for (const Case& c : {Case{2.5, 300.0, 1.0, 1.0}, Case{4.0, 5000.0, 10.0, 1.7}, Case{15.0, 20000.0, 3.0, 3.5},
                        Case{7.0, 50.0, 1000.0, 2.2}}) {
    SCOPED_TRACE(c.s);
    for (const double lambda : {10.0, 25.0, 50.0, 100.0}) {
      SCOPED_TRACE(lambda);
      const double at = VerticalInteractionFactor(c.s, lambda, c.stiffness, c.base, 0.35, c.taper);
      const double below = VerticalInteractionFactor(c.s, lambda * (1.0 - 1e-9), c.stiffness, c.base, 0.35, c.taper);
      const double above = VerticalInteractionFactor(c.s, lambda * (1.0 + 1e-9), c.stiffness, c.base, 0.35, c.taper);
      // The small absolute term keeps the check meaningful if a factor comes out near zero.
      EXPECT_NEAR(at, below, 1e-6 * std::fabs(at) + 1e-12);
      EXPECT_NEAR(at, above, 1e-6 * std::fabs(at) + 1e-12);
    }
    // Halfway between 25 and 50 the factor is the mean of the two fits.
    const double f25 = VerticalInteractionFactor(c.s, 25.0, c.stiffness, c.base, 0.35, c.taper);
    const double f50 = VerticalInteractionFactor(c.s, 50.0, c.stiffness, c.base, 0.35, c.taper);
    // Linear interpolation in slenderness: 37.5 is the midpoint of 25 and 50; the tolerance is
    // relative to the sum, which is twice the mean.
    EXPECT_NEAR(0.5 * (f25 + f50), VerticalInteractionFactor(c.s, 37.5, c.stiffness, c.base, 0.35, c.taper),
                1e-7 * std::fabs(f25 + f50));
  }
}

TEST(VerticalInteractionFactorTest, CoincidentPilesInteractFully) {
  // Zero spacing must give exactly 1, whatever the other inputs.
  EXPECT_EQ(1.0, VerticalInteractionFactor(0.0, 30.0, 1000.0, 1.0, 0.3, 1.0));
}

TEST(LateralInteractionFactorsTest, PowerLawsAlongAndAcross) {
  const double kr = 500.0;
  const double s = 3.0;
  const double x = 1.0 / s;
  // Angle 0 is along the pair; the last argument, the unsupported length, is 0 here.
  const std::array<double, 3> along = LateralInteractionFactors(s, kr, 0.0, 0.0);
  // Each factor has the form a * kr^b * (1/s)^c; the first along factor is 0.41 * 500^0.095 *
  // (1/3)^0.725.
  EXPECT_NEAR(F(0.41f) * std::pow(kr, F(0.095f)) * std::pow(x, F(0.725f)), along[0], 1e-14);
  EXPECT_NEAR(F(0.174f) * std::pow(kr, F(0.163f)) * std::pow(x, F(1.095f)), along[1], 1e-14);
  EXPECT_NEAR(F(0.067f) * std::pow(kr, F(0.202f)) * std::pow(x, F(1.24f)), along[2], 1e-14);
  // The across factors are checked at kHalfPiSingle with a looser absolute tolerance.
  const std::array<double, 3> across = LateralInteractionFactors(s, kr, kHalfPiSingle, 0.0);
  EXPECT_NEAR(F(0.203f) * std::pow(kr, F(0.134f)) * std::pow(x, F(0.838f)), across[0], 1e-12);
  EXPECT_NEAR(F(0.05f) * std::pow(kr, F(0.25f)) * std::pow(x, F(1.315f)), across[1], 1e-12);
  EXPECT_NEAR(F(0.02f) * std::pow(kr, F(0.271f)) * std::pow(x, F(1.42f)), across[2], 1e-12);
  // At 45 degrees the mean of the two.
  const std::array<double, 3> diagonal = LateralInteractionFactors(s, kr, std::atan(1.0), 0.0);
  // The expected blend weights along and across by cos^2 and sin^2 of the angle, both 0.5 at 45
  // degrees, which gives the mean.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(0.5 * (along[k] + across[k]), diagonal[k], 1e-14);
}

TEST(LateralInteractionFactorsTest, DisplacementFactorIsContinuousAtSpacingFive) {
  const double kr = 2000.0;
  // Spacing 5 already takes the linear branch; it meets the power law there.
  const double powerAlong = F(0.41f) * std::pow(kr, F(0.095f)) * std::pow(0.2, F(0.725f));
  const double powerAcross = F(0.203f) * std::pow(kr, F(0.134f)) * std::pow(0.2, F(0.838f));
  EXPECT_NEAR(powerAlong, LateralInteractionFactors(5.0, kr, 0.0, 0.0)[0], 1e-7 * powerAlong);
  EXPECT_NEAR(powerAcross, LateralInteractionFactors(5.0, kr, kHalfPiSingle, 0.0)[0], 1e-7 * powerAcross);
  // A value just below 5, on the power-law branch, must meet the value at 5.
  EXPECT_NEAR(LateralInteractionFactors(4.9999999, kr, 0.0, 0.0)[0], LateralInteractionFactors(5.0, kr, 0.0, 0.0)[0],
              1e-7 * powerAlong);
  // Beyond 5 the decay is linear in 1/s.
  EXPECT_NEAR(0.5 * LateralInteractionFactors(5.0, kr, 0.0, 0.0)[0], LateralInteractionFactors(10.0, kr, 0.0, 0.0)[0],
              1e-15);
  // On the linear branch the factor scales as 5/s from its value at 5, so doubling the spacing to
  // 10 halves it.
  EXPECT_NEAR(0.5 * LateralInteractionFactors(5.0, kr, kHalfPiSingle, 0.0)[0],
              LateralInteractionFactors(10.0, kr, kHalfPiSingle, 0.0)[0], 1e-15);
  // Factors 2 and 3 keep the power law.
  EXPECT_NEAR(F(0.174f) * std::pow(kr, F(0.163f)) * std::pow(0.1, F(1.095f)),
              LateralInteractionFactors(10.0, kr, 0.0, 0.0)[1], 1e-15);
}

TEST(LateralInteractionFactorsTest, UnsupportedLengthAndCoincidentPiles) {
  const std::array<double, 3> full = LateralInteractionFactors(4.0, 800.0, 0.3, 0.0);
  // At spacing 4 an unsupported length of 2 is expected to scale all three factors by 1 - 2/(2 *
  // 4) = 0.75.
  const std::array<double, 3> free = LateralInteractionFactors(4.0, 800.0, 0.3, 2.0);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(0.75 * full[k], free[k], 1e-15);
  const std::array<double, 3> ones{1.0, 1.0, 1.0};
  // Zero spacing must give exactly 1 for all three factors, even with an unsupported length.
  EXPECT_EQ(ones, LateralInteractionFactors(0.0, 800.0, 0.3, 2.0));
}

// A pile group of three piles in two layers over a stiffer base (piles of
// mean radius 0.25 below the first layer, a smaller inertia about y).
std::unique_ptr<AnalysisModel> ThreePileModel() {
  auto model = std::make_unique<AnalysisModel>();
  AnalysisModel& m = *model;
  // Soil layers, tip and pile data come from the shared builder; only the values below are
  // overridden.
  testing::SetPileGroupSoil(m);
  m.units.gravity = 9.81;
  m.tables.pileCountInt = 3;
  // With the reference radius r1 = 0.3, this makes the taper ratio 0.25 / 0.3 that the vertical
  // check expects.
  m.tables.pileRadiusMean[1] = 0.25;
  m.foundation.pileInertiaY[0] = 0.00536;
  // Clears every slot before three are set, so no stale coordinates remain beyond the pile count.
  m.foundation.pileX = {};
  m.foundation.pileY = {};
  m.foundation.pileX[0] = 0.0;
  m.foundation.pileY[0] = 0.0;
  m.foundation.pileX[1] = 0.0;
  // Pile 1 lies 2.4 from pile 0 on the y axis and pile 2 is at (1.8, -2.4), 3 from the origin.
  m.foundation.pileY[1] = 2.4;
  m.foundation.pileX[2] = 1.8;
  m.foundation.pileY[2] = -2.4;
  return model;
}

TEST(StaticInteractionFactorsTest, GroupParametersAndPairGeometry) {
  const auto model = ThreePileModel();
  AnalysisModel& m = *model;
  StaticInteractionFactors(m);
  // Three piles give 3 * 2 / 2 = 3 pairs.
  ASSERT_EQ(3u, m.tables.pairFactors.size());

  const double g = 9.81;
  const double r1 = 0.3;
  const double d = 0.6;
  // Young's modulus of the first layer as 2(1 + nu) G, with G = (unit weight / g) Vs^2, for Vs
  // 120, unit weight 17 and nu 0.3.
  const double e1 = 2.0 * 1.3 * 120.0 * 120.0 * 17.0 / g;
  const double e2 = 2.0 * 1.4 * 200.0 * 200.0 * 19.0 / g;
  // Thickness-weighted means over layers of 6 and 9, 15 in all.
  const double meanModulus = (6.0 * e1 + 9.0 * e2) / 15.0;
  const double meanPoisson = (6.0 * 0.3 + 9.0 * 0.4) / 15.0;
  const double stiffness = 0.2827 * 3.0e7 / (meanModulus * kHalfPiSingle * r1 * d);
  // Base modulus built the same way with Vs 400, unit weight 20 and nu 0.35, divided by the mean
  // modulus.
  const double base = 400.0 * 400.0 * 2.7 * 20.0 / (g * meanModulus);
  // Shear modulus only, with the second layer's Vs and unit weight, as the denominator of the
  // bending ratio.
  const double tipModulus = 200.0 * 200.0 * 2.8 * 19.0 / g;
  const double bending = (0.00636 + 0.00536) * 3.0e7 * 0.5 / (tipModulus * d * d * d * d * 0.04908738657832146);

  // Pair (1, 2): on the y axis.
  const PairFactors& p01 = m.tables.pairFactors[PairIndex(0, 1, 3)];
  // 2.4 apart over a diameter of 0.6.
  EXPECT_DOUBLE_EQ(4.0, p01.spacing);
  // With dx = 0 the angle from x must be exactly the float half pi.
  EXPECT_EQ(kHalfPiSingle, p01.angleX);
  EXPECT_EQ(0.0, p01.angleY);
  // Slenderness 25 is the pile length 15 over d = 0.6.
  EXPECT_NEAR(VerticalInteractionFactor(4.0, 25.0, stiffness, base, meanPoisson, 0.25 / 0.3), p01.vertical, 1e-12);
  // lateral0 is expected at angle 0 and lateral90 at half pi, both with no unsupported length.
  const std::array<double, 3> l0 = LateralInteractionFactors(4.0, bending, 0.0, 0.0);
  const std::array<double, 3> l90 = LateralInteractionFactors(4.0, bending, kHalfPiSingle, 0.0);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(l0[k], p01.lateral0[k], 1e-12);
    EXPECT_NEAR(l90[k], p01.lateral90[k], 1e-12);
  }

  // Pair (2, 3): dx = 1.8, dy = -4.8.
  const PairFactors& p12 = m.tables.pairFactors[PairIndex(1, 2, 3)];
  // About 5.126 / 0.6, roughly 8.54.
  EXPECT_DOUBLE_EQ(std::sqrt(1.8 * 1.8 + 4.8 * 4.8) / d, p12.spacing);
  // angleX is atan(|dy| / |dx|) and angleY its complement, atan(|dx| / |dy|).
  EXPECT_DOUBLE_EQ(std::atan(4.8 / 1.8), p12.angleX);
  EXPECT_DOUBLE_EQ(std::atan(1.8 / 4.8), p12.angleY);
  // Pair (1, 3).
  const PairFactors& p02 = m.tables.pairFactors[PairIndex(0, 2, 3)];
  // Distance sqrt(1.8^2 + 2.4^2) = 3, over 0.6 gives 5.
  EXPECT_DOUBLE_EQ(3.0 / 0.6, p02.spacing);
}

TEST(StaticInteractionFactorsTest, FreeFirstLayerLowersTheLateralFactors) {
  const auto model = ThreePileModel();
  AnalysisModel& m = *model;
  StaticInteractionFactors(m);
  // Copied, since the second run overwrites the table.
  const PairFactors reference = m.tables.pairFactors[0];
  m.soil.layerVs[0] = 0.0;
  StaticInteractionFactors(m);
  const PairFactors& free = m.tables.pairFactors[0];
  for (std::size_t k = 0; k < 3; ++k) {
    // The unsupported length is 6 / 0.6 = 10 diameters, and at spacing 4 the expected scale is 1 -
    // 10/8.
    EXPECT_NEAR((1.0 - 0.125 * 6.0 / 0.6) * reference.lateral0[k], free.lateral0[k], 1e-14);
    EXPECT_NEAR((1.0 - 0.125 * 6.0 / 0.6) * reference.lateral90[k], free.lateral90[k], 1e-14);
  }
}

TEST(StaticInteractionFactorsTest, NoSoilModulusGivesLargeStiffnessRatios) {
  const auto model = ThreePileModel();
  AnalysisModel& m = *model;
  // With no shear-wave velocities the moduli are zero, and the ratios are expected to be 1e8.
  m.soil.layerVs = {};
  m.soil.tipVs = 0.0;
  StaticInteractionFactors(m);
  const PairFactors& p = m.tables.pairFactors[0];
  EXPECT_NEAR(VerticalInteractionFactor(4.0, 25.0, 1.0e8, 1.0e8, (6.0 * 0.3 + 9.0 * 0.4) / 15.0, 0.25 / 0.3),
              p.vertical, 1e-12);
  // With no soil the first-layer thickness of 10 diameters is the unsupported length.
  EXPECT_NEAR(LateralInteractionFactors(4.0, 1.0e8, 0.0, 6.0 / 0.6)[0], p.lateral0[0], 1e-12);
}

TEST(StaticInteractionFactorsTest, BatteredPilesInteractFromAThirdOfTheirLength) {
  const auto model = ThreePileModel();
  AnalysisModel& m = *model;
  // Batter shifts are only applied when this flag is set.
  m.foundation.batteredOn = 1;
  // Pile 1 battered by 10 degrees in x and 5 in y; pile 2 has a9 = 0 and
  // stays where it is even with batter angles given.
  m.foundation.pileDirectionAngles[0][0] = 10.0;
  m.foundation.pileDirectionAngles[4][0] = 5.0;
  // A nonzero ninth angle lets pile 1 be shifted; pile 2 has 0 there.
  m.foundation.pileDirectionAngles[8][0] = 11.0;
  m.foundation.pileDirectionAngles[0][1] = 20.0;
  m.foundation.pileDirectionAngles[4][1] = 20.0;
  m.foundation.pileDirectionAngles[8][1] = 0.0;
  StaticInteractionFactors(m);
  // The shift is taken a third of the way down the 15 long pile; the angle is scaled and rounded
  // to float before the tangent, as the table's values are expected to be.
  const double x0 = 15.0 / 3.0 * std::tan(static_cast<double>(static_cast<float>(10.0 * F(0.017453293f))));
  const double y0 = 15.0 / 3.0 * std::tan(static_cast<double>(static_cast<float>(5.0 * F(0.017453293f))));
  const PairFactors& p01 = m.tables.pairFactors[PairIndex(0, 1, 3)];
  const double dx = 0.0 - x0;
  const double dy = 2.4 - y0;
  // 0.5 / 0.3 is 1/d, so the spacing is still in diameters.
  EXPECT_DOUBLE_EQ(std::sqrt(dx * dx + dy * dy) * 0.5 / 0.3, p01.spacing);
  EXPECT_DOUBLE_EQ(std::atan(std::fabs(dy) / std::fabs(dx)), p01.angleX);
  // Pair (2, 3) involves no shifted pile.
  EXPECT_DOUBLE_EQ(std::sqrt(1.8 * 1.8 + 4.8 * 4.8) / 0.6, m.tables.pairFactors[PairIndex(1, 2, 3)].spacing);
}

TEST(StaticInteractionFactorsTest, PairTableFollowsThePileCount) {
  const auto model = ThreePileModel();
  AnalysisModel& m = *model;
  m.tables.pileCountInt = 500;
  for (std::size_t i = 0; i < 500; ++i) {
    // A 25 by 20 grid at 1.5, which is 2.5 diameters between neighbours.
    m.foundation.pileX[i] = 1.5 * static_cast<double>(i % 25);
    m.foundation.pileY[i] = 1.5 * static_cast<double>(i / 25);
  }
  StaticInteractionFactors(m);
  // 500 * 499 / 2 pairs.
  ASSERT_EQ(124750u, m.tables.pairFactors.size());
  EXPECT_DOUBLE_EQ(2.5, m.tables.pairFactors[PairIndex(0, 1, 500)].spacing);
  // Pile 25 starts the second row, directly above pile 0.
  EXPECT_DOUBLE_EQ(2.5, m.tables.pairFactors[PairIndex(0, 25, 500)].spacing);
  EXPECT_DOUBLE_EQ(2.5, m.tables.pairFactors[PairIndex(498, 499, 500)].spacing);
  // More piles than the tables hold, or a single pile: no pairs.
  m.tables.pileCountInt = 501;
  StaticInteractionFactors(m);
  EXPECT_TRUE(m.tables.pairFactors.empty());
  m.tables.pileCountInt = 1;
  StaticInteractionFactors(m);
  EXPECT_TRUE(m.tables.pairFactors.empty());
}

// The table is the same bit for bit on any number of threads, and each pair's
// entry is what the pair alone gives (a group of just those two piles has the
// same group parameters), on a layout where some spacings repeat and others
// do not.
TEST(StaticInteractionFactorsTest, TableIndependentOfThreadsAndOfTheOtherPairs) {
  const auto model = ThreePileModel();
  AnalysisModel& m = *model;
  // 60 piles give 1770 pairs, enough for five threads to share.
  const int n = 60;
  m.tables.pileCountInt = n;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Two rows of a grid, then piles off it.
    m.foundation.pileX[k] = i < 40 ? 1.5 * (i % 20) : 0.37 * i + 0.011 * i * i;
    m.foundation.pileY[k] = i < 40 ? 2.0 * (i / 20) : 5.0 - 0.13 * i;
  }
  // The second argument sets the number of threads.
  StaticInteractionFactors(m, 1);
  const std::vector<PairFactors> serial = m.tables.pairFactors;
  StaticInteractionFactors(m, 5);
  ASSERT_EQ(serial.size(), m.tables.pairFactors.size());
  // A byte comparison requires exact equality, stricter than EXPECT_DOUBLE_EQ.
  const auto same = [](const PairFactors& a, const PairFactors& b) {
    return std::memcmp(&a, &b, sizeof(PairFactors)) == 0;
  };
  for (std::size_t p = 0; p < serial.size(); ++p) ASSERT_TRUE(same(serial[p], m.tables.pairFactors[p])) << p;

  // A second model with the same soil and piles, so its group parameters match the 60-pile model.
  const auto pairModel = ThreePileModel();
  AnalysisModel& two = *pairModel;
  two.tables.pileCountInt = 2;
  for (const auto& [i, j] : {std::pair{0, 1}, std::pair{0, 21}, std::pair{3, 45}, std::pair{41, 59},
                             std::pair{19, 20}, std::pair{50, 51}}) {
    SCOPED_TRACE(::testing::Message() << "piles " << i << " and " << j);
    two.foundation.pileX[0] = m.foundation.pileX[static_cast<std::size_t>(i)];
    two.foundation.pileY[0] = m.foundation.pileY[static_cast<std::size_t>(i)];
    two.foundation.pileX[1] = m.foundation.pileX[static_cast<std::size_t>(j)];
    two.foundation.pileY[1] = m.foundation.pileY[static_cast<std::size_t>(j)];
    StaticInteractionFactors(two, 1);
    ASSERT_EQ(1u, two.tables.pairFactors.size());
    EXPECT_TRUE(same(two.tables.pairFactors[0], serial[PairIndex(i, j, n)]));
  }
}

}  // namespace
}  // namespace trema
