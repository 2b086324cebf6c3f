// The side layers of an embedded pile cap (EMBE in the SOIL section), with
// the side-cap weakened zone when SIDE came first.
#ifndef TREMA_INPUT_SIDE_LAYERS_SECTION_H_
#define TREMA_INPUT_SIDE_LAYERS_SECTION_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Reads the number of side layers and, per layer, its thickness, Vs, unit
// weight, Poisson's ratio and damping, and with `sideCapOn` the weakened zone
// (modulus ratio, Poisson's ratio, damping, thickness as a ratio to
// `equivalentRadius`, stored as a length). Echoes them when echoing is on.
// A missing number drops the embedment and side-cap for the run (reported,
// not fatal). A count outside 0..30 is refused: the embedment is dropped and
// fatalInputError is set, since an analysis without the layers given would
// be wrong.
void ReadSideLayers(RunContext& context, AnalysisModel& model);

// The echo row values of side layers 1..n: number, thickness, Vs, unit
// weight, Poisson's ratio, damping.
FieldValues SideLayerRows(const SoilProfile& soil, int n);

}  // namespace trema

#endif  // TREMA_INPUT_SIDE_LAYERS_SECTION_H_
