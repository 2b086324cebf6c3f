// Machines on the foundation: harmonic components and rotating unbalances of
// several machines, each at its own speed, as complex loads about the centre
// of gravity; their responses combined, and the vibration severity zones.
//
// Conventions: a harmonic quantity q(t) = Re(Q e^{iωt}); a component's phase φ
// gives Q = |Q| e^{iφ}. Moments about the centre of gravity use r = P − cg
// (the point where the force acts, minus the centre of gravity).
#ifndef TREMA_HOST_MACHINES_LOAD_CASES_H_
#define TREMA_HOST_MACHINES_LOAD_CASES_H_

#include <array>
#include <complex>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trema::host {

using Complex = std::complex<double>;
using Vector6c = std::array<Complex, 6>;  // FX, FY, FZ, MX, MY, MZ or X ... RZ
using Point3 = std::array<double, 3>;

// One load component of a machine at `order` times its speed: complex forces
// and moments at `point` (deck frame, deck units).
struct LoadComponent {
  std::string kind;   // "harmonic" or "unbalance"
  double order = 1.0;
  Point3 point{};
  std::array<Complex, 3> force{};
  std::array<Complex, 3> moment{};
};

struct Machine {
  std::string name;
  double speedHz = 0.0;
  bool idle = false;
  std::vector<LoadComponent> components;
};

// ISO 10816-3 machine group and support, for the severity zones.
struct SeverityClass {
  int group = 2;          // 1: large machines (above 300 kW); 2: medium (15 - 300 kW)
  bool flexible = false;  // support rigid or flexible
};

struct LoadCases {
  SeverityClass severity;
  bool absolute = false;  // combine = "absolute": components of one frequency add by amplitude
  std::vector<Machine> machines;
};

// Reads a loads file (TOML). `lengthPerMetre` converts metres to the deck's
// length unit (1 for SI decks, 1/0.3048 for English ones): a balance grade is
// in mm/s whatever the deck. Throws std::runtime_error naming the file, the
// machine and the key at fault.
LoadCases ReadLoadsFile(const std::filesystem::path& file, double lengthPerMetre);
// The same from the file's text already read (`file` names it in messages).
LoadCases ParseLoads(const std::string& text, const std::filesystem::path& file, double lengthPerMetre);

// The six generalised loads about the centre of gravity `cg` of a component:
// forces as given, moments plus r × F with r = point − cg.
Vector6c LoadAboutCentre(const LoadComponent& c, const Point3& cg);

// The rotating force of an unbalance: magnitude m·e·ω² = rotor mass × grade × ω
// (grade = e·ω in the deck's length per second), turning counter-clockwise
// about +axis (0 x, 1 y, 2 z), at phase `phaseRad`.
std::array<Complex, 3> UnbalanceForce(double rotorMass, double gradeLengthPerSecond, double omega, int axis,
                                      double phaseRad);

// The motion of a location at one frequency: three complex translations.
struct Motion3 {
  double hz = 0.0;
  std::array<Complex, 3> u{};
};

// Peaks and RMS of a location's translations under several components.
// Components of one frequency add as complex numbers (by amplitude when
// `absolute`); those of different frequencies add their amplitudes for the
// peak and their RMS as the root of the sum of squares. Velocity amplitude is
// ω|u| per frequency. Per direction x, y, z.
struct CombinedMotion {
  std::array<double, 3> peakDisplacement{};
  std::array<double, 3> peakVelocity{};
  std::array<double, 3> rmsDisplacement{};
  std::array<double, 3> rmsVelocity{};
};
CombinedMotion Combine(const std::vector<Motion3>& motions, bool absolute);

// The translation of a point at r = point − cg from the six motions at the
// centre of gravity: u + θ × r.
std::array<Complex, 3> PointMotion(const Vector6c& u, const Point3& r);

// ISO 10816-3 zone boundaries A/B, B/C, C/D in mm/s RMS, and the zone of a
// velocity ("A" ... "D"); a value on a boundary belongs to the higher zone.
std::array<double, 3> ZoneBoundaries(const SeverityClass& c);
const char* Zone(const SeverityClass& c, double velocityRmsMmPerS);

}  // namespace trema::host

#endif  // TREMA_HOST_MACHINES_LOAD_CASES_H_
