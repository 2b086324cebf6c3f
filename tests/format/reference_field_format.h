// The fixed and exponent field writers as they were first written: every
// value printed by the C library with 20 guard digits (and all its exact
// digits at a possible tie). Slow, and simple enough to trust; the production
// writers must agree with it byte for byte.
#ifndef TREMA_TESTS_FORMAT_REFERENCE_FIELD_FORMAT_H_
#define TREMA_TESTS_FORMAT_REFERENCE_FIELD_FORMAT_H_

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/field_format.h"

namespace trema::reference_format {
namespace internal {

using detail::Asterisks;
using detail::FormatText;


// Extra digits printed beyond those shown, to see how the rest rounds.
constexpr int kGuardDigits = 20;
// Precisions at which the C library's conversion of any double is exact:
// at most 1074 decimals in fixed form and 767 significant digits.
constexpr int kExactFixedDecimals = 1100;
constexpr int kExactSignificantDigits = 800;

inline std::string PrintFixed(int decimals, double x) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
  if (n < 0) return std::string();
  const auto length = static_cast<std::size_t>(n);
  if (length < sizeof buffer) return std::string(buffer, length);
  std::string text(length + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", decimals, x);
  text.resize(length);
  return text;
}

inline std::string PrintScientific(int digitsAfterPoint, double x) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, "%.*e", digitsAfterPoint, x);
  if (n < 0) return std::string();
  const auto length = static_cast<std::size_t>(n);
  if (length < sizeof buffer) return std::string(buffer, length);
  std::string text(length + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*e", digitsAfterPoint, x);
  text.resize(length);
  return text;
}

enum class Tail { kBelowHalf, kHalf, kAboveHalf };

// Where the dropped digits lie relative to one half unit of the last kept digit.
inline Tail ClassifyTail(std::string_view tail) {
  if (tail.empty() || tail[0] < '5') return Tail::kBelowHalf;
  if (tail[0] > '5') return Tail::kAboveHalf;
  for (std::size_t i = 1; i < tail.size(); ++i) {
    if (tail[i] != '0') return Tail::kAboveHalf;
  }
  return Tail::kHalf;
}

// Adds one unit in the last place of a digit string; returns true when the
// carry runs out of the front (the string then starts with a new 1).
inline bool IncrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  return true;
}

// Splits a "%f" print into the digits before and after the point.
inline void SplitFixed(const std::string& text, std::string& integerDigits, std::string& fraction) {
  const std::size_t point = text.find('.');
  if (point == std::string::npos) {
    integerDigits = text;
    fraction.clear();
  } else {
    integerDigits = text.substr(0, point);
    fraction = text.substr(point + 1);
  }
}

// |x| (finite, not negative) rounded half away from zero to `decimals`
// decimals: integer digits without leading zeros (empty for a value below 1)
// and exactly `decimals` fraction digits.
inline void RoundFixed(double x, int decimals, std::string& integerDigits, std::string& fraction) {
  const auto shown = static_cast<std::size_t>(decimals);
  std::string whole;
  std::string rest;
  SplitFixed(PrintFixed(decimals + kGuardDigits, x), whole, rest);
  Tail tail = ClassifyTail(std::string_view(rest).substr(shown));
  if (tail == Tail::kHalf) {
    // The guard digits cannot tell a tie from a near tie: look at the exact value.
    SplitFixed(PrintFixed(kExactFixedDecimals, x), whole, rest);
    tail = ClassifyTail(std::string_view(rest).substr(shown));
  }
  std::string kept = whole + rest.substr(0, shown);
  if (tail != Tail::kBelowHalf) IncrementDigits(kept);
  integerDigits = kept.substr(0, kept.size() - shown);
  fraction = kept.substr(kept.size() - shown);
  const std::size_t first = integerDigits.find_first_not_of('0');
  integerDigits.erase(0, first == std::string::npos ? integerDigits.size() : first);
}

// Splits a "%e" print into its mantissa digits and decimal exponent.
inline void SplitScientific(const std::string& text, std::string& digits, int& exponent) {
  digits.clear();
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] >= '0' && text[i] <= '9') digits.push_back(text[i]);
  }
  exponent = i < text.size() ? std::atoi(text.c_str() + i + 1) : 0;
}

