#include "host_app.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "csv_export.h"
#include "engine_library.h"
#include "html_report.h"
#include "plot_data.h"
#include "run_folder.h"
#include "run_outcome.h"
#include "run_summary.h"
#include "trema/trema.h"

namespace trema::host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kVersion = "2026.1";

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
    "results summary.\n"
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
    "  --csv DIR            write impedance.csv and response.csv into DIR\n"
    "  --version            print the host version\n"
    "  -h, --help           print this help\n"
    "\n"
    "Exit status: 0 when the analysis completed (or the deck stopped with STOP),\n"
    "1 for a fatal input error or an analysis that refused the data, 2 for a\n"
    "host-side failure (deck missing, library not loadable, bad options), 3 when\n"
    "the analysis completed but a --limit-amplitude or --limit-velocity check failed.\n";

struct Options {
  fs::path deck;
  fs::path out;
  fs::path mass;
  fs::path lib;
  fs::path csv;
  std::string preparedBy;
  bool quiet = false;
  bool json = false;
  std::optional<double> operatingHz;
  Limits limits;
};

// A positive finite number, or nothing.
std::optional<double> PositiveNumber(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !(v > 0.0) || v > 1e300) return std::nullopt;
  return v;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Parses the command line; returns -1 to go on, else the exit status.
int ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "trema: %s needs a value\n", name);
        return nullptr;
      }
      return &args[++i];
    };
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
    } else if (arg == "--out" || arg == "--prepared-by" || arg == "--mass" || arg == "--lib" || arg == "--csv" ||
               arg == "--operating-speed" || arg == "--limit-amplitude" || arg == "--limit-velocity") {
      const std::string* v = value(arg.c_str());
      if (v == nullptr) return 2;
      if (arg == "--out") options.out = *v;
      if (arg == "--prepared-by") options.preparedBy = *v;
      if (arg == "--mass") options.mass = *v;
      if (arg == "--lib") options.lib = *v;
      if (arg == "--csv") options.csv = *v;
      if (arg == "--operating-speed") {
        options.operatingHz = ParseOperatingSpeed(*v);
        if (!options.operatingHz) {
          std::fprintf(stderr, "trema: --operating-speed needs a positive value with its unit, e.g. 1500rpm or 25hz\n");
          return 2;
        }
      }
      if (arg == "--limit-amplitude" || arg == "--limit-velocity") {
        const std::optional<double> limit = PositiveNumber(*v);
        if (!limit) {
          std::fprintf(stderr, "trema: %s needs a positive number\n", arg.c_str());
          return 2;
        }
        (arg == "--limit-amplitude" ? options.limits.amplitude : options.limits.velocity) = limit;
      }
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      std::fprintf(stderr, "trema: unknown option %s (see trema --help)\n", arg.c_str());
      return 2;
    } else if (options.deck.empty()) {
      options.deck = arg;
    } else {
      std::fprintf(stderr, "trema: only one deck per run (got %s and %s)\n", options.deck.c_str(), arg.c_str());
      return 2;
    }
  }
  if (options.deck.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return -1;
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

}  // namespace

