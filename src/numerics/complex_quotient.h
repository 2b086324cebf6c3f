// Complex division for the long recurrences of the soil reactions, inline.
//
// The runtime's complex division (Smith's method: the divisor's smaller part
// over its larger one, then two real divisions by the scaled modulus) is a
// call into the compiler's support library for every quotient. Quotient does
// the same arithmetic in place for ordinary operands, where the support
// library neither rescales nor takes its alternative orders, and hands every
// other case to that library: the result is bit for bit the one of
// std::complex division in every case. The products must be rounded before
// the sums, as the library rounds them (no fused multiply-add).
#ifndef TREMA_NUMERICS_COMPLEX_QUOTIENT_H_
#define TREMA_NUMERICS_COMPLEX_QUOTIENT_H_

#include <cfloat>
#include <cmath>

#include "model/numbers.h"

namespace trema {

namespace quotient_detail {

// The support library's thresholds: a divisor part from kBig on is halved
// first, one below kTiny scaled up; a dividend part below kLeast (with the
// others below kScaledBig) scales everything up; a ratio of the divisor's
// parts at or below kLeast takes another order of the products.
inline constexpr double kBig = DBL_MAX / 2.0;
inline constexpr double kLeast = DBL_MIN;
inline constexpr double kTiny = DBL_EPSILON;
inline constexpr double kScaledBig = kBig * kTiny;

// Whether the support library rescales for dividend parts (a, b) and the
// larger divisor part `large` (moduli); `large` lies in [kTiny, kBig).
inline bool RescalesDividend(double a, double b, double large) {
  return (a < kLeast && b < kScaledBig && large < kScaledBig) || (b < kLeast && a < kScaledBig && large < kScaledBig);
}

}  // namespace quotient_detail

// numerator / denominator, exactly as std::complex<double> division.
inline Complex Quotient(Complex numerator, Complex denominator) {
  using namespace quotient_detail;
  const double a = numerator.real();
  const double b = numerator.imag();
  const double c = denominator.real();
  const double d = denominator.imag();
  const double absA = std::fabs(a);
  const double absB = std::fabs(b);
  const double absC = std::fabs(c);
  const double absD = std::fabs(d);
  if (absC < absD) {
    if (absD >= kTiny && absD < kBig && !RescalesDividend(absA, absB, absD)) {
      const double ratio = c / d;
      const double scale = (c * ratio) + d;
      if (std::fabs(ratio) > kLeast) {
        const double x = ((a * ratio) + b) / scale;
        const double y = ((b * ratio) - a) / scale;
        if (!std::isnan(x) && !std::isnan(y)) return Complex(x, y);
      }
    }
  } else if (absC >= kTiny && absC < kBig && !RescalesDividend(absA, absB, absC)) {
    const double ratio = d / c;
    const double scale = (d * ratio) + c;
    if (std::fabs(ratio) > kLeast) {
      const double x = ((b * ratio) + a) / scale;
      const double y = (b - (a * ratio)) / scale;
      if (!std::isnan(x) && !std::isnan(y)) return Complex(x, y);
    }
  }
  // Zeros, infinities, NaNs, and parts that call for rescaling or for the
  // other order of products: the library's own division.
  return numerator / denominator;
}

// A divisor prepared for several dividends: the ratio of its parts and the
// scaled modulus, formed once. Divide(n) is exactly n / divisor (as
// Quotient).
class ComplexDivisor {
 public:
  // A zero divisor (Divide gives what std::complex division by zero gives).
  ComplexDivisor() = default;
  explicit ComplexDivisor(Complex divisor) : divisor_(divisor) {
    using namespace quotient_detail;
    const double c = divisor.real();
    const double d = divisor.imag();
    imaginaryLarger_ = std::fabs(c) < std::fabs(d);
    large_ = imaginaryLarger_ ? std::fabs(d) : std::fabs(c);
    if (!(large_ >= kTiny && large_ < kBig)) return;
    ratio_ = imaginaryLarger_ ? c / d : d / c;
    scale_ = imaginaryLarger_ ? (c * ratio_) + d : (d * ratio_) + c;
    ordinary_ = std::fabs(ratio_) > kLeast;
  }

  Complex Divide(Complex numerator) const {
    const double a = numerator.real();
    const double b = numerator.imag();
    if (ordinary_ && !quotient_detail::RescalesDividend(std::fabs(a), std::fabs(b), large_)) {
      const double x = imaginaryLarger_ ? ((a * ratio_) + b) / scale_ : ((b * ratio_) + a) / scale_;
      const double y = imaginaryLarger_ ? ((b * ratio_) - a) / scale_ : (b - (a * ratio_)) / scale_;
      if (!std::isnan(x) && !std::isnan(y)) return Complex(x, y);
    }
    return numerator / divisor_;
  }

  // For callers dividing several numerators at once (part by part in
  // vectors): where Ordinary() holds and a numerator's parts are all at
  // least DBL_MIN in modulus, Divide forms its quotient as
  //   ImaginaryLarger(): x = (a Ratio() + b) / Scale(), y = (b Ratio() - a) / Scale()
  //   otherwise:         x = (b Ratio() + a) / Scale(), y = (b - a Ratio()) / Scale()
  // and returns it unless x or y is NaN.
  bool Ordinary() const { return ordinary_; }
  bool ImaginaryLarger() const { return imaginaryLarger_; }
  double Ratio() const { return ratio_; }
  double Scale() const { return scale_; }

 private:
  Complex divisor_;
  bool imaginaryLarger_ = false;
  bool ordinary_ = false;  // neither rescaled nor a tiny ratio of its parts
  double large_ = 0.0;     // modulus of the larger part
  double ratio_ = 0.0;     // smaller part over larger part
  double scale_ = 0.0;     // larger part plus smaller part times the ratio
};

}  // namespace trema

#endif  // TREMA_NUMERICS_COMPLEX_QUOTIENT_H_
