// Closeness of computed numbers to their reference values, for every test
// program. Header-only: the numeric test programs link only their own library
// and GoogleTest.
//
// Each check returns a ::testing::AssertionResult whose failure message names
// what differs (the part or matrix entry, both values, the difference and the
// bound it exceeds), so call sites read
//   EXPECT_TRUE(IsClose(actual, expected, 1e-9)) << "vertical";
//
// A bound is relative * max(|reference|, scaleFloor) + absolute, with
// |reference| the magnitude the check names: the value, the modulus of a
// complex value, or the part of a complex value. NaN never passes.
#ifndef TREMA_TESTS_SUPPORT_CLOSENESS_H_
#define TREMA_TESTS_SUPPORT_CLOSENESS_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <sstream>
#include <string>

namespace trema::testing {

// How far a value may lie from its reference.
struct Tolerance {
  double relative = 0.0;    // fraction of the reference's magnitude
  double absolute = 0.0;    // added to the relative part
  double scaleFloor = 0.0;  // the magnitude is taken as at least this

  // The allowed difference for a reference of magnitude `scale`.
  constexpr double Bound(double scale) const {
    return relative == 0.0 ? absolute : relative * std::max(scale, scaleFloor) + absolute;
  }
  // The same tolerance with `amount` added to its absolute part.
  constexpr Tolerance Plus(double amount) const { return {relative, absolute + amount, scaleFloor}; }
  // The same tolerance with magnitudes below `floor` taken as `floor`.
  constexpr Tolerance ScaleAtLeast(double floor) const { return {relative, absolute, floor}; }
};

// A fraction of the reference's magnitude.
constexpr Tolerance Relative(double fraction) { return {fraction, 0.0, 0.0}; }
// A fixed amount, whatever the reference.
constexpr Tolerance Absolute(double amount) { return {0.0, amount, 0.0}; }

namespace closeness_detail {

inline std::string Text(double x) {
  std::ostringstream out;
  out.precision(std::numeric_limits<double>::max_digits10);
  out << x;
  return out.str();
}

inline std::string Text(std::complex<double> z) { return "(" + Text(z.real()) + ", " + Text(z.imag()) + ")"; }

template <typename T>
::testing::AssertionResult Verdict(const char* what, T actual, T expected, double difference, double bound) {
  if (difference <= bound) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": actual " << Text(actual) << ", expected " << Text(expected)
                                       << ", difference " << Text(difference) << " exceeds " << Text(bound);
}

// Both parts of `actual` against those of `expected`, each within its bound;
// the message names each part that is not.
inline ::testing::AssertionResult PartsWithin(std::complex<double> actual, std::complex<double> expected,
                                              double realBound, double imagBound) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  const char* const names[2] = {"real part", "imaginary part"};
  const double differences[2] = {std::fabs(actual.real() - expected.real()),
                                 std::fabs(actual.imag() - expected.imag())};
  const double bounds[2] = {realBound, imagBound};
  for (int p = 0; p < 2; ++p) {
    const ::testing::AssertionResult part = Verdict(names[p], actual, expected, differences[p], bounds[p]);
    if (part) continue;
    if (result) {
      result = ::testing::AssertionFailure();
    } else {
      result << "; ";
    }
    result << part.message();
  }
  return result;
}

// The (i,j) label of a matrix entry in a failure message.
inline std::string EntryLabel(int i, int j, const char* what) {
  return "entry (" + std::to_string(i) + "," + std::to_string(j) + ") " + what;
}

}  // namespace closeness_detail

// |actual - expected| within the tolerance of |expected|.
[[nodiscard]] inline ::testing::AssertionResult IsClose(double actual, double expected, const Tolerance& tolerance) {
  return closeness_detail::Verdict("value", actual, expected, std::fabs(actual - expected),
                                   tolerance.Bound(std::fabs(expected)));
}
[[nodiscard]] inline ::testing::AssertionResult IsClose(double actual, double expected, double relative) {
  return IsClose(actual, expected, Relative(relative));
}

