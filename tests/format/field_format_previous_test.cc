// The field writers that append to the record against the writers as they
// stood before (std::to_chars into strings, kept in previous_field_format.h):
// byte for byte over millions of values, for every field the run's layouts
// use and for edge widths, decimals and scale factors. Values: arbitrary bit
// patterns, decimal ties (k.5 10^n, x.xx5), binary ties and their neighbours,
// powers of ten and their neighbours, subnormals, the extremes of the double
// range, signed zeros, NaN and infinities.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "format/field_format.h"
#include "format/previous_field_format.h"
#include "format/report_writer.h"

namespace trema::detail {
namespace {

// A real field: F (scale unused) or E.
struct RealField {
  char letter;
  int width;
  int decimals;
  int scale;
};

// The F and E fields of the run's layouts, with the scale factor in force.
constexpr RealField kLayoutFields[] = {
    {'E', 10, 3, 1},  {'E', 13, 5, 1},  {'E', 12, 5, 1},  {'E', 13, 5, 0},  {'E', 9, 2, 1},   {'E', 12, 4, 1},
    {'E', 11, 4, 1},  {'E', 14, 4, 0},  {'E', 13, 6, 1},  {'E', 10, 3, 0},  {'F', 12, 5, 0},  {'F', 7, 3, 0},
    {'F', 7, 2, 0},   {'F', 8, 3, 0},   {'F', 12, 4, 0},  {'F', 9, 3, 0},   {'F', 9, 4, 0},   {'F', 5, 3, 0},
    {'F', 11, 3, 0},  {'F', 20, 0, 0},  {'F', 11, 4, 0},  {'F', 8, 4, 0},   {'F', 6, 3, 0},   {'F', 5, 2, 0},
    {'F', 10, 4, 0},  {'F', 10, 3, 0},
};

// Deterministic stream of values of every kind the writers meet.
class ValueSource {
 public:
  explicit ValueSource(std::uint64_t seed) : random_(seed) {}

  unsigned Pick(unsigned count) { return static_cast<unsigned>(random_() % count); }

  // `digits`: the digits shown (decimals of F, significant digits of E), so
  // that ties fall at the digit that is rounded.
  double Next(int digits, bool fixed) {
    switch (Pick(12)) {
      case 0:
      case 1:  // any bit pattern
        return std::bit_cast<double>(random_());
      case 2:
        return Signed(DecimalTie(digits, fixed));
      case 3:
        return Signed(Neighbour(DecimalTie(digits, fixed)));
      case 4: {  // a binary tie at the last decimal shown, or next to it
        const double tie = std::ldexp(static_cast<double>(2 * Pick(1u << 24) + 1), -(digits + 1));
        return Signed(Pick(2) == 0 ? tie : Neighbour(tie));
      }
      case 5: {  // powers of ten and values that carry into one
        const double power = std::pow(10.0, static_cast<int>(Pick(81)) - 40);
        const double factor[] = {1.0, 0.99999999, 0.9999995, 0.99995, 0.5, 0.95, 9.9999995, 0.049999};
        const double x = power * factor[Pick(8)];
        return Signed(Pick(3) == 0 ? Neighbour(x) : x);
      }
      case 6:
      case 7: {  // the magnitudes of a report
        std::uniform_real_distribution<double> mantissa(0.5, 1.0);
        return Signed(std::ldexp(mantissa(random_), static_cast<int>(Pick(161)) - 80));
      }
      case 8: {  // a short decimal, as read from a deck
        char text[48];
        std::snprintf(text, sizeof text, "%u.%0*ue%d", Pick(100000), static_cast<int>(Pick(6)) + 1, Pick(1000000),
                      static_cast<int>(Pick(61)) - 30);
        return Signed(std::strtod(text, nullptr));
      }
      case 9: {  // anywhere in the exponent range, subnormals included
        std::uniform_real_distribution<double> mantissa(0.5, 1.0);
        return Signed(std::ldexp(mantissa(random_), static_cast<int>(Pick(2100)) - 1075));
      }
      case 10: {  // integers, as integer values written in real fields
        return Signed(static_cast<double>(random_() >> Pick(64)));
      }
      default: {
        const double extremes[] = {0.0,
                                   std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::epsilon(),
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN(),
                                   1e-300,
                                   1e300,
                                   0.5,
                                   9.5,
                                   99.5};
        const double x = extremes[Pick(12)];
        return Signed(Pick(3) == 0 ? Neighbour(x) : x);
      }
    }
  }

