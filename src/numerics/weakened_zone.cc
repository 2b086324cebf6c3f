// The weakened ring next to a pile or footing wall.
//
// Horizontal motion: the ring is homogeneous and held fixed at r1; its
// dilatational and shear potentials are combinations of I1 and K1, whose four
// amplitudes follow from unit displacement at r0 and none at r1.
//
// Antiplane motion (vertical, rocking, torsion): the modulus is the layer's
// times 1 - xi^2 with xi = zeta (r1 - r)/t, and the displacement is the power
// series sum a_n xi^n whose first two terms match the layer's outgoing
// solution at r1.
#include "numerics/weakened_zone.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "model/constants.h"
#include "numerics/bessel.h"
#include "numerics/complex_quotient.h"
#include "numerics/complex_solver.h"

namespace trema {
namespace {


constexpr double kRingFactor = 3.7699114390179034;  // 1.2 (float) times pi (float)
static_assert(kRingFactor == SingleConstant(1.2f) * kPiSingle);
constexpr int kSeriesLast = 100;
constexpr int kAntiplaneDerivativeTerms = 20;

// Sum of a_n zeta^n and of n a_n zeta^(n-1).
struct SeriesSums {
  Complex value;
  Complex derivative;
};

bool IsFinite(Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// The slope is a ratio of sums linear in the coefficients: when they grow
// large (high frequency across a thick zone) all computed so far are scaled
// down together so that none overflows.
void KeepInRange(std::array<Complex, kSeriesLast + 1>& c, int n) {
  constexpr double kLarge = 1.0e150;
  constexpr double kShrink = 1.0e-150;
  const Complex last = c[static_cast<std::size_t>(n)];
  if (std::abs(last.real()) < kLarge && std::abs(last.imag()) < kLarge) return;
  for (int k = 0; k <= n; ++k) c[static_cast<std::size_t>(k)] *= kShrink;
}

// alpha W'/W from the scaled coefficients c_n = a_n zeta^n. With
// g = zeta/beta = (R - 1)/R and zeta^2 lambda = (kappa (R - 1))^2 the
// recurrences hold no division by zeta, so this form stays finite when the
// zone's modulus comes close to the layer's (zeta -> 0, where the a_n
// overflow), and with the scaled K values also where the outgoing solution
// underflows. It is used only when
// the direct sums fail: where both are finite they agree to rounding.
Complex ScaledSlope(const ParabolicZoneShape& shape, double ratio, ZoneMode mode, Complex x1) {
  // The recurrences are linear: e^x1 K may stand for K.
  const BesselKPair scaledK = BesselK01Scaled(x1);
  const Complex k0 = scaledK.k0;
  const Complex k1 = scaledK.k1;
  const double g = (ratio - 1.0) / ratio;
  const double gg = g * g;
  const Complex zz = shape.zeta * shape.zeta;
  const Complex kappaSpan = shape.kappa * (ratio - 1.0);
  const Complex spanSquared = kappaSpan * kappaSpan;  // zeta^2 lambda
  std::array<Complex, kSeriesLast + 1> c{};
  auto prior = [&c](int index) { return index < 0 ? Complex(0.0, 0.0) : c[static_cast<std::size_t>(index)]; };
  int derivativeLast = kAntiplaneDerivativeTerms;
  if (mode == ZoneMode::kVertical) {
    derivativeLast = kSeriesLast;
    c[0] = k0;
    c[1] = kappaSpan * k1;
    for (int n = 2; n <= kSeriesLast; ++n) {
      const double dn = static_cast<double>(n);
      c[static_cast<std::size_t>(n)] = ((dn - 1.0) * (dn - 1.0) * g * prior(n - 1) +
                                        (zz * ((dn - 2.0) * (dn - 1.0)) + spanSquared) * prior(n - 2) -
                                        g * (zz * ((dn - 3.0) * (dn - 1.0)) + spanSquared) * prior(n - 3)) /
                                       (dn * (dn - 1.0));
      KeepInRange(c, n);
    }
  } else {
    const double shift3 = mode == ZoneMode::kTorsion ? 2.0 : 0.0;
    const double shift4 = mode == ZoneMode::kTorsion ? 3.0 : 1.0;
    c[0] = k1;
    c[1] = kappaSpan * (k0 + k1 / x1);
    for (int n = 2; n <= kSeriesLast; ++n) {
      const double dn = static_cast<double>(n);
      const Complex rhs = (dn - 1.0) * (2.0 * dn - 3.0) * g * prior(n - 1) -
                          (((dn - 2.0) * (dn - 2.0) - 1.0) * gg - zz * ((dn - 2.0) * (dn - 1.0)) - spanSquared) *
                              prior(n - 2) -
                          g * (zz * ((dn - 3.0) * (2.0 * dn - 3.0) - shift3) + 2.0 * spanSquared) * prior(n - 3) +
                          gg * (zz * ((dn - 2.0) * (dn - 4.0) - shift4) + spanSquared) * prior(n - 4);
      c[static_cast<std::size_t>(n)] = rhs / (dn * (dn - 1.0));
      KeepInRange(c, n);
    }
  }
  Complex value(0.0, 0.0);
  Complex derivative(0.0, 0.0);
  for (int n = 0; n <= kSeriesLast; ++n) {
    const Complex term = c[static_cast<std::size_t>(n)];
    value += term;
    if (n >= 1 && n <= derivativeLast) derivative += static_cast<double>(n) * term;
  }
  return derivative / ((ratio - 1.0) * value);
}

}  // namespace

Complex LayerArgument(double b, double ds) { return Quotient(Complex(0.0, b), std::sqrt(Complex(1.0, ds))); }

Complex ZoneModulusRatio(double s, double ds, double dms) {
  const double denominator = 1.0 + ds * ds;
  return s * Complex((1.0 + ds * dms) / denominator, (dms - ds) / denominator);
}

Complex RingHorizontalStiffness(const WeakenedZone& zone, double b) {
  const double eta = 1.0 / std::sqrt((2.0 - 2.0 * zone.nu) / (1.0 - 2.0 * zone.nu));
  const double ratio = zone.r1 / zone.r0;
  const double inner = zone.r0 / zone.r1;
  const Complex rootMu = std::sqrt(Complex(1.0, zone.dms) / Complex(1.0, zone.ds)) * std::sqrt(zone.s);
  const Complex xP1 = eta * LayerArgument(b, zone.ds) / rootMu;
  const Complex xP0 = xP1 / ratio;
  const Complex xS0 = xP0 / eta;
  const Complex xS1 = xP1 / eta;

  const std::array<BesselKPair, 4> k = {BesselK01(xP0), BesselK01(xS0), BesselK01(xP1), BesselK01(xS1)};
  const Complex i0P0 = BesselI0Series(xP0), i1P0 = BesselI1Series(xP0);
  const Complex k0P0 = k[0].k0, k1P0 = k[0].k1;
  const Complex i0S0 = BesselI0Series(xS0), i1S0 = BesselI1Series(xS0);
  const Complex k0S0 = k[1].k0, k1S0 = k[1].k1;
  const Complex i0P1 = BesselI0Series(xP1), i1P1 = BesselI1Series(xP1);
  const Complex k0P1 = k[2].k0, k1P1 = k[2].k1;
  const Complex i0S1 = BesselI0Series(xS1), i1S1 = BesselI1Series(xS1);
  const Complex k0S1 = k[3].k0, k1S1 = k[3].k1;

  // Columns A, B, C, E (column-major 4 x 4). Rows 1 and 2: radial and
  // tangential displacement 1 at r0; rows 3 and 4: both zero at r1.
  std::array<Complex, 16> m = {
      xP0 * i0P0 - i1P0,  i1P0,           inner * (i1P1 - xP1 * i0P1), inner * i1P1,
      -xP0 * k0P0 - k1P0, k1P0,           inner * (k1P1 + xP1 * k0P1), inner * k1P1,
      -i1S0,              i1S0 - xS0 * i0S0, inner * i1S1,             inner * (i1S1 - xS1 * i0S1),
      -k1S0,              xS0 * k0S0 + k1S0, inner * k1S1,             inner * (k1S1 + xS1 * k0S1),
  };
  std::array<Complex, 4> coefficients = {Complex(1.0, 0.0), Complex(1.0, 0.0), Complex(0.0, 0.0),
                                         Complex(0.0, 0.0)};
  std::array<double, 4> pivots{};
  int ier = 0;
  // A singular system leaves the right-hand side as the amplitudes.
  ComplexLUSolve(m.data(), 4, 4, coefficients.data(), 1, 4, 0, pivots.data(), ier);
  const Complex a = coefficients[0], bb = coefficients[1], c = coefficients[2], e = coefficients[3];

  return -kRingFactor * zone.s * Complex(1.0, zone.dms) * (xS0 * xS0) *
         (a * i1P0 + bb * k1P0 - c * i1S0 - e * k1S0);
}

ParabolicZoneShape ParabolicZoneShapeAt(const WeakenedZone& zone, double b) {
  const double ratio = zone.r1 / zone.r0;
  const Complex mu = ZoneModulusRatio(zone.s, zone.ds, zone.dms);
  ParabolicZoneShape shape;
  shape.zeta = std::sqrt(1.0 - mu);
  shape.alpha = shape.zeta * (1.0 / (ratio - 1.0));
  shape.beta = shape.alpha * ratio;
  shape.kappa = LayerArgument(b, zone.ds) * zone.r0 / zone.r1;
  const Complex kappaOverAlpha = shape.kappa / shape.alpha;
  shape.lambda = kappaOverAlpha * kappaOverAlpha;
  return shape;
}

ParabolicZoneFrame ParabolicZoneFrameAt(const WeakenedZone& zone, double b) {
  ParabolicZoneFrame frame;
  frame.shape = ParabolicZoneShapeAt(zone, b);
  frame.x1 = (zone.r1 / zone.r0) * frame.shape.kappa;
  frame.k = BesselK01(frame.x1);
  return frame;
}

namespace {

// The rocking and the torsional recurrence side by side: a pair of complex
// numbers held part by part, the rocking one in lane 0, the torsional one in
// lane 1. Each lane takes exactly the operations of std::complex arithmetic,
// but for the recovery of a product whose parts are both NaN into
// infinities: a NaN, once formed, stays in every sum and product that uses
// it, so where the result of a chain of these operations holds no NaN, none
// was formed on the way and std::complex gives the very same result. Where
// it holds one, the caller does the chain again with std::complex.
using Lanes = double __attribute__((vector_size(16)));
struct ComplexLanes {
  Lanes re;
  Lanes im;
};

Lanes Both(double value) { return Lanes{value, value}; }
Complex Lane(const ComplexLanes& z, int lane) { return Complex(z.re[lane], z.im[lane]); }

// s * z, s the same in both lanes.
ComplexLanes Times(Complex s, const ComplexLanes& z) {
  return {s.real() * z.re - s.imag() * z.im, s.real() * z.im + s.imag() * z.re};
}
// y * z, lane by lane.
ComplexLanes Times(const ComplexLanes& y, const ComplexLanes& z) {
  return {y.re * z.re - y.im * z.im, y.re * z.im + y.im * z.re};
}
ComplexLanes operator+(const ComplexLanes& y, const ComplexLanes& z) { return {y.re + z.re, y.im + z.im}; }
ComplexLanes operator-(const ComplexLanes& y, const ComplexLanes& z) { return {y.re - z.re, y.im - z.im}; }
bool AnyNaN(const ComplexLanes& z) {
  return std::isnan(z.re[0]) || std::isnan(z.re[1]) || std::isnan(z.im[0]) || std::isnan(z.im[1]);
}

constexpr std::size_t kTerms = kSeriesLast + 1;
// Coefficient a_n is held at n + kZoneLead, after kZoneLead zeros: a_n with
// a negative index counts as zero.
constexpr std::size_t kZoneLead = 4;

// The ordinary path of a ComplexDivisor (see ComplexDivisor::Ordinary),
// kept small: 2 x 101 of them per zone shape.
struct PreparedDivisor {
  double ratio = 0.0;
  double scale = 0.0;
  bool ordinary = false;
  bool imaginaryLarger = false;
};
PreparedDivisor Prepare(Complex divisor) {
  const ComplexDivisor whole(divisor);
  return {whole.Ratio(), whole.Scale(), whole.Ordinary(), whole.ImaginaryLarger()};
}

// What the recurrences and the sums take from the zone's shape alone (beta
// and zeta do not depend on the frequency): the divisors beta n (n - 1) and
// beta^2 n (n - 1), the factor beta (n - 1)(2 n - 3) of a_{n-1} in the
// antiplane recurrence, and zeta^n by repeated multiplication from 1, each
// formed exactly as the recurrences and sums formed it in place.
struct ZoneTables {
  std::array<std::uint64_t, 4> key{};  // bits of beta and zeta
  bool filled = false;
  std::array<PreparedDivisor, kTerms> vertical;
  std::array<PreparedDivisor, kTerms> antiplane;
  std::array<Complex, kTerms> first;
  std::array<Complex, kTerms> powers;
};

// The tables of a shape, kept for the shapes of the last two calls on this
// thread: a pile's layers share one zone, so its shape repeats over every
// layer and frequency, and forming the tables again costs 16 % of the
// instructions of the run of a pile in a weakened zone (bench/README.md).
// Keyed by the exact bits of beta and zeta, so a table kept is the table
// formed. On the heap, made at a thread's first zone.
const ZoneTables& TablesFor(Complex beta, Complex zeta) {
  constexpr std::size_t kKept = 2;
  struct Kept {
    std::array<ZoneTables, kKept> tables;
    std::size_t nextSlot = 0;
  };
  thread_local std::unique_ptr<Kept> kept;
  if (!kept) kept = std::make_unique<Kept>();
  const std::array<double, 4> parts = {beta.real(), beta.imag(), zeta.real(), zeta.imag()};
  std::array<std::uint64_t, 4> key;
  std::memcpy(key.data(), parts.data(), sizeof key);
  for (const ZoneTables& t : kept->tables) {
    if (t.filled && t.key == key) return t;
  }
  ZoneTables& t = kept->tables[kept->nextSlot];
  kept->nextSlot = (kept->nextSlot + 1) % kKept;
  t.key = key;
  t.filled = true;
  const Complex betaSquared = beta * beta;
  t.powers[0] = Complex(1.0, 0.0);
  for (int n = 1; n <= kSeriesLast; ++n) {
    const double dn = static_cast<double>(n);
    const auto nn = static_cast<std::size_t>(n);
    t.powers[nn] = t.powers[nn - 1];
    t.powers[nn] *= zeta;
    t.vertical[nn] = Prepare(beta * dn * (dn - 1.0));
    t.antiplane[nn] = Prepare(betaSquared * dn * (dn - 1.0));
    t.first[nn] = beta * (dn - 1.0) * (2.0 * dn - 3.0);
  }
  return t;
}

// numerator / divisor as ComplexDivisor does it, out of the way of the
// recurrences (their rare case).
[[gnu::noinline, gnu::cold]] Complex DivideRarely(Complex divisor, Complex numerator) {
  return ComplexDivisor(divisor).Divide(numerator);
}
[[gnu::noinline, gnu::cold]] ComplexLanes DivideLanesRarely(Complex divisor, const ComplexLanes& z) {
  const ComplexDivisor whole(divisor);
  const Complex first = whole.Divide(Lane(z, 0));
  const Complex second = whole.Divide(Lane(z, 1));
  return {Lanes{first.real(), second.real()}, Lanes{first.imag(), second.imag()}};
}

// One step of the rocking and torsional recurrences in std::complex
// arithmetic, where the paired one has formed a NaN: a_n from prior[0..3] =
// a_{n-4}..a_{n-1}.
struct AntiplaneStep {
  Complex first;
  Complex second;
  Complex third;
  Complex beta;
  Complex lambda;
  Complex divisor;  // beta^2 n (n - 1)
};
[[gnu::noinline, gnu::cold]] ComplexLanes AntiplaneStepRarely(const AntiplaneStep& step, double dn,
                                                              const ComplexLanes* prior) {
  const auto next = [&](int lane, double s3, double s4) {
    const auto at = [&](int back) { return Lane(prior[4 - back], lane); };
    const Complex rhsLane = step.first * at(1) - step.second * at(2) - step.beta * (step.third - s3) * at(3) +
                            ((dn - 2.0) * (dn - 4.0) - s4 + step.lambda) * at(4);
    return ComplexDivisor(step.divisor).Divide(rhsLane);
  };
  const Complex r = next(0, 0.0, 1.0);
  const Complex t = next(1, 2.0, 3.0);
  return {Lanes{r.real(), t.real()}, Lanes{r.imag(), t.imag()}};
}

// Division of both lanes by a divisor of the tables: exactly
// ComplexDivisor(divisor()).Divide lane by lane. The quotient is formed in
// the vectors where Divide takes its ordinary path for both lanes (every part
// of the dividend at least DBL_MIN in modulus, hence no rescaling, and no NaN
// in the result); any other case is handed to Divide lane by lane.
template <typename DivisorOf>
[[gnu::always_inline]] inline ComplexLanes DivideLanes(const PreparedDivisor& prepared, const ComplexLanes& z,
                                                       DivisorOf divisor) {
  constexpr double kLeast = quotient_detail::kLeast;
  if (prepared.ordinary && std::fabs(z.re[0]) >= kLeast && std::fabs(z.re[1]) >= kLeast &&
      std::fabs(z.im[0]) >= kLeast && std::fabs(z.im[1]) >= kLeast) {
    const Lanes ratio = Both(prepared.ratio);
    const Lanes scale = Both(prepared.scale);
    ComplexLanes q;
    if (prepared.imaginaryLarger) {
      q = {(z.re * ratio + z.im) / scale, (z.im * ratio - z.re) / scale};
    } else {
      q = {(z.im * ratio + z.re) / scale, (z.im - z.re * ratio) / scale};
    }
    if (!AnyNaN(q)) return q;
  }
  return DivideLanesRarely(divisor(), z);
}

// numerator / divisor(), exactly as ComplexDivisor(divisor()).Divide, with
// the two real divisions of the ordinary path done as one pair.
template <typename DivisorOf>
[[gnu::always_inline]] inline Complex DividePaired(const PreparedDivisor& prepared, Complex numerator,
                                                   DivisorOf divisor) {
  constexpr double kLeast = quotient_detail::kLeast;
  const double a = numerator.real();
  const double b = numerator.imag();
  if (prepared.ordinary && std::fabs(a) >= kLeast && std::fabs(b) >= kLeast) {
    const double ratio = prepared.ratio;
    const Lanes dividend = prepared.imaginaryLarger ? Lanes{(a * ratio) + b, (b * ratio) - a}
                                                    : Lanes{(b * ratio) + a, b - (a * ratio)};
    const Lanes q = dividend / Both(prepared.scale);
    if (!std::isnan(q[0]) && !std::isnan(q[1])) return Complex(q[0], q[1]);
  }
  return DivideRarely(divisor(), numerator);
}

// The reactions of the parabolic zone asked for, from the frame: the vertical
// one (kVertical), and rocking and torsion (kAntiplane; they share the
// cos/sin(theta) recurrence, torsion adds the term of the tangential strain).
// Their recurrences run side by side, sharing the coefficients and the powers
// of zeta; each value is formed by exactly the operations of a recurrence of
// its own. What depends on the zone's shape alone (divisors, the factor of
// a_{n-1}, the powers of zeta) comes from the kept tables, so the steps carry
// the products with the latest coefficients, their sums and one paired
// division; a rare case (NaN, a rescaling division) leaves the paired path
// for the exact std::complex one.
template <bool kVertical, bool kAntiplane>
ParabolicZoneReactions ZoneReactions(const WeakenedZone& zone, const ParabolicZoneFrame& frame) {
  const ParabolicZoneShape& shape = frame.shape;
  const Complex zeta = shape.zeta;
  const Complex alpha = shape.alpha;
  const Complex beta = shape.beta;
  const Complex kappa = shape.kappa;
  const Complex lambda = shape.lambda;
  const Complex x1 = frame.x1;
  const Complex k0 = frame.k.k0;
  const Complex k1 = frame.k.k1;
  const Complex zoneModulus = zone.s * Complex(1.0, zone.dms);
  const Complex betaSquared = beta * beta;
  constexpr std::size_t kLead = kZoneLead;
  const ZoneTables& tables = TablesFor(beta, zeta);
  const std::array<Complex, kTerms>& powers = tables.powers;

  std::array<Complex, kLead + kTerms> av{};  // vertical
  // Rocking (lane 0) and torsion (lane 1).
  std::array<ComplexLanes, kLead + kTerms> aa{};
  if constexpr (kVertical) {
    av[kLead] = k0;
    av[kLead + 1] = Quotient(kappa * k1, alpha);
  }
  if constexpr (kAntiplane) {
    const Complex a1 = Quotient(kappa * (k0 + Quotient(k1, x1)), alpha);
    aa[kLead] = {Both(k1.real()), Both(k1.imag())};
    aa[kLead + 1] = {Both(a1.real()), Both(a1.imag())};
  }
  const Lanes shift3{0.0, 2.0};
  const Lanes shift4{1.0, 3.0};
  for (int n = 2; n <= kSeriesLast; ++n) {
    const double dn = static_cast<double>(n);
    const auto nn = static_cast<std::size_t>(n);
    const std::size_t at = nn + kLead;
    if constexpr (kVertical) {
      // a_n = ((n - 1)^2 a_{n-1} + beta ((n - 2)(n - 1) + lambda) a_{n-2}
      //        - ((n - 3)(n - 1) + lambda) a_{n-3}) / (beta n (n - 1))
      av[at] = DividePaired(tables.vertical[nn],
                            (dn - 1.0) * (dn - 1.0) * av[at - 1] +
                                beta * ((dn - 2.0) * (dn - 1.0) + lambda) * av[at - 2] -
                                ((dn - 3.0) * (dn - 1.0) + lambda) * av[at - 3],
                            [&] { return beta * dn * (dn - 1.0); });
    }
    if constexpr (kAntiplane) {
      const Complex first = tables.first[nn];
      const Complex second = (dn - 2.0) * (dn - 2.0) - 1.0 - betaSquared * ((dn - 2.0) * (dn - 1.0) + lambda);
      const Complex third = (dn - 3.0) * (2.0 * dn - 3.0) + 2.0 * lambda;
      // first a[n-1] - second a[n-2] - beta (third - shift3) a[n-3]
      //   + ((dn - 2)(dn - 4) - shift4 + lambda) a[n-4]
      // (shift3, shift4: 0, 1 for rocking; 2, 3 for torsion), over beta^2 n (n - 1).
      const ComplexLanes third3{Both(third.real()) - shift3, Both(third.imag())};
      const ComplexLanes fourth{Both((dn - 2.0) * (dn - 4.0)) - shift4 + Both(lambda.real()), Both(lambda.imag())};
      const ComplexLanes rhs = Times(first, aa[at - 1]) - Times(second, aa[at - 2]) -
                               Times(Times(beta, third3), aa[at - 3]) + Times(fourth, aa[at - 4]);
      const auto divisor = [&] { return betaSquared * dn * (dn - 1.0); };
      if (!AnyNaN(rhs)) {
        aa[at] = DivideLanes(tables.antiplane[nn], rhs, divisor);
      } else {
        aa[at] = AntiplaneStepRarely({first, second, third, beta, lambda, divisor()}, dn, &aa[at - 4]);
      }
    }
  }

  // Sums of a_n zeta^n (n = 0..100) and of n a_n zeta^(n-1), the latter to
  // n = 100 for the vertical mode and n = 20 for the others.
  // The vertical sums side by side as well: the value in lane 0, the
  // derivative in lane 1.
  ComplexLanes verticalLanes{Lanes{av[kLead].real(), 0.0}, Lanes{av[kLead].imag(), 0.0}};
  ComplexLanes valueLanes = aa[kLead];
  ComplexLanes derivativeLanes{Both(0.0), Both(0.0)};
  for (int n = 1; n <= kSeriesLast; ++n) {
    const auto nn = static_cast<std::size_t>(n);
    const double dn = static_cast<double>(n);
    if constexpr (kVertical) {
      const Complex a = av[nn + kLead];
      const Complex scaled = dn * a;
      const ComplexLanes terms{Lanes{a.real(), scaled.real()}, Lanes{a.imag(), scaled.imag()}};
      const ComplexLanes power{Lanes{powers[nn].real(), powers[nn - 1].real()},
                               Lanes{powers[nn].imag(), powers[nn - 1].imag()}};
      verticalLanes = verticalLanes + Times(power, terms);
    }
    if constexpr (kAntiplane) {
      if (n <= kAntiplaneDerivativeTerms) {
        const ComplexLanes scaled{aa[nn + kLead].re * Both(dn), aa[nn + kLead].im * Both(dn)};
        derivativeLanes = derivativeLanes + Times(powers[nn - 1], scaled);
      }
      valueLanes = valueLanes + Times(powers[nn], aa[nn + kLead]);
    }
  }
  SeriesSums sv{Lane(verticalLanes, 0), Lane(verticalLanes, 1)};
  if (kVertical && AnyNaN(verticalLanes)) {
    // The sums again in std::complex arithmetic.
    sv = {av[kLead], Complex(0.0, 0.0)};
    for (std::size_t n = 1; n <= kSeriesLast; ++n) {
      sv.derivative += static_cast<double>(n) * av[n + kLead] * powers[n - 1];
      sv.value += av[n + kLead] * powers[n];
    }
  }
  SeriesSums sr{Lane(valueLanes, 0), Lane(derivativeLanes, 0)};
  SeriesSums st{Lane(valueLanes, 1), Lane(derivativeLanes, 1)};
  if (kAntiplane && (AnyNaN(valueLanes) || AnyNaN(derivativeLanes))) {
    // The sums again in std::complex arithmetic.
    const auto sums = [&](int lane) {
      SeriesSums out{Lane(aa[kLead], lane), Complex(0.0, 0.0)};
      Complex p(1.0, 0.0);
      for (int n = 1; n <= kSeriesLast; ++n) {
        const Complex a = Lane(aa[static_cast<std::size_t>(n) + kLead], lane);
        if (n <= kAntiplaneDerivativeTerms) out.derivative += static_cast<double>(n) * a * p;
        p *= zeta;
        out.value += a * p;
      }
      return out;
    };
    sr = sums(0);
    st = sums(1);
  }

  const double ratio = zone.r1 / zone.r0;
  const auto slopeOf = [&](const SeriesSums& sums, ZoneMode mode) {
    const Complex slope = Quotient(alpha * sums.derivative, sums.value);
    return IsFinite(slope) ? slope : ScaledSlope(shape, ratio, mode, x1);
  };
  ParabolicZoneReactions out{};
  if constexpr (kVertical) out.vertical = kTwoPiSingle * zoneModulus * slopeOf(sv, ZoneMode::kVertical);
  if constexpr (kAntiplane) {
    out.rocking = kPiSingle * zoneModulus * slopeOf(sr, ZoneMode::kRocking);
    out.torsion = kTwoPiSingle * zoneModulus * (1.0 + slopeOf(st, ZoneMode::kTorsion));
  }
  return out;
}

}  // namespace

Complex ParabolicZoneReaction(const WeakenedZone& zone, ZoneMode mode, double b) {
  const ParabolicZoneFrame frame = ParabolicZoneFrameAt(zone, b);
  if (mode == ZoneMode::kVertical) return ZoneReactions<true, false>(zone, frame).vertical;
  const ParabolicZoneReactions r = ZoneReactions<false, true>(zone, frame);
  return mode == ZoneMode::kRocking ? r.rocking : r.torsion;
}

ParabolicZoneReactions ParabolicZoneReactionsAt(const WeakenedZone& zone, const ParabolicZoneFrame& frame,
                                                bool withVertical) {
  return withVertical ? ZoneReactions<true, true>(zone, frame) : ZoneReactions<false, true>(zone, frame);
}

}  // namespace trema
