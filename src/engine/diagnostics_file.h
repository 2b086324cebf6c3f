// The input diagnostics file of a run: JSON Lines, one object per input
// message (docs/diagnostics-format.md).
#ifndef TREMA_ENGINE_DIAGNOSTICS_FILE_H_
#define TREMA_ENGINE_DIAGNOSTICS_FILE_H_

#include <string>

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Writes `content` to `path` as a fresh regular file: a stale regular file or
// link under the name is removed first (a link is never followed), the file is
// created exclusively, and every write and the close are checked. Refuses a
// directory, FIFO or device under the name. False with `error` set on failure.
bool WriteFreshFile(const std::string& path, const std::string& content, std::string& error);

// True when `path` names the same existing file as one of the run's files
// (the deck, names.dat, the report ...): writing there would destroy it.
bool IsARunFile(const AnalysisModel& model, const std::string& path);

// When names.dat named a model file (model=FILE), writes the engineering echo
// of the accepted input to it: a new file beside FILE renamed over it once
// complete (a link named FILE is replaced, not followed). A failure, or a
// name that is one of the run's other files, is told on the console and in
// the report when it is open, and that file is left as it is.
void WriteModelFile(RunContext& context, const AnalysisModel& model);

// When names.dat named a diagnostics file, writes the run's diagnostics to
// it; a failure, or a name that is one of the run's other files (the deck,
// names.dat, the report ...), is told on the console and in the report when
// it is open, and that file is left as it is.
void WriteDiagnosticsFile(RunContext& context, const AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_ENGINE_DIAGNOSTICS_FILE_H_
