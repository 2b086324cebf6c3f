/*
 * Assembles the host's design results from the engine's output and renders them. DeriveDesign
 * fills one DesignResults with modes, point responses, peaks, limit checks, transmitted forces,
 * wrap-around and model-limit flags. The remaining public functions only read that struct to fill
 * a run summary, results JSON members, a text summary, summary JSON keys and CSV tables. Harmonic
 * modes, peaks and limit checks come from the denser sweep built by results::DesignSweep, while
 * the stored curves stay on the engine's own sweep. Small parsers read a --point option, a work
 * deck and a names file.
 */
#include "design/design_results.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <utility>

#include "design/pile_forces_view.h"

#include "design/refinement.h"

namespace trema::host {

namespace {

using nlohmann::ordered_json;
using results::LoadType;
using results::Vector3d;

constexpr double kTwoPi = 6.283185307179586;
// The circular frequency up to which the pile group uses static interaction
// factors, above which frequency-dependent ones.
constexpr double kInteractionSwitchOmega = 10.0;
constexpr const char* kCentreName = "centre of gravity";
constexpr std::array<const char*, 3> kAxes = {"X", "Y", "Z"};

std::string Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0) s.remove_suffix(1);
  return std::string(s);
}

// Splits on '\n' only, so a '\r' stays at the line end until Trim removes it. A trailing newline
// adds no empty last line; empty lines inside the text are kept.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so "1.5x" is refused; strtod also reads "inf" and "nan",
  // which the finiteness test then refuses.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Non-finite values print as "n/a"; the default format keeps four significant digits, and snprintf
