// The FOUNDATION section: type, geometry, masses, layers, piles, constants,
// elements, tip condition, batter and interaction.
#ifndef TREMA_INPUT_FOUNDATION_SECTION_H_
#define TREMA_INPUT_FOUNDATION_SECTION_H_

#include "model/analysis_model.h"

namespace trema {

void ReadFoundationSection(AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_FOUNDATION_SECTION_H_
