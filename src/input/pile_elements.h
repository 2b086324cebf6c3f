// Pile segment sections (ELEM) and battered piles (BATT).
#ifndef TREMA_INPUT_PILE_ELEMENTS_H_
#define TREMA_INPUT_PILE_ELEMENTS_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Reads the section of the pile segment in each soil layer: per layer its
// number (not used), thickness, radii in x and y, area, second moments about
// x and y and torsion constant; for a parabolic soil the six section values
// of segment 1 only. Requires layerCount and soilMediaKind. At most 30
// segments are stored whatever layerCount holds. A number that cannot be read
// stops the reading and makes the run fatal; the echo follows in any case.
void ReadPileElements(RunContext& context, AnalysisModel& model);

// Reads, for each pile, its number (not used), the plane of its batter (XZ or
// YZ) and its angle from the vertical, and stores its direction angles.
// Requires pileCount; at most 500 piles are read. One pile at angle 0, or a
// plane other than XZ and YZ, sets batteredOn back to 0 with a message.
void ReadBatteredPiles(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_PILE_ELEMENTS_H_
