// The keyword dispatcher: reads the deck keyword by keyword, sets the run
// options and the title, and hands each section keyword to its section.
#ifndef TREMA_INPUT_DECK_DISPATCHER_H_
#define TREMA_INPUT_DECK_DISPATCHER_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Reads keywords until RUN, STOP or the end of the work file; STOP and the
// end of the work file set `stopRequested` to 1. `status` receives the
// status of each keyword read (0 once the work file has ended).
void ReadInputDeck(RunContext& context, AnalysisModel& model, int& status, int& stopRequested);

// The TITL action: reads the next work-file record into the title, writes the
// title page and the DATA ECHO header when echoing, and tells the progress
// file that the input is being read. status 1, or -1 at the end of the file.
void ReadTitle(RunContext& context, AnalysisModel& model, int& status);

}  // namespace trema

#endif  // TREMA_INPUT_DECK_DISPATCHER_H_
