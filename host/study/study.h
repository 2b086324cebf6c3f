// Soil parameter studies: one deck run with several soil modulus and soil
// damping factors, each variant a normal run of the host in its own folder
// under the study's run folder, then study.json and one page with the
// envelope of all variants.
#ifndef TREMA_HOST_STUDY_H_
#define TREMA_HOST_STUDY_H_

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/run_summary.h"

namespace trema::host {

inline constexpr const char* kStudyFile = "study.json";
inline constexpr const char* kVariantResultsFile = "results.json";
inline constexpr const char* kVariantPrefix = "variant-";

// The most variants one study runs (the cross product of both lists).
inline constexpr std::size_t kMaxStudyVariants = 100;

// Lower-bound, best-estimate and upper-bound shear modulus: G/1.5, G, 1.5 G.
std::vector<double> SoilBoundsFactors();

// Parses a comma-separated list of factors ("0.5,1,2"): finite numbers above
// zero (or zero too when `zeroAllowed`), each at most once. Returns nothing
// and sets `error` otherwise.
std::optional<std::vector<double>> ParseFactorList(std::string_view text, bool zeroAllowed, std::string& error);

// One variant of a study: its factors and its folder name under the study's
// run folder ("variant-G1.50-D1.00").
struct StudyVariant {
  double modulusFactor = 1.0;
  double dampingFactor = 1.0;
  std::string folder;
};

// Every modulus factor with every damping factor (modulus factors outer),
// with folder names written with two decimals, more where two would clash.
std::vector<StudyVariant> StudyVariants(const std::vector<double>& modulusFactors,
                                        const std::vector<double>& dampingFactors);

// The study's exit status from its variants': the first that applies of an
// interruption (128 + signal), 2, 1, 3, 4, 0; any other status counts as a
// host-side failure (2).
int WorstExitStatus(const std::vector<int>& statuses);

// What the study knows of one variant after it ran.
struct VariantResult {
  StudyVariant variant;
  int exitStatus = 0;
  std::string outcome;          // the host's outcome words, or why there is none
  bool fromResultsFile = false; // read from results.json (else from the plot data)
  std::string refused;          // why the folder's results are not this variant's (empty: they are)
  std::string loadType;         // harmonic, transient, random or none
  std::string lengthUnit;
  std::vector<double> naturalHz;
  // Response curves: abscissa in Hz (harmonic, random) or s (transient);
  // per degree of freedom the amplitude (harmonic), the motion (transient)
  // or the auto spectral density (random).
  std::vector<double> x;
  std::array<std::vector<double>, 6> curves;
};

// What a study asks of a variant's results.json before it takes them: the
// digest of the study's deck and a date not before the study started (the
// factors are the variant's own).
struct VariantCheck {
  std::string deckSha256;
  std::string startedAt;  // UTC, ISO 8601, as results.json dates a run
};

// Reads a variant's published results from its folder: results.json when
// the host wrote one, else the plot data and report. `exitStatus` is the
// variant process's status. With `check`, a results.json of another deck,
// other factors or an earlier run is refused: the variant then has no
// results and `refused` says why.
VariantResult ReadVariantResult(const StudyVariant& variant, const std::filesystem::path& folder, int exitStatus,
                                const VariantCheck* check = nullptr);

// Empty when the provenance of `resultsJson` matches `check` and the
// variant's factors, else why not.
std::string ResultsMismatch(std::string_view resultsJson, const StudyVariant& variant, const VariantCheck& check);

// Fills a variant's outcome, load type, natural frequencies and curves from
// the text of its results.json. Returns false (and leaves the curves empty)
// when the text does not read as one.
bool ReadResultsJson(std::string_view text, VariantResult& result);

// One design check over all variants: the value each variant gives (NaN
// where it gives none), the worst value and the variant that gives it.
struct EnvelopeCheck {
  std::string name;       // e.g. "peak amplitude X"
  std::string unit;
  bool largerIsWorse = true;
  std::vector<double> values;   // one per variant
  std::vector<double> at;       // where the value is found (Hz), NaN when not meaningful
  double worst = 0.0;
  double worstAt = 0.0;
  std::optional<std::size_t> worstVariant;  // none when no variant gives a value
  std::string verdict;                      // "pass"/"FAIL" for limit utilisations, else empty
};

// The envelope of a study: every check of the variants that produced
// results, with its worst case. Checks: peak of each degree of freedom;
// harmonic loads also the peak velocity of the translations, the amplitude
// at the operating speed and the utilisation of the amplitude and velocity
// limits; with natural frequencies and an operating speed, the smallest
// separation |f - f_op| / f_op of a natural frequency from the operating
// speed (smaller is worse).
std::vector<EnvelopeCheck> StudyEnvelope(const std::vector<VariantResult>& variants,
                                         std::optional<double> operatingHz, const Limits& limits,
                                         double separationBand = 0.2);

// The text of study.json.
std::string StudyJson(const std::string& deck, const std::vector<VariantResult>& variants,
                      const std::vector<EnvelopeCheck>& envelope, std::optional<double> operatingHz,
                      int exitStatus);

// What a study needs to run its variants: the host to re-execute, the
// options every variant gets (without --out, --quiet and the factors), the
// deck and the study's run folder.
struct StudyRequest {
  std::filesystem::path self;        // the host executable (normally /proc/self/exe)
  std::vector<std::string> forwardedOptions;
  std::filesystem::path deck;        // absolute
  std::filesystem::path runFolder;   // absolute
  std::vector<double> modulusFactors;
  std::vector<double> dampingFactors;
  std::optional<double> operatingHz;
  double separationBand = 0.2;
  Limits limits;
  std::string title;
  unsigned parallel = 0;             // processes at a time; 0: the processor count
  bool noWait = false;
  bool overwrite = false;             // replace foreign files under the study's output names
  bool quiet = false;
  bool json = false;                 // print study.json on standard output
  bool csvInVariantFolders = false;  // each variant writes its CSV files into its folder
};

// The command line of one variant's run.
std::vector<std::string> VariantCommand(const StudyRequest& request, const StudyVariant& variant);

// Runs a study: takes the study's run folder (lock, manifest), runs the
// variants in parallel processes, publishes study.json and report.html
// (each written whole and renamed into place) and returns the worst exit
// status of the variants, 2 for a failure of the study itself, or 128 +
// the signal when SIGINT or SIGTERM ended it (then the running variants get
// the same signal and nothing of the study is published).
int RunStudy(const StudyRequest& request);

}  // namespace trema::host

#endif  // TREMA_HOST_STUDY_H_
