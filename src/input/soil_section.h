// The SOIL section: layers, weakened zone, soil below, side layers.
#ifndef TREMA_INPUT_SOIL_SECTION_H_
#define TREMA_INPUT_SOIL_SECTION_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

void ReadSoilSection(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_SOIL_SECTION_H_
