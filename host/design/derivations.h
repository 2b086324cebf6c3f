// What an engineer derives from the engine's raw results: natural
// frequencies and modal damping, the motion of any point of the rigid block,
// the force the soil or the piles pass to the foundation, and the checks a
// design is signed against.
//
// Frame: right-handed, z up; x, y as the centre of gravity and the piles are
// given in the deck, z the height above the base. Rotations in rad.
#ifndef TREMA_HOST_RESULTS_DERIVATIONS_H_
#define TREMA_HOST_RESULTS_DERIVATIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "engine_call/engine_results.h"

namespace trema::results {

// ---------------------------------------------------------------- modes

enum class ModePosition { kInSweep, kBelowSweep, kAboveSweep };
const char* ModePositionText(ModePosition p);  // "in sweep", "below sweep", "above sweep"

struct NaturalFrequency {
  double omega = 0.0;  // rad/s
  double hz = 0.0;
  double dampingRatio = 0.0;  // phi^T Im K phi / (2 phi^T Re K phi)
  int dominant = 0;           // index into kDofNames
  std::array<double, 6> mode{};  // largest component +1
  ModePosition position = ModePosition::kInSweep;
};

// The frequencies where Re K(w) - w^2 M is singular: the sorted eigenvalues
// lambda_i(w) of M^-1 Re K(w) at every sweep point, each branch followed
// along the sweep, and every crossing lambda_i(w) = w^2 located by
// interpolating lambda_i linearly in w between the two sweep points around
// it. A branch still below w^2 at the first point (above at the last) has
// its mode below (above) the sweep: reported at sqrt(lambda_i) of that end
// point's stiffness. Damping, mode shape and dominant motion (the largest
// share phi_j (M phi)_j of the kinetic energy) come from the stiffness
// interpolated to that frequency. Empty when M is not positive definite or
// no frequency was analysed. Sorted by frequency.
std::vector<NaturalFrequency> NaturalFrequencies(const EngineResults& r);

// The motions whose row of the mass matrix is zero (a zero mass or moment of
// inertia): they have no natural frequency of their own, and NaturalFrequencies
// finds those of the others with them condensed out.
std::vector<int> MasslessMotions(const Matrix6d& mass);

// ---------------------------------------------------------------- points

// Complex motion u + theta x r of the point at `position`, r = position - centre
// of gravity, for the six motions `u` of the centre of gravity.
Vector3cd PointMotion(const Vector6cd& u, const Vector3d& position, const Vector3d& centreOfGravity);
// The 3x6 matrix T with PointMotion = T u.
Eigen::Matrix<double, 3, 6> PointTransform(const Vector3d& position, const Vector3d& centreOfGravity);

struct HarmonicPointResponse {
  std::vector<Vector3d> amplitude;     // |u| per frequency
  std::vector<Vector3d> phaseDeg;      // arg u in degrees per frequency
  std::vector<Vector3d> velocity;      // w |u|
  std::vector<Vector3d> acceleration;  // w^2 |u|
};
HarmonicPointResponse HarmonicPoint(const EngineResults& r, const Vector3d& position);

// Transient: the three motion histories of the point, per time row.
std::vector<Vector3d> TransientPoint(const EngineResults& r, const Vector3d& position);

struct RandomPointResponse {
  std::array<double, 3> deviation{};   // standard deviation of x, y, z
  std::array<double, 3> peakFactor{};  // as the engine's statistics form it
  std::array<double, 3> peak{};        // deviation x peak factor
  std::array<double, 3> apparentHz{};
};
RandomPointResponse RandomPoint(const EngineResults& r, const Vector3d& position);

// The statistics of one auto spectrum s (per rad/s, at the circular
// frequencies w, step dw) over `duration`, as the engine's statistics table:
// Simpson moments m0 and m2, apparent frequency sqrt(m2/m0)/2pi, peak factor
// sqrt(2 ln(nu T)) + 0.5772/sqrt(2 ln(nu T)) when nu T > 1 (else 0).
RandomStatistics SpectrumStatistics(const std::vector<double>& s, const std::vector<double>& w, double dw,
                                    double duration);

// ---------------------------------------------------------------- forces

// The reaction K(w) u of the soil or the piles on the foundation.
std::vector<Vector6cd> TransmittedForce(const EngineResults& r);

// Harmonic loads: |F_t| / |F| of the resultant forces (translations) per
// frequency; nothing for a frequency whose applied force is zero.
std::vector<std::optional<double>> ForceTransmissibility(const EngineResults& r);

// ---------------------------------------------------------------- checks

// The separation of a natural frequency from a running speed,
// |f_n - f_op| / f_op, against a band (both fractions): a mode inside the band
// is a resonance risk. The one rule of a run, a study, the page and Python.
inline constexpr double kDefaultSeparationBand = 0.2;
struct OperatingSpeedCheck {
  double operatingHz = 0.0;
  double naturalHz = 0.0;
  double ratio = 0.0;        // operating / natural
  double separation = 0.0;   // |natural - operating| / operating
  double band = kDefaultSeparationBand;
  bool withinBand = false;   // separation <= band: "risk", else "clear"
};
// One check per mode, in the order of `modes`.
std::vector<OperatingSpeedCheck> CheckOperatingSpeed(const std::vector<NaturalFrequency>& modes,
                                                      double operatingHz, double band = kDefaultSeparationBand);
// |natural - operating| / operating (infinite for an operating speed of 0).
double Separation(double naturalHz, double operatingHz);

// A response peak located between sweep points: the vertex of the parabola
// through the largest sample and its neighbours.
struct ResponsePeak {
  bool response = false;  // false: every value below the noise floor ("no response")
  double omega = 0.0;
  double value = 0.0;
  bool atEdge = false;    // the largest sample is the first or the last
  std::string note;       // the edge warning, when atEdge
};
inline constexpr double kNoiseFloor = 1e-9;
inline constexpr const char* kEdgeNote = "at the edge of the sweep: the true peak may lie outside";
// `reference` is the largest value of the same kind (e.g. of all
// translations); values below kNoiseFloor x reference count as no response.
ResponsePeak FindPeak(const std::vector<double>& omega, const std::vector<double>& values, double reference);

struct LimitCheck {
  std::string basis = "peak";  // single amplitude
  double peak = 0.0;
  double limit = 0.0;
  double utilisation = 0.0;    // peak / limit
  bool ok = true;
  bool atEdge = false;
};
// The peak of `values` (interpolated between sweep points) against `limit`.
LimitCheck CheckLimit(const std::vector<double>& omega, const std::vector<double>& values, double reference,
                      double limit);

struct WrapAroundCheck {
  bool wrapped = false;
  int dof = -1;           // the motion whose end value is the largest share of its peak
  double endRatio = 0.0;  // |value at the end| / peak
};
// Transient: the response repeats with the record length; motion at the end
// of the record above 5 % of its peak means the record is too short.
inline constexpr double kWrapAroundShare = 0.05;
WrapAroundCheck CheckWrapAround(const EngineResults& r);

struct NegativeDamping {
  double omega = 0.0;
  int dof = 0;
  double value = 0.0;  // Im K(dof, dof)
};
// Diagonal damping terms Im K(i, i) below zero.
std::vector<NegativeDamping> FindNegativeDamping(const EngineResults& r);

}  // namespace trema::results

#endif  // TREMA_HOST_RESULTS_DERIVATIONS_H_
