// Single fields: numeric output checked against the C library's conversion,
// rounding ties, exponents, and the real-field reader.
#include "format/field_format.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace trema::detail {
namespace {

// Drops only the leading blanks that pad a right-justified field; trailing blanks stay, and a
// field of nothing but blanks gives the empty string.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The # flag keeps the point when decimals is zero, so 2.0 prints as "2.", the same form as an F
// field with no decimals.
std::string PrintF(int decimals, double x) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%#.*f", decimals, x);
  return buffer;
}

// True when x lies exactly halfway between two values of `decimals` decimals.
bool IsExactTie(double x, int decimals) {
  // %.1100f prints every digit of the exact binary value after the point, since a double has at
  // most 1074 of them, followed by zeros. The '\0' fill marks where the printed text stops.
  std::string exact(1200, '\0');
  std::snprintf(exact.data(), exact.size(), "%.1100f", x);
  const std::size_t point = exact.find('.');
  // `at` is the first digit that rounding to `decimals` places drops. For example, 0.125 with
  // decimals 2 prints "0.125000…", `at` lands on the '5', and all zeros follow, so it is a tie.
  const std::size_t at = point + 1 + static_cast<std::size_t>(decimals);
  if (exact[at] != '5') return false;
  for (std::size_t i = at + 1; i < exact.size() && exact[i] != '\0'; ++i) {
    if (exact[i] != '0') return false;
  }
  return true;
}

// Away from exact ties, F output equals the C library's correctly rounded
// fixed-point text (its zero before the point included, "-0.00" unsigned).
TEST(FieldFormat, FixedMatchesCorrectRounding) {
  // Values are a mantissa in (-1, 1) times 2^(3k) for k from -12 to 12. That gives magnitudes from
  // about 2^-36 up to below 2^36, all fitting the 40-column field below with up to 9 decimals.
  std::mt19937_64 random(12345u);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-12, 12);
  std::uniform_int_distribution<int> decimals(0, 9);
  for (int i = 0; i < 20000; ++i) {
    const double x = std::ldexp(mantissa(random), exponent(random) * 3);
    const int d = decimals(random);
    if (IsExactTie(x, d)) continue;  // the library rounds those to even
    std::string expected = PrintF(d, x);
    // A negative value that rounds to zero prints as "-0.00" from the library but as "0.00" from
    // the F writer. So the minus is dropped from any text made only of '-', '0' and '.'.
    if (expected[0] == '-' && expected.find_first_not_of("-0.") == std::string::npos) expected.erase(0, 1);
    const std::string got = FormatFixed(x, 40, d);
    ASSERT_EQ(got.size(), 40u);
    ASSERT_EQ(Trimmed(got), expected) << "x=" << PrintF(30, x) << " d=" << d;
  }
}

// Away from exact ties, the E digits and exponent equal the C library's.
TEST(FieldFormat, ExponentMatchesCorrectRounding) {
  std::mt19937_64 random(54321u);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-1000, 1000);
  std::uniform_int_distribution<int> decimals(1, 12);
  for (int i = 0; i < 20000; ++i) {
    // The exponents from -1000 to 1000 reach close to both ends of the double range. The mantissa
    // can come out exactly zero, which has no E exponent to compare, so that case is skipped.
    const double x = std::ldexp(mantissa(random), exponent(random));
    if (x == 0.0) continue;
    const int d = decimals(random);
    // 1P,Ew.d shows d+1 significant digits, as %.{d}e does.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", d, x);
    std::string expected = buffer;
    const std::size_t e = expected.find('e');
    const int power = std::atoi(expected.c_str() + e + 1);
    char exponentText[16];
    // Exponents of two digits are written as "E±dd". Three-digit exponents drop the letter and use
    // "±ddd", as in " 1.000+100" in ExponentRange.
    if (std::abs(power) <= 99) {
      std::snprintf(exponentText, sizeof exponentText, "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
    } else {
      std::snprintf(exponentText, sizeof exponentText, "%c%03d", power < 0 ? '-' : '+', std::abs(power));
    }
    expected = expected.substr(0, e) + exponentText;
    // Scale 1 puts one digit before the point, the same layout as %.*e. The 30-column field leaves
    // leading blanks, which Trimmed removes.
    ASSERT_EQ(Trimmed(FormatExponent(x, 30, d, 1)), expected) << buffer;
  }
}

// Each value is exactly representable, including 4503599627370495.5, which is 2^52 - 0.5. A writer
// that rounds ties to even would give "0.12" for 0.125 and "2." for 2.5, so these expectations
// tell the two rules apart.
TEST(FieldFormat, TiesRoundAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* fixed;
  };
  // Values that are exact binary ties at the digit shown.
  const Case cases[] = {
      {0.5, 0, "1."},         {1.5, 0, "2."},          {2.5, 0, "3."},       {-2.5, 0, "-3."},
      {0.125, 2, "0.13"},     {0.375, 2, "0.38"},      {-0.625, 2, "-0.63"}, {1.0625, 3, "1.063"},
      {1e22 + 0.0, 0, "10000000000000000000000."},   {0.0078125, 6, "0.007813"},
      {4503599627370495.5, 0, "4503599627370496."},  {-0.0009765625, 9, "-0.000976563"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Trimmed(FormatFixed(c.value, 40, c.decimals)), c.fixed);
  }
  // Scale 0 writes 0.ddd form, so 0.125 at two digits is 0.13 with exponent +00. Width 9 leaves
  // one blank in front.
  EXPECT_EQ(FormatExponent(0.125, 9, 2, 0), " 0.13E+00");
  EXPECT_EQ(FormatExponent(-2.5, 9, 1, 0), " -0.3E+01");
  EXPECT_EQ(FormatExponent(1.0625, 10, 3, 1), " 1.063E+00");
}

