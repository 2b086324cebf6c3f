// How a run ended, read from the report and the progress file.
#ifndef TREMA_HOST_RUN_OUTCOME_H_
#define TREMA_HOST_RUN_OUTCOME_H_

#include <string>
#include <string_view>

#include "engine_call/plot_data.h"

namespace trema::host {

enum class Outcome {
  kCompleted,       // the analysis ran to its end
  kFatalInput,      // the deck holds errors: no analysis
  kRefused,         // the analysis refused the data (e.g. gravity, frequencies)
  kStopped,         // STOP keyword before RUN
  kNoRun,           // the deck ended before RUN or STOP: nothing analysed
  kIncomplete,      // no completion line: the engine did not finish
  kChecked,         // a check run read and accepted the deck (no analysis asked for)
};

struct RunOutcome {
  Outcome outcome = Outcome::kIncomplete;
  std::string detail;  // the report line that decided it, trimmed
};

// Classifies a run from the texts of its report and progress file.
RunOutcome ClassifyRun(std::string_view report, std::string_view progress);

const char* OutcomeText(Outcome outcome);

// Evidence that the files of a completed analysis were written whole: the
// plot data reads without a fault and holds the response, and the report's
// last line is the response table's row of the last point (a report cut by
// a full disk ends earlier). Returns an empty string or what is missing.
std::string CheckCompletedFiles(std::string_view report, const PlotData& plot);

}  // namespace trema::host

#endif  // TREMA_HOST_RUN_OUTCOME_H_
