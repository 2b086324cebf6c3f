// The pile and multilayer impedance step of the analysis driver.
#ifndef TREMA_ANALYSIS_PILE_STEP_H_
#define TREMA_ANALYSIS_PILE_STEP_H_

#include "impedance/pile_group.h"
#include "model/analysis_model.h"

namespace trema {

// Once before the frequency loop (foundation types 1 and 4).
void PreparePileAnalysis(AnalysisModel& model);
// At every frequency step of both passes: the foundation impedance about the
// centre of gravity into k (cleared by the caller).
void PileFoundationImpedance(AnalysisModel& model, double omega, ImpedanceMatrix& k,
                             GroupSolver solver = GroupSolver::kFactorised);

}  // namespace trema

#endif  // TREMA_ANALYSIS_PILE_STEP_H_
