// The production F and E writers against the reference writers (the C
// library's conversion with guard digits and an exact look at ties) over
// millions of values: arbitrary bit patterns, exact binary ties at the digit
// shown and their neighbours, short decimals as a deck writes them, and the
// extremes of the double range.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "format/field_format.h"
#include "format/reference_field_format.h"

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

TEST(FieldFormatReference, FixedAgreesWithTheReferenceWriter) {
  ValueSource source(20261217u);
  constexpr int kValues = 600'000;
  for (int i = 0; i < kValues; ++i) {
    const int decimals = static_cast<int>(source.Pick(16));
    const int width = decimals + 1 + static_cast<int>(source.Pick(24));
    const double x = source.Next(decimals);
    const std::string expected = reference_format::FormatFixed(x, width, decimals);
    const std::string got = FormatFixed(x, width, decimals);
    if (got != expected) {
      char exact[64];
      std::snprintf(exact, sizeof exact, "%a", x);
      FAIL() << "F" << width << "." << decimals << " of " << exact << ": '" << got << "' instead of '" << expected
             << "'";
    }
  }
}

TEST(FieldFormatReference, ExponentAgreesWithTheReferenceWriter) {
  ValueSource source(17122026u);
  constexpr int kValues = 1'200'000;
  for (int i = 0; i < kValues; ++i) {
    const int decimals = 1 + static_cast<int>(source.Pick(16));
    const int scale = static_cast<int>(source.Pick(5)) - 2;
    const int width = decimals + 4 + static_cast<int>(source.Pick(12));
    const double x = source.Next(decimals);
    const std::string expected = reference_format::FormatExponent(x, width, decimals, scale);
    const std::string got = FormatExponent(x, width, decimals, scale);
    if (got != expected) {
      char exact[64];
      std::snprintf(exact, sizeof exact, "%a", x);
      FAIL() << "E" << width << "." << decimals << " scale " << scale << " of " << exact << ": '" << got
             << "' instead of '" << expected << "'";
    }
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
