// Rigid-body transformations of 6x6 impedance matrices.
#include "impedance/rigid_transform.h"

#include <cmath>

#include "model/constants.h"

namespace trema {

ImpedanceMatrix RigidTransform(const ImpedanceMatrix& k, const RealMatrix6& t) {
  // W = K T.
  ImpedanceMatrix w;
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 6; ++i) {
      Complex sum(0.0, 0.0);
      for (int m = 0; m < 6; ++m) sum += k(i, m) * t(m, j);
      w(i, j) = sum;
    }
  }
  // R = T^T W, upper triangle mirrored: the impedance is symmetric.
  ImpedanceMatrix r;
  for (int i = 0; i < 6; ++i) {
    for (int j = i; j < 6; ++j) {
      Complex sum(0.0, 0.0);
      for (int m = 0; m < 6; ++m) sum += t(m, i) * w(m, j);
      r(i, j) = sum;
      r(j, i) = sum;
    }
  }
  return r;
}

RealMatrix6 ReferenceTransform(const FoundationModel& foundation, double a) {
  const double xc = foundation.cgX;
  const double yc = foundation.cgY;
  const double zc = foundation.cgHeight;
  RealMatrix6 t = RealMatrix6::Identity();
  t(kX, kRy) = a - zc;
  t(kY, kRx) = zc - a;
  t(kX, kRz) = yc;
  t(kY, kRz) = -xc;
  t(kZ, kRx) = -yc;
  t(kZ, kRy) = xc;
  return t;
}

double DirectionCosine(double angleDegrees) {
  // Degrees to radians with pi/180 as a float; the angle is rounded to float
  // before the cosine, so a right angle gives -4.37e-8 rather than 0.
  return std::cos(single(angleDegrees * kDegreeSingle));
}

ImpedanceMatrix RotatePileImpedance(const ImpedanceMatrix& k, const FoundationModel& foundation, int pile) {
  const auto p = static_cast<std::size_t>(pile);
  // Angle 3a + b (from 0) lies between local axis a and global axis b.
  RealMatrix6 t;
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      const double c = DirectionCosine(foundation.pileDirectionAngles[static_cast<std::size_t>(3 * a + b)][p]);
      t(a, b) = c;
      t(a + 3, b + 3) = c;
    }
  }
  return RigidTransform(k, t);
}

}  // namespace trema
