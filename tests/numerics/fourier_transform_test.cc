// The in-place transform against a direct sum in double, and its exact
// small cases.
#include "numerics/fourier_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace trema {
namespace {

// Deterministic pseudo-random values in [-1, 1).
std::vector<Complex> TestVector(int n, std::uint32_t seed) {
  std::vector<Complex> x(static_cast<std::size_t>(n));
  std::uint32_t state = seed;
  const auto next = [&state] {
    // The 32-bit unsigned state wraps mod 2^32.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits, divided by 2^23, lie in [0, 2); subtracting 1 moves them to [-1, 1). A
    // shifted state of 0 gives -1.
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
  };
  for (auto& v : x) {
    const double re = next();
    const double im = next();
    v = Complex(re, im);
  }
  return x;
}

// X_k = sum_m x_m exp(+2 pi i k m / n) in double with the exact 2 pi.
std::vector<Complex> DirectTransform(const std::vector<Complex>& x) {
  const auto n = x.size();
  std::vector<Complex> result(n);
  for (std::size_t k = 0; k < n; ++k) {
    Complex sum(0.0, 0.0);
    for (std::size_t m = 0; m < n; ++m) {
      // Reducing k * m mod n keeps every angle within [0, 2 pi), so cos and sin never see large
      // arguments.
      const double angle = 2.0 * std::numbers::pi * static_cast<double>((k * m) % n) / static_cast<double>(n);
      sum += x[m] * Complex(std::cos(angle), std::sin(angle));
    }
    result[k] = sum;
  }
  return result;
}

double MaxMagnitude(const std::vector<Complex>& x) {
  double largest = 0.0;
  for (const auto& v : x) largest = std::max(largest, std::abs(v));
  return largest;
}

TEST(FourierTransformTest, AgreesWithDirectSumForManyFactorisations) {
  // 1; 2; 3; 7 (generic prime); 64 (4^3); 97 and 1021 (large primes);
  // 1000 (4 2 5 5 5); 1024 (4^5); 360 (4 2 3 3 5); 539 (7 7 11); 997.
  const int lengths[] = {1, 2, 3, 5, 7, 64, 97, 360, 539, 997, 1000, 1021, 1024};
  for (const int n : lengths) {
    SCOPED_TRACE(n);
    std::vector<Complex> x = TestVector(n, static_cast<std::uint32_t>(n) * 7919u + 1u);
    // The transform sees single values; the reference uses the same inputs.
    for (auto& v : x) v = single(v);
    const std::vector<Complex> expected = DirectTransform(x);
    std::vector<Complex> actual = x;
    FourierTransform(actual.data(), n);
    const double scale = MaxMagnitude(expected);
    double worst = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) worst = std::max(worst, std::abs(actual[k] - expected[k]));
    // The error is measured against the largest reference output, since single precision gives
    // only about 1e-7 relative accuracy.
    EXPECT_LT(worst, 1e-6 * scale);
  }
}

TEST(FourierTransformTest, EveryResultIsASingleValue) {
  for (const int n : {6, 15, 49, 1021}) {
    SCOPED_TRACE(n);
    std::vector<Complex> x = TestVector(n, 17u);
    FourierTransform(x.data(), n);
    for (const auto& v : x) {
      // Each real and imaginary part must already equal its own rounding to a single value.
      EXPECT_EQ(v.real(), single(v.real()));
      EXPECT_EQ(v.imag(), single(v.imag()));
    }
  }
}

TEST(FourierTransformTest, LengthOneIsUnchanged) {
  Complex x[1] = {Complex(0.1, -0.3)};
  FourierTransform(x, 1);
  EXPECT_EQ(x[0], Complex(0.1, -0.3));
}

TEST(FourierTransformTest, LengthTwoIsSumAndDifference) {
  Complex x[2] = {Complex(1.5, -2.0), Complex(0.25, 4.0)};
  FourierTransform(x, 2);
  // For n = 2 the outputs are x0 + x1 and x0 - x1. With these dyadic inputs both results are
  // exact, so equality is tested.
  EXPECT_EQ(x[0], Complex(1.75, 2.0));
  EXPECT_EQ(x[1], Complex(1.25, -6.0));
}

TEST(FourierTransformTest, ConstantVectorGoesToTheFirstEntry) {
  for (const int n : {4, 12, 30, 100, 101, 1024}) {
    SCOPED_TRACE(n);
    const Complex c(0.75, -0.5);
    std::vector<Complex> x(static_cast<std::size_t>(n), c);
    FourierTransform(x.data(), n);
    EXPECT_NEAR(x[0].real(), n * c.real(), 1e-6 * n);
    EXPECT_NEAR(x[0].imag(), n * c.imag(), 1e-6 * n);
    // All of the sum lands in entry 0 as n * c; the other entries are zero apart from rounding,
    // and the tolerance grows with n.
    for (std::size_t k = 1; k < x.size(); ++k) EXPECT_LT(std::abs(x[k]), 1e-5 * n);
  }
}

TEST(FourierTransformTest, PositiveExponent) {
  // A unit impulse at m = 1 transforms into exp(+2 pi i k / n).
  const int n = 8;
  std::vector<Complex> x(n, Complex(0.0, 0.0));
  x[1] = Complex(1.0, 0.0);
  FourierTransform(x.data(), n);
  // With n = 8, entry k is exp(2 pi i k / 8): k = 2 gives i and k = 1 gives (sqrt(0.5),
  // sqrt(0.5)), which confirms the + sign.
  EXPECT_NEAR(x[2].real(), 0.0, 1e-6);
  EXPECT_NEAR(x[2].imag(), 1.0, 1e-6);
  EXPECT_NEAR(x[1].imag(), std::sqrt(0.5), 1e-6);
}

TEST(FourierTransformTest, RoundTripRecoversTheInputTimesN) {
  // Applying the transform to the conjugate of its output returns n times the
  // conjugate of the input.
  for (const int n : {48, 210, 1021}) {
    SCOPED_TRACE(n);
    const std::vector<Complex> x = TestVector(n, 3u);
    std::vector<Complex> y = x;
    FourierTransform(y.data(), n);
    for (auto& v : y) v = std::conj(v);
    FourierTransform(y.data(), n);
    double worst = 0.0;
    // The transform of the conjugate of the output is n times the conjugate of x, so conjugating
    // and dividing by n should give back x.
    for (std::size_t k = 0; k < x.size(); ++k) worst = std::max(worst, std::abs(std::conj(y[k]) / double(n) - x[k]));
    EXPECT_LT(worst, 1e-5);
  }
}

TEST(FourierTransformTest, LengthsOutsideTheRangeLeaveTheVectorAlone) {
  // The buffer holds 1100 values, so the call with length 1025 stays inside it. The lengths 1025,
  // 0 and -4 must each leave every value unchanged.
  std::vector<Complex> x(1100, Complex(1.0, 2.0));
  FourierTransform(x.data(), 1025);
  FourierTransform(x.data(), 0);
  FourierTransform(x.data(), -4);
  for (const auto& v : x) EXPECT_EQ(v, Complex(1.0, 2.0));
}

}  // namespace
}  // namespace trema