// truncates to the buffer.
std::string Fmt(double v, const char* format = "%.4g") {
  if (!std::isfinite(v)) return "n/a";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// Linear interpolation of `values` at `x` on the abscissae `xs`; NaN outside.
double InterpolateAt(const std::vector<double>& xs, const std::vector<double>& values, double x) {
  // The first bracketing interval wins, in either direction of the abscissae. Example: xs = (10,
  // 20), values = (1, 3) and x = 15 give 2.
  const std::size_t n = std::min(xs.size(), values.size());
  for (std::size_t k = 1; k < n; ++k) {
    const double x0 = xs[k - 1];
    const double x1 = xs[k];
    if ((x0 <= x && x <= x1) || (x1 <= x && x <= x0)) {
      // A frequency of the sweep (the operating speed asked of the engine) takes its own value.
      if (x == x1) return values[k];
      if (x == x0) return values[k - 1];
      return values[k - 1] + (x - x0) / (x1 - x0) * (values[k] - values[k - 1]);
    }
  }
  // A single sample matches only at its exact abscissa.
  if (n == 1 && xs[0] == x) return values[0];
  return std::numeric_limits<double>::quiet_NaN();
}

// The absolute form serves transient peaks, where a negative excursion counts like a positive one.
std::vector<double> Component(const std::vector<Vector3d>& rows, int d, bool absolute = false) {
  std::vector<double> out;
  out.reserve(rows.size());
  for (const Vector3d& r : rows) out.push_back(absolute ? std::abs(r(d)) : r(d));
  return out;
}

// Largest absolute component over every row and axis, 0 when empty; it is the reference against
// which FindPeak judges noise.
double LargestOf(const std::vector<Vector3d>& rows) {
  double largest = 0.0;
  for (const Vector3d& r : rows) largest = std::max(largest, r.cwiseAbs().maxCoeff());
  return largest;
}

// The largest rate of change of a sampled history (finite differences).
double LargestRate(const std::vector<double>& t, const std::vector<double>& y) {
  double rate = 0.0;
  for (std::size_t k = 1; k < t.size() && k < y.size(); ++k) {
    const double dt = t[k] - t[k - 1];
    if (dt > 0.0) rate = std::max(rate, std::abs((y[k] - y[k - 1]) / dt));
  }
  return rate;
}

LocationResponse Respond(const results::EngineResults& r, const NamedPoint& point) {
  LocationResponse out;
  out.point = point;
  // Only the member matching the load type is filled; kNone leaves just the point.
  switch (r.loadType) {
    case LoadType::kHarmonic:
      out.harmonic = results::HarmonicPoint(r, point.position);
      break;
    case LoadType::kTransient:
      out.history = results::TransientPoint(r, point.position);
      break;
    case LoadType::kRandom: {
      // Besides the statistics, each frequency's three auto spectra are kept for the CSV and JSON,
      // formed as T S T^H with the same transform RandomPoint uses.
      out.random = results::RandomPoint(r, point.position);
      const Eigen::Matrix<std::complex<double>, 3, 6> t =
          results::PointTransform(point.position, r.centreOfGravity).cast<std::complex<double>>();
      for (const results::Matrix6cd& s : r.random.response) {
        const Eigen::Matrix3cd sp = t * s * t.adjoint();
        out.randomSpectrum.emplace_back(sp(0, 0).real(), sp(1, 1).real(), sp(2, 2).real());
      }
      break;
    }
    case LoadType::kNone:
      break;
  }
  return out;
}

// The peaks of the translations of one location (and, for the centre of
// gravity, of its rotations from the engine's own response).
void AddPeaks(const results::EngineResults& r, const LocationResponse& loc, std::vector<PeakEntry>& peaks) {
  if (r.loadType == LoadType::kHarmonic) {
    // One reference for all three axes, so an axis far below the others reports no response.
    const double reference = LargestOf(loc.harmonic.amplitude);
    for (int d = 0; d < 3; ++d) {
      peaks.push_back({loc.point.name, d, results::FindPeak(r.omega, Component(loc.harmonic.amplitude, d), reference)});
    }
  } else if (r.loadType == LoadType::kTransient) {
    const double reference = LargestOf(loc.history);
    for (int d = 0; d < 3; ++d) {
      // The abscissa is time here, so the peak's omega field holds a time.
      results::ResponsePeak p = results::FindPeak(r.transient.time, Component(loc.history, d, true), reference);
      p.atEdge = false;  // a history has no sweep edge (the wrap-around check judges its end)
      p.note.clear();
      peaks.push_back({loc.point.name, d, p});
    }
  } else if (r.loadType == LoadType::kRandom) {
    double reference = 0.0;
    for (double v : loc.random.peak) reference = std::max(reference, v);
    for (int d = 0; d < 3; ++d) {
      results::ResponsePeak p;
      // No curve exists for random results: the value is the expected peak and omega is 2 pi times
      // the apparent frequency.
      const double v = loc.random.peak[static_cast<std::size_t>(d)];
      if (v > 0.0 && v >= results::kNoiseFloor * reference) {
        p.response = true;
        p.value = v;
        p.omega = loc.random.apparentHz[static_cast<std::size_t>(d)] * kTwoPi;
      }
      peaks.push_back({loc.point.name, d, p});
    }
  }
}

// The rotations of the centre of gravity, against the largest rotation.
void AddRotationPeaks(const results::EngineResults& r, std::vector<PeakEntry>& peaks) {
  // Only harmonic results have rotation curves here; the entries are filed under the centre of
  // gravity as motions 3 to 5.
  if (r.loadType != LoadType::kHarmonic) return;
  std::array<std::vector<double>, 3> curves;
  double reference = 0.0;
  for (const results::Vector6cd& u : r.harmonic.response) {
    for (int d = 0; d < 3; ++d) {
      curves[static_cast<std::size_t>(d)].push_back(std::abs(u(3 + d)));
      reference = std::max(reference, std::abs(u(3 + d)));
    }
  }
  for (int d = 0; d < 3; ++d) {
    peaks.push_back({kCentreName, 3 + d, results::FindPeak(r.omega, curves[static_cast<std::size_t>(d)], reference)});
  }
}

void AddLimitChecks(const results::EngineResults& r, const DesignInput& in, const LocationResponse& loc,
                    std::vector<LimitEntry>& checks) {
  // Without a sweep or a load, every entry gets the note and no value, which StatusOf reports as
  // not evaluated.
  const bool analysed = !r.omega.empty() && r.loadType != LoadType::kNone;
  // Amplitude comes before velocity, each for X, Y and Z, so a location's entries always come in
  // that order.
  for (const bool amplitude : {true, false}) {
    const std::optional<double>& limit = amplitude ? in.limits.amplitude : in.limits.velocity;
    if (!limit) continue;
    // Random results give no velocity (said in the summary's notes).
    if (!amplitude && r.loadType == LoadType::kRandom) continue;
    for (int d = 0; d < 3; ++d) {
      LimitEntry c;
      c.location = loc.point.name;
      c.quantity = amplitude ? "amplitude" : "velocity";
      c.direction = d;
      c.limit = *limit;
      c.basis = "peak";
      if (!analysed) {
        c.note = "nothing was analysed";
      } else if (r.loadType == LoadType::kHarmonic) {
        const std::vector<double> values =
            Component(amplitude ? loc.harmonic.amplitude : loc.harmonic.velocity, d);
        // The operating speed is given in Hz and the sweep in rad/s; NaN when there is no
        // operating speed or it falls outside the sweep.
        const double atSpeed =
            in.operatingHz ? InterpolateAt(r.omega, values, *in.operatingHz * kTwoPi) : std::nan("");
        if (std::isfinite(atSpeed)) {
          c.basis = "at operating speed";
          c.value = atSpeed;
        } else {
          // Without an operating speed in the sweep, the largest response is checked.
          const double reference = LargestOf(amplitude ? loc.harmonic.amplitude : loc.harmonic.velocity);
          // The limit check's peak is interpolated between sweep points; utilisation and status
          // are worked out again below from c.value.
          const results::LimitCheck lc = results::CheckLimit(r.omega, values, reference, *limit);
          c.value = lc.peak;
          if (lc.atEdge) c.note = results::kEdgeNote;
          if (in.operatingHz) {
            // Example: an edge peak with an operating speed outside the sweep reads "the operating
            // speed lies outside the sweep; at the edge of the sweep: ...".
            c.note = "the operating speed lies outside the sweep" + (c.note.empty() ? "" : "; " + c.note);
          }
        }
      } else if (r.loadType == LoadType::kTransient) {
        const std::vector<double> y = Component(loc.history, d);
        double v = 0.0;
        // Amplitude is the largest |y|; velocity is the largest finite-difference slope of the
        // history.
        if (amplitude) {
          for (double e : y) v = std::max(v, std::abs(e));
        } else {
          v = LargestRate(r.transient.time, y);
        }
        c.value = v;
      } else if (r.loadType == LoadType::kRandom) {
        c.basis = "expected peak";
        c.value = loc.random.peak[static_cast<std::size_t>(d)];
      }
      // With no value, utilisation and ok keep their defaults.
      if (c.value) {
        c.utilisation = *c.value / c.limit;
        c.ok = *c.value <= c.limit;
      }
      checks.push_back(c);
    }
  }
}

std::string RangeText(double lo, double hi) {
  // Example: lo = hi = 6.283 prints "6.283 rad/s (1 Hz)".
  if (lo == hi) return Fmt(lo) + " rad/s (" + Fmt(lo / kTwoPi) + " Hz)";
  return Fmt(lo) + " to " + Fmt(hi) + " rad/s (" + Fmt(lo / kTwoPi) + " to " + Fmt(hi / kTwoPi) + " Hz)";
}

void FlagModelLimits(const results::EngineResults& r, const DesignInput& in, DesignResults& d) {
  // Flags only when some but not all six motions are massless.
  if (const std::vector<int> massless = results::MasslessMotions(r.mass); !massless.empty() && massless.size() < 6) {
    std::string names;
    for (const int j : massless) names += (names.empty() ? "" : ", ") + std::string(results::kDofNames[static_cast<std::size_t>(j)]);
    d.modelLimits.push_back(
        {"massless-motions",
         "no mass or moment of inertia for " + names +
             ": no natural frequency of its own; the natural frequencies are those of the other motions, " + names +
             " following them quasi-statically",
         "docs/checks.md#natural-frequencies"});
  }
  if (!d.negativeDamping.empty()) {
    // Collects the distinct terms and the frequency range over every entry.
    std::array<bool, 6> terms{};
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const results::NegativeDamping& n : d.negativeDamping) {
      terms[static_cast<std::size_t>(n.dof)] = true;
      lo = std::min(lo, n.omega);
      hi = std::max(hi, n.omega);
    }
    std::string names;
    for (std::size_t k = 0; k < 6; ++k) {
      if (terms[k]) names += (names.empty() ? "" : ", ") + std::string("K(") + results::kDofNames[k] + "," +
                             results::kDofNames[k] + ")";
    }
    d.modelLimits.push_back(
        {"negative-damping",
         "negative damping term in the impedance (Im " + names + " < 0) at " + RangeText(lo, hi) +
             ": superposed interaction can give it; resonant amplitudes computed with it are not reliable",
         std::string(kModelLimitsDoc) + "#6-negative-group-damping-at-some-spacings-and-frequencies"});
  }
  if (in.pileInteraction && !r.omega.empty()) {
    const auto [lo, hi] = std::minmax_element(r.omega.begin(), r.omega.end());
    // Flags only a sweep with points both at or below the switch frequency and above it.
    if (*lo <= kInteractionSwitchOmega && *hi > kInteractionSwitchOmega) {
      d.modelLimits.push_back(
          {"interaction-switch",
           "the sweep crosses 10 rad/s (1.59 Hz) with pile interaction: the group switches there from static "
           "to frequency-dependent interaction factors, and its stiffness and damping jump",
           std::string(kModelLimitsDoc) + "#2-interaction-factors-switch-from-static-to-dynamic-at-10-rads"});
    }
  }
}

