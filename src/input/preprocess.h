// Deck preprocessing: rewrites the free-format deck into the work file, one
// input item (a number or a word) at the start of each record.
#ifndef TREMA_INPUT_PREPROCESS_H_
#define TREMA_INPUT_PREPROCESS_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Pass A copies the deck (model.run.inputChannel) to the scratch file without
// comments, with repeat groups expanded, split at , * = and code letters;
// pass B copies the scratch file to the work file with the numbers split at
// blanks and given a form that a 20-column numeric field reads. Leaves the
// work file rewound, the scratch file holding one blank record, and
// inputChannel set to workChannel.
void PreprocessDeck(RunContext& context, AnalysisModel& model);

namespace detail {

// Longest expanded deck line, in characters.
inline constexpr int kExpandedLineLength = 500;

// Pass A on its own: deck lines from `inputChannel` to `scratchChannel`.
void PreprocessPassA(RunContext& context, const AnalysisModel& model);
// Pass B on its own: scratch records to `workChannel`.
void PreprocessPassB(RunContext& context, const AnalysisModel& model);

}  // namespace detail

}  // namespace trema

#endif  // TREMA_INPUT_PREPROCESS_H_