// The modulus of the difference within the tolerance of the modulus of
// `expected` (a part that is tiny beside the other is judged by the modulus).
[[nodiscard]] inline ::testing::AssertionResult IsClose(std::complex<double> actual, std::complex<double> expected,
                                                        const Tolerance& tolerance) {
  return closeness_detail::Verdict("complex value", actual, expected, std::abs(actual - expected),
                                   tolerance.Bound(std::abs(expected)));
}
[[nodiscard]] inline ::testing::AssertionResult IsClose(std::complex<double> actual, std::complex<double> expected,
                                                        double relative) {
  return IsClose(actual, expected, Relative(relative));
}

// Each part within the tolerance of the same part of `expected` (a part
// known to the precision its printed digits carry).
[[nodiscard]] inline ::testing::AssertionResult PartsClose(std::complex<double> actual, std::complex<double> expected,
                                                           const Tolerance& tolerance) {
  return closeness_detail::PartsWithin(actual, expected, tolerance.Bound(std::fabs(expected.real())),
                                       tolerance.Bound(std::fabs(expected.imag())));
}
[[nodiscard]] inline ::testing::AssertionResult PartsClose(std::complex<double> actual, std::complex<double> expected,
                                                           double relative) {
  return PartsClose(actual, expected, Relative(relative));
}

// Each part within the tolerance of the modulus of `expected`.
[[nodiscard]] inline ::testing::AssertionResult PartsCloseToModulus(std::complex<double> actual,
                                                                    std::complex<double> expected,
                                                                    const Tolerance& tolerance) {
  const double bound = tolerance.Bound(std::abs(expected));
  return closeness_detail::PartsWithin(actual, expected, bound, bound);
}
[[nodiscard]] inline ::testing::AssertionResult PartsCloseToModulus(std::complex<double> actual,
                                                                    std::complex<double> expected, double relative) {
  return PartsCloseToModulus(actual, expected, Relative(relative));
}

// The largest modulus of the entries of a 6x6 matrix (anything indexed m(i, j)
// from 0), the scale of tolerances for the whole matrix.
template <typename Matrix>
double LargestModulus(const Matrix& m) {
  double largest = 0.0;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) largest = std::max(largest, std::abs(m(i, j)));
  }
  return largest;
}

namespace closeness_detail {

// Every entry of a 6x6 matrix passes `close` against the same entry of
// `expected`; the message names every entry that differs.
template <typename Matrix, typename Close>
::testing::AssertionResult EveryEntry(const Matrix& actual, const Matrix& expected, Close close) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      const ::testing::AssertionResult entry = close(actual(i, j), expected(i, j));
      if (!entry) {
        if (result) {
          result = ::testing::AssertionFailure();
        } else {
          result << "\n";
        }
        result << EntryLabel(i, j, entry.message());
      }
    }
  }
  return result;
}

}  // namespace closeness_detail

// Every entry of a 6x6 complex matrix IsClose to the same entry of `expected`;
// the message names every entry that differs.
template <typename Matrix>
[[nodiscard]] ::testing::AssertionResult MatrixClose(const Matrix& actual, const Matrix& expected,
                                                     const Tolerance& tolerance) {
  return closeness_detail::EveryEntry(actual, expected,
                                      [&tolerance](const auto& a, const auto& e) { return IsClose(a, e, tolerance); });
}

// Every entry of a 6x6 complex matrix PartsClose to the same entry of
// `expected`; the message names every entry that differs.
template <typename Matrix>
[[nodiscard]] ::testing::AssertionResult MatrixPartsClose(const Matrix& actual, const Matrix& expected,
                                                          const Tolerance& tolerance) {
  return closeness_detail::EveryEntry(
      actual, expected, [&tolerance](const auto& a, const auto& e) { return PartsClose(a, e, tolerance); });
}

}  // namespace trema::testing

#endif  // TREMA_TESTS_SUPPORT_CLOSENESS_H_
