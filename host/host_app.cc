/*
 * Runs the command-line host end to end: it parses the options, checks the deck, the mass file,
 * the library and the folders before touching anything, then takes the folder lock and stages the
 * run in a private temporary folder inside the run folder. The engine is called on a worker thread
 * while this thread draws a progress line from the staged progress and plot files, and a detached
 * watcher thread alone receives SIGINT and SIGTERM. After the call the staged files are classified
 * and summarised, and the results JSON, HTML page and CSV files are written beside them. All of
 * them are then renamed into the run folder under the interrupt mutex, which the watcher also
 * takes, so a signal either abandons the staging folder or finds the results already published.
 */
#include "host_app.h"

#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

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

#include "csv_export.h"
#include "design_results.h"
#include "engine_library.h"
#include "html_report.h"
#include "html_results.h"
#include "plot_data.h"
#include "results_publish.h"
#include "run_folder.h"
#include "run_outcome.h"
#include "run_summary.h"
#include "safe_files.h"
#include "sha256.h"
#include "trema/trema.h"

namespace trema::host {

namespace fs = std::filesystem;

namespace {

// Printed by --version, passed to the engine as the program version, and recorded as the host
// version in the results' provenance.
constexpr const char* kVersion = "2026.1";

// Printed to stdout by -h/--help, and to stderr when no deck is given.
constexpr const char* kUsage =
    "Usage: trema [OPTIONS] DECK\n"
    "\n"
    "Runs the Trema engine on the input deck DECK: the impedance (stiffness and\n"
    "damping) of a footing or pile group and its response to harmonic, transient\n"
    "or random loads.\n"
    "\n"
    "The run happens in a run folder (created or reused): the host writes the\n"
    "names file and a copy of the deck there, loads the engine library, calls it,\n"
    "and tells you where the report, the plot data and the progress file are. It\n"
    "also writes report.html there (summary, curves, full report) and prints a\n"
    "results summary. The files appear when the run has ended, all together; a\n"
    "run replaces only the files an earlier trema run wrote, and one run at a\n"
    "time uses a folder.\n"
    "\n"
    "Options:\n"
    "  --out DIR            run folder (default: <deck name>_run beside the deck)\n"
    "  --prepared-by NAME   name printed on the title page (default: $USER)\n"
    "  --mass FILE          mass component file listed in the report\n"
    "  --lib PATH           engine library (default: libTREMA2026-COMP.so beside trema)\n"
    "  --quiet              print only errors (no summary)\n"
    "  --json               print the results summary as JSON\n"
    "  --operating-speed S  operating speed with its unit, e.g. 1500rpm or 25hz:\n"
    "                       response and peak velocity there, resonance risks\n"
    "                       (amplitude peaks within +-20 %% of it)\n"
    "  --limit-amplitude A  amplitude limit of the translations (deck length unit)\n"
    "  --limit-velocity V   velocity limit of the translations (length unit per s)\n"
    "  --point NAME=X,Y,Z   a point of the block (deck frame: x, y as the centre of\n"
    "                       gravity under CONS, z height above the base); its\n"
    "                       motion, velocity, phase and limit checks (repeatable)\n"
    "  --csv DIR            write impedance.csv, response.csv, transmitted_force.csv\n"
    "                       and points.csv (with --point) into DIR\n"
    "  --overwrite          replace files in the run folder that carry an output's\n"
    "                       name although trema did not write them\n"
    "  --no-wait            give up (status 2) when another run uses the folder\n"
    "  --version            print the host version\n"
    "  -h, --help           print this help\n"
    "\n"
    "Exit status (the first that applies): 130/143 interrupted by SIGINT/SIGTERM;\n"
    "2 host-side failure (deck missing or above 16 MB, library, files, folder,\n"
    "options); 1 fatal input error, data the analysis refused, or nothing analysed;\n"
    "3 a --limit-amplitude or --limit-velocity check failed (centre of gravity or a\n"
    "point); 4 completed but input\n"
    "was ignored or misread; 0 completed (or stopped by STOP).\n";

// Filled by ParseOptions; an empty path means the option was not given, and Main then substitutes
// its default (DefaultRunFolder, DefaultLibraryPath) or leaves the feature off.
struct Options {
  fs::path deck;
  fs::path out;
  fs::path mass;
  fs::path lib;
  fs::path csv;
  std::string preparedBy;
  bool quiet = false;
  bool json = false;
  bool overwrite = false;
  bool noWait = false;
  // Empty unless --operating-speed parsed; then it is the value ParseOperatingSpeed returned.
  std::optional<double> operatingHz;
  Limits limits;
  std::vector<NamedPoint> points;
  std::vector<std::string> given;  // the command line after the program name
};

// A positive finite number, or nothing.
std::optional<double> PositiveNumber(const std::string& text) {
  // strtod must consume the whole text: "2.5mm" stops at 'm' and "" leaves `end` at the start, so
  // both give nothing.
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // `!(v > 0.0)` rejects zero, negatives and NaN in one test; the 1e300 bound rejects infinity and
  // values near it.
  if (end == text.c_str() || *end != '\0' || !(v > 0.0) || v > 1e300) return std::nullopt;
  return v;
}

// A file that cannot be opened yields an empty string: the failed stream hands nothing to the
// output stream.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parses the command line; returns -1 to go on, else the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
  // The program name is skipped; `given` is copied before parsing so the provenance records the
  // arguments exactly as typed.
  std::vector<std::string> args(argv + 1, argv + argc);
  options.given = args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Consumes the next argument whatever it looks like, so "--out --quiet" sets the run folder to
    // "--quiet" rather than turning quiet mode on.
    auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "trema: %s needs a value\n", name);
        return nullptr;
      }
      return &args[++i];
    };
    // Help and --version return at once, so arguments after them are never checked.
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("trema %s\n", kVersion);
      return 0;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--overwrite") {
      options.overwrite = true;
    } else if (arg == "--no-wait") {
      options.noWait = true;
    } else if (arg == "--out" || arg == "--prepared-by" || arg == "--mass" || arg == "--lib" || arg == "--csv" ||
               arg == "--operating-speed" || arg == "--limit-amplitude" || arg == "--limit-velocity" ||
               arg == "--point") {
      // One branch serves every option that takes a value; the tests below compare the same `arg`,
      // so exactly one of them applies. Given twice, a later value overwrites the earlier one.
      const std::string* v = value(arg.c_str());
      if (v == nullptr) return kExitHostFailure;
      if (arg == "--out") options.out = *v;
      if (arg == "--prepared-by") options.preparedBy = *v;
      if (arg == "--mass") options.mass = *v;
      if (arg == "--lib") options.lib = *v;
      if (arg == "--csv") options.csv = *v;
      if (arg == "--point") {
        std::string problem;
        std::optional<NamedPoint> point = ParsePointOption(*v, problem);
        // A point name may appear only once: "--point A=0,0,1 --point A=1,0,0" stops with status
        // 2. When ParsePointOption fails, its own message in `problem` is printed instead.
        for (const NamedPoint& other : options.points) {
          if (point && other.name == point->name) problem = "--point " + point->name + " is given twice";
        }
        if (!point || !problem.empty()) {
          std::fprintf(stderr, "trema: %s\n", problem.c_str());
          return kExitHostFailure;
        }
        options.points.push_back(*point);
      }
      if (arg == "--operating-speed") {
        options.operatingHz = ParseOperatingSpeed(*v);
        if (!options.operatingHz) {
          std::fprintf(stderr, "trema: --operating-speed needs a positive value with its unit, e.g. 1500rpm or 25hz\n");
          return kExitHostFailure;
        }
      }
      if (arg == "--limit-amplitude" || arg == "--limit-velocity") {
        const std::optional<double> limit = PositiveNumber(*v);
        if (!limit) {
          std::fprintf(stderr, "trema: %s needs a positive number\n", arg.c_str());
          return kExitHostFailure;
        }
        (arg == "--limit-amplitude" ? options.limits.amplitude : options.limits.velocity) = limit;
      }
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      std::fprintf(stderr, "trema: unknown option %s (see trema --help)\n", arg.c_str());
      return kExitHostFailure;
    } else if (options.deck.empty()) {
      options.deck = arg;
    } else {
      std::fprintf(stderr, "trema: only one deck per run (got %s and %s)\n", options.deck.c_str(), arg.c_str());
      return kExitHostFailure;
    }
  }
  // Without a deck there is nothing to run; the usage goes to stderr with the host-failure status.
  if (options.deck.empty()) {
    std::fputs(kUsage, stderr);
    return kExitHostFailure;
  }
  // -1 rather than 0, because 0 is a real exit status returned by help and --version.
  return -1;
}