int Main(int argc, char** argv) {
  Options options;
  if (const int status = ParseOptions(argc, argv, options); status >= 0) return status;

  RunSetup setup;
  std::error_code ec;
  setup.deck = fs::absolute(options.deck, ec);
  setup.runFolder = fs::absolute(options.out.empty() ? DefaultRunFolder(options.deck) : options.out, ec);
  if (!options.mass.empty()) setup.massFile = fs::absolute(options.mass, ec);
  setup.programVersion = kVersion;
  if (!options.preparedBy.empty()) {
    setup.preparedBy = options.preparedBy;
  } else if (const char* user = std::getenv("USER"); user != nullptr && user[0] != '\0') {
    setup.preparedBy = user;
  } else if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr) {
    setup.preparedBy = entry->pw_name;
  }

  if (const std::string problem = PrepareRunFolder(setup); !problem.empty()) {
    std::fprintf(stderr, "trema: %s\n", problem.c_str());
    return 2;
  }

  EngineLibrary library;
  const fs::path libPath = options.lib.empty() ? DefaultLibraryPath() : fs::absolute(options.lib, ec);
  if (!library.Load(libPath)) {
    std::fprintf(stderr, "trema: %s\n", library.error().c_str());
    return 2;
  }

  // The engine reads names.dat from the working directory.
  const fs::path previous = fs::current_path();
  fs::current_path(setup.runFolder, ec);
  if (ec) {
    std::fprintf(stderr, "trema: cannot enter the run folder %s: %s\n", setup.runFolder.c_str(),
                 ec.message().c_str());
    return 2;
  }

  // The engine runs on a worker thread while this one shows progress, so
  // that a long run never looks hung.
  std::atomic<bool> done{false};
  int32_t result = 0;
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    result = library.Call(TREMA_ENTRY_KEY, TREMA_ENTRY_REVISION);
    done = true;
  });
  const bool showProgress = !options.quiet && isatty(STDERR_FILENO) != 0;
  std::string shown;
  while (!done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!showProgress) continue;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < 0.5) continue;
    std::string line = ProgressDisplay(kProgressFile, kPlotFile);
    if (line.size() > 64) line.resize(64);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "\r  %6.1f s  %-64s", seconds, line.c_str());
    shown = buffer;
    std::fputs(buffer, stderr);
    std::fflush(stderr);
  }
  worker.join();
  if (!shown.empty()) std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown.size()), "");
  fs::current_path(previous, ec);

  if (result != TREMA_RESULT_RUN) {
    std::fprintf(stderr, "trema: the engine refused the call (result %d)\n", result);
    return 2;
  }

  const std::string report = ReadText(setup.runFolder / kReportFile);
  const std::string work = ReadText(setup.runFolder / kWorkFile);
  const RunOutcome outcome = ClassifyRun(report, ReadText(setup.runFolder / kProgressFile));
  const bool failed = outcome.outcome == Outcome::kFatalInput || outcome.outcome == Outcome::kRefused ||
                      outcome.outcome == Outcome::kIncomplete;

  // Results: summary, HTML page, CSV files.
  const DeckFacts facts = ReadDeckFacts(work);
  const PlotData plot = ParsePlotData(ReadText(setup.runFolder / kPlotFile));
  const bool hasResults = outcome.outcome == Outcome::kCompleted && !plot.response.empty();
  RunSummary summary = Summarise(plot, report, facts, options.operatingHz, options.limits);
  const std::string summaryText = hasResults ? SummaryText(summary) : std::string();

  PageInput page;
  page.title = DeckTitle(work);
  if (page.title.empty()) page.title = setup.deck.filename().string();
  page.outcome = OutcomeText(outcome.outcome);
  page.outcomeDetail = outcome.detail;
  page.reportText = report;
  page.plot = plot;
  page.summary = summary;
  page.summaryText = summaryText;
  const fs::path html = setup.runFolder / "report.html";
  {
    std::ofstream out(html, std::ios::binary | std::ios::trunc);
    out << HtmlReport(page);
  }
  std::string csvProblem;
  if (!options.csv.empty() && hasResults) csvProblem = WriteCsvFiles(fs::absolute(options.csv, ec), plot, summary.units);

  if (options.json) {
    std::fputs(SummaryJson(summary, OutcomeText(outcome.outcome)).c_str(), stdout);
  }
  if (!options.quiet || failed) {
    std::FILE* out = failed || options.json ? stderr : stdout;
    std::fprintf(out, "trema: %s\n", OutcomeText(outcome.outcome));
    if (!outcome.detail.empty()) std::fprintf(out, "  %s\n", outcome.detail.c_str());
    std::fprintf(out, "  report:    %s\n", (setup.runFolder / kReportFile).c_str());
    std::fprintf(out, "  html:      %s\n", html.c_str());
    std::fprintf(out, "  plot data: %s\n", (setup.runFolder / kPlotFile).c_str());
    std::fprintf(out, "  progress:  %s\n", (setup.runFolder / kProgressFile).c_str());
    if (!options.csv.empty() && hasResults && csvProblem.empty()) {
      std::fprintf(out, "  csv:       %s\n", fs::absolute(options.csv, ec).c_str());
    }
    if (!summaryText.empty() && !options.json) std::fprintf(out, "\n%s", summaryText.c_str());
  }
  if (!csvProblem.empty()) {
    std::fprintf(stderr, "trema: %s\n", csvProblem.c_str());
    return 2;
  }
  if (failed) return 1;
  for (const DofSummary& dof : summary.dofs) {
    if (hasResults && (dof.amplitudeCheck == "FAIL" || dof.velocityCheck == "FAIL")) return 3;
  }
  return 0;
}

}  // namespace trema::host
