// A whole run of the engine in a temporary folder with the names-file
// record results=results.json, and its files.
#ifndef TREMA_TESTS_HOST_RESULTS_ENGINE_RUN_H_
#define TREMA_TESTS_HOST_RESULTS_ENGINE_RUN_H_

#include <memory>
#include <string>
#include <string_view>

#include "engine/run_engine.h"
#include "engine_call/engine_results.h"
#include "support/test_support.h"

namespace trema::testing {

// Holds the report, plot and results texts of one run, along with the parsed results.
struct ResultsRun {
  std::string report;
  std::string plot;
  std::string resultsText;
  results::EngineResults results;
};

// Runs the engine inside a fresh temporary folder that is also the working directory for the whole
// call. The standard names file gets the results record appended.
inline ResultsRun RunWithResults(std::string_view deck) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  WriteFile("names.dat", StandardNamesFile() + "results=results.json\n");
  WriteFile("deck.dat", deck);
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  RunEngine(context, *model);
  ResultsRun run;
  run.report = ReadFile("report.out");
  run.plot = ReadFile("plot.dat");
  run.resultsText = ReadFile("results.json");
  std::string error;
  auto parsed = results::ParseEngineResults(run.resultsText, error);
  // If parsing fails, results stays default-constructed and the failure is recorded with the
  // parser's error, but the run is still returned.
  if (parsed) run.results = std::move(*parsed);
  EXPECT_TRUE(parsed.has_value()) << error;
  return run;
}

}  // namespace trema::testing

#endif  // TREMA_TESTS_HOST_RESULTS_ENGINE_RUN_H_
