// Impedance of a pile group under a rigid cap.
//
// Without interaction the piles' own impedances are moved to the reference
// point and added. With interaction the group flexibility matrices (vertical,
// and lateral in each horizontal direction) couple every pair of piles by the
// single-pile flexibility times an interaction factor; the stiffness sums of
// the cap follow from the inverse of those matrices weighted by the pile
// positions. Only bilinear forms v^T F^-1 u with a few weight vectors are
// needed, so the production path solves F X = V once per matrix instead of
// forming the inverse.
#include "impedance/pile_group.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "impedance/pile_group_factors.h"
#include "impedance/rigid_transform.h"
#include "numerics/dense_complex.h"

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
  return model.foundation.batteredOn != 0 ? RotatePileImpedance(kp, model.foundation, pile) : kp;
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
// weight vectors stored one after another in `weights`. Returns 0 or 129.
int FlexibilityForms(std::vector<Complex>& f, int m, const std::vector<Complex>& weights, int count,
                     GroupSolver solver, Complex q[3][3]) {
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
  const int ier = SymmetricLdltFactor(f.data(), m, m);
  if (ier != 0) return ier;
  std::vector<Complex> solutions(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(count * m));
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

// Interaction factors of every pair at this frequency, in the order of PairIndex.
struct PairCoupling {
  Complex vertical;
  std::array<Complex, 3> lateralX;  // loading along x
  std::array<Complex, 3> lateralY;  // loading along y
};

std::vector<PairCoupling> PairCouplings(const AnalysisModel& model, double omega, int n) {
  const SoilProfile& soil = model.soil;
  const FoundationModel& fd = model.foundation;
  // Dimensionless frequencies of the vertical and the lateral waves.
  double av = 0.0;
  double ah = 0.0;
  if (soil.tipVs != 0.0) {
    const double reach = 2.0 * model.tables.pileRadiusMean[0] * omega;
    av = reach / soil.tipVs;
    ah = av;
    if (fd.interactionCount == 1) {
      av = reach / MeanShearVelocity(soil);
      ah = av;
    } else if (fd.interactionCount == 2 && fd.endBearing == 0) {
      ah = reach / MeanShearVelocity(soil);
    }
  }

  const std::size_t pairs = static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2;
  std::vector<PairCoupling> out(pairs);
  const bool dynamic = omega > kStaticFactorLimit;
  for (std::size_t p = 0; p < pairs; ++p) {
    const PairFactors& pf = model.tables.pairFactors[p];
    PairCoupling& c = out[p];
    if (!dynamic) {
      c.vertical = Complex(single(pf.vertical), 0.0);
      const double cx = std::cos(pf.angleX);
      const double sx = std::sin(pf.angleX);
      const double cy = std::cos(pf.angleY);
      const double sy = std::sin(pf.angleY);
      for (std::size_t k = 0; k < 3; ++k) {
        c.lateralX[k] = Complex(single(pf.lateral0[k] * cx * cx + pf.lateral90[k] * sx * sx), 0.0);
        c.lateralY[k] = Complex(single(pf.lateral0[k] * cy * cy + pf.lateral90[k] * sy * sy), 0.0);
      }
      continue;
    }
    c.vertical = DynamicVerticalFactor(av, pf.spacing, pf.vertical);
    // The waves are the same for both directions; only the loading angle differs.
    const LateralWaveFactors waves = DynamicLateralWaves(ah, pf.spacing, pf.lateral0, pf.lateral90);
    const double cx = std::cos(pf.angleX) * std::cos(pf.angleX);
    const double sx = std::sin(pf.angleX) * std::sin(pf.angleX);
    const double cy = std::cos(pf.angleY) * std::cos(pf.angleY);
    const double sy = std::sin(pf.angleY) * std::sin(pf.angleY);
    for (std::size_t k = 0; k < 3; ++k) {
      c.lateralX[k] = waves.across[k] * sx + waves.along[k] * cx;
      c.lateralY[k] = waves.across[k] * sy + waves.along[k] * cy;
    }
  }
  return out;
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

int Lateral(const std::vector<PileTerms>& flex, const ImpedanceMatrix& fp,
            const std::vector<PairCoupling>& couplings, const LateralDirection& dir, bool fixed,
            const std::vector<double>& weight, GroupSolver solver, std::vector<Complex>& f, LateralSums& out) {
  const int n = static_cast<int>(flex.size());
  const int per = fixed ? 2 : 1;
  const int m = per * n;
  const auto mm = static_cast<std::size_t>(m);
  f.assign(mm * mm, Complex(0.0, 0.0));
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
      at(per * i, per * i + 1) = fi.*dir.wt;
      at(per * i + 1, per * i) = fi.*dir.wt;
      at(per * i + 1, per * i + 1) = fi.*dir.tt;
    }
    for (int j = i + 1; j < n; ++j) {
      const PairCoupling& c = couplings[PairIndex(i, j, n)];
      const std::array<Complex, 3>& alpha = dir.xDirection ? c.lateralX : c.lateralY;
      // The same block couples (i, j) and (j, i).
      for (const auto& [r, s] : {std::pair{i, j}, std::pair{j, i}}) {
        at(per * r, per * s) = alpha[0] * fww;
        if (fixed) {
          at(per * r, per * s + 1) = alpha[1] * fwt;
          at(per * r + 1, per * s) = alpha[1] * ftw;
          at(per * r + 1, per * s + 1) = alpha[2] * ftt;
        }
      }
    }
  }
  // Weight vectors: ones on w, the plan coordinate on w, ones on theta.
  const int count = fixed ? 3 : 2;
  std::vector<Complex> v(static_cast<std::size_t>(count) * mm, Complex(0.0, 0.0));
  for (int i = 0; i < n; ++i) {
    const auto w = static_cast<std::size_t>(per * i);
    v[w] = 1.0;
    v[mm + w] = weight[static_cast<std::size_t>(i)];
    if (fixed) v[2 * mm + w + 1] = 1.0;
  }
  Complex q[3][3];
  const int ier = FlexibilityForms(f, m, v, count, solver, q);
  if (ier != 0) return ier;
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

int InteractingPiles(const AnalysisModel& model, const ImpedanceMatrix& kp, double omega, int n,
                     GroupSolver solver, GroupSums& s) {
  const FoundationModel& fd = model.foundation;
  ImpedanceMatrix fp = kp;
  if (Invert6(fp) != 0) return kGroupSingularFlexibility;

  // Each pile's own flexibility (rotated into global axes when battered) and
  // torsional stiffness; there is no torsional interaction.
  const auto count = static_cast<std::size_t>(n);
  std::vector<PileTerms> flex(count);
  const PileTerms fpTerms = TermsOf(fp);
  for (int i = 0; i < n; ++i) {
    const auto ii = static_cast<std::size_t>(i);
    if (fd.batteredOn != 0 && fd.pileDirectionAngles[8][ii] != 0.0) {
      ImpedanceMatrix fi = RotatePileImpedance(kp, fd, i);
      if (Invert6(fi) != 0) return kGroupSingularFlexibility;
      flex[ii] = TermsOf(fi);
    } else {
      flex[ii] = fpTerms;
    }
    s.srz += PileImpedance(model, kp, i)(kRz, kRz);
  }

  const std::vector<PairCoupling> couplings = PairCouplings(model, omega, n);
  std::vector<double> x(fd.pileX.begin(), fd.pileX.begin() + n);
  std::vector<double> y(fd.pileY.begin(), fd.pileY.begin() + n);

  // One working matrix, reused: order n (vertical), then 2n or n (lateral).
  std::vector<Complex> f;

  // Vertical.
  {
    const auto nn = count;
    f.assign(nn * nn, Complex(0.0, 0.0));
    const Complex fzz = fp(kZ, kZ);
    for (std::size_t i = 0; i < nn; ++i) {
      f[i * nn + i] = flex[i].zz;
      for (std::size_t j = i + 1; j < nn; ++j) {
        const Complex v = couplings[PairIndex(static_cast<int>(i), static_cast<int>(j), n)].vertical * fzz;
        f[j * nn + i] = v;
        f[i * nn + j] = v;
      }
    }
    std::vector<Complex> v(3 * nn);
    for (std::size_t i = 0; i < nn; ++i) {
      v[i] = 1.0;
      v[nn + i] = x[i];
      v[2 * nn + i] = y[i];
    }
    Complex q[3][3];
    const int ier = FlexibilityForms(f, n, v, 3, solver, q);
    if (ier != 0) return ier;
    s.szz = q[0][0];
    s.sxzz = q[1][0];
    s.syzz = q[2][0];
    s.sxxzz = q[1][1];
    s.syyzz = q[2][2];
    s.sxyzz = q[2][1];
  }

  const bool fixed = model.tables.headFixedInt != 0;
  // Lateral x: displacement x with rotation about y, weighted by y.
  LateralSums lx;
  const LateralDirection dirX{&PileTerms::xx, &PileTerms::xry, &PileTerms::ryry, kX, kRy, true};
  int ier = Lateral(flex, fp, couplings, dirX, fixed, y, solver, f, lx);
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
  ier = Lateral(flex, fp, couplings, dirY, fixed, x, solver, f, ly);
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
  } else if (model.foundation.interactionOn == 0 || n == 1) {
    sums = IndependentPiles(model, kp, n);
  } else if (model.tables.pairFactors.size() !=
             static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2) {
    outcome = kGroupInvalidLayout;
  } else {
    outcome = InteractingPiles(model, kp, omega, n, solver, sums);
    // A nearly singular flexibility matrix can still overflow the sums.
    if (outcome == 0 && !AllFinite(sums)) outcome = kGroupSingularFlexibility;
  }
  if (outcome == 0) Assemble(sums, model.foundation.cgHeight, g);
  if (status != nullptr) *status = outcome;
}

}  // namespace trema
