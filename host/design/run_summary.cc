/*
 * Reads facts from the deck text, parses the operating speed, and condenses the plot data and the
 * report into a RunSummary. The summary holds peaks, operating-speed values, resonance risks and
 * limit checks, and is rendered as terminal text or JSON. ReadDeckFacts supplies the unit system
 * and the fallback load kind; UnitsOf turns the unit flag into unit names. SummaryText and
 * SummaryJsonObject only read a finished summary. Operating speeds are handled in Hz, while
 * harmonic plot abscissas are in rad/s and transient abscissas are times.
 */
#include "design/run_summary.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <nlohmann/json.hpp>

namespace trema::host {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Strips spaces, tabs and carriage returns from both ends without copying; the result still refers
// into the caller's text.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits on '\n' and drops a trailing '\r'. A last line without a newline is kept, and text ending
// in '\n' yields no empty last line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Spaces and tabs separate tokens, and runs of them produce no empty tokens.
std::vector<std::string> Tokens(std::string_view line) {
  std::vector<std::string> tokens;
  std::string current;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) tokens.push_back(current);
  return tokens;
}

// Four significant digits for display; NaN prints as "n/a".
std::string Number(double value) {
  if (std::isnan(value)) return "n/a";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4g", value);
  return buffer;
}

// A number for JSON: null when it is not finite.
nlohmann::ordered_json JsonNumber(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

// Linear interpolation of column d of the curve at abscissa x (NaN outside).
double Interpolate(const std::vector<ResponseRow>& rows, std::size_t d, double x) {
  // Returns at the first interval that contains x, in either direction, so an x equal to a shared
  // end point uses the earlier interval. Example: rows at x = 10 and 20 with y = 1 and 3 give, for
  // x = 15, t = 0.5 and a result of 2.
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const double x0 = rows[k - 1].x;
    const double x1 = rows[k].x;
    if ((x0 <= x && x <= x1) || (x1 <= x && x <= x0)) {
      // Two equal abscissas would make the division by x1 - x0 undefined, so the later row's value
      // is returned.
      if (x1 == x0) return rows[k].y[d];
      const double t = (x - x0) / (x1 - x0);
      return rows[k - 1].y[d] + t * (rows[k].y[d] - rows[k - 1].y[d]);
    }
  }
  // A one-row curve has no interval and matches only its exact abscissa.
  if (rows.size() == 1 && rows[0].x == x) return rows[0].y[d];
  return std::nan("");
}

}  // namespace

DeckFacts ReadDeckFacts(std::string_view workFile) {
  DeckFacts facts;
  const std::vector<std::string_view> lines = SplitLines(workFile);
  bool inLoad = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Keywords are matched on a line's first four characters, so a longer word starting with them
    // matches too.
    const std::string_view word = lines[i].substr(0, std::min<std::size_t>(4, lines[i].size()));
    if (word == "GRAV" && i + 1 < lines.size()) {
      // The gravity value is read from the first 20 columns of the next line. A value that does
      // not parse leaves gravity and the unit flag unchanged.
      const std::string value(TrimView(lines[i + 1].substr(0, std::min<std::size_t>(20, lines[i + 1].size()))));
      char* end = nullptr;
      const double g = std::strtod(value.c_str(), &end);
      if (end != nullptr && end != value.c_str()) {
        facts.gravity = g;
        // A gravity above 10 (32.2 ft/s² rather than 9.81 m/s²) selects English units.
        facts.english = g > 10.0;
      }
    } else if (word == "MATR") {
      facts.printMatrices = true;
    } else if (word == "LOAD") {
      // Only the first HARM, TRAN or RAND after a LOAD line sets the load kind; inLoad is then
      // cleared until the next LOAD line.
      inLoad = true;
    } else if (inLoad && (word == "HARM" || word == "TRAN" || word == "RAND")) {
      facts.load = word == "HARM" ? LoadKind::kHarmonic
                   : word == "TRAN" ? LoadKind::kTransient
                                    : LoadKind::kRandom;
      inLoad = false;
    }
  }
  return facts;
}

