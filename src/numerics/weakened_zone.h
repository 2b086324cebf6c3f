// Reactions of a weakened ring of soil r0 <= r <= r1 about a rigid circular
// section: the homogeneous ring held at r1 for horizontal motion, and the
// parabolically softened zone matched to the outgoing layer solution for
// vertical motion, rocking and torsion.
#ifndef TREMA_NUMERICS_WEAKENED_ZONE_H_
#define TREMA_NUMERICS_WEAKENED_ZONE_H_

#include "model/numbers.h"
#include "numerics/bessel.h"

namespace trema {

// The layer and its weakened zone as the reactions see them. The loss factors
// are the float-narrowed values of the layer (ds) and of the zone (dms).
struct WeakenedZone {
  double nu;   // Poisson's ratio of layer and zone
  double ds;   // loss factor of the layer, narrowed to float
  double s;    // shear modulus of the zone at r0 over that of the layer
  double dms;  // loss factor of the zone, narrowed to float
  double r0;   // radius of the section
  double r1;   // outer radius of the zone, r0 + thickness
};

// Modified-Bessel argument of the layer at dimensionless frequency b:
// i b / sqrt(1 + i ds).
Complex LayerArgument(double b, double ds);

// Complex modulus of the zone at r0 over that of the layer:
// s (1 + i dms) / (1 + i ds).
Complex ZoneModulusRatio(double s, double ds, double dms);

// Horizontal stiffness of the homogeneous ring (modulus s G, loss factor dms)
// between the section and a fixed outer boundary r1, in the dimensionless
// form of the horizontal layer reaction; b is the frequency at which the
// layer's horizontal reaction was evaluated. Needs nu < 0.5, s > 0,
// r1 > r0 > 0 and b > 0; a singular ring system is solved with its
// right-hand side left in place (A = B = 1, C = E = 0).
Complex RingHorizontalStiffness(const WeakenedZone& zone, double b);

// Shape of the parabolic zone at frequency b (referred to r1): zeta = sqrt(1 - mu)
// is xi at r0, alpha = zeta/(R - 1), beta = alpha R with R = r1/r0,
// kappa = x(b) r0/r1 the layer argument at r0 and lambda = (kappa/alpha)^2.
struct ParabolicZoneShape {
  Complex zeta;
  Complex alpha;
  Complex beta;
  Complex kappa;
  Complex lambda;
};
ParabolicZoneShape ParabolicZoneShapeAt(const WeakenedZone& zone, double b);

// What the three antiplane modes share at one frequency b: the shape, the
// layer argument at r1, x1 = (r1/r0) kappa, and K0, K1 there.
struct ParabolicZoneFrame {
  ParabolicZoneShape shape;
  Complex x1;
  BesselKPair k;
};
ParabolicZoneFrame ParabolicZoneFrameAt(const WeakenedZone& zone, double b);

enum class ZoneMode { kVertical, kRocking, kTorsion };

// Vertical, rocking or torsional reaction of the section surrounded by the
// parabolic zone, whose modulus goes from the zone's value at r0 to the
// layer's at r1 with zero slope there. b is the frequency referred to r1
// (the floored one for the vertical mode). Needs r1 > r0 > 0, b > 0 and a
// zone modulus different from the layer's (ZoneModulusRatio != 1), which
// the caller handles as the layer without zone.
Complex ParabolicZoneReaction(const WeakenedZone& zone, ZoneMode mode, double b);
// Rocking and torsional reactions, and the vertical one with `withVertical`
// (0 without), at the frequency of `frame`, computed together: each exactly
// (to the bit) the value ParabolicZoneReaction gives for its mode there.
struct ParabolicZoneReactions {
  Complex vertical;
  Complex rocking;
  Complex torsion;
};
ParabolicZoneReactions ParabolicZoneReactionsAt(const WeakenedZone& zone, const ParabolicZoneFrame& frame,
                                                bool withVertical);

}  // namespace trema

#endif  // TREMA_NUMERICS_WEAKENED_ZONE_H_
