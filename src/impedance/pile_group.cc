// Impedance of a pile group under a rigid cap.
//
// Without interaction the piles' own impedances are moved to the reference
// point and added. With interaction the group flexibility matrices (vertical,
// and lateral in each horizontal direction) couple every pair of piles by the
// single-pile flexibility times an interaction factor; the stiffness sums of
// the cap follow from the inverse of those matrices weighted by the pile
// positions. Only bilinear forms v^T F^-1 u with a few weight vectors are
// needed, so the production path solves F X = V once per matrix instead of
// forming the inverse. A layout with mirror planes has each system solved in
// its symmetry classes (see group_symmetry.h): one matrix of about half (one
// plane) or a quarter (two planes) of the order per class, formed directly
// from the pair couplings, and only the classes the weight vectors reach.
#include "impedance/pile_group.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "impedance/group_symmetry.h"
#include "impedance/pile_group_factors.h"
#include "impedance/rigid_transform.h"
#include "numerics/dense_complex.h"
#include "numerics/large_pages.h"
#include "numerics/parallel_for.h"

namespace trema {
namespace {

constexpr double kStaticFactorLimit = 10.0;  // rad/s: static interaction factors up to here

// The stiffness sums of the cap (weights in the names: Syxx = sum y * kxx).
struct GroupSums {
  Complex sxx, syxx, syyxx;
  Complex syy, sxyy, sxxyy;
  Complex szz, sxzz, syzz, sxxzz, syyzz, sxyzz;
  Complex syrx, sxyrx;
  Complex sxry, syxry;
  Complex srx, sry, srz;
};

void Assemble(const GroupSums& s, double h, ImpedanceMatrix& g) {
  g.Clear();
  const auto set = [&g](int i, int j, Complex v) {
    g(i, j) = v;
    g(j, i) = v;
  };
  set(kX, kX, s.sxx);
  set(kY, kY, s.syy);
  set(kZ, kZ, s.szz);
  set(kX, kRy, s.sxry - h * s.sxx);
  set(kX, kRz, s.syxx);
  set(kY, kRx, s.syrx + h * s.syy);
  set(kY, kRz, -s.sxyy);
  set(kZ, kRx, -s.syzz);
  set(kZ, kRy, s.sxzz);
  set(kRx, kRx, s.srx + s.syyzz + h * h * s.syy + 2.0 * h * s.syrx);
  set(kRx, kRy, -s.sxyzz);
  set(kRx, kRz, -h * s.sxyy - s.sxyrx);
  set(kRy, kRy, s.sry + s.sxxzz + h * h * s.sxx - 2.0 * h * s.sxry);
  set(kRy, kRz, s.syxry - h * s.syxx);
  set(kRz, kRz, s.srz + s.syyxx + s.sxxyy);
}

bool AllFinite(const GroupSums& s) {
  for (const Complex& v : {s.sxx, s.syxx, s.syyxx, s.syy, s.sxyy, s.sxxyy, s.szz, s.sxzz, s.syzz, s.sxxzz,
                           s.syyzz, s.sxyzz, s.syrx, s.sxyrx, s.sxry, s.syxry, s.srx, s.sry, s.srz}) {
    if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return false;
  }
  return true;
}

// The eight flexibility (or stiffness) terms of one pile that the group uses.
struct PileTerms {
  Complex xx, yy, zz, rxrx, ryry, rzrz, xry, yrx;
};

PileTerms TermsOf(const ImpedanceMatrix& m) {
  return {m(kX, kX), m(kY, kY), m(kZ, kZ), m(kRx, kRx), m(kRy, kRy), m(kRz, kRz), m(kX, kRy), m(kY, kRx)};
}

// Inverse of a 6x6 matrix by Gauss-Jordan elimination; 0 or 129.
int Invert6(ImpedanceMatrix& m) { return GaussJordanInvert(m.data.data(), 6, 6); }

ImpedanceMatrix PileImpedance(const AnalysisModel& model, const ImpedanceMatrix& kp, int pile) {
  return model.foundation.batteredOn != kFlagClear ? RotatePileImpedance(kp, model.foundation, pile) : kp;
}

// Without interaction: the piles' own stiffnesses moved to the reference point.
GroupSums IndependentPiles(const AnalysisModel& model, const ImpedanceMatrix& kp, int n) {
  GroupSums s;
  for (int i = 0; i < n; ++i) {
    const PileTerms k = TermsOf(PileImpedance(model, kp, i));
    const double x = model.foundation.pileX[static_cast<std::size_t>(i)];
    const double y = model.foundation.pileY[static_cast<std::size_t>(i)];
    s.sxx += k.xx;
    s.syxx += y * k.xx;
    s.syyxx += y * y * k.xx;
    s.syy += k.yy;
    s.sxyy += x * k.yy;
    s.sxxyy += x * x * k.yy;
    s.szz += k.zz;
    s.sxzz += x * k.zz;
    s.syzz += y * k.zz;
    s.sxxzz += x * x * k.zz;
    s.syyzz += y * y * k.zz;
    s.sxyzz += x * y * k.zz;
    s.syrx += k.yrx;
    s.sxyrx += x * k.yrx;
    s.sxry += k.xry;
    s.syxry += y * k.xry;
    s.srx += k.rxrx;
    s.sry += k.ryry;
    s.srz += k.rzrz;
  }
  return s;
}

// Bilinear forms q(a, b) = v_a^T F^-1 v_b of a symmetric flexibility matrix F
// (order m, column-major, leading dimension m; overwritten) with up to three
// weight vectors stored one after another in `weights`. The factorised path
// reads the lower triangle only; the literal one the whole matrix.
// `solutions` and `ldlt` are working storage. Returns 0 or 129.
int FlexibilityForms(LargeVector<Complex>& f, int m, const std::vector<Complex>& weights, int count,
                     GroupSolver solver, std::vector<Complex>& solutions, LdltWorkspace& ldlt, Complex q[3][3]) {
  const auto mm = static_cast<std::size_t>(m);
  if (solver == GroupSolver::kLiteral) {
    const int ier = GaussJordanInvert(f.data(), m, m);
    if (ier != 0) return ier;
    for (int a = 0; a < count; ++a) {
      const Complex* va = weights.data() + static_cast<std::size_t>(a) * mm;
      for (int b = 0; b < count; ++b) {
        const Complex* vb = weights.data() + static_cast<std::size_t>(b) * mm;
        Complex sum(0.0, 0.0);
        for (std::size_t i = 0; i < mm; ++i) {
          if (va[i] == Complex(0.0, 0.0)) continue;
          for (std::size_t j = 0; j < mm; ++j) sum += va[i] * vb[j] * f[j * mm + i];
        }
        q[a][b] = sum;
      }
    }
    return 0;
  }
  const int ier = SymmetricLdltFactor(f.data(), m, m, ldlt);
  if (ier != 0) return ier;
  solutions.assign(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(count * m));
  SymmetricLdltSolve(f.data(), m, m, solutions.data(), m, count);
  for (int a = 0; a < count; ++a) {
    for (int b = 0; b < count; ++b) {
      q[a][b] = DotProduct(m, weights.data() + static_cast<std::size_t>(a) * mm,
                           solutions.data() + static_cast<std::size_t>(b) * mm);
    }
  }
  return 0;
}

// Thickness-weighted mean shear wave velocity of the soil layers and the side layers.
double MeanShearVelocity(const SoilProfile& soil) {
  const int layers = std::clamp(NearestInt(soil.layerCount), 0, kMaxLayers);
  const int sideLayers = std::clamp(NearestInt(soil.sideLayerCount), 0, kMaxSideLayers);
  double thickness = 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(layers); ++i) {
    thickness += soil.layerThickness[i];
    sum += soil.layerThickness[i] * soil.layerVs[i];
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(sideLayers); ++i) {
    thickness += soil.sideThickness[i];
    sum += soil.sideThickness[i] * soil.sideVs[i];
  }
  return sum / thickness;
}

// Dimensionless frequencies of the vertical and the lateral waves.
struct WaveFrequencies {
  double vertical = 0.0;
  double lateral = 0.0;
};

WaveFrequencies DimensionlessFrequencies(const AnalysisModel& model, double omega) {
  const SoilProfile& soil = model.soil;
  const FoundationModel& fd = model.foundation;
  WaveFrequencies a;
  if (soil.tipVs != 0.0) {
    const double reach = 2.0 * model.tables.pileRadiusMean[0] * omega;
    a.vertical = reach / soil.tipVs;
    a.lateral = a.vertical;
    if (fd.interactionCount == 1) {
      a.vertical = reach / MeanShearVelocity(soil);
      a.lateral = a.vertical;
    } else if (fd.interactionCount == 2 && fd.endBearing == kFlagClear) {
      a.lateral = reach / MeanShearVelocity(soil);
    }
  }
  return a;
}

// The exact inputs of the dynamic factor functions besides the frequency:
// pairs with the same bits get the same factors.
using FactorInputs = std::array<std::uint64_t, 8>;

FactorInputs InputsOf(const PairFactors& pf) {
  const double values[8] = {pf.spacing,      pf.vertical,      pf.lateral0[0],  pf.lateral0[1],
                            pf.lateral0[2],  pf.lateral90[0],  pf.lateral90[1], pf.lateral90[2]};
  FactorInputs k{};
  std::memcpy(k.data(), values, sizeof values);
  return k;
}

}  // namespace