TEST(FieldFormat, NearTiesFollowTheExactValue) {
  // The nearest doubles to these decimals lie on either side of the tie.
  EXPECT_EQ(FormatFixed(0.145, 5, 2), " 0.14");  // 0.14499999999999999
  EXPECT_EQ(FormatFixed(0.135, 5, 2), " 0.14");  // 0.13500000000000001
  EXPECT_EQ(FormatFixed(2.675, 5, 2), " 2.67");  // 2.67499999999999982
  EXPECT_EQ(FormatFixed(1.005, 5, 2), " 1.00");  // 1.00499999999999989
  // Just above and below an exact tie, by one unit in the last place.
  EXPECT_EQ(FormatFixed(std::nextafter(0.125, 0.0), 5, 2), " 0.12");
  EXPECT_EQ(FormatFixed(std::nextafter(0.125, 1.0), 5, 2), " 0.13");
  // 1234.5 is a tie at four significant digits. One unit below it, the value must round down to
  // 0.1234, not up to 0.1235.
  EXPECT_EQ(FormatExponent(std::nextafter(1234.5, 0.0), 12, 4, 0), "  0.1234E+04");
}

TEST(FieldFormat, WidthIsAlwaysKept) {
  const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 123.456, -99999.5, 1e10, -1e-10, 1e300,
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};
  for (const double v : values) {
    for (int w = 1; w <= 16; ++w) {
      for (int d = 0; d < w && d <= 8; ++d) {
        SCOPED_TRACE(std::to_string(v) + " w=" + std::to_string(w) + " d=" + std::to_string(d));
        EXPECT_EQ(FormatFixed(v, w, d).size(), static_cast<std::size_t>(w));
        // Each scale from -1 to 2 gets the same length check. This covers NaN, the infinities and
        // values too wide for the field.
        for (int k = -1; k <= 2; ++k) EXPECT_EQ(FormatExponent(v, w, d, k).size(), static_cast<std::size_t>(w));
      }
    }
  }
  for (const long long v : {0LL, 7LL, -7LL, 123456LL, -2147483648LL}) {
    for (int w = 1; w <= 12; ++w) {
      // -2147483648 needs 11 columns, so the narrower widths check that a value that does not fit
      // still yields exactly w characters.
      EXPECT_EQ(FormatInteger(v, w, -1).size(), static_cast<std::size_t>(w));
      EXPECT_EQ(FormatInteger(v, w, 3).size(), static_cast<std::size_t>(w));
    }
  }
}

TEST(FieldFormat, ExponentRange) {
  EXPECT_EQ(FormatExponent(1e99, 10, 3, 0), " 0.100+100");
  // 9.9996e98 at three digits carries to 0.100 times 10^100. The carry raises the exponent to
  // three digits, and the E letter is then dropped.
  EXPECT_EQ(FormatExponent(9.9996e98, 10, 3, 0), " 0.100+100");
  EXPECT_EQ(FormatExponent(9.99e98, 10, 3, 0), " 0.999E+99");
  EXPECT_EQ(FormatExponent(1e-99, 10, 3, 0), " 0.100E-98");
  EXPECT_EQ(FormatExponent(1e99, 10, 3, 1), " 1.000E+99");
  EXPECT_EQ(FormatExponent(1e100, 10, 3, 1), " 1.000+100");
  // Scale factors outside the digits shown cannot be written.
  EXPECT_EQ(FormatExponent(1.0, 10, 3, 5), "**********");
  EXPECT_EQ(FormatExponent(1.0, 10, 3, -3), "**********");
}

TEST(FieldFormat, ParseRealField) {
  double value = 0.0;
  // Blanks around the number are accepted, and the exponent may be written with E or, as below, D.
  EXPECT_TRUE(ParseRealField("  -12.5E+2  ", 0, value));
  EXPECT_EQ(value, -1250.0);
  // The value is kept when the digit count and the exponent cancel out. A 1 in the 401st decimal
  // place scaled by E+400 comes back as exactly 0.1, even though each part alone is outside the
  // double range.
  EXPECT_TRUE(ParseRealField("0." + std::string(400, '0') + "1E+400", 0, value));
  EXPECT_EQ(value, 0.1);
  EXPECT_TRUE(ParseRealField("1" + std::string(400, '0'), 0, value));
  EXPECT_TRUE(std::isinf(value));
  EXPECT_TRUE(ParseRealField("1" + std::string(400, '0') + "D-400", 0, value));
  EXPECT_EQ(value, 1.0);
  EXPECT_TRUE(ParseRealField("4.9406564584124654E-324", 0, value));
  EXPECT_EQ(value, std::numeric_limits<double>::denorm_min());
  // A value below the smallest subnormal still parses successfully, giving zero. A 401-digit
  // integer with no exponent gives infinity.
  EXPECT_TRUE(ParseRealField("2.5e-400", 0, value));
  EXPECT_EQ(value, 0.0);
  // The 3.0 set here shows that a text the reader rejects leaves the target unchanged.
  value = 3.0;
  EXPECT_FALSE(ParseRealField("1.0.", 0, value));
  EXPECT_EQ(value, 3.0);
}

}  // namespace
}  // namespace trema::detail
