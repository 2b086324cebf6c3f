// The run folder of one host call: the names file, the deck copy and the file
// names the engine writes to; which of the files there the host may replace,
// and the lock that keeps one run per folder.
#ifndef TREMA_HOST_RUN_FOLDER_H_
#define TREMA_HOST_RUN_FOLDER_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace trema::host {

// File names inside a run folder (fixed, so that a folder can be reused and
// its results found again).
inline constexpr const char* kNamesFile = "names.dat";
inline constexpr const char* kDeckCopy = "input.dat";
inline constexpr const char* kReportFile = "report.txt";
inline constexpr const char* kPlotFile = "plot.dat";
inline constexpr const char* kProgressFile = "progress.txt";
inline constexpr const char* kMassFile = "masses.dat";
inline constexpr const char* kWorkFile = "work.tmp";
inline constexpr const char* kScratchFile = "scratch.tmp";
inline constexpr const char* kHtmlFile = "report.html";
inline constexpr const char* kImpedanceCsv = "impedance.csv";
inline constexpr const char* kResponseCsv = "response.csv";
// The engine's input diagnostics: written in the private folder, read by the
// host, not published.
inline constexpr const char* kDiagnosticsFile = "diagnostics.jsonl";
inline constexpr const char* kResultsFile = "results.json";
inline constexpr const char* kPointsCsv = "points.csv";
inline constexpr const char* kTransmittedForceCsv = "transmitted_force.csv";
inline constexpr const char* kLoadCasesCsv = "load_cases.csv";
// The engine's raw results, named to it by the names-file record
// results=FILE; read from the run's private folder, not published itself
// (results.json carries all of it).
inline constexpr const char* kEngineResultsFile = "engine-results.json";
// The engine's pile head forces per unit cap motion (names-file record
// pileForces=FILE), read from the private folder, not published itself:
// results.json and pile_forces.csv carry what the response makes of them.
inline constexpr const char* kEnginePileForcesFile = "engine-pile-forces.json";
inline constexpr const char* kPileForcesCsv = "pile_forces.csv";
// The folder of the second engine call inside the private folder, and the
// list of frequencies it is asked for.
inline constexpr const char* kRefinementFolder = "refinement";
inline constexpr const char* kRefinementRequestsFile = "frequencies.txt";

// The host's own bookkeeping in the run folder: the list of the files the
// last run wrote, the lock file, and the private folders runs happen in.
inline constexpr const char* kManifestFile = ".trema-manifest";
inline constexpr const char* kLockFile = ".trema-lock";
// In a CSV folder apart from the run folder: the list of the CSV files the
// last run wrote there.
inline constexpr const char* kCsvManifestFile = ".trema-csv-manifest";
inline constexpr const char* kStagingPrefix = ".trema-run-";
// Inside a private folder: the previous run's outputs, moved out of the run
// folder when a run begins and deleted while it runs.
inline constexpr const char* kPreviousOutputs = "previous-outputs";

// The largest deck (and mass component file) a run accepts.
inline constexpr std::uintmax_t kMaxDeckBytes = std::uintmax_t{16} << 20;

struct RunSetup {
  std::filesystem::path deck;        // the user's deck
  std::filesystem::path runFolder;   // where the results are published
  std::filesystem::path massFile;    // optional mass component file
  std::string preparedBy;
  std::string programVersion;
  bool diagnostics = false;  // names.dat asks for the diagnostics file (kDiagnosticsFile)
  bool checkOnly = false;    // names.dat asks for a check run: the deck read, no analysis
  // Factors on every soil shear modulus and soil damping ratio; a factor
  // of exactly 1 writes no record, so the run is the one without factors.
  double soilModulusFactor = 1.0;
  double soilDampingFactor = 1.0;
};

// The default run folder of a deck: "<deck stem>_run" beside the deck.
std::filesystem::path DefaultRunFolder(const std::filesystem::path& deck);

// Empty when `folder` can take a run's files, else why not: a folder whose
// last path component is a symbolic link is refused, as variant folders that
// are links are (`option` is the option that named it, e.g. "--out").
std::string LinkedFolderProblem(const std::filesystem::path& folder, const char* role, const char* option);

// The text of the names file: its 14 records, then the extension records
// `diagnostics=` and `check=1` when the setup asks for them, and the soil
// factor records (soilModulusFactor=F, soilDampingFactor=F) of factors
// other than 1.
std::string NamesFileText(const RunSetup& setup);

// The CSV files a run may write into its CSV folder.
std::vector<std::string> CsvFileNames();

// The files a run publishes into its run folder, in the order they are
// published (the page last); with the CSV files when they go there too.
// results.json is always among them.
std::vector<std::string> RunOutputNames(bool csvInRunFolder);

// What the run folder holds under the names a run writes.
struct FolderSurvey {
  std::vector<std::string> special;  // "NAME is a directory": never replaced
  std::vector<std::string> foreign;  // files the host did not write
  std::vector<std::string> owned;    // earlier outputs of the host: cleaned
  std::string inputClash;            // the deck or mass file under an output name
  std::string manifest;              // the manifest's text (empty when there is none)
};

// Surveys `folder` for a run writing `names`; `inputs` are the deck and the
// mass component file. The host's earlier outputs are those its manifest
// lists or, in a folder without one, those beside a names file the host wrote.
FolderSurvey SurveyRunFolder(const std::filesystem::path& folder, const std::vector<std::string>& names,
                             const std::vector<std::filesystem::path>& inputs);

// Surveys a CSV folder apart from the run folder, as SurveyRunFolder does a
// run folder, for the CSV file names. The host's earlier CSV files are those
// its CSV manifest (kCsvManifestFile) or the folder's run manifest lists or,
// in a folder without a CSV manifest, those that begin with the header row of
// a CSV file the host writes.
FolderSurvey SurveyCsvFolder(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& inputs);

// The manifest text listing `names`, and the names a manifest text lists
// (only names a run can write; anything else in it is ignored).
std::string ManifestText(const std::vector<std::string>& names);
std::vector<std::string> ManifestNames(const std::string& text);

// Removes the entries `names` of `folder` (a link is removed, not followed;
// a directory or special file is left). Returns an empty string or what
// could not be removed.
std::string RemoveEntries(const std::filesystem::path& folder, const std::vector<std::string>& names);

// Removes the private run folders left by runs that were killed (all but
// `own`, the private folder of the run that calls).
void RemoveStaleStaging(const std::filesystem::path& folder, const std::filesystem::path& own = {});

// An exclusive lock on a run folder, held until destruction.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock; when another run holds it, calls `onWait` and waits for
  // it, or gives up when `wait` is false. Returns an empty string or why the
  // lock was not taken.
  std::string Acquire(const std::filesystem::path& folder, bool wait, const std::function<void()>& onWait);

 private:
  int fd_ = -1;
};

}  // namespace trema::host

#endif  // TREMA_HOST_RUN_FOLDER_H_
