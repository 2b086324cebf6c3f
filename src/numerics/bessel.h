// Modified Bessel functions of complex argument, with fixed term counts and
// single-precision constants. Arguments lie in the closed right half-plane.
#ifndef TREMA_NUMERICS_BESSEL_H_
#define TREMA_NUMERICS_BESSEL_H_

#include "model/numbers.h"

namespace trema {

// K0(z), K1(z): 50-term power series for |z| <= 9, asymptotic expansion above.
// z must not be zero (the logarithm and 1/z would give infinities), and its
// real part should not be negative: the phase rule (+pi/2 on the whole
// imaginary axis) gives values off the principal branch there. Near |z| = 9
// the float logarithm limits the series to a few digits; that is intended.
// For real parts beyond some 700 the values underflow to zero.
Complex BesselK0(Complex z);
Complex BesselK1(Complex z);
// K0(z) and K1(z) together: the series terms, logarithm and phase, or the
// powers of 1/(8z) and the decaying factor, are formed once for both. Each
// value is exactly (to the bit) that of BesselK0 and BesselK1 alone.
struct BesselKPair {
  Complex k0;
  Complex k1;
};
BesselKPair BesselK01(Complex z);
// e^z K0(z) and e^z K1(z), the same expansions without the decaying factor:
// finite where K0 and K1 underflow (real part of z beyond some 700). For
// ratios of K values that would otherwise give 0/0.
Complex BesselK0Scaled(Complex z);
Complex BesselK1Scaled(Complex z);
// Both scaled values, exactly those of BesselK0Scaled and BesselK1Scaled.
BesselKPair BesselK01Scaled(Complex z);
// I0(z), I1(z): exactly 20 terms of the power series (accurate to ~1e-14
// for |z| <= 9, the truncated sums beyond). Any finite z.
Complex BesselI0Series(Complex z);
Complex BesselI1Series(Complex z);

}  // namespace trema

#endif  // TREMA_NUMERICS_BESSEL_H_
