#include "numerics/bessel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace trema {
namespace {

// Relative agreement of both parts against the modulus of the reference
// (a part that is tiny beside the other is judged against the modulus).
void ExpectClose(Complex actual, Complex expected, double relative) {
  const double scale = std::abs(expected);
  EXPECT_NEAR(actual.real(), expected.real(), relative * scale) << "actual " << actual;
  EXPECT_NEAR(actual.imag(), expected.imag(), relative * scale) << "actual " << actual;
}

// Each part to the relative precision its printed digits carry.
void ExpectPartsClose(Complex actual, Complex expected, double relative) {
  EXPECT_NEAR(actual.real(), expected.real(), relative * std::abs(expected.real())) << "actual " << actual;
  EXPECT_NEAR(actual.imag(), expected.imag(), relative * std::abs(expected.imag())) << "actual " << actual;
}

TEST(BesselK, ReferenceValues) {
  struct Case {
    Complex z;
    Complex k0;
    Complex k1;
  };
  const Case cases[] = {
      {{0.0, 0.5}, {0.6982483911, -1.474144967}, {-0.380554414, -2.311383429}},
      {{0.01, 0.5}, {0.7018578391, -1.451069225}, {-0.3413391079, -2.303514148}},
      {{0.1, 0.05}, {2.314302969, -0.4562403401}, {7.847966253, -4.047289818}},
      {{1.0, 1.0}, {0.08019773232, -0.357277483}, {0.02456829563, -0.4597194618}},
      {{2.0, 0.0}, {0.1138938602, 0.0}, {0.1398658854, 0.0}},
      {{9.5, 0.0}, {3.006013712e-5, 0.0}, {3.159884626e-5, 0.0}},
      {{12.0, 3.0}, {-2.168465591e-6, -4.679744056e-8}, {-2.252357231e-6, -2.693022785e-8}},
      {{20.0, 5.0}, {2.247720475e-10, 5.191124057e-10}, {2.33090417e-10, 5.298519234e-10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "z = " << c.z);
    // Ten printed digits: each part to 1e-9 of its own size.
    const Complex k0 = BesselK0(c.z);
    const Complex k1 = BesselK1(c.z);
    ExpectPartsClose(k0, c.k0, 1e-9);
    ExpectPartsClose(k1, c.k1, 1e-9);
  }
}

TEST(BesselK, NegativeImaginaryAxisTakesPositivePhase) {
  ExpectPartsClose(BesselK0({0.0, -4.0}), {0.0266103971, 0.6238416131}, 1e-9);
  ExpectPartsClose(BesselK1({0.0, -4.0}), {-0.1037404333, -0.6250601865}, 1e-9);
}

TEST(BesselK, CutOffBetweenSeriesAndExpansion) {
  struct Case {
    double x;
    double k0;
  };
  // Near |z| = 9 the series carries the float logarithm times I0 ~ 1e3, so the
  // two sides of the cut-off differ in the leading digit.
  const Case cases[] = {{8.9, 1.069313e-4}, {9.0, 3.348368e-5}, {9.0000001, 5.088576e-5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x = " << c.x);
    const Complex k0 = BesselK0({c.x, 0.0});
    EXPECT_NEAR(k0.real(), c.k0, 5e-7 * c.k0);
  }
}

TEST(BesselK, WronskianAwayFromCutOff) {
  // I0 K1 + I1 K0 = 1/z holds to the accuracy of the float logarithm (times
  // I0, so only for moderate arguments).
  const Complex points[] = {{0.3, 0.2}, {1.0, 1.0}, {0.0, 2.5}, {3.0, -1.0}};
  for (const Complex z : points) {
    SCOPED_TRACE(testing::Message() << "z = " << z);
    const Complex w = BesselI0Series(z) * BesselK1(z) + BesselI1Series(z) * BesselK0(z);
    ExpectClose(w * z, {1.0, 0.0}, 1e-6);
  }
}

TEST(BesselI, SeriesValues) {
  ExpectClose(BesselI1Series({0.0, 0.5}), {0.0, 0.242268457675}, 1e-11);
  ExpectPartsClose(BesselI1Series({1.0, 1.0}), {0.365028028827, 0.614160334923}, 1e-11);
  // Real arguments against the standard library.
  const double xs[] = {0.1, 1.0, 3.0, 8.0};
  for (const double x : xs) {
    SCOPED_TRACE(testing::Message() << "x = " << x);
    EXPECT_NEAR(BesselI0Series({x, 0.0}).real(), std::cyl_bessel_i(0.0, x), 1e-13 * std::cyl_bessel_i(0.0, x));
    EXPECT_NEAR(BesselI1Series({x, 0.0}).real(), std::cyl_bessel_i(1.0, x), 1e-13 * std::cyl_bessel_i(1.0, x));
    EXPECT_EQ(BesselI0Series({x, 0.0}).imag(), 0.0);
  }
  // On the imaginary axis I0(iy) = J0(y).
  EXPECT_NEAR(BesselI0Series({0.0, 2.0}).real(), std::cyl_bessel_j(0.0, 2.0), 1e-14);
}

TEST(BesselK, ScaledFormsCarryTheDecayingFactor) {
  const Complex points[] = {{0.5, 0.5}, {2.0, -1.0}, {12.0, 3.0}, {20.0, 5.0}};
  for (const Complex z : points) {
    SCOPED_TRACE(testing::Message() << "z = " << z);
    ExpectClose(BesselK0Scaled(z), BesselK0(z) * std::exp(z), 1e-14);
    ExpectClose(BesselK1Scaled(z), BesselK1(z) * std::exp(z), 1e-14);
  }
  // Where K underflows the scaled values stay finite: e^z K_nu(z) ~ sqrt(pi/2z).
  const Complex far(1000.0, 40000.0);
  EXPECT_EQ(BesselK0(far), Complex(0.0, 0.0));
  const Complex reference = std::sqrt(1.5707963705062866 / far);
  ExpectClose(BesselK0Scaled(far), reference, 1e-5);
  ExpectClose(BesselK1Scaled(far), reference, 1e-4);
}

}  // namespace
}  // namespace trema
