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

Complex LayerArgument(double b, double ds) { return Complex(0.0, b) / std::sqrt(Complex(1.0, ds)); }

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

  const std::array<Complex, 4> arguments = {xP0, xS0, xP1, xS1};
  std::array<BesselKPair, 4> k;
  BesselK01Several(arguments.data(), 4, k.data());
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

ParabolicZoneFrame ParabolicZoneFrameAt(const WeakenedZone& zone, double b, BesselKPair (*besselK)(Complex)) {
  ParabolicZoneFrame frame;
  frame.shape = ParabolicZoneShapeAt(zone, b);
  frame.x1 = (zone.r1 / zone.r0) * frame.shape.kappa;
  frame.k = besselK(frame.x1);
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

// The reactions of the parabolic zone asked for, from the frame: the vertical
// one, and rocking and torsion (which share the cos/sin(theta) recurrence;
// torsion adds the term of the tangential strain). Their recurrences run side
// by side, sharing the coefficients and the powers of zeta; each value is
// formed by exactly the operations of a recurrence of its own.
ParabolicZoneReactions ZoneReactions(const WeakenedZone& zone, const ParabolicZoneFrame& frame, bool vertical,
                                     bool antiplane) {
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

  using Coefficients = std::array<Complex, kSeriesLast + 1>;
  Coefficients av{};  // vertical
  // Rocking (lane 0) and torsion (lane 1).
  std::array<ComplexLanes, kSeriesLast + 1> aa{};
  // a[n] with a negative index counts as zero.
  const auto prior = [](const Coefficients& a, int index) {
    return index < 0 ? Complex(0.0, 0.0) : a[static_cast<std::size_t>(index)];
  };
  const auto priorLanes = [&aa](int index) {
    return index < 0 ? ComplexLanes{Both(0.0), Both(0.0)} : aa[static_cast<std::size_t>(index)];
  };
  const auto priorLane = [&aa](int lane, int index) {
    return index < 0 ? Complex(0.0, 0.0) : Lane(aa[static_cast<std::size_t>(index)], lane);
  };

  if (vertical) {
    av[0] = k0;
    av[1] = Quotient(kappa * k1, alpha);
  }
  if (antiplane) {
    const Complex a1 = Quotient(kappa * (k0 + Quotient(k1, x1)), alpha);
    aa[0] = {Both(k1.real()), Both(k1.imag())};
    aa[1] = {Both(a1.real()), Both(a1.imag())};
  }
  const Lanes shift3{0.0, 2.0};
  const Lanes shift4{1.0, 3.0};
  for (int n = 2; n <= kSeriesLast; ++n) {
    const double dn = static_cast<double>(n);
    const auto nn = static_cast<std::size_t>(n);
    if (vertical) {
      av[nn] = Quotient((dn - 1.0) * (dn - 1.0) * prior(av, n - 1) +
                            beta * ((dn - 2.0) * (dn - 1.0) + lambda) * prior(av, n - 2) -
                            ((dn - 3.0) * (dn - 1.0) + lambda) * prior(av, n - 3),
                        beta * dn * (dn - 1.0));
    }
    if (antiplane) {
      const Complex first = beta * (dn - 1.0) * (2.0 * dn - 3.0);
      const Complex second = (dn - 2.0) * (dn - 2.0) - 1.0 - betaSquared * ((dn - 2.0) * (dn - 1.0) + lambda);
      const Complex third = (dn - 3.0) * (2.0 * dn - 3.0) + 2.0 * lambda;
      const ComplexDivisor divisor(betaSquared * dn * (dn - 1.0));
      // first a[n-1] - second a[n-2] - beta (third - shift3) a[n-3]
      //   + ((dn - 2)(dn - 4) - shift4 + lambda) a[n-4]
      // (shift3, shift4: 0, 1 for rocking; 2, 3 for torsion).
      const ComplexLanes third3{Both(third.real()) - shift3, Both(third.imag())};
      const ComplexLanes fourth{Both((dn - 2.0) * (dn - 4.0)) - shift4 + Both(lambda.real()), Both(lambda.imag())};
      const ComplexLanes rhs = Times(first, priorLanes(n - 1)) - Times(second, priorLanes(n - 2)) -
                               Times(Times(beta, third3), priorLanes(n - 3)) + Times(fourth, priorLanes(n - 4));
      if (!AnyNaN(rhs)) {
        const Complex rocking = divisor.Divide(Lane(rhs, 0));
        const Complex torsion = divisor.Divide(Lane(rhs, 1));
        aa[nn] = {Lanes{rocking.real(), torsion.real()}, Lanes{rocking.imag(), torsion.imag()}};
      } else {
        // The step again in std::complex arithmetic.
        const auto next = [&](int lane, double s3, double s4) {
          const Complex rhsLane = first * priorLane(lane, n - 1) - second * priorLane(lane, n - 2) -
                                  beta * (third - s3) * priorLane(lane, n - 3) +
                                  ((dn - 2.0) * (dn - 4.0) - s4 + lambda) * priorLane(lane, n - 4);
          return divisor.Divide(rhsLane);
        };
        const Complex r = next(0, 0.0, 1.0);
        const Complex t = next(1, 2.0, 3.0);
        aa[nn] = {Lanes{r.real(), t.real()}, Lanes{r.imag(), t.imag()}};
      }
    }
  }

  // Sums of a_n zeta^n (n = 0..100) and of n a_n zeta^(n-1), the latter to
  // n = 100 for the vertical mode and n = 20 for the others.
  SeriesSums sv{av[0], Complex(0.0, 0.0)};
  ComplexLanes valueLanes = aa[0];
  ComplexLanes derivativeLanes{Both(0.0), Both(0.0)};
  Complex power(1.0, 0.0);  // zeta^(n-1)
  for (int n = 1; n <= kSeriesLast; ++n) {
    const auto nn = static_cast<std::size_t>(n);
    const double dn = static_cast<double>(n);
    if (vertical) sv.derivative += dn * av[nn] * power;
    if (antiplane && n <= kAntiplaneDerivativeTerms) {
      const ComplexLanes scaled{aa[nn].re * Both(dn), aa[nn].im * Both(dn)};
      derivativeLanes = derivativeLanes + Times(power, scaled);
    }
    power *= zeta;
    if (vertical) sv.value += av[nn] * power;
    if (antiplane) valueLanes = valueLanes + Times(power, aa[nn]);
  }
  SeriesSums sr{Lane(valueLanes, 0), Lane(derivativeLanes, 0)};
  SeriesSums st{Lane(valueLanes, 1), Lane(derivativeLanes, 1)};
  if (antiplane && (AnyNaN(valueLanes) || AnyNaN(derivativeLanes))) {
    // The sums again in std::complex arithmetic.
    const auto sums = [&](int lane) {
      SeriesSums out{Lane(aa[0], lane), Complex(0.0, 0.0)};
      Complex p(1.0, 0.0);
      for (int n = 1; n <= kSeriesLast; ++n) {
        const Complex a = Lane(aa[static_cast<std::size_t>(n)], lane);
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
  if (vertical) out.vertical = kTwoPiSingle * zoneModulus * slopeOf(sv, ZoneMode::kVertical);
  if (antiplane) {
    out.rocking = kPiSingle * zoneModulus * slopeOf(sr, ZoneMode::kRocking);
    out.torsion = kTwoPiSingle * zoneModulus * (1.0 + slopeOf(st, ZoneMode::kTorsion));
  }
  return out;
}

}  // namespace

Complex ParabolicZoneReaction(const WeakenedZone& zone, ZoneMode mode, double b) {
  const bool vertical = mode == ZoneMode::kVertical;
  const ParabolicZoneReactions r = ZoneReactions(zone, ParabolicZoneFrameAt(zone, b), vertical, !vertical);
  if (vertical) return r.vertical;
  return mode == ZoneMode::kRocking ? r.rocking : r.torsion;
}

ParabolicZoneReactions ParabolicZoneReactionsAt(const WeakenedZone& zone, const ParabolicZoneFrame& frame,
                                                bool withVertical) {
  return ZoneReactions(zone, frame, withVertical, true);
}

}  // namespace trema
