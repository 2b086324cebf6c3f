// Frequency-dependent pile-to-pile interaction factors.
//
// Amplitude and phase are fitted at spacing ratios 2, 5 and 10 up to a
// dimensionless frequency of 1 and interpolated in the spacing; beyond a = 1
// (and, laterally, beyond a spacing of 10) the wave is continued with a
// constant attenuation and a phase growing with the travel distance.
#include "impedance/pile_group_factors.h"

#include <algorithm>
#include <cmath>

namespace trema {
namespace {

// A constant written as a float literal, used in double arithmetic.
constexpr double F(float value) { return SingleConstant(value); }

// exp(-i phase) scaled.
Complex Wave(double amplitude, double phase) {
  return Complex(amplitude * std::cos(phase), -amplitude * std::sin(phase));
}

}  // namespace

Complex DynamicVerticalFactor(double a, double s, double staticFactor) {
  const double b = std::min(1.0, a);
  const double b2 = b * b;

  // Amplitudes of the fits at spacings 2, 5 and 10; only those a segment
  // needs are evaluated.
  const auto a2 = [&] { return std::exp(F(0.24f) * b2 - F(0.42f) * b); };
  const auto a5 = [&] { return std::exp(F(0.35f) * b2 - F(0.74f) * b); };
  const auto a10 = [&] { return std::exp(-0.5 * b); };
  double amplitude = 0.0;
  if (s <= 5.0) {
    const double at2 = a2();
    amplitude = at2 + (s / 3.0 - 2.0 / 3.0) * (a5() - at2);
  } else if (s <= 10.0) {
    const double at5 = a5();
    amplitude = at5 + (0.2 * s - 1.0) * (a10() - at5);
  } else {
    amplitude = std::exp(F(-0.05f) * b * s);
  }
  // Up to a = 1 the attenuation beyond the fits is exp(0) = 1.
  if (b != a || !std::isfinite(s)) amplitude *= std::exp(F(0.05f) * (b - a) * s);

  double p2 = 0.0;
  double p5 = 0.0;
  double p10 = 0.0;
  if (b <= 0.25) {
    p2 = F(3.786f) * b - F(5.2f) * b2;
    p5 = F(7.2f) * b - F(5.54f) * b2;
    p10 = F(12.29f) * b - F(3.31f) * b2;
  } else {
    p2 = F(1.7f) * (b - 0.25) + F(0.6215f);
    p5 = F(4.7f) * b + F(0.27875006f);
    p10 = F(9.78f) * b + F(0.42062497f);
  }
  double phase = s <= 5.0 ? p2 + (s / 3.0 - 2.0 / 3.0) * (p5 - p2) : p5 + (0.2 * s - 1.0) * (p10 - p5);
  phase += (a - b) * s - F(0.0936f);

  return Wave(amplitude * staticFactor, phase);
}

LateralWaveFactors DynamicLateralWaves(double a, double s, const std::array<double, 3>& along,
                                       const std::array<double, 3>& across) {
  const double g = std::min(1.0, a);
  const double g2 = g * g;
  const double g3 = g2 * g;
  const double g4 = g3 * g;
  const double e = std::min(10.0, s);

  // Interpolation in the spacing capped at 10 (amplitudes) and in the full
  // spacing (phases), between the values at spacing 2, 5 and 10.
  const auto interpolateCapped = [e](double p, double q, double r) {
    return e <= 5.0 ? p + (e - 2.0) / 3.0 * (q - p) : q + 0.2 * (e - 5.0) * (r - q);
  };
  const auto interpolate = [s](double p, double q, double r) {
    return s <= 5.0 ? p + (s / 3.0 - 2.0 / 3.0) * (q - p) : q + (0.2 * s - 1.0) * (r - q);
  };

  // Phase terms of factor 1.
  double p1 = 0.0;
  if (s <= 5.0) {
    p1 = (0.6060000260670979 * s - 0.13000003496805812) * g;
  } else {
    double pg = 0.0;
    if (g < F(0.6f)) {
      pg = F(5.54f) * g;
    } else if (g <= F(0.9f)) {
      pg = (g - F(0.6f)) * F(6.571f) + F(3.324f);
    } else {
      pg = F(0.867f) * (g - F(0.9f)) + F(5.2953f);
    }
    p1 = (0.2 * s - 1.0) * (pg - F(2.9f) * g) + F(2.9f) * g;
  }
  double p2 = 0.0;
  if (s <= 5.0) {
    p2 = (0.9700000683466593 * s + 0.03599981466929125) * g;
  } else {
    const double pu = g <= 0.5 ? F(9.934f) * g : F(9.244f) * (g - 0.5) + F(4.967f);
    p2 = (0.2 * s - 1.0) * (pu - F(4.886f) * g) + F(4.886f) * g;
  }
  // Phase terms of factors 2 and 3 across the joining line.
  double q2 = 0.0, q5 = 0.0, q10 = 0.0, r2 = 0.0, r5 = 0.0, r10 = 0.0;
  if (g <= 0.25) {
    q2 = F(0.12f) * g + F(2.62f) * g2;
    q5 = F(0.83f) * g + F(9.56f) * g2;
    q10 = F(0.85f) * g + F(28.4f) * g2;
    r2 = F(2.67f) * g2;
    r5 = F(0.34f) * g + F(8.03f) * g2;
    r10 = F(27.24f) * g2 - F(0.52f) * g;
  } else {
    q2 = F(2.21f) * (g - 0.25) + F(0.19375f);
    q5 = 5.5 * g - F(0.57f);
    q10 = F(9.77f) * g - 0.4550001621246338;
    r2 = F(2.29f) * (g - 0.25) + F(0.166875f);
    r5 = F(5.69f) * g - F(0.835625f);
    r10 = F(10.17f) * g - F(0.97f);
  }

  const double travelAlong = (a - g) * F(0.554f) * s;
  const double travelAcross = (a - g) * s;
  // Up to a = 1 the waves travel and decay no further: exp(0) = 1.
  const bool fitted = g == a && std::isfinite(s);
  const double decayAlong = fitted ? 1.0 : std::exp(F(0.028f) * s * (g - a));
  const double decayAcross = fitted ? 1.0 : std::exp(F(0.05f) * s * (g - a));
  // Within a spacing of 10 the amplitudes need no continuation: exp(0) = 1.
  const bool near = e == s && std::isfinite(g);

  // Factor 1: displacement due to force.
  const double amp10 = interpolateCapped(1.0 + F(0.424f) * g - F(0.362f) * g2,
                                         1.0 + F(0.135f) * g + F(0.495f) * g2 - F(0.878f) * g3,
                                         1.0 - F(0.876f) * g + F(2.23f) * g2 - F(2.13f) * g3);
  const double amp5x = 1.0 - F(0.84f) * g + F(4.725f) * g2 - 3.125 * g3;
  const double amp190 = interpolateCapped(1.0 + F(0.442f) * g - F(0.144f) * g2, amp5x, amp5x);
  const Complex f10 = Wave(amp10 * (near ? 1.0 : std::exp(F(0.028f) * (e - s) * g)) * decayAlong * along[0],
                           travelAlong - F(0.0757f) + p1);
  const Complex f190 = Wave(amp190 * (near ? 1.0 : std::exp(F(0.05f) * g * (e - s))) * decayAcross * across[0],
                            travelAcross - F(0.0757f) + p2);

  // Factor 2: coupling.
  const double amp20 =
      interpolateCapped(1.0 + F(0.16f) * g + F(5.45f) * g2 - F(10.54f) * g3 + F(5.35f) * g4,
                        1.0 - F(0.11f) * g + F(11.55f) * g2 - F(20.84f) * g3 + 10.0 * g4,
                        1.0 + F(0.53f) * g + F(14.99f) * g2 - F(23.69f) * g3 + F(8.22f) * g4);
  const double amp290 = interpolateCapped(1.0 + F(0.098f) * g + F(7.95f) * g2 - F(13.95f) * g3 + F(6.71f) * g4,
                                          1.0 + F(1.47f) * g + F(8.73f) * g2 - F(6.89f) * g3,
                                          1.0 - F(1.56f) * g + F(27.63f) * g2 - F(20.57f) * g3);
  const Complex f20 =
      Wave(amp20 * decayAlong * along[1],
           travelAlong - F(0.05157f) +
               interpolate(F(0.078f) * g + F(1.554f) * g2 - F(0.57f) * g3,
                           F(0.565f) * g + F(4.203f) * g2 - F(1.92f) * g3,
                           F(1.798f) * g + F(6.913f) * g2 - F(3.027f) * g3));
  const Complex f290 =
      Wave(amp290 * decayAcross * across[1], travelAcross - F(0.05157f) + interpolate(q2, q5, q10));

  // Factor 3: rotation due to moment.
  const double amp30 =
      interpolateCapped(1.0 - F(0.055f) * g + F(4.995f) * g2 - F(8.835f) * g3 + F(4.22f) * g4,
                        1.0 - F(0.19f) * g + F(12.48f) * g2 - F(22.9f) * g3 + F(11.19f) * g4,
                        1.0 + F(1.785f) * g + F(4.16f) * g2 - F(5.21f) * g3);
  const double amp390 = interpolateCapped(1.0 + F(0.69f) * g + F(5.48f) * g2 - F(9.82f) * g3 + F(4.42f) * g4,
                                          1.0 + F(0.572f) * g + F(13.12f) * g2 - F(12.82f) * g3 + F(2.46f) * g4,
                                          1.0 - F(2.14f) * g + F(25.3f) * g2 - F(17.35f) * g3);
  const Complex f30 =
      Wave(amp30 * decayAlong * along[2],
           travelAlong - F(0.02596f) +
               interpolate(F(-0.037f) * g + F(1.846f) * g2 - F(0.77f) * g3,
                           F(0.112f) * g + F(5.025f) * g2 - F(2.481f) * g3,
                           F(0.352f) * g + F(8.583f) * g2 - F(3.72f) * g3));
  const Complex f390 =
      Wave(amp390 * decayAcross * across[2], travelAcross - F(0.02596f) + interpolate(r2, r5, r10));

  return {{f10, f20, f30}, {f190, f290, f390}};
}

std::array<Complex, 3> DynamicLateralFactors(double a, double s, double beta, const std::array<double, 3>& along,
                                             const std::array<double, 3>& across) {
  const LateralWaveFactors waves = DynamicLateralWaves(a, s, along, across);
  const double c2 = std::cos(beta) * std::cos(beta);
  const double s2 = std::sin(beta) * std::sin(beta);
  std::array<Complex, 3> out;
  for (std::size_t k = 0; k < 3; ++k) out[k] = waves.across[k] * s2 + waves.along[k] * c2;
  return out;
}

}  // namespace trema
