// Closed-form impedances of rigid footings.
//
// The disc functions are the classic fits for a rigid circular disc on a
// viscoelastic half-space, with the material damping entering as a loss
// factor (the soil behaves as if G were G*(1 + iD)). The stratum footing adds
// the depth-of-stratum and embedment corrections of the static stiffnesses
// and frequency factors that change regime at the stratum's fundamental
// shear and compression frequencies.
#include "impedance/footing_impedance.h"

#include <cmath>

namespace trema {
namespace {

// Poisson's ratio separating the two disc coefficient sets: 0.4 rounded to
// float, compared in double (a deck value of exactly 0.4 lies below it).
constexpr double kDiscPoissonSplit = SingleConstant(0.4f);

struct DiscCoefficients {
  double alpha;  // horizontal
  double beta;   // rocking
  double beta3;  // rocking, quadratic stiffness loss
  double gamma1; // vertical
  double gamma2; // vertical
  double gamma3; // vertical, quadratic stiffness loss
  double gamma4; // vertical
};

constexpr DiscCoefficients kDiscLowPoisson{SingleConstant(0.65f), SingleConstant(0.5f), 0.0,
                                           SingleConstant(0.35f), SingleConstant(0.8f), 0.0,
                                           SingleConstant(0.75f)};
constexpr DiscCoefficients kDiscHighPoisson{SingleConstant(0.6f), SingleConstant(0.4f),  SingleConstant(0.027f),
                                            0.0,                  0.0,                   SingleConstant(0.17f),
                                            SingleConstant(0.85f)};

// Rocking function for the scaled frequency ak of one rocking radius.
Complex DiscRocking(const DiscCoefficients& c, double ak, double nu, double d, double w, double dr,
                    double di) {
  constexpr double kPoint8 = SingleConstant(0.8f);
  constexpr double kOnePoint6 = SingleConstant(1.6f);
  const double q = kPoint8 * ak;
  const double jk = w + kOnePoint6 * di * ak + q * q;
  const double denominator = 3.0 * (1.0 - nu);
  const double re = (8.0 - 8.0 * (c.beta3 * ak * ak + c.beta * q * q * (w + kPoint8 * di * ak) / jk)) / denominator;
  const double im = 8.0 * (d + kPoint8 * dr * c.beta * q * q * ak / jk) / denominator;
  return {re, im};
}

}  // namespace

DiscFunctions DiscImpedance(double a0, double nu, double d, double r0, double r1, double r2, double r3) {
  const DiscCoefficients& c = nu < kDiscPoissonSplit ? kDiscLowPoisson : kDiscHighPoisson;

  // sqrt(1 + iD) = dr + i*di.
  const double w = std::sqrt(1.0 + d * d);
  const double dr = std::sqrt(0.5 * w + 0.5);
  const double di = std::sqrt(0.5 * w - 0.5);

  const double a1 = a0 * r1 / r0;
  const double a2 = a0 * r2 / r0;
  const double a3 = a0 * r3 / r0;

  DiscFunctions out;
  out.horizontal = Complex((8.0 - 8.0 * c.alpha * a0 * di) / (2.0 - nu),
                           (8.0 * d + 8.0 * c.alpha * a0 * dr) / (2.0 - nu));

  const double p = c.gamma2 * a0;
  const double jv = w + p * p + 2.0 * di * p;
  out.vertical = Complex(
      (4.0 - 4.0 * (a0 * (c.gamma3 * a0 + c.gamma4 * di) + c.gamma1 * p * p * (w + p * di) / jv)) / (1.0 - nu),
      4.0 * (d + c.gamma4 * a0 * dr + c.gamma1 * p * p * c.gamma2 * a0 * dr / jv) / (1.0 - nu));

  out.rockingX = DiscRocking(c, a1, nu, d, w, dr, di);
  out.rockingY = DiscRocking(c, a2, nu, d, w, dr, di);

  constexpr double kTorsionFit = SingleConstant(0.687f);
  constexpr double kTorsionCross = SingleConstant(1.374f);
  constexpr double kSixteenThirds = 5.333333333333333;
  constexpr double kTorsionStiffnessLoss = 2.266666730244954;  // 16/3 * 0.425 (float)
  constexpr double kTorsionDampingFit = 0.2919749982595441;    // 0.425 (float) * 0.687 (float)
  const double s = kTorsionFit * a3;
  const double jt = w + s * s + kTorsionCross * a3 * di;
  out.torsion = Complex(kSixteenThirds - kTorsionStiffnessLoss * s * s * (kTorsionFit * a3 * di + w) / jt,
                        kSixteenThirds * (d + kTorsionDampingFit * dr * s * s * a3 / jt));

  out.horizontal = single(out.horizontal);
  out.vertical = single(out.vertical);
  out.rockingX = single(out.rockingX);
  out.rockingY = single(out.rockingY);
  out.torsion = single(out.torsion);
  return out;
}

namespace {

// Damping ratio below the stratum frequency: factor * r * D / (r^2 (D - 1) + 1).
// Without material damping exactly at the stratum frequency the fraction is
// 0/0; there is no damping to scale, so the ratio is 0 as everywhere below.
double SubStratumDamping(double factor, double r, double d) {
  const double denominator = r * r * (d - 1.0) + 1.0;
  if (denominator == 0.0) return 0.0;
  return factor * r * d / denominator;
}

// Complex factor (k - m d) + i (k d + m) of a mode with stiffness factor k,
// radiation damping m and material loss factor d.
Complex ModeFactor(double k, double m, double d) { return Complex(k - m * d, k * d + m); }

}  // namespace

StratumFactors StratumFrequencyFactors(double ws, double wp, double ax, double ay, double at, double nu, double d) {
  double ch = 0.0;
  double ct = 0.0;
  if (ws <= 1.0) {
    ch = SubStratumDamping(SingleConstant(0.325f), ws, d);
    ct = SingleConstant(0.23076925f) * ch;
  } else {
    ch = SingleConstant(0.6f);
    ct = SingleConstant(0.3f) * at * at / (at * at + 2.0);
  }
  double cv = 0.0;
  double cx = 0.0;
  double cy = 0.0;
  if (wp <= 1.0) {
    cx = SubStratumDamping(SingleConstant(0.25f), wp, d);
    cy = cx;
    cv = SingleConstant(1.34f) * cx;
  } else {
    cx = SingleConstant(0.3f) * ax * ax / (ax * ax + 1.0);
    cy = SingleConstant(0.3f) * ay * ay / (ay * ay + 1.0);
    cv = SingleConstant(0.85f);
  }

  // Rocking stiffness loss, floored at 0.5 except for nearly incompressible soil.
  constexpr double kRockingLoss = SingleConstant(0.2f);
  const bool noFloor = nu >= SingleConstant(0.45f);
  const double kx = (noFloor || ax < 2.5) ? 1.0 - kRockingLoss * ax : 0.5;
  const double ky = (noFloor || ay < 2.5) ? 1.0 - kRockingLoss * ay : 0.5;
  const double kt = at >= 3.0 ? SingleConstant(0.6f) : 1.0 - SingleConstant(0.133f) * at;

  return {ch, ct, cv, cx, cy, kx, ky, kt};
}

StratumImpedances StratumFootingImpedance(double omega, double e, double h, double nu, double d,
                                          double gamma, double vs, double g,
                                          const std::array<double, 5>& radii) {
  const double r0 = radii[0];
  const double rv = radii[1];
  const double rrx = radii[2];
  const double rry = radii[3];
  const double rt = radii[4];

  // omega / 6.28318 (float): cycles per second.
  const double f = omega * 0.15915507152579872;
  const double shear = vs * vs * gamma / g;
  const double vp = std::sqrt((2.0 * shear + 2.0 * nu * shear / (1.0 - 2.0 * nu)) * g / gamma);

  // Frequency ratios to the stratum's fundamental shear and compression frequencies.
  const double ws = f * h / (0.25 * vs);
  const double wp = f * h / (0.25 * vp);

  const double a0 = omega * r0 / vs;
  const double ax = omega * rrx / vs;
  const double ay = omega * rry / vs;
  const double at = omega * rt / vs;

  const StratumFactors c = StratumFrequencyFactors(ws, wp, ax, ay, at, nu, d);

  // Static stiffnesses with the stratum-depth and embedment corrections.
  const double kh = 8.0 * shear * r0 / (2.0 - nu) * (1.0 + 0.5 * r0 / h) * (1.0 + 2.0 / 3.0 * e / r0) *
                    (1.0 + 1.25 * e / h);
  const double kv = 4.0 * shear * rv / (1.0 - nu) * (1.0 + SingleConstant(1.28f) * rv / h) *
                    (1.0 + SingleConstant(0.47f) * e / rv) *
                    (1.0 + (SingleConstant(0.85f) - SingleConstant(0.28f) * e / rv) * e / (h * (1.0 - e / h)));
  const double khx = (SingleConstant(0.4f) * e / rrx - SingleConstant(0.03f)) * rrx * kh;
  const double khy = (SingleConstant(0.4f) * e / rry - SingleConstant(0.03f)) * rry * kh;
  const auto rocking = [&](double r) {
    return 8.0 * shear * r * r * r / (3.0 * (1.0 - nu)) * (1.0 + r / (6.0 * h)) * (1.0 + 2.0 * e / r) *
           (1.0 + SingleConstant(0.7f) * e / h);
  };
  const double krx = rocking(rrx);
  const double kry = rocking(rry);
  const double ktor = 16.0 / 3.0 * shear * rt * rt * rt * (1.0 + SingleConstant(2.67f) * e / rt);

  const double ds = single(d);
  const double m = single(c.ch * a0);
  const double n = single(a0 * c.cv);
  const Complex translation = ModeFactor(1.0, m, ds);

  StratumImpedances out;
  out.horizontal = kh * translation;
  out.vertical = kv * ModeFactor(1.0, n, ds);
  // The side soil of an embedded footing resists above the base: a
  // horizontal force at the base then rocks the footing as a force above the
  // resistance would (same sense as a side layer in the half-space model).
  out.couplingYRx = -khx * translation;
  out.couplingXRy = khy * translation;
  out.rockingX = krx * ModeFactor(single(c.kx), single(ax * c.cx), ds);
  out.rockingY = kry * ModeFactor(single(c.ky), single(ay * c.cy), ds);
  out.torsion = ktor * ModeFactor(single(c.kt), single(at * c.ct), ds);
  return out;
}

}  // namespace trema
