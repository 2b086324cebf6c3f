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
  std::string text;
  if (!ReadRegularFile(path, std::uintmax_t{1} << 34, text, staged.error)) return;
  try {
    staged.document = nlohmann::ordered_json::parse(text.begin(), text.end());
  } catch (const nlohmann::ordered_json::exception& e) {
    staged.error = std::string("not a results file: ") + e.what();
    return;
  }
  staged.results = results::EngineResultsOf(staged.document, staged.error);
  // The pile forces, when the engine wrote them (a pile group's run).
  const std::filesystem::path forces = staging / kEnginePileForcesFile;
  if (staged.results && KindOf(forces) != EntryKind::kNone) {
    std::string forcesText;
    if (ReadRegularFile(forces, std::uintmax_t{1} << 36, forcesText, staged.pileForcesError)) {
      staged.pileForces = results::ParsePileForces(forcesText, staged.pileForcesError);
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