UnitNames UnitsOf(const DeckFacts& facts) {
  UnitNames u;
  // Feet and pounds for English units, otherwise metres and kilonewtons, listed in the order of
  // UnitNames' members.
  if (facts.english) {
    u = {"ft", "lb", "lb/ft", "lb-ft/rad", "lb/rad", "lb-sec/rad-ft", "lb-ft-sec/rad**2", "lb-sec/rad**2"};
  } else {
    u = {"m", "kN", "kN/m", "kN-m/rad", "kN/rad", "kN-sec/rad-m", "kN-m-sec/rad**2", "kN-sec/rad**2"};
  }
  return u;
}

std::optional<double> ParseOperatingSpeed(std::string_view text) {
  std::string lower;
  for (char c : text) {
    // Spaces are removed and letters lowercased, so "1500 RPM" becomes "1500rpm".
    if (c != ' ') lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  char* end = nullptr;
  const double value = std::strtod(lower.c_str(), &end);
  // The number must parse, be finite and be positive, and the remaining text must be exactly one
  // of the three units.
  if (end == lower.c_str() || !std::isfinite(value) || value <= 0.0) return std::nullopt;
  const std::string unit(end);
  // The result is in Hz: 1500 rpm gives 25 Hz, and 314.16 rad/s gives about 50 Hz.
  if (unit == "rpm") return value / 60.0;
  if (unit == "hz") return value;
  if (unit == "rad/s") return value / kTwoPi;
  return std::nullopt;
}

RunSummary Summarise(const PlotData& plot, std::string_view report, const DeckFacts& facts,
                     std::optional<double> operatingHz, const Limits& limits) {
  RunSummary summary;
  // The plot's own load kind wins; the deck's is used when the plot's is unknown.
  summary.kind = plot.kind != LoadKind::kUnknown ? plot.kind : facts.load;
  summary.units = UnitsOf(facts);
  summary.operatingHz = operatingHz;
  summary.analysed = !plot.response.empty();
  const std::vector<ResponseRow>& rows = plot.response;

  if (!plot.constants.empty()) {
    summary.hasStatic = true;
    summary.staticOmega = plot.constants.front().omega;
    summary.staticStiffness = plot.constants.front().stiffness;
  }

  for (std::size_t d = 0; d < 6; ++d) {
    DofSummary& dof = summary.dofs[d];
    if (summary.kind == LoadKind::kHarmonic || summary.kind == LoadKind::kTransient) {
      // best starts below zero, so the first finite sample is taken even when it is zero, and a
      // later equal sample does not replace it.
      double best = -1.0;
      for (const ResponseRow& row : rows) {
        const double v = std::fabs(row.y[d]);
        if (std::isfinite(v) && v > best) {
          best = v;
          dof.peak = v;
          // Harmonic abscissas in rad/s are converted to Hz; transient abscissas are kept as
          // times.
          dof.peakAt = summary.kind == LoadKind::kHarmonic ? row.x / kTwoPi : row.x;
        }
      }
    }
    if (summary.kind == LoadKind::kHarmonic && operatingHz) {
      const double omega = *operatingHz * kTwoPi;
      // The operating speed is converted back into rad/s to match the abscissas. Outside the sweep
      // the amplitude is NaN, and hasOperating stays false.
      dof.operatingAmplitude = Interpolate(rows, d, omega);
      dof.operatingVelocity = omega * dof.operatingAmplitude;
      dof.hasOperating = std::isfinite(dof.operatingAmplitude);
      // Every amplitude peak (local maximum inside the sweep) within 20 % of
      // the operating speed is a resonance risk.
      for (std::size_t k = 1; k + 1 < rows.size(); ++k) {
        const double y = rows[k].y[d];
        // A sample counts as a peak when it is strictly above its left neighbour and not below its
        // right one, so a flat top counts once, at its first sample. End samples are never peaks.
        // Example: at 50 Hz, peaks from 40 to 60 Hz are risks.
        if (y > rows[k - 1].y[d] && y >= rows[k + 1].y[d] && y > 0.0) {
          const double hz = rows[k].x / kTwoPi;
          if (std::fabs(hz - *operatingHz) <= 0.2 * *operatingHz) dof.resonanceRisks.push_back(hz);
        }
      }
    }
  }

  if (summary.kind == LoadKind::kRandom) {
    // The statistics rows of the report: DOF, apparent frequency, peak factor,
    // standard deviation, peak.
    for (std::string_view line : SplitLines(report)) {
      const std::vector<std::string> t = Tokens(line);
      // Only lines with exactly five tokens, at least 12 characters and an eight-space indent are
      // read.
      if (t.size() != 5 || line.size() < 12 || line.substr(0, 8) != "        ") continue;
      char* end = nullptr;
      const long d = std::strtol(t[0].c_str(), &end, 10);
      // The first token must be a whole integer from 1 to 6, counted from one.
      if (*end != '\0' || d < 1 || d > 6) continue;
      DofSummary& dof = summary.dofs[static_cast<std::size_t>(d - 1)];
      dof.peakAt = ParseField(t[1]);
      dof.peakFactor = ParseField(t[2]);
      dof.standardDeviation = ParseField(t[3]);
      dof.peak = ParseField(t[4]);
    }
  }

  // Limits apply to the translations (rotations have no common limit).
  for (std::size_t d = 0; d < 3; ++d) {
    DofSummary& dof = summary.dofs[d];
    double amplitude = dof.peak;
    double velocity = std::nan("");
    if (summary.kind == LoadKind::kHarmonic) {
      // At an analysed operating speed the checks use the values there. Otherwise the peak
      // amplitude is used, with the largest |omega × amplitude| over the sweep as the velocity.
      if (dof.hasOperating) {
        amplitude = dof.operatingAmplitude;
        velocity = dof.operatingVelocity;
      } else {
        velocity = 0.0;
        for (const ResponseRow& row : rows) velocity = std::fmax(velocity, std::fabs(row.x * row.y[d]));
      }
    } else if (summary.kind == LoadKind::kTransient) {
      velocity = 0.0;
      // The velocity is the steepest slope between successive rows; pairs whose time does not
      // increase are skipped.
      for (std::size_t k = 1; k < rows.size(); ++k) {
        const double dt = rows[k].x - rows[k - 1].x;
        if (dt > 0.0) velocity = std::fmax(velocity, std::fabs((rows[k].y[d] - rows[k - 1].y[d]) / dt));
      }
    }
    if (plot.response.empty()) {
      // Nothing was analysed: a limit asked for cannot pass.
      if (limits.amplitude) dof.amplitudeCheck = kNotEvaluated;
      if (limits.velocity) dof.velocityCheck = kNotEvaluated;
      continue;
    }
    if (limits.amplitude) dof.amplitudeCheck = amplitude <= *limits.amplitude ? "pass" : "FAIL";
    // Random loads leave the velocity NaN, so no velocity check is recorded for them; the note
    // below says so.
    if (limits.velocity && std::isfinite(velocity)) dof.velocityCheck = velocity <= *limits.velocity ? "pass" : "FAIL";
  }
  if (limits.velocity && summary.kind == LoadKind::kRandom) {
    summary.notes.push_back("velocity limit not checked: random results give no velocity");
  }
  if (operatingHz && summary.kind != LoadKind::kHarmonic) {
    summary.notes.push_back("operating speed checks apply to harmonic loads only");
  }
  return summary;
}

std::string SummaryText(const RunSummary& s) {
  std::ostringstream out;
  const std::string& len = s.units.length;
  auto unitOf = [&](std::size_t d) { return d < 3 ? len : std::string("rad"); };
  // A peak below 1e-9 of the largest of its kind (translations, rotations)
  // is numerical noise of a motion the load does not excite: no response.
  std::array<double, 2> largest{};
  // largest[0] holds the largest translation peak and largest[1] the largest rotation peak, since
  // d / 3 is 0 for d = 0–2 and 1 for d = 3–5.
  for (std::size_t d = 0; d < 6; ++d) largest[d / 3] = std::fmax(largest[d / 3], s.dofs[d].peak);
  // Example: a largest translation of 2e-3 m makes any translation peak below 2e-12 m print as "no
  // response".
  auto responds = [&](std::size_t d) { return s.dofs[d].peak > 0.0 && s.dofs[d].peak >= 1e-9 * largest[d / 3]; };
  if (s.kind == LoadKind::kHarmonic) {
    out << "Peak response amplitudes (harmonic load)\n";
    for (std::size_t d = 0; d < 6; ++d) {
      out << "  " << kDofNames[d] << (d < 3 ? " " : "") << "  ";
      if (responds(d)) {
        out << Number(s.dofs[d].peak) << " " << unitOf(d) << " at " << Number(s.dofs[d].peakAt) << " Hz\n";
      } else {
        out << "no response\n";
      }
    }
  } else if (s.kind == LoadKind::kTransient) {
    out << "Peak motions (transient load)\n";
    for (std::size_t d = 0; d < 6; ++d) {
      out << "  " << kDofNames[d] << (d < 3 ? " " : "") << "  ";
      if (responds(d)) {
        out << Number(s.dofs[d].peak) << " " << unitOf(d) << " at t = " << Number(s.dofs[d].peakAt) << " s\n";
      } else {
        out << "no response\n";
      }
    }
  } else if (s.kind == LoadKind::kRandom) {
    out << "Expected peaks (random load)\n";
    for (std::size_t d = 0; d < 6; ++d) {
      // Random rows print every DOF, with no noise threshold.
      out << "  " << kDofNames[d] << (d < 3 ? " " : "") << "  peak " << Number(s.dofs[d].peak) << " " << unitOf(d)
          << ", apparent frequency " << Number(s.dofs[d].peakAt) << " Hz, std. dev. "
          << Number(s.dofs[d].standardDeviation) << "\n";
    }
  }
  if (s.hasStatic) {
    out << "Stiffness at the lowest frequency (" << Number(s.staticOmega) << " rad/s)\n";
    // Three translation, three rotation and two cross stiffness units, matching the eight
    // kStiffnessNames entries in order.
    const std::array<std::string, 8> units = {s.units.translationStiffness, s.units.translationStiffness,
                                              s.units.translationStiffness, s.units.rotationStiffness,
                                              s.units.rotationStiffness,    s.units.rotationStiffness,
                                              s.units.crossStiffness,       s.units.crossStiffness};
    for (std::size_t k = 0; k < 8; ++k) {
      out << "  " << kStiffnessNames[k] << "  " << Number(s.staticStiffness[k]) << " " << units[k] << "\n";
    }
  }
  if (s.operatingHz && s.kind == LoadKind::kHarmonic) {
    out << "At the operating speed " << Number(*s.operatingHz) << " Hz (" << Number(*s.operatingHz * 60.0)
        << " rpm)\n";
    // Below 1e-9 of the largest of its kind at that speed: no response.
    std::array<double, 2> largestThere{};
    for (std::size_t d = 0; d < 6; ++d) {
      // Only DOFs evaluated at the operating speed set the threshold there.
      if (s.dofs[d].hasOperating) largestThere[d / 3] = std::fmax(largestThere[d / 3], s.dofs[d].operatingAmplitude);
    }
    for (std::size_t d = 0; d < 6; ++d) {
      const DofSummary& dof = s.dofs[d];
      const bool there = dof.hasOperating && dof.operatingAmplitude > 0.0 &&
                         dof.operatingAmplitude >= 1e-9 * largestThere[d / 3];
      out << "  " << kDofNames[d] << (d < 3 ? " " : "") << "  ";
      // Each row shows exactly one of "not evaluated", "no response" or the values; resonance
      // risks are appended in every case.
      if (!dof.hasOperating) {
        out << "amplitude not evaluated (the operating speed could not be analysed)";
      } else if (!there) {
        out << "no response";
      } else {
        out << "amplitude " << Number(dof.operatingAmplitude) << " " << unitOf(d) << ", peak velocity "
            << Number(dof.operatingVelocity) << " " << unitOf(d) << "/s";
      }
      for (double hz : dof.resonanceRisks) out << "  RESONANCE RISK: natural frequency " << Number(hz) << " Hz";
      out << "\n";
    }
  }
  bool anyCheck = false;
  for (std::size_t d = 0; d < 3; ++d) {
    // The limit section appears only when at least one translation has a check result.
    anyCheck = anyCheck || !s.dofs[d].amplitudeCheck.empty() || !s.dofs[d].velocityCheck.empty();
  }
  if (anyCheck) {
    out << "Limit checks (translations)\n";
    for (std::size_t d = 0; d < 3; ++d) {
      out << "  " << kDofNames[d] << " ";
      if (!s.dofs[d].amplitudeCheck.empty()) out << "  amplitude " << s.dofs[d].amplitudeCheck;
      if (!s.dofs[d].velocityCheck.empty()) out << "  velocity " << s.dofs[d].velocityCheck;
      out << "\n";
    }
  }
  for (const std::string& note : s.notes) out << "Note: " << note << "\n";
  return out.str();
}

nlohmann::ordered_json SummaryJsonObject(const RunSummary& s, std::string_view outcome) {
  nlohmann::ordered_json json;
  json["outcome"] = outcome;
  json["load"] = LoadKindName(s.kind);
  json["lengthUnit"] = s.units.length;
  if (s.operatingHz) json["operatingHz"] = JsonNumber(*s.operatingHz);
  json["dofs"] = nlohmann::ordered_json::array();
  for (std::size_t d = 0; d < 6; ++d) {
    const DofSummary& dof = s.dofs[d];
    nlohmann::ordered_json entry;
    entry["dof"] = kDofNames[d];
    // A run with no analysed response reports a null peak.
    entry["peak"] = JsonNumber(s.analysed ? dof.peak : std::nan(""));
    // A position is written only for a positive peak; otherwise it is null.
    const double at = dof.peak > 0.0 ? dof.peakAt : std::nan("");
    if (s.kind == LoadKind::kHarmonic) entry["peakHz"] = JsonNumber(at);
    if (s.kind == LoadKind::kTransient) entry["peakTime"] = JsonNumber(at);
    if (s.kind == LoadKind::kRandom) {
      // For random loads peakAt holds the apparent frequency read from the report.
      entry["apparentHz"] = JsonNumber(dof.peakAt);
      entry["peakFactor"] = JsonNumber(dof.peakFactor);
      entry["standardDeviation"] = JsonNumber(dof.standardDeviation);
    }
    if (dof.hasOperating) {
      entry["operatingAmplitude"] = JsonNumber(dof.operatingAmplitude);
      entry["operatingVelocity"] = JsonNumber(dof.operatingVelocity);
      // Written, possibly as an empty array, whenever the operating speed was evaluated.
      entry["resonanceRisksHz"] = nlohmann::ordered_json::array();
      for (double hz : dof.resonanceRisks) entry["resonanceRisksHz"].push_back(JsonNumber(hz));
    }
    // A check that could not be evaluated is null.
    auto check = [](const std::string& c) { return c == kNotEvaluated ? nlohmann::ordered_json() : nlohmann::ordered_json(c); };
    if (!dof.amplitudeCheck.empty()) entry["amplitudeCheck"] = check(dof.amplitudeCheck);
    if (!dof.velocityCheck.empty()) entry["velocityCheck"] = check(dof.velocityCheck);
    json["dofs"].push_back(std::move(entry));
  }
  if (s.hasStatic) {
    nlohmann::ordered_json stiffness;
    stiffness["omega"] = JsonNumber(s.staticOmega);
    for (std::size_t k = 0; k < 8; ++k) stiffness[kStiffnessNames[k]] = JsonNumber(s.staticStiffness[k]);
    json["staticStiffness"] = std::move(stiffness);
  }
  if (!s.notes.empty()) json["notes"] = s.notes;
  return json;
}

// Indented by two spaces, with non-ASCII characters written as they are rather than escaped; the
// text ends with a newline.
std::string SummaryJson(const RunSummary& s, std::string_view outcome) {
  // Bytes that are not UTF-8 (a deck's text may hold any) are replaced, never
  // an exception.
  return SummaryJsonObject(s, outcome).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace trema::host