// What the frequency loop needs of the pair table, prepared once: for each
// pair the class of its factor inputs and its loading-angle weights
// (cos^2 and sin^2 of the angles to x and to y), for each class one pair
// that represents it.
struct PileGroupPlan::Data {
  const PairFactors* source = nullptr;
  std::size_t pairs = 0;
  std::vector<std::uint32_t> inputClass;
  std::vector<std::array<double, 4>> angleWeights;
  std::vector<std::uint32_t> representative;
  // The mirror planes of the layout and its symmetry classes.
  GroupSymmetry symmetry;

  bool Serves(const std::vector<PairFactors>& table) const {
    return source == table.data() && pairs == table.size() && inputClass.size() == table.size();
  }
};

namespace {

using PairPlan = PileGroupPlan::Data;

std::uint64_t HashOf(const FactorInputs& k) {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL;
  for (const std::uint64_t w : k) {
    h ^= w;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
  }
  return h;
}

// Each class is represented by its first pair (in the table's order); pairs
// join a class by the bits of their inputs, through an open-addressing table.
// The angle weights are spread over up to `threads` threads.
void BuildPairPlan(const std::vector<PairFactors>& table, PairPlan& plan, int threads) {
  plan.source = table.data();
  plan.pairs = table.size();
  plan.inputClass.resize(table.size());
  ResizeLarge(plan.angleWeights, table.size());
  plan.representative.clear();
  std::size_t capacity = 16;
  while (capacity < 2 * table.size()) capacity *= 2;
  constexpr std::uint32_t kFree = 0xffffffffU;
  std::vector<std::uint32_t> slots(capacity, kFree);  // class of each slot
  std::vector<FactorInputs> keys;                     // inputs of each class
  keys.reserve(table.size());
  AdviseLargePages(keys.data(), keys.capacity() * sizeof(FactorInputs));
  for (std::size_t p = 0; p < table.size(); ++p) {
    const FactorInputs inputs = InputsOf(table[p]);
    std::size_t at = HashOf(inputs) & (capacity - 1);
    while (slots[at] != kFree && keys[slots[at]] != inputs) at = (at + 1) & (capacity - 1);
    if (slots[at] == kFree) {
      slots[at] = static_cast<std::uint32_t>(keys.size());
      keys.push_back(inputs);
      plan.representative.push_back(static_cast<std::uint32_t>(p));
    }
    plan.inputClass[p] = slots[at];
  }
  ParallelFor(threads, table.size(), 4096, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      const PairFactors& pf = table[p];
      plan.angleWeights[p] = {std::cos(pf.angleX) * std::cos(pf.angleX), std::sin(pf.angleX) * std::sin(pf.angleX),
                              std::cos(pf.angleY) * std::cos(pf.angleY), std::sin(pf.angleY) * std::sin(pf.angleY)};
    }
  });
}

}  // namespace

