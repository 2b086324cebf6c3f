// The group impedance with pile-soil-pile interaction against a plain dense
// evaluation of its definition: the full vertical and lateral flexibility
// matrices are formed entry by entry, inverted by Gauss-Jordan elimination
// with row pivoting, and every stiffness sum of the cap is accumulated by
// explicit double loops before the cap matrix is assembled. Three piles at
// irregular positions (one battered), the centre of gravity above the heads,
// fixed and pinned heads, static and dynamic factors.
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "impedance/pile_group.h"
#include "impedance/pile_group_factors.h"
#include "impedance/rigid_transform.h"

namespace trema {
namespace {

using Dense = std::vector<std::vector<Complex>>;

// Takes its argument by value, so the caller's matrix is left intact. For each column it picks the
// row with the largest modulus as the pivot, swaps it into place in both a and inv, scales it to a
// unit pivot and clears that column from every other row; when all columns are done, inv holds the
// inverse.
Dense Inverse(Dense a) {
  const std::size_t n = a.size();
  Dense inv(n, std::vector<Complex>(n, Complex(0.0, 0.0)));
  for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1.0;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
    }
    // Rows are swapped in both matrices so that every later row operation stays paired.
    std::swap(a[c], a[p]);
    std::swap(inv[c], inv[p]);
    const Complex pivot = a[c][c];
    for (std::size_t k = 0; k < n; ++k) {
      a[c][k] /= pivot;
      inv[c][k] /= pivot;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const Complex f = a[r][c];
      for (std::size_t k = 0; k < n; ++k) {
        a[r][k] -= f * a[c][k];
        inv[r][k] -= f * inv[c][k];
      }
    }
  }
  return inv;
}

// Copies the 6 by 6 entries so that Inverse can work on them.
Dense ToDense(const ImpedanceMatrix& m) {
  Dense d(6, std::vector<Complex>(6));
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = m(i, j);
  }
  return d;
}

// Single-pile head impedance: complex diagonal terms, and symmetric couplings of X with Ry and Y
// with Rx of opposite sign.
ImpedanceMatrix PileHead() {
  ImpedanceMatrix k;
  k(kX, kX) = Complex(1.2e5, 3.0e3);
  k(kY, kY) = Complex(1.1e5, 2.8e3);
  k(kZ, kZ) = Complex(5.0e5, 1.0e4);
  k(kRx, kRx) = Complex(8.0e4, 9.0e2);
  k(kRy, kRy) = Complex(8.5e4, 9.5e2);
  k(kRz, kRz) = Complex(2.0e4, 2.0e2);
  k(kX, kRy) = k(kRy, kX) = Complex(-2.5e4, -4.0e2);
  k(kY, kRx) = k(kRx, kY) = Complex(2.4e4, 3.8e2);
  return k;
}

constexpr int kPiles = 3;
constexpr double kX0[kPiles] = {0.0, 1.8, 0.4};
constexpr double kY0[kPiles] = {0.0, 0.3, 2.1};
constexpr double kHeight = 0.8;
constexpr double kRadius = 0.3;
constexpr double kTipVs = 300.0;

