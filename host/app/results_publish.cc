/*
 * Builds the names-file record that asks the engine for its results file, reads that file back
 * from the staging folder, parses it as ordered JSON and converts it to engine results. DesignOf
 * then derives design results from those, or returns an empty set carrying only the input's units
 * and operating frequency.
 */
#include "app/results_publish.h"

#include "files/run_folder.h"
#include "files/safe_files.h"

namespace trema::host {

std::string ResultsNamesRecord() { return std::string("results=") + kEngineResultsFile + "\n"; }

void ReadStagedResults(const std::filesystem::path& staging, StagedResults& staged) {
  // Resetting first keeps a document, results or error from an earlier call from surviving an
  // early return.
  staged = StagedResults();
  const std::filesystem::path path = staging / kEngineResultsFile;
  if (KindOf(path) == EntryKind::kNone) {
    staged.error = "the engine wrote no results file";
    return;
  }
  // Every frequency holds a complex 6x6 matrix or two: a generous bound.
  std::string text;
  // The size bound is 2^34 bytes, 16 GiB.
  if (!ReadRegularFile(path, std::uintmax_t{1} << 34, text, staged.error)) return;
  try {
    staged.document = nlohmann::ordered_json::parse(text.begin(), text.end());
  } catch (const nlohmann::ordered_json::exception& e) {
    staged.error = std::string("not a results file: ") + e.what();
    return;
  }
  // EngineResultsOf may leave results empty and put its reason in error.
  staged.results = results::EngineResultsOf(staged.document, staged.error);
}

DesignResults DesignOf(const StagedResults& staged, const DesignInput& input) {
  if (!staged.results) {
    DesignResults none;
    none.units = input.units;
    none.operatingHz = input.operatingHz;
    return none;
  }
  return DeriveDesign(*staged.results, input);
}

}  // namespace trema::host