 private:
  double Signed(double x) { return Pick(2) == 0 ? x : -x; }
  double Neighbour(double x) { return std::nextafter(x, Pick(2) == 0 ? 0.0 : 1e308); }

  // The nearest double to a decimal whose digit after those shown is a 5:
  // d.ddd5 10^n for E fields, ddd.dd5 for F fields.
  double DecimalTie(int digits, bool fixed) {
    std::string text;
    if (fixed) {
      text = std::to_string(Pick(1000000) >> Pick(20)) + ".";
      for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + Pick(10));
      text += '5';
      if (Pick(4) == 0) text += std::to_string(Pick(10));
    } else {
      text = std::to_string(1 + Pick(9)) + ".";
      for (int i = 1; i < digits; ++i) text += static_cast<char>('0' + Pick(10));
      text += '5';
      text += "e" + std::to_string(static_cast<int>(Pick(71)) - 35);
    }
    return std::strtod(text.c_str(), nullptr);
  }

  std::mt19937_64 random_;
};

std::string Hex(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", x);
  return text;
}

// A field appended to a record keeps what the record held before it.
std::string Appended(const RealField& field, double x) {
  std::string record = "ab";
  if (field.letter == 'F') {
    AppendFixed(record, x, field.width, field.decimals);
  } else {
    AppendExponent(record, x, field.width, field.decimals, field.scale);
  }
  return record;
}

std::string Previous(const RealField& field, double x) {
  return field.letter == 'F' ? previous_format::FormatFixed(x, field.width, field.decimals)
                             : previous_format::FormatExponent(x, field.width, field.decimals, field.scale);
}

std::string Current(const RealField& field, double x) {
  return field.letter == 'F' ? FormatFixed(x, field.width, field.decimals)
                             : FormatExponent(x, field.width, field.decimals, field.scale);
}

// Digits the field shows, where its ties lie.
int ShownDigits(const RealField& field) {
  if (field.letter == 'F') return field.decimals;
  return field.scale > 0 ? field.decimals + 1 : std::max(field.decimals + field.scale, 1);
}

::testing::AssertionResult AgreesWithPrevious(const RealField& field, double x) {
  const std::string expected = Previous(field, x);
  const std::string got = Current(field, x);
  const std::string appended = Appended(field, x);
  if (got == expected && appended == "ab" + expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << field.letter << field.width << "." << field.decimals << " scale "
                                       << field.scale << " of " << Hex(x) << ": '" << got << "', appended '"
                                       << appended << "' instead of '" << expected << "'";
}

TEST(FieldFormatPrevious, LayoutFieldsAgreeWithThePreviousWriters) {
  ValueSource source(20261217u);
  for (const RealField& field : kLayoutFields) {
    SCOPED_TRACE(std::string(1, field.letter) + std::to_string(field.width) + "." + std::to_string(field.decimals));
    for (int i = 0; i < 100'000; ++i) {
      const double x = source.Next(ShownDigits(field), field.letter == 'F');
      ASSERT_TRUE(AgreesWithPrevious(field, x));
    }
  }
}

// Every width from too narrow for anything (asterisks) over the width where
// the zero before the point is dropped to wide fields, decimals up to beyond
// the integer arithmetic, scale factors on either side.
TEST(FieldFormatPrevious, EveryWidthDecimalsAndScaleAgreesWithThePreviousWriters) {
  ValueSource source(17122026u);
  for (int i = 0; i < 2'400'000; ++i) {
    RealField field{};
    field.letter = source.Pick(2) == 0 ? 'F' : 'E';
    field.decimals = static_cast<int>(source.Pick(source.Pick(8) == 0 ? 32 : 12));
    field.scale = field.letter == 'F' ? 0 : static_cast<int>(source.Pick(9)) - 4;
    const int natural = field.decimals + (field.letter == 'F' ? 3 : 7);
    field.width = std::max(1, natural - 4 + static_cast<int>(source.Pick(16)));
    const double x = source.Next(ShownDigits(field), field.letter == 'F');
    ASSERT_TRUE(AgreesWithPrevious(field, x));
  }
}

// Every double of a few short ranges around ties and carries, one after the other.
TEST(FieldFormatPrevious, ConsecutiveDoublesAroundTiesAgreeWithThePreviousWriters) {
  const double centres[] = {0.125, 0.0125, 1.0005, 2.5e-5, 9.9995, 99999.5, 0.5, 1e-5, 123456.5, 1e15, 0.95};
  const RealField fields[] = {{'F', 8, 3, 0}, {'F', 7, 2, 0}, {'F', 12, 5, 0}, {'F', 20, 0, 0},
                              {'E', 10, 3, 1}, {'E', 13, 5, 0}, {'E', 12, 5, 1}, {'E', 9, 2, 1}};
  for (const double centre : centres) {
    for (const RealField& field : fields) {
      double x = centre;
      for (int i = 0; i < 2000; ++i) x = std::nextafter(x, 0.0);
      for (int i = 0; i < 4000; ++i, x = std::nextafter(x, 1e308)) {
        ASSERT_TRUE(AgreesWithPrevious(field, x));
        ASSERT_TRUE(AgreesWithPrevious(field, -x));
      }
    }
  }
}

TEST(FieldFormatPrevious, IntegersAndTextsAgreeWithThePreviousWriters) {
  std::mt19937_64 random(42u);
  const long long extremes[] = {0, 1, -1, 9, 10, -10, 99999, -99999, std::numeric_limits<long long>::max(),
                                std::numeric_limits<long long>::min()};
  for (int i = 0; i < 400'000; ++i) {
    const long long value = i < 200 ? extremes[i % 10] : static_cast<long long>(random() >> (random() % 64)) *
                                                             (random() % 2 == 0 ? 1 : -1);
    const int width = 1 + static_cast<int>(random() % 22);
    const int minDigits = static_cast<int>(random() % 24) - 1;
    std::string appended = "ab";
    AppendInteger(appended, value, width, minDigits);
    const std::string expected = previous_format::FormatInteger(value, width, minDigits);
    ASSERT_EQ(FormatInteger(value, width, minDigits), expected) << value << " I" << width << "." << minDigits;
    ASSERT_EQ(appended, "ab" + expected) << value << " I" << width << "." << minDigits;
  }
  const std::string_view texts[] = {"", "A", "ABCD", "FOUNDATION", "  lead", "trail  "};
  for (const std::string_view text : texts) {
    for (int width = -1; width <= 12; ++width) {
      if (width == 0) continue;
      std::string appended = "ab";
      AppendText(appended, text, width);
      EXPECT_EQ(FormatText(text, width), previous_format::FormatText(text, width)) << text << " A" << width;
      EXPECT_EQ(appended, "ab" + previous_format::FormatText(text, width)) << text << " A" << width;
    }
  }
  for (int width = 0; width <= 5; ++width) {
    std::string appended = "ab";
    AppendAsterisks(appended, width);
    EXPECT_EQ(Asterisks(width), previous_format::Asterisks(width));
    EXPECT_EQ(appended, "ab" + previous_format::Asterisks(width));
  }
}

// Whole records: fields appended one after the other by the record writer
// equal the previous writers' fields put side by side.
TEST(FieldFormatPrevious, RecordsAreThePreviousFieldsSideBySide) {
  ReportWriter writer;
  ValueSource source(7u);
  for (int i = 0; i < 20'000; ++i) {
    const double a = source.Next(5, false);
    const double b = source.Next(3, true);
    const double c = source.Next(3, false);
    const int n = static_cast<int>(source.Pick(2000)) - 1000;
    const FieldValue values[] = {n, a, b, c, "TEXT", a};
    const std::vector<std::string> records =
        writer.Format("1X,I5,1P,E13.5,0P,F8.3,'|',E10.3,/,A6,1X,-1P,E12.4", values);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], " " + previous_format::FormatInteger(n, 5, -1) + previous_format::FormatExponent(a, 13, 5, 1) +
                              previous_format::FormatFixed(b, 8, 3) + "|" +
                              previous_format::FormatExponent(c, 10, 3, 0));
    EXPECT_EQ(records[1], "  TEXT " + previous_format::FormatExponent(a, 12, 4, -1));
  }
}

}  // namespace
}  // namespace trema::detail
