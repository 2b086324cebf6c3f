/*
 * Turns a PileForceResponse into the host's four outputs: a full JSON document, a JSON summary,
 * terminal lines and CSV text. The two JSON builders share Head for the unit and basis members.
 * They also share GoverningJson for the governing-pile list, called once for the piles' own axes
 * and once for global axes (in the summary, only when some pile is battered). Each output first
 * checks p.available and, when it is false, returns null, an empty string or a lone "pile" header.
 * Harmonic peak positions are stored in rad/s and divided by kTwoPi into Hz on output; transient
 * positions are times in seconds.
 */
#include "design/pile_forces_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace trema::host {
namespace {

using nlohmann::ordered_json;
using results::LoadType;

constexpr double kTwoPi = 6.283185307179586;

// Non-finite values become JSON null, since JSON has no literal for NaN or infinity.
ordered_json Number(double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); }

// Collects one field of each of the six peaks, in component order, through a pointer to member.
// The same helper therefore yields the peak values, their positions or their deviations.
ordered_json Six(const std::array<results::PileForcePeak, 6>& peaks, double results::PileForcePeak::*field) {
  ordered_json a = ordered_json::array();
  for (const results::PileForcePeak& p : peaks) a.push_back(Number(p.*field));
  return a;
}

// The phrase naming how the peaks were obtained for each load type; any other load type gets an
// empty string.
const char* Basis(LoadType type) {
  switch (type) {
    case LoadType::kHarmonic:
      return "peak amplitude over the sweep";
    case LoadType::kTransient:
      return "largest magnitude of the history";
    case LoadType::kRandom:
      return "expected peak";
    default:
      return "";
  }
}

// The unit of force k (0..2 forces, 3..5 moments).
std::string UnitOf(std::size_t k, const std::string& force, const std::string& length) {
  // Example: force "kN" and length "m" give "kN" for k = 2 and "kN-m" for k = 4.
  return k < 3 ? force : force + "-" + length;
}

ordered_json GoverningJson(const results::PileForceResponse& p, const std::array<results::GoverningPile, 6>& g,
                           bool local) {
  // Builds one entry per component, six in all, named from the local or the global name table as
  // `local` selects. Only the local list carries the descriptive text.
  ordered_json list = ordered_json::array();
  for (std::size_t k = 0; k < 6; ++k) {
    const results::GoverningPile& gk = g[k];
    ordered_json j = {{"component", local ? results::kPileLocalForceNames[k] : results::kPileForceNames[k]}};
    if (local) j["text"] = results::kPileLocalForceText[k];
    // A negative or out-of-range index means no pile governs that component, and the entry gets a
    // null pile instead of an index into the pile list.
    const bool any = gk.pile >= 0 && static_cast<std::size_t>(gk.pile) < p.file.piles.size();
    j["pile"] = any ? ordered_json(p.file.piles[static_cast<std::size_t>(gk.pile)].number) : ordered_json(nullptr);
    j["value"] = Number(gk.value);
    if (p.loadType == LoadType::kHarmonic) {
      // For a harmonic sweep gk.at is a circular frequency, so 62.83 rad/s is written as 10 Hz.
      // Random loads get neither "hz" nor "time".
      j["hz"] = Number(gk.at / kTwoPi);
    } else if (p.loadType == LoadType::kTransient) {
      j["time"] = Number(gk.at);
    }
    // The operating-speed value is written only when both the value and the pile holding it exist.
    // Otherwise the member is set to null, so the key is present in every entry.
    if (gk.atOperatingSpeed && gk.operatingPile >= 0) {
      j["atOperatingSpeed"] = {{"pile", p.file.piles[static_cast<std::size_t>(gk.operatingPile)].number},
                               {"value", Number(*gk.atOperatingSpeed)}};
    } else {
      j["atOperatingSpeed"] = nullptr;
    }
    list.push_back(std::move(j));
  }
  return list;
}

// Members common to the full and the summary document, placed first so both start alike. The
// moment unit is the force unit joined to the length unit by a hyphen.
ordered_json Head(const results::PileForceResponse& p, const std::string& force, const std::string& length) {
  return {{"basis", Basis(p.loadType)},
          {"headCondition", p.file.fixedHeads ? "fixed" : "pinned"},
          {"interaction", p.file.interaction},
          {"capSideLayers", p.file.capSideLayers},
          {"forceUnit", force},
          {"momentUnit", force + "-" + length},
          {"components", results::kPileLocalForceNames},
          {"globalComponents", results::kPileForceNames}};
}

}  // namespace

