// The production F and E writers against the reference writers (the C
// library's conversion with guard digits and an exact look at ties) over
// millions of values: arbitrary bit patterns, exact binary ties at the digit
// shown and their neighbours, short decimals as a deck writes them, and the
// extremes of the double range.
#include <algorithm>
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
#include "format/reference_field_format.h"
#include "format/report_writer.h"

namespace trema::detail {
namespace {

// Deterministic stream of values of every kind the writers meet.
class ValueSource {
 public:
  explicit ValueSource(std::uint64_t seed) : random_(seed) {}

  // Exact ties and their neighbours come one in sixteen each: they are the
  // slow path of both writers.
  double Next(int decimals) {
    switch (Pick(16)) {
      case 0:
      case 7:
      case 8: {  // any bit pattern, NaN and infinities included now and then
        const double x = std::bit_cast<double>(random_());
        return x;
      }
      case 1:  // a tie at `decimals` decimals: an odd multiple of 2^-(decimals + 1)
        return Signed(std::ldexp(static_cast<double>(2 * Pick(1u << 20) + 1), -(decimals + 1)));
      case 2: {  // next to a tie
        const double tie = std::ldexp(static_cast<double>(2 * Pick(1u << 20) + 1), -(decimals + 1));
        return Signed(std::nextafter(tie, Pick(2) == 0 ? 0.0 : 1e300));
      }
      case 3: {  // an integer ending in 5 over a power of two: a tie at some significant digit
        const double m = static_cast<double>(10 * Pick(1u << 30) + 5);
        return Signed(std::ldexp(m, -static_cast<int>(Pick(12))));
      }
      case 4:
      case 9:
      case 10: {  // a short decimal, as read from a deck
        char text[48];
        std::snprintf(text, sizeof text, "%u.%0*ue%d", Pick(100000), static_cast<int>(Pick(6)) + 1, Pick(1000000),
                      static_cast<int>(Pick(41)) - 20);
        return Signed(std::strtod(text, nullptr));
      }
      case 5:
      case 11:
      case 12:
      case 13: {  // moderate magnitudes, the bulk of a report
        std::uniform_real_distribution<double> mantissa(0.5, 1.0);
        return Signed(std::ldexp(mantissa(random_), static_cast<int>(Pick(81)) - 40));
      }
      case 6:
      case 14: {  // values that round to zero or to a power of ten
        const double power = std::pow(10.0, static_cast<int>(Pick(31)) - 15);
        const double factor[] = {0.9999999999, 0.99995, 0.999999, 1.0, 0.49, 0.5, 0.51, 9.9996};
        return Signed(power * factor[Pick(8)]);
      }
      default: {  // the extremes: subnormal, huge, signed zeros
        const double extremes[] = {0.0,
                                   std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::epsilon(),
                                   1e-300,
                                   1e300,
                                   0.5};
        const double x = extremes[Pick(8)];
        return Signed(Pick(2) == 0 ? x : std::nextafter(x, 1e308));
      }
    }
  }

  unsigned Pick(unsigned count) { return static_cast<unsigned>(random_() % count); }

 private:
  double Signed(double x) { return Pick(2) == 0 ? x : -x; }