ordered_json Triple(const Vector3d& v) { return ordered_json::array({v(0), v(1), v(2)}); }

ordered_json Triples(const std::vector<Vector3d>& rows) {
  ordered_json a = ordered_json::array();
  for (const Vector3d& v : rows) a.push_back(Triple(v));
  return a;
}

// An absent value becomes JSON null.
ordered_json Optional(const std::optional<double>& v) { return v ? ordered_json(*v) : ordered_json(nullptr); }

const char* StatusOf(const LimitEntry& c) {
  if (!c.value) return "not evaluated";
  return c.ok ? "pass" : "FAIL";
}

ordered_json LimitJson(const LimitEntry& c) {
  return {{"kind", "limit"},
          {"location", c.location},
          {"quantity", c.quantity},
          {"direction", kAxes[static_cast<std::size_t>(c.direction)]},
          {"basis", c.basis},
          {"value", Optional(c.value)},
          {"limit", c.limit},
          {"utilisation", Optional(c.utilisation)},
          {"status", StatusOf(c)},
          {"note", c.note}};
}

ordered_json PeakJson(const PeakEntry& p, LoadType type) {
  ordered_json j = {{"kind", "peak"}, {"location", p.location}, {"direction", DirectionName(p.direction)},
                    {"response", p.peak.response}};
  // Without a response the value is null and no frequency or time is written.
  if (!p.peak.response) {
    j["value"] = nullptr;
    j["note"] = "no response";
    return j;
  }
  j["value"] = p.peak.value;
  if (type == LoadType::kTransient) {
    // For transient peaks the omega field holds the time of the peak.
    j["time"] = p.peak.omega;
  } else {
    j["omega"] = p.peak.omega;
    j["hz"] = p.peak.omega / kTwoPi;
  }
  j["atEdge"] = p.peak.atEdge;
  j["note"] = p.peak.note;
  return j;
}

ordered_json OperatingJson(const results::OperatingSpeedCheck& c) {
  return {{"kind", "operatingSpeed"}, {"operatingHz", c.operatingHz}, {"naturalHz", c.naturalHz},
          {"ratio", c.ratio},         {"separation", c.separation},    {"band", c.band},
          {"withinBand", c.withinBand}, {"status", c.withinBand ? "risk" : "clear"}};
}

ordered_json ChecksJson(const DesignResults& d) {
  ordered_json checks = ordered_json::array();
  for (const auto& c : d.operating) checks.push_back(OperatingJson(c));
  // Writes a placeholder entry when an operating speed was given but the sweep yielded no mode to
  // compare with.
  if (SeparationNotEvaluated(d)) {
    checks.push_back({{"kind", "operatingSpeed"}, {"operatingHz", *d.operatingHz}, {"naturalHz", nullptr},
                      {"ratio", nullptr}, {"separation", nullptr}, {"band", d.separationBand},
                      {"withinBand", nullptr}, {"status", kNotEvaluated},
                      {"note", "no natural frequency was located from the stiffness of the sweep"}});
  }
  for (const auto& c : d.limitChecks) checks.push_back(LimitJson(c));
  // The order of the entries is operating speed, limits, peaks, wrap-around (transient only), then
  // negative damping.
  for (const auto& p : d.peaks) checks.push_back(PeakJson(p, d.loadType));
  if (d.loadType == LoadType::kTransient) {
    const auto& w = d.wrapAround;
    checks.push_back({{"kind", "wrapAround"},
                      {"wrapped", w.wrapped},
                      {"direction", w.dof >= 0 ? ordered_json(DirectionName(w.dof)) : ordered_json(nullptr)},
                      {"endRatio", w.endRatio},
                      {"share", results::kWrapAroundShare},
                      {"note", w.wrapped ? "the motion at the end of the record exceeds 5 % of its peak: the response "
                                           "wrapped around (record too short)"
                                         : ""}});
  }
  for (const auto& n : d.negativeDamping) {
    checks.push_back({{"kind", "negativeDamping"},
                      {"omega", n.omega},
                      {"hz", n.omega / kTwoPi},
                      {"term", std::string("K(") + DirectionName(n.dof) + "," + DirectionName(n.dof) + ")"},
                      {"value", n.value}});
  }
  return checks;
}

