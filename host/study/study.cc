/*
 * Runs a soil study: one engine run for each pair of soil modulus and damping factors, each as a
 * separate process of this program with its own variant folder, then a published envelope of worst
 * cases as study JSON and an HTML page. RunStudy checks and locks the run folder, records the
 * deck's hash and the start time, rewrites the manifest and removes old outputs. It then has
 * RunCommands spawn the variants, with SIGINT and SIGTERM blocked here and passed on to the
 * children. ReadVariantResult takes each variant's results.json when its provenance matches, and
 * otherwise reads the report and plot data. StudyEnvelope then reduces the curves to per-check
 * worst cases, and StudyJson serialises everything.
 */
#include "study/study.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "design/design_results.h"
#include "engine_call/plot_data.h"
#include "files/run_folder.h"
#include "engine_call/run_outcome.h"
#include "files/safe_files.h"
#include "files/sha256.h"
#include "study/study_page.h"

// posix_spawn is handed this environment, so each variant process inherits the host's environment
// variables.
extern char** environ;

namespace trema::host {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Divides an angular frequency in rad/s to give Hz, for example 62.83 rad/s gives 10 Hz.
constexpr double kTwoPi = 6.283185307179586;
// Marks a missing value. The maximum searches below are written as !(best >= v) so that a NaN
// starting value is replaced by the first finite value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Printed(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Trims spaces, tabs, CR and LF from both ends; text that is only whitespace gives the empty
// string.
std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// A variant that ran to a published result (not one the host refused to
// start or an interrupted one, whose folder may hold an earlier run's files).
bool ProducedFiles(int exitStatus) { return exitStatus == 0 || exitStatus == 1 || exitStatus == 3 || exitStatus == 4; }

// 128 plus the signal number is the status RunCommands records for a child killed by a signal, and
// for variants it never started after an interruption.
bool Interruption(int status) { return status == 128 + SIGINT || status == 128 + SIGTERM; }

// The number of a JSON value, NaN for null or anything else.
double Number(const json& value) { return value.is_number() ? value.get<double>() : kNaN; }

// |re + i im| of a JSON pair.
double Modulus(const json& pair) {
  // Anything but a two-element array gives NaN, and a part that is not a number enters the complex
  // value as NaN.
  if (!pair.is_array() || pair.size() != 2) return kNaN;
  return std::abs(std::complex<double>(Number(pair[0]), Number(pair[1])));
}

// Peaks of each degree of freedom from the curves (largest magnitude).
void PeaksFromCurves(const VariantResult& result, std::array<double, 6>& peak, std::array<double, 6>& at) {
  // For each of the six degrees of freedom, the peak starts at NaN and takes the first finite
  // magnitude and then any larger one, while `at` keeps the x of that sample. Only indexes present
  // in both the curve and x are scanned, and a curve with no finite sample leaves both values NaN.
  for (std::size_t d = 0; d < 6; ++d) {
    peak[d] = kNaN;
    at[d] = kNaN;
    const std::vector<double>& curve = result.curves[d];
    for (std::size_t i = 0; i < curve.size() && i < result.x.size(); ++i) {
      const double v = std::abs(curve[i]);
      // Equal magnitudes keep the earlier sample: -3 at x 2 followed by 3 at x 5 leaves the peak
      // at x 2.
      if (std::isfinite(v) && (!(peak[d] >= v))) {
        peak[d] = v;
        at[d] = result.x[i];
      }
    }
  }
}

// The record after TITL in the engine's work file of a variant.
std::string TitleFromWork(const std::string& work) {
  std::istringstream in(work);
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 tests only whether the line starts with TITL.
    if (line.rfind("TITL", 0) == 0) {
      std::getline(in, line);
      return Trimmed(line);
    }
  }
  return {};
}

std::string ReadSmall(const fs::path& path) {
  std::string text;
  std::string error;
  // The error message is dropped, so callers read an empty result as no usable file. The size cap
  // is 2^32 bytes.
  ReadRegularFile(path, std::uintmax_t{1} << 32, text, error);
  return text;
}

}  // namespace

// Nominal modulus with a bound on each side, equally far from 1 on a ratio scale.
std::vector<double> SoilBoundsFactors() { return {1.0 / 1.5, 1.0, 1.5}; }

