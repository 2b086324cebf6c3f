// The forces at the head of every pile of a group, for the response of a
// run: read from the engine's pile forces file (names.dat record
// pileForces=FILE, docs/results-schema.md), combined with the cap's motion
// of the raw results file, and summarised for the pile designer (peaks over
// the sweep or the record, the value at the operating speed, the governing
// pile of every force).
//
// Forces are those the cap exerts on the pile heads, in global axes (order
// FX, FY, FZ, MX, MY, MZ, moments about the head) and in each pile's own axes
// (shears along the pile's x and y, the axial force along its axis, positive
// when it pulls the pile up, the two bending moments and the torque).
#ifndef TREMA_HOST_RESULTS_PILE_FORCES_H_
#define TREMA_HOST_RESULTS_PILE_FORCES_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/derivations.h"
#include "engine_call/engine_results.h"

namespace trema::results {

// Names of the six forces in global axes, and in a pile's own axes.
inline constexpr std::array<const char*, 6> kPileForceNames = {"FX", "FY", "FZ", "MX", "MY", "MZ"};
inline constexpr std::array<const char*, 6> kPileLocalForceNames = {"QX", "QY", "N", "MXP", "MYP", "T"};
inline constexpr std::array<const char*, 6> kPileLocalForceText = {
    "shear along the pile's x", "shear along the pile's y", "axial force",
    "moment about the pile's x", "moment about the pile's y", "torque"};

struct PileLayout {
  int number = 0;  // from 1, in the order of the deck's pile rows
  double x = 0.0;  // plan position of the head (length unit)
  double y = 0.0;
  // Rows: the pile's own x, y and z (its axis, upwards) in global components.
  Eigen::Matrix3d axes = Eigen::Matrix3d::Identity();
  bool Battered() const { return !axes.isIdentity(0.0); }
};

struct PileForceFile {
  bool pileGroup = false;
  bool complete = false;
  double headDepth = 0.0;     // of the heads below the centre of gravity
  bool fixedHeads = true;
  bool interaction = false;
  bool capSideLayers = false;  // the embedded cap's side layers carry a share too
  std::vector<PileLayout> piles;
  std::vector<double> omega;
  // [frequency][pile]: force r at the head for a unit cap motion j.
  std::vector<std::vector<Matrix6cd>> forces;
};

// Reads the text of a pile forces file. Nothing, with `error` set, when it
// is not one of a known schema version or its lists do not agree.
std::optional<PileForceFile> ParsePileForces(std::string_view text, std::string& error);

// The head motion d = T u of a pile at (x, y), `h` below the centre of
// gravity, for a cap motion u, as the group solution moves the heads.
Matrix6d PileHeadTransform(double x, double y, double h);

// The six forces in global axes turned into the pile's own axes.
Matrix6d PileAxesRotation(const PileLayout& pile);

// The summary of one force of one pile.
struct PileForcePeak {
  double value = 0.0;   // peak amplitude (harmonic), largest magnitude (transient), expected peak (random)
  double at = 0.0;      // rad/s (harmonic, random: 0) or s (transient) of the peak
  bool atEdge = false;  // harmonic: the largest sample is at an end of the sweep
  std::optional<double> atOperatingSpeed;  // harmonic: amplitude at the operating speed in the sweep
  double deviation = 0.0;                  // random: standard deviation
};

// The governing pile of one force: the largest peak (none when every pile's
// peak is below the noise floor, kNoiseFloor times the largest peak of the
// forces, or of the moments, of any pile).
struct GoverningPile {
  int pile = 0;  // index into piles (-1 when there is no pile)
  double value = 0.0;
  double at = 0.0;
  std::optional<double> atOperatingSpeed;  // the largest value at the operating speed
  int operatingPile = -1;                  // and its pile
};

struct PileForceResponse {
  bool available = false;
  LoadType loadType = LoadType::kNone;
  PileForceFile file;  // layout; `forces` is released once the responses are formed
  std::vector<double> omega;
  std::vector<double> time;  // transient
  // Harmonic: per frequency per pile the complex forces, global axes;
  // transient: their spectra.
  std::vector<std::vector<Vector6cd>> harmonic;
  // Transient: per time row per pile, global axes.
  std::vector<std::vector<Vector6d>> history;
  // Random: per frequency per pile the auto spectral densities (per rad/s),
  // global axes, and in the pile's own axes.
  std::vector<std::vector<Vector6d>> density;
  std::vector<std::vector<Vector6d>> localDensity;
  // Per pile, per force: global axes and the pile's own axes.
  std::vector<std::array<PileForcePeak, 6>> global;
  std::vector<std::array<PileForcePeak, 6>> local;
  std::array<GoverningPile, 6> governingGlobal{};
  std::array<GoverningPile, 6> governingLocal{};
  bool anyBattered = false;
  std::string note;  // why nothing is available, when the file was read but does not fit
};

// The forces of the run's response. `operatingHz`: the operating speed.
// Nothing is available when the file holds no pile group or its frequencies
// are not those of the results.
PileForceResponse DerivePileForces(const EngineResults& r, PileForceFile file, std::optional<double> operatingHz);

// The transient histories of spectra X_k at the solved frequencies k = 0 ..
// n/2 of a record of n points, completed and transformed as the engine
// transforms the response spectrum (conjugate mirror, real ends, positive
// exponent, no scaling); the real part of every row.
std::vector<double> SpectrumHistory(const std::vector<std::complex<double>>& spectrum, std::size_t n);

}  // namespace trema::results

#endif  // TREMA_HOST_RESULTS_PILE_FORCES_H_
