// The circle constant in every precision the arithmetic prescribes, and the
// unit conversions, named once. The single-precision members are the nearest
// float of the decimal constant, widened to double; every product below is
// exact, so each constant equals what the formulas that use it always used.
#ifndef TREMA_MODEL_CONSTANTS_H_
#define TREMA_MODEL_CONSTANTS_H_

#include "model/numbers.h"

namespace trema {

// pi rounded to float (3.1415927 written in single precision).
inline constexpr double kPiSingle = SingleConstant(3.1415927f);
// 2 pi from the float pi (the doubling is exact).
inline constexpr double kTwoPiSingle = 2.0 * kPiSingle;
// pi/2 rounded to float.
inline constexpr double kHalfPiSingle = SingleConstant(1.5707964f);
// The float pi divided by 64 (exact): the second moment of a circle is pi d^4 / 64.
inline constexpr double kPiOver64Single = kPiSingle / 64.0;
// The two-digit pi (3.14 as a float) with which the report prints frequencies
// in Hz once a MATR record switches the frequency grid.
inline constexpr double kPiPrinted = SingleConstant(3.14f);
// 2 pi in double precision: rad/s to Hz for the structured outputs, which are
// free of the report's single-precision conventions.
inline constexpr double kTwoPi = 6.283185307179586;
// Radians per second to Hz with the two-digit pi, as the report prints the
// frequency of each step: 1 / (2 x 3.14 single), rounded once to double.
inline constexpr double kHzPerRadian = 0.15923566346990894;
// Degrees to radians: pi/180 rounded to float.
inline constexpr double kDegreeSingle = SingleConstant(0.017453293f);

static_assert(kPiSingle == 3.1415927410125732);
static_assert(kTwoPiSingle == 6.2831854820251465);
static_assert(kHalfPiSingle == 1.5707963705062866);
static_assert(kPiOver64Single == 0.04908738657832146);
static_assert(kHzPerRadian == 1.0 / (2.0 * kPiPrinted));

}  // namespace trema

#endif  // TREMA_MODEL_CONSTANTS_H_
