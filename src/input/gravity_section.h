// The GRAV section: the gravitational constant and the unit labels.
#ifndef TREMA_INPUT_GRAVITY_SECTION_H_
#define TREMA_INPUT_GRAVITY_SECTION_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

void ReadGravity(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_GRAVITY_SECTION_H_
