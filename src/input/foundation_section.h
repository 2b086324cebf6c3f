// The FOUNDATION section: type, geometry, masses, layers, piles, constants,
// elements, tip condition, batter and interaction.
#ifndef TREMA_INPUT_FOUNDATION_SECTION_H_
#define TREMA_INPUT_FOUNDATION_SECTION_H_

#include "model/analysis_model.h"
#include "report/run_context.h"

namespace trema {

void ReadFoundationSection(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_FOUNDATION_SECTION_H_
