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

// The series of K0 and K1 at kLanes arguments of modulus <= 9, side by side:
// per lane the terms of SeriesTerms and the two sums of BesselK0 and
// BesselK1, each in its own order, in one pass. The sums fill the wait for
// the next term, and the lanes one another's.
template <std::size_t kLanes>
void SeriesPairs(const Complex* z, const double* r, BesselKPair* out) {
  std::array<Complex, kLanes> logHalf;
  std::array<Complex, kLanes> q;
  std::array<Complex, kLanes> term;
  std::array<Complex, kLanes> sum0;
  std::array<Complex, kLanes> sum1;
  for (std::size_t j = 0; j < kLanes; ++j) {
    logHalf[j] = LogHalf(z[j], r[j]);
    const double halfX = z[j].real() / 2.0;
    const double halfY = z[j].imag() / 2.0;
    q[j] = Complex(halfX * halfX - halfY * halfY, z[j].real() * halfY);
    term[j] = q[j] * (2.0 / z[j]);
    sum0[j] = Complex(0.0, 0.0);
    sum1[j] = Complex(0.0, 0.0);
  }
  for (int k = 1; k <= kSeriesTerms; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    for (std::size_t j = 0; j < kLanes; ++j) {
      if (k > 1) term[j] = term[j] * q[j] * kTables.ratio[kk];
      const Complex shifted = kTables.psi[kk] - logHalf[j];
      sum0[j] += term[j] * shifted;
      sum1[j] += term[j] * (0.5 - static_cast<double>(k) * shifted);
    }
  }
  for (std::size_t j = 0; j < kLanes; ++j) {
    out[j] = {-(kGammaSingle + logHalf[j]) + (z[j] / 2.0) * sum0[j], 1.0 / z[j] + sum1[j]};
  }
}

// Two lanes of one part (real or imaginary) of the series.
using PartLanes = double __attribute__((vector_size(16)));

// x * y lane by lane, as std::complex multiplies where the product holds no
// NaN: the four products rounded, then their difference and sum.
struct ComplexPair {
  PartLanes re;
  PartLanes im;
};
inline ComplexPair Times(const ComplexPair& x, const ComplexPair& y) {
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}

bool AnyNaN(const ComplexPair& x) {
  return std::isnan(x.re[0]) || std::isnan(x.re[1]) || std::isnan(x.im[0]) || std::isnan(x.im[1]);
}

