// Forces at the head of every pile of a group under a rigid cap, per unit
// motion of the cap, as the group solution distributes them.
//
// Convention of the whole file: for pile i the 6x6 complex matrix P_i holds
// in element (r, j) the force or moment r (Fx, Fy, Fz, Mx, My, Mz, global
// axes, the pile head as the point of the moments) that the cap exerts on the
// pile head for a unit motion j of the cap at the group's reference point
// (ux, uy, uz, rotations about x, y, z, in the order of ImpedanceMatrix). The
// pile heads move as the group solution moves them (GroupHeadTransform), and
// the piles' shares moved back to the reference point add up to the group
// impedance: sum_i T_i^T P_i = K.
#ifndef TREMA_IMPEDANCE_PILE_HEAD_FORCES_H_
#define TREMA_IMPEDANCE_PILE_HEAD_FORCES_H_

#include <vector>

#include "model/analysis_model.h"

namespace trema {

// One matrix P_i per pile, in the order of the deck's pile rows.
using PileHeadForces = std::vector<ImpedanceMatrix>;

// T_i of a pile head at plan position (x, y), `h` below the reference point:
// the head motion d = T_i u for a cap motion u, as the group sums take it
// (dx = ux - h ry + y rz, dy = uy + h rx - x rz, dz = uz + x ry - y rx; the
// rotations are those of the cap).
RealMatrix6 GroupHeadTransform(double x, double y, double h);

namespace detail {

// Without interaction: every pile carries its own impedance k_i (turned into
// global axes when battered; the terms the group sums keep: the diagonal and
// the x-rot y, y-rot x couplings) times its head motion, P_i = k_i T_i. `kp`:
// the single-pile head impedance in pile axes. `forces` is resized to n.
void IndependentHeadForces(const AnalysisModel& model, const ImpedanceMatrix& kp, int n, PileHeadForces& forces);

// With interaction, the vertical system: `solutions` holds F_v^-1 times the
// weight vectors 1, x, y (n values each, one after another), the vertical
// forces of the piles for unit uz, for a unit rotation about y (dz = x) and,
// with the sign turned, for a unit rotation about x (dz = -y).
void VerticalHeadForces(int n, const Complex* solutions, PileHeadForces& forces);

// With interaction, one lateral system: `solutions` holds F^-1 times the
// weight vectors (ones on the displacements, the plan weight on the
// displacements, and with fixed heads ones on the rotations), each of order
// m = n (pinned) or 2n (fixed, displacement and rotation of each pile in
// turn). `xDirection`: the x displacement with the rotation about y, else
// the y displacement with the rotation about x. `h`: depth of the heads
// below the reference point. Pinned heads carry no moment.
void LateralHeadForces(int n, bool fixed, bool xDirection, double h, const Complex* solutions,
                       PileHeadForces& forces);

// Torsion, never coupled between piles: Mz_i = k_i(rz, rz) per unit rz.
void TorsionHeadForce(int pile, Complex torsion, PileHeadForces& forces);

}  // namespace detail

}  // namespace trema

#endif  // TREMA_IMPEDANCE_PILE_HEAD_FORCES_H_