// The last non-empty line of the progress file, trimmed.
std::string LastProgressLine(const fs::path& progress) {
  // Walks the lines backwards: `end` is the exclusive end of the current line. For "a\nb\n\n" the
  // two empty lines are passed over and "b" is returned; text that is empty or holds only blank
  // lines gives an empty string.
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
    // `begin - 1` is the newline ending the previous line, so that newline is excluded from the
    // next line read.
    end = begin - 1;
  }
  return {};
}

// The line shown while the engine runs: a bar with the frequency reached
// when the progress file carries per-frequency lines, else the last stage.
std::string ProgressDisplay(const fs::path& progress, const fs::path& plot) {
  const std::string last = LastProgressLine(progress);
  // Only a line starting with "N :" carries a frequency count; any other line, a stage name for
  // example, is shown as it is.
  if (last.rfind("N :", 0) != 0) return last;
  const int reached = std::atoi(last.c_str() + 3);
  std::ifstream in(plot);
  int total = 0;
  in >> total;
  if (total <= 0 || reached <= 0) return last;
  const int width = 30;
  // For 45 of 120 frequencies: 45 * 30 / 120 = 11 '#' and 19 '.', "frequency 45/120"; min keeps
  // the bar full when `reached` exceeds `total`.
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
    // Only the first line starting with TITL counts; when it is the last line, the failed getline
    // leaves the title empty.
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
  bool published = false;
};