// SeriesPairs<kLanes> (kLanes 2 to 4) with two lanes in each vector: every
// lane takes exactly the operations of SeriesPairs, whose std::complex
// products differ from plain ones only where both parts of a product come
// out NaN (the run-time library then looks for infinities). A NaN, once
// formed, reaches both sums of its lane through every later product and
// sum, so where no sum holds a NaN no product formed one and the values are
// those of SeriesPairs; where one does, SeriesPairs itself answers. An odd
// count pads its last vector with a copy of its last lane.
template <std::size_t kLanes>
void SeriesPairsPaired(const Complex* z, const double* r, BesselKPair* out) {
  constexpr std::size_t kVectors = (kLanes + 1) / 2;
  std::array<Complex, 2 * kVectors> logHalf;
  std::array<ComplexPair, kVectors> q;
  std::array<ComplexPair, kVectors> term;
  std::array<ComplexPair, kVectors> shifted;  // psi - logHalf as std::complex forms it: -logHalf + psi
  std::array<ComplexPair, kVectors> sum0;
  std::array<ComplexPair, kVectors> sum1;
  for (std::size_t v = 0; v < kVectors; ++v) {
    std::array<Complex, 2> qLane;
    std::array<Complex, 2> termLane;
    for (std::size_t lane = 0; lane < 2; ++lane) {
      const std::size_t j = std::min(2 * v + lane, kLanes - 1);
      logHalf[2 * v + lane] = LogHalf(z[j], r[j]);
      const double halfX = z[j].real() / 2.0;
      const double halfY = z[j].imag() / 2.0;
      qLane[lane] = Complex(halfX * halfX - halfY * halfY, z[j].real() * halfY);
      termLane[lane] = qLane[lane] * (2.0 / z[j]);
    }
    q[v] = {PartLanes{qLane[0].real(), qLane[1].real()}, PartLanes{qLane[0].imag(), qLane[1].imag()}};
    term[v] = {PartLanes{termLane[0].real(), termLane[1].real()},
               PartLanes{termLane[0].imag(), termLane[1].imag()}};
    const Complex& l0 = logHalf[2 * v];
    const Complex& l1 = logHalf[2 * v + 1];
    shifted[v] = {-PartLanes{l0.real(), l1.real()}, -PartLanes{l0.imag(), l1.imag()}};
    sum0[v] = {PartLanes{0.0, 0.0}, PartLanes{0.0, 0.0}};
    sum1[v] = {PartLanes{0.0, 0.0}, PartLanes{0.0, 0.0}};
  }
  for (int k = 1; k <= kSeriesTerms; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    const double psi = kTables.psi[kk];
    const double ratio = kTables.ratio[kk];
    const double dk = static_cast<double>(k);
    for (std::size_t v = 0; v < kVectors; ++v) {
      if (k > 1) {
        const ComplexPair product = Times(term[v], q[v]);
        term[v] = {product.re * ratio, product.im * ratio};
      }
      const ComplexPair s{shifted[v].re + psi, shifted[v].im};
      const ComplexPair t0 = Times(term[v], s);
      sum0[v] = {sum0[v].re + t0.re, sum0[v].im + t0.im};
      // 0.5 - k shifted, as std::complex forms it: -(k shifted) + 0.5.
      const ComplexPair w{-(dk * s.re) + 0.5, -(dk * s.im)};
      const ComplexPair t1 = Times(term[v], w);
      sum1[v] = {sum1[v].re + t1.re, sum1[v].im + t1.im};
    }
  }
  for (std::size_t v = 0; v < kVectors; ++v) {
    if (AnyNaN(sum0[v]) || AnyNaN(sum1[v])) {
      SeriesPairs<kLanes>(z, r, out);
      return;
    }
  }
  for (std::size_t j = 0; j < kLanes; ++j) {
    const std::size_t v = j / 2;
    const int lane = static_cast<int>(j % 2);
    const Complex s0(sum0[v].re[lane], sum0[v].im[lane]);
    const Complex s1(sum1[v].re[lane], sum1[v].im[lane]);
    out[j] = {-(kGammaSingle + logHalf[j]) + (z[j] / 2.0) * s0, 1.0 / z[j] + s1};
  }
}

}  // namespace

BesselKPair BesselK01(Complex z) {
  const double r = Modulus(z);
  if (r > kSeriesCutOff) return AsymptoticKPair(z, false);
  BesselKPair out;
  SeriesPairs<1>(&z, &r, &out);
  return out;
}

void BesselK01Several(const Complex* z, int count, BesselKPair* out) {
  // The arguments of the series, gathered; the others by the expansion.
  std::array<Complex, kMaxSeveral> seriesZ{};
  std::array<double, kMaxSeveral> seriesR{};
  std::array<int, kMaxSeveral> lane{};
  int m = 0;
  for (int i = 0; i < count; ++i) {
    const double r = Modulus(z[i]);
    if (r > kSeriesCutOff) {
      out[i] = AsymptoticKPair(z[i], false);
    } else {
      const auto mm = static_cast<std::size_t>(m++);
      seriesZ[mm] = z[i];
      seriesR[mm] = r;
      lane[mm] = i;
    }
  }
  std::array<BesselKPair, kMaxSeveral> pairs;
  switch (m) {
    case 1: SeriesPairs<1>(seriesZ.data(), seriesR.data(), pairs.data()); break;
    case 2: SeriesPairsPaired<2>(seriesZ.data(), seriesR.data(), pairs.data()); break;
    case 3: SeriesPairsPaired<3>(seriesZ.data(), seriesR.data(), pairs.data()); break;
    case 4: SeriesPairsPaired<4>(seriesZ.data(), seriesR.data(), pairs.data()); break;
    default: break;
  }
  for (int j = 0; j < m; ++j) out[lane[static_cast<std::size_t>(j)]] = pairs[static_cast<std::size_t>(j)];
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
