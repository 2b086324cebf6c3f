// The discrete Fourier transform of the engine: in place, positive exponent,
// no scaling, every butterfly result rounded to single precision.
#ifndef TREMA_NUMERICS_FOURIER_TRANSFORM_H_
#define TREMA_NUMERICS_FOURIER_TRANSFORM_H_

#include "model/numbers.h"

namespace trema {

// X_k = sum_m x_m exp(+2 pi i k m / n), k, m = 0..n-1, for any n from 1 to
// 1024. Lengths outside that range leave x unchanged.
void FourierTransform(Complex* x, int n);

}  // namespace trema

#endif  // TREMA_NUMERICS_FOURIER_TRANSFORM_H_
