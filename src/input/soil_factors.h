// Factors on the soil data of a run (names-file records soilModulusFactor=F
// and soilDampingFactor=F): every soil shear modulus is multiplied by the
// modulus factor, i.e. every shear wave velocity by its square root, and
// every soil material damping by the damping factor. They are applied to the
// values right after they are read, so that the data echo shows what the
// analysis uses. Ratios relative to a layer (weakened-zone modulus ratios,
// the in/out ratios of a soil column) follow their layer by themselves and
// are left as read. Factors of exactly 1 leave every value untouched.
#ifndef TREMA_INPUT_SOIL_FACTORS_H_
#define TREMA_INPUT_SOIL_FACTORS_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// True when either factor of the run differs from 1.
bool SoilFactorsApplied(const RunExtensions& extensions);

// Scales one soil's shear wave velocity and material damping.
void ApplySoilFactors(const RunExtensions& extensions, double& velocity, double& damping);

// Scales one material damping (a weakened zone read on its own).
void ApplySoilDampingFactor(const RunExtensions& extensions, double& damping);

// Scales layers 1..n of the layer tables: velocity, damping and the damping
// of the layer's weakened zone.
void ApplySoilFactorsToLayers(const RunExtensions& extensions, SoilProfile& soil, int n);

// Scales side layers 1..n: velocity, damping and the damping of the side
// layer's weakened zone.
void ApplySoilFactorsToSideLayers(const RunExtensions& extensions, SoilProfile& soil, int n);

// When a factor differs from 1, writes one report line stating both factors.
void WriteSoilFactorsLine(RunContext& context, const AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_SOIL_FACTORS_H_
