// Static pile-to-pile interaction factors.
//
// The vertical factor is an empirical fit in the spacing ratio, tabulated for
// slenderness ratios 10, 25, 50 and 100 and interpolated linearly between
// them; each fit corrects a power-law base curve for the pile-soil stiffness
// ratio, a stiffer bearing stratum and the taper of the pile. The lateral
// factors are power laws in the pile bending stiffness ratio and the inverse
// spacing, for loading along and across the line joining the piles.
#include "impedance/interaction_factors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/constants.h"
#include "numerics/large_pages.h"
#include "numerics/parallel_for.h"

namespace trema {
namespace {

constexpr double kNoSoilRatio = 1.0e8;  // stiffness ratio when the soil modulus is zero

// A constant written as a float literal, used in double arithmetic.
constexpr double F(float value) { return SingleConstant(value); }

double Clamp(double x, double lo, double hi) { return std::min(hi, std::max(lo, x)); }

// Terms shared by the four slenderness fits for one spacing.
struct VerticalTerms {
  double s;      // spacing ratio
  double ls;     // ln s
  double e;      // log10 of the pile stiffness ratio
  double fb;     // log10 of the base modulus ratio, not below 0
  double o;      // weight of the stiff-base curve
  double m;      // taper weight
  double u;      // 1/s
  double q;      // 1/s, at most 0.3
  double t;      // taper correction of the 50 and 100 fits
  double v;      // 3 - e
  double w;      // e - 2
  double w3;     // e - 2, not below -0.3
  double taper;  // tip over head radius
  bool near;     // s <= 10
};

double Fit10(const VerticalTerms& k) {
  const double i = Clamp(k.v, 0.0, 2.0);
  const double lb = k.near ? (F(0.72f) - F(0.244f) * k.ls) *
                                 (1.0 - i * ((F(0.105f) - F(0.002f) * k.s) * i + F(0.005f) * k.s + F(0.06f)))
                           : (1.0 - (F(0.465f) - F(2.7f) * k.u) * i) * (F(1.8f) - 2.0 * k.u) * k.u;
  const double mm = std::max(0.0, 1.0 - F(0.9f) * std::max(-1.0, k.w));
  const double tau = k.taper > 3.0 ? 2.0 : std::max(0.0, k.taper - 1.0);
  const double n =
      (1.0 + Clamp(F(0.2f) * k.e + F(0.4f), 0.0, 1.0) * tau * ((F(5.53f) * k.q - F(3.28f)) * k.q + 1.0)) * lb;
  const double cm = k.near ? F(0.123f) - F(0.052f) * k.ls : F(0.0327f) * k.u;
  return n + std::min(1.0, F(0.4f) * k.fb) * (cm * mm - n);
}

double Fit25(const VerticalTerms& k) {
  const double o25 = Clamp(k.v, F(-0.28f), F(1.73f));
  const double p = k.near ? (F(0.712f) - F(0.19f) * k.ls) * (1.0 - (F(0.0125f) * k.s + F(0.255f)) * o25)
                          : (1.0 - F(0.38f) * o25) * (F(3.765f) - F(10.2f) * k.u) * k.u;
  const double n =
      (1.0 + Clamp(F(0.45f) * k.e - F(0.45f), 0.0, 1.0) * k.m * ((F(6.57f) * k.q - F(3.78f)) * k.q + F(0.78f))) *
      p;
  const double r = std::max(0.0, 1.0 - F(0.72f) * k.w3);
  const double cr = k.near ? F(0.32f) - F(0.11f) * k.ls : (F(3.8f) * k.u + F(0.29f)) * k.u;
  return n + k.o * (cr * r - n);
}

double Fit50(const VerticalTerms& k) {
  const double fv = Clamp(k.v, F(-1.32f), F(1.27f));
  const double cw = k.s > 10.0 ? 0.5 : F(0.65f) - F(0.015f) * k.s;
  double w = 1.0 - cw * std::min(1.0, std::max(F(-0.14f), k.w));
  if (k.e > 3.0) w = (4.0 - k.e) * w;
  w = std::max(0.0, w);
  double h0 = 0.0;
  double h1 = 0.0;
  if (k.near) {
    h0 = (F(0.638f) - F(0.154f) * k.ls) * (1.0 - (F(0.019f) * k.s + F(0.14f)) * fv);
    h1 = w * (F(0.511f) - F(0.154f) * k.ls);
  } else {
    h0 = (1.0 + fv * (F(1.4f) * k.u - F(0.47f))) * (F(4.4f) - F(15.6f) * k.u) * k.u;
    h1 = w * (F(1.88f) - F(3.2f) * k.u) * k.u;
  }
  return k.t * h0 + k.o * (h1 - k.t * h0);
}

double Fit100(const VerticalTerms& k) {
  const double v = Clamp(k.v, F(-1.3f), 1.0);
  const double b0 = F(0.032f) * k.s + F(0.092f);
  const double b1 = F(0.0035f) * k.s - F(0.195f);
  const double c1 = k.s > 10.0 ? F(0.07f) : F(0.31f) - F(0.024f) * k.s;
  const double a1 = 1.0 - c1 * std::min(1.0, k.w3);
  double x = k.e > 3.0 ? (3.499999701976788 - 0.8333333002196431 * k.e) * a1 : a1;
  x = std::max(0.0, x);
  double base0 = 0.0;
  double base1 = 0.0;
  if (k.near) {
    base0 = (1.0 - (b1 * v + b0) * v) * (F(0.522f) - F(0.11f) * k.ls);
    base1 = x * (F(0.57f) - F(0.171f) * k.ls);
  } else {
    base0 = (1.0 + (F(2.46f) * k.u - F(0.658f) + (F(0.84f) * k.u + F(0.076f)) * v) * v) *
            (F(4.63f) - F(19.4f) * k.u) * k.u;
    base1 = x * (F(2.04f) - F(2.8f) * k.u) * k.u;
  }
  return k.t * base0 + k.o * (base1 - k.t * base0);
}

}  // namespace

double VerticalInteractionFactor(double s, double slenderness, double stiffness, double base, double poisson,
                                 double taper) {
  if (s <= 0.0) return 1.0;
  VerticalTerms k{};
  k.s = s;
  k.ls = std::log(s);
  k.e = std::log10(stiffness);
  k.fb = std::max(0.0, std::log10(base));
  k.o = std::min(1.0, 0.5 * k.fb);
  k.m = taper > 2.0 ? 1.0 : std::max(0.0, taper - 1.0);
  k.u = 1.0 / s;
  k.q = std::min(F(0.3f), k.u);
  k.t = 1.0 + std::max(0.0, std::min(1.0, F(0.58f) * k.e - 1.014999970793724)) * k.m *
                  ((F(2.81f) * k.q - F(1.51f)) * k.q + F(0.37f));
  k.v = 3.0 - k.e;
  k.w = k.e - 2.0;
  k.w3 = std::max(F(-0.3f), k.w);
  k.taper = taper;
  k.near = s <= 10.0;

  // Linear interpolation between the tabulated slenderness ratios; only the
  // fits a range needs are evaluated.
  double f = 0.0;
  if (slenderness <= 10.0) {
    f = Fit10(k);
  } else if (slenderness < 25.0) {
    const double f10 = Fit10(k);
    f = f10 + (slenderness / 15.0 - F(2.0f / 3.0f)) * (Fit25(k) - f10);
  } else if (slenderness < 50.0) {
    const double f25 = Fit25(k);
    f = f25 + (F(0.04f) * slenderness - 1.0) * (Fit50(k) - f25);
  } else if (slenderness < 100.0) {
    const double f50 = Fit50(k);
    f = f50 + (F(0.02f) * slenderness - 1.0) * (Fit100(k) - f50);
  } else {
    f = Fit100(k);
  }
  return (1.0 + (std::sqrt(s) - 1.0) * (F(0.08f) - F(0.16f) * poisson)) * f;
}

std::array<double, 3> LateralInteractionFactors(double s, double bending, double beta, double freeLength) {
  if (s == 0.0) return {1.0, 1.0, 1.0};
  struct PowerLaw {
    double c;
    double bendingExponent;
    double spacingExponent;
  };
  // Rows: displacement due to force, coupling, rotation due to moment.
  static constexpr std::array<PowerLaw, 3> kAlong{{{F(0.41f), F(0.095f), F(0.725f)},
                                                   {F(0.174f), F(0.163f), F(1.095f)},
                                                   {F(0.067f), F(0.202f), F(1.24f)}}};
  static constexpr std::array<PowerLaw, 3> kAcross{{{F(0.203f), F(0.134f), F(0.838f)},
                                                    {F(0.05f), F(0.25f), F(1.315f)},
                                                    {F(0.02f), F(0.271f), F(1.42f)}}};
  const double x = 1.0 / s;
  std::array<double, 3> along{};
  std::array<double, 3> across{};
  for (std::size_t k = 0; k < 3; ++k) {
    along[k] = kAlong[k].c * std::pow(bending, kAlong[k].bendingExponent) * std::pow(x, kAlong[k].spacingExponent);
    across[k] =
        kAcross[k].c * std::pow(bending, kAcross[k].bendingExponent) * std::pow(x, kAcross[k].spacingExponent);
  }
  // Beyond a spacing of 5 the displacement factor decays linearly in 1/s,
  // continuing the power law from its value at s = 5.
  if (x < F(0.2f)) {
    along[0] = 2.049999951571227 * x * std::pow(bending, F(0.095f)) * 0.31134846927649096;
    across[0] = std::pow(F(0.2f), F(0.838f)) * 4.999999925494195 * x * std::pow(bending, F(0.134f)) * F(0.203f);
  }
  const double c = std::cos(beta);
  const double sn = std::sin(beta);
  std::array<double, 3> out{};
  for (std::size_t k = 0; k < 3; ++k) {
    out[k] = along[k] * c * c + across[k] * sn * sn;
    if (freeLength != 0.0) out[k] *= 1.0 - 0.125 * freeLength;
  }
  return out;
}

void StaticInteractionFactors(AnalysisModel& model, int threads) {
  AnalysisTables& tables = model.tables;
  const FoundationModel& fd = model.foundation;
  const SoilProfile& soil = model.soil;
  const int n = tables.pileCountInt;
  tables.pairFactors.clear();
  if (n < 2 || n > kMaxPiles) return;

  const int layers = std::clamp(NearestInt(soil.layerCount), 0, kMaxLayers);
  const std::size_t tipLayer = static_cast<std::size_t>(std::max(layers, 1) - 1);
  const double g = model.units.gravity;

  // Group parameters.
  const double r1 = tables.pileRadiusMean[0];
  const double d = 2.0 * r1;
  const double slenderness = fd.pileLength / d;
  const double taper = tables.pileRadiusMean[tipLayer] / r1;
  const double freeLength = soil.layerVs[0] == 0.0 ? soil.layerThickness[0] / d : 0.0;

  double thickness = 0.0;
  double poissonSum = 0.0;
  double modulusSum = 0.0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(layers); ++i) {
    const double h = soil.layerThickness[i];
    const double nu = soil.layerPoisson[i];
    const double vs = soil.layerVs[i];
    thickness += h;
    poissonSum += h * nu;
    modulusSum += h * 2.0 * (1.0 + nu) * vs * vs * soil.layerUnitWeight[i] / g;
  }
  const double meanPoisson = poissonSum / thickness;
  const double meanModulus = modulusSum / thickness;

