#include "app/host_app.h"

#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/background_jobs.h"
#include "app/command_line.h"
#include "views/csv_export.h"
#include "design/pile_forces_view.h"
#include "design/design_results.h"
#include "engine_call/diagnostics.h"
#include "engine_call/engine_library.h"
#include "views/html_report.h"
#include "views/html_results.h"
#include "views/model_echo.h"
#include "engine_call/model_summary.h"
#include "engine_call/plot_data.h"
#include "files/run_folder.h"
#include "app/results_publish.h"
#include "design/refinement.h"
#include "engine_call/run_outcome.h"
#include "design/run_summary.h"
#include "files/safe_files.h"
#include "machines/load_cases.h"
#include "machines/load_response.h"
#include "machines/mass_parts.h"
#include "study/study.h"
#include "files/sha256.h"
#include "trema/trema.h"
#include "trema/version.h"

namespace trema::host {

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last non-empty line of the progress file, trimmed.
std::string LastProgressLine(const fs::path& progress) {
  const std::string text = ReadText(progress);
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t begin = text.rfind('\n', end - 1);
    begin = begin == std::string::npos ? 0 : begin + 1;
    std::string line = text.substr(begin, end - begin);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) return line.substr(first);
    if (begin == 0) break;
    end = begin - 1;
  }
  return {};
}

// The line shown while the engine runs: a bar with the frequency reached
// when the progress file carries per-frequency lines, else the last stage.
std::string ProgressDisplay(const fs::path& progress, const fs::path& plot) {
  const std::string last = LastProgressLine(progress);
  if (last.rfind("N :", 0) != 0) return last;
  const int reached = std::atoi(last.c_str() + 3);
  std::ifstream in(plot);
  int total = 0;
  in >> total;
  if (total <= 0 || reached <= 0) return last;
  const int width = 30;
  const int filled = std::min(width, reached * width / total);
  std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(width - filled), '.') + "] frequency " +
                    std::to_string(reached) + "/" + std::to_string(total);
  return bar;
}

// The problem title: the record after TITL in the work file.
std::string DeckTitle(const std::string& work) {
  std::istringstream in(work);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("TITL", 0) == 0) {
      std::string title;
      std::getline(in, title);
      while (!title.empty() && (title.back() == ' ' || title.back() == '\r')) title.pop_back();
      const std::size_t first = title.find_first_not_of(' ');
      return first == std::string::npos ? std::string() : title.substr(first);
    }
  }
  return {};
}

// What the signal watcher needs to abandon a run: the run's private folder
// and whether the results are already in place. Never destroyed, as the
// watcher may use it while the process exits.
struct InterruptState {
  std::mutex mutex;
  fs::path staging;
  fs::path privateRunFolder;  // the temporary run folder of a check without --out
  bool published = false;
};

InterruptState& Interrupts() {
  static InterruptState* state = new InterruptState;
  return *state;
}

