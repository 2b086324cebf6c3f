// The results summary of a run and the design checks an engineer makes by
// hand: peaks of each degree of freedom, the response at the operating speed,
// resonance risks and user-chosen limits.
#ifndef TREMA_HOST_RUN_SUMMARY_H_
#define TREMA_HOST_RUN_SUMMARY_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine_call/plot_data.h"

namespace trema::host {

// What the host knows of the deck from the engine's work file (one item per
// record): the gravitational constant (unit system), MATR and the load type.
struct DeckFacts {
  double gravity = 0.0;
  bool english = false;
  bool printMatrices = false;
  LoadKind load = LoadKind::kUnknown;
};
DeckFacts ReadDeckFacts(std::string_view workFile);

// Unit texts of the deck's unit system.
struct UnitNames {
  std::string length;       // m / ft
  std::string force;        // kN / lb
  std::string translationStiffness;
  std::string rotationStiffness;
  std::string crossStiffness;
  std::string translationDamping;
  std::string rotationDamping;
  std::string crossDamping;
};
UnitNames UnitsOf(const DeckFacts& facts);

inline constexpr std::array<const char*, 6> kDofNames = {"X", "Y", "Z", "RX", "RY", "RZ"};
inline constexpr std::array<const char*, 8> kStiffnessNames = {"KXX", "KYY", "KWW", "KPPX",
                                                               "KPPY", "KZT", "KXP", "KYP"};
inline constexpr std::array<const char*, 8> kDampingNames = {"CXX", "CYY", "CWW", "CPPX",
                                                             "CPPY", "CZT", "CXP", "CYP"};

struct Limits {
  std::optional<double> amplitude;  // translations, length units
  std::optional<double> velocity;   // translations, length units per second
};

// A limit check asked for on a run that analysed nothing (null in JSON).
inline constexpr const char* kNotEvaluated = "not evaluated";

struct DofSummary {
  double peak = 0.0;        // peak amplitude / motion / expected peak
  double peakAt = 0.0;      // Hz (harmonic), s (transient), apparent frequency Hz (random)
  double standardDeviation = 0.0;  // random only
  double peakFactor = 0.0;         // random only
  bool hasOperating = false;
  double operatingAmplitude = 0.0;  // harmonic, at the operating speed
  double operatingVelocity = 0.0;   // harmonic, omega x amplitude
  std::vector<double> resonanceRisks;  // Hz of peaks within +-20 % of the operating speed
  std::string amplitudeCheck;  // "pass", "FAIL", kNotEvaluated, or empty when not asked for
  std::string velocityCheck;
};

struct RunSummary {
  LoadKind kind = LoadKind::kUnknown;
  UnitNames units;
  std::array<DofSummary, 6> dofs{};
  bool hasStatic = false;
  double staticOmega = 0.0;
  std::array<double, 8> staticStiffness{};
  std::optional<double> operatingHz;
  bool analysed = false;  // the plot data holds response curves
  std::vector<std::string> notes;
};

// Builds the summary from the plot data, the report text (random statistics)
// and the deck facts; operatingHz and limits are optional.
RunSummary Summarise(const PlotData& plot, std::string_view report, const DeckFacts& facts,
                     std::optional<double> operatingHz, const Limits& limits);

// Parses an operating speed with its unit: "1500rpm", "25hz", "25 Hz".
// Returns the frequency in Hz, or nothing when the text has no known unit.
std::optional<double> ParseOperatingSpeed(std::string_view text);

std::string SummaryText(const RunSummary& summary);
// The summary as a JSON object and as the document --json prints (numbers
// that are not finite are null).
nlohmann::ordered_json SummaryJsonObject(const RunSummary& summary, std::string_view outcome);
std::string SummaryJson(const RunSummary& summary, std::string_view outcome);

}  // namespace trema::host

#endif  // TREMA_HOST_RUN_SUMMARY_H_
