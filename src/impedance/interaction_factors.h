// Static pile-to-pile interaction factors of every pair of piles.
#ifndef TREMA_IMPEDANCE_INTERACTION_FACTORS_H_
#define TREMA_IMPEDANCE_INTERACTION_FACTORS_H_

#include "model/analysis_model.h"

namespace trema {

// Fills model.tables.pairFactors for the pileCountInt piles (once per analysis).
void StaticInteractionFactors(AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_IMPEDANCE_INTERACTION_FACTORS_H_
