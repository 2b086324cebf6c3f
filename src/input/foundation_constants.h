// Foundation constants (CONS): centre of gravity, stratum depths or the
// material constants of the piles or body.
#ifndef TREMA_INPUT_FOUNDATION_CONSTANTS_H_
#define TREMA_INPUT_FOUNDATION_CONSTANTS_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Reads the centre of gravity (x, y, height), then by foundation type the
// embedment and depth of a stratum footing (refused when E/R > 1.5 or
// E/H > 0.75) or the seven material constants of a pile or multilayer body.
// Requires foundationType and, for STRA, footingRadius. A number that cannot
// be read stops the reading and makes the run fatal; the echo shows the
// values as they stand.
void ReadFoundationConstants(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_FOUNDATION_CONSTANTS_H_
