/*
 * Reads a machine loads file written in TOML into LoadCases, and supplies the arithmetic that the
 * response step applies to those cases. ParseLoads first checks the top table. It then walks each
 * [[machine]] and its [[machine.harmonic]] and [[machine.unbalance]] lists, turning every entry
 * into complex force and moment amplitudes at a point. Each table is read through a TableReader,
 * which rejects unknown keys and prefixes every error with the file, machine and entry.
 * LoadAboutCentre moves a component to the centre of gravity, PointMotion carries a centre motion
 * back out to a point, Combine sums motions per frequency and across frequencies, and Zone grades
 * an RMS velocity.
 */
#include "machines/load_cases.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <toml++/toml.h>

#include "design/run_summary.h"

namespace trema::host {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

// Wraps one TOML table for checked reads. Every failure throws std::runtime_error prefixed with
// where_, so the message names the exact table at fault. The table is held by reference and must
// outlive the reader.
class TableReader {
 public:
  // Every key is checked against the allowed set at construction, so a misspelt key is an error
  // instead of being ignored and quietly replaced by its default.
  TableReader(std::string where, const toml::table& table, const std::set<std::string>& allowed)
      : table_(table), where_(std::move(where)) {
    for (const auto& [key, node] : table) {
      (void)node;
      const std::string k(key.str());
      if (allowed.count(k) == 0) Fail("unknown key '" + k + "'");
    }
  }

  [[noreturn]] void Fail(const std::string& what) const { throw std::runtime_error(where_ + ": " + what); }
  bool Has(const char* key) const { return table_.contains(key); }

  // An absent key returns the fallback when one is given and fails otherwise. A present key that
  // is not a number, or is infinite or NaN, always fails, even when a fallback exists.
  double Number(const char* key, std::optional<double> fallback = std::nullopt) const {
    if (!Has(key)) {
      if (fallback) return *fallback;
      Fail(std::string("needs ") + key);
    }
    const auto v = table_[key].value<double>();
    if (!v || !std::isfinite(*v)) Fail(std::string(key) + " must be a number");
    return *v;
  }

  // Follows the same rule as Number for three values. An absent key with a fill gives {fill, fill,
  // fill}, so h.Triple("force", 0.0) yields zeros. A present key must be an array of exactly three
  // finite numbers.
  std::array<double, 3> Triple(const char* key, std::optional<double> fill = std::nullopt) const {
    if (!Has(key)) {
      if (fill) return {*fill, *fill, *fill};
      Fail(std::string("needs ") + key + " = [x, y, z]");
    }
    const toml::array* a = table_[key].as_array();
    if (a == nullptr || a->size() != 3) Fail(std::string(key) + " must be a list of three numbers");
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto v = (*a)[i].value<double>();
      if (!v || !std::isfinite(*v)) Fail(std::string(key) + " must be a list of three numbers");
      out[i] = *v;
    }
    return out;
  }

  // An absent key gives the fallback. A present key that is not a string fails rather than falling
  // back.
  std::string Text(const char* key, const std::string& fallback) const {
    if (!Has(key)) return fallback;
    const auto v = table_[key].value<std::string>();
    if (!v) Fail(std::string(key) + " must be a string");
    return *v;
  }

  // An absent flag reads as false. A present one must be a TOML boolean.
  bool Flag(const char* key) const {
    if (!Has(key)) return false;
    const auto v = table_[key].value<bool>();
    if (!v) Fail(std::string(key) + " must be true or false");
    return *v;
  }

  // Returns null when the key is absent, so callers can skip the section. A present key that is
  // not an array fails. The elements are not checked here; each caller tests every element for
  // being a table.
  const toml::array* List(const char* key) const {
    if (!Has(key)) return nullptr;
    const toml::array* a = table_[key].as_array();
    if (a == nullptr) Fail(std::string(key) + " must be written [[...]] (a list of tables)");
    return a;
  }

  const std::string& where() const { return where_; }

 private:
  const toml::table& table_;
  std::string where_;
};

// Maps the axis name to the index that UnbalanceForce takes. Any other text fails, including the
// empty default that callers pass through Text, so in practice an axis must always be given.
int AxisIndex(const TableReader& r, const std::string& axis) {
  if (axis == "x") return 0;
  if (axis == "y") return 1;
  if (axis == "z") return 2;
  r.Fail("axis must be \"x\", \"y\" or \"z\" (got \"" + axis + "\")");
}

}  // namespace