// Splits on commas and parses each trimmed item with strtod. The whole item must be consumed, and
// the value must be finite and above zero, or zero or more when zeroAllowed. For example "0.5,
// 1,2" gives {0.5, 1, 2}, while "1," fails on its empty last item and empty text fails at once.
std::optional<std::vector<double>> ParseFactorList(std::string_view text, bool zeroAllowed, std::string& error) {
  std::vector<double> factors;
  std::size_t begin = 0;
  while (true) {
    const std::size_t comma = text.find(',', begin);
    // Without a further comma, the length npos takes the rest of the text.
    const std::string item = Trimmed(text.substr(begin, comma == std::string_view::npos ? text.npos : comma - begin));
    char* end = nullptr;
    const double value = std::strtod(item.c_str(), &end);
    if (item.empty() || end != item.c_str() + item.size() || !std::isfinite(value) ||
        (zeroAllowed ? value < 0.0 : value <= 0.0)) {
      error = "\"" + item + "\" is not a factor: give finite numbers " +
              (zeroAllowed ? std::string("of zero or more") : std::string("above zero")) +
              " separated by commas, e.g. 0.5,1,2";
      return std::nullopt;
    }
    // Duplicates are compared as doubles, so "1,1.0" fails with "the factor 1.0 is given twice".
    if (std::find(factors.begin(), factors.end(), value) != factors.end()) {
      error = "the factor " + item + " is given twice";
      return std::nullopt;
    }
    factors.push_back(value);
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  return factors;
}

// Builds the product of the two lists, with modulus outer and damping inner. Factors {0.5, 1} and
// {1, 2} give G0.50-D1.00, G0.50-D2.00, G1.00-D1.00 and G1.00-D2.00 after the prefix, in that
// order.
std::vector<StudyVariant> StudyVariants(const std::vector<double>& modulusFactors,
                                        const std::vector<double>& dampingFactors) {
  std::vector<StudyVariant> variants;
  for (double g : modulusFactors) {
    for (double d : dampingFactors) variants.push_back({g, d, {}});
  }
  // Two decimals unless two factors would share a name; 17 significant
  // digits tell any two different numbers apart.
  for (int decimals = 2; decimals <= 18; ++decimals) {
    const std::string format = decimals <= 17 ? "%." + std::to_string(decimals) + "f" : std::string("%.17g");
    std::set<std::string> names;
    for (StudyVariant& v : variants) {
      v.folder = std::string(kVariantPrefix) + "G" + Printed(format.c_str(), v.modulusFactor) + "-D" +
                 Printed(format.c_str(), v.dampingFactor);
      names.insert(v.folder);
    }
    // Names can stay equal only for equal factor pairs, which ParseFactorList does not let
    // through.
    if (names.size() == variants.size()) break;
  }
  return variants;
}

// An interruption status is returned as it is and ranks first. The others rank 2, then 1, 3, 4 and
// last 0, and any status outside 0, 1, 3 and 4 counts as 2. For example {0, 4, 1} gives 1, {0,
// 130} gives 130 and {3, 7} gives 2.
int WorstExitStatus(const std::vector<int>& statuses) {
  for (int status : statuses) {
    if (Interruption(status)) return status;
  }
  for (int wanted : {2, 1, 3, 4}) {
    for (int status : statuses) {
      if (status == wanted || (wanted == 2 && !ProducedFiles(status))) return wanted;
    }
  }
  return 0;
}

// Fills the outcome, load type (none by default), length unit, natural frequencies, and x with the
// six curves for the harmonic, transient or random block. Another load type, or a missing block,
// returns true with empty curves. Shape mismatches return false, and so do JSON exceptions, such
// as `at` on a missing key.
bool ReadResultsJson(std::string_view text, VariantResult& result) {
  try {
    const json data = json::parse(text);
    if (!data.is_object()) return false;
    result.outcome = data.value("outcome", std::string());
    result.loadType = data.value("loadType", std::string("none"));
    if (data.contains("units") && data["units"].is_object()) {
      result.lengthUnit = Trimmed(data["units"].value("length", std::string()));
    }
    result.naturalHz.clear();
    if (data.contains("naturalFrequencies") && data["naturalFrequencies"].is_array()) {
      for (const json& mode : data["naturalFrequencies"]) {
        // A mode is either an object with "hz" or a bare number. Non-finite values are dropped, so
        // the list can be shorter than the input.
        const double hz = mode.is_object() && mode.contains("hz") ? Number(mode["hz"]) : Number(mode);
        if (std::isfinite(hz)) result.naturalHz.push_back(hz);
      }
    }
    result.x.clear();
    for (std::vector<double>& curve : result.curves) curve.clear();
    const json empty = json::array();
    const json& frequencies = data.contains("frequencies") && data["frequencies"].is_array() ? data["frequencies"] : empty;
    std::vector<double> hz;
    // A frequency without omega becomes NaN rather than being dropped, which keeps frequency
    // indexes aligned with the response rows.
    for (const json& f : frequencies) hz.push_back(f.is_object() && f.contains("omega") ? Number(f["omega"]) / kTwoPi : kNaN);
    if (result.loadType == "harmonic" && data.contains("harmonic")) {
      const json& response = data["harmonic"].at("response");
      // Each harmonic response row is one frequency of six complex pairs, and the curves hold
      // their moduli.
      if (!response.is_array() || response.size() != hz.size()) return false;
      result.x = hz;
      for (const json& row : response) {
        if (!row.is_array() || row.size() != 6) return false;
        for (std::size_t d = 0; d < 6; ++d) result.curves[d].push_back(Modulus(row[d]));
      }
    } else if (result.loadType == "transient" && data.contains("transient")) {
      const json& block = data["transient"];
      // Transient x is time as given, and its six response arrays must each be as long as the time
      // list.
      for (const json& t : block.at("time")) result.x.push_back(Number(t));
      const json& response = block.at("response");
      if (!response.is_array() || response.size() != 6) return false;
      for (std::size_t d = 0; d < 6; ++d) {
        for (const json& v : response[d]) result.curves[d].push_back(Number(v));
        if (result.curves[d].size() != result.x.size()) return false;
      }
    } else if (result.loadType == "random" && data.contains("random")) {
      const json& response = data["random"].at("response");
      if (!response.is_array() || response.size() != hz.size()) return false;
      result.x = hz;
      for (const json& matrix : response) {
        if (!matrix.is_array() || matrix.size() != 6) return false;
        for (std::size_t d = 0; d < 6; ++d) {
          // Takes the diagonal term (d, d) of each 6x6 matrix, or its first element when that term
          // is an array. A short row throws from `at` and is caught below.
          const json& term = matrix[d].at(d);
          result.curves[d].push_back(term.is_array() ? Number(term.at(0)) : Number(term));
        }
      }
    }
    return true;
  } catch (const json::exception&) {
    // After an exception the curves are emptied, so a partly parsed block leaves no partial
    // curves; outcome and loadType keep what was set.
    result.x.clear();
    for (std::vector<double>& curve : result.curves) curve.clear();
    return false;
  }
}

// Returns the empty string when the provenance fits this study, otherwise the reason. Parsing
// without exceptions turns invalid JSON into a discarded value that is not an object, so it
// reports no provenance.
std::string ResultsMismatch(std::string_view resultsJson, const StudyVariant& variant, const VariantCheck& check) {
  const json doc = json::parse(resultsJson.begin(), resultsJson.end(), nullptr, false);
  if (!doc.is_object() || !doc.contains("provenance") || !doc["provenance"].is_object()) {
    return "its results.json tells no provenance";
  }
  const json& prov = doc["provenance"];
  const auto text = [&prov](const char* key) {
    return prov.contains(key) && prov[key].is_string() ? prov[key].get<std::string>() : std::string();
  };
  const auto factor = [&prov](const char* key) {
    return prov.contains(key) && prov[key].is_number() ? prov[key].get<double>() : kNaN;
  };
  if (text("deckSha256") != check.deckSha256) return "its results are of another deck";
  // An exact comparison works because VariantCommand passes the factors with %.17g, which reads
  // back as the same double. A missing factor is NaN and never equals.
  if (factor("soilModulusFactor") != variant.modulusFactor || factor("soilDampingFactor") != variant.dampingFactor) {
    return "its results are of other soil factors";
  }
  // The dates are compared as text. A missing date is empty and sorts before any non-empty start
  // time, so it counts as earlier.
  if (text("date") < check.startedAt) return "its results are of a run before the study began";
  return {};
}

// Tries the sources in order: the exit status first, then results.json after the provenance check
// when `check` is given, and last the report, plot data and work file. Only the first source that
// applies fills the result.
VariantResult ReadVariantResult(const StudyVariant& variant, const fs::path& folder, int exitStatus,
                                const VariantCheck* check) {
  VariantResult result;
  result.variant = variant;
  result.exitStatus = exitStatus;
  // Host-side failures and interruptions leave x empty, so the envelope takes nothing from them.
  if (!ProducedFiles(exitStatus)) {
    result.outcome = Interruption(exitStatus) ? "interrupted" : "not run: host-side failure (see its message)";
    result.loadType = "none";
    return result;
  }
  const std::string results = ReadSmall(folder / kVariantResultsFile);
  if (check != nullptr && !results.empty()) {
    // Another run may have written into the variant's folder meanwhile.
    result.refused = ResultsMismatch(results, variant, *check);
    if (!result.refused.empty()) {
      result.outcome = "refused: " + result.refused;
      result.loadType = "none";
      return result;
    }
  }
  // A results.json that fails to parse falls through to the report and plot data.
  if (!results.empty() && ReadResultsJson(results, result)) {
    result.fromResultsFile = true;
    return result;
  }
  // A host that publishes no results.json: the plot data and the report.
  const RunOutcome outcome = ClassifyRun(ReadSmall(folder / kReportFile), ReadSmall(folder / kProgressFile));
  result.outcome = OutcomeText(outcome.outcome);
  const PlotData plot = ParsePlotData(ReadSmall(folder / kPlotFile));
  const DeckFacts facts = ReadDeckFacts(ReadSmall(folder / kWorkFile));
  result.lengthUnit = UnitsOf(facts).length;
  result.loadType = plot.kind == LoadKind::kHarmonic    ? "harmonic"
                    : plot.kind == LoadKind::kTransient ? "transient"
                    : plot.kind == LoadKind::kRandom    ? "random"
                                                        : "none";
  // The load type is known even for a run that did not complete, but its curves are taken only
  // from a completed run.
  if (outcome.outcome != Outcome::kCompleted) return result;
  for (const ResponseRow& row : plot.response) {
    // Transient rows keep their time; the other kinds convert rad/s to Hz to match results.json.
    result.x.push_back(plot.kind == LoadKind::kTransient ? row.x : row.x / kTwoPi);
    for (std::size_t d = 0; d < 6; ++d) result.curves[d].push_back(row.y[d]);
  }
  return result;
}

// Each check holds one value per variant, at its index; `add` then picks the worst of them. Checks
// appear in a fixed order: peaks, velocities, amplitudes at the operating speed, limit
// utilisations, and natural frequency separation.
std::vector<EnvelopeCheck> StudyEnvelope(const std::vector<VariantResult>& variants, std::optional<double> operatingHz,
                                         const Limits& limits, double separationBand) {
  const std::size_t n = variants.size();
  std::string loadType;
  std::string length;
  for (const VariantResult& v : variants) {
    // The first variant with data fixes the load type and length unit for the whole study.
    // Variants of another load type keep NaN in the peak checks.
    if (!v.x.empty() && loadType.empty()) {
      loadType = v.loadType;
      length = v.lengthUnit;
    }
  }
  if (length.empty()) length = "length";
  std::vector<std::array<double, 6>> peak(n);
  std::vector<std::array<double, 6>> peakAt(n);
  for (std::size_t i = 0; i < n; ++i) {
    PeaksFromCurves(variants[i], peak[i], peakAt[i]);
  }
  const bool harmonic = loadType == "harmonic";
  const bool random = loadType == "random";
  // Degrees of freedom 0 to 2 are in the length unit and 3 to 5 in rad. Random results are
  // spectral densities, for example m^2/(rad/s).
  auto unitOf = [&](std::size_t d) {
    const std::string base = d < 3 ? length : std::string("rad");
    return random ? base + "^2/(rad/s)" : base;
  };

  std::vector<EnvelopeCheck> checks;
  // A variant's finite value is taken when no variant has been chosen yet, or when it is worse
  // than the current worst, so ties keep the earlier variant. With no finite value, worst stays
  // NaN and worstVariant stays empty.
  auto add = [&](EnvelopeCheck check) {
    check.worst = kNaN;
    check.worstAt = kNaN;
    for (std::size_t i = 0; i < n; ++i) {
      const double v = check.values[i];
      if (!std::isfinite(v)) continue;
      const bool worse = !check.worstVariant ||
                         (check.largerIsWorse ? v > check.worst : v < check.worst);
      if (worse) {
        check.worst = v;
        check.worstAt = check.at[i];
        check.worstVariant = i;
      }
    }
    checks.push_back(std::move(check));
  };
  // Starts a check with n NaN slots, so the values line up with the variant indexes.
  auto blank = [&](std::string name, std::string unit) {
    EnvelopeCheck check;
    check.name = std::move(name);
    check.unit = std::move(unit);
    check.values.assign(n, kNaN);
    check.at.assign(n, kNaN);
    return check;
  };

  if (!loadType.empty()) {
    const char* what = harmonic ? "peak amplitude " : random ? "peak spectral density " : "peak motion ";
    for (std::size_t d = 0; d < 6; ++d) {
      EnvelopeCheck check = blank(what + std::string(kDofNames[d]), unitOf(d));
      bool any = false;
      for (std::size_t i = 0; i < n; ++i) {
        if (variants[i].loadType != loadType) continue;
        check.values[i] = peak[i][d];
        check.at[i] = peakAt[i][d];
        // A peak check is kept only when some variant has a positive peak, which drops degrees of
        // freedom with no response.
        any = any || peak[i][d] > 0.0;
      }
      if (any) add(std::move(check));
    }
  }
  if (harmonic) {
    std::vector<std::array<double, 3>> velocity(n);
    std::vector<std::array<double, 3>> velocityAt(n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t d = 0; d < 3; ++d) {
        velocity[i][d] = kNaN;
        velocityAt[i][d] = kNaN;
        const VariantResult& v = variants[i];
        if (v.loadType != "harmonic") continue;
        for (std::size_t k = 0; k < v.x.size() && k < v.curves[d].size(); ++k) {
          // The velocity amplitude of harmonic motion is 2*pi*f*|x|. For example 0.001 m at 10 Hz
          // gives 0.0628 m/s, and it is taken for the three translations only.
          const double value = kTwoPi * v.x[k] * v.curves[d][k];
          if (std::isfinite(value) && !(velocity[i][d] >= value)) {
            velocity[i][d] = value;
            velocityAt[i][d] = v.x[k];
          }
        }
      }
    }
    for (std::size_t d = 0; d < 3; ++d) {
      EnvelopeCheck check = blank("peak velocity " + std::string(kDofNames[d]), length + "/s");
      bool any = false;
      for (std::size_t i = 0; i < n; ++i) {
        check.values[i] = velocity[i][d];
        check.at[i] = velocityAt[i][d];
        any = any || velocity[i][d] > 0.0;
      }
      if (any) add(std::move(check));
    }
    if (operatingHz) {
      for (std::size_t d = 0; d < 6; ++d) {
        EnvelopeCheck check = blank("amplitude at the operating speed " + std::string(kDofNames[d]), unitOf(d));
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) {
          const VariantResult& v = variants[i];
          if (v.loadType != "harmonic") continue;
          // Interpolates linearly in the first interval that holds the operating speed: samples at
          // 10 and 20 Hz with values 1 and 3 give 2 at 15 Hz. A speed outside the sweep leaves
          // NaN, and intervals with x1 <= x0 are skipped.
          for (std::size_t k = 0; k + 1 < v.x.size() && k + 1 < v.curves[d].size(); ++k) {
            const double x0 = v.x[k];
            const double x1 = v.x[k + 1];
            if (!(x0 <= *operatingHz && *operatingHz <= x1) || !(x1 > x0)) continue;
            const double t = (*operatingHz - x0) / (x1 - x0);
            check.values[i] = v.curves[d][k] + t * (v.curves[d][k + 1] - v.curves[d][k]);
            check.at[i] = *operatingHz;
            any = any || check.values[i] > 0.0;
            break;
          }
        }
        if (any) add(std::move(check));
      }
    }
    // A variant's utilisation is its largest translation peak (or velocity) divided by the limit,
    // and a worst value above 1 fails. Only limits that were given are checked.
    const std::pair<const char*, std::optional<double>> limitChecks[] = {{"amplitude limit utilisation", limits.amplitude},
                                                                       {"velocity limit utilisation", limits.velocity}};
    for (const auto& [name, limit] : limitChecks) {
      if (!limit) continue;
      const bool isAmplitude = std::strcmp(name, "amplitude limit utilisation") == 0;
      EnvelopeCheck check = blank(name, "");
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t d = 0; d < 3; ++d) {
          const double value = (isAmplitude ? peak[i][d] : velocity[i][d]) / *limit;
          if (std::isfinite(value) && !(check.values[i] >= value)) {
            check.values[i] = value;
            check.at[i] = isAmplitude ? peakAt[i][d] : velocityAt[i][d];
          }
        }
      }
      // Added even when no variant has a value, so a given limit always shows; the verdict is set
      // only when some variant was chosen.
      add(std::move(check));
      EnvelopeCheck& added = checks.back();
      if (added.worstVariant) added.verdict = added.worst > 1.0 ? "FAIL" : "pass";
    }
  } else if (!loadType.empty() && !random && limits.amplitude) {
    EnvelopeCheck check = blank("amplitude limit utilisation", "");
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t d = 0; d < 3; ++d) {
        const double value = peak[i][d] / *limits.amplitude;
        if (std::isfinite(value) && !(check.values[i] >= value)) {
          check.values[i] = value;
          check.at[i] = peakAt[i][d];
        }
      }
    }
    add(std::move(check));
    if (checks.back().worstVariant) checks.back().verdict = checks.back().worst > 1.0 ? "FAIL" : "pass";
  }
  if (operatingHz) {
    // The separation is the smallest |fn - fop| / fop in percent over a variant's natural
    // frequencies, and smaller is worse: 23 Hz against 25 Hz gives 8 %.
    EnvelopeCheck check = blank("natural frequency separation from the operating speed", "%");
    check.largerIsWorse = false;
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
      for (double hz : variants[i].naturalHz) {
        const double separation = 100.0 * std::abs(hz - *operatingHz) / *operatingHz;
        // Keeps the minimum; the NaN starting value is replaced by the first finite separation.
        if (std::isfinite(separation) && !(check.values[i] <= separation)) {
          check.values[i] = separation;
          check.at[i] = hz;
          any = true;
        }
      }
    }
    if (any) {
      add(std::move(check));
      // separationBand is a fraction: 0.2 gives the band "20", and a worst separation of 20 % or
      // less is reported as a resonance risk.
      const std::string band = Printed("%.3g", 100.0 * separationBand);
      checks.back().verdict = checks.back().worst <= 100.0 * separationBand ? "resonance risk (within " + band + " %)"
                                                                            : "clear of " + band + " %";
    }
  }
  return checks;
}