std::unique_ptr<AnalysisModel> ThreePiles(int headFixed) {
  auto m = std::make_unique<AnalysisModel>();
  FoundationModel& f = m->foundation;
  f.pileCount = kPiles;
  f.interactionOn = 1;
  f.interactionCount = 2;
  // End bearing makes the dynamic factors use the tip velocity for both waves.
  f.endBearing = 1;
  f.batteredOn = 1;
  f.cgHeight = kHeight;
  m->tables.pileCountInt = kPiles;
  m->tables.headFixedInt = headFixed;
  m->tables.pileRadiusMean[0] = kRadius;
  m->soil.tipVs = kTipVs;
  // Nine direction angles in degrees; this set leaves the pile vertical.
  const std::array<double, 9> vertical{0, 90, 90, 90, 0, 90, 90, 90, 0};
  // Tilts the pile by 10 degrees in the x-z plane.
  const std::array<double, 9> battered{10, 90, 100, 90, 0, 90, 80, 90, 10};
  for (int i = 0; i < kPiles; ++i) {
    const auto k = static_cast<std::size_t>(i);
    f.pileX[k] = kX0[i];
    f.pileY[k] = kY0[i];
    // Only pile index 2 is battered, so only its own flexibility differs from the shared
    // single-pile one.
    const std::array<double, 9>& angles = i == 2 ? battered : vertical;
    for (std::size_t j = 0; j < 9; ++j) f.pileDirectionAngles[j][k] = angles[j];
  }
  // The pair table is filled by hand so that each pair has distinct factors, and an index mix-up
  // would show.
  m->tables.pairFactors.resize(3);
  for (int i = 0; i < kPiles; ++i) {
    for (int j = i + 1; j < kPiles; ++j) {
      PairFactors& p = m->tables.pairFactors[PairIndex(i, j, kPiles)];
      const double dx = kX0[j] - kX0[i];
      const double dy = kY0[j] - kY0[i];
      // Spacing in diameters; all dx and dy here are nonzero, so both atan ratios are finite.
      p.spacing = std::sqrt(dx * dx + dy * dy) * 0.5 / kRadius;
      p.angleX = std::atan(std::fabs(dy) / std::fabs(dx));
      p.angleY = std::atan(std::fabs(dx) / std::fabs(dy));
      p.vertical = 0.3 + 0.01 * (i + j);
      p.lateral0 = {0.25 + 0.01 * i, 0.12, 0.05 + 0.01 * j};
      p.lateral90 = {0.18, 0.07 + 0.01 * j, 0.03};
    }
  }
  return m;
}

struct Factors {
  Complex vertical;
  std::array<Complex, 3> x, y;
};

// Up to omega 10 the static factors are used: lateral0 and lateral90 are blended by cos^2 and
// sin^2 of the pair angle and rounded to float. Above 10 the dynamic functions take a = 2 r omega
// / Vs, e.g. 2 * 0.3 * 40 / 300 = 0.08.
Factors FactorsOf(const PairFactors& p, double omega) {
  Factors f;
  if (omega <= 10.0) {
    const auto single = [](double v) { return Complex(static_cast<double>(static_cast<float>(v)), 0.0); };
    f.vertical = single(p.vertical);
    for (std::size_t k = 0; k < 3; ++k) {
      f.x[k] = single(p.lateral0[k] * std::pow(std::cos(p.angleX), 2) + p.lateral90[k] * std::pow(std::sin(p.angleX), 2));
      f.y[k] = single(p.lateral0[k] * std::pow(std::cos(p.angleY), 2) + p.lateral90[k] * std::pow(std::sin(p.angleY), 2));
    }
    return f;
  }
  const double a = 2.0 * kRadius * omega / kTipVs;  // end-bearing: both waves at the tip velocity
  f.vertical = DynamicVerticalFactor(a, p.spacing, p.vertical);
  f.x = DynamicLateralFactors(a, p.spacing, p.angleX, p.lateral0, p.lateral90);
  f.y = DynamicLateralFactors(a, p.spacing, p.angleY, p.lateral0, p.lateral90);
  return f;
}