  double stiffness = kNoSoilRatio;
  double base = kNoSoilRatio;
  if (meanModulus != 0.0) {
    stiffness = fd.pileArea[0] * fd.youngsModulus / (meanModulus * kHalfPiSingle * r1 * d);
    base = soil.belowVs * soil.belowVs * (2.0 * soil.belowPoisson + 2.0) * soil.belowUnitWeight / (g * meanModulus);
  }
  const double tipModulus =
      soil.tipVs * soil.tipVs * (2.0 * soil.layerPoisson[tipLayer] + 2.0) * soil.layerUnitWeight[tipLayer] / g;
  const double bending = tipModulus == 0.0 ? kNoSoilRatio
                                           : (fd.pileInertiaY[0] + fd.pileInertiaX[0]) * fd.youngsModulus * 0.5 /
                                                 (tipModulus * d * d * d * d * kPiOver64Single);

  // Effective plan positions: a battered pile interacts from the point of its
  // axis at one third of its length.
  const auto count = static_cast<std::size_t>(n);
  std::vector<double> x(fd.pileX.begin(), fd.pileX.begin() + n);
  std::vector<double> y(fd.pileY.begin(), fd.pileY.begin() + n);
  if (fd.batteredOn != kFlagClear) {
    for (std::size_t i = 0; i < count; ++i) {
      if (fd.pileDirectionAngles[8][i] == 0.0) continue;
      x[i] += fd.pileLength / 3.0 * std::tan(single(fd.pileDirectionAngles[0][i] * kDegreeSingle));
      y[i] += fd.pileLength / 3.0 * std::tan(single(fd.pileDirectionAngles[4][i] * kDegreeSingle));
    }
  }

