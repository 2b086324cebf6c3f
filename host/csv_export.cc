/*
 * Turns plot data into CSV text and writes it into a folder. impedance.csv has one row per
 * circular frequency, with eight stiffness and eight damping columns. response.csv has six
 * response columns, led by time for transient loads or by frequency in Hz and rad/s otherwise.
 * WriteCsvFiles returns an empty string on success, or a message for the first step that failed.
 */
#include "csv_export.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace trema::host {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Non-finite values become empty cells, so the row keeps its column count. %.8g keeps eight
// significant digits: 1234567.891 is written as 1234567.9.
std::string Cell(double v) {
  if (!std::isfinite(v)) return "";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.8g", v);
  return buffer;
}

}  // namespace

std::string ImpedanceCsv(const PlotData& plot, const UnitNames& u) {
  std::ostringstream out;
  // Units pair by index with kStiffnessNames and kDampingNames: three translation, three rotation,
  // then two cross terms.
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
    // Hz is omega / 2π, so omega 314.159265 gives 50.
    out << Cell(row.omega / kTwoPi) << "," << Cell(row.omega);
    for (double v : row.stiffness) out << "," << Cell(v);
    for (double v : row.damping) out << "," << Cell(v);
    out << "\n";
  }
  return out.str();
}

std::string ResponseCsv(const PlotData& plot, const UnitNames& u) {
  std::ostringstream out;
  const std::string& len = u.length;
  // For transient loads, row.x is a time. For the other kinds it is a circular frequency, matching
  // the header chosen here.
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

std::string WriteCsvFiles(const std::filesystem::path& dir, const PlotData& plot, const UnitNames& units) {
  std::error_code ec;
  // Succeeds without error when the folder already exists.
  std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot create " + dir.string() + ": " + ec.message();
  // impedance.csv is written only when there are constants. response.csv is always written, even
  // if it holds only its header.
  if (!plot.constants.empty()) {
    std::ofstream out(dir / "impedance.csv", std::ios::trunc);
    out << ImpedanceCsv(plot, units);
    // The stream state is checked after writing, so a file that failed to open is reported here
    // too.
    if (!out) return "cannot write " + (dir / "impedance.csv").string();
  }
  std::ofstream out(dir / "response.csv", std::ios::trunc);
  out << ResponseCsv(plot, units);
  if (!out) return "cannot write " + (dir / "response.csv").string();
  return {};
}

}  // namespace trema::host
