// The two data subsections of the SOIL section: the soil constants of the
// foundation type at hand, and the soil below the piles, the half-space or the
// multilayer system (BELO).
#ifndef TREMA_INPUT_SOIL_CONSTANTS_H_
#define TREMA_INPUT_SOIL_CONSTANTS_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Reads and echoes the soil constants after CONS, by foundation type: stratum
// constants, a parabolic profile generated over the pile length, pile layers,
// the side layers of a half-space footing, or the adjacent layers and soil
// columns of a multilayer footing. A missing number, a layer count beyond the
// 30 layers the tables hold, or an unset foundation type is reported and sets
// fatalInputError; the rest of the constants is then not read.
void ReadSoilConstants(RunContext& context, AnalysisModel& model);

// Reads and echoes the four constants of the soil below (BELO). They are
// stored only when all four were read; a missing one is reported and sets
// fatalInputError. Improper (reported, ignored) for a stratum footing.
void ReadSoilBelow(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_SOIL_CONSTANTS_H_