ordered_json ModesJson(const DesignResults& d) {
  ordered_json modes = ordered_json::array();
  for (std::size_t k = 0; k < d.modes.size(); ++k) {
    const results::NaturalFrequency& m = d.modes[k];
    ordered_json j = {{"hz", m.hz},
                      {"omega", m.omega},
                      {"dampingRatio", m.dampingRatio},
                      {"dominant", DirectionName(m.dominant)},
                      {"mode", m.mode},
                      {"inSweep", m.position == results::ModePosition::kInSweep},
                      {"position", results::ModePositionText(m.position)}};
    // CheckOperatingSpeed yields one check per mode in the same order, so index k matches; the
    // fields are null when no operating speed was given.
    if (k < d.operating.size()) {
      j["operatingRatio"] = d.operating[k].ratio;
      j["separation"] = d.operating[k].separation;
      j["withinOperatingBand"] = d.operating[k].withinBand;
    } else {
      j["operatingRatio"] = nullptr;
      j["separation"] = nullptr;
      j["withinOperatingBand"] = nullptr;
    }
    modes.push_back(std::move(j));
  }
  return modes;
}

ordered_json ModelLimitsJson(const DesignResults& d) {
  ordered_json a = ordered_json::array();
  for (const auto& f : d.modelLimits) a.push_back({{"id", f.id}, {"message", f.message}, {"doc", f.doc}});
  return a;
}

// The check of a location with the largest utilisation (failed or not
// evaluated ones first).
const LimitEntry* WorstCheck(const DesignResults& d, const std::string& location) {
  const LimitEntry* worst = nullptr;
  // A check without a value ranks as infinite and outranks any evaluated one; the strict
  // comparison keeps the first of equal ranks.
  auto rank = [](const LimitEntry& c) {
    if (!c.value) return std::numeric_limits<double>::infinity();
    return c.utilisation.value_or(0.0);
  };
  for (const LimitEntry& c : d.limitChecks) {
    if (c.location != location) continue;
    if (worst == nullptr || rank(c) > rank(*worst)) worst = &c;
  }
  return worst;
}

// The largest translation peak of a location.
const PeakEntry* LargestPeak(const DesignResults& d, const std::string& location) {
  const PeakEntry* best = nullptr;
  for (const PeakEntry& p : d.peaks) {
    // Direction above 2 excludes the centre's rotation peaks.
    if (p.location != location || p.direction > 2 || !p.peak.response) continue;
    if (best == nullptr || p.peak.value > best->peak.value) best = &p;
  }
  return best;
}

std::string Unit(const DesignResults& d, const std::string& quantity) {
  return quantity == "velocity" ? d.units.length + "/s" : d.units.length;
}

std::string CheckText(const DesignResults& d, const LimitEntry& c) {
  std::string text = c.quantity + " " + kAxes[static_cast<std::size_t>(c.direction)] + " ";
  if (!c.value) {
    text += "not evaluated (" + c.note + ")";
  } else {
    // Example: "amplitude X 0.012 mm (peak) against the limit 0.02 mm: utilisation 60 %, pass".
    text += Fmt(*c.value) + " " + Unit(d, c.quantity) + " (" + c.basis + ") against the limit " + Fmt(c.limit) +
            " " + Unit(d, c.quantity) + ": utilisation " + Fmt(100.0 * c.utilisation.value_or(0.0), "%.0f") +
            " %, " + StatusOf(c);
    if (!c.note.empty()) text += "; " + c.note;
  }
  return text;
}

std::string PeakText(const DesignResults& d, const PeakEntry& p) {
  // Rotation peaks are in rad whatever the length unit.
  std::string text = std::string("peak ") + DirectionName(p.direction) + " " + Fmt(p.peak.value) + " " +
                     (p.direction < 3 ? d.units.length : std::string("rad"));
  if (d.loadType == LoadType::kHarmonic) text += " at " + Fmt(p.peak.omega / kTwoPi) + " Hz";
  if (d.loadType == LoadType::kTransient) text += " at t = " + Fmt(p.peak.omega) + " s";
  if (d.loadType == LoadType::kRandom) text += " (expected peak)";
  if (p.peak.atEdge) text += "; " + p.peak.note;
  return text;
}

// A point name may hold no comma, so these headers keep the CSV columns aligned.
std::string CsvName(const std::string& name, const char* axis, const std::string& what) {
  return name + " " + axis + " " + what;
}

std::string Cell(double v) {
  if (!std::isfinite(v)) return "";
  // Non-finite values give an empty cell; nine significant digits are kept.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", v);
  return buffer;
}

}  // namespace

const char* DirectionName(int direction) {
  // Outside 0 to 5 the name is empty.
  return direction >= 0 && direction < 6 ? results::kDofNames[static_cast<std::size_t>(direction)] : "";
}

std::optional<NamedPoint> ParsePointOption(std::string_view text, std::string& error) {
  // Splits at the first '='. Example: "pump = 1, 2.5 ,3" gives the name "pump" at (1, 2.5, 3).
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    error = "--point needs NAME=x,y,z (got \"" + std::string(text) + "\")";
    return std::nullopt;
  }
  NamedPoint p;
  p.name = Trim(text.substr(0, eq));
  if (p.name.empty()) {
    error = "--point needs a name before '=' (got \"" + std::string(text) + "\")";
    return std::nullopt;
  }
  for (const char c : p.name) {
    // A comma or quote in a name would break the CSV header cells built from it.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ',' || c == '"') {
      error = "--point: a point name holds no commas, quotes or control characters";
      return std::nullopt;
    }
  }
  std::vector<std::string> parts;
  std::string rest(text.substr(eq + 1));
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = rest.find(',', start);
    // Each part between commas is trimmed, so "1,,3" yields an empty part that Number refuses.
    parts.push_back(Trim(std::string_view(rest).substr(start, comma == std::string::npos ? std::string::npos
                                                                                        : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 3) {
    error = "--point " + p.name + " needs three coordinates x,y,z";
    return std::nullopt;
  }
  for (int k = 0; k < 3; ++k) {
    const std::optional<double> v = Number(parts[static_cast<std::size_t>(k)]);
    // Coordinates above 1e12 in magnitude are refused as well as non-numbers.
    if (!v || std::abs(*v) > 1e12) {
      error = "--point " + p.name + ": \"" + parts[static_cast<std::size_t>(k)] + "\" is not a coordinate";
      return std::nullopt;
    }
    p.position(k) = *v;
  }
  return p;
}

bool PileInteractionOn(std::string_view workFile) {
  const std::vector<std::string_view> lines = Lines(workFile);
  bool inFoundation = false;
  bool piles = false;
  bool interaction = false;
  double count = 0.0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The keyword is the first four characters of the line, trimmed, so "RUN " reads as "RUN".
    const std::string word = Trim(lines[i].substr(0, std::min<std::size_t>(4, lines[i].size())));
    if (word == "TITL") {
      // The line after TITL is skipped so that a title starting with a keyword is not taken as
      // one.
      ++i;  // the title record may hold any word
    } else if (word == "FOUN") {
      inFoundation = true;
    } else if (!inFoundation) {
      continue;
    } else if (word == "SOIL" || word == "LOAD" || word == "RUN" || word == "STOP") {
      inFoundation = false;
    } else if (word == "PILE") {
      piles = true;
    } else if ((word == "FIXE" || word == "PINN") && i + 1 < lines.size()) {
      // The number is read from the next line; a later FIXE or PINN overwrites it, and non-numeric
      // text gives 0.
      count = Number(Trim(lines[i + 1])).value_or(0.0);
    } else if (word == "INTE") {
      interaction = true;
    }
  }
  // All three are needed: a PILE, an INTE in the foundation section, and that number at least 1.5.
  return piles && interaction && count >= 1.5;
}

