// The response of the foundation to the machines of a loads file: each
// component solved at its own frequency from the engine's dynamic stiffness
// there, u = (K(ω) − ω²M)⁻¹ F, at the centre of gravity and at every point;
// the components combined per location, the severity zones of the combined
// velocity, the limits and the separation of the natural frequencies from
// every running speed and harmonic.
#ifndef TREMA_HOST_MACHINES_LOAD_RESPONSE_H_
#define TREMA_HOST_MACHINES_LOAD_RESPONSE_H_

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design/design_results.h"
#include "design/run_summary.h"
#include "engine_call/engine_results.h"
#include "machines/load_cases.h"

namespace trema::host {

// The label a machine frequency carries in the refinement requests.
inline constexpr const char* kMachineFrequencyLabel = "machine load";

// Every distinct frequency (rad/s) the running machines' components need,
// sorted.
std::vector<double> MachineOmegas(const LoadCases& cases);

// Metres to the length unit of a deck of this unit system (1 for SI,
// 1/0.3048 for English), and the velocity unit of the severity values.
double LengthPerMetre(const results::Units& units);

struct ComponentResponse {
  std::string kind;  // "harmonic" or "unbalance"
  double order = 1.0;
  double hz = 0.0;
  bool evaluated = false;  // false: the stiffness at hz was not analysed
  Vector6c load{};         // about the centre of gravity
  Vector6c response{};     // X, Y, Z, RX, RY, RZ at the centre of gravity
  std::vector<std::array<Complex, 3>> points;  // per --point, in their order
};

struct MachineResponse {
  std::string name;
  double speedHz = 0.0;
  bool idle = false;
  std::vector<ComponentResponse> components;
};

struct LocationMotion {
  std::string location;  // "centre of gravity" or the point's name
  CombinedMotion combined;
};

struct LocationSeverity {
  std::string location;
  std::array<double, 3> rmsVelocity{};  // x, y, z in the severity unit (mm/s, in/s)
  double velocityRms = 0.0;             // the largest of the three
  std::string zone;                     // "A" ... "D"
};

struct LoadLimitCheck {
  std::string location;
  std::string quantity;  // "amplitude" or "velocity"
  double limit = 0.0;
  double value = 0.0;  // the largest combined peak of the three translations
  bool pass = true;
};

struct SeparationCheck {
  double naturalHz = 0.0;
  std::string machine;
  double order = 1.0;
  double hz = 0.0;
  double separation = 0.0;  // |f_n − f| / f
  bool pass = true;
};

struct LoadCaseResults {
  bool asked = false;
  bool evaluated = false;  // every running component was solved
  SeverityClass severityClass;
  bool absolute = false;
  std::string velocityUnit;  // "mm/s" or "in/s"
  std::string lengthUnit;    // the deck's
  std::vector<MachineResponse> machines;
  std::vector<LocationMotion> combined;     // centre of gravity first, then the points
  std::vector<LocationSeverity> severity;   // same order
  std::vector<LoadLimitCheck> limits;
  std::vector<SeparationCheck> separation;
  double separationBand = 0.2;
  // A zone C or D, a limit or a separation that fails, or a component not
  // evaluated: the run's exit status is 3.
  bool Fails() const;
};

// Solves the load cases on the engine's results: the stiffness at each
// component's frequency is taken from the frequencies analysed besides the
// sweep or from the sweep itself. `naturalHz`: the natural frequencies the
// separation is checked against (band: the relative separation asked).
LoadCaseResults SolveLoadCases(const LoadCases& cases, const results::EngineResults& r,
                               const std::vector<NamedPoint>& points, const Limits& limits,
                               const std::vector<double>& naturalHz, double separationBand);

// loadCases of results.json and --json.
nlohmann::ordered_json LoadCasesJson(const LoadCaseResults& l);
// The terminal's section: each machine's contribution, the combination, the
// zones and the checks.
std::string LoadCasesText(const LoadCaseResults& l);
// The page's section: a table of each machine's contribution, the
// combination with its zones and checks, and the severity chart
// (displacement amplitude against frequency on log axes with the lines of
// constant RMS velocity at the zone boundaries).
std::string LoadCasesHtml(const LoadCaseResults& l);
// load_cases.csv: one row per machine component and location, then the
// combination per location.
std::string LoadCasesCsv(const LoadCaseResults& l);

}  // namespace trema::host

#endif  // TREMA_HOST_MACHINES_LOAD_RESPONSE_H_