// Sums of one horizontal direction: (ww, weighted ww, doubly weighted ww,
// w-theta, weighted w-theta, theta-theta).
std::array<Complex, 6> LateralSums(const Dense& fp, const std::vector<Dense>& own, const AnalysisModel& m,
                                   double omega, int w, int t, bool xDirection, bool fixed, const double* weight) {
  // Fixed heads carry a displacement and a rotation for each pile; pinned heads carry only the
  // displacement.
  const std::size_t per = fixed ? 2 : 1;
  const std::size_t order = per * kPiles;
  Dense f(order, std::vector<Complex>(order));
  const auto uw = static_cast<std::size_t>(w);
  const auto ut = static_cast<std::size_t>(t);
  for (int i = 0; i < kPiles; ++i) {
    for (int j = 0; j < kPiles; ++j) {
      Complex block[2][2];
      const auto ui = static_cast<std::size_t>(i);
      const auto uj = static_cast<std::size_t>(j);
      // On the diagonal is the pile's own flexibility, rotated for a battered pile; off it is the
      // single-pile flexibility scaled by the pair factors: al[0] for sway, al[1] for the
      // coupling, al[2] for rotation.
      if (i == j) {
        block[0][0] = own[ui][uw][uw];
        block[0][1] = own[ui][uw][ut];
        block[1][0] = own[ui][uw][ut];
        block[1][1] = own[ui][ut][ut];
      } else {
        const Factors fac = FactorsOf(m.tables.pairFactors[PairIndex(std::min(i, j), std::max(i, j), kPiles)], omega);
        const std::array<Complex, 3>& al = xDirection ? fac.x : fac.y;
        block[0][0] = al[0] * fp[uw][uw];
        block[0][1] = al[1] * fp[uw][ut];
        block[1][0] = al[1] * fp[ut][uw];
        block[1][1] = al[2] * fp[ut][ut];
      }
      // When per is 1, only block[0][0] is placed.
      for (std::size_t p = 0; p < per; ++p) {
        for (std::size_t q = 0; q < per; ++q) f[per * ui + p][per * uj + q] = block[p][q];
      }
    }
  }
  const Dense s = Inverse(f);
  std::array<Complex, 6> out{};
  // The inverse gives head stiffnesses; they are summed plain, weighted by the other coordinate,
  // and doubly weighted, plus the rotation sums for fixed heads.
  for (std::size_t i = 0; i < kPiles; ++i) {
    for (std::size_t j = 0; j < kPiles; ++j) {
      out[0] += s[per * i][per * j];
      out[1] += weight[i] * s[per * i][per * j];
      out[2] += weight[i] * weight[j] * s[per * i][per * j];
      if (fixed) {
        out[3] += s[per * i][per * j + 1];
        out[4] += weight[i] * s[per * i][per * j + 1];
        out[5] += s[per * i + 1][per * j + 1];
      }
    }
  }
  return out;
}