ordered_json PileForcesJson(const results::PileForceResponse& p, const std::string& force,
                            const std::string& length) {
  // p.local and p.global are indexed by each pile's position in p.file.piles, so each must hold an
  // entry for every pile.
  if (!p.available) return nullptr;
  ordered_json doc = Head(p, force, length);
  ordered_json piles = ordered_json::array();
  for (std::size_t i = 0; i < p.file.piles.size(); ++i) {
    const results::PileLayout& pile = p.file.piles[i];
    ordered_json j = {{"number", pile.number}, {"x", pile.x}, {"y", pile.y}, {"battered", pile.Battered()}};
    // "peak" is in the pile's own axes and "peakGlobal" in global axes.
    j["peak"] = Six(p.local[i], &results::PileForcePeak::value);
    j["peakGlobal"] = Six(p.global[i], &results::PileForcePeak::value);
    if (p.loadType == LoadType::kHarmonic) {
      ordered_json hz = ordered_json::array();
      ordered_json operating = ordered_json::array();
      bool anyOperating = false;
      // Frequencies and operating-speed values are taken from the local-axis peaks only.
      for (const results::PileForcePeak& q : p.local[i]) {
        hz.push_back(Number(q.at / kTwoPi));
        operating.push_back(q.atOperatingSpeed ? Number(*q.atOperatingSpeed) : ordered_json(nullptr));
        anyOperating = anyOperating || q.atOperatingSpeed.has_value();
      }
      j["peakHz"] = std::move(hz);
      // When no component has an operating-speed value, the whole member is null instead of an
      // array of six nulls.
      j["atOperatingSpeed"] = anyOperating ? std::move(operating) : ordered_json(nullptr);
    } else if (p.loadType == LoadType::kTransient) {
      j["peakTime"] = Six(p.local[i], &results::PileForcePeak::at);
    } else if (p.loadType == LoadType::kRandom) {
      // Random loads add the standard deviations in both axis sets; transient loads add only the
      // local peak times.
      j["sigma"] = Six(p.local[i], &results::PileForcePeak::deviation);
      j["sigmaGlobal"] = Six(p.global[i], &results::PileForcePeak::deviation);
    }
    piles.push_back(std::move(j));
  }
  doc["piles"] = std::move(piles);
  doc["governing"] = GoverningJson(p, p.governingLocal, true);
  doc["governingGlobal"] = GoverningJson(p, p.governingGlobal, false);
  return doc;
}

ordered_json PileForcesSummaryJson(const results::PileForceResponse& p, const std::string& force,
                                   const std::string& length) {
  if (!p.available) return nullptr;
  ordered_json doc = Head(p, force, length);
  // The summary carries the number of piles, not their list.
  doc["piles"] = p.file.piles.size();
  doc["governing"] = GoverningJson(p, p.governingLocal, true);
  // Without battered piles the global list is left out of the summary.
  if (p.anyBattered) doc["governingGlobal"] = GoverningJson(p, p.governingGlobal, false);
  return doc;
}

std::string PileForcesText(const results::PileForceResponse& p, const std::string& force, const std::string& length) {
  if (!p.available) return {};
  std::ostringstream out;
  // When no pile is battered, the header says the pile axes equal the global axes; only the local
  // governing piles are listed in either case.
  out << "Pile head forces, governing piles (" << Basis(p.loadType) << ", "
      << (p.anyBattered ? "each pile's own axes" : "pile axes = global axes") << ")\n";
  // The operating-speed suffix is printed only for harmonic loads, and only when at least one
  // governing component has an operating-speed value.
  const bool operating = p.loadType == LoadType::kHarmonic &&
                         std::any_of(p.governingLocal.begin(), p.governingLocal.end(),
                                     [](const results::GoverningPile& g) { return g.atOperatingSpeed.has_value(); });
  // snprintf cuts any longer row to fit this 256-byte buffer.
  char row[256];
  for (std::size_t k = 0; k < 6; ++k) {
    const results::GoverningPile& g = p.governingLocal[k];
    // A component without a governing pile prints "none" and skips the unit, frequency and
    // operating-speed parts.
    if (g.pile < 0) {
      std::snprintf(row, sizeof row, "  %-26s none\n", results::kPileLocalForceText[k]);
      out << row;
      continue;
    }
    const std::string unit = UnitOf(k, force, length);
    std::snprintf(row, sizeof row, "  %-26s pile %4d  %11.4g %-6s", results::kPileLocalForceText[k],
                  p.file.piles[static_cast<std::size_t>(g.pile)].number, g.value, unit.c_str());
    out << row;
    // A zero or negative governing value prints no frequency.
    if (p.loadType == LoadType::kHarmonic && g.value > 0.0) {
      std::snprintf(row, sizeof row, " at %9.4g Hz", g.at / kTwoPi);
      out << row;
    } else if (p.loadType == LoadType::kTransient) {
      std::snprintf(row, sizeof row, " at t = %.4g s", g.at);
      out << row;
    }
    if (operating && g.atOperatingSpeed && g.operatingPile >= 0) {
      std::snprintf(row, sizeof row, "; at the operating speed %.4g (pile %d)", *g.atOperatingSpeed,
                    p.file.piles[static_cast<std::size_t>(g.operatingPile)].number);
      out << row;
    }
    out << "\n";
  }
  if (p.file.capSideLayers) out << "  (the cap's side layers carry the rest of the transmitted force)\n";
  return out.str();
}