std::array<Complex, 3> UnbalanceForce(double rotorMass, double gradeLengthPerSecond, double omega, int axis,
                                      double phaseRad) {
  // m·e·ω² with e·ω the grade: m × grade × ω. The force turns from the first
  // to the second axis of the plane normal to `axis` (right-handed about it):
  // F cos(ωt + φ) along the first, F sin(ωt + φ) = F cos(ωt + φ − 90°) along
  // the second, which is −i times the first as complex amplitudes.
  const double magnitude = rotorMass * gradeLengthPerSecond * omega;
  // Example: a 100 kg rotor of grade 2.5 mm/s on an SI deck (0.0025 m/s) at 25 Hz (ω ≈ 157.08
  // rad/s) gives 100 × 0.0025 × 157.08 ≈ 39.3. For axis 2 (z) and phase 0, x gets 39.3 and y gets
  // −39.3i, that is 39.3 cos ωt along x and 39.3 sin ωt along y.
  const Complex first = std::polar(magnitude, phaseRad);
  std::array<Complex, 3> f{};
  const int a = (axis + 1) % 3;  // x: (y, z); y: (z, x); z: (x, y)
  const int b = (axis + 2) % 3;
  f[static_cast<std::size_t>(a)] = first;
  f[static_cast<std::size_t>(b)] = Complex(0.0, -1.0) * first;
  return f;
}

// Opens the file in binary mode so the parser receives its bytes unchanged, then passes the text
// to ParseLoads. A file that cannot be opened throws with its path.
LoadCases ReadLoadsFile(const std::filesystem::path& file, double lengthPerMetre) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseLoads(text.str(), file, lengthPerMetre);
}