// Working storage of the group solutions of one thread.
struct PileGroupScratch::State {
  // The plan shared by the threads of a sweep, when it serves the model's
  // table; else this thread's own.
  const PairPlan* shared = nullptr;
  PairPlan own;
  // Factors of each input class at the current frequency.
  LargeVector<Complex> verticalFactors;
  LargeVector<LateralWaveFactors> lateralWaves;
  std::vector<PileTerms> flex;
  std::vector<double> x;  // pile positions
  std::vector<double> y;
  LargeVector<Complex> matrix;
  std::vector<Complex> weights;
  std::vector<Complex> solutions;
  std::vector<Complex> classSolutions;  // right-hand sides and solutions of one symmetry class
  LdltWorkspace ldlt;
};

namespace {

thread_local PileGroupScratch::State* currentScratch = nullptr;

// The interaction factors of every pair at one frequency: above the static
// limit from the factors of the pair's input class, evaluated once per class.
class PairCouplings {
 public:
  PairCouplings(const AnalysisModel& model, double omega, PileGroupScratch::State& state)
      : table_(model.tables.pairFactors),
        plan_(PlanFor(model, state)),
        dynamic_(omega > kStaticFactorLimit),
        state_(state) {
    if (!dynamic_) return;
    const WaveFrequencies a = DimensionlessFrequencies(model, omega);
    const std::size_t classes = plan_.representative.size();
    ResizeLarge(state.verticalFactors, classes);
    ResizeLarge(state.lateralWaves, classes);
    for (std::size_t c = 0; c < classes; ++c) {
      const PairFactors& pf = table_[plan_.representative[c]];
      state.verticalFactors[c] = DynamicVerticalFactor(a.vertical, pf.spacing, pf.vertical);
      state.lateralWaves[c] = DynamicLateralWaves(a.lateral, pf.spacing, pf.lateral0, pf.lateral90);
    }
  }

  Complex Vertical(std::size_t p) const {
    if (!dynamic_) return Complex(single(table_[p].vertical), 0.0);
    return state_.verticalFactors[plan_.inputClass[p]];
  }

  // Lateral factors for loading along x (or along y).
  std::array<Complex, 3> Lateral(std::size_t p, bool xDirection) const {
    std::array<Complex, 3> alpha;
    if (!dynamic_) {
      const PairFactors& pf = table_[p];
      const double angle = xDirection ? pf.angleX : pf.angleY;
      const double c = std::cos(angle);
      const double s = std::sin(angle);
      for (std::size_t k = 0; k < 3; ++k) {
        alpha[k] = Complex(single(pf.lateral0[k] * c * c + pf.lateral90[k] * s * s), 0.0);
      }
      return alpha;
    }
    // The waves are the same for both directions; only the loading angle differs.
    const LateralWaveFactors& waves = state_.lateralWaves[plan_.inputClass[p]];
    const std::array<double, 4>& w = plan_.angleWeights[p];
    const double c2 = xDirection ? w[0] : w[2];
    const double s2 = xDirection ? w[1] : w[3];
    for (std::size_t k = 0; k < 3; ++k) alpha[k] = waves.across[k] * s2 + waves.along[k] * c2;
    return alpha;
  }

  const GroupSymmetry& Symmetry() const { return plan_.symmetry; }

 private:
  static const PairPlan& PlanFor(const AnalysisModel& model, PileGroupScratch::State& state) {
    const std::vector<PairFactors>& table = model.tables.pairFactors;
    if (state.shared != nullptr && state.shared->Serves(table)) return *state.shared;
    if (!state.own.Serves(table)) {
      BuildPairPlan(table, state.own, 1);
      state.own.symmetry = FindGroupSymmetry(model.foundation, model.tables.pileCountInt);
    }
    return state.own;
  }

