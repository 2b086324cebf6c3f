#include "host_app.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_library.h"
#include "run_folder.h"
#include "run_outcome.h"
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
    "and tells you where the report, the plot data and the progress file are.\n"
    "\n"
    "Options:\n"
    "  --out DIR            run folder (default: <deck name>_run beside the deck)\n"
    "  --prepared-by NAME   name printed on the title page (default: $USER)\n"
    "  --mass FILE          mass component file listed in the report\n"
    "  --lib PATH           engine library (default: libTREMA2026-COMP.so beside trema)\n"
    "  --quiet              print only errors\n"
    "  --version            print the host version\n"
    "  -h, --help           print this help\n"
    "\n"
    "Exit status: 0 when the analysis completed (or the deck stopped with STOP),\n"
    "1 for a fatal input error or an analysis that refused the data, 2 for a\n"
    "host-side failure (deck missing, library not loadable, bad options).\n";

struct Options {
  fs::path deck;
  fs::path out;
  fs::path mass;
  fs::path lib;
  std::string preparedBy;
  bool quiet = false;
};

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
    } else if (arg == "--out" || arg == "--prepared-by" || arg == "--mass" || arg == "--lib") {
      const std::string* v = value(arg.c_str());
      if (v == nullptr) return 2;
      if (arg == "--out") options.out = *v;
      if (arg == "--prepared-by") options.preparedBy = *v;
      if (arg == "--mass") options.mass = *v;
      if (arg == "--lib") options.lib = *v;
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
  } else if (const char* user = std::getenv("USER"); user != nullptr) {
    setup.preparedBy = user;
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
    std::string line = LastProgressLine(kProgressFile);
    if (line.size() > 60) line.resize(60);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "\r  %6.1f s  %-60s", seconds, line.c_str());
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

  const RunOutcome outcome =
      ClassifyRun(ReadText(setup.runFolder / kReportFile), ReadText(setup.runFolder / kProgressFile));
  const bool failed = outcome.outcome == Outcome::kFatalInput || outcome.outcome == Outcome::kRefused ||
                      outcome.outcome == Outcome::kIncomplete;
  if (!options.quiet || failed) {
    std::FILE* out = failed ? stderr : stdout;
    std::fprintf(out, "trema: %s\n", OutcomeText(outcome.outcome));
    if (!outcome.detail.empty()) std::fprintf(out, "  %s\n", outcome.detail.c_str());
    std::fprintf(out, "  report:    %s\n", (setup.runFolder / kReportFile).c_str());
    std::fprintf(out, "  plot data: %s\n", (setup.runFolder / kPlotFile).c_str());
    std::fprintf(out, "  progress:  %s\n", (setup.runFolder / kProgressFile).c_str());
  }
  return failed ? 1 : 0;
}

}  // namespace trema::host
