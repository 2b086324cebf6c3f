// The engine's raw results file (names.dat record results=FILE) read into
// matrices: the mass matrix, the complex dynamic stiffness of every analysed
// frequency and the complex response of the load type. The layout of the
// file is described in docs/results-schema.md.
#ifndef TREMA_HOST_RESULTS_ENGINE_RESULTS_H_
#define TREMA_HOST_RESULTS_ENGINE_RESULTS_H_

#include <Eigen/Dense>

#include <array>
#include <complex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trema::results {

using Matrix6d = Eigen::Matrix<double, 6, 6>;
using Matrix6cd = Eigen::Matrix<std::complex<double>, 6, 6>;
using Vector6d = Eigen::Matrix<double, 6, 1>;
using Vector6cd = Eigen::Matrix<std::complex<double>, 6, 1>;
using Vector3cd = Eigen::Matrix<std::complex<double>, 3, 1>;
using Vector3d = Eigen::Vector3d;

enum class LoadType { kNone, kHarmonic, kTransient, kRandom };

// Names of the six motions, in the order of every vector and matrix.
inline constexpr std::array<const char*, 6> kDofNames = {"X", "Y", "Z", "RX", "RY", "RZ"};

struct Units {
  std::string system;  // "SI", "English" or "none"
  std::string length;
  std::string force;
  std::string moment;
  std::string mass;
  std::string massInertia;
};

struct HarmonicResults {
  std::string loadKind;                 // "NONQ" or "QUAD"
  std::array<double, 6> load{};         // load amplitudes as read
  std::vector<Vector6cd> appliedLoad;   // per frequency: the load vector solved for
  std::vector<Vector6cd> response;      // per frequency: complex amplitudes at the centre of gravity
};

struct TransientResults {
  double timeStep = 0.0;
  std::vector<double> time;
  std::vector<Vector6d> load;               // per time row
  std::vector<Vector6d> response;           // per time row
  std::vector<Vector6cd> loadSpectrum;      // per analysed frequency
  std::vector<Vector6cd> responseSpectrum;  // per analysed frequency
};

struct RandomStatistics {
  double apparentHz = 0.0;
  double peakFactor = 0.0;
  double deviation = 0.0;
  double peak = 0.0;
};

struct RandomResults {
  double duration = 0.0;
  double frequencyStep = 0.0;
  std::array<RandomStatistics, 6> statistics{};
  std::vector<Matrix6cd> load;      // load spectral matrix per frequency
  std::vector<Matrix6cd> response;  // response spectral matrix per frequency (per rad/s)
};

// One frequency the host asked besides the deck's sweep (names.dat record
// frequencies=), computed exactly as a sweep frequency.
struct RefinementFrequency {
  double omega = 0.0;  // rad/s
  double hz = 0.0;
  std::string label;   // as the host gave it
  std::string status;  // "ok", or why the stiffness or response is missing
  std::optional<Matrix6cd> stiffness;  // K(omega) before the mass term is subtracted
  std::optional<Vector6cd> appliedLoad;  // harmonic loads
  std::optional<Vector6cd> response;     // harmonic loads, when solved
};

struct EngineResults {
  int schemaVersion = 0;
  std::string engineVersion;
  Units units;
  LoadType loadType = LoadType::kNone;
  bool complete = false;
  Vector3d centreOfGravity = Vector3d::Zero();  // x, y and height above the base
  Matrix6d mass = Matrix6d::Zero();
  std::vector<double> omega;           // rad/s
  std::vector<double> hz;
  std::vector<Matrix6cd> stiffness;    // K(omega) before the mass term is subtracted
  HarmonicResults harmonic;
  TransientResults transient;
  RandomResults random;
  // The frequencies asked besides the sweep, in the order asked (empty when
  // none was asked or the sweep stopped before them).
  std::vector<RefinementFrequency> refinement;
};

// Reads the text of a results file. Returns nothing and sets `error` when
// the text is not JSON, not a results file of a known schema version or its
// arrays do not agree in length.
std::optional<EngineResults> ParseEngineResults(std::string_view text, std::string& error);

// The same from the text already parsed.
std::optional<EngineResults> EngineResultsOf(const nlohmann::ordered_json& document, std::string& error);

// Reads a results file from disk (see ParseEngineResults).
std::optional<EngineResults> ReadEngineResults(const std::string& path, std::string& error);

}  // namespace trema::results

#endif  // TREMA_HOST_RESULTS_ENGINE_RESULTS_H_