  const std::vector<PairFactors>& table_;
  const PairPlan& plan_;
  bool dynamic_;
  PileGroupScratch::State& state_;
};

// How one flexibility system is solved: the solver, the layout's symmetry
// when its classes are used (else null), and where the solutions in piles'
// order are kept when the caller wants them (else null).
struct SystemPath {
  GroupSolver solver = GroupSolver::kFactorised;
  const GroupSymmetry* symmetry = nullptr;
  std::vector<Complex>* keep = nullptr;
};

// The forms q(a, b) = v_a^T x_b of the weight vectors and the solutions
// x_b = F^-1 v_b, both `count` vectors of length m one after another.
void FormsOfSolutions(int m, const std::vector<Complex>& weights, const std::vector<Complex>& solutions, int count,
                      Complex q[3][3]) {
  const auto mm = static_cast<std::size_t>(m);
  for (int a = 0; a < count; ++a) {
    for (int b = 0; b < count; ++b) {
      q[a][b] = DotProduct(m, weights.data() + static_cast<std::size_t>(a) * mm,
                           solutions.data() + static_cast<std::size_t>(b) * mm);
    }
  }
}

// Solves F X = V for the group flexibility matrix F of n piles with `per`
// degrees of freedom each (interleaved pile by pile) in the classes of
// `symmetry`, and leaves X in work.solutions in the piles' order. V holds
// `count` vectors of length per * n one after another in `weights`.
// block(i, j, b) writes the per x per block of F between the degrees of
// freedom of pile i (rows) and of pile j (columns); F must commute with the
// mirrors. Each class matrix M = U^T F U is formed in its lower triangle from
// the rows of the orbits' first piles: M(a, b) = |a| sum over the members l
// of orbit b of sign(l) F(first of a, l), since F(g k, g l) = F(k, l) for
// every mirror combination g. The blocks F(first of a, l) are the same for
// every class (only the signs differ), so each is formed once for all the
// classes that need it. A class that none of the weight vectors reaches is
// skipped. Returns 0 or 129.
template <typename Block>
int SolveInClasses(const GroupSymmetry& symmetry, int n, int per, const Block& block,
                   const std::vector<Complex>& weights, int count, PileGroupScratch::State& work) {
  const auto pu = static_cast<std::size_t>(per);
  const std::size_t m = pu * static_cast<std::size_t>(n);
  const std::size_t classes = symmetry.classes.size();
  const auto signed_ = [](signed char sign, Complex v) { return sign > 0 ? v : -v; };
  const auto range = [](const GroupSymmetry::Class& c, int a) {
    return std::pair<std::uint32_t, std::uint32_t>(c.start[static_cast<std::size_t>(a)],
                                                   c.start[static_cast<std::size_t>(a) + 1]);
  };
  // Right-hand sides U^T V of every class, one after another; the classes
  // reached, with the start of their right-hand sides and of their matrix.
  std::array<std::size_t, 4> rhsAt{};
  std::array<std::size_t, 4> matrixAt{};
  std::array<bool, 4> reached{};
  std::size_t rhsSize = 0;
  std::size_t matrixSize = 0;
  for (std::size_t k = 0; k < classes; ++k) {
    rhsAt[k] = rhsSize;
    rhsSize += static_cast<std::size_t>(count) * pu * static_cast<std::size_t>(symmetry.classes[k].Orbits());
  }
  std::vector<Complex>& z = work.classSolutions;
  z.assign(rhsSize, Complex(0.0, 0.0));
  for (std::size_t k = 0; k < classes; ++k) {
    const GroupSymmetry::Class& c = symmetry.classes[k];
    const std::size_t mc = pu * static_cast<std::size_t>(c.Orbits());
    for (int r = 0; r < count; ++r) {
      const Complex* v = weights.data() + static_cast<std::size_t>(r) * m;
      Complex* out = z.data() + rhsAt[k] + static_cast<std::size_t>(r) * mc;
      for (int a = 0; a < c.Orbits(); ++a) {
        const auto [begin, end] = range(c, a);
        for (std::uint32_t t = begin; t < end; ++t) {
          const std::size_t pile = static_cast<std::size_t>(c.pile[t]) * pu;
          for (std::size_t d = 0; d < pu; ++d) out[pu * static_cast<std::size_t>(a) + d] += signed_(c.sign[t], v[pile + d]);
        }
      }
      for (std::size_t i = 0; i < mc; ++i) reached[k] = reached[k] || out[i] != Complex(0.0, 0.0);
    }
    if (reached[k]) {
      matrixAt[k] = matrixSize;
      matrixSize += mc * mc;
    }
  }
  LargeVector<Complex>& f = work.matrix;
  if (f.size() < matrixSize) ResizeLarge(f, matrixSize);

  // The lower triangles of the reached classes' matrices, column-major, from
  // the orbits of the all-symmetric class (which holds every orbit).
  const GroupSymmetry::Class& all = symmetry.classes[0];
  const int orbits = all.Orbits();
  Complex entries[4][2][2];
  for (int b = 0; b < orbits; ++b) {
    const auto [bBegin, bEnd] = range(all, b);
    for (int a = b; a < orbits; ++a) {
      const int first = all.pile[all.start[static_cast<std::size_t>(a)]];
      for (std::uint32_t t = bBegin; t < bEnd; ++t) block(first, all.pile[t], entries[t - bBegin]);
      const double size = static_cast<double>(all.Members(a));
      for (std::size_t k = 0; k < classes; ++k) {
        if (!reached[k]) continue;
        const GroupSymmetry::Class& c = symmetry.classes[k];
        const int ca = c.position[static_cast<std::size_t>(a)];
        const int cb = c.position[static_cast<std::size_t>(b)];
        if (ca < 0 || cb < 0) continue;
        const std::uint32_t signs = c.start[static_cast<std::size_t>(cb)];
        Complex sum[2][2] = {};
        for (std::uint32_t t = 0; t < bEnd - bBegin; ++t) {
          for (std::size_t d = 0; d < pu; ++d) {
            for (std::size_t e = 0; e < pu; ++e) sum[d][e] += signed_(c.sign[signs + t], entries[t][d][e]);
          }
        }
        const std::size_t mc = pu * static_cast<std::size_t>(c.Orbits());
        Complex* fc = f.data() + matrixAt[k];
        for (std::size_t e = 0; e < pu; ++e) {
          const std::size_t column = pu * static_cast<std::size_t>(cb) + e;
          for (std::size_t d = 0; d < pu; ++d) {
            const std::size_t row = pu * static_cast<std::size_t>(ca) + d;
            if (row >= column) fc[column * mc + row] = size * sum[d][e];
          }
        }
      }
    }
  }

  // Each reached class solved, its solution added back onto the piles: X += U Z.
  std::vector<Complex>& x = work.solutions;
  x.assign(static_cast<std::size_t>(count) * m, Complex(0.0, 0.0));
  for (std::size_t k = 0; k < classes; ++k) {
    if (!reached[k]) continue;
    const GroupSymmetry::Class& c = symmetry.classes[k];
    const int order = per * c.Orbits();
    const auto mc = static_cast<std::size_t>(order);
    Complex* fc = f.data() + matrixAt[k];
    Complex* zc = z.data() + rhsAt[k];
    const int ier = SymmetricLdltFactor(fc, order, order, work.ldlt);
    if (ier != 0) return ier;
    SymmetricLdltSolve(fc, order, order, zc, order, count);
    for (int r = 0; r < count; ++r) {
      const Complex* in = zc + static_cast<std::size_t>(r) * mc;
      Complex* out = x.data() + static_cast<std::size_t>(r) * m;
      for (int a = 0; a < c.Orbits(); ++a) {
        const auto [begin, end] = range(c, a);
        for (std::uint32_t t = begin; t < end; ++t) {
          const std::size_t pile = static_cast<std::size_t>(c.pile[t]) * pu;
          for (std::size_t d = 0; d < pu; ++d) out[pile + d] += signed_(c.sign[t], in[pu * static_cast<std::size_t>(a) + d]);
        }
      }
    }
  }
  return 0;
}

// Terms of one horizontal direction: displacement w, the rotation theta that
// couples with it, and the plan coordinate that weights the sums.
struct LateralDirection {
  Complex PileTerms::*ww;
  Complex PileTerms::*wt;
  Complex PileTerms::*tt;
  int w;      // DOF of the displacement
  int theta;  // DOF of the coupled rotation
  bool xDirection;
};

// Sums of one horizontal direction: w-w, weighted w-w, doubly weighted w-w,
// w-theta, weighted w-theta, theta-theta.
struct LateralSums {
  Complex ww, weightedWw, doubleWw, wt, weightedWt, tt;
};

// The forms of the lateral system of one direction in its symmetry classes.
int LateralInClasses(const ImpedanceMatrix& fp, const PairCouplings& couplings, const LateralDirection& dir,
                     bool fixed, const GroupSymmetry& symmetry, int count, PileGroupScratch::State& work,
                     Complex q[3][3]) {
  const std::vector<PileTerms>& flex = work.flex;
  const int n = static_cast<int>(flex.size());
  const int per = fixed ? 2 : 1;
  const Complex fww = fp(dir.w, dir.w);
  const Complex fwt = fp(dir.w, dir.theta);
  const Complex ftw = fp(dir.theta, dir.w);
  const Complex ftt = fp(dir.theta, dir.theta);
  // The entries of the dense matrix: rows of pile i, columns of pile j.
  const auto block = [&](int i, int j, Complex (&b)[2][2]) {
    if (i == j) {
      const PileTerms& fi = flex[static_cast<std::size_t>(i)];
      b[0][0] = fi.*dir.ww;
      b[0][1] = fi.*dir.wt;
      b[1][0] = fi.*dir.wt;
      b[1][1] = fi.*dir.tt;
      return;
    }
    const std::array<Complex, 3> alpha =
        couplings.Lateral(PairIndex(std::min(i, j), std::max(i, j), n), dir.xDirection);
    b[0][0] = alpha[0] * fww;
    if (fixed) {
      b[0][1] = alpha[1] * fwt;
      b[1][0] = alpha[1] * ftw;
      b[1][1] = alpha[2] * ftt;
    }
  };
  const int ier = SolveInClasses(symmetry, n, per, block, work.weights, count, work);
  if (ier != 0) return ier;
  FormsOfSolutions(per * n, work.weights, work.solutions, count, q);
  return 0;
}

// The forms of the lateral system of one direction, formed and solved whole.
int LateralDense(const ImpedanceMatrix& fp, const PairCouplings& couplings, const LateralDirection& dir, bool fixed,
                 GroupSolver solver, int count, PileGroupScratch::State& work, Complex q[3][3]) {
  const std::vector<PileTerms>& flex = work.flex;
  LargeVector<Complex>& f = work.matrix;
  const int n = static_cast<int>(flex.size());
  const int per = fixed ? 2 : 1;
  const int m = per * n;
  const auto mm = static_cast<std::size_t>(m);
  // The factorised path reads the lower triangle, every entry of which is
  // written below; the literal path reads both.
  const bool full = solver == GroupSolver::kLiteral;
  if (full) {
    f.assign(mm * mm, Complex(0.0, 0.0));
  } else {
    // Never shrunk: the vertical system uses the front of the lateral one's storage.
    if (f.size() < mm * mm) ResizeLarge(f, mm * mm);
  }
  const auto at = [&](int i, int j) -> Complex& {
    return f[static_cast<std::size_t>(j) * mm + static_cast<std::size_t>(i)];
  };
  const Complex fww = fp(dir.w, dir.w);
  const Complex fwt = fp(dir.w, dir.theta);
  const Complex ftw = fp(dir.theta, dir.w);
  const Complex ftt = fp(dir.theta, dir.theta);
  for (int i = 0; i < n; ++i) {
    const PileTerms& fi = flex[static_cast<std::size_t>(i)];
    at(per * i, per * i) = fi.*dir.ww;
    if (fixed) {
      if (full) at(per * i, per * i + 1) = fi.*dir.wt;
      at(per * i + 1, per * i) = fi.*dir.wt;
      at(per * i + 1, per * i + 1) = fi.*dir.tt;
    }
    // Pile i's columns, rows of the later piles: the pairs (i, j) follow one
    // another in the pair table.
    const std::size_t first = n > i + 1 ? PairIndex(i, i + 1, n) : 0;
    for (int j = i + 1; j < n; ++j) {
      const std::array<Complex, 3> alpha =
          couplings.Lateral(first + static_cast<std::size_t>(j - i - 1), dir.xDirection);
      // The same block couples (j, i) and, in the full matrix, (i, j).
      at(per * j, per * i) = alpha[0] * fww;
      if (fixed) {
        at(per * j, per * i + 1) = alpha[1] * fwt;
        at(per * j + 1, per * i) = alpha[1] * ftw;
        at(per * j + 1, per * i + 1) = alpha[2] * ftt;
      }
      if (full) {
        at(per * i, per * j) = alpha[0] * fww;
        if (fixed) {
          at(per * i, per * j + 1) = alpha[1] * fwt;
          at(per * i + 1, per * j) = alpha[1] * ftw;
          at(per * i + 1, per * j + 1) = alpha[2] * ftt;
        }
      }
    }
  }
  return FlexibilityForms(f, m, work.weights, count, solver, work.solutions, work.ldlt, q);
}

int Lateral(const ImpedanceMatrix& fp, const PairCouplings& couplings, const LateralDirection& dir, bool fixed,
            const std::vector<double>& weight, const SystemPath& path, PileGroupScratch::State& work,
            LateralSums& out) {
  const std::vector<PileTerms>& flex = work.flex;
  const int n = static_cast<int>(flex.size());
  const int per = fixed ? 2 : 1;
  const int m = per * n;
  const auto mm = static_cast<std::size_t>(m);
  // Weight vectors: ones on w, the plan coordinate on w, ones on theta.
  const int count = fixed ? 3 : 2;
  std::vector<Complex>& v = work.weights;
  v.assign(static_cast<std::size_t>(count) * mm, Complex(0.0, 0.0));
  for (int i = 0; i < n; ++i) {
    const auto w = static_cast<std::size_t>(per * i);
    v[w] = 1.0;
    v[mm + w] = weight[static_cast<std::size_t>(i)];
    if (fixed) v[2 * mm + w + 1] = 1.0;
  }
  Complex q[3][3];
  int ier = 0;
  if (path.symmetry != nullptr) {
    ier = LateralInClasses(fp, couplings, dir, fixed, *path.symmetry, count, work, q);
  } else {
    ier = LateralDense(fp, couplings, dir, fixed, path.solver, count, work, q);
  }
  if (ier != 0) return ier;
  if (path.keep != nullptr && path.solver == GroupSolver::kFactorised) *path.keep = work.solutions;
  out.ww = q[0][0];
  out.weightedWw = q[1][0];
  out.doubleWw = q[1][1];
  if (fixed) {
    out.wt = q[0][2];
    out.weightedWt = q[1][2];
    out.tt = q[2][2];
  }
  return 0;
}

// Whether tests or the benchmark ask for the whole matrices even for a
// symmetric layout (TREMA_GROUP_DENSE set and not "0").
bool DenseGroupPathForced() {
  const char* value = std::getenv("TREMA_GROUP_DENSE");
  return value != nullptr && value[0] != '\0' && !(value[0] == '0' && value[1] == '\0');
}

// The group sums with interaction. `dense`: the whole matrices even for a
// symmetric layout. `keep`: where the solutions of the three systems are
// kept in the piles' order (factorised solver only), or null.
int InteractingPiles(const AnalysisModel& model, const ImpedanceMatrix& kp, double omega, int n,
                     GroupSolver solver, bool dense, PileGroupScratch::State& work, GroupSums& s,
                     detail::GroupFlexibilitySolutions* keep) {
  const FoundationModel& fd = model.foundation;
  ImpedanceMatrix fp = kp;
  if (Invert6(fp) != 0) return kGroupSingularFlexibility;

  // Each pile's own flexibility (rotated into global axes when battered) and
  // torsional stiffness; there is no torsional interaction.
  const auto count = static_cast<std::size_t>(n);
  std::vector<PileTerms>& flex = work.flex;
  flex.resize(count);
  const PileTerms fpTerms = TermsOf(fp);
  for (int i = 0; i < n; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    if (fd.batteredOn != kFlagClear && fd.pileDirectionAngles[8][ii] != 0.0) {
      ImpedanceMatrix fi = RotatePileImpedance(kp, fd, i);
      if (Invert6(fi) != 0) return kGroupSingularFlexibility;
      flex[ii] = TermsOf(fi);
    } else {
      flex[ii] = fpTerms;
    }
    s.srz += PileImpedance(model, kp, i)(kRz, kRz);
  }

  const PairCouplings couplings(model, omega, work);
  std::vector<double>& x = work.x;
  std::vector<double>& y = work.y;
  x.assign(fd.pileX.begin(), fd.pileX.begin() + n);
  y.assign(fd.pileY.begin(), fd.pileY.begin() + n);

  const bool fixed = model.tables.headFixedInt != 0;
  const GroupSymmetry& symmetry = couplings.Symmetry();
  const bool inClasses = solver == GroupSolver::kFactorised && !dense && symmetry.Planes() > 0;
  SystemPath path{solver, inClasses ? &symmetry : nullptr, nullptr};
  if (keep != nullptr) keep->lateralPerPile = fixed ? 2 : 1;

  // Room for the largest system at once, so that the matrix is never moved:
  // with symmetry the matrices of all the classes of one system.
  if (inClasses) {
    std::size_t total = 0;
    for (const GroupSymmetry::Class& c : symmetry.classes) {
      const std::size_t order = static_cast<std::size_t>(c.Orbits()) * (fixed ? 2 : 1);
      total += order * order;
    }
    ReserveLarge(work.matrix, total);
  } else if (solver != GroupSolver::kLiteral) {
    ReserveLarge(work.matrix, (fixed ? 4 : 1) * count * count);
  }

  if (inClasses) {
    std::vector<Complex>& v = work.weights;
    v.assign(3 * count, Complex(0.0, 0.0));
    for (std::size_t i = 0; i < count; ++i) {
      v[i] = 1.0;
      v[count + i] = x[i];
      v[2 * count + i] = y[i];
    }
    const Complex fzz = fp(kZ, kZ);
    const auto block = [&](int i, int j, Complex (&b)[2][2]) {
      b[0][0] = i == j ? flex[static_cast<std::size_t>(i)].zz
                       : couplings.Vertical(PairIndex(std::min(i, j), std::max(i, j), n)) * fzz;
    };
    const int ier = SolveInClasses(symmetry, n, 1, block, v, 3, work);
    if (ier != 0) return ier;
    Complex q[3][3];
    FormsOfSolutions(n, v, work.solutions, 3, q);
    if (keep != nullptr) keep->vertical = work.solutions;
    s.szz = q[0][0];
    s.sxzz = q[1][0];
    s.syzz = q[2][0];
    s.sxxzz = q[1][1];
    s.syyzz = q[2][2];
    s.sxyzz = q[2][1];
  } else {
    // Vertical, in the working matrix that the lateral systems reuse.
    const auto nn = count;
    const bool full = solver == GroupSolver::kLiteral;
    LargeVector<Complex>& f = work.matrix;
    if (full) {
      f.assign(nn * nn, Complex(0.0, 0.0));
    } else {
      if (f.size() < nn * nn) ResizeLarge(f, nn * nn);
    }
    const Complex fzz = fp(kZ, kZ);
    for (std::size_t i = 0; i < nn; ++i) {
      f[i * nn + i] = flex[i].zz;
      const std::size_t first = i + 1 < nn ? PairIndex(static_cast<int>(i), static_cast<int>(i) + 1, n) : 0;
      for (std::size_t j = i + 1; j < nn; ++j) {
        const Complex v = couplings.Vertical(first + (j - i - 1)) * fzz;
        f[i * nn + j] = v;
        if (full) f[j * nn + i] = v;
      }
    }
    std::vector<Complex>& v = work.weights;
    v.assign(3 * nn, Complex(0.0, 0.0));
    for (std::size_t i = 0; i < nn; ++i) {
      v[i] = 1.0;
      v[nn + i] = x[i];
      v[2 * nn + i] = y[i];
    }
    Complex q[3][3];
    const int ier = FlexibilityForms(f, n, v, 3, solver, work.solutions, work.ldlt, q);
    if (ier != 0) return ier;
    if (keep != nullptr && solver == GroupSolver::kFactorised) keep->vertical = work.solutions;
    s.szz = q[0][0];
    s.sxzz = q[1][0];
    s.syzz = q[2][0];
    s.sxxzz = q[1][1];
    s.syyzz = q[2][2];
    s.sxyzz = q[2][1];
  }

  // Lateral x: displacement x with rotation about y, weighted by y.
  LateralSums lx;
  const LateralDirection dirX{&PileTerms::xx, &PileTerms::xry, &PileTerms::ryry, kX, kRy, true};
  path.keep = keep != nullptr ? &keep->lateralX : nullptr;
  int ier = Lateral(fp, couplings, dirX, fixed, y, path, work, lx);
  if (ier != 0) return ier;
  s.sxx = lx.ww;
  s.syxx = lx.weightedWw;
  s.syyxx = lx.doubleWw;
  s.sxry = lx.wt;
  s.syxry = lx.weightedWt;
  s.sry = lx.tt;

  // Lateral y: displacement y with rotation about x, weighted by x.
  LateralSums ly;
  const LateralDirection dirY{&PileTerms::yy, &PileTerms::yrx, &PileTerms::rxrx, kY, kRx, false};
  path.keep = keep != nullptr ? &keep->lateralY : nullptr;
  ier = Lateral(fp, couplings, dirY, fixed, x, path, work, ly);
  if (ier != 0) return ier;
  s.syy = ly.ww;
  s.sxyy = ly.weightedWw;
  s.sxxyy = ly.doubleWw;
  s.syrx = ly.wt;
  s.sxyrx = ly.weightedWt;
  s.srx = ly.tt;
  return 0;
}

}  // namespace

