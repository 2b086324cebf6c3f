// The field writers as they stood before records were built in place: the
// digits printed by std::to_chars into strings, a digit string per rounding
// step and a justified copy per field. Kept as they were, byte for byte, as
// the oracle of the writers that append to the record.
#ifndef TREMA_TESTS_FORMAT_PREVIOUS_FIELD_FORMAT_H_
#define TREMA_TESTS_FORMAT_PREVIOUS_FIELD_FORMAT_H_

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

namespace trema::previous_format {

inline std::string Asterisks(int width);
inline std::string FormatText(std::string_view text, int width);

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

// Exact decimal conversions of the standard library (correctly rounded at
// the precision asked, in integer arithmetic). Any double fits: at most 309
// integer digits and 1074 fraction digits in fixed form, 767 significant
// digits in scientific form.
inline constexpr int kExactFixedDecimals = 1100;
inline constexpr int kExactSignificantDigits = 800;
inline constexpr std::size_t kConversionBuffer = 1600;
// Digits beyond the shown ones printed to settle an extra digit 5 before the
// exact print is asked for.
inline constexpr int kTieDigits = 24;

// A print of a double: in a stack buffer, or on the heap for a precision
// beyond it. The text stays valid until the next print.
class Conversion {
 public:
  std::string_view Print(double x, std::chars_format format, int precision) {
    std::to_chars_result r = std::to_chars(buffer_, buffer_ + kConversionBuffer, x, format, precision);
    if (r.ec == std::errc()) return std::string_view(buffer_, static_cast<std::size_t>(r.ptr - buffer_));
    // At most 309 integer digits, a sign, a point and an exponent besides the precision.
    spill_.resize(static_cast<std::size_t>(precision) + 400);
    r = std::to_chars(spill_.data(), spill_.data() + spill_.size(), x, format, precision);
    return std::string_view(spill_.data(), static_cast<std::size_t>(r.ptr - spill_.data()));
  }

 private:
  char buffer_[kConversionBuffer];
  std::string spill_;
};

// The digits of a fixed print without the point, and the number of digits
// before it.
inline std::size_t FixedDigits(std::string_view text, std::string& digits) {
  const std::size_t point = text.find('.');
  digits.assign(text.substr(0, point));
  if (point == std::string_view::npos) return digits.size();
  digits.append(text.substr(point + 1));
  return point;
}

// The mantissa digits of a scientific print and its decimal exponent.
inline int ScientificDigits(std::string_view text, std::string& digits) {
  const std::size_t i = std::min(text.find('e'), text.size());
  // d.ddd: the digit before the point, then those after it.
  digits.assign(text.substr(0, std::min<std::size_t>(i, 1)));
  if (i > 2) digits.append(text.substr(2, i - 2));
  int exponent = 0;
  if (i + 1 < text.size()) {
    const bool negative = text[i + 1] == '-';
    for (std::size_t k = i + 2; k < text.size(); ++k) exponent = exponent * 10 + (text[k] - '0');
    if (negative) exponent = -exponent;
  }
  return exponent;
}

// Rounds a digit string that carries exactly one digit more than is kept,
// given where the exact value's dropped part lies. The extra digit came from
// a correct rounding of the exact value, so only a 5 leaves the side of the
// half unknown: `exactTail` is then asked for the dropped part of the exact
// value. Returns true when a carry ran out of the front.
template <typename ExactTail>
inline bool RoundOneExtraDigit(std::string& digits, ExactTail exactTail) {
  const char extra = digits.back();
  digits.pop_back();
  Tail tail = extra < '5' ? Tail::kBelowHalf : (extra > '5' ? Tail::kAboveHalf : exactTail());
  return tail != Tail::kBelowHalf && IncrementDigits(digits);
}

// |x| (finite, not negative) rounded half away from zero to `decimals`
// decimals: integer digits without leading zeros (empty for a value below 1)
// and exactly `decimals` fraction digits.
inline void RoundFixed(double x, int decimals, std::string& integerDigits, std::string& fraction) {
  const auto shown = static_cast<std::size_t>(decimals);
  Conversion conversion;
  std::string kept;
  // One decimal more than shown, correctly rounded: a carry from the extra
  // decimal means the exact value lies at or above 9.5 units, rounding up.
  FixedDigits(conversion.Print(x, std::chars_format::fixed, decimals + 1), kept);
  RoundOneExtraDigit(kept, [&] {
    std::string exact;
    const std::size_t before = FixedDigits(conversion.Print(x, std::chars_format::fixed, kExactFixedDecimals), exact);
    return ClassifyTail(std::string_view(exact).substr(before + shown));
  });
  integerDigits = kept.substr(0, kept.size() - shown);
  fraction = kept.substr(kept.size() - shown);
  const std::size_t first = integerDigits.find_first_not_of('0');
  integerDigits.erase(0, first == std::string::npos ? integerDigits.size() : first);
}

// |x| (finite, positive) rounded half away from zero to `significant` digits:
// x ~ 0.digits * 10^exponent.
inline void RoundSignificant(double x, int significant, std::string& digits, int& exponent) {
  const auto shown = static_cast<std::size_t>(significant);
  Conversion conversion;
  int printedExponent =
      ScientificDigits(conversion.Print(x, std::chars_format::scientific, significant), digits);
  if (digits.back() == '5') {
    // The extra digit is a 5: a print with kTieDigits digits more settles on
    // which side of the half the exact value lies, unless that print is itself
    // the half (rounding is monotonic and the half has fewer digits, so a print
    // above or below it means the exact value is too). Its digits replace the
    // short print's, with their own exponent.
    std::string longer;
    const int longerExponent =
        ScientificDigits(conversion.Print(x, std::chars_format::scientific, significant + kTieDigits), longer);
    const Tail tail = ClassifyTail(std::string_view(longer).substr(shown));
    if (tail != Tail::kHalf) {
      longer.resize(shown + 1);
      longer.back() = tail == Tail::kAboveHalf ? '9' : '0';
      digits = std::move(longer);
      printedExponent = longerExponent;
    }
  }
  if (RoundOneExtraDigit(digits, [&] {
        std::string exact;
        ScientificDigits(conversion.Print(x, std::chars_format::scientific, kExactSignificantDigits), exact);
        return ClassifyTail(std::string_view(exact).substr(shown));
      })) {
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

inline std::string Asterisks(int width) { return std::string(width > 0 ? static_cast<std::size_t>(width) : 0, '*'); }

inline std::string FormatInteger(long long value, int width, int minDigits) {
  const bool negative = value < 0;
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(magnitude);
  if (minDigits > 0 && digits.size() < static_cast<std::size_t>(minDigits)) {
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  }
  if (negative) digits.insert(digits.begin(), '-');
  return RightJustify(digits, width);
}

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
  // E+dd, or +ddd without the E.
  if (magnitude <= 99) text += 'E';
  text += shownExponent < 0 ? '-' : '+';
  if (magnitude > 99) text += static_cast<char>('0' + magnitude / 100);
  text += static_cast<char>('0' + magnitude / 10 % 10);
  text += static_cast<char>('0' + magnitude % 10);
  if (scale <= 0 && text.size() == static_cast<std::size_t>(width) + 1) text.erase(zeroAt, 1);
  return RightJustify(text, width);
}

inline std::string FormatText(std::string_view text, int width) {
  if (width < 0) return std::string(text);
  const auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), ' ') + std::string(text);
}

}  // namespace trema::previous_format

#endif  // TREMA_TESTS_FORMAT_PREVIOUS_FIELD_FORMAT_H_
