#include "numerics/side_soil_reactions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "numerics/bessel.h"
#include "numerics/weakened_zone.h"
#include "support/bit_digest.h"
#include "support/closeness.h"

namespace trema {
namespace {

// Reference values are checked part by part to the relative precision their
// printed digits carry.
using testing::PartsClose;

void ExpectSame(const SideReactions& actual, const SideReactions& expected) {
  EXPECT_EQ(actual.su, expected.su);
  EXPECT_EQ(actual.sw, expected.sw);
  EXPECT_EQ(actual.rockingA, expected.rockingA);
  EXPECT_EQ(actual.rockingB, expected.rockingB);
  EXPECT_EQ(actual.torsion, expected.torsion);
}

bool IsFinite(Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

bool AllFinite(const SideReactions& r) {
  return IsFinite(r.su) && IsFinite(r.sw) && IsFinite(r.rockingA) && IsFinite(r.rockingB) && IsFinite(r.torsion);
}

// Layer nu = 0.3, D = 0.05, zone s = 0.5, Dm = 0.1, r0 = 1.
struct ReferenceCase {
  const char* name;
  double a0;
  double nu;
  double t;
  double ra, rb, rc;
  int belowH, belowV;
  Complex su, sw, rockingA, rockingB, torsion;
  int belowHAfter;
};

TEST(SideSoilReactions, ReferenceTable) {
  const Complex row1RockingA(2.50979601, 1.04039917);
  const Complex row1Torsion(11.3027775, 2.39495761);
  const Complex row1Su(3.65119543, 5.37020102);
  const Complex row1Sw(2.45870045, 3.82806388);
  const ReferenceCase cases[] = {
      {"a0 0.5", 0.5, 0.3, 0.0, 1.0, 1.0, 1.0, 0, 0, row1Su, row1Sw, row1RockingA, row1RockingA, row1Torsion, 0},
      {"a0 0.5 with radii", 0.5, 0.3, 0.0, 1.2, 1.4, 1.6, 0, 0, row1Su, row1Sw, {2.39359094, 1.33339113},
       {2.2912365, 1.64077517}, {10.6860721, 4.22951882}, 0},
      {"a0 0.2", 0.2, 0.3, 0.0, 1.0, 1.0, 1.0, 0, 0, {3.39557934, 2.49919653}, {2.09810519, 1.30581713},
       {2.93113053, 0.334744393}, {2.93113053, 0.334744393}, {12.1454465, 0.983648064}, 0},
      {"a0 0.2 below both cut-offs", 0.2, 0.3, 0.0, 1.0, 1.0, 1.0, 1, 1, {3.39557934, 0.169778973},
       {2.09810519, 0.0794606805}, {2.93113053, 0.334744393}, {2.93113053, 0.334744393},
       {12.1454465, 0.983648064}, -1},
      {"a0 0.04", 0.04, 0.3, 0.0, 1.0, 1.0, 1.0, 0, 0, {3.39557934, 0.635662496}, {1.58921361, 0.218119860},
       {3.12487499, 0.164799906}, {3.12487499, 0.164799906}, {12.5329355, 0.643759091}, 0},
      {"incompressible", 0.5, 0.5, 0.0, 1.0, 1.0, 1.0, 0, 0, {4.13200271, 7.65612776}, row1Sw, row1RockingA,
       row1RockingA, row1Torsion, 0},
      {"weakened zone", 0.5, 0.3, 0.5, 1.0, 1.0, 1.0, 0, 0, {4.47321333, 4.85663686}, {2.52353227, 3.47388617},
       {2.16112613, 0.92298869}, {2.16112613, 0.92298869}, {9.62004739, 1.93320845}, 0},
  };
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    int belowH = c.belowH;
    const SideReactions r = SideSoilReactions(c.a0, c.nu, 0.05, 0.5, 0.1, c.t, 1.0, c.ra, c.rb, c.rc, belowH, c.belowV);
    // Nine printed digits (8 for one value): agreement to 5e-9 relative.
    EXPECT_TRUE(PartsClose(r.su, c.su, 5e-9));
    EXPECT_TRUE(PartsClose(r.sw, c.sw, 5e-9));
    EXPECT_TRUE(PartsClose(r.rockingA, c.rockingA, 5e-9));
    EXPECT_TRUE(PartsClose(r.rockingB, c.rockingB, 5e-9));
    EXPECT_TRUE(PartsClose(r.torsion, c.torsion, 5e-9));
    EXPECT_EQ(belowH, c.belowHAfter);
  }
}

TEST(SideSoilReactions, ZeroFrequencyGivesZerosAndKeepsFlag) {
  for (const double a0 : {0.0, -1.0}) {
    SCOPED_TRACE(::testing::Message() << "a0 = " << a0);
    int belowH = 1;
    const SideReactions r = SideSoilReactions(a0, 0.3, 0.05, 0.5, 0.1, 0.5, 1.0, 1.0, 1.0, 1.0, belowH, 1);
    ExpectSame(r, SideReactions{});
    EXPECT_EQ(belowH, 1);
  }
}

TEST(SideSoilReactions, HorizontalSuppressionServesOneCall) {
  int belowH = 1;
  const SideReactions first = SideSoilReactions(0.2, 0.3, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
  EXPECT_EQ(belowH, -1);
  // Material damping only: the imaginary part is D times the stiffness at 0.3.
  EXPECT_NEAR(first.su.imag(), 0.05 * first.su.real(), 1e-7 * first.su.real());
  const SideReactions second = SideSoilReactions(0.2, 0.3, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
  EXPECT_EQ(belowH, 0);
  int fresh = 0;
  ExpectSame(second, SideSoilReactions(0.2, 0.3, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, fresh, 0));
  EXPECT_EQ(fresh, 0);
  // Above the floor the suppressed stiffness is that at a0 itself.
  belowH = 1;
  const SideReactions high = SideSoilReactions(0.5, 0.3, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
  EXPECT_EQ(high.su.real(), single(3.65119543056));
  EXPECT_NEAR(high.su.real(), 3.65119543, 1e-7 * 3.65119543);
  EXPECT_NE(high.su.imag(), 0.05 * high.su.real());
}

TEST(SideSoilReactions, LowFrequencyLimitsAreMaterialDamping) {
  // As a0 goes to zero the floored reactions keep the stiffness at the floor
  // and their damping tends to D times that stiffness.
  int belowH = 0;
  const SideReactions r = SideSoilReactions(1e-7, 0.3, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
  EXPECT_NEAR(r.su.real(), 3.39557934, 5e-9 * 3.39557934);
  EXPECT_NEAR(r.su.imag(), 0.05 * r.su.real(), 1e-6 * r.su.real());
  EXPECT_NEAR(r.sw.imag(), 0.05 * r.sw.real(), 1e-6 * r.sw.real());
  // Floored values are narrowed to single precision.
  EXPECT_EQ(r.su.real(), single(r.su.real()));
  EXPECT_EQ(r.sw.imag(), single(r.sw.imag()));
  // Rocking and torsion have no floor: they tend to the static values
  // pi (1 + i D) and 4 pi (1 + i D) (float D, float pi).
  const double ds = single(0.05);
  EXPECT_NEAR(r.rockingA.real(), 3.1415927410125732, 1e-5);
  EXPECT_NEAR(r.rockingA.imag(), 3.1415927410125732 * ds, 1e-5);
  EXPECT_NEAR(r.torsion.real(), 4.0 * 3.1415927410125732, 1e-5);
  EXPECT_NEAR(r.torsion.imag(), 4.0 * 3.1415927410125732 * ds, 1e-5);
}

TEST(SideSoilReactions, HorizontalFloorJoinsContinuously) {
  // Across a0 = 0.3 both floored reactions meet their unfloored values to
  // single precision.
  int belowH = 0;
  const SideReactions lo = SideSoilReactions(0.29999999, 0.3, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
  const SideReactions hi = SideSoilReactions(0.30000002, 0.3, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
  EXPECT_TRUE(PartsClose(lo.su, hi.su, 1e-6));
  EXPECT_TRUE(PartsClose(lo.sw, hi.sw, 1e-6));
}

TEST(SideSoilReactions, VerticalDampingContinuousAtBlendEnd) {
  // Below a0 = 0.1 the vertical damping ramps from material damping to the
  // scaled damping at 0.1; just above, the scaled damping itself. The two
  // sides meet to single precision whatever the soil.
  const double end = 0.10000000149011612;  // 0.1 rounded to float
  for (const double nu : {0.25, 0.35, 0.45, 0.5}) {
    for (const double d : {0.0, 0.02, 0.05, 0.1, 0.2}) {
      SCOPED_TRACE(::testing::Message() << "nu = " << nu << ", D = " << d);
      int belowH = 0;
      const SideReactions lo = SideSoilReactions(end * (1.0 - 1e-9), nu, d, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
      const SideReactions hi = SideSoilReactions(end * (1.0 + 1e-9), nu, d, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
      EXPECT_NEAR(lo.sw.imag(), hi.sw.imag(), 2e-7 * hi.sw.imag());
      EXPECT_NEAR(lo.sw.real(), hi.sw.real(), 2e-7 * hi.sw.real());
      // Inside, the ramp lies between material damping (D times the
      // stiffness at the floor 0.05) and its end value.
      const SideReactions floor = SideSoilReactions(0.05, nu, d, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
      const double start = d * floor.sw.real();
      const SideReactions mid = SideSoilReactions(0.07, nu, d, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
      EXPECT_LE(mid.sw.imag(), std::max(start, hi.sw.imag()) * (1.0 + 1e-6) + 1e-12);
      EXPECT_GE(mid.sw.imag(), std::min(start, hi.sw.imag()) * (1.0 - 1e-6) - 1e-12);
    }
  }
}

TEST(SideSoilReactions, VerticalCutOffKeepsMaterialDampingOnly) {
  for (const double a0 : {0.04, 0.2, 0.6}) {
    SCOPED_TRACE(::testing::Message() << "a0 = " << a0);
    int belowH = 0;
    const SideReactions plain = SideSoilReactions(a0, 0.3, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
    const SideReactions below = SideSoilReactions(a0, 0.3, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 1);
    EXPECT_EQ(below.sw.real(), single(plain.sw.real()));
    // D times the stiffness at the vertical floor a0 = 0.05.
    EXPECT_NEAR(below.sw.imag(), 0.05 * 1.58921361, 1e-7);
    EXPECT_EQ(below.su, plain.su);
  }
}

TEST(SideSoilReactions, WeakenedZoneIgnoresRadii) {
  int belowH = 0;
  const SideReactions unit = SideSoilReactions(0.5, 0.3, 0.05, 0.5, 0.1, 0.5, 1.0, 1.0, 1.0, 1.0, belowH, 0);
  const SideReactions other = SideSoilReactions(0.5, 0.3, 0.05, 0.5, 0.1, 0.5, 1.0, 1.2, 1.4, 1.6, belowH, 0);
  ExpectSame(other, unit);
  EXPECT_EQ(unit.rockingA, unit.rockingB);
}

TEST(SideSoilReactions, ZoneWithoutSolutionFallsBackToLayer) {
  struct Case {
    const char* name;
    double s;
    double dm;
  };
  // The zone's modulus equals the layer's (s = 1, Dm = D), or it has none.
  const Case cases[] = {{"same modulus", 1.0, 0.05}, {"no stiffness", 0.0, 0.1}, {"negative ratio", -0.5, 0.1}};
  for (const Case& c : cases) {
    for (const double a0 : {0.04, 0.2, 0.5, 2.0}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", a0 = " << a0);
      int belowH = 0;
      const SideReactions zone = SideSoilReactions(a0, 0.3, 0.05, c.s, c.dm, 0.5, 1.0, 1.2, 1.4, 1.6, belowH, 0);
      const SideReactions layer = SideSoilReactions(a0, 0.3, 0.05, c.s, c.dm, 0.0, 1.0, 1.2, 1.4, 1.6, belowH, 0);
      ExpectSame(zone, layer);
    }
  }
}

TEST(SideSoilReactions, NearlyLayerZoneTendsToLayer) {
  // Moduli within 1e-9 of each other: the zone series would overflow if
  // summed as written; the reactions approach those of the layer alone.
  for (const double s : {0.999999, 0.999999999, 1.0 + 1e-9}) {
    SCOPED_TRACE(::testing::Message() << "s = " << s);
    int belowH = 0;
    const SideReactions zone = SideSoilReactions(0.5, 0.3, 0.05, s, 0.05, 0.5, 1.0, 1.0, 1.0, 1.0, belowH, 0);
    const SideReactions layer = SideSoilReactions(0.5, 0.3, 0.05, s, 0.05, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
    EXPECT_TRUE(PartsClose(zone.sw, layer.sw, 1e-5));
    EXPECT_TRUE(PartsClose(zone.rockingA, layer.rockingA, 1e-5));
    EXPECT_TRUE(PartsClose(zone.torsion, layer.torsion, 1e-5));
    EXPECT_TRUE(AllFinite(zone));
  }
}

TEST(SideSoilReactions, IncompressibleLayerWithZone) {
  // The ring needs a compressible soil: for nu = 0.5 the horizontal reaction
  // is the layer's own, the antiplane modes (independent of nu) keep the zone.
  int belowH = 0;
  const SideReactions zone = SideSoilReactions(0.5, 0.5, 0.05, 0.5, 0.1, 0.5, 1.0, 1.0, 1.0, 1.0, belowH, 0);
  const SideReactions layer = SideSoilReactions(0.5, 0.5, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, belowH, 0);
  EXPECT_TRUE(AllFinite(zone));
  EXPECT_EQ(zone.su, layer.su);
  EXPECT_TRUE(PartsClose(zone.su, {4.13200271, 7.65612776}, 5e-9));
  EXPECT_TRUE(PartsClose(zone.sw, {2.52353227, 3.47388617}, 5e-9));
  EXPECT_TRUE(PartsClose(zone.rockingA, {2.16112613, 0.92298869}, 5e-9));
  EXPECT_TRUE(PartsClose(zone.torsion, {9.62004739, 1.93320845}, 5e-9));
}

TEST(SideSoilReactions, FiniteOverWideRanges) {
  // High frequencies make the K functions underflow; the reactions, which are
  // ratios of them, must still come out finite.
  for (const double a0 : {1e-9, 0.01, 1.0, 10.0, 100.0, 1e3, 1e4, 1e5}) {
    for (const double t : {0.0, 0.5, 3.0}) {
      for (const double d : {0.0, 0.05, 0.5}) {
        for (const double nu : {0.0, 0.3, 0.49, 0.5}) {
          SCOPED_TRACE(::testing::Message() << "a0 " << a0 << " t " << t << " D " << d << " nu " << nu);
          int belowH = 0;
          const SideReactions r = SideSoilReactions(a0, nu, d, 0.3, 0.2, t, 1.0, 1.1, 0.9, 1.3, belowH, 0);
          EXPECT_TRUE(AllFinite(r));
        }
      }
    }
  }
}

TEST(WeakenedZone, WorkedCase) {
  // Layer nu = 0.3, D = 0.05; zone s = 0.5, Dm = 0.1, t = 0.5; r0 = 1, a0 = 0.5.
  const WeakenedZone zone{0.3, single(0.05), 0.5, single(0.1), 1.0, 1.5};
  const ParabolicZoneShape shape = ParabolicZoneShapeAt(zone, 0.75);
  EXPECT_TRUE(PartsClose(shape.zeta, {0.7064450745, -0.0176501027}, 1e-9));
  EXPECT_TRUE(PartsClose(shape.alpha, {1.412890149, -0.0353002054}, 1e-9));
  EXPECT_NEAR(shape.lambda.real(), -0.125, 1e-12);
  EXPECT_NEAR(shape.lambda.imag(), 0.0, 1e-12);
  EXPECT_TRUE(PartsClose(RingHorizontalStiffness(zone, 0.75), {20.1576985, 2.0451754}, 5e-9));

  // The reactions through the public operation.
  int belowH = 0;
  const SideReactions r = SideSoilReactions(0.5, 0.3, 0.05, 0.5, 0.1, 0.5, 1.0, 1.0, 1.0, 1.0, belowH, 0);
  // The layer's own horizontal reaction at a0 r1/r0 = 0.75, in series with the ring.
  int flag = 0;
  const Complex layerSu = SideSoilReactions(0.75, 0.3, 0.05, 0.5, 0.1, 0.0, 1.0, 1.0, 1.0, 1.0, flag, 0).su;
  EXPECT_TRUE(PartsClose(r.su, layerSu / (1.0 + layerSu / RingHorizontalStiffness(zone, 0.75)), 1e-15));
  EXPECT_EQ(r.sw, ParabolicZoneReaction(zone, ZoneMode::kVertical, 0.75));
  EXPECT_EQ(r.rockingA, ParabolicZoneReaction(zone, ZoneMode::kRocking, 0.75));
  EXPECT_EQ(r.torsion, ParabolicZoneReaction(zone, ZoneMode::kTorsion, 0.75));
  EXPECT_TRUE(PartsClose(r.su, {4.47321333, 4.85663686}, 5e-9));
}

TEST(WeakenedZone, ModulusRatio) {
  // s (1 + i Dm)/(1 + i D) against complex division.
  const Complex mu = ZoneModulusRatio(0.5, 0.05, 0.1);
  EXPECT_TRUE(PartsClose(mu, 0.5 * Complex(1.0, 0.1) / Complex(1.0, 0.05), 1e-15));
  EXPECT_EQ(ZoneModulusRatio(1.0, 0.05, 0.05), Complex(1.0, 0.0));
}

TEST(WeakenedZone, LayerArgument) {
  // x(b)^2 = -b^2/(1 + i D): the wave number of the damped layer.
  const Complex x = LayerArgument(0.7, 0.1);
  EXPECT_TRUE(PartsClose(x * x, -0.49 / Complex(1.0, 0.1), 1e-15));
  EXPECT_GT(x.real(), 0.0);
}

// Every reaction over a grid of layers, zones, frequencies and cut-off flags,
// to the bit, as computed before the zone's shape and K values were shared
// between the modes: frequencies below both floors, at them and far above
// (the K functions underflow and the scaled forms take over), compressible and
// incompressible layers, zones softer and nearly as stiff as the layer (the
// direct series overflows and the scaled recurrence answers), thin and thick.
TEST(SideSoilReactions, ResultsOverAGridArePinnedToTheBit) {
  struct Zone {
    double s, dm, t;
  };
  const Zone zones[] = {{0.5, 0.1, 0.0}, {0.5, 0.1, 0.15}, {0.3, 0.2, 0.6}, {0.999999, 0.05, 0.15}, {2.0, 0.02, 0.3}};
  const double frequencies[] = {1e-6, 0.01, 0.03, 0.05, 0.07, 0.1, 0.2, 0.29, 0.3, 0.5, 1.0,
                                2.0,  4.0,  6.5,  9.0,  12.0, 30.0, 200.0, 1e4};
  testing::BitDigest digest;
  for (const Zone& zone : zones) {
    for (const double nu : {0.25, 0.45, 0.5}) {
      for (const double d : {0.0, 0.05, 0.3}) {
        for (const double a0 : frequencies) {
          for (const int flags : {0, 1, 2, 3}) {
            int belowH = flags & 1;
            const SideReactions r =
                SideSoilReactions(a0, nu, d, zone.s, zone.dm, zone.t, 0.3, 0.28, 0.33, 0.35, belowH, flags >> 1);
            digest.Add(r.su);
            digest.Add(r.sw);
            digest.Add(r.rockingA);
            digest.Add(r.rockingB);
            digest.Add(r.torsion);
            digest.Add(static_cast<double>(belowH));
          }
        }
      }
    }
  }
  EXPECT_EQ(digest.Count(), 37620);
  EXPECT_EQ(digest.Value(), std::uint64_t{7615309058240068153U});
}

// The zone's reactions on their own, to the bit, over the frequencies the
// side reactions pass (the floored vertical one and the rocking one).
TEST(WeakenedZone, ReactionsOverAGridArePinnedToTheBit) {
  testing::BitDigest digest;
  for (const double s : {0.2, 0.5, 0.999999, 1.5}) {
    for (const double thickness : {0.05, 0.5, 2.0}) {
      for (const double nu : {0.0, 0.3, 0.49}) {
        const WeakenedZone zone{nu, single(0.05), s, single(0.1), 1.0, 1.0 + thickness};
        for (const double b : {1e-4, 0.05, 0.3, 0.75, 2.0, 5.0, 8.9, 9.5, 20.0, 100.0, 1e3}) {
          digest.Add(ParabolicZoneReaction(zone, ZoneMode::kVertical, b));
          digest.Add(ParabolicZoneReaction(zone, ZoneMode::kRocking, b));
          digest.Add(ParabolicZoneReaction(zone, ZoneMode::kTorsion, b));
          digest.Add(RingHorizontalStiffness(zone, b));
        }
      }
    }
  }
  EXPECT_EQ(digest.Count(), 3168);
  EXPECT_EQ(digest.Value(), std::uint64_t{3848592902259646022U});
}

// The zone's reactions at the edges of their arithmetic over a grid: zones
// nearly as stiff as the layer and far softer or stiffer, without damping,
// very thin and very thick, frequencies from 1e-8 to 1e6, where the series
// form NaNs and overflow, divisions rescale and the scaled slope answers.
std::vector<Complex> EdgeReactions(bool reversed) {
  struct Case {
    WeakenedZone zone;
    double b;
  };
  std::vector<Case> cases;
  for (const double s : {0.01, 0.999999, 1.0 - 1e-13, 50.0, 1e6}) {
    for (const double ds : {0.0, 0.05}) {
      for (const double dms : {0.0, 0.6}) {
        for (const double thickness : {1e-3, 0.5, 10.0}) {
          const WeakenedZone zone{0.3, single(ds), s, single(dms), 1.0, 1.0 + thickness};
          for (const double b : {1e-8, 0.3, 9.5, 300.0, 1e4, 1e6}) cases.push_back({zone, b});
        }
      }
    }
  }
  if (reversed) std::reverse(cases.begin(), cases.end());
  std::vector<Complex> out;
  for (const Case& c : cases) {
    out.push_back(ParabolicZoneReaction(c.zone, ZoneMode::kVertical, c.b));
    out.push_back(ParabolicZoneReaction(c.zone, ZoneMode::kRocking, c.b));
    out.push_back(ParabolicZoneReaction(c.zone, ZoneMode::kTorsion, c.b));
    const ParabolicZoneReactions all = ParabolicZoneReactionsAt(c.zone, ParabolicZoneFrameAt(c.zone, c.b), true);
    out.push_back(all.vertical);
    out.push_back(all.rocking);
    out.push_back(all.torsion);
  }
  if (reversed) {
    // Back to the order of the cases.
    std::vector<Complex> forward;
    for (std::size_t k = out.size(); k >= 6; k -= 6) {
      forward.insert(forward.end(), out.begin() + static_cast<std::ptrdiff_t>(k - 6),
                     out.begin() + static_cast<std::ptrdiff_t>(k));
    }
    out = forward;
  }
  return out;
}

// To the bit, pinned over a grid of zones and frequencies at the edges of
// the arithmetic; gone through backwards the grid gives the same values.
TEST(WeakenedZone, EdgesOfTheArithmeticArePinnedToTheBitInAnyOrder) {
  const std::vector<Complex> forward = EdgeReactions(false);
  testing::BitDigest digest;
  for (const Complex z : forward) digest.Add(z);
  EXPECT_EQ(digest.Count(), 4320);
  EXPECT_EQ(digest.Value(), std::uint64_t{10217257141541103837U});
  const std::vector<Complex> backward = EdgeReactions(true);
  ASSERT_EQ(backward.size(), forward.size());
  for (std::size_t k = 0; k < forward.size(); ++k) {
    // NaN results compare by their bits.
    SCOPED_TRACE(::testing::Message() << "value " << k);
    testing::BitDigest a;
    testing::BitDigest b;
    a.Add(forward[k]);
    b.Add(backward[k]);
    EXPECT_EQ(a.Value(), b.Value());
  }
}

// The three modes computed together from one frame give each mode's value
// to the bit, also where the direct series fails and the scaled recurrence
// answers (a zone nearly as stiff as the layer, high frequencies).
TEST(WeakenedZone, ModesTogetherEqualEachModeAlone) {
  for (const double s : {0.2, 0.5, 0.999999, 1.5}) {
    for (const double thickness : {0.05, 0.5, 2.0}) {
      const WeakenedZone zone{0.3, single(0.05), s, single(0.1), 0.4, 0.4 + thickness};
      for (const double b : {1e-4, 0.05, 0.75, 5.0, 9.5, 100.0, 1e4}) {
        SCOPED_TRACE(::testing::Message() << "s " << s << " t " << thickness << " b " << b);
        const ParabolicZoneFrame frame = ParabolicZoneFrameAt(zone, b);
        const ParabolicZoneReactions all = ParabolicZoneReactionsAt(zone, frame, true);
        EXPECT_EQ(all.vertical, ParabolicZoneReaction(zone, ZoneMode::kVertical, b));
        EXPECT_EQ(all.rocking, ParabolicZoneReaction(zone, ZoneMode::kRocking, b));
        EXPECT_EQ(all.torsion, ParabolicZoneReaction(zone, ZoneMode::kTorsion, b));
        const ParabolicZoneReactions antiplane = ParabolicZoneReactionsAt(zone, frame, false);
        EXPECT_EQ(antiplane.vertical, Complex(0.0, 0.0));
        EXPECT_EQ(antiplane.rocking, all.rocking);
        EXPECT_EQ(antiplane.torsion, all.torsion);
      }
    }
  }
}

// The reactions hold nothing from one call to the next: a sequence of calls
// gives the same results in any order, with repeats, and after many other
// calls have passed.
TEST(SideSoilReactions, ResultsDoNotDependOnEarlierCalls) {
  struct Call {
    double a0, nu, d, s, dm, t, r0;
    int belowH, belowV;
  };
  std::vector<Call> calls;
  for (const double a0 : {0.01, 0.1, 0.2, 0.5, 3.0}) {
    for (const double t : {0.0, 0.15, 0.3}) {
      for (const double r0 : {0.3, 0.30000000000000004}) {
        calls.push_back({a0, 0.3, 0.05, 0.5, 0.1, t, r0, 0, 0});
        calls.push_back({a0, 0.45, 0.05, 0.5, 0.1, t, r0, 1, 1});
        calls.push_back({a0, 0.3, 0.0500001, 0.5, 0.1, t, r0, 0, 1});
        calls.push_back({a0, 0.3, 0.05, 0.6, 0.1, t, r0, 0, 0});
        calls.push_back({a0, 0.3, 0.05, 0.5, 0.12, t, r0, 0, 0});
      }
    }
  }
  const auto compute = [](const Call& c) {
    int belowH = c.belowH;
    return SideSoilReactions(c.a0, c.nu, c.d, c.s, c.dm, c.t, c.r0, c.r0, 1.1 * c.r0, c.r0, belowH, c.belowV);
  };
  // Reference: each call the first on a fresh thread.
  std::vector<SideReactions> fresh(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    std::thread([&fresh, &calls, &compute, i] { fresh[i] = compute(calls[i]); }).join();
  }
  for (const bool reversed : {false, true}) {
    for (int pass = 0; pass < 3; ++pass) {
      for (std::size_t k = 0; k < calls.size(); ++k) {
        const std::size_t i = reversed ? calls.size() - 1 - k : k;
        SCOPED_TRACE(::testing::Message() << "call " << i << (reversed ? " reversed" : "") << " pass " << pass);
        ExpectSame(compute(calls[i]), fresh[i]);
      }
    }
  }
}

TEST(SideSoilReactions, SameResultsFromSeveralThreads) {
  // Frequencies may be spread over threads: the results must not depend on it.
  const int count = 64;
  auto compute = [](int k) {
    int belowH = k % 3 == 0 ? 1 : 0;
    const double a0 = 0.02 + 0.05 * k;
    const double t = k % 2 == 0 ? 0.0 : 0.4;
    return SideSoilReactions(a0, 0.3, 0.05, 0.5, 0.1, t, 1.0, 1.2, 1.4, 1.6, belowH, k % 5 == 0 ? 1 : 0);
  };
  std::vector<SideReactions> serial(count);
  for (int k = 0; k < count; ++k) serial[static_cast<std::size_t>(k)] = compute(k);
  std::vector<SideReactions> parallel(count);
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) {
    threads.emplace_back([&parallel, &compute, w] {
      for (int k = w; k < count; k += 4) parallel[static_cast<std::size_t>(k)] = compute(k);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int k = 0; k < count; ++k) {
    SCOPED_TRACE(::testing::Message() << "k = " << k);
    ExpectSame(parallel[static_cast<std::size_t>(k)], serial[static_cast<std::size_t>(k)]);
  }
}

}  // namespace
}  // namespace trema