LoadCases ParseLoads(const std::string& text, const std::filesystem::path& file, double lengthPerMetre) {
  toml::table root;
  try {
    // A toml++ parse error is rethrown as std::runtime_error in the form file:line:column:
    // description, so callers only need to catch one exception type.
    root = toml::parse(text, file.string());
  } catch (const toml::parse_error& e) {
    std::ostringstream out;
    out << file.string() << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
        << e.description();
    throw std::runtime_error(out.str());
  }
  const TableReader top(file.string(), root, {"group", "support", "combine", "machine"});
  LoadCases cases;
  // The group is read as a number and must equal exactly 1 or 2; it defaults to 2. Support
  // defaults to rigid and combine defaults to phase.
  const double group = top.Number("group", 2.0);
  if (group != 1.0 && group != 2.0) top.Fail("group must be 1 or 2 (the machine group of the severity zones)");
  cases.severity.group = static_cast<int>(group);
  const std::string support = top.Text("support", "rigid");
  if (support != "rigid" && support != "flexible") top.Fail("support must be \"rigid\" or \"flexible\"");
  cases.severity.flexible = support == "flexible";
  const std::string combine = top.Text("combine", "phase");
  if (combine != "phase" && combine != "absolute") top.Fail("combine must be \"phase\" or \"absolute\"");
  cases.absolute = combine == "absolute";

  const toml::array* machines = top.List("machine");
  // Fails when the machine list is absent or empty, so a file must describe at least one machine.
  if (machines == nullptr || machines->empty()) top.Fail("no machine ([[machine]] tables)");
  std::size_t mi = 0;
  for (const toml::node& mnode : *machines) {
    ++mi;
    const toml::table* mt = mnode.as_table();
    if (mt == nullptr) top.Fail("machine " + std::to_string(mi) + " is not a table");
    std::string where = file.string() + ": machine " + std::to_string(mi);
    // The name is read directly from the table, before any key checks, only to label error
    // messages. A name that is not a string is left out of the label here and is then rejected by
    // Text below.
    if (const auto n = (*mt)["name"].value<std::string>()) where += " (" + *n + ")";
    const TableReader r(where, *mt, {"name", "speed", "idle", "harmonic", "unbalance"});
    Machine m;
    // A machine without a name gets a 1-based positional name such as "machine 2".
    m.name = r.Text("name", "machine " + std::to_string(mi));
    if (!r.Has("speed")) r.Fail("needs speed, with its unit (\"600rpm\", \"10hz\" or \"62.8rad/s\")");
    // The speed must be a string that carries its unit. A bare number produces no string and
    // therefore no hz, so it fails with the unit hint.
    const auto speedText = (*mt)["speed"].value<std::string>();
    const std::optional<double> hz = speedText ? ParseOperatingSpeed(*speedText) : std::nullopt;
    if (!hz) r.Fail("speed needs a positive value with its unit, e.g. \"600rpm\", \"10hz\" or \"62.8rad/s\"");
    m.speedHz = *hz;
    m.idle = r.Flag("idle");
    if (const toml::array* hs = r.List("harmonic")) {
      std::size_t hi = 0;
      for (const toml::node& hnode : *hs) {
        ++hi;
        const toml::table* ht = hnode.as_table();
        if (ht == nullptr) r.Fail("harmonic " + std::to_string(hi) + " is not a table");
        const TableReader h(where + ": harmonic " + std::to_string(hi), *ht,
                            {"order", "point", "force", "force_phase", "moment", "moment_phase"});
        LoadComponent c;
        c.kind = "harmonic";
        // The order defaults to 1 and must be positive; the negated comparison also rejects NaN.
        // The order times the machine speed is this component's frequency.
        c.order = h.Number("order", 1.0);
        if (!(c.order > 0.0)) h.Fail("order must be greater than 0");
        c.point = h.Triple("point");
        const auto force = h.Triple("force", 0.0);
        const auto forcePhase = h.Triple("force_phase", 0.0);
        const auto moment = h.Triple("moment", 0.0);
        const auto momentPhase = h.Triple("moment_phase", 0.0);
        // Force and moment each default to zero on all axes, but at least one of the two must be
        // present.
        if (!h.Has("force") && !h.Has("moment")) h.Fail("needs force (and/or moment)");
        for (std::size_t k = 0; k < 3; ++k) {
          // Each axis has its own amplitude and its own phase in degrees. For example, force [10,
          // 0, 0] with force_phase [90, 0, 0] gives Fx = 10i, which is 10 cos(ωt + 90°).
          c.force[k] = std::polar(force[k], forcePhase[k] * kDegree);
          c.moment[k] = std::polar(moment[k], momentPhase[k] * kDegree);
        }
        m.components.push_back(c);
      }
    }
    if (const toml::array* us = r.List("unbalance")) {
      std::size_t ui = 0;
      for (const toml::node& unode : *us) {
        ++ui;
        const toml::table* ut = unode.as_table();
        if (ut == nullptr) r.Fail("unbalance " + std::to_string(ui) + " is not a table");
        const TableReader u(where + ": unbalance " + std::to_string(ui), *ut,
                            {"rotor_mass", "grade", "me", "axis", "point", "phase"});
        LoadComponent c;
        c.kind = "unbalance";
        // An unbalance always acts at running speed, so its order is fixed at 1 and its ω comes
        // directly from speedHz.
        c.order = 1.0;
        c.point = u.Triple("point");
        const int axis = AxisIndex(u, u.Text("axis", ""));
        const double omega = 2.0 * kPi * m.speedHz;
        const double phase = u.Number("phase", 0.0) * kDegree;
        // Exactly one of grade and me is accepted. Having both present fails, and having both
        // absent also fails.
        if (u.Has("grade") == u.Has("me")) u.Fail("needs either grade (with rotor_mass) or me, not both");
        if (u.Has("grade")) {
          const double rotorMass = u.Number("rotor_mass");
          const double grade = u.Number("grade");
          if (!(rotorMass > 0.0) || !(grade > 0.0)) u.Fail("rotor_mass and grade must be greater than 0");
          // grade: e·ω in mm/s, turned into the deck's length per second.
          c.force = UnbalanceForce(rotorMass, grade * 1e-3 * lengthPerMetre, omega, axis, phase);
        } else {
          // me is passed in place of the mass and ω in place of the grade, so UnbalanceForce
          // returns me·ω·ω.
          const double me = u.Number("me");
          if (!(me > 0.0)) u.Fail("me must be greater than 0");
          c.force = UnbalanceForce(me, omega, omega, axis, phase);  // m·e·ω²
        }
        m.components.push_back(c);
      }
    }
    // A machine with no components is accepted only when it is marked idle.
    if (m.components.empty() && !m.idle) r.Fail("no [[machine.harmonic]] or [[machine.unbalance]] load");
    cases.machines.push_back(std::move(m));
  }
  return cases;
}

