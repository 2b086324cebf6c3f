// Closed-form impedances of rigid footings: the disc on a viscoelastic
// half-space and the footing on or embedded in a stratum over a rigid base.
#ifndef TREMA_IMPEDANCE_FOOTING_IMPEDANCE_H_
#define TREMA_IMPEDANCE_FOOTING_IMPEDANCE_H_

#include <array>

#include "model/numbers.h"

namespace trema {

// Dimensionless disc functions: H and V (times G*R0), Rx (times G*R1^3),
// Ry (times G*R2^3), T (times G*R3^3). Each part is single-narrowed.
struct DiscFunctions {
  Complex horizontal;
  Complex vertical;
  Complex rockingX;
  Complex rockingY;
  Complex torsion;
};

// a0 = omega*R0/Vs; nu, d: Poisson's ratio and material damping of the soil.
DiscFunctions DiscImpedance(double a0, double nu, double d, double r0, double r1, double r2, double r3);

// Dimensional impedances of a stratum footing.
struct StratumImpedances {
  Complex horizontal;   // (x,x) and (y,y)
  Complex vertical;     // (z,z)
  Complex couplingYRx;  // (y, rot x) and (rot x, y)
  Complex couplingXRy;  // (x, rot y) and (rot y, x)
  Complex rockingX;     // (rot x, rot x)
  Complex rockingY;     // (rot y, rot y)
  Complex torsion;      // (rot z, rot z)
};

// Frequency factors of the stratum footing: damping ratios (horizontal,
// torsional, vertical, rocking about x and y) and stiffness factors (rocking
// about x and y, torsion).
struct StratumFactors {
  double ch, ct, cv, cx, cy;
  double kx, ky, kt;
};

// ws, wp: frequency over the stratum's fundamental shear and compression
// frequencies; ax, ay, at: omega*R/Vs of the rocking and torsion radii;
// nu, d: Poisson's ratio and material damping of the stratum.
StratumFactors StratumFrequencyFactors(double ws, double wp, double ax, double ay, double at, double nu, double d);

// omega in rad/s; e embedment, h stratum depth; nu, d, gamma, vs the stratum
// soil; g gravity; radii: horizontal, vertical, rocking x, rocking y, torsion.
StratumImpedances StratumFootingImpedance(double omega, double e, double h, double nu, double d,
                                          double gamma, double vs, double g,
                                          const std::array<double, 5>& radii);

}  // namespace trema

#endif  // TREMA_IMPEDANCE_FOOTING_IMPEDANCE_H_
