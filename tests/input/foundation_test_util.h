// Report-line helpers and a run with a model of its own, shared by the tests
// of the foundation, mass and gravity input.
#ifndef TREMA_TESTS_INPUT_FOUNDATION_TEST_UTIL_H_
#define TREMA_TESTS_INPUT_FOUNDATION_TEST_UTIL_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/analysis_model.h"
#include "support/test_support.h"

namespace trema::testing {

inline std::string RightTrimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Index of the first report line, from `from` on, that equals `line` once its
// trailing blanks are removed; -1 when there is none.
inline int FindLine(const std::string& report, std::string_view line, int from = 0) {
  const std::vector<std::string> lines = Lines(report);
  for (int i = from; i < static_cast<int>(lines.size()); ++i) {
    if (RightTrimmed(lines[static_cast<std::size_t>(i)]) == line) return i;
  }
  return -1;
}

inline bool HasTrimmedLine(const std::string& report, std::string_view line) { return FindLine(report, line) >= 0; }

inline int CountLines(const std::string& report, std::string_view line) {
  int n = 0;
  for (const std::string& l : Lines(report)) n += RightTrimmed(l) == line ? 1 : 0;
  return n;
}

// True when `expected` stand in the report as consecutive lines (compared
// without trailing blanks).
inline bool HasBlock(const std::string& report, const std::vector<std::string>& expected) {
  const std::vector<std::string> lines = Lines(report);
  for (std::size_t i = 0; i + expected.size() <= lines.size(); ++i) {
    bool all = true;
    for (std::size_t j = 0; j < expected.size() && all; ++j) all = RightTrimmed(lines[i + j]) == expected[j];
    if (all) return true;
  }
  return false;
}

// One run of a deck with a model of its own, kept for inspection.
struct ModelRun {
  TempDir dir;
  std::unique_ptr<AnalysisModel> model = std::make_unique<AnalysisModel>();
  RunContext context;
  std::string report;

  const std::string& Deck(std::string_view deck, std::string_view massFile = {}) {
    report = RunDeckIn(context, dir.path(), *model, deck, massFile).report;
    return report;
  }
};

inline constexpr std::string_view kWillNotExecute = " PROGRAM WILL NOT EXECUTE";
inline constexpr std::string_view kFatalEnd = "*** FATAL ERROR IN INPUT DATA ***";
inline constexpr std::string_view kStopEnd = " *** RUN TERMINATED BY 'STOP' KEYWORD ***";

}  // namespace trema::testing

#endif  // TREMA_TESTS_INPUT_FOUNDATION_TEST_UTIL_H_
