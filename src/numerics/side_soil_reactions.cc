// Plane-strain reactions of one soil layer on a rigid circular section.
//
// Horizontal and vertical reactions are floored at low frequency, where the
// plane-strain model has no meaningful radiation: the horizontal one is taken
// at a0 = 0.3 and its damping blended down to material damping, the vertical
// one at 0.05 with its damping scaled down linearly (below a0 = 0.1 ramped
// from material damping to the scaled value at 0.1). Below the cut-off
// frequencies of the soil profile only material damping is kept.
#include "numerics/side_soil_reactions.h"

#include <algorithm>
#include <cmath>

#include "model/constants.h"
#include "numerics/bessel.h"
#include "numerics/recent_values.h"
#include "numerics/weakened_zone.h"

namespace trema {
namespace {


constexpr double kHorizontalFloor = SingleConstant(0.3f);    // 0.3 rounded to float
constexpr double kVerticalBlendEnd = SingleConstant(0.1f);   // 0.1 rounded to float
constexpr double kVerticalFloor = SingleConstant(0.05f);     // 0.05 rounded to float
constexpr double kInverseHorizontalFloor = 1.0 / kHorizontalFloor;
constexpr double kInverseVerticalBlendEnd = 1.0 / kVerticalBlendEnd;
static_assert(kInverseHorizontalFloor == 3.3333332008785725);
static_assert(kInverseVerticalBlendEnd == 9.99999985098839);

bool IsFinite(Complex z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

// The ring's horizontal stiffness at the floor frequency (a0 = 0.3) is the
// same at every frequency below the floor, for every layer with the same
// zone, and each is a whole solution (four K and I pairs and a 4 x 4
// system): kept for the zones and frequencies seen lately, by the exact bits
// of their inputs, so a value kept is the value computed. Computed again it
// costs 15 % of the instructions of the run of a pile in a weakened zone
// (bench/README.md). Per thread, so that the reactions stay safe to compute
// on several threads.
thread_local RecentValues<7, Complex> recentRing;

// The zone and a frequency as the key of a recent value.
RecentValues<7, Complex>::Key ZoneKey(const WeakenedZone& zone, double b) {
  return {zone.nu, zone.ds, zone.s, zone.dms, zone.r0, zone.r1, b};
}

// K0 and K1 at one argument; scaled by e^z when the plain values underflow
// (the reactions are ratios in which the factor cancels).
BesselKPair BesselK(Complex z, bool scaled) { return scaled ? BesselK01Scaled(z) : BesselK01(z); }

// Horizontal reaction of the layer at frequency b: coupled dilatational and
// shear waves, or shear waves alone for incompressible soil.
Complex HorizontalLayerReaction(double b, double nu, double ds, bool scaled) {
  const Complex x = LayerArgument(b, ds);
  if (nu < 0.5) {
    const double eta = 1.0 / std::sqrt((2.0 - 2.0 * nu) / (1.0 - 2.0 * nu));
    const Complex q = eta * x;
    const BesselKPair kx = BesselK(x, scaled);
    const BesselKPair kq = BesselK(q, scaled);
    const Complex numerator = 4.0 * kq.k1 * kx.k1 + x * kq.k1 * kx.k0 + q * kq.k0 * kx.k1;
    const Complex denominator = q * kq.k0 * kx.k1 + x * kq.k1 * kx.k0 + q * x * kq.k0 * kx.k0;
    return -kPiSingle * b * b * numerator / denominator;
  }
  const BesselKPair kx = BesselK(x, scaled);
  return -kPiSingle * b * b * (4.0 * kx.k1 + x * kx.k0) / (x * kx.k0);
}

Complex HorizontalLayerReaction(double b, double nu, double ds) {
  const Complex f = HorizontalLayerReaction(b, nu, ds, false);
  return IsFinite(f) ? f : HorizontalLayerReaction(b, nu, ds, true);
}

// Vertical reaction of the layer at frequency b.
Complex VerticalLayerReaction(double b, double ds) {
  const Complex x = LayerArgument(b, ds);
  const Complex factor = kTwoPiSingle * Complex(1.0, ds) * x;
  BesselKPair k = BesselK(x, false);
  Complex reaction = factor * k.k1 / k.k0;
  if (!IsFinite(reaction)) {
    k = BesselK(x, true);
    reaction = factor * k.k1 / k.k0;
  }
  return reaction;
}

// x K0(x) / K1(x) for the rocking and torsional reactions of the layer.
Complex AntiplaneRatio(double b, double ds) {
  const Complex x = LayerArgument(b, ds);
  BesselKPair k = BesselK(x, false);
  Complex ratio = x * k.k0 / k.k1;
  if (!IsFinite(ratio)) {
    k = BesselK(x, true);
    ratio = x * k.k0 / k.k1;
  }
  return ratio;
}

}  // namespace

SideReactions SideSoilReactions(double a0, double nu, double d, double s, double dm, double t,
                                double r0, double ra, double rb, double rc, int& belowH, int belowV) {
  SideReactions out{};
  if (a0 <= 0.0) return out;
  if (belowH < 0) belowH = 0;

  const double ds = single(d);
  const double dms = single(dm);
  // A zone without stiffness, or one whose modulus equals the layer's, has no
  // solution of its own: the layer alone answers (its limit as the zone
  // vanishes).
  if (t != 0.0 && (s <= 0.0 || ZoneModulusRatio(s, ds, dms) == Complex(1.0, 0.0))) t = 0.0;
  const double r1 = t + r0;
  const double a01 = r1 * a0 / r0;
  const WeakenedZone zone{nu, ds, s, dms, r0, r1};

  // Horizontal. The ring needs a compressible soil; for nu >= 0.5 the layer
  // alone is taken, at the section's own radius.
  {
    const bool ring = t != 0.0 && nu < 0.5;
    const double aH = ring ? a01 : (0.0 + r0) * a0 / r0;
    const double bH = std::max(kHorizontalFloor, aH);
    double bLast = bH;
    Complex su;
    if (belowH > 0) {
      const double stiffness = HorizontalLayerReaction(bH, nu, ds).real();
      const Complex f3 = HorizontalLayerReaction(kHorizontalFloor, nu, ds);
      su = Complex(single(stiffness), single(d * f3.real()));
      bLast = kHorizontalFloor;
      belowH = -1;
    } else if (aH < kHorizontalFloor) {
      const Complex f3 = HorizontalLayerReaction(kHorizontalFloor, nu, ds);
      const double rho = aH / kHorizontalFloor;
      su = Complex(single(f3.real()), single(f3.imag() * rho + d * f3.real() * (1.0 - rho)));
    } else {
      su = HorizontalLayerReaction(aH, nu, ds);
    }
    if (ring) {
      const Complex sRing =
          recentRing.Get(ZoneKey(zone, bLast), [&zone, bLast] { return RingHorizontalStiffness(zone, bLast); });
      su = su / (1.0 + su / sRing);
    }
    out.su = su;
  }

  // The zone's reactions at a01: rocking and torsion, and the vertical one
  // unless its frequency is floored (a positive zone only).
  ParabolicZoneReactions zoneReactions{};
  const bool zoneVerticalAtA01 = t > 0.0 && std::max(kVerticalFloor, a01) == a01;
  if (t != 0.0) {
    zoneReactions =
        ParabolicZoneReactionsAt(zone, ParabolicZoneFrameAt(zone, a01), zoneVerticalAtA01);
  }

  // Vertical.
  {
    const double bV = std::max(kVerticalFloor, a01);
    Complex sw;
    if (t > 0.0) {
      sw = zoneVerticalAtA01 ? zoneReactions.vertical : ParabolicZoneReaction(zone, ZoneMode::kVertical, bV);
      if (a0 < kHorizontalFloor) sw = Complex(single(sw.real()), single(sw.imag() * a0 * kInverseHorizontalFloor));
    } else {
      sw = VerticalLayerReaction(bV, ds);
      if (a0 < kHorizontalFloor) sw = Complex(single(sw.real()), single(sw.imag() * a0 * kInverseHorizontalFloor));
      if (belowV > 0) {
        sw = Complex(single(sw.real()), single(d * VerticalLayerReaction(kVerticalFloor, ds).real()));
      } else if (a01 < kVerticalBlendEnd) {
        const double r5 = a01 <= kVerticalFloor ? sw.real() : VerticalLayerReaction(kVerticalFloor, ds).real();
        const double sigma = a01 * kInverseVerticalBlendEnd;
        // The ramp ends at the damping the reduction above gives at its end
        // point, so the vertical damping is continuous across a0 = 0.1.
        const double blendEnd =
            VerticalLayerReaction(kVerticalBlendEnd, ds).imag() * (kVerticalBlendEnd * kInverseHorizontalFloor);
        const double damping = (blendEnd - d * r5) * sigma + d * r5;
        sw = Complex(single(sw.real()), single(damping));
      }
    }
    out.sw = sw;
  }

  // Rocking and torsion: no floor; with a zone the reactions refer to r0.
  const Complex layerModulus(1.0, ds);
  if (t != 0.0) {
    out.rockingA = zoneReactions.rocking;
    out.rockingB = out.rockingA;
    out.torsion = zoneReactions.torsion;
  } else {
    out.rockingA = kPiSingle * layerModulus * (1.0 + AntiplaneRatio(a0 * ra / r0, ds));
    out.rockingB = kPiSingle * layerModulus * (1.0 + AntiplaneRatio(a0 * rb / r0, ds));
    out.torsion = kTwoPiSingle * layerModulus * (2.0 + AntiplaneRatio(a0 * rc / r0, ds));
  }
  return out;
}

}  // namespace trema