ImpedanceMatrix Reference(const AnalysisModel& m, const ImpedanceMatrix& kp, double omega, bool fixed) {
  // fp is the inverse of kp, the flexibility shared by every unrotated pile.
  const Dense fp = Inverse(ToDense(kp));
  std::vector<Dense> own;
  Complex srz(0.0, 0.0);
  for (int i = 0; i < kPiles; ++i) {
    const ImpedanceMatrix rotated = RotatePileImpedance(kp, m.foundation, i);
    own.push_back(i == 2 ? Inverse(ToDense(rotated)) : fp);
    // Torsion enters only through each rotated pile's own Rz stiffness, with no interaction.
    srz += rotated(kRz, kRz);
  }
  // The vertical flexibility holds each pile's own zz term on the diagonal and the vertical factor
  // times fp's zz term off it.
  Dense fv(kPiles, std::vector<Complex>(kPiles));
  for (int i = 0; i < kPiles; ++i) {
    for (int j = 0; j < kPiles; ++j) {
      const auto ui = static_cast<std::size_t>(i);
      const auto uj = static_cast<std::size_t>(j);
      fv[ui][uj] = i == j ? own[ui][kZ][kZ]
                          : FactorsOf(m.tables.pairFactors[PairIndex(std::min(i, j), std::max(i, j), kPiles)], omega)
                                    .vertical *
                                fp[kZ][kZ];
    }
  }
  const Dense sv = Inverse(fv);
  // Complex values start at zero, so the sums need no explicit start.
  Complex szz, sxzz, syzz, sxxzz, syyzz, sxyzz;
  for (std::size_t i = 0; i < kPiles; ++i) {
    for (std::size_t j = 0; j < kPiles; ++j) {
      szz += sv[i][j];
      sxzz += kX0[i] * sv[i][j];
      syzz += kY0[i] * sv[i][j];
      sxxzz += kX0[i] * kX0[j] * sv[i][j];
      syyzz += kY0[i] * kY0[j] * sv[i][j];
      sxyzz += kY0[i] * kX0[j] * sv[i][j];
    }
  }
  // Sway in x couples with rotation about y and is weighted by y; sway in y couples with rotation
  // about x and is weighted by x.
  const std::array<Complex, 6> lx = LateralSums(fp, own, m, omega, kX, kRy, true, fixed, kY0);
  const std::array<Complex, 6> ly = LateralSums(fp, own, m, omega, kY, kRx, false, fixed, kX0);
  const Complex &sxx = lx[0], &syxx = lx[1], &syyxx = lx[2], &sxry = lx[3], &syxry = lx[4], &sry = lx[5];
  const Complex &syy = ly[0], &sxyy = ly[1], &sxxyy = ly[2], &syrx = ly[3], &sxyrx = ly[4], &srx = ly[5];
  // h is the height of the centre of gravity above the heads; moving the matrix there adds h
  // terms, e.g. X-Ry becomes sxry - h sxx.
  const double h = kHeight;
  ImpedanceMatrix g;
  // Writes both triangles, so the assembled matrix is symmetric.
  const auto set = [&g](int i, int j, Complex v) { g(i, j) = g(j, i) = v; };
  set(kX, kX, sxx);
  set(kY, kY, syy);
  set(kZ, kZ, szz);
  set(kX, kRy, sxry - h * sxx);
  set(kX, kRz, syxx);
  set(kY, kRx, syrx + h * syy);
  set(kY, kRz, -sxyy);
  set(kZ, kRx, -syzz);
  set(kZ, kRy, sxzz);
  set(kRx, kRx, srx + syyzz + h * h * syy + 2.0 * h * syrx);
  set(kRx, kRy, -sxyzz);
  set(kRx, kRz, -h * sxyy - sxyrx);
  set(kRy, kRy, sry + sxxzz + h * h * sxx - 2.0 * h * sxry);
  set(kRy, kRz, syxry - h * syxx);
  set(kRz, kRz, srz + syyxx + sxxyy);
  return g;
}

TEST(PileGroupSumsTest, MatchesTheDenseDefinition) {
  const ImpedanceMatrix kp = PileHead();
  for (const int headFixed : {1, 0}) {
    SCOPED_TRACE(headFixed);
    const auto m = ThreePiles(headFixed);
    // Omega 5 takes the static branch of FactorsOf and omega 40 the dynamic one.
    for (const double omega : {5.0, 40.0}) {
      SCOPED_TRACE(omega);
      const ImpedanceMatrix expected = Reference(*m, kp, omega, headFixed != 0);
      // The largest entry sets an absolute floor, so entries near zero are not held to a relative
      // bound.
      double largest = 0.0;
      for (const Complex& v : expected.data) largest = std::max(largest, std::abs(v));
      // Both solvers must reproduce the dense reference to the same tolerance.
      for (const GroupSolver solver : {GroupSolver::kLiteral, GroupSolver::kFactorised}) {
        SCOPED_TRACE(static_cast<int>(solver));
        ImpedanceMatrix g;
        int status = -1;
        PileGroupImpedance(*m, kp, omega, g, solver, &status);
        ASSERT_EQ(0, status);
        for (int i = 0; i < 6; ++i) {
          for (int j = 0; j < 6; ++j) {
            SCOPED_TRACE(testing::Message() << "(" << i << "," << j << ")");
            EXPECT_LE(std::abs(g(i, j) - expected(i, j)), 1e-11 * std::abs(expected(i, j)) + 1e-14 * largest)
                << expected(i, j) << " vs " << g(i, j);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace trema