SoilFactors SoilFactorsOf(std::string_view namesFile) {
  SoilFactors f;
  const std::vector<std::string_view> lines = Lines(namesFile);
  // Lines before index 14 are not read.
  for (std::size_t i = 14; i < lines.size(); ++i) {
    const std::string line = Trim(lines[i]);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(std::string_view(line).substr(0, eq));
    const std::optional<double> v = Number(Trim(std::string_view(line).substr(eq + 1)));
    if (!v) continue;
    // A later line with the same key overwrites an earlier one; absent keys and non-numeric values
    // keep the SoilFactors defaults.
    if (key == "soilModulusFactor") f.modulus = *v;
    if (key == "soilDampingFactor") f.damping = *v;
  }
  return f;
}

std::string DenseKernelPath() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  // Only a label from the CPU's runtime features; other compilers and architectures report
  // "portable".
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return "AVX2/FMA";
#endif
  return "portable";
}

DesignResults DeriveDesign(const results::EngineResults& r, const DesignInput& in) {
  DesignResults d;
  d.available = true;
  d.units = in.units;
  d.loadType = r.loadType;
  d.omega = r.omega;
  d.time = r.transient.time;
  d.operatingHz = in.operatingHz;
  d.separationBand = in.separationBand;
  // Natural frequencies, peaks and the checks at or near them come from the
  // deck's sweep merged with the frequencies the host asked besides it; the
  // curves and tables (d.omega, the responses, forces) stay on the deck's sweep.
  const results::EngineResults dense = results::DesignSweep(r);
  // Modes come from the dense sweep, so crossings are located more finely than on the deck's sweep
  // alone.
  d.modes = results::NaturalFrequencies(dense);
  if (in.operatingHz) d.operating = results::CheckOperatingSpeed(d.modes, *in.operatingHz, in.separationBand);

  // The centre's response kept in d uses the deck's sweep, as do the point responses that follow.
  d.centre = Respond(r, {kCentreName, r.centreOfGravity});
  for (const NamedPoint& p : in.points) d.points.push_back(Respond(r, p));

  d.transmitted = results::TransmittedForce(r);
  d.transmissibility = results::ForceTransmissibility(r);
  if (r.loadType == LoadType::kRandom) {
    // Force spectral matrix K S K^H; the real diagonal gives one density per force or moment
    // component.
    for (std::size_t p = 0; p < r.random.response.size() && p < r.stiffness.size(); ++p) {
      const results::Matrix6cd s = r.stiffness[p] * r.random.response[p] * r.stiffness[p].adjoint();
      d.transmittedDensity.push_back(s.diagonal().real());
    }
  }

  if (r.loadType == LoadType::kHarmonic) {
    // Peaks and limit checks are recomputed on the dense sweep; these responses are not stored in
    // d.
    const LocationResponse centre = Respond(dense, {kCentreName, r.centreOfGravity});
    std::vector<LocationResponse> points;
    for (const NamedPoint& p : in.points) points.push_back(Respond(dense, p));
    AddPeaks(dense, centre, d.peaks);
    AddRotationPeaks(dense, d.peaks);
    for (const LocationResponse& p : points) AddPeaks(dense, p, d.peaks);
    AddLimitChecks(dense, in, centre, d.limitChecks);
    for (const LocationResponse& p : points) AddLimitChecks(dense, in, p, d.limitChecks);
    if (in.operatingHz) {
      std::array<double, 6> at{};
      bool found = true;
      // All six motions or none: the loop stops at the first NaN, and operatingAmplitude then
      // stays unset.
      for (int k = 0; k < 6 && found; ++k) {
        std::vector<double> curve;
        for (const results::Vector6cd& u : dense.harmonic.response) curve.push_back(std::abs(u(k)));
        at[static_cast<std::size_t>(k)] = InterpolateAt(dense.omega, curve, *in.operatingHz * kTwoPi);
        found = std::isfinite(at[static_cast<std::size_t>(k)]);
      }
      if (found) d.operatingAmplitude = at;
    }
  } else {
    // Non-harmonic results use the responses already stored in d.
    AddPeaks(r, d.centre, d.peaks);
    AddRotationPeaks(r, d.peaks);
    for (const LocationResponse& p : d.points) AddPeaks(r, p, d.peaks);
    AddLimitChecks(r, in, d.centre, d.limitChecks);
    for (const LocationResponse& p : d.points) AddLimitChecks(r, in, p, d.limitChecks);
  }

  if (r.loadType == LoadType::kTransient) d.wrapAround = results::CheckWrapAround(r);
  d.negativeDamping = results::FindNegativeDamping(r);
  // FlagModelLimits reads d.negativeDamping, so it must run after FindNegativeDamping.
  FlagModelLimits(r, in, d);
  return d;
}