// Removes a run's private folder; the engine may still be writing into it
// (its call cannot be cancelled), so a few tries.
void RemoveStaging(const fs::path& staging) {
  for (int attempt = 0; attempt < 50 && !staging.empty(); ++attempt) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    if (KindOf(staging) == EntryKind::kNone) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Waits for SIGINT or SIGTERM (blocked in every other thread) and ends the
// run: nothing of an unfinished run is published, the status is 128 + the
// signal number. Runs on its own thread, so it may use any function.
void WatchSignals(sigset_t signals) {
  int caught = 0;
  while (sigwait(&signals, &caught) != 0) {
  }
  InterruptState& state = Interrupts();
  state.mutex.lock();  // held until the process ends: no publication after this
  std::string message = std::string("\ntrema: interrupted by ") + (caught == SIGINT ? "SIGINT" : "SIGTERM");
  if (state.published) {
    message += " after the results were published\n";
  } else {
    RemoveStaging(state.staging);
    if (!state.privateRunFolder.empty()) RemoveStaging(state.privateRunFolder);
    message += ": the run was abandoned and no results were published\n";
  }
  const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
  static_cast<void>(written);
  std::_Exit(128 + caught);
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// A file in the run's private folder (empty when it is not there).
std::string StagedText(const fs::path& path) {
  std::string text;
  std::string error;
  ReadRegularFile(path, std::uintmax_t{1} << 34, text, error);
  return text;
}


// One run of the host, step by step: every step either succeeds or prints
// the host-side failure that ends the run (status 2). Once the private
// folder exists, a failure removes it and says that nothing was published.
class HostRun {
 public:
  explicit HostRun(const Options& options) : options_(options) {}
  ~HostRun() { jobs_.Wait(); }
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  int Execute() {
    StartLoadingLibrary();
    const bool done = ResolveSetup() && ReadInputs() && LoadLibrary() && PrepareFolders() && TakeRunFolder() &&
                      WriteRunFiles() && CallEngine() && RefineSweep() && CollectResults() && WriteOutputs() && Publish() &&
                      PrintOutcome();
    RemovePrivateRunFolder();
    return done ? ExitStatus() : kExitHostFailure;
  }

 private:
  // The run's paths and the names printed on the title page. A check
  // without --out runs in a temporary folder of its own, removed at the end.
  bool ResolveSetup() {
    std::error_code ec;
    setup_.deck = fs::absolute(options_.deck, ec);
    setup_.diagnostics = true;
    setup_.checkOnly = options_.command == Command::kCheck;
    if (setup_.checkOnly && options_.out.empty()) {
      const fs::path temp = fs::temp_directory_path(ec);
      std::string pattern = ((ec ? fs::path("/tmp") : temp) / "trema-check-XXXXXX").string();
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back('\0');
      if (mkdtemp(name.data()) == nullptr) {
        return Failure("cannot create a temporary folder for the check: " + std::string(std::strerror(errno)));
      }
      setup_.runFolder = name.data();
      privateRunFolder_ = true;
      std::lock_guard<std::mutex> hold(Interrupts().mutex);
      Interrupts().privateRunFolder = setup_.runFolder;
    } else {
      setup_.runFolder = fs::absolute(options_.out.empty() ? DefaultRunFolder(options_.deck) : options_.out, ec);
    }
    if (!options_.mass.empty()) setup_.massFile = fs::absolute(options_.mass, ec);
    setup_.programVersion = kHostVersion;
    setup_.soilModulusFactor = options_.soilModulusFactor;
    setup_.soilDampingFactor = options_.soilDampingFactor;
    if (!options_.preparedBy.empty()) {
      setup_.preparedBy = options_.preparedBy;
    } else if (const char* user = std::getenv("USER"); user != nullptr && user[0] != '\0') {
      setup_.preparedBy = user;
    } else if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) {
      setup_.preparedBy = entry->pw_name;
    }
    return true;
  }

  void RemovePrivateRunFolder() {
    std::lock_guard<std::mutex> hold(Interrupts().mutex);
    if (Interrupts().privateRunFolder.empty()) return;
    RemoveStaging(Interrupts().privateRunFolder);
    Interrupts().privateRunFolder.clear();
  }

  // Everything that can be checked is checked before anything is touched:
  // first the deck and the mass component file.
  bool ReadInputs() {
    std::error_code ec;
    std::string error;
    if (std::uintmax_t size = fs::file_size(setup_.deck, ec); !ec && size > kMaxDeckBytes) {
      return Failure("the deck " + setup_.deck.string() + " holds " + std::to_string(size) +
                     " bytes: decks above 16 MB are refused");
    }
    if (!ReadRegularFile(setup_.deck, kMaxDeckBytes, deckText_, error, true)) {
      if (KindOf(setup_.deck) == EntryKind::kNone) return Failure("deck not found: " + setup_.deck.string());
      return Failure("the deck cannot be used: " + error);
    }
    if (!setup_.massFile.empty() && !ReadRegularFile(setup_.massFile, kMaxDeckBytes, massText_, error, true)) {
      if (KindOf(setup_.massFile) == EntryKind::kNone) {
        return Failure("mass component file not found: " + setup_.massFile.string());
      }
      return Failure("the mass component file cannot be used: " + error);
    }
    return ReadLoads();
  }

  // The machines' loads file (--loads): read and checked before the engine
  // is called; a mistake names the file, the machine and the key.
  bool ReadLoads() {
    if (options_.loads.empty()) return true;
    std::error_code ec;
    loadsFile_ = fs::absolute(options_.loads, ec);
    std::string error;
    if (!ReadRegularFile(options_.loads, kMaxDeckBytes, loadsText_, error, true)) {
      if (KindOf(options_.loads) == EntryKind::kNone) return Failure("loads file not found: " + options_.loads.string());
      return Failure("the loads file cannot be used: " + error);
    }
    try {
      // The balance grades are turned into the deck's units once the run
      // has said which they are; here the file is only checked.
      static_cast<void>(ParseLoads(loadsText_, options_.loads, 1.0));
    } catch (const std::exception& e) {
      return Failure(e.what());
    }
    return true;
  }

  // The frequencies of the machines' components (--loads), each solved at
  // its exact frequency: asked besides the sweep with the design's own.
  void AddMachineFrequencies(std::vector<results::RefinementRequest>& requests) const {
    if (options_.loads.empty()) return;
    for (const double omega : MachineOmegas(ParseLoads(loadsText_, options_.loads, 1.0))) {
      requests.push_back({omega, kMachineFrequencyLabel});
    }
    std::stable_sort(requests.begin(), requests.end(),
                     [](const results::RefinementRequest& a, const results::RefinementRequest& b) {
                       return a.omega < b.omega;
                     });
  }

  // The machines' load cases on the engine's results, with the checks on
  // their combination.
  void SolveMachineLoads(const StagedResults& staged) {
    if (options_.loads.empty()) return;
    const results::EngineResults none;
    const results::EngineResults& r = staged.results ? *staged.results : none;
    std::vector<double> naturalHz;
    for (const results::NaturalFrequency& m : design_.modes) naturalHz.push_back(m.hz);
    loadCases_ = SolveLoadCases(ParseLoads(loadsText_, options_.loads, LengthPerMetre(r.units)), r, options_.points,
                                options_.limits, naturalHz, design_.separationBand);
  }

  // The engine library loads on the background thread while the run's
  // paths are resolved and its inputs read; it is checked before anything
  // is written.
  void StartLoadingLibrary() {
    jobs_.Post([this] {
      std::error_code ec;
      const fs::path path = options_.lib.empty() ? DefaultLibraryPath() : fs::absolute(options_.lib, ec);
      libraryLoaded_ = library_.Load(path);
    });
  }

  bool LoadLibrary() {
    jobs_.Drain();
    return libraryLoaded_ || Failure(library_.error());
  }

  // The run folder and the CSV folder exist and can take the outputs.
  bool PrepareFolders() {
    std::error_code ec;
    if (std::string problem = LinkedFolderProblem(setup_.runFolder, "run folder", "--out"); !problem.empty()) {
      return Failure(problem);
    }
    if (!options_.csv.empty()) {
      if (std::string problem = LinkedFolderProblem(options_.csv, "CSV folder", "--csv"); !problem.empty()) {
        return Failure(problem);
      }
    }
    csvDir_ = options_.csv.empty() ? fs::path() : fs::absolute(options_.csv, ec);
    // A CSV folder that exists already is surveyed before any folder is made.
    if (!csvDir_.empty() && fs::is_directory(csvDir_, ec)) {
      csvInRunFolder_ = fs::weakly_canonical(csvDir_, ec) == fs::weakly_canonical(fs::absolute(setup_.runFolder), ec);
      if (!SurveyCsvFolderFor(nullptr)) return false;
    }
    fs::create_directories(setup_.runFolder, ec);
    if (ec || !fs::is_directory(setup_.runFolder)) {
      return Failure("cannot create the run folder " + setup_.runFolder.string() + (ec ? ": " + ec.message() : ""));
    }
    csvDir_ = options_.csv.empty() ? fs::path() : fs::absolute(options_.csv, ec);
    if (!csvDir_.empty()) {
      fs::create_directories(csvDir_, ec);
      if (ec || !fs::is_directory(csvDir_)) {
        return Failure("cannot create the CSV folder " + csvDir_.string() + (ec ? ": " + ec.message() : ""));
      }
      csvInRunFolder_ = fs::equivalent(csvDir_, setup_.runFolder, ec);
      for (const std::string& name : CsvFileNames()) {
        const EntryKind kind = KindOf(csvDir_ / name);
        if (kind == EntryKind::kDirectory || kind == EntryKind::kSpecial) {
          return Failure((csvDir_ / name).string() + " is " + KindText(csvDir_ / name) +
                         ": trema writes its CSV file there; remove it or choose another --csv folder");
        }
      }
    }
    outputs_ = RunOutputNames(csvInRunFolder_);
    // Checked again once the run folder is taken.
    return true;
  }

  // The CSV folder apart from the run folder: the deck or mass file under a
  // CSV name is refused, and so are files trema did not write there unless
  // --overwrite is given. `clean`, when given, receives the names a run
  // removes there.
  bool SurveyCsvFolderFor(std::vector<std::string>* clean) {
    if (csvDir_.empty() || csvInRunFolder_) return true;
    const FolderSurvey survey = SurveyCsvFolder(csvDir_, {setup_.deck, setup_.massFile});
    if (!survey.inputClash.empty()) {
      return Failure(survey.inputClash + ": a run would replace it; move or rename it, or choose another --csv folder");
    }
    if (!survey.special.empty()) {
      return Failure("in the CSV folder " + csvDir_.string() + ", " + Joined(survey.special) +
                     ": trema cannot write its files there; remove them or choose another --csv folder");
    }
    if (!survey.foreign.empty() && !options_.overwrite) {
      return Failure("the CSV folder " + csvDir_.string() +
                     " holds files trema did not write under the names of its CSV files: " + Joined(survey.foreign) +
                     "; move them, choose another --csv folder, or give --overwrite");
    }
    if (clean != nullptr) {
      *clean = survey.owned;
      if (options_.overwrite) clean->insert(clean->end(), survey.foreign.begin(), survey.foreign.end());
    }
    return true;
  }

  // Takes the run folder for this run: the lock, the signal watcher, the
  // survey of what the folder holds, the removal of the previous run's
  // outputs and the private folder the engine runs in.
  bool TakeRunFolder() {
    // The deck or mass file under an output's name: refused before even the
    // lock file is made (and again under the lock, which settles it).
    if (const FolderSurvey early = SurveyRunFolder(setup_.runFolder, outputs_, {setup_.deck, setup_.massFile, loadsFile_});
        !early.inputClash.empty()) {
      return Failure(early.inputClash + ": a run would replace it; move or rename it, or choose another --out");
    }
    // One run per folder: the lock is held until the host exits.
    if (const std::string problem = lock_.Acquire(setup_.runFolder, !options_.noWait, [&] {
          std::fprintf(stderr, "trema: another trema run is using %s; waiting for it to finish\n",
                       setup_.runFolder.c_str());
        });
        !problem.empty()) {
      return Failure(problem);
    }
    WatchSignalsFromNowOn();

    InterruptState& interrupts = Interrupts();
    std::lock_guard<std::mutex> hold(interrupts.mutex);
    const FolderSurvey survey = SurveyRunFolder(setup_.runFolder, outputs_, {setup_.deck, setup_.massFile, loadsFile_});
    if (!survey.inputClash.empty()) {
      return Failure(survey.inputClash + ": a run would replace it; move or rename it, or choose another --out");
    }
    if (!survey.special.empty()) {
      return Failure("in the run folder " + setup_.runFolder.string() + ", " + Joined(survey.special) +
                     ": trema cannot write its files there; remove them or choose another --out");
    }
    if (!survey.foreign.empty() && !options_.overwrite) {
      return Failure("the run folder " + setup_.runFolder.string() +
                     " holds files trema did not write under the names of its outputs: " + Joined(survey.foreign) +
                     "; move them, choose another --out, or give --overwrite");
    }
    std::vector<std::string> csvClean;
    if (!SurveyCsvFolderFor(&csvClean)) return false;
    // The manifest is in place before anything is removed; its flush to
    // disk runs while the engine does, checked before the outputs are written.
    // A manifest that already lists this run's outputs stays as it is (and
    // is flushed all the same).
    const std::string manifest = ManifestText(outputs_);
    std::string manifestProblem = "rewritten";
    if (survey.manifest == manifest) manifestProblem = runFilesSync_.KeepFile(setup_.runFolder / kManifestFile);
    if (!manifestProblem.empty()) manifestProblem = runFilesSync_.ReplaceFile(setup_.runFolder / kManifestFile, manifest);
    if (!manifestProblem.empty()) return Failure(manifestProblem);
    std::vector<std::string> clean = survey.owned;
    if (options_.overwrite) clean.insert(clean.end(), survey.foreign.begin(), survey.foreign.end());

    // The run happens in a private folder; its files are published when it
    // ended and was verified.
    std::string pattern = (setup_.runFolder / (std::string(kStagingPrefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
      const std::string why = std::strerror(errno);
      if (std::string problem = RemoveEntries(setup_.runFolder, clean); !problem.empty()) return Failure(problem);
      return Failure("cannot create a folder in " + setup_.runFolder.string() + ": " + why);
    }
    staging_ = name.data();
    interrupts.staging = staging_;
    // The private folders of runs that were killed go in the background.
    jobs_.Post([folder = setup_.runFolder, own = staging_] { RemoveStaleStaging(folder, own); });
    // The previous run's results go now, so that a run that fails or is
    // interrupted leaves none of them looking like its own: they move into
    // the private folder at once (a rename in the same folder) and are
    // deleted there while the engine runs; what cannot be moved is removed
    // here.
    const fs::path previous = staging_ / kPreviousOutputs;
    const bool moved = ::mkdir(previous.c_str(), 0700) == 0;
    std::vector<std::string> left;
    for (const std::string& entry : clean) {
      const EntryKind kind = KindOf(setup_.runFolder / entry);
      if (kind != EntryKind::kRegular && kind != EntryKind::kLink) continue;
      if (!moved || ::rename((setup_.runFolder / entry).c_str(), (previous / entry).c_str()) != 0) {
        left.push_back(entry);
      }
    }
    if (std::string problem = RemoveEntries(setup_.runFolder, left); !problem.empty()) return FailHolding(problem);
    if (moved) {
      jobs_.Post([previous] {
        std::error_code ec;
        fs::remove_all(previous, ec);
      });
    }
    if (!csvDir_.empty() && !csvInRunFolder_) {
      // The CSV manifest first: a run cut short after the removal still
      // finds these names its own.
      if (std::string problem = ReplaceFile(csvDir_ / kCsvManifestFile, ManifestText(CsvFileNames()));
          !problem.empty()) {
        return FailHolding(problem);
      }
      if (std::string problem = RemoveEntries(csvDir_, csvClean); !problem.empty()) return FailHolding(problem);
    }
    return true;
  }

  // From here on SIGINT and SIGTERM go to the watcher only: blocked here at
  // once (one that comes before the watcher waits is kept pending for it);
  // the watcher is started by the background thread, which blocks them too.
  void WatchSignalsFromNowOn() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    jobs_.Post([signals] { std::thread(WatchSignals, signals).detach(); });
  }

  // The names file, the deck copy and the mass component file, written new
  // in the private folder; the names file read back.
  bool WriteRunFiles() {
    // The engine also writes its raw results, read back for results.json;
    // when no progress is shown, nothing reads the progress file before the
    // engine returns, and it is buffered like the engine's other files.
    namesText_ = NamesFileText(setup_) + ResultsNamesRecord() + ModelNamesRecord() +
                 (ShowsProgress() ? "" : "progress=buffered\n");
    const std::string& namesText = namesText_;
    for (const auto& [file, text] : {std::pair<const char*, const std::string*>{kNamesFile, &namesText},
                                     {kDeckCopy, &deckText_},
                                     {kMassFile, &massText_}}) {
      if (std::string problem = runFilesSync_.WriteNewFile(staging_ / file, *text, setup_.runFolder / file);
          !problem.empty()) {
        return Abandon(problem);
      }
    }
    // The engine reads exactly what the host meant to write.
    std::string back;
    std::string error;
    if (!ReadRegularFile(staging_ / kNamesFile, 1 << 16, back, error) || back != namesText) {
      return Abandon("the names file " + (setup_.runFolder / kNamesFile).string() + " does not read back as written");
    }
    // Their flush to disk runs while the engine does (after the previous
    // outputs are deleted); checked before the outputs are written.
    runFilesSync_.Start(jobs_);
    return true;
  }

  // Calls the engine in the private folder (it reads names.dat from the
  // working directory), on a worker thread while this one shows progress,
  // so that a long run never looks hung; with nothing to show (--quiet, no
  // terminal) on this thread.
  bool CallEngine() {
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    fs::current_path(staging_, ec);
    if (ec) return Abandon("cannot enter the folder " + staging_.string() + ": " + ec.message());

    const int32_t result = ShowsProgress() ? CallShowingProgress() : library_.Call(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION);
    fs::current_path(previous.empty() ? setup_.runFolder : previous, ec);
    if (result != TREMA_RESULT_RUN) return Abandon("the engine refused the call (result " + std::to_string(result) + ")");
    return true;
  }

  // The second engine call of a run with results: the deck's sweep once
  // more, with the frequencies the design numbers need besides it (near each
  // response peak and natural frequency, at the operating speed), in a folder
  // of its own inside the private folder. Its results file, which holds the
  // deck's sweep unchanged and the refinement block, then stands for the
  // first one; the first run's report, plot data and progress file stay the
  // run's own. A refinement that cannot be made leaves the first results as
  // they are and says so.
  bool RefineSweep() {
    if (setup_.checkOnly) return true;
    StagedResults first;
    ReadStagedResults(staging_, first);
    if (!first.results || !first.results->complete || first.results->loadType == results::LoadType::kNone) {
      return true;
    }
    std::vector<results::Vector3d> points;
    for (const NamedPoint& p : options_.points) points.push_back(p.position);
    std::optional<double> operatingOmega;
    if (options_.operatingHz) operatingOmega = *options_.operatingHz * 6.283185307179586;  // 2 pi
    std::vector<results::RefinementRequest> requests =
        results::RefinementRequests(*first.results, points, operatingOmega);
    AddMachineFrequencies(requests);
    if (requests.empty()) return true;

    const fs::path folder = staging_ / kRefinementFolder;
    if (::mkdir(folder.c_str(), 0700) != 0) {
      return RefinementMissing("cannot create " + folder.string() + ": " + std::strerror(errno));
    }
    const std::string names = NamesFileText(setup_) + ResultsNamesRecord() + "frequenciesFile=" +
                              kRefinementRequestsFile + "\nprogress=buffered\n";
    for (const auto& [file, text] :
         {std::pair<const char*, std::string>{kNamesFile, names},
          {kDeckCopy, deckText_},
          {kMassFile, massText_},
          {kRefinementRequestsFile, results::RefinementFileText(requests)}}) {
      if (std::string problem = WriteNewFile(folder / file, text); !problem.empty()) return RefinementMissing(problem);
    }
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    fs::current_path(folder, ec);
    if (ec) return RefinementMissing("cannot enter " + folder.string() + ": " + ec.message());
    const int32_t result = library_.Call(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION);
    fs::current_path(previous.empty() ? staging_ : previous, ec);
    if (result != TREMA_RESULT_RUN) return RefinementMissing("the engine refused the call");
    StagedResults refined;
    ReadStagedResults(folder, refined);
    if (!refined.results || refined.results->refinement.size() != requests.size() ||
        refined.results->omega != first.results->omega) {
      return RefinementMissing(refined.results ? "its sweep differs from the first run's" : refined.error);
    }
    if (::rename((folder / kEngineResultsFile).c_str(), (staging_ / kEngineResultsFile).c_str()) != 0) {
      return RefinementMissing(std::string("cannot keep its results: ") + std::strerror(errno));
    }
    return true;
  }

  // The design numbers then come from the deck's sweep alone: said on the
  // terminal, and the run goes on.
  static bool RefinementMissing(const std::string& why) {
    std::fprintf(stderr,
                 "trema: warning: the frequencies near the peaks and natural frequencies could not be analysed (%s); "
                 "the design numbers are those of the deck's sweep\n",
                 why.c_str());
    return true;
  }

  // Progress is shown on a terminal unless --quiet.
  bool ShowsProgress() const { return !options_.quiet && isatty(STDERR_FILENO) != 0; }

  // The engine's call on a worker thread while this one shows how far the
  // run has gone (from half a second on); the line is cleared at the end.
  int32_t CallShowingProgress() {
    std::promise<int32_t> called;
    std::future<int32_t> engineResult = called.get_future();
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] { called.set_value(library_.Call(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION)); });
    std::string shown;
    while (engineResult.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (seconds < 0.5) continue;
      std::string line = ProgressDisplay(staging_ / kProgressFile, staging_ / kPlotFile);
      if (line.size() > 64) line.resize(64);
      char buffer[128];
      std::snprintf(buffer, sizeof buffer, "\r  %6.1f s  %-64s", seconds, line.c_str());
      shown = buffer;
      std::fputs(buffer, stderr);
      std::fflush(stderr);
    }
    const int32_t result = engineResult.get();
    worker.join();
    if (!shown.empty()) std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown.size()), "");
    return result;
  }

  // How the run ended, its files verified, and the results summary.
  bool CollectResults() {
    // The engine's raw results are read and parsed on the background thread
    // while its other files are read here (here, once they are needed, when
    // that thread has not begun them: it may still be flushing the run
    // files).
    jobs_.Post([this] { stagedRead_.Run(); });
    report_ = StagedText(staging_ / kReportFile);
    work_ = StagedText(staging_ / kWorkFile);
    outcome_ = ClassifyRun(report_, StagedText(staging_ / kProgressFile));
    plot_ = ParsePlotData(StagedText(staging_ / kPlotFile));
    if (outcome_.outcome == Outcome::kIncomplete) {
      return Abandon("the engine did not complete the run (" + outcome_.detail +
                     "): its files could not all be written (disk full or folder not writable?)");
    }
    if (outcome_.outcome == Outcome::kCompleted) {
      if (std::string missing = CheckCompletedFiles(report_, plot_); !missing.empty()) {
        return Abandon("the run's files are incomplete: " + missing + " (disk full or folder not writable?)");
      }
    }
    diagnostics_ = ParseDiagnostics(StagedText(staging_ / kDiagnosticsFile));
    modelEcho_ = ParseModelEcho(StagedText(staging_ / kEngineModelFile));
    if (std::optional<Diagnostic> sweep = SweepMissesOperatingSpeed(modelEcho_, options_.operatingHz)) {
      diagnostics_.push_back(std::move(*sweep));
    }
    digest_ = Digest(diagnostics_);
    diagnosticsText_ = DiagnosticsText(diagnostics_, options_.deck.string(), deckText_,
                                       privateRunFolder_ ? std::string() : (setup_.runFolder / kReportFile).string());
    inputFailure_ = outcome_.outcome == Outcome::kFatalInput || outcome_.outcome == Outcome::kRefused ||
                    outcome_.outcome == Outcome::kNoRun;
    hasResults_ = outcome_.outcome == Outcome::kCompleted;
    summary_ = Summarise(plot_, report_, ReadDeckFacts(work_), options_.operatingHz, options_.limits);
    stagedRead_.Run();
    const StagedResults& staged = staged_;
    if (hasResults_ && !staged.results) {
      return Abandon("the run's files are incomplete: " + staged.error + " (disk full or folder not writable?)");
    }
    DesignInput designInput;
    designInput.points = options_.points;
    designInput.operatingHz = options_.operatingHz;
    designInput.separationBand = options_.separationBand;
    designInput.limits = options_.limits;
    designInput.pileInteraction = PileInteractionOn(work_);
    designInput.units = summary_.units;
    design_ = DesignOf(staged, designInput);
    TakeDesignNumbers(summary_, design_);
    if (modelEcho_.is_object()) design_.modelJson = modelEcho_.dump();
    SolveMachineLoads(staged);
    for (const Diagnostic& d : diagnostics_) {
      design_.diagnostics.push_back(
          {d.error ? "error" : "warning", d.line, d.column, d.item, Headline(d.message), d.hint, d.followOn});
    }
    engineVersion_ = staged.results ? staged.results->engineVersion : std::string();
    summaryText_ = hasResults_ ? SummaryText(summary_) + DesignSummaryText(design_) : std::string();
    if (loadCases_.asked) summaryText_ += "\n" + LoadCasesText(loadCases_);
    massFileWarning_ = MassFileWarning();
    if (!inputFailure_ && digest_.warnings + digest_.errors > 0) {
      const int count = digest_.warnings + digest_.errors;
      const Diagnostic& first = *digest_.shown.front();
      inputWarning_ = std::string(hasResults_ ? "the analysis completed, but " : "") + std::to_string(count) +
                      (count == 1 ? " input item was" : " input items were") + " ignored or misread; the first at " +
                      Position(first, options_.deck.string());
    }
    return true;
  }

  // The engine lists the mass component file in the report and tells there
  // when it cannot: a file the user gave that could not be listed is a
  // warning on the terminal, as input ignored or misread is.
  std::string MassFileWarning() const {
    if (setup_.massFile.empty() || inputFailure_) return {};
    constexpr std::string_view kMark = "*** MASS COMPONENT FILE ";
    const std::size_t at = report_.find(kMark);
    if (at == std::string::npos) return {};
    std::size_t end = report_.find(" ***", at + kMark.size());
    if (end == std::string::npos) end = report_.find('\n', at);
    std::string what = report_.substr(at + kMark.size(), end == std::string::npos ? std::string::npos : end - at - kMark.size());
    for (char& c : what) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "the mass component file " + setup_.massFile.string() + " " + what;
  }

  // results.json, the HTML page and the CSV files, written in the private
  // folder (CSV files for another folder are kept in memory until
  // publication).
  bool WriteOutputs() {
    Provenance provenance;
    provenance.engineVersion = engineVersion_;
    provenance.hostVersion = kHostVersion;
    provenance.deckSha256 = Sha256Hex(deckText_);
    provenance.options = options_.given;
    provenance.soil = SoilFactorsOf(namesText_);
    provenance.date = UtcNow();
    provenance.denseKernel = DenseKernelPath();
    // results.json is made, written and flushed to disk on the background
    // thread while this one makes, writes and flushes the page; everything
    // is checked, in the order of the files, before anything goes on. (No
    // return before the wait below: the job uses this frame.)
    const int exitStatus = ExitStatus();
    std::string resultsProblem;
    std::string resultsFlushProblem;
    if (loadCases_.asked) {
      if (!staged_.document.is_object()) staged_.document = nlohmann::ordered_json::object();
      staged_.document["loadCases"] = LoadCasesJson(loadCases_);
    }
    jobs_.Post([&] {
      resultsProblem = resultsSync_.WriteNewFile(
          staging_ / kResultsFile,
          ResultsJson(std::move(staged_.document), design_, provenance, OutcomeText(outcome_.outcome), exitStatus),
          setup_.runFolder / kResultsFile);
      resultsFlushProblem = resultsSync_.Finish();
    });
    // The run's last background job: its thread ends once results.json is
    // on the disk, while this one goes on.
    jobs_.Close();
    // The CSV files first: the page then takes the report and the plot data.
    if (hasResults_ && !csvDir_.empty()) {
      if (!plot_.constants.empty()) csvFiles_.emplace_back(kImpedanceCsv, ImpedanceCsv(plot_, summary_.units));
      csvFiles_.emplace_back(kResponseCsv, ResponseCsv(plot_, summary_.units));
      if (design_.available) csvFiles_.emplace_back(kTransmittedForceCsv, TransmittedForceCsv(design_));
      if (design_.available && !options_.points.empty()) csvFiles_.emplace_back(kPointsCsv, PointsCsv(design_));
      if (design_.pileForces.available) {
        csvFiles_.emplace_back(kPileForcesCsv,
                               PileForcesCsv(design_.pileForces, design_.units.force, design_.units.length));
      }
      if (loadCases_.asked) csvFiles_.emplace_back(kLoadCasesCsv, LoadCasesCsv(loadCases_));
    }
    PageInput page;
    page.title = DeckTitle(work_);
    if (page.title.empty()) page.title = setup_.deck.filename().string();
    page.outcome = OutcomeText(outcome_.outcome);
    page.outcomeDetail = outcome_.detail;
    page.reportText = std::move(report_);
    page.plot = std::move(plot_);
    page.summary = summary_;
    page.summaryText = summaryText_;
    page.inputWarning = inputWarning_;
    page.diagnosticsText = diagnosticsText_;
    if (hasResults_) {
      page.designHtml = DesignTablesHtml(design_);
      page.designChartsHtml = DesignChartsHtml(design_);
      if (loadCases_.asked) page.designHtml += LoadCasesHtml(loadCases_);
      page.design = &design_;
      if (staged_.results) page.engine = &*staged_.results;
      page.plan = ReadFoundationPlan(work_);
    }
    page.modelHtml = ModelEchoHtml(modelEcho_, options_.operatingHz);
    const std::string pageProblem =
        pageSync_.WriteNewFile(staging_ / kHtmlFile, HtmlReport(page), setup_.runFolder / kHtmlFile);
    const std::string pageFlushProblem = pageSync_.Finish();
    jobs_.Drain();
    // The run files were flushed while the engine ran.
    if (std::string problem = runFilesSync_.Finish(); !problem.empty()) return Abandon(problem);
    if (!resultsProblem.empty()) return Abandon(resultsProblem);
    if (!pageProblem.empty()) return Abandon(pageProblem);
    if (!resultsFlushProblem.empty()) return Abandon(resultsFlushProblem);
    if (!pageFlushProblem.empty()) return Abandon(pageFlushProblem);
    if (hasResults_ && !csvDir_.empty()) {
      if (csvInRunFolder_) {
        for (const auto& [file, text] : csvFiles_) {
          if (std::string problem = WriteNewFile(staging_ / file, text, csvDir_ / file); !problem.empty()) {
            return Abandon(problem);
          }
        }
      }
    }
    return true;
  }

  // Publication: every file of the run renamed into the run folder (an
  // entry there, a planted link too, is replaced, never followed).
  bool Publish() {
    InterruptState& interrupts = Interrupts();
    std::lock_guard<std::mutex> hold(interrupts.mutex);
    jobs_.Wait();  // the previous outputs are deleted
    for (const std::string& file : outputs_) {
      if (KindOf(staging_ / file) != EntryKind::kRegular) continue;
      if (::rename((staging_ / file).c_str(), (setup_.runFolder / file).c_str()) != 0) {
        const std::string why = std::strerror(errno);
        RemoveStaging(staging_);
        interrupts.staging.clear();
        return Failure("cannot publish " + (setup_.runFolder / file).string() + ": " + why);
      }
    }
    RemoveStaging(staging_);
    interrupts.staging.clear();
    if (!csvInRunFolder_) {
      for (const auto& [file, text] : csvFiles_) {
        if (std::string problem = ReplaceFile(csvDir_ / file, text); !problem.empty()) return Failure(problem);
      }
    }
    interrupts.published = true;
    return true;
  }

  // The outcome and where the files are (standard error when the run failed
  // or standard output carries JSON), the summary or its JSON.
  bool PrintOutcome() {
    if (options_.json) std::fputs(JsonDocument().c_str(), stdout);
    // The diagnostics come first, on standard error, as a compiler's do.
    if (!diagnosticsText_.empty() && (!options_.quiet || inputFailure_ || !inputWarning_.empty())) {
      std::fputs(diagnosticsText_.c_str(), stderr);
    }
    if (!massFileWarning_.empty()) std::fprintf(stderr, "trema: warning: %s\n", massFileWarning_.c_str());
    const bool check = options_.command == Command::kCheck;
    if (!options_.quiet || inputFailure_) {
      std::FILE* out = inputFailure_ || options_.json ? stderr : stdout;
      std::fprintf(out, "trema: %s\n", OutcomeText(outcome_.outcome));
      if (!outcome_.detail.empty() && outcome_.outcome != Outcome::kChecked) {
        std::fprintf(out, "  %s\n", outcome_.detail.c_str());
      }
      if (!inputWarning_.empty()) std::fprintf(out, "  %s\n", inputWarning_.c_str());
      if (check) {
        const std::string model = ModelSummary(work_);
        if (!model.empty() && !inputFailure_) std::fprintf(out, "\nModel read\n%s", model.c_str());
        std::fputs(ModelEchoText(modelEcho_, options_.operatingHz).c_str(), out);
        if (options_.out.empty()) return FlushStandardOutput();
        std::fputs("\n", out);
      }
      std::fprintf(out, "  report:    %s\n", (setup_.runFolder / kReportFile).c_str());
      std::fprintf(out, "  html:      %s\n", (setup_.runFolder / kHtmlFile).c_str());
      std::fprintf(out, "  plot data: %s\n", (setup_.runFolder / kPlotFile).c_str());
      std::fprintf(out, "  progress:  %s\n", (setup_.runFolder / kProgressFile).c_str());
      std::fprintf(out, "  results:   %s\n", (setup_.runFolder / kResultsFile).c_str());
      if (!csvFiles_.empty()) std::fprintf(out, "  csv:       %s\n", csvDir_.c_str());
      if (!summaryText_.empty() && !options_.json) {
        std::fprintf(out, "\n%s%s", ModelEchoShortText(modelEcho_).c_str(), summaryText_.c_str());
      }
    }
    return FlushStandardOutput();
  }

  bool FlushStandardOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      return Failure("cannot write to standard output: " + std::string(std::strerror(errno)));
    }
    return true;
  }

  // What --json prints: the results summary, the diagnostics and, when input
  // was ignored or misread, how many items and where the first is.
  std::string JsonDocument() const {
    nlohmann::ordered_json json = SummaryJsonObject(summary_, OutcomeText(outcome_.outcome));
    AddDesignKeys(json, design_);
    if (loadCases_.asked) json["loadCases"] = LoadCasesJson(loadCases_);
    json["diagnostics"] = DiagnosticsJson(diagnostics_);
    if (modelEcho_.is_object()) json["model"] = modelEcho_;
    if (!inputWarning_.empty()) {
      const Diagnostic& first = *digest_.shown.front();
      json["inputIgnored"] = {{"count", digest_.warnings + digest_.errors},
                              {"first", Position(first, options_.deck.string())},
                              {"line", first.line},
                              {"column", first.column}};
    }
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  }

  // The status of a run that ended without a host-side failure.
  int ExitStatus() const {
    bool limitAsked = !design_.limitChecks.empty();
    bool limitFailed = AnyLimitFailed(design_);
    for (const DofSummary& dof : summary_.dofs) {
      for (const std::string* check : {&dof.amplitudeCheck, &dof.velocityCheck}) {
        limitAsked = limitAsked || !check->empty();
        limitFailed = limitFailed || *check == "FAIL";
      }
    }
    if (inputFailure_) return kExitInputFailure;
    // A limit asked for on a run that analysed nothing was not met.
    if (limitAsked && !summary_.analysed) return kExitInputFailure;
    // A mode too close to the running speed fails as a limit does; a check
    // that could not be evaluated is no pass.
    const bool risk = std::any_of(design_.operating.begin(), design_.operating.end(),
                                  [](const results::OperatingSpeedCheck& c) { return c.withinBand; });
    if (limitFailed || risk || AnyLimitNotEvaluated(design_) || SeparationNotEvaluated(design_) ||
        loadCases_.Fails()) {
      return kExitLimitFailed;
    }
    // A deck read with a warning never passes as clean.
    if (!diagnostics_.empty() || !massFileWarning_.empty()) return kExitInputIgnored;
    return kExitClean;
  }

  // Prints a host-side failure; false, to end the run.
  static bool Failure(const std::string& what) {
    std::fprintf(stderr, "trema: %s\n", what.c_str());
    return false;
  }

  // A failure once the private folder exists: the folder goes, nothing is
  // published.
  bool Abandon(const std::string& what) {
    InterruptState& interrupts = Interrupts();
    std::lock_guard<std::mutex> hold(interrupts.mutex);
    jobs_.Wait();
    RemoveStaging(staging_);
    interrupts.staging.clear();
    return Failure(what + "; no results were published");
  }

  // A failure while the run folder is taken (the watcher's lock held): the
  // private folder goes, the message is the failure's own.
  bool FailHolding(const std::string& what) {
    jobs_.Wait();
    RemoveStaging(staging_);
    Interrupts().staging.clear();
    return Failure(what);
  }

  const Options& options_;
  RunSetup setup_;
  std::string deckText_;
  fs::path loadsFile_;     // --loads, absolute (empty without)
  std::string loadsText_;  // --loads: the machines' loads file as read
  LoadCaseResults loadCases_;
  std::string massText_ = "0\n";  // no components to list: an empty component table
  EngineLibrary library_;
  bool libraryLoaded_ = false;
  FolderLock lock_;
  fs::path csvDir_;
  bool csvInRunFolder_ = false;
  std::vector<std::string> outputs_;
  fs::path staging_;
  // The run's background work (the library's load, the removal of the
  // previous outputs, flushes, the raw results read, results.json); every
  // job has ended before this object goes.
  BackgroundJobs jobs_;
  BackgroundSync runFilesSync_;  // flushes the manifest, the names file, the deck copy and the mass file
  BackgroundSync resultsSync_;   // flushes results.json
  BackgroundSync pageSync_;      // flushes report.html
  std::string report_;
  std::string work_;
  RunOutcome outcome_;
  PlotData plot_;
  bool inputFailure_ = false;
  bool hasResults_ = false;
  RunSummary summary_;
  std::string summaryText_;
  std::string namesText_;
  DesignResults design_;
  StagedResults staged_;  // the engine's raw results (document discarded when it wrote none)
  // The reading of the engine's raw results into staged_, on whichever
  // thread comes to it first.
  OnceJob stagedRead_{[this] { ReadStagedResults(staging_, staged_); }};
  std::string engineVersion_;
  std::vector<std::pair<const char*, std::string>> csvFiles_;
  std::vector<Diagnostic> diagnostics_;
  nlohmann::ordered_json modelEcho_;  // the engine's echo of the model (null when none)
  DiagnosticsDigest digest_;
  std::string diagnosticsText_;
  std::string inputWarning_;  // input ignored or misread, on a run that was not refused
  std::string massFileWarning_;  // the mass component file could not be listed
  bool privateRunFolder_ = false;  // a check without --out: the run folder is temporary
};

}  // namespace

