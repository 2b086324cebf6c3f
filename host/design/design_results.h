// The design results of a run, derived from the engine's raw results file:
// natural frequencies with their damping, the motion of named points of the
// block, the force passed to the soil or the piles, the checks an engineer
// signs (operating speed, amplitude and velocity limits, peaks, wrap-around)
// and the limits of the model this run touches. Written as results.json, a
// terminal section, keys of the --json summary, CSV files.
#ifndef TREMA_HOST_DESIGN_RESULTS_H_
#define TREMA_HOST_DESIGN_RESULTS_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "design/derivations.h"
#include "engine_call/engine_results.h"
#include "design/pile_forces.h"
#include "design/run_summary.h"

namespace trema::host {

// The page of docs that describes the model limits a run is flagged for.
inline constexpr const char* kModelLimitsDoc = "docs/model-limits.md";

// A point of the block named on the command line, in the deck's frame (x, y
// as the centre of gravity under CONS, z the height above the base).
struct NamedPoint {
  std::string name;
  results::Vector3d position = results::Vector3d::Zero();
};

// Reads "NAME=x,y,z". Returns nothing and sets `error` when the text is not
// of that form (a name of printable characters without commas or quotes, and
// three finite numbers).
std::optional<NamedPoint> ParsePointOption(std::string_view text, std::string& error);

// Whether the deck's pile group interacts (INTE given for a group of more
// than one pile), from the engine's work file (one item per record).
bool PileInteractionOn(std::string_view workFile);

// The soil factors a names file passes to the engine (1 when absent).
struct SoilFactors {
  double modulus = 1.0;
  double damping = 1.0;
};
SoilFactors SoilFactorsOf(std::string_view namesFile);

// The dense kernel the processor gives the pile-group solver: the same
// feature test the engine makes ("AVX2/FMA" or "portable").
std::string DenseKernelPath();

struct DesignInput {
  std::vector<NamedPoint> points;
  std::optional<double> operatingHz;
  double separationBand = results::kDefaultSeparationBand;
  Limits limits;
  bool pileInteraction = false;
  UnitNames units;
};

// One response peak of a location's translation (the centre of gravity or a
// point), located between sweep points.
struct PeakEntry {
  std::string location;
  int direction = 0;  // 0, 1, 2: x, y, z
  results::ResponsePeak peak;
};

// One limit check of a translation at a location.
struct LimitEntry {
  std::string location;
  std::string quantity;  // "amplitude" or "velocity"
  int direction = 0;
  std::string basis;     // "peak" or "at operating speed"
  std::optional<double> value;  // nothing: not evaluated
  double limit = 0.0;
  std::optional<double> utilisation;
  bool ok = true;
  std::string note;
};

// A limit of the model this run meets, pointing to its description.
struct ModelLimitFlag {
  std::string id;
  std::string message;
  std::string doc;  // docs/model-limits.md#anchor
};

struct LocationResponse {
  NamedPoint point;
  results::HarmonicPointResponse harmonic;
  std::vector<results::Vector3d> history;          // transient
  results::RandomPointResponse random;             // random
  std::vector<results::Vector3d> randomSpectrum;   // random: auto spectra x, y, z per rad/s
};

// One input diagnostic of the run (severity, deck line and column, item,
// message, hint), as the engine's diagnostics file gives them.
struct DiagnosticEntry {
  std::string severity;
  int line = 0;
  int column = 0;
  std::string item;
  std::string message;
  std::string hint;
  bool followOn = false;  // a consequence of an earlier message
};

struct DesignResults {
  // The engine's echo of the model read, as compact JSON (results.json's
  // object `model`); empty when the engine wrote none.
  std::string modelJson;
  bool available = false;  // the engine's results were read
  results::LoadType loadType = results::LoadType::kNone;
  std::vector<double> omega;
  std::vector<double> time;
  std::vector<results::NaturalFrequency> modes;
  std::vector<results::OperatingSpeedCheck> operating;
  double separationBand = results::kDefaultSeparationBand;
  std::optional<double> operatingHz;
  LocationResponse centre;               // the centre of gravity
  std::vector<LocationResponse> points;  // the named points
  std::vector<results::Vector6cd> transmitted;                   // harmonic, transient spectra
  std::vector<std::optional<double>> transmissibility;           // harmonic
  std::vector<results::Vector6d> transmittedDensity;             // random: diagonal of K S K^H
  // The forces at every pile head of a pile group (not available for other
  // foundations), filled from the engine's pile forces file.
  results::PileForceResponse pileForces;
  std::vector<PeakEntry> peaks;
  // Harmonic loads with an operating speed: |u| of the six motions of the
  // centre of gravity at that speed, computed there by the engine (nothing
  // when it could not be analysed).
  std::optional<std::array<double, 6>> operatingAmplitude;
  std::vector<LimitEntry> limitChecks;
  results::WrapAroundCheck wrapAround;
  std::vector<results::NegativeDamping> negativeDamping;
  std::vector<ModelLimitFlag> modelLimits;
  UnitNames units;
  // The run's input diagnostics: results.json lists them under
  // "diagnostics" (filled by the host from the engine's diagnostics file).
  std::vector<DiagnosticEntry> diagnostics;
};

// Derives everything from the engine's results.
DesignResults DeriveDesign(const results::EngineResults& engine, const DesignInput& input);

// The summary's design numbers (peaks, the response at the operating speed,
// the modes too close to it, the limit checks of the centre of gravity)
// replaced by those of the design results, so that the terminal, --json and
// the page show the one value each quantity has. Nothing changes when the
// design results are not available.
void TakeDesignNumbers(RunSummary& summary, const DesignResults& design);

// True when a limit check failed.
bool AnyLimitFailed(const DesignResults& design);
// True when the separation from the operating speed could not be evaluated:
// an operating speed was given, the sweep was analysed, and no natural
// frequency was located.
bool SeparationNotEvaluated(const DesignResults& design);
// True when a limit was asked for but could not be evaluated.
bool AnyLimitNotEvaluated(const DesignResults& design);

// The schema version of results.json (docs/results-schema.md lists the
// changes from one version to the next).
inline constexpr int kResultsSchemaVersion = 2;

struct Provenance {
  std::string engineVersion;
  std::string hostVersion;
  std::string deckSha256;
  std::vector<std::string> options;  // the command line after the program name
  SoilFactors soil;
  std::string date;  // UTC, ISO 8601
  std::string denseKernel;
};

// The current time as UTC ISO 8601 ("2026-12-17T02:59:00Z").
std::string UtcNow();

// results.json: the engine's raw results (`engine`, the engine's results
// file as parsed; anything but an object when there were none) with the
// host's members added after them.
std::string ResultsJson(nlohmann::ordered_json engine, const DesignResults& design, const Provenance& provenance,
                        std::string_view outcome, int exitStatus);

// The terminal section: natural frequencies, the worst check at each
// location, the model limits met.
std::string DesignSummaryText(const DesignResults& design);

// The --json summary with the design keys added (naturalFrequencies, points,
// checks, modelLimits; null where not evaluated).
std::string AddDesignToSummaryJson(std::string_view summaryJson, const DesignResults& design);
// The same keys added to a summary object being built.
void AddDesignKeys(nlohmann::ordered_json& summary, const DesignResults& design);

// points.csv and transmitted_force.csv.
std::string PointsCsv(const DesignResults& design);
std::string TransmittedForceCsv(const DesignResults& design);

// The direction names of translations and the six motions.
const char* DirectionName(int direction);

}  // namespace trema::host

#endif  // TREMA_HOST_DESIGN_RESULTS_H_
