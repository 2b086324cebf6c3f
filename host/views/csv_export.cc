/*
 * Turns a run's plot data into CSV text and files: an impedance table with the frequency in Hz and
 * rad/s and eight stiffness and eight damping columns, and a response table whose header and first
 * columns depend on the load kind (time for transient runs, frequency otherwise, with
 * spectral-density units for random loads). Cells are written without a locale and left empty for
 * missing values, so the columns stay aligned. WriteCsvFiles creates the folder, writes
 * impedance.csv only when there are impedance rows and always writes response.csv, returning an
 * empty string on success or the first error message.
 */
#include "views/csv_export.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace trema::host {

namespace {

// Converts circular frequency to Hz: 314.159 rad/s gives 50 Hz.
constexpr double kTwoPi = 6.283185307179586;

// A value as "%.8g" prints it (std::to_chars with a precision writes what
// printf writes, without a locale); nothing for a missing value.
void AppendCell(std::string& out, double v) {
  // A non-finite value writes nothing; the callers still write its comma, so the column position
  // is kept.
  if (!std::isfinite(v)) return;
  char buffer[32];
  // Eight significant digits in general format: 1/3 writes "0.33333333" and 0.1 writes "0.1".
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 8);
  out.append(buffer, static_cast<std::size_t>(r.ptr - buffer));
}

// A row of values: first, then every one of `rest` after a comma.
template <typename Values>
void AppendValues(std::string& out, const Values& rest) {
  // The caller writes the first cell, so every value here is preceded by a comma.
  for (const double v : rest) {
    out += ',';
    AppendCell(out, v);
  }
}

}  // namespace

std::string ImpedanceCsv(const PlotData& plot, const UnitNames& u) {
  std::string out;
  out.reserve(512 + plot.constants.size() * 18 * 16);
  // Unit per column, in the order of the names: three translations, three rotations, two cross
  // terms.
  const std::array<const std::string*, 8> kUnits = {&u.translationStiffness, &u.translationStiffness,
                                                    &u.translationStiffness, &u.rotationStiffness,
                                                    &u.rotationStiffness,    &u.rotationStiffness,
                                                    &u.crossStiffness,       &u.crossStiffness};
  const std::array<const std::string*, 8> cUnits = {&u.translationDamping, &u.translationDamping,
                                                    &u.translationDamping, &u.rotationDamping,
                                                    &u.rotationDamping,    &u.rotationDamping,
                                                    &u.crossDamping,       &u.crossDamping};
  out += "frequency [Hz],circular frequency [rad/s]";
  for (std::size_t k = 0; k < 8; ++k) ((out += ',') += kStiffnessNames[k]) += " [" + *kUnits[k] + "]";
  for (std::size_t k = 0; k < 8; ++k) ((out += ',') += kDampingNames[k]) += " [" + *cUnits[k] + "]";
  out += '\n';
  for (const ConstantsRow& row : plot.constants) {
    AppendCell(out, row.omega / kTwoPi);
    out += ',';
    AppendCell(out, row.omega);
    AppendValues(out, row.stiffness);
    AppendValues(out, row.damping);
    out += '\n';
  }
  return out;
}

std::string ResponseCsv(const PlotData& plot, const UnitNames& u) {
  std::string out;
  out.reserve(512 + plot.response.size() * 8 * 16);
  const std::string& len = u.length;
  // Transient rows start with time in s; the other kinds hold circular frequency in x and start
  // with Hz and rad/s.
  if (plot.kind == LoadKind::kTransient) {
    out += "time [s],X [" + len + "],Y [" + len + "],Z [" + len + "],RX [rad],RY [rad],RZ [rad]\n";
  } else if (plot.kind == LoadKind::kRandom) {
    // The densities are per rad/s (integrate over the circular frequency).
    out += "frequency [Hz],circular frequency [rad/s],X [" + len + "**2/(rad/s)],Y [" + len + "**2/(rad/s)],Z [" +
           len + "**2/(rad/s)],RX [rad**2/(rad/s)],RY [rad**2/(rad/s)],RZ [rad**2/(rad/s)]\n";
  } else {
    out += "frequency [Hz],circular frequency [rad/s],X [" + len + "],Y [" + len + "],Z [" + len +
           "],RX [rad],RY [rad],RZ [rad]\n";
  }
  for (const ResponseRow& row : plot.response) {
    if (plot.kind == LoadKind::kTransient) {
      AppendCell(out, row.x);
    } else {
      AppendCell(out, row.x / kTwoPi);
      out += ',';
      AppendCell(out, row.x);
    }
    AppendValues(out, row.y);
    out += '\n';
  }
  return out;
}

std::string WriteCsvFiles(const std::filesystem::path& dir, const PlotData& plot, const UnitNames& units) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot create " + dir.string() + ": " + ec.message();
  // Runs without impedance rows get no impedance.csv.
  if (!plot.constants.empty()) {
    std::ofstream out(dir / "impedance.csv", std::ios::trunc);
    out << ImpedanceCsv(plot, units);
    // The stream state is checked after writing, so a file that could not be opened is reported
    // here too.
    if (!out) return "cannot write " + (dir / "impedance.csv").string();
  }
  std::ofstream out(dir / "response.csv", std::ios::trunc);
  out << ResponseCsv(plot, units);
  if (!out) return "cannot write " + (dir / "response.csv").string();
  // An empty string means both files were written.
  return {};
}

}  // namespace trema::host
