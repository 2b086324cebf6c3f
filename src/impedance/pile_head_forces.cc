// Forces at the pile heads of a group, from the group solution.
#include "impedance/pile_head_forces.h"

#include <cstddef>

#include "impedance/rigid_transform.h"

namespace trema {

RealMatrix6 GroupHeadTransform(double x, double y, double h) {
  RealMatrix6 t = RealMatrix6::Identity();
  t(kX, kRy) = -h;
  t(kX, kRz) = y;
  t(kY, kRx) = h;
  t(kY, kRz) = -x;
  t(kZ, kRx) = -y;
  t(kZ, kRy) = x;
  return t;
}

namespace detail {

void IndependentHeadForces(const AnalysisModel& model, const ImpedanceMatrix& kp, int n, PileHeadForces& forces) {
  const FoundationModel& fd = model.foundation;
  forces.assign(static_cast<std::size_t>(n), ImpedanceMatrix{});
  for (int i = 0; i < n; ++i) {
    const ImpedanceMatrix k = fd.batteredOn != kFlagClear ? RotatePileImpedance(kp, fd, i) : kp;
    ImpedanceMatrix kept;
    for (int d = 0; d < 6; ++d) kept(d, d) = k(d, d);
    kept(kX, kRy) = k(kX, kRy);
    kept(kRy, kX) = k(kX, kRy);
    kept(kY, kRx) = k(kY, kRx);
    kept(kRx, kY) = k(kY, kRx);
    const auto ii = static_cast<std::size_t>(i);
    const RealMatrix6 t = GroupHeadTransform(fd.pileX[ii], fd.pileY[ii], fd.cgHeight);
    ImpedanceMatrix& p = forces[ii];
    for (int j = 0; j < 6; ++j) {
      for (int r = 0; r < 6; ++r) {
        Complex sum(0.0, 0.0);
        for (int m = 0; m < 6; ++m) sum += kept(r, m) * t(m, j);
        p(r, j) = sum;
      }
    }
  }
}

void VerticalHeadForces(int n, const Complex* solutions, PileHeadForces& forces) {
  const auto nn = static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < nn; ++i) {
    ImpedanceMatrix& p = forces[i];
    p(kZ, kZ) = solutions[i];
    p(kZ, kRy) = solutions[nn + i];
    p(kZ, kRx) = -solutions[2 * nn + i];
  }
}

void LateralHeadForces(int n, bool fixed, bool xDirection, double h, const Complex* solutions,
                       PileHeadForces& forces) {
  const int per = fixed ? 2 : 1;
  const auto m = static_cast<std::size_t>(per * n);
  // The force and moment of this direction, the rotation coupled with it,
  // and the sign of the plan weight in the head displacement for a unit
  // rotation about z (dx = +y rz, dy = -x rz) and of the depth for a unit
  // rotation of the coupled kind (dx = -h ry, dy = +h rx).
  const int force = xDirection ? kX : kY;
  const int moment = xDirection ? kRy : kRx;
  const double planSign = xDirection ? 1.0 : -1.0;
  const double depth = xDirection ? -h : h;
  const Complex* ones = solutions;
  const Complex* weighted = solutions + m;
  const Complex* rotations = fixed ? solutions + 2 * m : nullptr;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    ImpedanceMatrix& p = forces[i];
    for (int k = 0; k < per; ++k) {
      const std::size_t at = static_cast<std::size_t>(per) * i + static_cast<std::size_t>(k);
      const int row = k == 0 ? force : moment;
      p(row, force) = ones[at];
      p(row, kRz) = planSign * weighted[at];
      p(row, moment) = depth * ones[at] + (fixed ? rotations[at] : Complex(0.0, 0.0));
    }
  }
}

void TorsionHeadForce(int pile, Complex torsion, PileHeadForces& forces) {
  forces[static_cast<std::size_t>(pile)](kRz, kRz) = torsion;
}

}  // namespace detail

}  // namespace trema