InterruptState& Interrupts() {
  // Allocated once (function-local statics initialise thread-safely) and never deleted, so no
  // exit-time destructor can destroy the mutex the watcher holds.
  static InterruptState* state = new InterruptState;
  return *state;
}

// Removes a run's private folder; the engine may still be writing into it
// (its call cannot be cancelled), so a few tries.
void RemoveStaging(const fs::path& staging) {
  // At most 50 tries, 10 ms apart, about half a second in all; an empty path does nothing, which
  // is how a cleared `staging` disables the watcher's removal.
  for (int attempt = 0; attempt < 50 && !staging.empty(); ++attempt) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    // Success is judged with lstat, so anything left under the name, a link included, means
    // another try.
    if (KindOf(staging) == EntryKind::kNone) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Waits for SIGINT or SIGTERM (blocked in every other thread) and ends the
// run: nothing of an unfinished run is published, the status is 128 + the
// signal number. Runs on its own thread, so it may use any function.
void WatchSignals(sigset_t signals) {
  int caught = 0;
  // sigwait returns non-zero only on error; it is retried until a signal arrives.
  while (sigwait(&signals, &caught) != 0) {
  }
  InterruptState& state = Interrupts();
  // When the main thread holds the mutex (setup, a failure cleanup or publication), the watcher
  // waits here until it is released, then sees either `published` or a cleared or recorded
  // `staging`.
  state.mutex.lock();  // held until the process ends: no publication after this
  std::string message = std::string("\ntrema: interrupted by ") + (caught == SIGINT ? "SIGINT" : "SIGTERM");
  if (state.published) {
    message += " after the results were published\n";
  } else {
    RemoveStaging(state.staging);
    message += ": the run was abandoned and no results were published\n";
  }
  // A direct write and _Exit: no stdio buffers are flushed and no exit handlers run. SIGINT (2)
  // gives 130 and SIGTERM (15) gives 143.
  const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
  static_cast<void>(written);
  std::_Exit(128 + caught);
}

// Prints a host-side failure and gives its status.
int HostFailure(const std::string& what) {
  std::fprintf(stderr, "trema: %s\n", what.c_str());
  return kExitHostFailure;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  // Comma-separated, for example "a, b"; an empty list gives an empty string.
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// A file in the run's private folder (empty when it is not there).
std::string StagedText(const fs::path& path) {
  std::string text;
  std::string error;
  // The message is discarded; a missing file, a link or a non-regular entry reads as empty, and
  // the callers judge empty content. The cap is 2^34 bytes.
  ReadRegularFile(path, std::uintmax_t{1} << 34, text, error);
  return text;
}

}  // namespace

int Main(int argc, char** argv) {
  Options options;
  // A status of 0 or more means help, version or an option error ended the run.
  if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;
  // A file-size limit must end in a failed write the host reports, not in
  // the signal that would kill it mid-write.
  std::signal(SIGXFSZ, SIG_IGN);

  RunSetup setup;
  std::error_code ec;
  setup.deck = fs::absolute(options.deck, ec);
  // The default run folder is derived from the deck path as given, then made absolute like every
  // other path, so later changes of the working directory do not move it.
  setup.runFolder = fs::absolute(options.out.empty() ? DefaultRunFolder(options.deck) : options.out, ec);
  if (!options.mass.empty()) setup.massFile = fs::absolute(options.mass, ec);
  setup.programVersion = kVersion;
  // The name on the title page comes from --prepared-by, then a non-empty $USER, then the password
  // entry of the real user; with none of them the RunSetup default stays.
  if (!options.preparedBy.empty()) {
    setup.preparedBy = options.preparedBy;
  } else if (const char* user = std::getenv("USER"); user != nullptr && user[0] != '\0') {
    setup.preparedBy = user;
  } else if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) {
    setup.preparedBy = entry->pw_name;
  }

  // Everything that can be checked is checked before anything is touched:
  // the deck, the mass component file, the library, the folders.
  std::string deckText;
  std::string massText = "0\n";  // no components to list: an empty component table
  std::string error;
  // Checking the size first refuses an oversized deck without reading it; when file_size fails (no
  // file), the read below reports the problem. The read checks the limit again, as the file may
  // grow meanwhile.
  if (std::uintmax_t size = fs::file_size(setup.deck, ec); !ec && size > kMaxDeckBytes) {
    return HostFailure("the deck " + setup.deck.string() + " holds " + std::to_string(size) +
                       " bytes: decks above 16 MB are refused");
  }
  // `true` follows a link: the user's own deck may be one. A dangling link fails the read, yet
  // KindOf sees the link, so it is reported as unusable rather than not found.
  if (!ReadRegularFile(setup.deck, kMaxDeckBytes, deckText, error, true)) {
    if (KindOf(setup.deck) == EntryKind::kNone) return HostFailure("deck not found: " + setup.deck.string());
    return HostFailure("the deck cannot be used: " + error);
  }
  if (!setup.massFile.empty() && !ReadRegularFile(setup.massFile, kMaxDeckBytes, massText, error, true)) {
    if (KindOf(setup.massFile) == EntryKind::kNone) {
      return HostFailure("mass component file not found: " + setup.massFile.string());
    }
    return HostFailure("the mass component file cannot be used: " + error);
  }

  EngineLibrary library;
  // The library is loaded before any folder is created, so a bad --lib leaves nothing behind.
  const fs::path libPath = options.lib.empty() ? DefaultLibraryPath() : fs::absolute(options.lib, ec);
  if (!library.Load(libPath)) return HostFailure(library.error());

  fs::create_directories(setup.runFolder, ec);
  // is_directory follows links, so a link to a directory is accepted as the run folder.
  if (ec || !fs::is_directory(setup.runFolder)) {
    return HostFailure("cannot create the run folder " + setup.runFolder.string() + (ec ? ": " + ec.message() : ""));
  }
  const fs::path csvDir = options.csv.empty() ? fs::path() : fs::absolute(options.csv, ec);
  bool csvInRunFolder = false;
  if (!csvDir.empty()) {
    fs::create_directories(csvDir, ec);
    if (ec || !fs::is_directory(csvDir)) {
      return HostFailure("cannot create the CSV folder " + csvDir.string() + (ec ? ": " + ec.message() : ""));
    }
    // Compared by identity once both exist; on an error `equivalent` gives false and the CSV
    // folder is treated as separate. Inside the run folder, the CSV names become part of the run's
    // outputs.
    csvInRunFolder = fs::equivalent(csvDir, setup.runFolder, ec);
    for (const std::string& name : CsvFileNames()) {
      const EntryKind kind = KindOf(csvDir / name);
      // Regular files and links under a CSV name are allowed, as they are later replaced by rename
      // without being followed; a directory or special entry cannot be.
      if (kind == EntryKind::kDirectory || kind == EntryKind::kSpecial) {
        return HostFailure((csvDir / name).string() + " is " + KindText(csvDir / name) +
                           ": trema writes its CSV file there; remove it or choose another --csv folder");
      }
    }
  }

  // The deck or mass file under an output's name: refused before even the
  // lock file is made (and again under the lock, which settles it).
  if (const FolderSurvey early = SurveyRunFolder(setup.runFolder, RunOutputNames(csvInRunFolder),
                                                 {setup.deck, setup.massFile});
      !early.inputClash.empty()) {
    return HostFailure(early.inputClash + ": a run would replace it; move or rename it, or choose another --out");
  }

  // One run per folder: the lock is held until the host exits.
  FolderLock lock;
  // `!options.noWait` asks Acquire to wait for another run; the lambda only prints the waiting
  // notice. `lock` lives to the end of Main, so the folder stays locked until the host returns.
  if (const std::string problem = lock.Acquire(setup.runFolder, !options.noWait, [&] {
        std::fprintf(stderr, "trema: another trema run is using %s; waiting for it to finish\n",
                     setup.runFolder.c_str());
      });
      !problem.empty()) {
    return HostFailure(problem);
  }

  // From here on SIGINT and SIGTERM go to the watcher only.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked in this thread before any later thread is created, so the watcher and the engine
  // worker inherit the mask and only the watcher's sigwait takes these signals.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(WatchSignals, signals).detach();
  InterruptState& interrupts = Interrupts();

  const std::vector<std::string> outputs = RunOutputNames(csvInRunFolder);
  fs::path staging;
  {
    // Setup holds the interrupt mutex, so a signal arriving now waits until `staging` is recorded
    // (or, after an early return, stays empty) and is then handled consistently.
    std::lock_guard<std::mutex> hold(interrupts.mutex);
    // Surveyed again under the folder lock: another run may have changed the folder since the
    // first survey.
    const FolderSurvey survey = SurveyRunFolder(setup.runFolder, outputs, {setup.deck, setup.massFile});
    if (!survey.inputClash.empty()) {
      return HostFailure(survey.inputClash + ": a run would replace it; move or rename it, or choose another --out");
    }
    if (!survey.special.empty()) {
      return HostFailure("in the run folder " + setup.runFolder.string() + ", " + Joined(survey.special) +
                         ": trema cannot write its files there; remove them or choose another --out");
    }
    if (!survey.foreign.empty() && !options.overwrite) {
      return HostFailure("the run folder " + setup.runFolder.string() +
                         " holds files trema did not write under the names of its outputs: " +
                         Joined(survey.foreign) + "; move them, choose another --out, or give --overwrite");
    }
    // The previous run's results go now, so that a run that fails or is
    // interrupted leaves none of them looking like its own.
    RemoveStaleStaging(setup.runFolder);
    // ReplaceFile flushes the manifest and renames it over any earlier one before the old outputs
    // are removed.
    if (std::string problem = ReplaceFile(setup.runFolder / kManifestFile, ManifestText(outputs)); !problem.empty()) {
      return HostFailure(problem);
    }
    std::vector<std::string> clean = survey.owned;
    // Entries the survey counts as owned are always removed; foreign ones only with --overwrite,
    // since without it the run has already stopped above.
    if (options.overwrite) clean.insert(clean.end(), survey.foreign.begin(), survey.foreign.end());
    if (std::string problem = RemoveEntries(setup.runFolder, clean); !problem.empty()) return HostFailure(problem);
    // A separate CSV folder is cleared of the CSV names here; inside the run folder they are among
    // the outputs already cleared.
    if (!csvDir.empty() && !csvInRunFolder) {
      if (std::string problem = RemoveEntries(csvDir, CsvFileNames()); !problem.empty()) {
        return HostFailure(problem);
      }
    }

    // The run happens in a private folder; its files are published when it
    // ended and was verified.
    std::string pattern = (setup.runFolder / (std::string(kStagingPrefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp rewrites the XXXXXX in place, hence the writable, NUL-terminated copy of the
    // pattern.
    if (mkdtemp(name.data()) == nullptr) {
      return HostFailure("cannot create a folder in " + setup.runFolder.string() + ": " + std::strerror(errno));
    }
    staging = name.data();
    // Recorded for the watcher, which removes this folder if a signal comes before publication.
    interrupts.staging = staging;
  }
  // Takes the mutex so the removal cannot race the watcher, and clears the recorded path so a
  // later signal does not try again.
  auto fail = [&](const std::string& what) {
    std::lock_guard<std::mutex> hold(interrupts.mutex);
    RemoveStaging(staging);
    interrupts.staging.clear();
    return HostFailure(what + "; no results were published");
  };

  const std::string namesText = NamesFileText(setup) + ResultsNamesRecord();
  for (const auto& [file, text] : {std::pair<const char*, const std::string*>{kNamesFile, &namesText},
                                   {kDeckCopy, &deckText},
                                   {kMassFile, &massText}}) {
    // The staging folder is new, so WriteNewFile's exclusive create always starts from nothing;
    // messages name the run-folder path the user will see.
    if (std::string problem = WriteNewFile(staging / file, *text, setup.runFolder / file); !problem.empty()) {
      return fail(problem);
    }
  }
  // The engine reads exactly what the host meant to write.
  if (std::string back; !ReadRegularFile(staging / kNamesFile, 1 << 16, back, error) || back != namesText) {
    return fail("the names file " + (setup.runFolder / kNamesFile).string() + " does not read back as written");
  }

  // The engine reads names.dat from the working directory.
  const fs::path previous = fs::current_path(ec);
  // The working directory belongs to the whole process; every path used while the engine runs is
  // absolute, so the progress polling is not affected.
  fs::current_path(staging, ec);
  if (ec) return fail("cannot enter the folder " + staging.string() + ": " + ec.message());

  // The engine runs on a worker thread while this one shows progress, so
  // that a long run never looks hung; without a terminal it just waits.
  std::promise<int32_t> called;
  std::future<int32_t> engineResult = called.get_future();
  const auto start = std::chrono::steady_clock::now();
  // The promise hands the engine's result to this thread, which can poll it with a timeout; the
  // worker captures `library` and `called` by reference, and both outlive its join.
  std::thread worker([&] { called.set_value(library.Call(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION)); });
  const bool showProgress = !options.quiet && isatty(STDERR_FILENO) != 0;
  std::string shown;
  if (showProgress) {
    // Polls every 250 ms and draws nothing in the first half second, so short runs print no
    // progress line.
    while (engineResult.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (seconds < 0.5) continue;
      std::string line = ProgressDisplay(staging / kProgressFile, staging / kPlotFile);
      if (line.size() > 64) line.resize(64);
      char buffer[128];
      // The line is cut to 64 characters and padded to 64, so after the carriage return a shorter
      // line fully covers a longer earlier one.
      std::snprintf(buffer, sizeof buffer, "\r  %6.1f s  %-64s", seconds, line.c_str());
      shown = buffer;
      std::fputs(buffer, stderr);
      std::fflush(stderr);
    }
  }
  const int32_t result = engineResult.get();
  worker.join();
  // Covers the last progress line with as many spaces, then returns to the line start for the
  // messages that follow.
  if (!shown.empty()) std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown.size()), "");
  // Errors are ignored here; when the earlier directory was unknown, the run folder is used.
  fs::current_path(previous.empty() ? setup.runFolder : previous, ec);

  if (result != TREMA_RESULT_RUN) return fail("the engine refused the call (result " + std::to_string(result) + ")");

  const std::string report = StagedText(staging / kReportFile);
  const std::string work = StagedText(staging / kWorkFile);
  // Missing staged files read as empty, and ClassifyRun decides from what is there.
  const RunOutcome outcome = ClassifyRun(report, StagedText(staging / kProgressFile));
  const PlotData plot = ParsePlotData(StagedText(staging / kPlotFile));
  if (outcome.outcome == Outcome::kIncomplete) {
    return fail("the engine did not complete the run (" + outcome.detail +
                "): its files could not all be written (disk full or folder not writable?)");
  }
  if (outcome.outcome == Outcome::kCompleted) {
    if (std::string missing = CheckCompletedFiles(report, plot); !missing.empty()) {
      return fail("the run's files are incomplete: " + missing + " (disk full or folder not writable?)");
    }
  }
  // These outcomes still publish the report and page; they only set status 1.
  const bool inputFailure = outcome.outcome == Outcome::kFatalInput || outcome.outcome == Outcome::kRefused ||
                            outcome.outcome == Outcome::kNoRun;

  // Results: summary, design results, HTML page, CSV files.
  const DeckFacts facts = ReadDeckFacts(work);
  // Only a completed run has results, and then the parsed staged results must be present too.
  const bool hasResults = outcome.outcome == Outcome::kCompleted;
  RunSummary summary = Summarise(plot, report, facts, options.operatingHz, options.limits);
  const StagedResults staged = ReadStagedResults(staging);
  if (hasResults && !staged.results) {
    return fail("the run's files are incomplete: " + staged.error + " (disk full or folder not writable?)");
  }
  DesignInput designInput;
  designInput.points = options.points;
  designInput.operatingHz = options.operatingHz;
  designInput.limits = options.limits;
  designInput.pileInteraction = PileInteractionOn(work);
  designInput.units = summary.units;
  const DesignResults design = DesignOf(staged, designInput);
  const std::string summaryText = hasResults ? SummaryText(summary) + DesignSummaryText(design) : std::string();

  bool limitAsked = false;
  // A limit is asked for when any degree of freedom carries a check or the design has limit
  // checks; it fails on any "FAIL" or a failure in the design.
  bool limitFailed = AnyLimitFailed(design);
  for (const DofSummary& dof : summary.dofs) {
    for (const std::string* check : {&dof.amplitudeCheck, &dof.velocityCheck}) {
      limitAsked = limitAsked || !check->empty();
      limitFailed = limitFailed || *check == "FAIL";
    }
  }
  limitAsked = limitAsked || !design.limitChecks.empty();
  // The status the run's results give (a failure to print them comes later).
  int status = kExitClean;
  // Precedence: an input failure first; then a limit asked for on a run that analysed nothing or
  // left a limit unevaluated, also status 1; then a failed limit; else clean. The status is fixed
  // before the results file is written, which records it.
  if (inputFailure) {
    status = kExitInputFailure;
  } else if (limitAsked && (!summary.analysed || AnyLimitNotEvaluated(design))) {
    // A limit asked for on a run that analysed nothing was not met.
    status = kExitInputFailure;
  } else if (limitFailed) {
    status = kExitLimitFailed;
  }

  Provenance provenance;
  provenance.engineVersion = staged.results ? staged.results->engineVersion : std::string();
  provenance.hostVersion = kVersion;
  // The digest is of the bytes read, the same bytes copied into the staging folder as the deck
  // copy.
  provenance.deckSha256 = Sha256Hex(deckText);
  provenance.options = options.given;
  provenance.soil = SoilFactorsOf(namesText);
  provenance.date = UtcNow();
  provenance.denseKernel = DenseKernelPath();
  if (std::string problem =
          WriteNewFile(staging / kResultsFile,
                       ResultsJson(staged.text, design, provenance, OutcomeText(outcome.outcome), status),
                       setup.runFolder / kResultsFile);
      !problem.empty()) {
    return fail(problem);
  }

  PageInput page;
  page.title = DeckTitle(work);
  // Without a TITL record the page is titled by the deck's file name.
  if (page.title.empty()) page.title = setup.deck.filename().string();
  page.outcome = OutcomeText(outcome.outcome);
  page.outcomeDetail = outcome.detail;
  page.reportText = report;
  page.plot = plot;
  page.summary = summary;
  page.summaryText = summaryText;
  if (hasResults) {
    page.designHtml = DesignTablesHtml(design);
    page.designChartsHtml = DesignChartsHtml(design);
  }
  const fs::path html = setup.runFolder / kHtmlFile;
  // The page is written for every outcome that gets this far, input failures included.
  if (std::string problem = WriteNewFile(staging / kHtmlFile, HtmlReport(page), html); !problem.empty()) {
    return fail(problem);
  }
  std::vector<std::pair<const char*, std::string>> csvFiles;
  // CSV files need results and a --csv folder; impedance needs plot constants, transmitted force
  // needs design results, and points also need at least one --point.
  if (hasResults && !csvDir.empty()) {
    if (!plot.constants.empty()) csvFiles.emplace_back(kImpedanceCsv, ImpedanceCsv(plot, summary.units));
    csvFiles.emplace_back(kResponseCsv, ResponseCsv(plot, summary.units));
    if (design.available) csvFiles.emplace_back(kTransmittedForceCsv, TransmittedForceCsv(design));
    if (design.available && !options.points.empty()) csvFiles.emplace_back(kPointsCsv, PointsCsv(design));
    // In the run folder they are staged and published with the outputs; elsewhere they stay in
    // memory until the run folder's files are published.
    if (csvInRunFolder) {
      for (const auto& [file, text] : csvFiles) {
        if (std::string problem = WriteNewFile(staging / file, text, csvDir / file); !problem.empty()) {
          return fail(problem);
        }
      }
    }
  }

  // Publication: every file of the run renamed into the run folder (an
  // entry there, a planted link too, is replaced, never followed).
  {
    // Held for the whole publication, so a signal cannot abandon the run halfway; the watcher
    // waits and then finds `published` set.
    std::lock_guard<std::mutex> hold(interrupts.mutex);
    for (const std::string& file : outputs) {
      // Outputs the run did not produce are skipped; their earlier files were already removed, so
      // none of them look like this run's.
      if (KindOf(staging / file) != EntryKind::kRegular) continue;
      // The staging folder lies inside the run folder, so rename never crosses file systems and
      // replaces any entry there without following it. On a failure the files renamed before it
      // stay in place.
      if (::rename((staging / file).c_str(), (setup.runFolder / file).c_str()) != 0) {
        const std::string why = std::strerror(errno);
        RemoveStaging(staging);
        interrupts.staging.clear();
        return HostFailure("cannot publish " + (setup.runFolder / file).string() + ": " + why);
      }
    }
    // Removes whatever the staging folder still holds, such as engine files that are not among the
    // outputs.
    RemoveStaging(staging);
    interrupts.staging.clear();
    if (!csvInRunFolder) {
      for (const auto& [file, text] : csvFiles) {
        // Written only after the run folder's files; a failure here gives status 2 with those
        // files already published.
        if (std::string problem = ReplaceFile(csvDir / file, text); !problem.empty()) return HostFailure(problem);
      }
    }
    interrupts.published = true;
  }

  // With --json stdout holds only the JSON; the outcome lines below then go to stderr.
  if (options.json) {
    std::fputs(AddDesignToSummaryJson(SummaryJson(summary, OutcomeText(outcome.outcome)), design).c_str(), stdout);
  }
  // --quiet silences these lines except after an input failure.
  if (!options.quiet || inputFailure) {
    std::FILE* out = inputFailure || options.json ? stderr : stdout;
    std::fprintf(out, "trema: %s\n", OutcomeText(outcome.outcome));
    if (!outcome.detail.empty()) std::fprintf(out, "  %s\n", outcome.detail.c_str());
    std::fprintf(out, "  report:    %s\n", (setup.runFolder / kReportFile).c_str());
    std::fprintf(out, "  html:      %s\n", html.c_str());
    std::fprintf(out, "  plot data: %s\n", (setup.runFolder / kPlotFile).c_str());
    std::fprintf(out, "  progress:  %s\n", (setup.runFolder / kProgressFile).c_str());
    std::fprintf(out, "  results:   %s\n", (setup.runFolder / kResultsFile).c_str());
    if (!csvFiles.empty()) std::fprintf(out, "  csv:       %s\n", csvDir.c_str());
    if (!summaryText.empty() && !options.json) std::fprintf(out, "\n%s", summaryText.c_str());
  }
  // A failed write to stdout (a closed pipe or full disk) turns the status into a host failure,
  // though the results are already published.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return HostFailure("cannot write to standard output: " + std::string(std::strerror(errno)));
  }

  return status;
}

}  // namespace trema::host
