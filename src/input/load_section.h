// The LOAD section: harmonic, transient or random load.
#ifndef TREMA_INPUT_LOAD_SECTION_H_
#define TREMA_INPUT_LOAD_SECTION_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Reads the load type (HARM, TRAN or RAND) and, after CONS, its data; a wrong
// or missing word is reported and sets fatalInputError.
void ReadLoadSection(RunContext& context, AnalysisModel& model);

// The data of the load type set in `loadType`: a harmonic load reduced to six
// amplitudes about the centre of gravity, transient histories turned into
// load spectra (forward transform divided by the number of points), or random
// spectra assembled into one symmetric 6x6 matrix per frequency point. Any
// failure (a missing number, a code, location or count out of range, no
// harmonic kind) is reported and sets fatalInputError; the section then ends.
void ReadLoadData(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_LOAD_SECTION_H_
