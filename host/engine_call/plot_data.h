// Reading the plot data file of a run: the frequency count, the stiffness and
// damping constants per frequency (when MATR was given) and the response
// curves of the load type. The file carries no headings; its record widths
// tell the blocks apart, and fields filled with asterisks (values too wide for
// their columns) read as NaN.
#ifndef TREMA_HOST_PLOT_DATA_H_
#define TREMA_HOST_PLOT_DATA_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace trema::host {

enum class LoadKind { kUnknown, kHarmonic, kTransient, kRandom };

// One frequency of the constants block: omega (rad/s), KXX, KYY, KWW, KPPX,
// KPPY, KZT, KXP, KYP and CXX, CYY, CWW, CPPX, CPPY, CZT, CXP, CYP.
struct ConstantsRow {
  double omega = 0.0;
  std::array<double, 8> stiffness{};
  std::array<double, 8> damping{};
};

// One point of a response curve: x is the circular frequency (rad/s) for
// harmonic and random loads, the time (s) for transient loads; y the six
// degrees of freedom (x, y, z translations, rotations about x, y, z).
struct ResponseRow {
  double x = 0.0;
  std::array<double, 6> y{};
};

struct PlotData {
  int frequencyCount = 0;
  bool hasCount = false;
  std::vector<ConstantsRow> constants;
  LoadKind kind = LoadKind::kUnknown;
  int timePointCount = 0;  // transient: the count record
  std::vector<ResponseRow> response;
  std::vector<std::string> problems;  // records that could not be read
};

// Parses the text of a plot data file.
PlotData ParsePlotData(std::string_view text);

// One fixed-width numeric field; blank or asterisks give NaN.
double ParseField(std::string_view field);

const char* LoadKindName(LoadKind kind);

}  // namespace trema::host

#endif  // TREMA_HOST_PLOT_DATA_H_
