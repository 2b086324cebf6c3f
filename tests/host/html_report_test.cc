// The charts' coordinates with two decimals against the general conversion
// (std::to_chars, fixed, precision 2): exact ties, values just beside them,
// every magnitude, signs and zeros, and what is not finite.
#include "views/html_report.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace trema::host {
namespace {

std::string General(double v) {
  char buffer[400];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
  return std::string(buffer, r.ptr);
}

std::string Fixed2(double v) {
  std::string out = "x";
  AppendFixed2(out, v);
  return out.substr(1);
}

TEST(ChartCoordinates, TwoDecimalsAsTheGeneralConversionWritesThem) {
  std::vector<double> values = {0.0, -0.0, 0.005, 0.015, 0.025, 0.125, 0.375, -0.125, -0.001, -0.004999, 0.994999,
                                0.995, 1.005, 2.675, 99.995, 1e-300, -1e-300, 4.9e-324, 1e14, 999999999999999.9,
                                1e15, -1e15, 1.5e15, 1e300, std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Exact ties (multiples of 1/8, 1/200 as binary allows) and their neighbours.
  for (int k = -4000; k <= 4000; ++k) {
    const double tie = k / 8.0;
    values.insert(values.end(), {tie, std::nextafter(tie, 1e9), std::nextafter(tie, -1e9), k / 200.0,
                                 std::nextafter(k / 200.0, 1e9), std::nextafter(k / 200.0, -1e9)});
  }
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> pixels(-2000.0, 2000.0);
  for (int k = 0; k < 100000; ++k) values.push_back(pixels(random));
  for (int k = 0; k < 100000; ++k) {
    // Any bit pattern: every exponent.
    const std::uint64_t bits = random();
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  int mismatches = 0;
  for (const double v : values) {
    if (Fixed2(v) != General(v) && ++mismatches <= 10) {
      ADD_FAILURE() << "value " << std::hexfloat << v << ": " << Fixed2(v) << " against " << General(v);
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(Fixed2(0.125), "0.12");
  EXPECT_EQ(Fixed2(0.375), "0.38");
  EXPECT_EQ(Fixed2(-0.001), "-0.00");
}

}  // namespace
}  // namespace trema::host