void PileGroupImpedance(const AnalysisModel& model, const ImpedanceMatrix& kp, double omega, ImpedanceMatrix& g,
                        GroupSolver solver, int* status) {
  const int n = model.tables.pileCountInt;
  g.Clear();
  int outcome = 0;
  GroupSums sums;
  if (n < 1 || n > kMaxPiles) {
    outcome = kGroupInvalidLayout;
  } else if (model.foundation.interactionOn == kFlagClear || n == 1) {
    sums = IndependentPiles(model, kp, n);
  } else if (model.tables.pairFactors.size() !=
             static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2) {
    outcome = kGroupInvalidLayout;
  } else {
    // The thread's reusable storage, or storage of this call alone.
    std::unique_ptr<PileGroupScratch::State> own;
    PileGroupScratch::State* work = currentScratch;
    if (work == nullptr) {
      own = std::make_unique<PileGroupScratch::State>();
      work = own.get();
    }
    outcome = InteractingPiles(model, kp, omega, n, solver, DenseGroupPathForced(), *work, sums, nullptr);
    // A nearly singular flexibility matrix can still overflow the sums.
    if (outcome == 0 && !AllFinite(sums)) outcome = kGroupSingularFlexibility;
  }
  if (outcome == 0) Assemble(sums, model.foundation.cgHeight, g);
  if (status != nullptr) *status = outcome;
}