// |x| (finite, positive) rounded half away from zero to `significant` digits:
// x ~ 0.digits * 10^exponent.
inline void RoundSignificant(double x, int significant, std::string& digits, int& exponent) {
  const auto shown = static_cast<std::size_t>(significant);
  std::string all;
  int printedExponent = 0;
  SplitScientific(PrintScientific(significant - 1 + kGuardDigits, x), all, printedExponent);
  Tail tail = ClassifyTail(std::string_view(all).substr(shown));
  if (tail == Tail::kHalf) {
    SplitScientific(PrintScientific(kExactSignificantDigits, x), all, printedExponent);
    tail = ClassifyTail(std::string_view(all).substr(shown));
  }
  digits = all.substr(0, shown);
  if (tail != Tail::kBelowHalf && IncrementDigits(digits)) {
    digits.pop_back();
    ++printedExponent;
  }
  exponent = printedExponent + 1;
}

// NaN and infinities, right-justified, or asterisks when too narrow.
inline std::string SpecialValue(double value, int width) {
  const std::string_view text = std::isnan(value) ? "NaN" : (value < 0.0 ? "-Inf" : "Inf");
  if (width < 0 || text.size() > static_cast<std::size_t>(width)) return Asterisks(width);
  return FormatText(text, width);
}

inline std::string RightJustify(const std::string& text, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return Asterisks(width);
  return std::string(w - text.size(), ' ') + text;
}

}  // namespace internal

using namespace internal;


inline std::string FormatFixed(double value, int width, int decimals) {
  if (!std::isfinite(value)) return SpecialValue(value, width);
  std::string integerDigits;
  std::string fraction;
  RoundFixed(std::fabs(value), decimals, integerDigits, fraction);
  const bool zero = integerDigits.empty() && fraction.find_first_not_of('0') == std::string::npos;
  std::string text = std::signbit(value) && !zero ? "-" : "";
  const std::size_t zeroAt = text.size();
  text += integerDigits.empty() ? "0" : integerDigits;
  text += '.';
  text += fraction;
  if (text.size() == static_cast<std::size_t>(width) + 1 && integerDigits.empty() && decimals > 0) {
    text.erase(zeroAt, 1);
  }
  return RightJustify(text, width);
}

inline std::string FormatExponent(double value, int width, int decimals, int scale) {
  if (!std::isfinite(value)) return SpecialValue(value, width);
  // Digits shown and their arrangement around the point.
  int significant = 0;
  if (scale > 0) {
    if (scale >= decimals + 2) return Asterisks(width);
    significant = decimals + 1;
  } else {
    if (scale <= -decimals) return Asterisks(width);
    significant = decimals + scale;
  }
  const bool zero = value == 0.0;
  std::string digits;
  int exponent = 0;
  if (zero) {
    digits.assign(static_cast<std::size_t>(significant), '0');
  } else {
    RoundSignificant(std::fabs(value), significant, digits, exponent);
  }
  const int shownExponent = zero ? 0 : exponent - scale;

  std::string text = std::signbit(value) && !zero ? "-" : "";
  const std::size_t zeroAt = text.size();
  if (scale > 0) {
    const auto before = static_cast<std::size_t>(scale);
    text += digits.substr(0, before);
    text += '.';
    text += digits.substr(before);
  } else {
    text += "0.";
    text.append(static_cast<std::size_t>(-scale), '0');
    text += digits;
  }
  const int magnitude = shownExponent < 0 ? -shownExponent : shownExponent;
  if (magnitude > 999) return Asterisks(width);
  char exponentText[8];
  if (magnitude <= 99) {
    std::snprintf(exponentText, sizeof exponentText, "E%c%02d", shownExponent < 0 ? '-' : '+', magnitude);
  } else {
    std::snprintf(exponentText, sizeof exponentText, "%c%03d", shownExponent < 0 ? '-' : '+', magnitude);
  }
  text += exponentText;
  if (scale <= 0 && text.size() == static_cast<std::size_t>(width) + 1) text.erase(zeroAt, 1);
  return RightJustify(text, width);
}

// Iw.m: the C library's integer conversion with at least max(m, 1) digits,
// right-justified; asterisks when it does not fit.
inline std::string FormatInteger(long long value, int width, int minDigits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*lld", minDigits < 1 ? 1 : minDigits, value);
  return RightJustify(text, width);
}

}  // namespace trema::reference_format

#endif  // TREMA_TESTS_FORMAT_REFERENCE_FIELD_FORMAT_H_