  // Spacing and loading angles of every pair.
  ResizeLarge(tables.pairFactors, count * (count - 1) / 2);
  std::vector<PairFactors>& pairs = tables.pairFactors;
  ParallelFor(threads, count, 16, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      for (std::size_t j = i + 1; j < count; ++j) {
        const double dx = x[j] - x[i];
        const double dy = y[j] - y[i];
        PairFactors& pf = pairs[PairIndex(static_cast<int>(i), static_cast<int>(j), n)];
        pf.spacing = std::sqrt(dx * dx + dy * dy) * 0.5 / r1;
        pf.angleX = dx != 0.0 ? std::atan(std::fabs(dy) / std::fabs(dx)) : kHalfPiSingle;
        pf.angleY = dy != 0.0 ? std::atan(std::fabs(dx) / std::fabs(dy)) : kHalfPiSingle;
      }
    }
  });

  // Every other input of the factors is the group's: each distinct spacing
  // (by its bits) is evaluated once, which a regular layout repeats often.
  std::vector<double> spacings;
  std::vector<std::uint32_t> spacingOf(pairs.size());
  {
    std::unordered_map<std::uint64_t, std::uint32_t> index;
    index.reserve(std::min<std::size_t>(pairs.size(), 4 * count));
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      const auto [at, added] =
          index.try_emplace(std::bit_cast<std::uint64_t>(pairs[p].spacing), static_cast<std::uint32_t>(spacings.size()));
      if (added) spacings.push_back(pairs[p].spacing);
      spacingOf[p] = at->second;
    }
  }
  struct Factors {
    double vertical;
    std::array<double, 3> lateral0;
    std::array<double, 3> lateral90;
  };
  std::vector<Factors> factors;
  ResizeLarge(factors, spacings.size());
  ParallelFor(threads, spacings.size(), 256, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      const double s = spacings[k];
      factors[k] = {VerticalInteractionFactor(s, slenderness, stiffness, base, meanPoisson, taper),
                    LateralInteractionFactors(s, bending, 0.0, freeLength),
                    LateralInteractionFactors(s, bending, kHalfPiSingle, freeLength)};
    }
  });
  for (std::size_t p = 0; p < pairs.size(); ++p) {
    const Factors& f = factors[spacingOf[p]];
    pairs[p].vertical = f.vertical;
    pairs[p].lateral0 = f.lateral0;
    pairs[p].lateral90 = f.lateral90;
  }
}

}  // namespace trema
