/*
 * Checks the footing impedance routines against closed forms worked out in the test itself. Near
 * zero frequency the disc functions must reduce to their static values, with imaginary parts D
 * times the real ones. At a0 = 0.6 with no damping they reduce to short expressions that show
 * which coefficient set Poisson's ratio selects. The stratum factors are checked on each side of
 * their branch points. StratumFootingImpedance is compared with static stiffnesses times the
 * stratum and embedment factors, and at high frequency with the static value times the narrowed
 * dynamic factors.
 */
#include "impedance/footing_impedance.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/closeness.h"

namespace trema {
namespace {

using testing::IsClose;
using testing::Relative;

// True only when x survives a round trip through float unchanged, that is, when x is exactly a
// single-precision value. For example, 0.5 passes and 0.1 fails.
bool IsSingle(double x) { return static_cast<double>(static_cast<float>(x)) == x; }

// The nu cases straddle 0.4, so both coefficient columns are checked. d = 0.0 checks that the
// imaginary parts vanish, within the 1e-7 tolerance.
TEST(DiscImpedanceTest, StaticLimitsAndHysteresis) {
  struct Case {
    double nu;
    double d;
  };
  for (const Case& c : {Case{0.25, 0.05}, Case{0.39, 0.0}, Case{0.4, 0.1}, Case{0.41, 0.02}, Case{0.49, 0.15}}) {
    SCOPED_TRACE(c.nu);
    SCOPED_TRACE(c.d);
    // a0 -> 0: the static stiffnesses, and imaginary parts D times the real ones.
    const DiscFunctions f = DiscImpedance(1e-12, c.nu, c.d, 1.0, 1.3, 0.7, 1.1);
    // Static horizontal value; for nu = 0.25 this is 8 / 1.75 ≈ 4.571.
    const double h = 8.0 / (2.0 - c.nu);
    // Static vertical value; for nu = 0.25 this is 4 / 0.75 ≈ 5.333.
    const double v = 4.0 / (1.0 - c.nu);
    // Both rocking functions share this static value; for nu = 0.25 it is 8 / 2.25 ≈ 3.556. The
    // radii passed in do not change it, because they only scale an a0 that is already negligible.
    const double r = 8.0 / (3.0 * (1.0 - c.nu));
    const double t = 16.0 / 3.0;
    EXPECT_TRUE(IsClose(f.horizontal.real(), h, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.vertical.real(), v, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.rockingX.real(), r, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.rockingY.real(), r, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.torsion.real(), t, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.horizontal.imag(), c.d * h, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.vertical.imag(), c.d * v, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.rockingX.imag(), c.d * r, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.rockingY.imag(), c.d * r, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.torsion.imag(), c.d * t, Relative(1e-7).ScaleAtLeast(1.0)));
  }
}

// Each real and imaginary part must be exactly a float value, so DiscImpedance rounds its results
// to single precision. The streamed z shows the offending value when the check fails.
TEST(DiscImpedanceTest, EveryResultIsSingleNarrowed) {
  const DiscFunctions f = DiscImpedance(0.734, 0.33, 0.07, 2.0, 2.1, 1.9, 2.05);
  for (const Complex z : {f.horizontal, f.vertical, f.rockingX, f.rockingY, f.torsion}) {
    EXPECT_TRUE(IsSingle(z.real())) << z;
    EXPECT_TRUE(IsSingle(z.imag())) << z;
  }
}

// Without material damping sqrt(1 + iD) = 1, and the functions reduce to
// short closed forms in which the coefficient set is visible.
TEST(DiscImpedanceTest, CoefficientColumnsByPoissonRatio) {
  struct Case {
    double nu;
    // Whether this nu is expected to select the low coefficient column.
    bool lowColumn;
  };
  // A deck value of 0.4 lies below 0.4 rounded to float: it takes the low column.
  for (const Case& c : {Case{0.39, true}, Case{0.4, true}, Case{0.4000001, false}, Case{0.41, false}}) {
    SCOPED_TRACE(c.nu);
    const double a0 = 0.6;
    const DiscFunctions f = DiscImpedance(a0, c.nu, 0.0, 1.0, 1.0, 1.0, 1.0);
    // The horizontal damping coefficient of the expected column, written as the double value of a
    // float constant so that it matches the narrowed coefficients.
    const double alpha = c.lowColumn ? 0.6499999761581421 : 0.6000000238418579;
    // In both columns the horizontal real part keeps its static value at a0 = 0.6; only the
    // imaginary part grows, as alpha * a0 times the static value.
    EXPECT_TRUE(IsClose(f.horizontal.real(), 8.0 / (2.0 - c.nu), Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.horizontal.imag(), 8.0 * alpha * a0 / (2.0 - c.nu), Relative(1e-7).ScaleAtLeast(1.0)));

    double reV = 0.0;
    double imV = 0.0;
    double reR = 0.0;
    if (c.lowColumn) {
      // Low column: the vertical stiffness drops by a term in p² / (1 + p²), with p proportional
      // to a0, and the damping gains a matching term on top of its linear part.
      const double p = 0.800000011920929 * a0;
      reV = (4.0 - 4.0 * 0.3499999940395355 * p * p / (1.0 + p * p)) / (1.0 - c.nu);
      imV = 4.0 * (0.75 * a0 + 0.3499999940395355 * p * p * 0.800000011920929 * a0 / (1.0 + p * p)) / (1.0 - c.nu);
      const double q = 0.800000011920929 * a0;
      reR = (8.0 - 8.0 * 0.5 * q * q / (1.0 + q * q)) / (3.0 * (1.0 - c.nu));
    } else {
      // High column: the vertical stiffness drops quadratically in a0 and the damping is linear in
      // a0. Rocking combines a quadratic term with a q² / (1 + q²) term.
      reV = 4.0 * (1.0 - 0.17000000178813934 * a0 * a0) / (1.0 - c.nu);
      imV = 4.0 * 0.8500000238418579 * a0 / (1.0 - c.nu);
      const double q = 0.800000011920929 * a0;
      reR = (8.0 - 8.0 * (0.027000000700354576 * a0 * a0 + 0.4000000059604645 * q * q / (1.0 + q * q))) /
            (3.0 * (1.0 - c.nu));
    }
    EXPECT_TRUE(IsClose(f.vertical.real(), reV, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.vertical.imag(), imV, Relative(1e-7).ScaleAtLeast(1.0)));
    EXPECT_TRUE(IsClose(f.rockingX.real(), reR, Relative(1e-7).ScaleAtLeast(1.0)));
    // Torsion has one coefficient set.
    const double s = 0.6869999766349792 * a0;
    EXPECT_TRUE(IsClose(f.torsion.real(),
                        16.0 / 3.0 - 16.0 / 3.0 * 0.42500001192092896 * s * s / (1.0 + s * s),
                        Relative(1e-7).ScaleAtLeast(1.0)));
  }
}

// In a the radius arguments are 2, 3, 1 and 2. Rocking about x uses radius 3 against 2, so a0
// becomes 0.5 · 3 / 2 = 0.75, which is b. Rocking about y uses radius 1, so a0 becomes 0.25, which
// is c. EXPECT_EQ needs the scaled a0 to come out bit-identical; 0.75 and 0.25 are exact doubles.
TEST(DiscImpedanceTest, RockingUsesItsOwnRadius) {
  // Rocking about x with radius R1 at a0 equals rocking at a0*R1/R0 with R1 = R0.
  const DiscFunctions a = DiscImpedance(0.5, 0.3, 0.05, 2.0, 3.0, 1.0, 2.0);
  const DiscFunctions b = DiscImpedance(0.75, 0.3, 0.05, 1.0, 1.0, 1.0, 1.0);
  const DiscFunctions c = DiscImpedance(0.25, 0.3, 0.05, 1.0, 1.0, 1.0, 1.0);
  EXPECT_EQ(b.rockingX, a.rockingX);
  EXPECT_EQ(c.rockingY, a.rockingY);
  EXPECT_EQ(DiscImpedance(0.5, 0.3, 0.05, 1.0, 1.0, 1.0, 1.0).torsion, a.torsion);
}

// The factors change branch exactly at a ratio of 1: the ratio itself still takes the
// damping-denominator branch, and anything above takes the constant fits.
TEST(StratumFactorsTest, DampingAtTheStratumFrequency) {
  const double d = 0.05;
  // w = 1: the denominator equals D, ch = 0.325.
  const StratumFactors at = StratumFrequencyFactors(1.0, 0.5, 0.2, 0.2, 0.2, 0.3, d);
  EXPECT_NEAR(0.32499998807907104, at.ch, 1e-15);
  EXPECT_NEAR(static_cast<double>(0.23076925f) * at.ch, at.ct, 1e-15);
  // Just above, ch jumps to 0.6 and ct follows the torsional fit.
  const StratumFactors above = StratumFrequencyFactors(1.0 + 1e-12, 0.5, 0.2, 0.2, 0.7, 0.3, d);
  EXPECT_EQ(0.6000000238418579, above.ch);
  EXPECT_NEAR(0.30000001192092896 * 0.49 / (0.49 + 2.0), above.ct, 1e-15);
  // Compression side: v = 1 gives cx = cy = 0.25, cv = 1.34 cx; above, the rocking fits.
  const StratumFactors vAt = StratumFrequencyFactors(0.5, 1.0, 0.2, 0.2, 0.2, 0.3, d);
  EXPECT_NEAR(0.25, vAt.cx, 1e-15);
  EXPECT_EQ(vAt.cx, vAt.cy);
  EXPECT_NEAR(1.340000033378601 * 0.25, StratumFrequencyFactors(0.5, 1.0, 0.2, 0.2, 0.2, 0.3, d).cv, 1e-15);
  // With the second argument at 1.5 the rocking fits take over. cx uses 2.0: 4 / (4 + 1) = 0.8
  // times the coefficient. cy uses 0.5: 0.25 / 1.25 = 0.2 times it.
  const StratumFactors vAbove = StratumFrequencyFactors(0.5, 1.5, 2.0, 0.5, 0.2, 0.3, d);
  EXPECT_NEAR(0.30000001192092896 * 4.0 / 5.0, vAbove.cx, 1e-15);
  EXPECT_NEAR(0.30000001192092896 * 0.25 / 1.25, vAbove.cy, 1e-15);
  EXPECT_EQ(0.8500000238418579, vAbove.cv);
}

// With D = 0 and both ratios at most 1, every damping factor must be exactly 0 and not NaN. At the
// ratio 1 the denominator equals D, so it is zero too.
TEST(StratumFactorsTest, NoMaterialDampingBelowTheStratumFrequency) {
  for (const double w : {0.2, 0.9, 1.0}) {
    SCOPED_TRACE(w);
    const StratumFactors f = StratumFrequencyFactors(w, w, 0.3, 0.3, 0.3, 0.3, 0.0);
    EXPECT_EQ(0.0, f.ch);
    EXPECT_EQ(0.0, f.ct);
    EXPECT_EQ(0.0, f.cx);
    EXPECT_EQ(0.0, f.cv);
    EXPECT_FALSE(std::isnan(f.ch));
  }
}

TEST(StratumFactorsTest, StiffnessFactors) {
  struct Case {
    double at;
    double kt;
  };
  // From 3 upward kt is the constant; below 3 it is 1 − c · at. For example, at = 1 gives about
  // 0.867.
  for (const Case& c : {Case{3.0, 0.6000000238418579}, Case{3.5, 0.6000000238418579},
                        Case{2.9999999, 1.0 - 0.13300000131130219 * 2.9999999}, Case{1.0, 1.0 - 0.13300000131130219}}) {
    SCOPED_TRACE(c.at);
    EXPECT_DOUBLE_EQ(c.kt, StratumFrequencyFactors(0.5, 0.5, 0.1, 0.1, c.at, 0.3, 0.05).kt);
  }
  // Just below 3 the linear fit gives about 1 − 0.399 = 0.601, so kt steps by only about 0.001 at
  // the switch.
  EXPECT_NEAR(0.601, StratumFrequencyFactors(0.5, 0.5, 0.1, 0.1, 2.9999999, 0.3, 0.05).kt, 1e-6);

  // The rocking floor of 0.5 applies beyond ax = 2.5 unless nu >= 0.45.
  const StratumFactors floored = StratumFrequencyFactors(0.5, 0.5, 6.0, 1.0, 0.1, 0.44, 0.05);
  EXPECT_EQ(0.5, floored.kx);
  EXPECT_DOUBLE_EQ(1.0 - 0.20000000298023224, floored.ky);
  const StratumFactors unfloored = StratumFrequencyFactors(0.5, 0.5, 6.0, 1.0, 0.1, 0.45, 0.05);
  EXPECT_NEAR(-0.2, unfloored.kx, 1e-7);
  EXPECT_DOUBLE_EQ(1.0 - 0.20000000298023224 * 6.0, unfloored.kx);
}

TEST(StratumFootingImpedanceTest, SurfaceFootingStaticStiffness) {
  // No embedment, a very low frequency: the static stiffnesses times (1 + iD).
  const double g = 9.81;
  const double vs = 200.0;
  const double gamma = 18.0;
  const double nu = 0.3;
  const double d = 0.05;
  const double h = 10.0;
  // Radii in the order horizontal, vertical, rocking x, rocking y, torsion, as the expected values
  // below use them.
  const std::array<double, 5> radii{2.0, 2.5, 3.0, 3.5, 2.2};
  const StratumImpedances k = StratumFootingImpedance(1e-9, 0.0, h, nu, d, gamma, vs, g, radii);
  // Shear modulus from the unit weight: 200² · 18 / 9.81 ≈ 73,394.
  const double shear = vs * vs * gamma / g;
  // D rounded to float, as the code applies it, which is also why the imaginary parts get the
  // looser 1e-6 tolerance.
  const double ds = static_cast<double>(static_cast<float>(d));

  // Stratum factor 1 + R / (2H) = 1 + 2 / 20 = 1.1.
  const double kh = 8.0 * shear * 2.0 / (2.0 - nu) * (1.0 + 2.0 / (2.0 * h));
  EXPECT_TRUE(IsClose(k.horizontal.real(), kh, Relative(1e-9).ScaleAtLeast(1.0)));
  EXPECT_TRUE(IsClose(k.horizontal.imag(), kh * ds, Relative(1e-6).ScaleAtLeast(1.0)));
  const double kv = 4.0 * shear * 2.5 / (1.0 - nu) * (1.0 + 1.2799999713897705 * 2.5 / h);
  EXPECT_TRUE(IsClose(k.vertical.real(), kv, Relative(1e-9).ScaleAtLeast(1.0)));
  EXPECT_TRUE(IsClose(k.vertical.imag(), kv * ds, Relative(1e-6).ScaleAtLeast(1.0)));
  // Without embedment the couplings keep only the -0.03 term.
  EXPECT_TRUE(IsClose(k.couplingYRx.real(), 0.029999999329447746 * 3.0 * kh, Relative(1e-9).ScaleAtLeast(1.0)));
  EXPECT_TRUE(IsClose(k.couplingXRy.real(), -0.029999999329447746 * 3.5 * kh, Relative(1e-9).ScaleAtLeast(1.0)));
  // Rocking factor 1 + R / (6H); for rocking about x this is 1 + 3 / 60 = 1.05.
  const double krx = 8.0 * shear * 27.0 / (3.0 * (1.0 - nu)) * (1.0 + 3.0 / (6.0 * h));
  const double kry = 8.0 * shear * 3.5 * 3.5 * 3.5 / (3.0 * (1.0 - nu)) * (1.0 + 3.5 / (6.0 * h));
  EXPECT_TRUE(IsClose(k.rockingX.real(), krx, Relative(1e-7).ScaleAtLeast(1.0)));
  EXPECT_TRUE(IsClose(k.rockingY.real(), kry, Relative(1e-7).ScaleAtLeast(1.0)));
  EXPECT_TRUE(IsClose(k.torsion.real(), 16.0 / 3.0 * shear * 2.2 * 2.2 * 2.2, Relative(1e-7).ScaleAtLeast(1.0)));
  EXPECT_TRUE(IsClose(k.torsion.imag(), 16.0 / 3.0 * shear * 2.2 * 2.2 * 2.2 * ds, Relative(1e-6).ScaleAtLeast(1.0)));
}

TEST(StratumFootingImpedanceTest, EmbedmentCorrections) {
  const double g = 9.81;
  const double vs = 150.0;
  const double gamma = 19.0;
  const double nu = 0.35;
  const double e = 1.0;
  const double h = 8.0;
  // Equal radii make the two couplings exact negatives of each other, which the EXPECT_EQ below
  // relies on.
  const std::array<double, 5> radii{2.0, 2.0, 2.0, 2.0, 2.0};
  const StratumImpedances k = StratumFootingImpedance(1e-9, e, h, nu, 0.05, gamma, vs, g, radii);
  const double shear = vs * vs * gamma / g;
  // With e = 1, H = 8 and R = 2 the three factors are 1.125, 1.3333 and 1.15625.
  const double kh = 8.0 * shear * 2.0 / (2.0 - nu) * (1.0 + 2.0 / 16.0) * (1.0 + 2.0 / 6.0) * (1.0 + 1.25 / 8.0);
  EXPECT_TRUE(IsClose(k.horizontal.real(), kh, Relative(1e-12).ScaleAtLeast(1.0)));
  // 0.25 is R / H and 0.5 is e / R. The last denominator, 8 · (1 − 1/8), is 7.
  const double kv = 4.0 * shear * 2.0 / (1.0 - nu) * (1.0 + 1.2799999713897705 * 0.25) *
                    (1.0 + 0.4699999988079071 * 0.5) *
                    (1.0 + (0.8500000238418579 - 0.2800000011920929 * 0.5) * 1.0 / (8.0 * (1.0 - 1.0 / 8.0)));
  EXPECT_TRUE(IsClose(k.vertical.real(), kv, Relative(1e-12).ScaleAtLeast(1.0)));
  // Side resistance above the base: y with rotation about x negative.
  EXPECT_TRUE(IsClose(k.couplingYRx.real(),
                      -(0.4000000059604645 * 0.5 - 0.029999999329447746) * 2.0 * kh,
                      Relative(1e-12).ScaleAtLeast(1.0)));
  EXPECT_EQ(-k.couplingYRx, k.couplingXRy);
  // R³ = 8, and the embedment term uses e / R = 0.5.
  const double kt = 16.0 / 3.0 * shear * 8.0 * (1.0 + 2.6700000762939453 * 0.5);
  EXPECT_TRUE(IsClose(k.torsion.real(), kt, Relative(1e-9).ScaleAtLeast(1.0)));
}

TEST(StratumFootingImpedanceTest, DynamicFactorsAreNarrowed) {
  // Above the stratum frequencies: ch = 0.6, the translational a0 in every
  // translation, products narrowed to single before use.
  const double g = 9.81;
  const double vs = 100.0;
  const std::array<double, 5> radii{1.5, 1.5, 1.5, 1.5, 1.5};
  const double omega = 300.0;
  const StratumImpedances k = StratumFootingImpedance(omega, 0.0, 5.0, 0.3, 0.05, 18.0, vs, g, radii);
  const StratumImpedances k0 = StratumFootingImpedance(1e-9, 0.0, 5.0, 0.3, 0.05, 18.0, vs, g, radii);
  // a0 = 300 · 1.5 / 100 = 4.5, well above the stratum frequencies.
  const double a0 = omega * 1.5 / vs;
  // ch · a0 ≈ 2.7, rounded to float as the code does before use.
  const double m = static_cast<double>(static_cast<float>(0.6000000238418579 * a0));
  const double ds = static_cast<double>(static_cast<float>(0.05));
  const double kh = k0.horizontal.real();
  // The static value times (1 + i·ds)(1 + i·m) = (1 − m·ds) + i(ds + m). k0, taken at near-zero
  // frequency, supplies the static value.
  EXPECT_TRUE(IsClose(k.horizontal.real(), kh * (1.0 - m * ds), Relative(1e-7).ScaleAtLeast(1.0)));
  EXPECT_TRUE(IsClose(k.horizontal.imag(), kh * (ds + m), Relative(1e-7).ScaleAtLeast(1.0)));
  // The vertical dynamic product, likewise rounded to float before it enters the expected real
  // part.
  const double n = static_cast<double>(static_cast<float>(a0 * 0.8500000238418579));
  EXPECT_TRUE(IsClose(k.vertical.real(), k0.vertical.real() * (1.0 - n * ds), Relative(1e-7).ScaleAtLeast(1.0)));
}

}  // namespace
}  // namespace trema
