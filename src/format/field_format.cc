#include "format/field_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace trema::detail {
namespace {

enum class Tail { kBelowHalf, kHalf, kAboveHalf };

// Where the dropped digits lie relative to one half unit of the last kept digit.
Tail ClassifyTail(std::string_view tail) {
  if (tail.empty() || tail[0] < '5') return Tail::kBelowHalf;
  if (tail[0] > '5') return Tail::kAboveHalf;
  for (std::size_t i = 1; i < tail.size(); ++i) {
    if (tail[i] != '0') return Tail::kAboveHalf;
  }
  return Tail::kHalf;
}

// Adds one unit in the last place of a digit string; returns true when the
// carry runs out of the front (the string then starts with a new 1).
bool IncrementDigits(std::string& digits) {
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

// Rounding through decimal prints: the way for values and precisions beyond
// the integer arithmetic further down (tiny or huge values, long fields).

// Exact decimal conversions of the standard library (correctly rounded at
// the precision asked, in integer arithmetic). Any double fits: at most 309
// integer digits and 1074 fraction digits in fixed form, 767 significant
// digits in scientific form.
constexpr int kExactFixedDecimals = 1100;
constexpr int kExactSignificantDigits = 800;
constexpr std::size_t kConversionBuffer = 1600;
// Digits beyond the shown ones printed to settle an extra digit 5 before the
// exact print is asked for.
constexpr int kTieDigits = 24;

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
std::size_t FixedDigits(std::string_view text, std::string& digits) {
  const std::size_t point = text.find('.');
  digits.assign(text.substr(0, point));
  if (point == std::string_view::npos) return digits.size();
  digits.append(text.substr(point + 1));
  return point;
}

// The mantissa digits of a scientific print and its decimal exponent.
int ScientificDigits(std::string_view text, std::string& digits) {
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
bool RoundOneExtraDigit(std::string& digits, ExactTail exactTail) {
  const char extra = digits.back();
  digits.pop_back();
  Tail tail = extra < '5' ? Tail::kBelowHalf : (extra > '5' ? Tail::kAboveHalf : exactTail());
  return tail != Tail::kBelowHalf && IncrementDigits(digits);
}

// |x| (finite, not negative) rounded half away from zero to `decimals`
// decimals: integer digits without leading zeros (empty for a value below 1)
// and exactly `decimals` fraction digits.
void RoundFixed(double x, int decimals, std::string& integerDigits, std::string& fraction) {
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
void RoundSignificant(double x, int significant, std::string& digits, int& exponent) {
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

// Rounding in integer arithmetic: the way of a usual field.

// Powers of five and ten held exactly in 64 bits.
constexpr int kMaxPowerOfFive = 27;  // 5^27 < 2^63
constexpr std::array<std::uint64_t, kMaxPowerOfFive + 1> kPowersOfFive = [] {
  std::array<std::uint64_t, kMaxPowerOfFive + 1> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
  return p;
}();
constexpr std::array<std::uint64_t, 19> kPowersOfTen = [] {
  std::array<std::uint64_t, 19> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();
// Significant digits rounded in integer arithmetic; more go to the exact
// prints above.
constexpr int kMaxFastSignificant = 17;

__extension__ typedef unsigned __int128 Wide;

// A finite, not negative double as mantissa * 2^exponent.
struct BinaryValue {
  std::uint64_t mantissa;
  int exponent;
};

BinaryValue Decompose(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto field = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (field == 0) return {fraction, -1074};
  return {fraction | (std::uint64_t{1} << 52), field - 1075};
}

// The exact value of mantissa * 2^binaryExponent * 10^decimalExponent rounded
// to an integer, a value exactly halfway going up, in 128-bit integer
// arithmetic: the binary value is scaled by a power of five held exactly and
// the power of two becomes a shift, so the part dropped is known exactly.
// False when the power of ten, the operands or the result (below 2^63) leave
// that range; the caller then asks the exact prints.
bool ScaledRound(BinaryValue x, int decimalExponent, std::uint64_t& result) {
  Wide quotient = 0;
  bool up = false;
  const int shift = x.exponent + decimalExponent;
  if (decimalExponent >= 0) {
    if (decimalExponent > kMaxPowerOfFive) return false;
    // Below 2^53 * 2^63 = 2^116.
    const Wide product = Wide{x.mantissa} * kPowersOfFive[static_cast<std::size_t>(decimalExponent)];
    if (shift >= 0) {
      if (shift >= 63 || (product >> (63 - shift)) != 0) return false;
      result = static_cast<std::uint64_t>(product << shift);
      return true;
    }
    const int right = -shift;
    if (right > 116) {  // below a half
      result = 0;
      return true;
    }
    quotient = product >> right;
    const Wide remainder = product - (quotient << right);
    up = (remainder >> (right - 1)) != 0;
  } else {
    // m 2^e 10^-n = m 2^(e-n) / 5^n.
    const int n = -decimalExponent;
    if (n > kMaxPowerOfFive) return false;
    const std::uint64_t five = kPowersOfFive[static_cast<std::size_t>(n)];
    if (shift >= 0) {
      if (shift > 74) return false;  // the numerator stays below 2^127
      const Wide numerator = Wide{x.mantissa} << shift;
      if ((numerator >> 64) == 0) {
        const auto narrow = static_cast<std::uint64_t>(numerator);
        const std::uint64_t q = narrow / five;
        const std::uint64_t remainder = narrow - q * five;
        quotient = q;
        up = remainder >= five - remainder;
      } else {
        quotient = numerator / five;
        const Wide remainder = numerator - quotient * five;
        up = 2 * remainder >= five;
      }
    } else {
      const int right = -shift;
      if (right > 64) {  // the mantissa is below half of 5^n 2^right
        result = 0;
        return true;
      }
      const Wide denominator = Wide{five} << right;
      if ((denominator >> 64) == 0) {
        const auto narrow = static_cast<std::uint64_t>(denominator);
        const std::uint64_t q = x.mantissa / narrow;
        const std::uint64_t remainder = x.mantissa - q * narrow;
        quotient = q;
        up = remainder >= narrow - remainder;
      } else {
        quotient = Wide{x.mantissa} / denominator;
        const Wide remainder = Wide{x.mantissa} - quotient * denominator;
        up = 2 * remainder >= denominator;
      }
    }
  }
  if (quotient >= (Wide{1} << 62)) return false;
  result = static_cast<std::uint64_t>(quotient) + (up ? 1 : 0);
  return true;
}

// The two digits of 00 to 99, one pair after the other.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes `value` in decimal, at least `minDigits` digits (zeros in front),
// ending just before `end`; returns where the digits start.
char* WriteDigits(std::uint64_t value, int minDigits, char* end) {
  char* at = end;
  while (value >= 100) {
    const std::size_t pair = 2 * static_cast<std::size_t>(value % 100);
    value /= 100;
    at -= 2;
    at[0] = kDigitPairs[pair];
    at[1] = kDigitPairs[pair + 1];
  }
  if (value >= 10) {
    const std::size_t pair = 2 * static_cast<std::size_t>(value);
    at -= 2;
    at[0] = kDigitPairs[pair];
    at[1] = kDigitPairs[pair + 1];
  } else {
    *--at = static_cast<char>('0' + value);
  }
  while (end - at < minDigits) *--at = '0';
  return at;
}

// |x| (finite, positive) rounded half away from zero to `significant` digits
// (x ~ 0.digits * 10^exponent), the digits written to `digits`; false when
// the value or the digits asked for are beyond the integer arithmetic.
bool RoundSignificantFast(double x, int significant, char* digits, int& exponent) {
  if (significant < 1 || significant > kMaxFastSignificant) return false;
  const BinaryValue binary = Decompose(x);
  if (binary.mantissa == 0) return false;
  const int log2 = binary.exponent + (63 - std::countl_zero(binary.mantissa));
  // floor(log10 x) is this or one more: floor(log2 * log10(2)), the factor as
  // 78913 / 2^18 (exact over the double range).
  int log10 = (log2 * 78913) >> 18;
  const std::uint64_t low = kPowersOfTen[static_cast<std::size_t>(significant - 1)];
  const std::uint64_t high = kPowersOfTen[static_cast<std::size_t>(significant)];
  for (int attempt = 0; attempt < 2; ++attempt, ++log10) {
    std::uint64_t scaled = 0;
    if (!ScaledRound(binary, significant - 1 - log10, scaled) || scaled < low) return false;
    if (scaled > high) continue;  // x is at least 10^(log10 + 1)
    if (scaled == high) {
      // x lies within half a unit below or above 10^(log10 + 1): either way
      // it rounds to that power of ten.
      scaled = low;
      ++log10;
    }
    WriteDigits(scaled, significant, digits + significant);
    exponent = log10 + 1;
    return true;
  }
  return false;
}

// The columns of one field, made at the end of the record at once and then
// filled from left to right (the caller fills exactly as many as it made).
class FieldColumns {
 public:
  FieldColumns(std::string& record, std::size_t width) {
    const std::size_t start = record.size();
    record.resize(start + width);
    at_ = record.data() + start;
  }
  void Fill(std::size_t count, char c) { at_ = std::fill_n(at_, count, c); }
  void Put(char c) { *at_++ = c; }
  void Put(std::string_view text) { at_ = std::copy(text.begin(), text.end(), at_); }

 private:
  char* at_;
};

// The characters of a field that does not fit.
void AppendAsterisksTo(std::string& record, int width) {
  if (width > 0) record.append(static_cast<std::size_t>(width), '*');
}

// Right-justifies `text` in `width` columns.
void AppendJustified(std::string& record, std::string_view text, int width) {
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (text.size() > w) {
    AppendAsterisksTo(record, width);
    return;
  }
  FieldColumns columns(record, w);
  columns.Fill(w - text.size(), ' ');
  columns.Put(text);
}

// NaN and infinities, right-justified, or asterisks when too narrow.
void AppendSpecialValue(std::string& record, double value, int width) {
  const std::string_view text = std::isnan(value) ? "NaN" : (value < 0.0 ? "-Inf" : "Inf");
  if (width < 0 || text.size() > static_cast<std::size_t>(width)) {
    AppendAsterisksTo(record, width);
    return;
  }
  AppendJustified(record, text, width);
}

// An F field from its rounded digits: integer digits without leading zeros
// (empty below 1) and `decimals` fraction digits.
void AppendFixedText(std::string& record, bool negative, std::string_view integerDigits,
                     std::string_view fraction, int width, int decimals) {
  const bool zero = integerDigits.empty() && fraction.find_first_not_of('0') == std::string_view::npos;
  const bool sign = negative && !zero;
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  std::size_t length = (sign ? 1 : 0) + (integerDigits.empty() ? 1 : integerDigits.size()) + 1 + fraction.size();
  // The zero before the point is left out when the field is one column short.
  const bool dropZero = length == w + 1 && integerDigits.empty() && decimals > 0;
  if (dropZero) --length;
  if (length > w) {
    AppendAsterisksTo(record, width);
    return;
  }
  FieldColumns columns(record, w);
  columns.Fill(w - length, ' ');
  if (sign) columns.Put('-');
  if (!integerDigits.empty()) {
    columns.Put(integerDigits);
  } else if (!dropZero) {
    columns.Put('0');
  }
  columns.Put('.');
  columns.Put(fraction);
}

// An E field from its rounded digits, x ~ 0.digits * 10^exponent.
void AppendExponentText(std::string& record, bool negative, std::string_view digits, int exponent, bool zero,
                        int width, int scale) {
  const int shownExponent = zero ? 0 : exponent - scale;
  const int magnitude = shownExponent < 0 ? -shownExponent : shownExponent;
  if (magnitude > 999) {
    AppendAsterisksTo(record, width);
    return;
  }
  const bool sign = negative && !zero;
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  // E+dd, or +ddd without the E: four columns either way.
  std::size_t length = (sign ? 1 : 0) + digits.size() + 1 + 4;
  if (scale <= 0) length += 1 + static_cast<std::size_t>(-scale);
  // At scale 0 or below the leading zero is left out when one column short.
  const bool dropZero = scale <= 0 && length == w + 1;
  if (dropZero) --length;
  if (length > w) {
    AppendAsterisksTo(record, width);
    return;
  }
  FieldColumns columns(record, w);
  columns.Fill(w - length, ' ');
  if (sign) columns.Put('-');
  if (scale > 0) {
    const auto before = static_cast<std::size_t>(scale);
    columns.Put(digits.substr(0, before));
    columns.Put('.');
    columns.Put(digits.substr(before));
  } else {
    if (!dropZero) columns.Put('0');
    columns.Put('.');
    columns.Fill(static_cast<std::size_t>(-scale), '0');
    columns.Put(digits);
  }
  if (magnitude <= 99) columns.Put('E');
  columns.Put(shownExponent < 0 ? '-' : '+');
  if (magnitude > 99) columns.Put(static_cast<char>('0' + magnitude / 100));
  columns.Put(static_cast<char>('0' + magnitude / 10 % 10));
  columns.Put(static_cast<char>('0' + magnitude % 10));
}

}  // namespace

void AppendAsterisks(std::string& record, int width) { AppendAsterisksTo(record, width); }

void AppendInteger(std::string& record, long long value, int width, int minDigits) {
  const bool negative = value < 0;
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  const char* const first = WriteDigits(magnitude, 1, end);
  const auto digits = static_cast<std::size_t>(end - first);
  const std::size_t zeros =
      minDigits > 0 && digits < static_cast<std::size_t>(minDigits) ? static_cast<std::size_t>(minDigits) - digits : 0;
  const std::size_t length = (negative ? 1 : 0) + zeros + digits;
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (length > w) {
    AppendAsterisksTo(record, width);
    return;
  }
  FieldColumns columns(record, w);
  columns.Fill(w - length, ' ');
  if (negative) columns.Put('-');
  columns.Fill(zeros, '0');
  columns.Put(std::string_view(first, digits));
}

void AppendFixed(std::string& record, double value, int width, int decimals) {
  if (!std::isfinite(value)) {
    AppendSpecialValue(record, value, width);
    return;
  }
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  std::uint64_t scaled = 0;
  if (decimals >= 0 && ScaledRound(Decompose(magnitude), decimals, scaled)) {
    // All digits, at least one before the point.
    char buffer[kMaxPowerOfFive + 24];
    char* const end = buffer + sizeof buffer;
    const char* first = WriteDigits(scaled, decimals + 1, end);
    const char* const point = end - decimals;
    while (first < point && *first == '0') ++first;
    AppendFixedText(record, negative, std::string_view(first, static_cast<std::size_t>(point - first)),
                    std::string_view(point, static_cast<std::size_t>(decimals)), width, decimals);
    return;
  }
  std::string integerDigits;
  std::string fraction;
  RoundFixed(magnitude, decimals, integerDigits, fraction);
  AppendFixedText(record, negative, integerDigits, fraction, width, decimals);
}

void AppendExponent(std::string& record, double value, int width, int decimals, int scale) {
  if (!std::isfinite(value)) {
    AppendSpecialValue(record, value, width);
    return;
  }
  // Digits shown and their arrangement around the point.
  int significant = 0;
  if (scale > 0) {
    if (scale >= decimals + 2) {
      AppendAsterisksTo(record, width);
      return;
    }
    significant = decimals + 1;
  } else {
    if (scale <= -decimals) {
      AppendAsterisksTo(record, width);
      return;
    }
    significant = decimals + scale;
  }
  const bool negative = std::signbit(value);
  const auto count = static_cast<std::size_t>(significant);
  if (value == 0.0) {
    constexpr std::string_view kZeros = "00000000000000000000000000000000";
    if (count <= kZeros.size()) {
      AppendExponentText(record, negative, kZeros.substr(0, count), 0, true, width, scale);
    } else {
      AppendExponentText(record, negative, std::string(count, '0'), 0, true, width, scale);
    }
    return;
  }
  char digits[kMaxFastSignificant];
  int exponent = 0;
  if (RoundSignificantFast(std::fabs(value), significant, digits, exponent)) {
    AppendExponentText(record, negative, std::string_view(digits, count), exponent, false, width, scale);
    return;
  }
  std::string exact;
  RoundSignificant(std::fabs(value), significant, exact, exponent);
  AppendExponentText(record, negative, exact, exponent, false, width, scale);
}

void AppendText(std::string& record, std::string_view text, int width) {
  if (width < 0) {
    record.append(text);
    return;
  }
  const auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) {
    record.append(text.substr(0, w));
    return;
  }
  FieldColumns columns(record, w);
  columns.Fill(w - text.size(), ' ');
  columns.Put(text);
}

std::string Asterisks(int width) {
  std::string field;
  AppendAsterisksTo(field, width);
  return field;
}

std::string FormatInteger(long long value, int width, int minDigits) {
  std::string field;
  AppendInteger(field, value, width, minDigits);
  return field;
}

std::string FormatFixed(double value, int width, int decimals) {
  std::string field;
  AppendFixed(field, value, width, decimals);
  return field;
}

std::string FormatExponent(double value, int width, int decimals, int scale) {
  std::string field;
  AppendExponent(field, value, width, decimals, scale);
  return field;
}

std::string FormatText(std::string_view text, int width) {
  std::string field;
  AppendText(field, text, width);
  return field;
}

bool ParseRealField(std::string_view field, int impliedDecimals, double& value) {
  std::string chars;
  chars.reserve(field.size());
  for (const char c : field) {
    if (c != ' ') chars.push_back(c);
  }
  if (chars.empty()) {
    value = 0.0;
    return true;
  }
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  bool negative = false;
  if (chars[i] == '+' || chars[i] == '-') {
    negative = chars[i] == '-';
    ++i;
  }
  std::string digits;
  std::size_t fractionDigits = 0;
  bool point = false;
  for (; i < chars.size(); ++i) {
    if (isDigit(chars[i])) {
      digits.push_back(chars[i]);
      if (point) ++fractionDigits;
    } else if (chars[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return false;

  // Exponent, kept within a range where the sums below cannot overflow; any
  // exponent that large gives infinity or zero anyway.
  constexpr long kExponentLimit = 100000;
  long exponent = 0;
  if (i < chars.size()) {
    const char marker = chars[i];
    if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
      ++i;
    } else if (marker != '+' && marker != '-') {
      return false;
    }
    bool exponentNegative = false;
    if (i < chars.size() && (chars[i] == '+' || chars[i] == '-')) {
      exponentNegative = chars[i] == '-';
      ++i;
    }
    if (i >= chars.size()) return false;
    for (; i < chars.size(); ++i) {
      if (!isDigit(chars[i])) return false;
      exponent = exponent * 10 + (chars[i] - '0');
      if (exponent > kExponentLimit) exponent = kExponentLimit;
    }
    if (exponentNegative) exponent = -exponent;
  }
  exponent -= point ? static_cast<long>(fractionDigits) : static_cast<long>(impliedDecimals);

  // The digits as an integer mantissa with a decimal exponent; strtod rounds
  // correctly and saturates to infinity or zero. No decimal point is involved,
  // so the locale cannot change the result.
  const std::string text = digits + "e" + std::to_string(exponent);
  const double magnitude = std::strtod(text.c_str(), nullptr);
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace trema::detail
