// The one exported entry point of the engine library.
#include <exception>
#include <memory>

#include "engine/run_engine.h"
#include "trema/trema.h"

namespace {

// The process-wide state of the engine is the analysis model alone, and it
// lives as long as the loaded library: a second call re-reads the records its
// deck gives and starts with the data arrays the first one left behind. It is
// destroyed when the library is unloaded, so that unloading it frees its
// memory. Everything else belongs to one call (the RunContext made below).
trema::AnalysisModel& ProcessModel() {
  static trema::AnalysisModel model;
  return model;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t _ITREMA(int32_t key, int32_t revision) {
  if (key != TREMA_ENTRY_KEY) return TREMA_RESULT_BAD_KEY;
  if (revision != TREMA_ENTRY_REVISION) return TREMA_RESULT_BAD_REVISION;
  // Nothing may cross the C boundary: the outcome is in the report and the
  // progress file, never in an exception.
  try {
    // The run files, the step and the records of one run: closed and freed
    // when the call returns, also when a failure unwinds it.
    const auto context = std::make_unique<trema::RunContext>();
    trema::RunEngine(*context, ProcessModel());
  } catch (...) {
  }
  return TREMA_RESULT_RUN;
}
