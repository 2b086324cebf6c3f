// Impedance of a group of identical piles under a rigid cap, with or without
// pile-soil-pile interaction.
#ifndef TREMA_IMPEDANCE_PILE_GROUP_H_
#define TREMA_IMPEDANCE_PILE_GROUP_H_

#include "model/analysis_model.h"

namespace trema {

// How the group flexibility systems are solved.
enum class GroupSolver {
  kFactorised,  // production: LDL^T of the complex symmetric matrices, few right-hand sides
  kLiteral,     // reference: explicit Gauss-Jordan inverses as the method states
};

// kp: single-pile head impedance in pile axes; omega in rad/s. Reads the pile
// layout, batter, head condition and interaction from the model (pileCountInt
// and headFixedInt of the tables, pairFactors when interaction is on) and
// writes the group impedance about the reference point into g.
void PileGroupImpedance(const AnalysisModel& model, const ImpedanceMatrix& kp, double omega, ImpedanceMatrix& g,
                        GroupSolver solver = GroupSolver::kFactorised);

}  // namespace trema

#endif  // TREMA_IMPEDANCE_PILE_GROUP_H_
