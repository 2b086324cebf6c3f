// Modified Bessel functions K0, K1 (power series up to |z| = 9, large-argument
// expansion above) and the truncated I0, I1 series of the soil reactions.
//
// The constants and tables are single-precision values used in double
// arithmetic; they fix the results to the last digits, and near the series
// cut-off even the leading digits, so they are kept exactly as listed here.
#include "numerics/bessel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "model/constants.h"
#include "numerics/complex_quotient.h"

namespace trema {
namespace {

constexpr double kSeriesCutOff = 9.0;
constexpr double kGammaSingle = SingleConstant(0.5772157f);     // Euler's constant rounded to float
constexpr int kSeriesTerms = 50;
constexpr int kAsymptoticLast = 51;
constexpr int kInSeriesTerms = 20;

// psi[k] = (sum over j = 1..k of float(1/j)) - gamma, the digamma value
// psi(k+1); ratio[k] = float(1/k)^2, the term ratio of the K series.
struct SeriesTables {
  std::array<double, kSeriesTerms + 1> psi{};
  std::array<double, kSeriesTerms + 1> ratio{};
};

constexpr SeriesTables MakeSeriesTables() {
  SeriesTables tables;
  double harmonic = 0.0;
  for (int k = 1; k <= kSeriesTerms; ++k) {
    const double reciprocal = static_cast<double>(1.0f / static_cast<float>(k));
    harmonic += reciprocal;
    tables.psi[static_cast<std::size_t>(k)] = harmonic - kGammaSingle;
    tables.ratio[static_cast<std::size_t>(k)] = reciprocal * reciprocal;
  }
  return tables;
}

constexpr SeriesTables kTables = MakeSeriesTables();

// The factors of the I series: inverse[k] = 1 / (k!)^2 with k! formed by
// repeated multiplication in double, and weighted[k] = k inverse[k], each
// as the series formed it term by term.
struct InSeriesTables {
  std::array<double, kInSeriesTerms + 1> inverse{};
  std::array<double, kInSeriesTerms + 1> weighted{};
};

constexpr InSeriesTables MakeInSeriesTables() {
  InSeriesTables tables;
  double factorial = 1.0;
  for (int k = 1; k <= kInSeriesTerms; ++k) {
    factorial *= static_cast<double>(k);
    tables.inverse[static_cast<std::size_t>(k)] = 1.0 / (factorial * factorial);
    tables.weighted[static_cast<std::size_t>(k)] = static_cast<double>(k) * (1.0 / (factorial * factorial));
  }
  return tables;
}

constexpr InSeriesTables kInTables = MakeInSeriesTables();

double Modulus(Complex z) { return std::sqrt(z.real() * z.real() + z.imag() * z.imag()); }

// Phase of z: the principal arctangent of y/x, and +pi/2 (float) on the
// imaginary axis whatever the sign of y.
double Phase(double x, double y) { return x != 0.0 ? std::atan(y / x) : kHalfPiSingle; }

// Sum over k = 1..50 of T_k * (coefficient(k) ...) shared by K0 and K1:
// fills term[k] = (z/2)^(2k-1) / (k!)^2 with the float term ratios.
void SeriesTerms(Complex z, std::array<Complex, kSeriesTerms + 1>& term) {
  const double halfX = z.real() / 2.0;
  const double halfY = z.imag() / 2.0;
  const Complex q(halfX * halfX - halfY * halfY, z.real() * halfY);
  term[1] = q * (2.0 / z);
  for (int k = 2; k <= kSeriesTerms; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    term[kk] = term[kk - 1] * q * kTables.ratio[kk];
  }
}

// Large-argument expansion sqrt(pi/2z) e^-z (1 + c1 w + S) with w = 1/(8z),
// where S is the real chain c2 Re(w^2), times r_k Re(w^k) for k = 3..51.
// The coefficients of one order: mu = 4 nu^2, c1, c2 and r3.
struct AsymptoticOrder {
  double mu;
  double c1;
  double c2;
  double r3;
};
constexpr AsymptoticOrder kOrder0{0.0, -1.0, 4.5, -37.5};
constexpr AsymptoticOrder kOrder1{4.0, 3.0, -7.5, 52.5};

// The powers of w = 1/(8z) both orders use: w itself and Re(w^k), k = 2..51.
struct AsymptoticPowers {
  Complex w;
  std::array<double, kAsymptoticLast + 1> real{};
};

AsymptoticPowers Powers(Complex z) {
  AsymptoticPowers powers;
  const Complex eightZ = 8.0 * z;
  powers.w = 1.0 / eightZ;
  Complex power = Quotient(powers.w, eightZ);
  powers.real[2] = power.real();
  for (int k = 3; k <= kAsymptoticLast; ++k) {
    power = Quotient(power, eightZ);
    powers.real[static_cast<std::size_t>(k)] = power.real();
  }
  return powers;
}

// 1 + c1 w + S for one order.
Complex AsymptoticBracket(const AsymptoticPowers& powers, const AsymptoticOrder& order) {
  double product = powers.real[2];
  double chain = order.c2 * product;
  for (int k = 3; k <= kAsymptoticLast; ++k) {
    const double odd = static_cast<double>(2 * k - 1);
    const double factor = k == 3 ? order.r3 : (order.mu - odd * odd) / static_cast<double>(k);
    product = product * factor * powers.real[static_cast<std::size_t>(k)];
    chain += product;
  }
  return 1.0 + order.c1 * powers.w + chain;
}

// With `scaled` the factor e^-z is left out.
Complex AsymptoticK(Complex z, const AsymptoticOrder& order, bool scaled) {
  const Complex bracket = AsymptoticBracket(Powers(z), order);
  if (scaled) return std::sqrt(kHalfPiSingle / z) * bracket;
  const Complex prefactor = std::sqrt(kHalfPiSingle / z) * std::exp(-z);
  return prefactor * bracket;
}

// Both orders from one set of powers and one prefactor.
BesselKPair AsymptoticKPair(Complex z, bool scaled) {
  const AsymptoticPowers powers = Powers(z);
  const Complex bracket0 = AsymptoticBracket(powers, kOrder0);
  const Complex bracket1 = AsymptoticBracket(powers, kOrder1);
  const Complex prefactor = scaled ? std::sqrt(kHalfPiSingle / z) : std::sqrt(kHalfPiSingle / z) * std::exp(-z);
  return {prefactor * bracket0, prefactor * bracket1};
}

// ln(|z|/2) + i arg(z), both parts narrowed to float: the logarithm of the
// series.
Complex LogHalf(Complex z, double r) { return Complex(single(std::log(r / 2.0)), single(Phase(z.real(), z.imag()))); }

}  // namespace

Complex BesselK0(Complex z) {
  const double r = Modulus(z);
  if (r > kSeriesCutOff) return AsymptoticK(z, kOrder0, false);
  const Complex logHalf = LogHalf(z, r);
  std::array<Complex, kSeriesTerms + 1> term;
  SeriesTerms(z, term);
  Complex sum(0.0, 0.0);
  for (int k = 1; k <= kSeriesTerms; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    sum += term[kk] * (kTables.psi[kk] - logHalf);
  }
  return -(kGammaSingle + logHalf) + (z / 2.0) * sum;
}

Complex BesselK1(Complex z) {
  const double r = Modulus(z);
  if (r > kSeriesCutOff) return AsymptoticK(z, kOrder1, false);
  const Complex logHalf = LogHalf(z, r);
  std::array<Complex, kSeriesTerms + 1> term;
  SeriesTerms(z, term);
  Complex sum(0.0, 0.0);
  for (int k = 1; k <= kSeriesTerms; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    sum += term[kk] * (0.5 - static_cast<double>(k) * (kTables.psi[kk] - logHalf));
  }
  return 1.0 / z + sum;
}

namespace {

// The series of K0 and K1 at one argument of modulus <= 9: the terms of
// SeriesTerms and the two sums of BesselK0 and BesselK1, each in its own
// order, in one pass (the sums fill the wait for the next term).
BesselKPair SeriesPair(Complex z, double r) {
  const Complex logHalf = LogHalf(z, r);
  const double halfX = z.real() / 2.0;
  const double halfY = z.imag() / 2.0;
  const Complex q(halfX * halfX - halfY * halfY, z.real() * halfY);
  Complex term = q * (2.0 / z);
  Complex sum0(0.0, 0.0);
  Complex sum1(0.0, 0.0);
  for (int k = 1; k <= kSeriesTerms; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    if (k > 1) term = term * q * kTables.ratio[kk];
    const Complex shifted = kTables.psi[kk] - logHalf;
    sum0 += term * shifted;
    sum1 += term * (0.5 - static_cast<double>(k) * shifted);
  }
  return {-(kGammaSingle + logHalf) + (z / 2.0) * sum0, 1.0 / z + sum1};
}

}  // namespace

BesselKPair BesselK01(Complex z) {
  const double r = Modulus(z);
  if (r > kSeriesCutOff) return AsymptoticKPair(z, false);
  return SeriesPair(z, r);
}

Complex BesselK0Scaled(Complex z) {
  if (Modulus(z) > kSeriesCutOff) return AsymptoticK(z, kOrder0, true);
  return BesselK0(z) * std::exp(z);
}

Complex BesselK1Scaled(Complex z) {
  if (Modulus(z) > kSeriesCutOff) return AsymptoticK(z, kOrder1, true);
  return BesselK1(z) * std::exp(z);
}

BesselKPair BesselK01Scaled(Complex z) {
  if (Modulus(z) > kSeriesCutOff) return AsymptoticKPair(z, true);
  const BesselKPair k = BesselK01(z);
  const Complex growth = std::exp(z);
  return {k.k0 * growth, k.k1 * growth};
}

Complex BesselI0Series(Complex z) {
  const Complex half = z / 2.0;
  const Complex halfSquared = half * half;
  Complex power(1.0, 0.0);
  Complex sum(1.0, 0.0);
  for (int k = 1; k <= kInSeriesTerms; ++k) {
    power *= halfSquared;
    sum += power * kInTables.inverse[static_cast<std::size_t>(k)];
  }
  return sum;
}

Complex BesselI1Series(Complex z) {
  const Complex half = z / 2.0;
  const Complex halfSquared = half * half;
  Complex power = half;
  Complex sum(0.0, 0.0);
  for (int k = 1; k <= kInSeriesTerms; ++k) {
    sum += kInTables.weighted[static_cast<std::size_t>(k)] * power;
    power *= halfSquared;
  }
  return sum;
}

}  // namespace trema