void TakeDesignNumbers(RunSummary& s, const DesignResults& d) {
  if (!d.available) return;
  for (const PeakEntry& p : d.peaks) {
    // Only the centre of gravity's peaks feed the per-motion summary.
    if (p.location != kCentreName || p.direction < 0 || p.direction > 5) continue;
    DofSummary& dof = s.dofs[static_cast<std::size_t>(p.direction)];
    dof.peak = p.peak.response ? p.peak.value : 0.0;
    if (d.loadType == LoadType::kTransient) {
      // peakAt is a time for transient results and a frequency in Hz otherwise.
      dof.peakAt = p.peak.omega;  // the time of the largest motion
    } else {
      dof.peakAt = p.peak.omega / kTwoPi;
    }
  }
  if (d.loadType == LoadType::kHarmonic && d.operatingHz) {
    for (std::size_t k = 0; k < 6; ++k) {
      DofSummary& dof = s.dofs[k];
      dof.hasOperating = d.operatingAmplitude.has_value();
      if (dof.hasOperating) {
        dof.operatingAmplitude = (*d.operatingAmplitude)[k];
        // Velocity at the operating speed is amplitude times 2 pi f.
        dof.operatingVelocity = dof.operatingAmplitude * *d.operatingHz * kTwoPi;
      }
      // Cleared before refilling, so a second call does not duplicate the risks.
      dof.resonanceRisks.clear();
    }
    // A resonance risk is a mode too close to the running speed: one entry
    // per mode, on the line of its dominant motion.
    for (std::size_t k = 0; k < d.operating.size() && k < d.modes.size(); ++k) {
      if (!d.operating[k].withinBand) continue;
      // Each risky mode is listed once, on the line of its dominant motion.
      s.dofs[static_cast<std::size_t>(d.modes[k].dominant)].resonanceRisks.push_back(d.modes[k].hz);
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    for (const bool amplitude : {true, false}) {
      std::string& text = amplitude ? s.dofs[k].amplitudeCheck : s.dofs[k].velocityCheck;
      for (const LimitEntry& c : d.limitChecks) {
        if (c.location != kCentreName || c.direction != static_cast<int>(k) ||
            c.quantity != (amplitude ? "amplitude" : "velocity")) {
          continue;
        }
        // The text is set only where a matching check exists; AddLimitChecks makes at most one per
        // location, direction and quantity.
        text = !c.value ? std::string(kNotEvaluated) : c.ok ? "pass" : "FAIL";
      }
    }
  }
}

bool SeparationNotEvaluated(const DesignResults& d) {
  // True only when an operating speed was given, the sweep was analysed and no mode was found.
  return d.available && d.operatingHz && d.modes.empty() && !d.omega.empty();
}

bool AnyLimitFailed(const DesignResults& d) {
  // A check that was not evaluated is not counted as failed here.
  return std::any_of(d.limitChecks.begin(), d.limitChecks.end(),
                     [](const LimitEntry& c) { return c.value && !c.ok; });
}

bool AnyLimitNotEvaluated(const DesignResults& d) {
  return std::any_of(d.limitChecks.begin(), d.limitChecks.end(), [](const LimitEntry& c) { return !c.value; });
}

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  // gmtime_r is the POSIX thread-safe form; the result is UTC to the second.
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

namespace {

// The members the host adds to the engine's results, in their order.
ordered_json HostMembers(const DesignResults& d, const Provenance& prov, std::string_view outcome, int exitStatus) {
  ordered_json doc = ordered_json::object();
  doc["provenance"] = {{"engineVersion", prov.engineVersion},
                       {"hostVersion", prov.hostVersion},
                       {"deckSha256", prov.deckSha256},
                       {"options", prov.options},
                       {"soilModulusFactor", prov.soil.modulus},
                       {"soilDampingFactor", prov.soil.damping},
                       {"date", prov.date},
                       {"denseKernel", prov.denseKernel}};
  doc["outcome"] = std::string(outcome);
  doc["exitStatus"] = exitStatus;
  // Parsing with exceptions off yields a discarded value instead of throwing on invalid text.
  if (!d.modelJson.empty()) doc["model"] = ordered_json::parse(d.modelJson, nullptr, false);
  doc["lengthUnit"] = d.units.length;
  doc["operatingHz"] = Optional(d.operatingHz);
  doc["naturalFrequencies"] = ModesJson(d);

  ordered_json points = ordered_json::array();
  for (const LocationResponse& p : d.points) {
    ordered_json j = {{"name", p.point.name}, {"position", Triple(p.point.position)}};
    if (d.loadType == LoadType::kHarmonic) {
      j["amplitude"] = Triples(p.harmonic.amplitude);
      j["phaseDeg"] = Triples(p.harmonic.phaseDeg);
      j["velocity"] = Triples(p.harmonic.velocity);
      j["acceleration"] = Triples(p.harmonic.acceleration);
    } else if (d.loadType == LoadType::kTransient) {
      j["history"] = Triples(p.history);
    } else if (d.loadType == LoadType::kRandom) {
      j["sigma"] = p.random.deviation;
      j["peakFactor"] = p.random.peakFactor;
      j["peak"] = p.random.peak;
      j["apparentHz"] = p.random.apparentHz;
      j["spectrum"] = Triples(p.randomSpectrum);
      j["spectrumUnit"] = d.units.length + "**2/(rad/s)";
    }
    points.push_back(std::move(j));
  }
  doc["points"] = std::move(points);

  ordered_json force = {{"components", {"FX", "FY", "FZ", "MX", "MY", "MZ"}},
                        {"forceUnit", d.units.force},
                        {"momentUnit", d.units.force + "-" + d.units.length}};
  if (d.loadType == LoadType::kRandom) {
    ordered_json density = ordered_json::array();
    for (const results::Vector6d& v : d.transmittedDensity) {
      density.push_back(std::vector<double>(v.data(), v.data() + 6));
    }
    force["density"] = std::move(density);
    force["densityUnit"] = "(force unit)**2/(rad/s), (moment unit)**2/(rad/s)";
  } else {
    ordered_json complex = ordered_json::array();
    ordered_json amplitude = ordered_json::array();
    for (const results::Vector6cd& f : d.transmitted) {
      ordered_json c = ordered_json::array();
      ordered_json a = ordered_json::array();
      for (int k = 0; k < 6; ++k) {
        // Each complex component is written as a [real, imaginary] pair.
        c.push_back({f(k).real(), f(k).imag()});
        a.push_back(std::abs(f(k)));
      }
      complex.push_back(std::move(c));
      amplitude.push_back(std::move(a));
    }
    force["force"] = std::move(complex);
    force["amplitude"] = std::move(amplitude);
    ordered_json t = ordered_json::array();
    for (const auto& v : d.transmissibility) t.push_back(Optional(v));
    force["transmissibility"] = std::move(t);
  }
  doc["transmittedForce"] = std::move(force);
  doc["pileForces"] = PileForcesJson(d.pileForces, d.units.force, d.units.length);
  doc["checks"] = ChecksJson(d);
  doc["modelLimits"] = ModelLimitsJson(d);
  ordered_json diagnostics = ordered_json::array();
  for (const DiagnosticEntry& e : d.diagnostics) {
    diagnostics.push_back({{"severity", e.severity},
                           {"line", e.line},
                           {"column", e.column},
                           {"item", e.item},
                           {"message", e.message},
                           {"hint", e.hint},
                           {"followOn", e.followOn}});
  }
  doc["diagnostics"] = std::move(diagnostics);
  return doc;
}

}  // namespace

std::string ResultsJson(ordered_json engine, const DesignResults& d, const Provenance& prov, std::string_view outcome,
                        int exitStatus) {
  // Engine text that is not a JSON object is replaced by an empty object.
  ordered_json doc = engine.is_object() ? std::move(engine) : ordered_json::object();
  // results.json has a schema of its own (the engine's file keeps its
  // version 1): 2 since the operating-speed checks follow the separation
  // rule and a check that could not be evaluated fails the run.
  doc["schemaVersion"] = kResultsSchemaVersion;
  // The host's members follow the engine's; a member of the same name in the
  // engine's text is the host's to set.
  ordered_json host = HostMembers(d, prov, outcome, exitStatus);
  // ordered_json keeps insertion order, so engine keys stay in place even when overwritten and new
  // host keys go at the end.
  for (auto& member : host.items()) doc[member.key()] = std::move(member.value());
  // Text that is not UTF-8 (a folder name in another encoding among the
  // options) is written with replacement characters, never refused.
  return doc.dump(1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

std::string DesignSummaryText(const DesignResults& d) {
  if (!d.available) return {};
  std::ostringstream out;
  if (!d.modes.empty()) {
    out << "Natural frequencies (Re K(w) - w^2 M singular along the sweep)\n";
    out << "        Hz      rad/s   damping  dominant  position";
    if (d.operatingHz) out << "     separation from the operating speed";
    out << "\n";
    for (std::size_t k = 0; k < d.modes.size(); ++k) {
      const results::NaturalFrequency& m = d.modes[k];
      char row[160];
      // The fixed-width row keeps the columns under the heading.
      std::snprintf(row, sizeof row, "  %9.4g  %9.4g  %6.2f %%  %-8s  %-11s", m.hz, m.omega, 100.0 * m.dampingRatio,
                    DirectionName(m.dominant), results::ModePositionText(m.position));
      out << row;
      // The separation column appears only for modes that have an operating check.
      if (k < d.operating.size()) {
        const results::OperatingSpeedCheck& c = d.operating[k];
        out << "  " << Fmt(100.0 * c.separation, "%5.1f") << " %"
            << (c.withinBand ? "  RESONANCE RISK (within " + Fmt(100.0 * c.band, "%.3g") + " %)" : "  clear");
      }
      out << "\n";
    }
  } else if (!d.omega.empty()) {
    // "None found" is printed only when a sweep exists.
    out << "Natural frequencies: none found\n";
  }
  std::vector<std::string> locations = {kCentreName};
  for (const LocationResponse& p : d.points) locations.push_back(p.point.name);
  bool heading = false;
  for (const std::string& loc : locations) {
    const LimitEntry* worst = WorstCheck(d, loc);
    const PeakEntry* peak = LargestPeak(d, loc);
    // The centre is skipped when it has neither check nor peak; a named point still gets a "no
    // response" line.
    if (worst == nullptr && peak == nullptr && loc == kCentreName) continue;
    if (!heading) {
      // The heading depends on whether any limit check exists at all, not on this location.
      out << (d.limitChecks.empty() ? "Largest translation at each location\n" : "Worst check at each location\n");
      heading = true;
    }
    out << "  " << loc << ": ";
    if (worst != nullptr) {
      out << CheckText(d, *worst);
    } else if (peak != nullptr) {
      out << PeakText(d, *peak);
    } else {
      out << "no response";
    }
    out << "\n";
  }
  for (const PeakEntry& p : d.peaks) {
    if (p.peak.response && p.peak.atEdge) {
      out << "Note: " << p.location << " " << DirectionName(p.direction) << ": peak " << Fmt(p.peak.value) << " "
          << p.peak.note << "\n";
    }
  }
  out << PileForcesText(d.pileForces, d.units.force, d.units.length);
  if (d.loadType == LoadType::kTransient && d.wrapAround.wrapped) {
    out << "WARNING: the motion " << DirectionName(d.wrapAround.dof) << " at the end of the record is "
        << Fmt(100.0 * d.wrapAround.endRatio, "%.0f")
        << " % of its peak: the response wrapped around (record too short)\n";
  }
  for (const ModelLimitFlag& f : d.modelLimits) {
    out << "MODEL LIMIT: " << f.message << " (see " << f.doc << ")\n";
  }
  return out.str();
}

std::string AddDesignToSummaryJson(std::string_view summaryJson, const DesignResults& d) {
  // Parse errors or a non-object leave the summary text unchanged.
  ordered_json doc = ordered_json::parse(summaryJson.begin(), summaryJson.end(), nullptr, false);
  if (!doc.is_object()) return std::string(summaryJson);
  AddDesignKeys(doc, d);
  return doc.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

void AddDesignKeys(ordered_json& doc, const DesignResults& d) {
  // Keys are set to null rather than left out, so readers always find them.
  if (!d.available) {
    doc["naturalFrequencies"] = nullptr;
    doc["points"] = nullptr;
    doc["checks"] = nullptr;
    doc["pileForces"] = nullptr;
    doc["modelLimits"] = nullptr;
    return;
  }
  doc["naturalFrequencies"] = ModesJson(d);
  ordered_json points = ordered_json::array();
  // The centre of gravity comes first, then the named points in input order.
  std::vector<const LocationResponse*> all = {&d.centre};
  for (const LocationResponse& p : d.points) all.push_back(&p);
  for (const LocationResponse* p : all) {
    ordered_json j = {{"name", p->point.name}, {"position", Triple(p->point.position)}};
    const PeakEntry* peak = LargestPeak(d, p->point.name);
    j["peak"] = peak != nullptr ? PeakJson(*peak, d.loadType) : ordered_json(nullptr);
    const LimitEntry* worst = WorstCheck(d, p->point.name);
    j["worstCheck"] = worst != nullptr ? LimitJson(*worst) : ordered_json(nullptr);
    points.push_back(j);
  }
  doc["points"] = points;
  doc["checks"] = ChecksJson(d);
  doc["modelLimits"] = ModelLimitsJson(d);
  doc["pileForces"] = PileForcesSummaryJson(d.pileForces, d.units.force, d.units.length);
}

std::string PointsCsv(const DesignResults& d) {
  std::ostringstream out;
  const std::string& len = d.units.length;
  // Only named points are written, not the centre; each gets four groups of three axes per row.
  if (d.loadType == LoadType::kHarmonic) {
    out << "frequency [Hz],circular frequency [rad/s]";
    for (const LocationResponse& p : d.points) {
      for (const char* a : kAxes) out << "," << CsvName(p.point.name, a, "amplitude [" + len + "]");
      for (const char* a : kAxes) out << "," << CsvName(p.point.name, a, "phase [deg]");
      for (const char* a : kAxes) out << "," << CsvName(p.point.name, a, "velocity [" + len + "/s]");
      for (const char* a : kAxes) out << "," << CsvName(p.point.name, a, "acceleration [" + len + "/s**2]");
    }
    out << "\n";
    for (std::size_t k = 0; k < d.omega.size(); ++k) {
      out << Cell(d.omega[k] / kTwoPi) << "," << Cell(d.omega[k]);
      for (const LocationResponse& p : d.points) {
        for (const auto* rows : {&p.harmonic.amplitude, &p.harmonic.phaseDeg, &p.harmonic.velocity,
                                 &p.harmonic.acceleration}) {
          // A response shorter than the sweep gives empty cells.
          for (int a = 0; a < 3; ++a) out << "," << (k < rows->size() ? Cell((*rows)[k](a)) : "");
        }
      }
      out << "\n";
    }
  } else if (d.loadType == LoadType::kTransient) {
    out << "time [s]";
    for (const LocationResponse& p : d.points) {
      for (const char* a : kAxes) out << "," << CsvName(p.point.name, a, "[" + len + "]");
    }
    out << "\n";
    // Transient rows follow d.time, one per time step.
    for (std::size_t k = 0; k < d.time.size(); ++k) {
      out << Cell(d.time[k]);
      for (const LocationResponse& p : d.points) {
        for (int a = 0; a < 3; ++a) out << "," << (k < p.history.size() ? Cell(p.history[k](a)) : "");
      }
      out << "\n";
    }
  } else if (d.loadType == LoadType::kRandom) {
    out << "frequency [Hz],circular frequency [rad/s]";
    for (const LocationResponse& p : d.points) {
      for (const char* a : kAxes) out << "," << CsvName(p.point.name, a, "density [" + len + "**2/(rad/s)]");
    }
    out << "\n";
    for (std::size_t k = 0; k < d.omega.size(); ++k) {
      out << Cell(d.omega[k] / kTwoPi) << "," << Cell(d.omega[k]);
      for (const LocationResponse& p : d.points) {
        for (int a = 0; a < 3; ++a) out << "," << (k < p.randomSpectrum.size() ? Cell(p.randomSpectrum[k](a)) : "");
      }
      out << "\n";
    }
  }
  return out.str();
}

std::string TransmittedForceCsv(const DesignResults& d) {
  std::ostringstream out;
  const std::string force = d.units.force;
  const std::string moment = d.units.force + "-" + d.units.length;
  const std::array<const char*, 6> names = {"FX", "FY", "FZ", "MX", "MY", "MZ"};
  out << "frequency [Hz],circular frequency [rad/s]";
  if (d.loadType == LoadType::kRandom) {
    for (std::size_t k = 0; k < 6; ++k) {
      out << "," << names[k] << " density [" << (k < 3 ? force : moment) << "**2/(rad/s)]";
    }
    out << "\n";
    // Rows stop at the shorter of densities and frequencies.
    for (std::size_t p = 0; p < d.transmittedDensity.size() && p < d.omega.size(); ++p) {
      out << Cell(d.omega[p] / kTwoPi) << "," << Cell(d.omega[p]);
      for (int k = 0; k < 6; ++k) out << "," << Cell(d.transmittedDensity[p](k));
      out << "\n";
    }
    return out.str();
  }
  // A transient force is a response spectrum, so it has no transmissibility column.
  const bool spectrum = d.loadType == LoadType::kTransient;
  const std::string what = spectrum ? " spectrum amplitude" : " amplitude";
  for (std::size_t k = 0; k < 6; ++k) out << "," << names[k] << what << " [" << (k < 3 ? force : moment) << "]";
  for (std::size_t k = 0; k < 6; ++k) out << "," << names[k] << " phase [deg]";
  if (!spectrum) out << ",force transmissibility [-]";
  out << "\n";
  for (std::size_t p = 0; p < d.transmitted.size() && p < d.omega.size(); ++p) {
    out << Cell(d.omega[p] / kTwoPi) << "," << Cell(d.omega[p]);
    for (int k = 0; k < 6; ++k) out << "," << Cell(std::abs(d.transmitted[p](k)));
    // Phase converted from radians to degrees.
    for (int k = 0; k < 6; ++k) out << "," << Cell(std::arg(d.transmitted[p](k)) * 57.29577951308232);
    if (!spectrum) {
      // A frequency with zero applied force gives an empty cell.
      out << "," << (p < d.transmissibility.size() && d.transmissibility[p] ? Cell(*d.transmissibility[p]) : "");
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace trema::host
