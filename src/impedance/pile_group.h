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

// Outcomes of PileGroupImpedance besides 0 (success).
inline constexpr int kGroupSingularFlexibility = 129;  // zero or non-finite pivot: a singular
                                                       // pile head or group flexibility matrix
inline constexpr int kGroupInvalidLayout = 131;        // pile count outside 1..500, or no
                                                       // interaction factors for that count

// kp: single-pile head impedance in pile axes; omega in rad/s. Reads the pile
// layout, batter, head condition and interaction from the model (pileCountInt
// and headFixedInt of the tables, pairFactors when interaction is on) and
// writes the group impedance about the reference point into g.
// When `status` is given it receives 0, or one of the outcomes above; on
// failure g is left cleared (all zero), never filled with NaN.
// Thread-safe: working storage is allocated per call.
void PileGroupImpedance(const AnalysisModel& model, const ImpedanceMatrix& kp, double omega, ImpedanceMatrix& g,
                        GroupSolver solver = GroupSolver::kFactorised, int* status = nullptr);

}  // namespace trema

#endif  // TREMA_IMPEDANCE_PILE_GROUP_H_
