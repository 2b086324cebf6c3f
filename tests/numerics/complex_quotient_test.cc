#include "numerics/complex_quotient.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace trema {
namespace {

// Quotient, and a prepared ComplexDivisor, against the compiler's own complex
// division, compared bit for bit (signed zeros and NaN payloads included).
// The operands are passed through a volatile so that neither side can be
// folded at compile time.
bool SameAsLibraryDivision(Complex n, Complex d) {
  volatile double parts[4] = {n.real(), n.imag(), d.real(), d.imag()};
  const Complex numerator(parts[0], parts[1]);
  const Complex denominator(parts[2], parts[3]);
  const Complex expected = numerator / denominator;
  const Complex quotient = Quotient(numerator, denominator);
  const Complex prepared = ComplexDivisor(denominator).Divide(numerator);
  return std::memcmp(&expected, &quotient, sizeof(Complex)) == 0 &&
         std::memcmp(&expected, &prepared, sizeof(Complex)) == 0;
}

double FromBits(std::uint64_t bits) {
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Every value at which the library's division changes course, with its
// neighbours, and the special values.
std::vector<double> EdgeValues() {
  using quotient_detail::kBig;
  using quotient_detail::kLeast;
  using quotient_detail::kScaledBig;
  using quotient_detail::kTiny;
  const double infinity = std::numeric_limits<double>::infinity();
  std::vector<double> magnitudes = {0.0,
                                    std::numeric_limits<double>::denorm_min(),
                                    FromBits(0x000fffffffffffffULL),  // largest subnormal
                                    1e-300,
                                    1e-100,
                                    0.5,
                                    1.0,
                                    3.0,
                                    1e100,
                                    1e300,
                                    DBL_MAX,
                                    infinity};
  for (const double edge : {kLeast, kTiny, kScaledBig, kBig}) {
    magnitudes.push_back(std::nextafter(edge, 0.0));
    magnitudes.push_back(edge);
    magnitudes.push_back(std::nextafter(edge, infinity));
  }
  std::vector<double> values;
  for (const double m : magnitudes) {
    values.push_back(m);
    values.push_back(-m);
  }
  values.push_back(std::numeric_limits<double>::quiet_NaN());
  values.push_back(-std::numeric_limits<double>::quiet_NaN());
  values.push_back(FromBits(0x7ff0000000000001ULL));  // a signalling NaN
  return values;
}

TEST(ComplexQuotient, EveryCombinationOfEdgeValues) {
  const std::vector<double> values = EdgeValues();
  int differing = 0;
  for (const double a : values) {
    for (const double b : values) {
      for (const double c : values) {
        for (const double d : values) {
          if (!SameAsLibraryDivision({a, b}, {c, d}) && ++differing <= 10) {
            ADD_FAILURE() << std::hexfloat << "(" << a << ", " << b << ") / (" << c << ", " << d << ")";
          }
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(ComplexQuotient, RandomOperandsOfEveryKind) {
  std::mt19937_64 random(20261217);
  const std::vector<double> edges = EdgeValues();
  std::uniform_int_distribution<std::size_t> pickEdge(0, edges.size() - 1);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  std::uniform_int_distribution<int> ordinaryExponent(-40, 40);
  std::uniform_int_distribution<int> anyExponent(-1074, 1023);
  std::uniform_int_distribution<int> kind(0, 9);
  // A part: any bit pattern, an ordinary number (the recurrences' operands),
  // one of any exponent, an edge value, or a neighbour of another part (ratios
  // of the divisor's parts near 1, and cancellations).
  const auto part = [&](double other) {
    switch (kind(random)) {
      case 0: return FromBits(random());
      case 1:
      case 2:
      case 3:
      case 4: return std::ldexp(mantissa(random), ordinaryExponent(random));
      case 5:
      case 6: return std::ldexp(mantissa(random), anyExponent(random));
      case 7: return edges[pickEdge(random)];
      case 8: return std::nextafter(other, mantissa(random) > 0.0 ? DBL_MAX : -DBL_MAX);
      default: return -other;
    }
  };
  int differing = 0;
  for (int trial = 0; trial < 3000000; ++trial) {
    const double a = part(1.0);
    const double b = part(a);
    const double c = part(b);
    const double d = part(c);
    if (!SameAsLibraryDivision({a, b}, {c, d}) && ++differing <= 10) {
      ADD_FAILURE() << std::hexfloat << "(" << a << ", " << b << ") / (" << c << ", " << d << ")";
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(ComplexQuotient, OneDivisorForManyDividends) {
  // A prepared divisor keeps nothing of one dividend for the next.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const std::vector<double> edges = EdgeValues();
  for (const Complex d : {Complex(0.3, -2.5), Complex(-4.0, 0.001), Complex(1e-300, 1e-300), Complex(0.0, 0.0)}) {
    const ComplexDivisor divisor(d);
    for (int trial = 0; trial < 2000; ++trial) {
      const Complex n = trial < 100 ? Complex(edges[static_cast<std::size_t>(trial) % edges.size()], unit(random))
                                    : Complex(unit(random), unit(random));
      const Complex expected = n / d;
      const Complex actual = divisor.Divide(n);
      EXPECT_EQ(std::memcmp(&expected, &actual, sizeof(Complex)), 0) << std::hexfloat << n << " / " << d;
    }
  }
}

TEST(ComplexQuotient, OperandsOfTheSoilRecurrences) {
  // Ordinary operands, as the recurrences divide them, over all sign
  // combinations and divisors with either part the larger.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-60, 60);
  int differing = 0;
  for (int trial = 0; trial < 1000000; ++trial) {
    const Complex n(std::ldexp(unit(random), exponent(random)), std::ldexp(unit(random), exponent(random)));
    const Complex d(std::ldexp(unit(random), exponent(random) / 4), std::ldexp(unit(random), exponent(random) / 4));
    if (!SameAsLibraryDivision(n, d) && ++differing <= 10) {
      ADD_FAILURE() << std::hexfloat << n << " / " << d;
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace trema