std::string StudyJson(const std::string& deck, const std::vector<VariantResult>& variants,
                      const std::vector<EnvelopeCheck>& envelope, std::optional<double> operatingHz, int exitStatus) {
  // JSON has no NaN or infinity, so non-finite values are written as null.
  auto number = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
  json study = json::object();
  study["schemaVersion"] = 1;
  study["deck"] = deck;
  study["operatingSpeedHz"] = operatingHz ? json(*operatingHz) : json(nullptr);
  study["exitStatus"] = exitStatus;
  json list = json::array();
  for (const VariantResult& v : variants) {
    json entry = json::object();
    entry["soilModulusFactor"] = v.variant.modulusFactor;
    entry["soilDampingFactor"] = v.variant.dampingFactor;
    entry["folder"] = v.variant.folder;
    entry["outcome"] = v.outcome;
    entry["exitStatus"] = v.exitStatus;
    entry["loadType"] = v.loadType;
    // "plot data" means the curves came from the report fallback, and "none" means no curves were
    // taken.
    entry["resultsFrom"] = v.fromResultsFile ? "results.json" : v.x.empty() ? "none" : "plot data";
    json hz = json::array();
    for (double f : v.naturalHz) hz.push_back(number(f));
    entry["naturalFrequencies"] = hz;
    list.push_back(entry);
  }
  study["variants"] = list;
  json checks = json::array();
  for (const EnvelopeCheck& c : envelope) {
    json entry = json::object();
    entry["check"] = c.name;
    entry["unit"] = c.unit;
    entry["largerIsWorse"] = c.largerIsWorse;
    entry["worst"] = number(c.worst);
    entry["worstAt"] = number(c.worstAt);
    // The worst variant is named by its folder rather than by its index.
    entry["worstVariant"] = c.worstVariant ? json(variants[*c.worstVariant].variant.folder) : json(nullptr);
    entry["verdict"] = c.verdict;
    json values = json::array();
    for (double v : c.values) values.push_back(number(v));
    entry["values"] = values;
    checks.push_back(entry);
  }
  study["envelope"] = checks;
  // The deck's path may not be UTF-8: such bytes are replaced, never a failure.
  return study.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Reruns this program on the deck, with its output in the variant folder. The folder is at index
// 2, which RunCommands quotes when a start fails. The deck comes last, after the forwarded
// options. The factors are printed with %.17g so that ResultsMismatch can compare them exactly.
std::vector<std::string> VariantCommand(const StudyRequest& request, const StudyVariant& variant) {
  std::vector<std::string> args = {request.self.string(), "--out", (request.runFolder / variant.folder).string(),
                                   "--quiet"};
  args.insert(args.end(), request.forwardedOptions.begin(), request.forwardedOptions.end());
  if (request.csvInVariantFolders) args.insert(args.end(), {"--csv", (request.runFolder / variant.folder).string()});
  args.insert(args.end(), {"--soil-modulus-factor", Printed("%.17g", variant.modulusFactor),
                           "--soil-damping-factor", Printed("%.17g", variant.dampingFactor)});
  args.push_back(request.deck.string());
  return args;
}

namespace {

// Prints the message and returns 2, the status of a host-side failure.
int StudyFailure(const std::string& what) {
  std::fprintf(stderr, "trema: %s\n", what.c_str());
  return 2;
}

// The variant processes of a study: started up to `parallel` at a time;
// SIGINT and SIGTERM (blocked in this process) are passed on to them.
struct ProcessPool {
  std::vector<pid_t> pids;       // per command; 0 before start, -1 after end
  // Exit status per command: 2 until the command is reaped, and 128 plus the signal number for a
  // signal death.
  std::vector<int> statuses;
  // The first signal caught, 0 while none.
  int interruptedBy = 0;
};

// Each pass starts commands up to `parallel`, reaps finished children without blocking, and then
// waits up to 50 ms for a blocked signal, which also paces the loop. The first signal stops new
// starts and is sent to every running child, but reaping goes on until all have ended. `parallel`
// must be at least 1 and the signals must be blocked; RunStudy ensures both.
void RunCommands(const std::vector<std::vector<std::string>>& commands, unsigned parallel, const sigset_t& signals,
                 ProcessPool& pool) {
  pool.pids.assign(commands.size(), 0);
  // Status 2 stays for commands that fail to start, since they are marked -1 and never reaped.
  pool.statuses.assign(commands.size(), 2);
  std::size_t next = 0;
  std::size_t running = 0;
  sigset_t none;
  sigemptyset(&none);
  while (next < commands.size() || running > 0) {
    while (pool.interruptedBy == 0 && next < commands.size() && running < parallel) {
      std::vector<char*> argv;
      for (const std::string& arg : commands[next]) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      posix_spawnattr_t attributes;
      posix_spawnattr_init(&attributes);
      // The child gets an empty mask and default handling of SIGINT and SIGTERM, undoing the block
      // it would inherit, so forwarded signals end it.
      posix_spawnattr_setsigmask(&attributes, &none);
      posix_spawnattr_setsigdefault(&attributes, &signals);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
      pid_t pid = 0;
      // argv[0] is used as a path with no PATH search, so the program's own path must work as it
      // is given.
      const int error = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
      posix_spawnattr_destroy(&attributes);
      if (error != 0) {
        std::fprintf(stderr, "trema: cannot start the run of %s: %s\n", commands[next][2].c_str(), std::strerror(error));
        pool.pids[next] = -1;
      } else {
        pool.pids[next] = pid;
        ++running;
      }
      ++next;
    }
    // After an interruption, the remaining commands keep pid 0, and the loop after this one marks
    // them interrupted.
    if (pool.interruptedBy != 0) next = commands.size();
    for (std::size_t i = 0; i < commands.size(); ++i) {
      if (pool.pids[i] <= 0) continue;
      int status = 0;
      const pid_t done = waitpid(pool.pids[i], &status, WNOHANG);
      if (done == 0) continue;
      // An interrupted waitpid is retried on the next pass; any other failure records status 2.
      if (done < 0 && errno == EINTR) continue;
      // For example, exit(3) gives 3, and death by SIGTERM gives 128 + 15 = 143.
      pool.statuses[i] = done < 0                ? 2
                         : WIFEXITED(status)     ? WEXITSTATUS(status)
                         : WIFSIGNALED(status)   ? 128 + WTERMSIG(status)
                                                 : 2;
      pool.pids[i] = -1;
      --running;
    }
    if (running == 0 && (next >= commands.size())) break;
    timespec wait = {0, 50'000'000};
    // Returns the signal number, or -1 on timeout. Because the signals are blocked, pending ones
    // wait here instead of ending the host.
    const int caught = sigtimedwait(&signals, nullptr, &wait);
    if (caught > 0 && pool.interruptedBy == 0) {
      pool.interruptedBy = caught;
      // Only the first signal is forwarded; later ones are taken from the queue and ignored.
      for (pid_t pid : pool.pids) {
        if (pid > 0) kill(pid, caught);
      }
    }
  }
  // Variants never started because of an interruption count as interrupted.
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // Without an interruption every command has started, so no pid is still 0.
    if (pool.pids[i] == 0) pool.statuses[i] = 128 + pool.interruptedBy;
  }
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

int RunStudy(const StudyRequest& request) {
  // An empty list means the nominal factor 1.0, so giving only damping factors varies damping at
  // the nominal modulus.
  std::vector<double> damping = request.dampingFactors.empty() ? std::vector<double>{1.0} : request.dampingFactors;
  std::vector<double> modulus = request.modulusFactors.empty() ? std::vector<double>{1.0} : request.modulusFactors;
  const std::vector<StudyVariant> variants = StudyVariants(modulus, damping);
  // Checked before the run folder is touched, so an oversized request writes nothing.
  if (variants.size() > kMaxStudyVariants) {
    return StudyFailure("a study runs at most " + std::to_string(kMaxStudyVariants) + " variants (" +
                        std::to_string(modulus.size()) + " modulus x " + std::to_string(damping.size()) +
                        " damping factors give " + std::to_string(variants.size()) + ")");
  }
  if (std::string problem = LinkedFolderProblem(request.runFolder, "run folder", "--out"); !problem.empty()) {
    return StudyFailure(problem);
  }
  std::error_code ec;
  fs::create_directories(request.runFolder, ec);
  if (ec || !fs::is_directory(request.runFolder)) {
    return StudyFailure("cannot create the run folder " + request.runFolder.string() + (ec ? ": " + ec.message() : ""));
  }
  const std::vector<std::string> outputs = {kHtmlFile, kStudyFile};
  FolderLock lock;
  // The lock is held until RunStudy returns, and it waits for another run unless noWait is set.
  if (const std::string problem = lock.Acquire(request.runFolder, !request.noWait, [&] {
        std::fprintf(stderr, "trema: another trema run is using %s; waiting for it to finish\n",
                     request.runFolder.c_str());
      });
      !problem.empty()) {
    return StudyFailure(problem);
  }
  // The deck is passed so that the survey can report an output name that would replace the input.
  const FolderSurvey survey = SurveyRunFolder(request.runFolder, outputs, {request.deck});
  if (!survey.inputClash.empty()) {
    return StudyFailure(survey.inputClash + ": a study would replace it; move or rename it, or choose another --out");
  }
  if (!survey.special.empty()) {
    return StudyFailure("in the run folder " + request.runFolder.string() + ", " + Joined(survey.special) +
                        ": trema cannot write its files there; remove them or choose another --out");
  }
  if (!survey.foreign.empty() && !request.overwrite) {
    return StudyFailure("the run folder " + request.runFolder.string() +
                        " holds files trema did not write under the names of its outputs: " +
                        Joined(survey.foreign) + "; move them, choose another --out, or give --overwrite");
  }
  for (const StudyVariant& v : variants) {
    const EntryKind kind = KindOf(request.runFolder / v.folder);
    if (kind != EntryKind::kNone && kind != EntryKind::kDirectory) {
      return StudyFailure((request.runFolder / v.folder).string() + " is " + KindText(request.runFolder / v.folder) +
                          ": the study runs a variant there; remove it or choose another --out");
    }
    // A variant folder another run is using would give the study that run's
    // results: refused.
    if (kind == EntryKind::kDirectory) {
      FolderLock variantLock;
      // Tried without waiting: a non-empty problem means the variant folder could not be locked.
      if (variantLock.Acquire(request.runFolder / v.folder, false, [] {}).size() != 0) {
        return StudyFailure("another trema run is using the variant folder " + (request.runFolder / v.folder).string() +
                            "; wait for it to finish or choose another --out");
      }
    }
  }
  // Each variant's results are taken only when they are of this deck, its
  // factors and a run after this moment.
  VariantCheck check;
  // Taken before any variant starts, so results from this study's runs are dated after it.
  check.startedAt = UtcNow();
  {
    std::string deckText;
    std::string error;
    if (!ReadRegularFile(request.deck, std::uintmax_t{1} << 32, deckText, error)) {
      return StudyFailure("the deck cannot be used: " + error);
    }
    // The SHA-256 of the deck's bytes, compared with deckSha256 in each variant's provenance.
    check.deckSha256 = Sha256Hex(deckText);
  }
  // The manifest keeps listing what earlier runs of the host left here, so
  // that a later run still knows them as its own.
  std::vector<std::string> listed = outputs;
  // Names from the old manifest are kept only while they are still regular files in the folder.
  for (const std::string& name : ManifestNames(ReadSmall(request.runFolder / kManifestFile))) {
    if (std::find(listed.begin(), listed.end(), name) == listed.end() &&
        KindOf(request.runFolder / name) == EntryKind::kRegular) {
      listed.push_back(name);
    }
  }
  if (std::string problem = ReplaceFile(request.runFolder / kManifestFile, ManifestText(listed)); !problem.empty()) {
    return StudyFailure(problem);
  }
  // Owned outputs are always removed, and foreign ones only with --overwrite, so a failed study
  // leaves no earlier page or study file behind.
  std::vector<std::string> clean = survey.owned;
  if (request.overwrite) clean.insert(clean.end(), survey.foreign.begin(), survey.foreign.end());
  if (std::string problem = RemoveEntries(request.runFolder, clean); !problem.empty()) return StudyFailure(problem);

  // SIGINT and SIGTERM are taken here and passed on to the variants.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigset_t previousMask;
  // Blocked before any spawn, so a signal arriving between spawns waits for sigtimedwait instead
  // of ending the host. The old mask is restored only on the path that publishes without a late
  // signal.
  pthread_sigmask(SIG_BLOCK, &signals, &previousMask);

  std::vector<std::vector<std::string>> commands;
  for (const StudyVariant& v : variants) commands.push_back(VariantCommand(request, v));
  unsigned parallel = request.parallel;
  // hardware_concurrency may return 0, so at least one process is run at a time.
  if (parallel == 0) parallel = std::max(1u, std::thread::hardware_concurrency());
  if (!request.quiet) {
    std::fprintf(stderr, "trema: running %zu soil variants, %u at a time, in %s\n", variants.size(),
                 std::min<unsigned>(parallel, static_cast<unsigned>(variants.size())), request.runFolder.c_str());
  }
  ProcessPool pool;
  RunCommands(commands, parallel, signals, pool);
  auto interrupted = [&](int signal, const char* when) {
    std::fprintf(stderr, "\ntrema: interrupted by %s%s\n", signal == SIGINT ? "SIGINT" : "SIGTERM", when);
    return 128 + signal;
  };
  timespec now = {0, 0};
  // A signal pending after the last child ended is taken with a zero timeout; the -1 of an empty
  // queue becomes 0.
  if (pool.interruptedBy == 0) pool.interruptedBy = std::max(0, sigtimedwait(&signals, nullptr, &now));
  if (pool.interruptedBy != 0) {
    // Returns before any result is read, so an interrupted study publishes nothing.
    return interrupted(pool.interruptedBy, ": the study was abandoned and no study results were published");
  }

  std::vector<VariantResult> results;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    results.push_back(
        ReadVariantResult(variants[i], request.runFolder / variants[i].folder, pool.statuses[i], &check));
    if (!results.back().refused.empty()) {
      std::fprintf(stderr, "trema: %s: %s; not taken into the study\n",
                   (request.runFolder / variants[i].folder).c_str(), results.back().refused.c_str());
      // A study with a variant it could not take is not a success.
      pool.statuses[i] = std::max(pool.statuses[i], 2);
      results.back().exitStatus = pool.statuses[i];
    }
  }
  const int status = WorstExitStatus(pool.statuses);
  const std::vector<EnvelopeCheck> envelope =
      StudyEnvelope(results, request.operatingHz, request.limits, request.separationBand);
  StudyPageInput page;
  // The title comes from the first variant's work file, and falls back to the deck's file name.
  page.title = TitleFromWork(ReadSmall(request.runFolder / variants.front().folder / kWorkFile));
  if (page.title.empty()) page.title = request.deck.filename().string();
  page.deck = request.deck.string();
  page.variants = results;
  page.envelope = envelope;
  page.operatingHz = request.operatingHz;
  page.exitStatus = status;
  const std::string studyText = StudyJson(request.deck.string(), results, envelope, request.operatingHz, status);
  if (std::string problem = ReplaceFile(request.runFolder / kHtmlFile, StudyPage(page)); !problem.empty()) {
    return StudyFailure(problem);
  }
  if (std::string problem = ReplaceFile(request.runFolder / kStudyFile, studyText); !problem.empty()) {
    return StudyFailure(problem);
  }
  // A signal that arrived while the files were written is reported with its status, although the
  // files are already in place.
  if (const int late = sigtimedwait(&signals, nullptr, &now); late > 0) {
    return interrupted(late, " after the study results were published");
  }
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

  // With --json, the study JSON goes to stdout and the summary to stderr, so stdout holds only
  // JSON.
  if (request.json) std::fputs(studyText.c_str(), stdout);
  if (!request.quiet) {
    std::FILE* out = request.json ? stderr : stdout;
    std::fprintf(out, "trema: soil study of %zu variants, exit status %d\n", variants.size(), status);
    for (const VariantResult& r : results) {
      std::string first = r.naturalHz.empty() ? std::string("-") : Printed("%.3f Hz", r.naturalHz.front());
      std::fprintf(out, "  %-24s G x %-8.4g D x %-8.4g %-28s status %d  first natural frequency %s\n",
                   r.variant.folder.c_str(), r.variant.modulusFactor, r.variant.dampingFactor, r.outcome.c_str(),
                   r.exitStatus, first.c_str());
    }
    if (!envelope.empty()) std::fprintf(out, "\n  worst case of every check:\n");
    for (const EnvelopeCheck& c : envelope) {
      if (!c.worstVariant) continue;
      std::fprintf(out, "  %-56s %12.4e %-12s %s%s%s\n", c.name.c_str(), c.worst, c.unit.c_str(),
                   results[*c.worstVariant].variant.folder.c_str(), c.verdict.empty() ? "" : "  ", c.verdict.c_str());
    }
    std::fprintf(out, "  study:     %s\n", (request.runFolder / kStudyFile).c_str());
    std::fprintf(out, "  html:      %s\n", (request.runFolder / kHtmlFile).c_str());
  }
  // A failed flush or write on stdout turns the result into status 2 rather than a silent loss.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return StudyFailure("cannot write to standard output: " + std::string(std::strerror(errno)));
  }
  return status;
}

}  // namespace trema::host
