// Impedance of a group of identical piles under a rigid cap, with or without
// pile-soil-pile interaction.
#ifndef TREMA_IMPEDANCE_PILE_GROUP_H_
#define TREMA_IMPEDANCE_PILE_GROUP_H_

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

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
// Thread-safe: working storage is that of the calling thread's
// PileGroupScratch when one is alive, else allocated per call.
// A layout with exact mirror planes (see group_symmetry.h) has its systems
// solved in their symmetry classes, equal to the whole systems to rounding;
// the environment variable TREMA_GROUP_DENSE (set and not "0") makes every
// layout take the whole systems, for tests and the benchmark only.
void PileGroupImpedance(const AnalysisModel& model, const ImpedanceMatrix& kp, double omega, ImpedanceMatrix& g,
                        GroupSolver solver = GroupSolver::kFactorised, int* status = nullptr);

// The pair table of a model prepared once for a sweep, read-only and shared
// by its threads: the pairs grouped by the exact inputs of the dynamic factor
// functions, so that the factors of each distinct spacing are evaluated once
// per frequency with bit-identical results, and the loading-angle weights of
// every pair. About 20 n^2 bytes for n piles. The model's pair table must
// outlive it unchanged.
class PileGroupPlan {
 public:
  explicit PileGroupPlan(const AnalysisModel& model);
  ~PileGroupPlan();
  PileGroupPlan(const PileGroupPlan&) = delete;
  PileGroupPlan& operator=(const PileGroupPlan&) = delete;

  // Classes of pairs with the same factor inputs (the distinct spacings).
  std::size_t DistinctPairInputs() const;

  // Mirror planes of the layout (0, 1 or 2) in which the group systems are
  // solved by symmetry classes.
  int MirrorPlanes() const;

  struct Data;

 private:
  friend class PileGroupScratch;
  std::unique_ptr<Data> data_;
};

// Working storage of the group solutions, reused from one frequency to the
// next by every PileGroupImpedance call on the thread that created it, until
// it is destroyed (on the same thread): the flexibility matrix, the packing
// panels of the factorisation, the factors of each class of pairs at the
// current frequency, and the plan (the shared one when given and made for the
// model's table, else its own). About 16 (2n)^2 bytes for n piles with fixed
// heads, plus 112 bytes per class of pairs.
class PileGroupScratch {
 public:
  explicit PileGroupScratch(const PileGroupPlan* plan = nullptr);
  ~PileGroupScratch();
  PileGroupScratch(const PileGroupScratch&) = delete;
  PileGroupScratch& operator=(const PileGroupScratch&) = delete;

  struct State;

 private:
  std::unique_ptr<State> state_;
  State* previous_;
};

namespace detail {

// The interaction factors of one pair as the group solution uses them.
struct GroupPairCoupling {
  Complex vertical;
  std::array<Complex, 3> lateralX;  // loading along x
  std::array<Complex, 3> lateralY;  // loading along y
};

// Those of every pair at omega, in the order of PairIndex, formed as
// PileGroupImpedance forms them (through the calling thread's scratch when
// one is alive).
std::vector<GroupPairCoupling> GroupPairCouplings(const AnalysisModel& model, double omega);

// The solutions X = F^-1 V of the group flexibility systems at one frequency,
// in the piles' order: for each weight vector (a unit motion of the cap, as a
// displacement at every pile head) the pile head forces it takes.
struct GroupFlexibilitySolutions {
  int lateralPerPile = 0;  // degrees of freedom per pile of the lateral systems: 2 fixed heads, 1 pinned
  // Vertical: three vectors of n, for the weights 1, x and y.
  std::vector<Complex> vertical;
  // Lateral x (displacement x, rotation about y, interleaved pile by pile):
  // for the weights ones on the displacements, y on the displacements and,
  // with fixed heads, ones on the rotations; vectors of lateralPerPile * n.
  std::vector<Complex> lateralX;
  // Lateral y (displacement y, rotation about x): the same with x for y.
  std::vector<Complex> lateralY;
};

// Those of the factorised path, as PileGroupImpedance solves them (in the
// symmetry classes of a symmetric layout unless `dense`). Returns 0 or one of
// the outcomes of PileGroupImpedance (131 also without interaction, where
// there are no group systems); `out` is cleared on failure.
int SolveGroupFlexibility(const AnalysisModel& model, const ImpedanceMatrix& kp, double omega,
                          GroupFlexibilitySolutions& out, bool dense = false);

}  // namespace detail

}  // namespace trema

#endif  // TREMA_IMPEDANCE_PILE_GROUP_H_
