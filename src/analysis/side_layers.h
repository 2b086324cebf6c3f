// Side layers of an embedded foundation: their reactions integrated over each
// layer, moved to the centre of gravity and added to the impedance.
#ifndef TREMA_ANALYSIS_SIDE_LAYERS_H_
#define TREMA_ANALYSIS_SIDE_LAYERS_H_

#include "model/analysis_model.h"

namespace trema {

// Once before the frequency loop: sets tables.sideLayersUsed.
void PrepareSideLayers(AnalysisModel& model);
// First pass, every frequency, when side layers are used: adds their impedance
// to k. Reads the model only (safe to call for several frequencies at once).
void AddSideLayerImpedance(const AnalysisModel& model, double omega, ImpedanceMatrix& k);

}  // namespace trema

#endif  // TREMA_ANALYSIS_SIDE_LAYERS_H_
