// The CSV files as they are made now against the way they were made before
// (kept here as written then: printf's "%.8g" through a string stream), byte
// for byte on the engine's own plot data of the examples, a long sweep with
// missing and extreme values, and every kind of double.
#include "views/csv_export.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace trema::host {
namespace old_csv {


// 2π to double precision. The reference code divides a circular frequency by it to get hertz.
constexpr double kTwoPi = 6.283185307179586;

// Non-finite values give an empty cell between the commas. Finite ones are printed with %.8g: at
// most 8 significant digits, switching to exponent form for exponents below -4 or from 8 up. For
// example, 99999999.5 rounds to 8 digits as 1e+08, and 1e-5 gives "1e-05".
std::string Cell(double v) {
  if (!std::isfinite(v)) return "";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.8g", v);
  return buffer;
}


// Writes a header of two frequency columns, eight stiffness and eight damping names with bracketed
// units, then one row per constants entry. Each row starts with omega / 2π and omega. Units are
// written exactly as given, with no quoting or escaping.
std::string OldImpedanceCsv(const PlotData& plot, const UnitNames& u) {
  std::ostringstream out;
  // These arrays line up with kStiffnessNames and kDampingNames: three translation, three
  // rotation, then two cross entries.
  const std::array<std::string, 8> kUnits = {u.translationStiffness, u.translationStiffness, u.translationStiffness,
                                             u.rotationStiffness,    u.rotationStiffness,    u.rotationStiffness,
                                             u.crossStiffness,       u.crossStiffness};
  const std::array<std::string, 8> cUnits = {u.translationDamping, u.translationDamping, u.translationDamping,
                                             u.rotationDamping,    u.rotationDamping,    u.rotationDamping,
                                             u.crossDamping,       u.crossDamping};
  out << "frequency [Hz],circular frequency [rad/s]";
  for (std::size_t k = 0; k < 8; ++k) out << "," << kStiffnessNames[k] << " [" << kUnits[k] << "]";
  for (std::size_t k = 0; k < 8; ++k) out << "," << kDampingNames[k] << " [" << cUnits[k] << "]";
  out << "\n";
  for (const ConstantsRow& row : plot.constants) {
    out << Cell(row.omega / kTwoPi) << "," << Cell(row.omega);
    for (double v : row.stiffness) out << "," << Cell(v);
    for (double v : row.damping) out << "," << Cell(v);
    out << "\n";
  }
  return out.str();
}

// Builds the header by load kind: transient gets a time column; random gets density units per
// rad/s; every other kind, kUnknown included, gets the harmonic form.
std::string OldResponseCsv(const PlotData& plot, const UnitNames& u) {
  std::ostringstream out;
  const std::string& len = u.length;
  if (plot.kind == LoadKind::kTransient) {
    out << "time [s],X [" << len << "],Y [" << len << "],Z [" << len << "],RX [rad],RY [rad],RZ [rad]\n";
  } else if (plot.kind == LoadKind::kRandom) {
    // The densities are per rad/s (integrate over the circular frequency).
    out << "frequency [Hz],circular frequency [rad/s],X [" << len << "**2/(rad/s)],Y [" << len
        << "**2/(rad/s)],Z [" << len << "**2/(rad/s)],RX [rad**2/(rad/s)],RY [rad**2/(rad/s)],RZ [rad**2/(rad/s)]\n";
  } else {
    out << "frequency [Hz],circular frequency [rad/s],X [" << len << "],Y [" << len << "],Z [" << len
        << "],RX [rad],RY [rad],RZ [rad]\n";
  }
  // A transient row writes x as it is. Other kinds treat x as a circular frequency and put x / 2π
  // first; for example, x = 314.15926 gives about 50 Hz.
  for (const ResponseRow& row : plot.response) {
    if (plot.kind == LoadKind::kTransient) {
      out << Cell(row.x);
    } else {
      out << Cell(row.x / kTwoPi) << "," << Cell(row.x);
    }
    for (double v : row.y) out << "," << Cell(v);
    out << "\n";
  }
  return out.str();
}


}  // namespace old_csv

