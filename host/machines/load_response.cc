/*
 * Turns parsed load cases and the engine's six-degree-of-freedom results into machine responses
 * and reports. SolveLoadCases solves (K(ω) − ω²M)u = F at the centre of gravity for each running
 * component, using a stiffness analysed at that exact frequency. It then carries each solution out
 * to the named points, combines the motions at each location, and checks severity zones, optional
 * amplitude and velocity limits, and how far natural frequencies sit from running orders.
 * MachineOmegas lists the distinct angular frequencies of running components, which StiffnessAt
 * has to find. The JSON, text, CSV and HTML renderers only read the resulting LoadCaseResults.
 * They rely on combined and severity being parallel, on location 0 being the centre of gravity,
 * and on location p + 1 being points[p].
 */
#include "machines/load_response.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <Eigen/Dense>

namespace trema::host {
namespace {

constexpr double kTwoPi = 6.283185307179586476925;

// Uses a relative tolerance of 1e-9, so a frequency reached by different arithmetic still matches.
// Two zeros compare equal.
bool SameFrequency(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b)); }

// K(ω) before the mass term, from the frequencies analysed besides the sweep
// or from the sweep itself; nothing when ω was analysed in neither.
std::optional<results::Matrix6cd> StiffnessAt(const results::EngineResults& r, double omega) {
  // The refinement list is searched first, so when both lists hold ω the refinement matrix is
  // used. Refinement entries without a stiffness are skipped. The sweep loop stops at the shorter
  // of the omega and stiffness lists.
  for (const results::RefinementFrequency& f : r.refinement) {
    if (f.stiffness && SameFrequency(f.omega, omega)) return *f.stiffness;
  }
  for (std::size_t i = 0; i < r.omega.size() && i < r.stiffness.size(); ++i) {
    if (SameFrequency(r.omega[i], omega)) return r.stiffness[i];
  }
  return std::nullopt;
}

// Formats into a fixed 64-byte buffer, so longer output is truncated. The default format gives
// four significant digits.
std::string Fmt(double v, const char* format = "%.4g") {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// Writes each complex value as a [real, imaginary] pair inside a JSON array.
nlohmann::ordered_json Pairs(const Complex* values, std::size_t n) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (std::size_t k = 0; k < n; ++k) out.push_back({values[k].real(), values[k].imag()});
  return out;
}

// A CSV field in quotes, quotes doubled.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // For example, the text He said "hi" becomes "He said ""hi""".
  for (const char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

nlohmann::ordered_json Triple(const std::array<double, 3>& v) { return {v[0], v[1], v[2]}; }

}  // namespace

