#include "impedance/single_pile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "impedance/footing_impedance.h"
#include "model/constants.h"
#include "numerics/complex_quotient.h"
#include "numerics/side_soil_reactions.h"

namespace trema {

namespace {

constexpr double kIncompressibleQ = SingleConstant(0.998f);

constexpr std::size_t Index(int i) { return static_cast<std::size_t>(i); }

// Band entry (row, row + d).
Complex& BandAt(BandMatrix& a, int row, int d) { return a[Index(d * kBandRows + row)]; }
Complex& RhsAt(BandRightHandSides& b, int row, int k) { return b[Index(k * kBandRows + row)]; }

// Adds `value` to the symmetric entry (p, q) of the band, p <= q stored.
void AddToBand(BandMatrix& a, int p, int q, Complex value) {
  if (p > q) std::swap(p, q);
  BandAt(a, p, q - p) += value;
}

HeadImpedance Constants(Complex impedance, double omega) {
  return HeadImpedance{impedance.real(), impedance.imag() / omega};
}

}  // namespace

bool BandSolve(int nrhs, int n, int m, BandMatrix& a, BandRightHandSides& b) {
  if (n < 1 || n > kBandRows || m < 1 || m > kBandDiagonals || nrhs < 1 || nrhs > kBandLoadCases) {
    return false;
  }
  // Forward elimination: each pivot row is normalised, then its multiples are
  // taken from the rows below within the band; the lower band is the mirror
  // of the upper one (complex symmetric, no conjugation).
  for (int r = 0; r + 1 < n; ++r) {
    const Complex pivot = BandAt(a, r, 0);
    const ComplexDivisor byPivot(pivot);
    for (int k = 0; k < nrhs; ++k) RhsAt(b, r, k) = byPivot.Divide(RhsAt(b, r, k));
    const int last = std::min(r + m - 1, n - 1);
    for (int d = 1; r + d <= last; ++d) BandAt(a, r, d) = byPivot.Divide(BandAt(a, r, d));
    for (int s = r + 1; s <= last; ++s) {
      const Complex factor = pivot * BandAt(a, r, s - r);
      for (int t = s; t <= last; ++t) BandAt(a, s, t - s) -= factor * BandAt(a, r, t - r);
      for (int k = 0; k < nrhs; ++k) RhsAt(b, s, k) -= factor * RhsAt(b, r, k);
    }
  }
  const ComplexDivisor byLastPivot(BandAt(a, n - 1, 0));
  for (int k = 0; k < nrhs; ++k) RhsAt(b, n - 1, k) = byLastPivot.Divide(RhsAt(b, n - 1, k));
  // Back substitution with the normalised rows.
  for (int r = n - 2; r >= 0; --r) {
    const int last = std::min(r + m - 1, n - 1);
    for (int k = 0; k < nrhs; ++k) {
      Complex sum = RhsAt(b, r, k);
      for (int t = r + 1; t <= last; ++t) sum -= BandAt(a, r, t - r) * RhsAt(b, t, k);
      RhsAt(b, r, k) = sum;
    }
  }
  return true;
}

void StratumCutoffs(const FoundationModel& foundation, SoilProfile& soil) {
  soil.cutoffHorizontal = 0.0;
  soil.cutoffVertical = 0.0;
  if (foundation.endBearing == kFlagClear) return;

  const int layers = std::clamp(NearestInt(soil.layerCount), 0, kMaxLayers);
  const int sideLayers = std::clamp(NearestInt(soil.sideLayerCount), 0, kMaxSideLayers);
  double thickness = 0.0;
  double poissonSum = 0.0;
  double velocitySum = 0.0;
  for (int i = 0; i < layers; ++i) {
    const double h = soil.layerThickness[Index(i)];
    thickness += h;
    poissonSum += h * soil.layerPoisson[Index(i)];
    velocitySum += h * soil.layerVs[Index(i)];
  }
  for (int i = 0; i < sideLayers; ++i) {
    const double h = soil.sideThickness[Index(i)];
    thickness += h;
    poissonSum += h * soil.sidePoisson[Index(i)];
    velocitySum += h * soil.sideVs[Index(i)];
  }
  // A profile without thickness has no resonance to speak of.
  if (!(thickness > 0.0)) return;
  const double meanVs = velocitySum / thickness;
  const double meanPoisson = poissonSum / thickness;
  if (meanVs >= soil.belowVs) return;

  soil.cutoffHorizontal = meanVs * kPiSingle / (2.0 * thickness);
  const double q = meanPoisson < 0.5 ? 2.0 * meanPoisson : kIncompressibleQ;
  soil.cutoffVertical = std::sqrt((2.0 - q) / (1.0 - q)) * soil.cutoffHorizontal;
}

namespace detail {

RodStiffness RodSegmentStiffness(Complex modulus, Complex lambdaSquared, double h) {
  const Complex lambda = std::sqrt(lambdaSquared);
  const Complex phi = lambda * h;
  const Complex sinPhi = std::sin(phi);
  const ComplexDivisor byLength(h * sinPhi);
  RodStiffness k;
  k.diagonal = byLength.Divide(modulus * phi * std::cos(phi));
  k.offDiagonal = byLength.Divide(-modulus * phi);
  return k;
}

Complex BeamStiffness::At(int i, int j) const {
  if (i > j) std::swap(i, j);
  switch (4 * i + j) {
    case 0: return k11;   // (1,1)
    case 1: return k12;   // (1,2)
    case 2: return k13;   // (1,3)
    case 3: return -k23;  // (1,4)
    case 5: return k22;   // (2,2)
    case 6: return k23;   // (2,3)
    case 7: return k24;   // (2,4)
    case 10: return k11;  // (3,3)
    case 11: return -k12; // (3,4)
    case 15: return k22;  // (4,4)
    default: return Complex(0.0, 0.0);
  }
}

BeamStiffness BeamColumnStiffness(Complex a, Complex b, Complex ei, double kappa, double p, double h) {
  const Complex phiShear = 1.0 + kappa * (p - b);
  const double h2 = h * h;
  const ComplexDivisor byEi(ei);
  const Complex bigB = h2 * (kappa * a + byEi.Divide(p * (1.0 + kappa * p) + b));
  const Complex q = byEi.Divide(4.0 * h2 * h2 * phiShear * a);
  const Complex delta = std::sqrt(bigB * bigB + q);

  const Complex mu1 = std::sqrt((bigB + delta) / 2.0);
  const Complex mu2 = std::sqrt((delta - bigB) / 2.0);
  const Complex shearTerm = Quotient(kappa * ei, phiShear * h2);
  const double axial = 1.0 + kappa * p;
  const Complex alpha1 = mu1 * (1.0 - shearTerm * mu2 * mu2) / axial;
  const Complex alpha2 = mu2 * (1.0 + shearTerm * mu1 * mu1) / axial;

  const Complex c1 = std::cos(mu1);
  const Complex s1 = std::sin(mu1);
  const Complex c2 = std::cosh(mu2);
  const Complex s2 = std::sinh(mu2);
  const Complex pi = Quotient(mu1 * mu2, phiShear);
  const Complex sigma = mu1 * mu1 + mu2 * mu2;
  const Complex cc = c1 * c2 - 1.0;
  const Complex den = (alpha1 * alpha1 - alpha2 * alpha2) * s1 * s2 + 2.0 * pi * cc;
  const Complex f = Quotient(ei, h * den);

  BeamStiffness k;
  k.k11 = -f * sigma * pi * (alpha2 * s2 * c1 + alpha1 * s1 * c2) / h2;
  k.k13 = f * sigma * pi * (alpha1 * s1 + alpha2 * s2) / h2;
  k.k12 = f * pi * ((alpha2 * mu1 + alpha1 * mu2) * s1 * s2 + (alpha2 * mu2 - alpha1 * mu1) * cc) / h;
  k.k23 = f * sigma * pi * (c1 - c2) / h;
  k.k22 = f * sigma * (alpha1 * s2 * c1 - alpha2 * c2 * s1);
  k.k24 = f * sigma * (alpha2 * s1 - alpha1 * s2);
  return k;
}

}  // namespace detail

namespace {

// Dynamic stiffness of every segment: the rod of the axial motion, the shaft
// of the twist and the beam-column of the lateral motion.
struct SegmentStiffnesses {
  std::array<detail::RodStiffness, kMaxLayers> axial{};
  std::array<detail::RodStiffness, kMaxLayers> torsion{};
  std::array<detail::BeamStiffness, kMaxLayers> lateral{};
};

// The segments of the pile (or, in the soil-column mode, of the soil under
// the footing below the adjacent layers), each on the side reactions of its
// layer at omega.
SegmentStiffnesses AssembleSegments(int pileSoilMode, int adjacentLayerCount, int n, const FoundationModel& body,
                                    double g, const SoilProfile& soil, const LayerArray<double>& radius,
                                    const LayerArray<double>& inertia, double omega) {
  const double omega2 = omega * omega;
  const double pileShearModulus = body.youngsModulus / (2.0 + 2.0 * body.poissonRatio);
  int belowH = omega <= soil.cutoffHorizontal ? 1 : 0;
  const int belowV = omega <= soil.cutoffVertical ? 1 : 0;

  SegmentStiffnesses segments;
  for (int i = 0; i < n; ++i) {
    const std::size_t s = Index(i);
    const double r = radius[s];
    const double h = soil.layerThickness[s];
    const double vs = soil.layerVs[s];
    const double layerModulus = vs * vs * soil.layerUnitWeight[s] / g;
    const double a0 = layerModulus > 0.0 ? omega * r / vs : 0.0;
    // belowH is consumed by the first layer that has stiffness.
    const SideReactions react =
        SideSoilReactions(a0, soil.layerPoisson[s], soil.layerDamping[s], soil.weakModulusRatio[s],
                          soil.weakDamping[s], soil.weakThickness[s], r, r, r, r, belowH, belowV);

    const double area = body.pileArea[s];
    const double polar = body.pileTorsionConst[s];
    const double secondMoment = inertia[s];
    double mass = 0.0;
    double polarMass = 0.0;
    double ea = 0.0;
    double ei = 0.0;
    double gj = 0.0;
    double kappa = 0.0;
    double eta = 0.0;
    if (pileSoilMode < 0 && i + 1 > adjacentLayerCount) {
      // A column of soil under the footing, with its own stiffness and damping factors.
      const double gamma = soil.layerUnitWeight[s];
      mass = area * gamma / g;
      polarMass = polar * gamma / g;
      const double columnModulus = soil.columnModulusFactor[s] * layerModulus;
      eta = single(soil.columnDampingFactor[s] * soil.layerDamping[s]);
      kappa = body.rigidityCoefficient / (columnModulus * area * (1.0 + eta * eta));
      const double youngs = 2.0 * (1.0 + soil.layerPoisson[s]) * columnModulus;
      ea = youngs * area;
      ei = youngs * secondMoment;
      gj = columnModulus * polar;
    } else {
      mass = area * body.unitWeight / g;
      polarMass = polar * body.unitWeight / g;
      ea = body.youngsModulus * area;
      ei = body.youngsModulus * secondMoment;
      gj = pileShearModulus * polar;
      kappa = body.rigidityCoefficient / (pileShearModulus * area);
      eta = single(body.materialDamping);
    }
    const Complex loss(1.0, eta);
    const Complex eaC = ea * loss;
    const Complex eiC = ei * loss;
    const Complex gjC = gj * loss;

    segments.axial[s] = detail::RodSegmentStiffness(eaC, Quotient(mass * omega2 - layerModulus * react.sw, eaC), h);
    segments.torsion[s] = detail::RodSegmentStiffness(
        gjC, Quotient(polarMass * omega2 - layerModulus * r * r * react.torsion, gjC), h);
    const Complex a = mass * omega2 - layerModulus * react.su;
    const Complex b = mass * omega2 * secondMoment / area - layerModulus * r * r * react.rockingA;
    segments.lateral[s] = detail::BeamColumnStiffness(a, b, eiC, kappa, body.staticLoad, h);
  }
  return segments;
}

// Springs of the soil below the tip on the last node of each chain.
struct TipSprings {
  Complex vertical;
  Complex torsion;
  Complex horizontal;
  Complex rocking;
};

// The soil below the tip: a rigid disc of the tip radius on the half-space,
// with only material damping below the cut-off frequencies.
TipSprings TipImpedance(double tipRadius, double g, const SoilProfile& soil, double omega) {
  const double belowModulus = soil.belowVs * soil.belowVs * soil.belowUnitWeight / g;
  const double a0Tip = tipRadius * omega / soil.belowVs;
  const DiscFunctions disc = DiscImpedance(a0Tip, soil.belowPoisson, soil.belowDamping, tipRadius,
                                           tipRadius, tipRadius, tipRadius);
  Complex tipHorizontal = disc.horizontal;
  Complex tipVertical = disc.vertical;
  if (omega <= soil.cutoffVertical) {
    // Below the cut-offs only material damping: Db times the static functions.
    if (omega <= soil.cutoffHorizontal) {
      const double staticHorizontal = single(8.0 / (2.0 - soil.belowPoisson));
      tipHorizontal = single(Complex(tipHorizontal.real(), soil.belowDamping * staticHorizontal));
    }
    const double staticVertical = single(4.0 / (1.0 - soil.belowPoisson));
    tipVertical = single(Complex(tipVertical.real(), soil.belowDamping * staticVertical));
  }
  const double tipRadius3 = tipRadius * tipRadius * tipRadius;
  TipSprings tip;
  tip.vertical = belowModulus * tipRadius * tipVertical;
  tip.torsion = belowModulus * tipRadius3 * disc.torsion;
  tip.horizontal = belowModulus * tipRadius * tipHorizontal;
  tip.rocking = belowModulus * tipRadius3 * disc.rockingX;
  return tip;
}

// Head impedance of an axial or torsional chain of n rod segments on the tip
// spring: nodes 2..n+1 free, unit motion of the head.
Complex RodChainHead(const std::array<detail::RodStiffness, kMaxLayers>& k, int n, Complex tip) {
  Complex u2;
  if (n == 1) {
    u2 = -(k[0].offDiagonal / (k[0].diagonal + tip));
  } else {
    BandMatrix band{};
    BandRightHandSides rhs{};
    for (int j = 0; j < n; ++j) {
      // Row j is node j+2: the bottom of segment j+1 and the top of segment j+2.
      Complex diagonal = k[Index(j)].diagonal;
      if (j + 1 < n) {
        diagonal += k[Index(j + 1)].diagonal;
        BandAt(band, j, 1) = k[Index(j + 1)].offDiagonal;
      }
      BandAt(band, j, 0) = diagonal;
    }
    BandAt(band, n - 1, 0) += tip;
    RhsAt(rhs, 0, 0) = k[0].offDiagonal;
    BandSolve(1, n, 2, band, rhs);
    u2 = -RhsAt(rhs, 0, 0);
  }
  return k[0].diagonal + k[0].offDiagonal * u2;
}

// Head impedances of the lateral chain.
struct LateralHead {
  Complex horizontal;  // shear for unit displacement, rotation held
  Complex coupling;    // moment for that same motion
  Complex rocking;     // moment for unit rotation, displacement held
};

// The lateral chain of n beam-column segments on the tip springs: (w, psi) of
// nodes 2..n+1 free, two load cases at the head (unit shift, unit turn).
LateralHead LateralChainHead(const std::array<detail::BeamStiffness, kMaxLayers>& lateral, int n,
                             Complex tipHorizontal, Complex tipRocking) {
  BandMatrix band{};
  BandRightHandSides rhs{};
  for (int i = 0; i < n; ++i) {
    // Segment i+1 joins node i+1 (degrees of freedom 2(i-1), 2(i-1)+1) to
    // node i+2 (2i, 2i+1); the head node (i = 0) is prescribed.
    const detail::BeamStiffness& k = lateral[Index(i)];
    for (int p = 0; p < 4; ++p) {
      const int gp = 2 * (i - 1) + p;
      if (gp < 0) continue;
      for (int q = p; q < 4; ++q) {
        const int gq = 2 * (i - 1) + q;
        AddToBand(band, gp, gq, k.At(p, q));
      }
    }
  }
  const int order = 2 * n;
  BandAt(band, order - 2, 0) += tipHorizontal;
  BandAt(band, order - 1, 0) += tipRocking;
  const detail::BeamStiffness& head = lateral[0];
  RhsAt(rhs, 0, 0) = head.At(2, 0);
  RhsAt(rhs, 1, 0) = head.At(3, 0);
  RhsAt(rhs, 0, 1) = head.At(2, 1);
  RhsAt(rhs, 1, 1) = head.At(3, 1);
  BandSolve(2, order, 4, band, rhs);
  const Complex w2Shift = -RhsAt(rhs, 0, 0);
  const Complex psi2Shift = -RhsAt(rhs, 1, 0);
  const Complex w2Turn = -RhsAt(rhs, 0, 1);
  const Complex psi2Turn = -RhsAt(rhs, 1, 1);

  LateralHead out;
  out.horizontal = head.At(0, 0) + head.At(0, 2) * w2Shift + head.At(0, 3) * psi2Shift;
  out.coupling = head.At(1, 0) + head.At(1, 2) * w2Shift + head.At(1, 3) * psi2Shift;
  out.rocking = head.At(1, 1) + head.At(1, 2) * w2Turn + head.At(1, 3) * psi2Turn;
  return out;
}

}  // namespace

SinglePileResult SinglePileImpedance(int pileSoilMode, int adjacentLayerCount, int segmentCount,
                                     const FoundationModel& body, double gravity,
                                     const SoilProfile& soil, const LayerArray<double>& radius,
                                     const LayerArray<double>& inertia, double omega) {
  const int n = segmentCount;
  if (n < 1 || n > kMaxLayers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const HeadImpedance none{nan, nan};
    return SinglePileResult{none, none, none, none, none, none};
  }
  const SegmentStiffnesses segments =
      AssembleSegments(pileSoilMode, adjacentLayerCount, n, body, gravity, soil, radius, inertia, omega);
  const TipSprings tip = TipImpedance(radius[Index(n - 1)], gravity, soil, omega);

  SinglePileResult result;
  result.vertical = Constants(RodChainHead(segments.axial, n, tip.vertical), omega);
  result.torsional = Constants(RodChainHead(segments.torsion, n, tip.torsion), omega);
  const LateralHead lateral = LateralChainHead(segments.lateral, n, tip.horizontal, tip.rocking);
  const Complex pinned = lateral.horizontal - lateral.coupling * lateral.coupling / lateral.rocking;
  result.horizontal = Constants(lateral.horizontal, omega);
  result.coupling = Constants(lateral.coupling, omega);
  result.rocking = Constants(lateral.rocking, omega);
  result.pinnedHorizontal = Constants(pinned, omega);
  return result;
}

}  // namespace trema