namespace detail {

int SolveGroupFlexibility(const AnalysisModel& model, const ImpedanceMatrix& kp, double omega,
                          GroupFlexibilitySolutions& out, bool dense) {
  out = GroupFlexibilitySolutions{};
  const int n = model.tables.pileCountInt;
  if (n < 2 || n > kMaxPiles || model.foundation.interactionOn == kFlagClear ||
      model.tables.pairFactors.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2) {
    return kGroupInvalidLayout;
  }
  std::unique_ptr<PileGroupScratch::State> own;
  PileGroupScratch::State* work = currentScratch;
  if (work == nullptr) {
    own = std::make_unique<PileGroupScratch::State>();
    work = own.get();
  }
  GroupSums sums;
  const int outcome = InteractingPiles(model, kp, omega, n, GroupSolver::kFactorised, dense || DenseGroupPathForced(),
                                       *work, sums, &out);
  if (outcome != 0) out = GroupFlexibilitySolutions{};
  return outcome;
}

std::vector<GroupPairCoupling> GroupPairCouplings(const AnalysisModel& model, double omega) {
  std::unique_ptr<PileGroupScratch::State> own;
  PileGroupScratch::State* work = currentScratch;
  if (work == nullptr) {
    own = std::make_unique<PileGroupScratch::State>();
    work = own.get();
  }
  const PairCouplings couplings(model, omega, *work);
  std::vector<GroupPairCoupling> out(model.tables.pairFactors.size());
  for (std::size_t p = 0; p < out.size(); ++p) {
    out[p] = {couplings.Vertical(p), couplings.Lateral(p, true), couplings.Lateral(p, false)};
  }
  return out;
}

}  // namespace detail

PileGroupPlan::PileGroupPlan(const AnalysisModel& model) : data_(std::make_unique<Data>()) {
  BuildPairPlan(model.tables.pairFactors, *data_,
                AvailableThreads(model.execution.threads, model.execution.referencePath));
  data_->symmetry = FindGroupSymmetry(model.foundation, model.tables.pileCountInt);
}

PileGroupPlan::~PileGroupPlan() = default;

std::size_t PileGroupPlan::DistinctPairInputs() const { return data_->representative.size(); }

int PileGroupPlan::MirrorPlanes() const { return data_->symmetry.Planes(); }

PileGroupScratch::PileGroupScratch(const PileGroupPlan* plan)
    : state_(std::make_unique<State>()), previous_(currentScratch) {
  if (plan != nullptr) state_->shared = plan->data_.get();
  currentScratch = state_.get();
}

PileGroupScratch::~PileGroupScratch() { currentScratch = previous_; }

}  // namespace trema