std::string PileForcesCsv(const results::PileForceResponse& p, const std::string& force, const std::string& length) {
  std::ostringstream out;
  // Non-finite values become empty cells; finite ones are written with nine significant digits.
  const auto cell = [](double v) -> std::string {
    if (!std::isfinite(v)) return "";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
  };
  const auto unit = [&](std::size_t k) { return UnitOf(k, force, length); };
  // Without results the file holds only a "pile" header line.
  if (!p.available) {
    out << "pile\n";
    return out.str();
  }
  const auto pileColumns = [&](std::size_t i) {
    const results::PileLayout& pile = p.file.piles[i];
    return std::to_string(pile.number) + "," + cell(pile.x) + "," + cell(pile.y);
  };
  const std::string pileHead = "pile,x [" + length + "],y [" + length + "]";
  if (p.loadType == LoadType::kHarmonic || p.loadType == LoadType::kTransient) {
    // For transient loads the histories are written and the function returns before any frequency
    // columns.
    const bool spectrum = p.loadType == LoadType::kTransient;
    if (spectrum) {
      // The histories first: one row per time row and pile.
      out << "time [s]," << pileHead;
      for (std::size_t k = 0; k < 6; ++k) out << "," << results::kPileForceNames[k] << " [" << unit(k) << "]";
      for (std::size_t k = 0; k < 6; ++k) out << "," << results::kPileLocalForceNames[k] << " [" << unit(k) << "]";
      out << "\n";
      for (std::size_t t = 0; t < p.history.size(); ++t) {
        for (std::size_t i = 0; i < p.file.piles.size(); ++i) {
          const results::Vector6d& f = p.history[t][i];
          // Local forces are not stored but computed here for each pile and row, by rotating the
          // global six into the pile's axes with PileAxesRotation.
          const results::Vector6d l = results::PileAxesRotation(p.file.piles[i]) * f;
          // A history row beyond the end of p.time is labelled with time 0.
          out << cell(t < p.time.size() ? p.time[t] : 0.0) << "," << pileColumns(i);
          for (Eigen::Index k = 0; k < 6; ++k) out << "," << cell(f(k));
          for (Eigen::Index k = 0; k < 6; ++k) out << "," << cell(l(k));
          out << "\n";
        }
      }
      return out.str();
    }
    out << "frequency [Hz],circular frequency [rad/s]," << pileHead;
    for (std::size_t k = 0; k < 6; ++k) {
      out << "," << results::kPileForceNames[k] << " re [" << unit(k) << "]," << results::kPileForceNames[k]
          << " im [" << unit(k) << "]";
    }
    for (std::size_t k = 0; k < 6; ++k) {
      out << "," << results::kPileLocalForceNames[k] << " amplitude [" << unit(k) << "]";
    }
    out << "\n";
    // Only rows present in both p.harmonic and p.omega are written.
    for (std::size_t f = 0; f < p.harmonic.size() && f < p.omega.size(); ++f) {
      for (std::size_t i = 0; i < p.file.piles.size(); ++i) {
        const results::Vector6cd& v = p.harmonic[f][i];
        // The real rotation is cast to complex to multiply the complex global vector. Global
        // forces keep their real and imaginary parts, while only the magnitudes of the local
        // forces are written.
        const results::Vector6cd l = results::PileAxesRotation(p.file.piles[i]).cast<std::complex<double>>() * v;
        out << cell(p.omega[f] / kTwoPi) << "," << cell(p.omega[f]) << "," << pileColumns(i);
        for (Eigen::Index k = 0; k < 6; ++k) out << "," << cell(v(k).real()) << "," << cell(v(k).imag());
        for (Eigen::Index k = 0; k < 6; ++k) out << "," << cell(std::abs(l(k)));
        out << "\n";
      }
    }
    return out.str();
  }
  // Random: densities per rad/s.
  out << "frequency [Hz],circular frequency [rad/s]," << pileHead;
  for (std::size_t k = 0; k < 6; ++k) {
    // Density units are the squared force or moment unit per rad/s, for example "kN**2/(rad/s)".
    out << "," << results::kPileForceNames[k] << " density [" << unit(k) << "**2/(rad/s)]";
  }
  for (std::size_t k = 0; k < 6; ++k) {
    out << "," << results::kPileLocalForceNames[k] << " density [" << unit(k) << "**2/(rad/s)]";
  }
  out << "\n";
  // Unlike the other load types, the local densities are read from p.localDensity rather than
  // rotated here, so it must cover the same rows and piles as p.density.
  for (std::size_t f = 0; f < p.density.size() && f < p.omega.size(); ++f) {
    for (std::size_t i = 0; i < p.file.piles.size(); ++i) {
      out << cell(p.omega[f] / kTwoPi) << "," << cell(p.omega[f]) << "," << pileColumns(i);
      for (Eigen::Index k = 0; k < 6; ++k) out << "," << cell(p.density[f][i](k));
      for (Eigen::Index k = 0; k < 6; ++k) out << "," << cell(p.localDensity[f][i](k));
      out << "\n";
    }
  }
  return out.str();
}

}  // namespace trema::host