namespace {

// Reads the whole golden plot file as bytes, with no newline translation.
std::string GoldenPlotText(const std::string& name) {
  std::ifstream in(std::string(TREMA_GOLDEN_DIR) + "/" + name + ".plot", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The units include a comma, double quotes and an empty string, header text that the two writers
// must copy in the same way.
UnitNames AwkwardUnits() {
  UnitNames u;
  u.length = "m";
  u.force = "kN";
  u.translationStiffness = "kN/m";
  u.rotationStiffness = "kN-m/rad, \"q\"";
  u.crossStiffness = "kN/rad";
  u.translationDamping = "kN-s/m";
  u.rotationDamping = "kN-m-s/rad";
  u.crossDamping = "";
  return u;
}

// Each golden example is parsed once, and both CSV outputs must match the reference writer byte
// for byte. The non-empty check keeps the comparison from passing on two empty plots.
TEST(CsvExport, EveryExampleByteForByteAsBefore) {
  for (const char* example : {"compressor_halfspace", "eccentric_fan_footing", "embedded_footing", "embedded_pile_cap",
                              "multilayer_block", "pile_parabolic_weakened", "press_stratum", "random_crusher",
                              "single_pile", "transient_impact", "turbine_rectangular"}) {
    SCOPED_TRACE(example);
    const PlotData plot = ParsePlotData(GoldenPlotText(example));
    ASSERT_FALSE(plot.response.empty());
    const UnitNames units = AwkwardUnits();
    EXPECT_EQ(ImpedanceCsv(plot, units), old_csv::OldImpedanceCsv(plot, units));
    EXPECT_EQ(ResponseCsv(plot, units), old_csv::OldResponseCsv(plot, units));
  }
}

// Rows of values of every kind: any bit pattern (every exponent, subnormals,
// NaN and infinities), round and tie-like decimals, zeros of both signs, for
// each load kind.
TEST(CsvExport, AnyValuesByteForByteAsBefore) {
  // A fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 random(8u);
  // The kind of value depends on k % 5. Case 1 gives thousandths from -1000 to 999.999. Case 2
  // scales an integer by a power of two from 2^-60 to 2^59. Case 3's nine-digit mantissa sits at
  // %.8g's rounding point. Each element draws new random numbers of its column's kind.
  const auto value = [&](int k) {
    switch (k % 5) {
      case 0:
        return std::bit_cast<double>(random());
      case 1:
        return static_cast<double>(random() % 2000000) / 1000.0 - 1000.0;
      case 2:
        return std::ldexp(static_cast<double>(random() % 100000000), static_cast<int>(random() % 120) - 60);
      case 3:
        return (random() % 2 ? -1.0 : 1.0) * 1.23456785 * std::pow(10.0, static_cast<int>(random() % 40) - 20);
      default: {
        const double special[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                                  99999999.5, 0.000123456785, 1e-5, 1e16};
        return special[random() % std::size(special)];
      }
    }
  };
  // Each load kind runs through 4000 rows. Successive columns use r to r + 4, so neighbouring
  // columns of a row draw values of different kinds.
  for (const LoadKind kind : {LoadKind::kHarmonic, LoadKind::kTransient, LoadKind::kRandom, LoadKind::kUnknown}) {
    PlotData plot;
    plot.kind = kind;
    for (int r = 0; r < 4000; ++r) {
      ConstantsRow c;
      c.omega = value(r);
      for (double& v : c.stiffness) v = value(r + 1);
      for (double& v : c.damping) v = value(r + 2);
      plot.constants.push_back(c);
      ResponseRow row;
      row.x = value(r + 3);
      for (double& v : row.y) v = value(r + 4);
      plot.response.push_back(row);
    }
    const UnitNames units = AwkwardUnits();
    ASSERT_EQ(ImpedanceCsv(plot, units), old_csv::OldImpedanceCsv(plot, units));
    ASSERT_EQ(ResponseCsv(plot, units), old_csv::OldResponseCsv(plot, units));
  }
}

}  // namespace
}  // namespace trema::host
