// Helpers of the analysis tests: a model whose report, progress and plot data
// channels write into a private temporary folder, SI unit labels and the
// numbers of a printed line (diagonal dynamic stiffness matrices come from
// support/model_builders.h).
#ifndef TREMA_TESTS_ANALYSIS_ANALYSIS_FIXTURE_H_
#define TREMA_TESTS_ANALYSIS_ANALYSIS_FIXTURE_H_

#include <array>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/analysis_model.h"
#include "support/model_builders.h"
#include "support/test_support.h"

namespace trema::testing {

inline void SetSiLabels(UnitSystem& u) {
  u.gravity = 9.81;
  u.gravitySet = 1;
  u.unitSystem = 2;
  u.lengthLabel = "m ";
  u.momentLabel = "kN-m ";
  u.forceLabel = "kN.";
  u.pressureLabel = "kPa";
  u.unitWeightLabel = "kN/m**3 ";
  u.accelerationLabel = "m/s**2 ";
  u.areaLabel = "m**2 ";
  u.velocityLabel = "m/s ";
  u.sectionInertiaLabel = "m**4 ";
  u.massLabel = "Mg  ";
  u.massInertiaLabel = "Mg-m**2   ";
  u.translationStiffnessLabel = "kN/m ";
  u.rotationStiffnessLabel = "kN-m/rad ";
  u.crossStiffnessLabel = "kN/rad";
  u.massEccentricityLabel = "Mg-m   ";
  u.translationDampingLabel = "kN-sec/rad-m ";
  u.crossDampingLabel = "kN-sec/rad**2";
  u.rotationDampingLabel = "kN-m-sec/rad**2 ";
}

// A model with SI labels and a run context whose report, progress and plot channels are open
// on files of a temporary folder.
class AnalysisFiles {
 public:
  AnalysisFiles() : model_(std::make_unique<AnalysisModel>()), context_(std::make_unique<RunContext>()) {
    context_->io.Open(kReportChannel, (dir_.path() / "report.out").string());
    context_->io.Open(kProgressChannel, (dir_.path() / "progress.txt").string());
    context_->io.Open(kPlotChannel, (dir_.path() / "plot.dat").string());
    SetSiLabels(model_->units);
  }
  ~AnalysisFiles() { context_->io.CloseAll(); }
  AnalysisFiles(const AnalysisFiles&) = delete;
  AnalysisFiles& operator=(const AnalysisFiles&) = delete;

  AnalysisModel& model() { return *model_; }
  RunContext& context() { return *context_; }
  std::string Report() const { return ReadFile(dir_.path() / "report.out"); }
  std::string Progress() const { return ReadFile(dir_.path() / "progress.txt"); }
  std::string Plot() const { return ReadFile(dir_.path() / "plot.dat"); }

 private:
  TempDir dir_;
  std::unique_ptr<AnalysisModel> model_;
  std::unique_ptr<RunContext> context_;
};

// The numbers of a printed line, read left to right (fields filled with
// asterisks are skipped).
inline std::vector<double> Numbers(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end != word.c_str() && *end == '\0') values.push_back(v);
  }
  return values;
}

// The lines of `text` that follow the first line containing `marker`, up to
// (excluding) the first empty line after at least one line was taken.
inline std::vector<std::string> BlockAfter(const std::string& text, const std::string& marker, int skip = 0) {
  std::vector<std::string> block;
  const std::vector<std::string> lines = Lines(text);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].find(marker) == std::string::npos) ++i;
  i += 1 + static_cast<std::size_t>(skip);
  for (; i < lines.size(); ++i) {
    if (lines[i].empty()) {
      if (!block.empty()) break;
      continue;
    }
    block.push_back(lines[i]);
  }
  return block;
}

}  // namespace trema::testing

#endif  // TREMA_TESTS_ANALYSIS_ANALYSIS_FIXTURE_H_
