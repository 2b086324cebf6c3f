// Plane-strain reactions of one soil layer on a rigid circular section moving
// with unit amplitude, with the low-frequency rules and the weakened zone.
#ifndef TREMA_NUMERICS_SIDE_SOIL_REACTIONS_H_
#define TREMA_NUMERICS_SIDE_SOIL_REACTIONS_H_

#include "model/numbers.h"

namespace trema {

// Dimensionless complex reactions (multiply by G, G*r^2 as the domain
// requires): horizontal Su, vertical Sw, rocking with radius ra and rb, torsion.
struct SideReactions {
  Complex su;
  Complex sw;
  Complex rockingA;
  Complex rockingB;
  Complex torsion;
};

// a0 = omega*r0/Vs of the layer (0 for a layer without stiffness gives zeros);
// nu, d: Poisson's ratio and loss factor of the layer; s, dm, t: modulus
// ratio, loss factor and thickness of the weakened zone (t = 0 none); r0 the
// translation radius; ra, rb, rc the rocking and torsion radii. belowH (in and
// out) and belowV ask for material damping only below the cut-off frequencies:
// a positive belowH is consumed (set to -1); a negative one is reset to 0.
//
// Must not receive: r0 <= 0 with a0 > 0, a negative t (a thickness), radii
// ra, rb, rc <= 0 without zone, or non-finite values. Handled instead of
// failing: a zone whose complex modulus equals the layer's (s = 1 with
// dm = d) or a zone without stiffness (s <= 0) gives the reactions of the
// layer alone (as t = 0); nu >= 0.5 with a zone gives the layer's own
// horizontal reaction (the ring needs a compressible soil) and the zone's
// antiplane ones. Pure apart from belowH: safe to call from several threads.
// Each thread keeps the ring's stiffness at the floor frequency and the
// weakened zone's recurrence tables for the zones seen lately, reused only
// for inputs equal to the bit, so the results never depend on earlier calls.
SideReactions SideSoilReactions(double a0, double nu, double d, double s, double dm, double t,
                                double r0, double ra, double rb, double rc, int& belowH, int belowV);

}  // namespace trema

#endif  // TREMA_NUMERICS_SIDE_SOIL_REACTIONS_H_
