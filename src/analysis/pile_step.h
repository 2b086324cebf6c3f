// The pile and multilayer impedance step of the analysis driver.
#ifndef TREMA_ANALYSIS_PILE_STEP_H_
#define TREMA_ANALYSIS_PILE_STEP_H_

#include "report/run_context.h"
#include "impedance/pile_group.h"
#include "model/analysis_model.h"

namespace trema {

// Once before the frequency loop (foundation types 1 and 4): cut-off
// frequencies, mean segment radii, weakened-zone thicknesses as lengths, the
// pile count and head condition as integers, static interaction factors.
// Returns false, with the reasons written to the report and the model left
// as it was, when the pile or soil column cannot be analysed (no segments or
// more than 30, a segment without positive thickness or without stiffness,
// no soil stiffness below the tip, no piles or more than 500); the driver then
// stops without computing any frequency.
bool PreparePileAnalysis(RunContext& context, AnalysisModel& model);

// The checks PreparePileAnalysis makes before it changes anything: every
// fault found is reported, then the refusal line; false when any was found.
bool PileInputAdmissible(RunContext& context, const AnalysisModel& model);

// The head impedance matrix of one pile (or of the soil column of a
// multilayer footing) at circular frequency omega, in pile axes, each element
// k + i*omega*c single-narrowed, with only the terms the head condition
// allows. Requires PreparePileAnalysis.
ImpedanceMatrix PileHeadMatrix(const AnalysisModel& model, double omega);

// Why the foundation impedance of a frequency could not be formed.
enum class PileStepStatus {
  kOk,
  kHeadNotFinite,     // singular stiffness matrix of the pile or soil column
  kGroupSingular,     // a group flexibility matrix has a zero pivot
  kNotFinite,         // the group or column impedance is not finite
};

// The foundation impedance about the centre of gravity at omega into k,
// reading the model only (safe to call for several frequencies at once).
PileStepStatus ComputePileFoundationImpedance(const AnalysisModel& model, double omega, ImpedanceMatrix& k,
                                              GroupSolver solver = GroupSolver::kFactorised);

// Writes the report message of a failed step.
void ReportPileStepFailure(RunContext& context, const AnalysisModel& model, PileStepStatus status, double omega);

// At every frequency step of both passes: the foundation impedance about the
// centre of gravity into k (cleared by the caller). Returns false, with a
// message in the report, when the impedance at this frequency cannot be
// formed; the driver then stops the analysis.
bool PileFoundationImpedance(RunContext& context, const AnalysisModel& model, double omega, ImpedanceMatrix& k,
                             GroupSolver solver = GroupSolver::kFactorised);

}  // namespace trema

#endif  // TREMA_ANALYSIS_PILE_STEP_H_
