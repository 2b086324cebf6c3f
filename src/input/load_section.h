// The LOAD section: harmonic, transient or random load.
#ifndef TREMA_INPUT_LOAD_SECTION_H_
#define TREMA_INPUT_LOAD_SECTION_H_

#include "model/analysis_model.h"

namespace trema {

void ReadLoadSection(AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_LOAD_SECTION_H_