Vector6c LoadAboutCentre(const LoadComponent& c, const Point3& cg) {
  const std::array<double, 3> r{c.point[0] - cg[0], c.point[1] - cg[1], c.point[2] - cg[2]};
  const auto& f = c.force;
  Vector6c out{};
  out[0] = f[0];
  out[1] = f[1];
  out[2] = f[2];
  // The moment of the force, r × F, is added to the given moment. For example, a point at (1, 0,
  // 0) with the centre of gravity at the origin and a force of (0, 10, 0) gives MZ = 1 × 10 − 0 =
  // 10.
  out[3] = c.moment[0] + r[1] * f[2] - r[2] * f[1];
  out[4] = c.moment[1] + r[2] * f[0] - r[0] * f[2];
  out[5] = c.moment[2] + r[0] * f[1] - r[1] * f[0];
  return out;
}

std::array<Complex, 3> PointMotion(const Vector6c& u, const Point3& r) {
  // Entries 0–2 of u are translations and entries 3–5 are the rotations θ. For example, a rotation
  // of 0.001 about z with r = (2, 0, 0) adds 0.002 to the y translation.
  return {u[0] + u[4] * r[2] - u[5] * r[1], u[1] + u[5] * r[0] - u[3] * r[2], u[2] + u[3] * r[1] - u[4] * r[0]};
}

CombinedMotion Combine(const std::vector<Motion3>& motions, bool absolute) {
  // Gather the components of each frequency first.
  struct Group {
    double hz;
    std::array<Complex, 3> sum{};
    std::array<double, 3> amplitude{};
  };
  std::vector<Group> groups;
  for (const Motion3& m : motions) {
    Group* g = nullptr;
    // Frequencies within a relative 1e-9 of each other share a group. The loop does not break, so
    // if several groups match, the last one is taken. The first motion at a frequency sets that
    // group's hz.
    for (Group& candidate : groups)
      if (std::abs(candidate.hz - m.hz) <= 1e-9 * std::max(candidate.hz, m.hz)) g = &candidate;
    if (g == nullptr) {
      groups.push_back(Group{m.hz, {}, {}});
      g = &groups.back();
    }
    for (std::size_t k = 0; k < 3; ++k) {
      // Both the complex sum and the sum of amplitudes are kept, so the combine mode can choose
      // between them at the end. For example, two 10 Hz components of amplitude 1 at phases 0 and
      // 180° give |sum| = 0 in phase mode and 2 in absolute mode.
      g->sum[k] += m.u[k];
      g->amplitude[k] += std::abs(m.u[k]);
    }
  }
  CombinedMotion out;
  std::array<double, 3> squareDisplacement{}, squareVelocity{};
  for (const Group& g : groups) {
    const double omega = 2.0 * kPi * g.hz;
    for (std::size_t k = 0; k < 3; ++k) {
      const double a = absolute ? g.amplitude[k] : std::abs(g.sum[k]);
      // Across frequencies, peaks add and mean squares add. For example, amplitudes 3 and 4 at two
      // different frequencies give a peak of 7 and an RMS of √(4.5 + 8) ≈ 3.54. Empty input leaves
      // every value at zero.
      out.peakDisplacement[k] += a;
      out.peakVelocity[k] += omega * a;
      squareDisplacement[k] += a * a / 2.0;  // a sinusoid of amplitude a has RMS a/√2
      squareVelocity[k] += omega * omega * a * a / 2.0;
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    out.rmsDisplacement[k] = std::sqrt(squareDisplacement[k]);
    out.rmsVelocity[k] = std::sqrt(squareVelocity[k]);
  }
  return out;
}

std::array<double, 3> ZoneBoundaries(const SeverityClass& c) {
  // Boundaries are in mm/s RMS, in ascending order A/B, B/C, C/D. Any group other than 1 takes the
  // group 2 values.
  if (c.group == 1) return c.flexible ? std::array<double, 3>{3.5, 7.1, 11.0} : std::array<double, 3>{2.3, 4.5, 7.1};
  return c.flexible ? std::array<double, 3>{2.3, 4.5, 7.1} : std::array<double, 3>{1.4, 2.8, 4.5};
}

const char* Zone(const SeverityClass& c, double v) {
  const auto b = ZoneBoundaries(c);
  // The comparisons are strict, so a value on a boundary falls in the higher zone: for group 2
  // rigid, v = 2.8 gives "C". NaN fails every test and gives "D".
  if (v < b[0]) return "A";
  if (v < b[1]) return "B";
  if (v < b[2]) return "C";
  return "D";
}

}  // namespace trema::host
