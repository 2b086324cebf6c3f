// The run sequence of one call of the engine and its run files.
#ifndef TREMA_ENGINE_RUN_ENGINE_H_
#define TREMA_ENGINE_RUN_ENGINE_H_

#include "model/analysis_model.h"

namespace trema {

// One complete run in the current working directory: open the run files named
// by names.dat, preprocess the deck, read it, analyse, write the outcome and
// the completion line, close the files.
void RunEngine(AnalysisModel& model);
// Resets the flags of the model that every run starts from (data arrays stay).
void SetRunDefaults(AnalysisModel& model);
// After the input: requires foundation type, geometry, load and gravity.
void CheckInputComplete(AnalysisModel& model);
// Reads names.dat and opens channels 4, 16, 6, 9, 19, 7 and 8.
void OpenRunFiles(AnalysisModel& model);
// Closes channels 7, 8, 4, 16, 6, 9 and 19; every file stays on disk.
void CloseRunFiles(AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_ENGINE_RUN_ENGINE_H_
