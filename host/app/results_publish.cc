#include "app/results_publish.h"

#include "files/run_folder.h"
#include "files/safe_files.h"

namespace trema::host {

std::string ResultsNamesRecord() { return std::string("results=") + kEngineResultsFile + "\n"; }

void ReadStagedResults(const std::filesystem::path& staging, StagedResults& staged) {
  staged = StagedResults();
  const std::filesystem::path path = staging / kEngineResultsFile;
  if (KindOf(path) == EntryKind::kNone) {
    staged.error = "the engine wrote no results file";
    return;
  }
  // Every frequency holds a complex 6x6 matrix or two: a generous bound.
  if (!ReadRegularFile(path, std::uintmax_t{1} << 34, staged.text, staged.error)) return;
  auto tree = std::make_unique<results::JsonTree>();
  if (tree->Parse(staged.text)) {
    staged.results = results::ReadPlainResults(*tree);
    staged.tree = std::move(tree);
  }
  if (!staged.results) {
    std::string error;
    staged.results = results::ParseEngineResultsThroughDocument(staged.text, error);
    if (!staged.results) staged.error = error;
  }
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
