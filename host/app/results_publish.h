// The host's side of the engine's results file: the names-file record that
// asks for it, reading it back from the run's private folder, and the design
// results derived from it for the run's outputs.
#ifndef TREMA_HOST_RESULTS_PUBLISH_H_
#define TREMA_HOST_RESULTS_PUBLISH_H_

#include <filesystem>
#include <optional>
#include <string>

#include "design/design_results.h"

namespace trema::host {

// The names-file record that makes the engine write its raw results into
// the run's private folder (appended after the 14 records).
std::string ResultsNamesRecord();

struct StagedResults {
  // The file as the engine wrote it, parsed (discarded when it is absent or
  // not JSON): the first members of results.json.
  nlohmann::ordered_json document = nlohmann::ordered_json::value_t::discarded;
  std::optional<results::EngineResults> results;
  std::string error;  // why it could not be read
};

// Reads the engine's raw results file from the private folder `staging`
// into `staged`.
void ReadStagedResults(const std::filesystem::path& staging, StagedResults& staged);

// The design results of a run: derived when the engine's results were
// read, else empty (not available).
DesignResults DesignOf(const StagedResults& staged, const DesignInput& input);

}  // namespace trema::host

#endif  // TREMA_HOST_RESULTS_PUBLISH_H_
