// One vertical pile (or the soil column under a multilayer footing) in
// horizontally layered soil: exact rod, shaft and Timoshenko beam-column
// segments on the frequency-dependent side reactions of their layers, the
// soil below the tip as a disc on a half-space, and the head impedances that
// result. Also the cut-off frequencies of an end-bearing pile and the complex
// symmetric band solver of the assembled systems.
#ifndef TREMA_IMPEDANCE_SINGLE_PILE_H_
#define TREMA_IMPEDANCE_SINGLE_PILE_H_

#include <array>

#include "model/analysis_model.h"
#include "model/numbers.h"

namespace trema {

// Band storage of the assembled pile systems: up to 30 segments give 60
// lateral degrees of freedom; at most 4 stored diagonals and 2 load cases.
inline constexpr int kBandRows = 60;
inline constexpr int kBandDiagonals = 4;
inline constexpr int kBandLoadCases = 2;
// Element (r, r+d) of a band matrix is entry d*kBandRows + r.
using BandMatrix = std::array<Complex, kBandRows * kBandDiagonals>;
// Column k of the right-hand sides is entries k*kBandRows + r.
using BandRightHandSides = std::array<Complex, kBandRows * kBandLoadCases>;

// Solves A X = B for a complex symmetric band matrix (no conjugation) of order
// n with m stored diagonals (main and m-1 super-diagonals) and nrhs right-hand
// sides, by elimination without pivoting. A is overwritten by its factors and
// B by the solution. There is no zero-pivot check: a singular matrix gives
// non-finite values. Returns false, touching nothing, when n, m or nrhs lie
// outside the fixed storage (1..60, 1..4, 1..2).
bool BandSolve(int nrhs, int n, int m, BandMatrix& a, BandRightHandSides& b);

// Cut-off circular frequencies (rad/s) below which an end-bearing pile keeps
// no radiation damping: the first shear and compression resonances of the
// soil over the stiffer base. Both 0 for a floating pile, or when the mean
// shear wave velocity of the pile and side layers is not below `belowVs`.
// Writes soil.cutoffHorizontal and soil.cutoffVertical.
void StratumCutoffs(const FoundationModel& foundation, SoilProfile& soil);

// One head impedance as stiffness constant k and damping constant c
// (impedance k + i*omega*c).
struct HeadImpedance {
  double stiffness = 0.0;
  double damping = 0.0;
};

// The six head impedances of one pile.
struct SinglePileResult {
  HeadImpedance vertical;          // vertical force for unit vertical displacement
  HeadImpedance torsional;         // torque for unit twist
  HeadImpedance horizontal;        // shear for unit lateral displacement, head rotation held
  HeadImpedance coupling;          // moment for that same motion
  HeadImpedance rocking;           // moment for unit rotation, lateral displacement held
  HeadImpedance pinnedHorizontal;  // shear for unit lateral displacement, moment-free head
};

// Head impedances of one pile at circular frequency omega (rad/s, > 0).
// pileSoilMode < 0 selects the soil-column mode of a multilayer footing, in
// which segments below adjacentLayerCount are columns of soil; otherwise every
// segment carries the pile body constants of `body`. segmentCount segments
// (one per soil layer) take their length and soil from `soil`, their area and
// torsion constant from `body`, and the radius and the second moment of area
// about the bending axis from `radius` and `inertia`. The soil below the tip and
// the cut-off frequencies come from `soil`. Pure: keeps nothing between calls.
// Segment counts outside 1..30 give NaN results; zero lengths, zero segment
// stiffness or a zero velocity below the tip give non-finite results (the
// callers check their input first).
SinglePileResult SinglePileImpedance(int pileSoilMode, int adjacentLayerCount, int segmentCount,
                                     const FoundationModel& body, double gravity,
                                     const SoilProfile& soil, const LayerArray<double>& radius,
                                     const LayerArray<double>& inertia, double omega);

namespace detail {

// 2x2 dynamic stiffness of an exact rod (or shaft) element of length h with
// complex modulus `modulus` (EA* or GJ*) and wave number squared lambdaSquared:
// [[diagonal, offDiagonal], [offDiagonal, diagonal]].
struct RodStiffness {
  Complex diagonal;
  Complex offDiagonal;
};
RodStiffness RodSegmentStiffness(Complex modulus, Complex lambdaSquared, double h);

// Symmetric 4x4 dynamic stiffness of an exact Timoshenko beam-column element
// in the order (w top, psi top, w bottom, psi bottom); psi is -dw/dx with x
// from head to tip. The six independent terms; k33 = k11, k44 = k22,
// k14 = -k23, k34 = -k12.
struct BeamStiffness {
  Complex k11, k12, k13, k22, k23, k24;
  // Entry (i, j), counted from 0, of the full 4x4 matrix.
  Complex At(int i, int j) const;
};
// a: translational inertia less the lateral soil reaction per length;
// b: rotary inertia less the rotational soil reaction per length; ei: EI*;
// kappa: shear flexibility ks/(G A); p: axial compression; h: length.
BeamStiffness BeamColumnStiffness(Complex a, Complex b, Complex ei, double kappa, double p, double h);

}  // namespace detail

}  // namespace trema

#endif  // TREMA_IMPEDANCE_SINGLE_PILE_H_