  std::mt19937_64 random_;
};

// One field of the writers against the reference, both as a whole field and
// appended to a record that already holds text.
::testing::AssertionResult AgreesWithReference(char letter, int width, int decimals, int scale, double x) {
  std::string expected;
  std::string got;
  std::string appended = "ab";
  if (letter == 'F') {
    expected = reference_format::FormatFixed(x, width, decimals);
    got = FormatFixed(x, width, decimals);
    AppendFixed(appended, x, width, decimals);
  } else {
    expected = reference_format::FormatExponent(x, width, decimals, scale);
    got = FormatExponent(x, width, decimals, scale);
    AppendExponent(appended, x, width, decimals, scale);
  }
  if (got == expected && appended == "ab" + expected) return ::testing::AssertionSuccess();
  char exact[64];
  std::snprintf(exact, sizeof exact, "%a", x);
  return ::testing::AssertionFailure() << letter << width << "." << decimals << " scale " << scale << " of "
                                       << exact << ": '" << got << "', appended '" << appended << "' instead of '"
                                       << expected << "'";
}

TEST(FieldFormatReference, FixedAgreesWithTheReferenceWriter) {
  ValueSource source(20261217u);
  constexpr int kValues = 600'000;
  for (int i = 0; i < kValues; ++i) {
    // Now and then decimals beyond the writers' integer arithmetic, and
    // widths from too narrow for anything (asterisks) to wide.
    const int decimals = static_cast<int>(source.Pick(source.Pick(8) == 0 ? 32 : 16));
    const int width = std::max(1, decimals - 3 + static_cast<int>(source.Pick(28)));
    const double x = source.Next(decimals);
    ASSERT_TRUE(AgreesWithReference('F', width, decimals, 0, x));
  }
}

TEST(FieldFormatReference, ExponentAgreesWithTheReferenceWriter) {
  ValueSource source(17122026u);
  constexpr int kValues = 1'200'000;
  for (int i = 0; i < kValues; ++i) {
    const int decimals = static_cast<int>(source.Pick(source.Pick(8) == 0 ? 32 : 17));
    const int scale = static_cast<int>(source.Pick(9)) - 4;
    const int width = std::max(1, decimals + 2 + static_cast<int>(source.Pick(14)));
    const double x = source.Next(decimals);
    ASSERT_TRUE(AgreesWithReference('E', width, decimals, scale, x));
  }
}

// Every double of a few short ranges around decimal ties and carries, one
// after the other, in the fields of the run's layouts.
TEST(FieldFormatReference, ConsecutiveDoublesAroundTiesAgreeWithTheReferenceWriter) {
  struct Field {
    char letter;
    int width;
    int decimals;
    int scale;
  };
  const double centres[] = {0.125, 0.0125, 1.0005, 2.5e-5, 9.9995, 99999.5, 0.5, 1e-5, 123456.5, 1e15, 0.95};
  const Field fields[] = {{'F', 8, 3, 0},  {'F', 7, 2, 0},  {'F', 12, 5, 0}, {'F', 20, 0, 0},
                          {'E', 10, 3, 1}, {'E', 13, 5, 0}, {'E', 12, 5, 1}, {'E', 9, 2, 1}};
  for (const double centre : centres) {
    for (const Field& field : fields) {
      double x = centre;
      for (int i = 0; i < 500; ++i) x = std::nextafter(x, 0.0);
      for (int i = 0; i < 1000; ++i, x = std::nextafter(x, 1e308)) {
        ASSERT_TRUE(AgreesWithReference(field.letter, field.width, field.decimals, field.scale, x));
        ASSERT_TRUE(AgreesWithReference(field.letter, field.width, field.decimals, field.scale, -x));
      }
    }
  }
}

// I fields against the C library's integer conversion; A fields and
// asterisks, appended, equal the whole fields.
TEST(FieldFormatReference, IntegersAgreeWithTheCLibrary) {
  std::mt19937_64 random(42u);
  const long long extremes[] = {0, 1, -1, 9, 10, -10, 99999, -99999, std::numeric_limits<long long>::max(),
                                std::numeric_limits<long long>::min()};
  for (int i = 0; i < 200'000; ++i) {
    const long long value = i < 200 ? extremes[i % 10] : static_cast<long long>(random() >> (random() % 64)) *
                                                             (random() % 2 == 0 ? 1 : -1);
    const int width = 1 + static_cast<int>(random() % 22);
    const int minDigits = static_cast<int>(random() % 24) - 1;
    const std::string expected = reference_format::FormatInteger(value, width, minDigits);
    std::string appended = "ab";
    AppendInteger(appended, value, width, minDigits);
    ASSERT_EQ(FormatInteger(value, width, minDigits), expected) << value << " I" << width << "." << minDigits;
    ASSERT_EQ(appended, "ab" + expected) << value << " I" << width << "." << minDigits;
  }
  for (const std::string_view text : {"", "A", "ABCD", "FOUNDATION", "  lead", "trail  "}) {
    for (int width = -1; width <= 12; ++width) {
      if (width == 0) continue;
      std::string appended = "ab";
      AppendText(appended, text, width);
      EXPECT_EQ(appended, "ab" + FormatText(text, width)) << text << " A" << width;
    }
  }
  for (int width = 0; width <= 5; ++width) {
    std::string appended = "ab";
    AppendAsterisks(appended, width);
    EXPECT_EQ(appended, "ab" + std::string(static_cast<std::size_t>(width), '*'));
  }
}

// Whole records: fields appended one after the other by the record writer
// equal the reference fields put side by side.
TEST(FieldFormatReference, RecordsAreTheReferenceFieldsSideBySide) {
  ReportWriter writer;
  ValueSource source(7u);
  for (int i = 0; i < 20'000; ++i) {
    const double a = source.Next(5);
    const double b = source.Next(3);
    const double c = source.Next(3);
    const int n = static_cast<int>(source.Pick(2000)) - 1000;
    const FieldValue values[] = {n, a, b, c, "TEXT", a};
    const std::vector<std::string> records =
        writer.Format("1X,I5,1P,E13.5,0P,F8.3,'|',E10.3,/,A6,1X,-1P,E12.4", values);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], " " + reference_format::FormatInteger(n, 5, -1) +
                              reference_format::FormatExponent(a, 13, 5, 1) + reference_format::FormatFixed(b, 8, 3) +
                              "|" + reference_format::FormatExponent(c, 10, 3, 0));
    EXPECT_EQ(records[1], "  TEXT " + reference_format::FormatExponent(a, 12, 4, -1));
  }
}

// Precisions longer than any stack buffer: the conversion goes to the heap.
TEST(FieldFormatReference, VeryLongFieldsAgreeWithTheReferenceWriter) {
  const double values[] = {1e300, -std::numeric_limits<double>::max(), 0.1, -0.125,
                           std::numeric_limits<double>::denorm_min()};
  for (const double x : values) {
    SCOPED_TRACE(x);
    EXPECT_EQ(FormatFixed(x, 1700, 1250), reference_format::FormatFixed(x, 1700, 1250));
    EXPECT_EQ(FormatExponent(x, 1800, 1700, 1), reference_format::FormatExponent(x, 1800, 1700, 1));
  }
}

}  // namespace
}  // namespace trema::detail