namespace {

std::string Printed(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// The study a command line asks for: its variants, and the options each
// variant's run gets (numbers with 17 digits: the variant reads back the
// very value the study was given).
StudyRequest StudyRequestOf(const Options& options) {
  std::error_code ec;
  StudyRequest request;
  request.self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) request.self = "/proc/self/exe";
  request.deck = fs::absolute(options.deck, ec);
  request.runFolder = fs::absolute(options.out.empty() ? DefaultRunFolder(options.deck) : options.out, ec);
  request.modulusFactors = options.studyModulusFactors;
  request.dampingFactors = options.studyDampingFactors;
  request.operatingHz = options.operatingHz;
  request.separationBand = options.separationBand;
  request.limits = options.limits;
  request.noWait = options.noWait;
  request.overwrite = options.overwrite;
  request.quiet = options.quiet;
  request.json = options.json;
  request.csvInVariantFolders = !options.csv.empty();
  std::vector<std::string>& forward = request.forwardedOptions;
  if (!options.preparedBy.empty()) forward.insert(forward.end(), {"--prepared-by", options.preparedBy});
  if (!options.mass.empty()) forward.insert(forward.end(), {"--mass", fs::absolute(options.mass, ec).string()});
  if (!options.lib.empty()) forward.insert(forward.end(), {"--lib", fs::absolute(options.lib, ec).string()});
  if (!options.loads.empty()) forward.insert(forward.end(), {"--loads", fs::absolute(options.loads, ec).string()});
  if (options.operatingHz) forward.insert(forward.end(), {"--operating-speed", Printed(*options.operatingHz) + "hz"});
  if (options.separationBand != results::kDefaultSeparationBand) {
    forward.insert(forward.end(), {"--separation-band", Printed(options.separationBand)});
  }
  if (options.limits.amplitude) forward.insert(forward.end(), {"--limit-amplitude", Printed(*options.limits.amplitude)});
  if (options.limits.velocity) forward.insert(forward.end(), {"--limit-velocity", Printed(*options.limits.velocity)});
  for (const NamedPoint& point : options.points) {
    forward.insert(forward.end(), {"--point", point.name + "=" + Printed(point.position.x()) + "," +
                                                  Printed(point.position.y()) + "," + Printed(point.position.z())});
  }
  if (options.overwrite) forward.push_back("--overwrite");
  if (options.noWait) forward.push_back("--no-wait");
  return request;
}

}  // namespace

int Main(int argc, char** argv) {
  // A standard stream that was closed is held by a descriptor that cannot be
  // written: otherwise the first file opened (the lock file, a result) would
  // take its number and receive what is printed. Printing into it then fails
  // as printing into any unwritable output does (status 2).
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int held = ::open("/dev/null", O_RDONLY);
      if (held >= 0 && held != fd) ::close(held);
    }
  }
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (!parsed.proceed) return parsed.exitStatus;
  if (parsed.options.command == Command::kMass) return RunMassFromParts(parsed.options.parts, parsed.options.json);
  // A file-size limit must end in a failed write the host reports, not in
  // the signal that would kill it mid-write.
  std::signal(SIGXFSZ, SIG_IGN);
  if (parsed.options.IsStudy()) return RunStudy(StudyRequestOf(parsed.options));
  HostRun run(parsed.options);
  return run.Execute();
}

}  // namespace trema::host
