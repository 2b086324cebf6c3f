#include "app/results_publish.h"

#include "files/run_folder.h"
#include "files/safe_files.h"

namespace trema::host {

std::string ResultsNamesRecord() {
  return std::string("results=") + kEngineResultsFile + "\npileForces=" + kEnginePileForcesFile + "\n";
}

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
  // The pile forces, when the engine wrote them (a pile group's run).
  const std::filesystem::path forces = staging / kEnginePileForcesFile;
  if (staged.results && KindOf(forces) != EntryKind::kNone) {
    std::string text;
    if (ReadRegularFile(forces, std::uintmax_t{1} << 36, text, staged.pileForcesError)) {
      staged.pileForces = results::ParsePileForces(text, staged.pileForcesError);
    }
  }
}

DesignResults DesignOf(const StagedResults& staged, const DesignInput& input) {
  if (!staged.results) {
    DesignResults none;
    none.units = input.units;
    none.operatingHz = input.operatingHz;
    return none;
  }
  DesignResults design = DeriveDesign(*staged.results, input);
  if (staged.pileForces) design.pileForces = results::DerivePileForces(*staged.results, *staged.pileForces, input.operatingHz);
  return design;
}

}  // namespace trema::host
