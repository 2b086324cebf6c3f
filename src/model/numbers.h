// Numeric conventions shared by every subsystem: complex doubles, the
// single-precision narrowing that is part of the prescribed arithmetic, and the
// nearest-integer rule for counts read from the deck.
#ifndef TREMA_MODEL_NUMBERS_H_
#define TREMA_MODEL_NUMBERS_H_

#include <cmath>
#include <complex>
#include <limits>

namespace trema {

using Complex = std::complex<double>;

// Rounds a double to the nearest single-precision value and widens it back.
// Values beyond the single range become infinities (as the hardware does)
// without undefined behaviour; NaN stays NaN.
inline double single(double x) {
  // Largest double that still rounds to FLT_MAX rather than to infinity.
  constexpr double kSingleOverflow = 3.4028235677973362e38;
  if (std::isnan(x)) return x;
  if (x >= kSingleOverflow) return std::numeric_limits<double>::infinity();
  if (x <= -kSingleOverflow) return -std::numeric_limits<double>::infinity();
  return static_cast<double>(static_cast<float>(x));
}

// Both parts of a complex value narrowed to single precision.
inline Complex single(Complex z) { return Complex(single(z.real()), single(z.imag())); }

// The nearest single-precision value of a decimal constant, as a double
// (a constant written "0.58 (single)").
constexpr double SingleConstant(float value) { return static_cast<double>(value); }

// Nearest integer of a real read from the deck: add 0.5 (or -0.5 for a
// negative value) and truncate toward zero. NaN gives 0 and values beyond the
// int range are clamped, so that no conversion is undefined.
inline int NearestInt(double x) {
  if (std::isnan(x)) return 0;
  const double shifted = x >= 0.0 ? x + 0.5 : x - 0.5;
  if (shifted >= 2147483647.0) return 2147483647;
  if (shifted <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(shifted);
}

}  // namespace trema

#endif  // TREMA_MODEL_NUMBERS_H_
