// Modified Bessel functions of complex argument, with fixed term counts and
// single-precision constants. Arguments lie in the closed right half-plane.
#ifndef TREMA_NUMERICS_BESSEL_H_
#define TREMA_NUMERICS_BESSEL_H_

#include "model/numbers.h"

namespace trema {

// K0(z), K1(z): 50-term power series for |z| <= 9, asymptotic expansion above.
// z must not be zero.
Complex BesselK0(Complex z);
Complex BesselK1(Complex z);
// I0(z), I1(z): exactly 20 terms of the power series.
Complex BesselI0Series(Complex z);
Complex BesselI1Series(Complex z);

}  // namespace trema

#endif  // TREMA_NUMERICS_BESSEL_H_