// Idle machines are skipped. Each component gives ω = 2π·order·speedHz, values already present
// within the tolerance are dropped, and the result is sorted ascending. For example, a 10 Hz
// machine with orders 1 and 2 plus an unbalance gives about 62.83 and 125.66 rad/s.
std::vector<double> MachineOmegas(const LoadCases& cases) {
  std::vector<double> out;
  for (const Machine& m : cases.machines) {
    if (m.idle) continue;
    for (const LoadComponent& c : m.components) {
      const double omega = kTwoPi * c.order * m.speedHz;
      if (std::none_of(out.begin(), out.end(), [&](double o) { return SameFrequency(o, omega); })) {
        out.push_back(omega);
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The English factor is feet per metre, about 3.281. Any other unit system is treated as metres.
double LengthPerMetre(const results::Units& units) { return units.system == "English" ? 1.0 / 0.3048 : 1.0; }

// Cases that were not asked for never fail, and cases asked for but not evaluated always fail.
// Otherwise the result fails on zone C or D at any location, on any failed limit, or on any
// natural frequency inside the separation band.
bool LoadCaseResults::Fails() const {
  if (!asked) return false;
  if (!evaluated) return true;
  for (const LocationSeverity& s : severity)
    if (s.zone == "C" || s.zone == "D") return true;
  for (const LoadLimitCheck& c : limits)
    if (!c.pass) return true;
  for (const SeparationCheck& c : separation)
    if (!c.pass) return true;
  return false;
}

LoadCaseResults SolveLoadCases(const LoadCases& cases, const results::EngineResults& r,
                               const std::vector<NamedPoint>& points, const Limits& limits,
                               const std::vector<double>& naturalHz, double separationBand) {
  LoadCaseResults out;
  // Starts as evaluated. Any running component whose response cannot be solved clears the flag,
  // and every report then blanks its combined figures.
  out.asked = true;
  out.evaluated = true;
  out.severityClass = cases.severity;
  out.absolute = cases.absolute;
  out.separationBand = separationBand;
  const bool english = r.units.system == "English";
  out.velocityUnit = english ? "in/s" : "mm/s";
  out.lengthUnit = r.units.length;
  // Deck length per second to the severity unit, and that unit to mm/s.
  const double toSeverityUnit = english ? 12.0 : 1000.0;
  const double severityToMmPerS = english ? 25.4 : 1.0;
  const Point3 cg{r.centreOfGravity.x(), r.centreOfGravity.y(), r.centreOfGravity.z()};
  // Arms are kept in the same order as points, and each feeds motions[p + 1] below.
  std::vector<Point3> arms;
  for (const NamedPoint& p : points) {
    arms.push_back({p.position.x() - cg[0], p.position.y() - cg[1], p.position.z() - cg[2]});
  }

  // Per location, the motions the combination takes: centre of gravity, then points.
  std::vector<std::vector<Motion3>> motions(1 + points.size());
  for (const Machine& m : cases.machines) {
    MachineResponse mr;
    mr.name = m.name;
    mr.speedHz = m.speedHz;
    mr.idle = m.idle;
    for (const LoadComponent& c : m.components) {
      ComponentResponse cr;
      cr.kind = c.kind;
      cr.order = c.order;
      cr.hz = c.order * m.speedHz;
      cr.load = LoadAboutCentre(c, cg);
      if (!m.idle) {
        const double omega = kTwoPi * cr.hz;
        // If this ω was not analysed, no stiffness is found, the component stays unevaluated, and
        // the whole case becomes not evaluated.
        const std::optional<results::Matrix6cd> k = StiffnessAt(r, omega);
        if (k) {
          // Forms the dynamic stiffness K − ω²M, with the real mass matrix cast to complex so it
          // can be subtracted from the complex K.
          const results::Matrix6cd dynamic = *k - (omega * omega) * r.mass.cast<Complex>();
          results::Vector6cd f;
          for (int i = 0; i < 6; ++i) f(i) = cr.load[static_cast<std::size_t>(i)];
          // A full-pivot LU lets a singular matrix be caught by isInvertible instead of being
          // solved. A solution containing non-finite values also leaves the component unevaluated.
          const Eigen::FullPivLU<results::Matrix6cd> lu(dynamic);
          if (lu.isInvertible()) {
            const results::Vector6cd u = lu.solve(f);
            for (int i = 0; i < 6; ++i) cr.response[static_cast<std::size_t>(i)] = u(i);
            cr.evaluated = u.allFinite();
          }
        }
        // Idle machines are never solved and do not clear out.evaluated.
        if (!cr.evaluated) out.evaluated = false;
      }
      if (cr.evaluated) {
        // Only evaluated components feed the combination, and cr.points is filled only for them.
        // Renderers must therefore check evaluated before indexing points.
        motions[0].push_back({cr.hz, {cr.response[0], cr.response[1], cr.response[2]}});
        for (std::size_t p = 0; p < arms.size(); ++p) {
          cr.points.push_back(PointMotion(cr.response, arms[p]));
          motions[p + 1].push_back({cr.hz, cr.points.back()});
        }
      }
      mr.components.push_back(std::move(cr));
    }
    out.machines.push_back(std::move(mr));
  }

  for (std::size_t l = 0; l < motions.size(); ++l) {
    LocationMotion lm;
    lm.location = l == 0 ? std::string("centre of gravity") : points[l - 1].name;
    lm.combined = Combine(motions[l], cases.absolute);
    LocationSeverity s;
    s.location = lm.location;
    for (std::size_t k = 0; k < 3; ++k) {
      // Severity uses the largest directional RMS velocity. SI example: 0.002 m/s becomes 2 mm/s,
      // which is zone B for group 2 rigid. English example: 0.01 ft/s becomes 0.12 in/s, or 3.048
      // mm/s, which is zone C.
      s.rmsVelocity[k] = lm.combined.rmsVelocity[k] * toSeverityUnit;
      s.velocityRms = std::max(s.velocityRms, s.rmsVelocity[k]);
    }
    s.zone = Zone(cases.severity, s.velocityRms * severityToMmPerS);
    // Limits are compared with the largest of the three peaks in deck units (length, or length per
    // second for velocity), not in the severity unit. A value equal to the limit passes.
    if (limits.amplitude) {
      const auto& a = lm.combined.peakDisplacement;
      const double v = std::max({a[0], a[1], a[2]});
      out.limits.push_back({lm.location, "amplitude", *limits.amplitude, v, v <= *limits.amplitude});
    }
    if (limits.velocity) {
      const auto& a = lm.combined.peakVelocity;
      const double v = std::max({a[0], a[1], a[2]});
      out.limits.push_back({lm.location, "velocity", *limits.velocity, v, v <= *limits.velocity});
    }
    out.combined.push_back(std::move(lm));
    out.severity.push_back(std::move(s));
  }

  // Every natural frequency against every running speed and harmonic order.
  for (const double fn : naturalHz) {
    for (const MachineResponse& m : out.machines) {
      // Idle machines get no separation checks, and an empty naturalHz list produces none at all.
      if (m.idle) continue;
      // Running speed (order 1) is always checked, even without an order-1 component. Other orders
      // are deduplicated by exact equality.
      std::vector<double> orders{1.0};
      for (const ComponentResponse& c : m.components)
        if (std::find(orders.begin(), orders.end(), c.order) == orders.end()) orders.push_back(c.order);
      for (const double order : orders) {
        SeparationCheck s;
        s.naturalHz = fn;
        s.machine = m.name;
        s.order = order;
        s.hz = order * m.speedHz;
        // Separation is measured relative to the excitation frequency and passes only when
        // strictly above the band. For example, fn = 11 Hz against 10 Hz at order 1 gives 0.1,
        // which is a risk with a band of 0.2.
        s.separation = std::abs(fn - s.hz) / s.hz;
        s.pass = s.separation > separationBand;
        out.separation.push_back(s);
      }
    }
  }
  return out;
}

nlohmann::ordered_json LoadCasesJson(const LoadCaseResults& l) {
  using json = nlohmann::ordered_json;
  json out = json::object();
  out["group"] = l.severityClass.group;
  out["support"] = l.severityClass.flexible ? "flexible" : "rigid";
  out["combine"] = l.absolute ? "absolute" : "phase";
  out["evaluated"] = l.evaluated;
  json machines = json::array();
  for (const MachineResponse& m : l.machines) {
    json jm = {{"name", m.name}, {"speedHz", m.speedHz}, {"idle", m.idle}};
    json components = json::array();
    for (const ComponentResponse& c : m.components) {
      json jc = {{"kind", c.kind}, {"order", c.order}, {"hz", c.hz}};
      // The load is written even for idle or unevaluated components. Their response and points are
      // written as null.
      jc["load"] = Pairs(c.load.data(), 6);
      if (m.idle) {
        jc["status"] = "idle";
        jc["response"] = nullptr;
        jc["points"] = nullptr;
      } else if (!c.evaluated) {
        jc["status"] = "not evaluated";
        jc["response"] = nullptr;
        jc["points"] = nullptr;
      } else {
        jc["status"] = "ok";
        jc["response"] = Pairs(c.response.data(), 6);
        json pts = json::array();
        for (std::size_t p = 0; p < c.points.size(); ++p) {
          // Point names are taken from combined[p + 1], which depends on SolveLoadCases placing
          // the centre of gravity first.
          pts.push_back({{"name", l.combined[p + 1].location}, {"motion", Pairs(c.points[p].data(), 3)}});
        }
        jc["points"] = pts;
      }
      components.push_back(jc);
    }
    jm["components"] = components;
    machines.push_back(jm);
  }
  out["machines"] = machines;
  json combined = json::array();
  for (const LocationMotion& m : l.combined) {
    combined.push_back({{"location", m.location},
                        {"peakDisplacement", Triple(m.combined.peakDisplacement)},
                        {"rmsDisplacement", Triple(m.combined.rmsDisplacement)},
                        {"peakVelocity", Triple(m.combined.peakVelocity)},
                        {"rmsVelocity", Triple(m.combined.rmsVelocity)}});
  }
  out["combined"] = combined;
  json severity = json::array();
  for (const LocationSeverity& s : l.severity) {
    json js = {{"location", s.location}, {"unit", l.velocityUnit}};
    // When the case as a whole is not evaluated, every location's values are null, including
    // locations that received some contributions.
    if (l.evaluated) {
      js["velocityRms"] = s.velocityRms;
      js["directions"] = Triple(s.rmsVelocity);
      js["zone"] = s.zone;
    } else {
      js["velocityRms"] = nullptr;
      js["directions"] = nullptr;
      js["zone"] = nullptr;
    }
    severity.push_back(js);
  }
  out["severity"] = severity;
  const auto b = ZoneBoundaries(l.severityClass);
  // Boundaries are always given in mm/s, even on English decks, whose severity values are in in/s.
  out["zoneBoundaries"] = {{"AB", b[0]}, {"BC", b[1]}, {"CD", b[2]}, {"unit", "mm/s"}};
  json checks = json::array();
  for (const LoadLimitCheck& c : l.limits) {
    checks.push_back({{"location", c.location},
                      {"quantity", c.quantity},
                      {"limit", c.limit},
                      {"value", l.evaluated ? json(c.value) : json(nullptr)},
                      {"result", !l.evaluated ? "not evaluated" : c.pass ? "pass" : "FAIL"}});
  }
  out["limitChecks"] = checks;
  json separation = json::array();
  for (const SeparationCheck& s : l.separation) {
    separation.push_back({{"naturalHz", s.naturalHz},
                          {"machine", s.machine},
                          {"order", s.order},
                          {"hz", s.hz},
                          {"separation", s.separation},
                          {"band", l.separationBand},
                          {"result", s.pass ? "clear" : "risk"}});
  }
  out["separation"] = separation;
  out["result"] = !l.evaluated ? "not evaluated" : l.Fails() ? "FAIL" : "pass";
  return out;
}

std::string LoadCasesText(const LoadCaseResults& l) {
  std::ostringstream out;
  const std::string len = l.lengthUnit.empty() ? "" : " " + l.lengthUnit;
  out << "Machine load cases (" << (l.absolute ? "components added by amplitude" : "components added with their phases")
      << ")\n";
  for (const MachineResponse& m : l.machines) {
    // Speed is shown in rpm, as Hz × 60.
    out << "  " << m.name << " at " << Fmt(m.speedHz * 60.0) << " rpm" << (m.idle ? ": idle, no contribution" : "")
        << "\n";
    if (m.idle) continue;
    for (const ComponentResponse& c : m.components) {
      out << "    " << c.kind << " " << Fmt(c.order) << "x " << Fmt(c.hz) << " Hz: ";
      if (!c.evaluated) {
        out << "not evaluated (the stiffness at this frequency was not analysed)\n";
        continue;
      }
      // The component line shows only the centre-of-gravity translations; point motions appear in
      // the CSV and the chart.
      out << "|X| " << Fmt(std::abs(c.response[0])) << "  |Y| " << Fmt(std::abs(c.response[1])) << "  |Z| "
          << Fmt(std::abs(c.response[2])) << len << "\n";
    }
  }
  out << "  combined (peak displacement" << len << ", RMS velocity " << l.velocityUnit << ", zone of group "
      << l.severityClass.group << (l.severityClass.flexible ? " flexible" : " rigid") << ")\n";
  for (std::size_t i = 0; i < l.combined.size(); ++i) {
    const CombinedMotion& c = l.combined[i].combined;
    const LocationSeverity& s = l.severity[i];
    out << "    " << l.combined[i].location << ": ";
    if (!l.evaluated) {
      out << "not evaluated\n";
      continue;
    }
    out << "x " << Fmt(c.peakDisplacement[0]) << "  y " << Fmt(c.peakDisplacement[1]) << "  z "
        << Fmt(c.peakDisplacement[2]) << "; RMS velocity " << Fmt(s.velocityRms, "%.3g") << " " << l.velocityUnit
        << ", zone " << s.zone << "\n";
  }
  for (const LoadLimitCheck& c : l.limits) {
    out << "    limit " << c.quantity << " at " << c.location << ": " << Fmt(c.value) << " against " << Fmt(c.limit)
        << " " << (!l.evaluated ? "not evaluated" : c.pass ? "pass" : "FAIL") << "\n";
  }
  for (const SeparationCheck& s : l.separation) {
    // Only risks are listed; clear separation checks are left out of the text.
    if (s.pass) continue;
    out << "    resonance risk: natural frequency " << Fmt(s.naturalHz) << " Hz within "
        << Fmt(100.0 * s.separation, "%.1f") << " % of " << s.machine << " " << Fmt(s.order) << "x ("
        << Fmt(s.hz) << " Hz)\n";
  }
  out << "  load cases: " << (!l.evaluated ? "not evaluated" : l.Fails() ? "FAIL" : "pass") << "\n";
  return out.str();
}

std::string LoadCasesCsv(const LoadCaseResults& l) {
  std::ostringstream out;
  const std::string len = l.lengthUnit.empty() ? "length" : l.lengthUnit;
  // The first table has one row per machine, component and location.
  out << "machine,kind,order,hz,location,status,|ux| (" << len << "),|uy| (" << len << "),|uz| (" << len
      << "),phase x (deg),phase y (deg),phase z (deg)\n";
  // Degrees per radian. std::arg lies in (−π, π], so phases come out between −180 and 180.
  constexpr double kDeg = 57.295779513082320876798;
  auto row = [&](const std::array<Complex, 3>& u) {
    for (const Complex& v : u) out << "," << Fmt(std::abs(v), "%.9g");
    for (const Complex& v : u) out << "," << Fmt(std::arg(v) * kDeg, "%.6g");
  };
  for (const MachineResponse& m : l.machines) {
    for (const ComponentResponse& c : m.components) {
      for (std::size_t loc = 0; loc < l.combined.size(); ++loc) {
        out << Quoted(m.name) << "," << c.kind << "," << Fmt(c.order, "%.9g") << "," << Fmt(c.hz, "%.9g") << ","
            << Quoted(l.combined[loc].location) << ",";
        if (m.idle || !c.evaluated) {
          // Six empty fields keep the amplitude and phase columns aligned with the header.
          out << (m.idle ? "idle" : "not evaluated") << ",,,,,,\n";
          continue;
        }
        out << "ok";
        // Location 0 uses the first three response entries, the centre-of-gravity translations.
        // Any other location uses the point motion at index loc − 1.
        row(loc == 0 ? std::array<Complex, 3>{c.response[0], c.response[1], c.response[2]} : c.points[loc - 1]);
        out << "\n";
      }
    }
  }
  out << "\nlocation,peak x (" << len << "),peak y (" << len << "),peak z (" << len << "),rms velocity x ("
      << l.velocityUnit << "),rms velocity y (" << l.velocityUnit << "),rms velocity z (" << l.velocityUnit
      << "),velocity rms (" << l.velocityUnit << "),zone\n";
  for (std::size_t i = 0; i < l.combined.size(); ++i) {
    const CombinedMotion& c = l.combined[i].combined;
    const LocationSeverity& s = l.severity[i];
    out << Quoted(l.combined[i].location);
    if (!l.evaluated) {
      // Eight commas leave seven numeric cells empty and put "not evaluated" in the zone column.
      out << ",,,,,,,,not evaluated\n";
      continue;
    }
    for (double v : c.peakDisplacement) out << "," << Fmt(v, "%.9g");
    for (double v : s.rmsVelocity) out << "," << Fmt(v, "%.9g");
    out << "," << Fmt(s.velocityRms, "%.9g") << "," << s.zone << "\n";
  }
  return out.str();
}

namespace {

// Escapes the five characters that are special in HTML text and attributes, so names and units
// taken from the input cannot alter the markup.
std::string Html(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += ch;
    }
  }
  return out;
}

// The severity chart: every evaluated component at every location placed at
// (its frequency, its largest translation amplitude), over the lines of
// constant RMS velocity at the zone boundaries (a sinusoid of RMS velocity v
// has the amplitude √2 v / ω).
std::string SeverityChart(const LoadCaseResults& l, const std::string& length, double toSeverityUnit,
                          double severityToMmPerS) {
  struct Mark {
    double hz, amplitude;
    std::size_t location;
    std::string label;
  };
  std::vector<Mark> marks;
  for (const MachineResponse& m : l.machines) {
    for (const ComponentResponse& c : m.components) {
      if (m.idle || !c.evaluated) continue;
      for (std::size_t loc = 0; loc < l.combined.size(); ++loc) {
        const std::array<Complex, 3> u =
            loc == 0 ? std::array<Complex, 3>{c.response[0], c.response[1], c.response[2]} : c.points[loc - 1];
        // Each mark uses the largest translation amplitude. Zero amplitudes are skipped because a
        // logarithmic axis cannot place them.
        const double a = std::max({std::abs(u[0]), std::abs(u[1]), std::abs(u[2])});
        if (a > 0.0) marks.push_back({c.hz, a, loc, m.name + " " + Fmt(c.order) + "x at " + l.combined[loc].location});
      }
    }
  }
  // With no evaluated, nonzero motion there is nothing to plot, so the HTML section gets no chart.
  if (marks.empty()) return {};
  // Axes: two decades around the frequencies, and the amplitudes with the
  // zone lines across them.
  double fMin = marks[0].hz, fMax = marks[0].hz, aMin = marks[0].amplitude, aMax = marks[0].amplitude;
  for (const Mark& m : marks) {
    fMin = std::min(fMin, m.hz);
    fMax = std::max(fMax, m.hz);
    aMin = std::min(aMin, m.amplitude);
    aMax = std::max(aMax, m.amplitude);
  }
  // The frequency axis runs over whole decades, and an extra decade keeps the span nonzero when
  // all marks share one frequency. For example, marks at 12 and 48 Hz give an axis from 10 to 100
  // Hz.
  const double lf0 = std::floor(std::log10(fMin)) - 0.0, lf1 = std::ceil(std::log10(fMax)) + (fMax == fMin ? 1.0 : 0.0);
  const auto b = ZoneBoundaries(l.severityClass);
  auto lineAmplitude = [&](double mmPerS, double hz) {
    // Converts a boundary from mm/s back to deck length per second, then to amplitude as √2·v/ω.
    // SI example: 2.8 mm/s at 10 Hz is 0.0028 m/s, giving √2 × 0.0028 / 62.83 ≈ 6.3e-5 m.
    return std::sqrt(2.0) * (mmPerS / severityToMmPerS / toSeverityUnit) / (kTwoPi * hz);
  };
  // Zone lines fall as frequency rises. The amplitude range is stretched to each line's value at
  // the highest frequency for its bottom and at the lowest frequency for its top, so all three
  // lines stay inside the plot.
  for (const double v : b) {
    aMin = std::min({aMin, lineAmplitude(v, std::pow(10.0, lf1))});
    aMax = std::max({aMax, lineAmplitude(v, std::pow(10.0, lf0))});
  }
  const double la0 = std::floor(std::log10(aMin)), la1 = std::ceil(std::log10(aMax));
  const double w = 640, h = 360, left = 70, right = 20, top = 20, bottom = 40;
  // Both axes map log10 values linearly onto the plot box. Y is inverted because SVG y grows
  // downward.
  auto X = [&](double hz) { return left + (std::log10(hz) - lf0) / (lf1 - lf0) * (w - left - right); };
  auto Y = [&](double a) { return top + (la1 - std::log10(a)) / (la1 - la0) * (h - top - bottom); };
  std::ostringstream svg;
  svg << "<svg class=\"severity-chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
      << "\" viewBox=\"0 0 " << w << " " << h << "\" role=\"img\" aria-label=\"severity chart\">\n";
  svg << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << w - left - right << "\" height=\""
      << h - top - bottom << "\" fill=\"none\" stroke=\"#888\"/>\n";
  for (double d = lf0; d <= lf1 + 1e-9; d += 1.0) {
    svg << "<text x=\"" << Fmt(X(std::pow(10.0, d)), "%.1f") << "\" y=\"" << h - 22 << "\" font-size=\"11\" text-anchor=\"middle\">"
        << Fmt(std::pow(10.0, d)) << "</text>\n";
  }
  for (double d = la0; d <= la1 + 1e-9; d += 1.0) {
    svg << "<text x=\"" << left - 4 << "\" y=\"" << Fmt(Y(std::pow(10.0, d)) + 4, "%.1f")
        << "\" font-size=\"11\" text-anchor=\"end\">" << Fmt(std::pow(10.0, d), "%.0e") << "</text>\n";
  }
  svg << "<text x=\"" << (left + w - right) / 2 << "\" y=\"" << h - 6 << "\" font-size=\"12\" text-anchor=\"middle\">frequency (Hz)</text>\n";
  svg << "<text x=\"14\" y=\"" << (top + h - bottom) / 2 << "\" font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 14 "
      << (top + h - bottom) / 2 << ")\">displacement amplitude (" << Html(length) << ")</text>\n";
  const char* names[] = {"A/B", "B/C", "C/D"};
  for (std::size_t k = 0; k < 3; ++k) {
    const double f0 = std::pow(10.0, lf0), f1 = std::pow(10.0, lf1);
    svg << "<line class=\"zone-line\" x1=\"" << Fmt(X(f0), "%.1f") << "\" y1=\"" << Fmt(Y(lineAmplitude(b[k], f0)), "%.1f")
        << "\" x2=\"" << Fmt(X(f1), "%.1f") << "\" y2=\"" << Fmt(Y(lineAmplitude(b[k], f1)), "%.1f")
        << "\" stroke=\"" << (k == 0 ? "#4a4" : k == 1 ? "#ca4" : "#c44") << "\" stroke-dasharray=\"5 3\"><title>zone "
        << names[k] << ": " << Fmt(b[k]) << " mm/s RMS</title></line>\n";
  }
  const char* colours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd", "#8c564b", "#e377c2", "#17becf"};
  // Colour is chosen by location index and cycles after seven, so all components at one location
  // share a colour.
  for (const Mark& m : marks) {
    svg << "<circle cx=\"" << Fmt(X(m.hz), "%.1f") << "\" cy=\"" << Fmt(Y(m.amplitude), "%.1f") << "\" r=\"4\" fill=\""
        << colours[m.location % 7] << "\"><title>" << Html(m.label) << ": " << Fmt(m.amplitude) << " " << Html(length)
        << " at " << Fmt(m.hz) << " Hz</title></circle>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace

std::string LoadCasesHtml(const LoadCaseResults& l) {
  std::ostringstream out;
  const std::string len = l.lengthUnit.empty() ? "length" : l.lengthUnit;
  out << "<section id=\"load-cases\"><h2>Machine load cases</h2>\n";
  out << "<p>Components " << (l.absolute ? "added by amplitude" : "of one frequency added with their phases")
      << "; different frequencies: peaks summed, RMS as the root of the sum of squares. Severity zones of ISO 10816-3, group "
      << l.severityClass.group << ", " << (l.severityClass.flexible ? "flexible" : "rigid") << " support. Result: <b>"
      << (!l.evaluated ? "not evaluated" : l.Fails() ? "FAIL" : "pass") << "</b></p>\n";
  out << "<table class=\"load-cases\"><tr><th>machine</th><th>component</th><th>Hz</th><th>|X| (" << Html(len)
      << ")</th><th>|Y| (" << Html(len) << ")</th><th>|Z| (" << Html(len) << ")</th></tr>\n";
  for (const MachineResponse& m : l.machines) {
    for (const ComponentResponse& c : m.components) {
      out << "<tr><td>" << Html(m.name) << "</td><td>" << c.kind << " " << Fmt(c.order) << "x</td><td>" << Fmt(c.hz)
          << "</td>";
      // Idle and unevaluated rows span the three amplitude columns with a single cell.
      if (m.idle || !c.evaluated) {
        out << "<td colspan=\"3\">" << (m.idle ? "idle" : "not evaluated") << "</td></tr>\n";
        continue;
      }
      for (std::size_t k = 0; k < 3; ++k) out << "<td>" << Fmt(std::abs(c.response[k])) << "</td>";
      out << "</tr>\n";
    }
  }
  out << "</table>\n<table class=\"load-cases-combined\"><tr><th>location</th><th>peak x</th><th>peak y</th><th>peak z ("
      << Html(len) << ")</th><th>RMS velocity x</th><th>y</th><th>z (" << l.velocityUnit << ")</th><th>zone</th></tr>\n";
  for (std::size_t i = 0; i < l.combined.size(); ++i) {
    out << "<tr><td>" << Html(l.combined[i].location) << "</td>";
    if (!l.evaluated) {
      out << "<td colspan=\"7\">not evaluated</td></tr>\n";
      continue;
    }
    for (const double v : l.combined[i].combined.peakDisplacement) out << "<td>" << Fmt(v) << "</td>";
    for (const double v : l.severity[i].rmsVelocity) out << "<td>" << Fmt(v, "%.3g") << "</td>";
    out << "<td>" << l.severity[i].zone << "</td></tr>\n";
  }
  out << "</table>\n";
  for (const LoadLimitCheck& c : l.limits) {
    out << "<p>limit " << c.quantity << " at " << Html(c.location) << ": " << Fmt(c.value) << " against " << Fmt(c.limit)
        << ": " << (!l.evaluated ? "not evaluated" : c.pass ? "pass" : "FAIL") << "</p>\n";
  }
  for (const SeparationCheck& s : l.separation) {
    if (s.pass) continue;
    out << "<p>resonance risk: natural frequency " << Fmt(s.naturalHz) << " Hz within "
        << Fmt(100.0 * s.separation, "%.1f") << " % of " << Html(s.machine) << " " << Fmt(s.order) << "x ("
        << Fmt(s.hz) << " Hz)</p>\n";
  }
  // The unit system is inferred from velocityUnit, so these factors must match the ones
  // SolveLoadCases chose, or the zone lines would not line up with the marks.
  const bool english = l.velocityUnit == "in/s";
  out << SeverityChart(l, len, english ? 12.0 : 1000.0, english ? 25.4 : 1.0);
  out << "</section>\n";
  return out.str();
}

}  // namespace trema::host
