/*
 * Tests the rigid-body transforms applied to 6x6 complex impedance matrices. RigidTransform(K, T)
 * is checked as the congruence T^T K T, and ReferenceTransform builds the real matrix T that moves
 * the reference point to the centre of gravity from a depth a. RotatePileImpedance turns a pile
 * impedance by direction cosines taken from nine angles stored per pile, and DirectionCosine
 * supplies those cosines. The shift and rotation results are compared term by term with closed
 * forms.
 */
#include "impedance/rigid_transform.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "support/closeness.h"
#include "support/model_builders.h"

namespace trema {
namespace {

// A symmetric impedance with every entry distinct.
ImpedanceMatrix SampleImpedance() {
  // Only the upper triangle is computed and then mirrored, so K stays symmetric. Diagonals are 100
  // + 10i and dominate, and off-diagonals are small: entry (0, 1) is 1.5 + 0.2i.
  ImpedanceMatrix k;
  for (int i = 0; i < 6; ++i) {
    for (int j = i; j < 6; ++j) {
      const Complex v(i == j ? 100.0 + 10.0 * i : 1.0 + i + 0.5 * j, 0.3 * (i + 1) - 0.1 * j);
      k(i, j) = v;
      k(j, i) = v;
    }
  }
  return k;
}

using testing::Diagonal;

TEST(RigidTransformTest, IdentityKeepsTheMatrix) {
  const ImpedanceMatrix k = SampleImpedance();
  // With T the identity, every product is exact, so the arrays must match bit for bit.
  const ImpedanceMatrix r = RigidTransform(k, RealMatrix6::Identity());
  EXPECT_EQ(k.data, r.data);
}

TEST(RigidTransformTest, MatchesTheDirectCongruence) {
  const ImpedanceMatrix k = SampleImpedance();
  // A dense, non-orthogonal T built from sines, so every entry of K reaches every entry of the
  // result.
  RealMatrix6 t;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) t(i, j) = std::sin(1.0 + i + 7.0 * j);
  }
  ImpedanceMatrix expected;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      Complex sum;
      for (int a = 0; a < 6; ++a) {
        // (T^T K T)(i, j) = sum over a, b of T(a, i) K(a, b) T(b, j), written out in full as an
        // independent reference.
        for (int b = 0; b < 6; ++b) sum += t(a, i) * k(a, b) * t(b, j);
      }
      expected(i, j) = sum;
    }
  }
  // The absolute tolerance allows for a different summation order in RigidTransform.
  EXPECT_TRUE(testing::MatrixPartsClose(RigidTransform(k, t), expected, testing::Absolute(1e-11)));
}

TEST(ReferenceTransformTest, EntriesOfTheShiftToTheCentreOfGravity) {
  FoundationModel f;
  f.cgX = 1.5;
  f.cgY = -2.0;
  f.cgHeight = 0.75;
  const double a = 3.0;
  const RealMatrix6 t = ReferenceTransform(f, a);
  RealMatrix6 expected = RealMatrix6::Identity();
  // Worked entries for cgX 1.5, cgY -2, cgHeight 0.75 and a = 3: (0, 4) = a - cgHeight = 2.25 and
  // (1, 3) = -2.25; (0, 5) = cgY, (1, 5) = -cgX, (2, 3) = -cgY, (2, 4) = cgX.
  expected(0, 4) = a - 0.75;
  expected(1, 3) = 0.75 - a;
  expected(0, 5) = -2.0;
  expected(1, 5) = -1.5;
  expected(2, 3) = 2.0;
  expected(2, 4) = 1.5;
  EXPECT_EQ(expected.data, t.data);
}

TEST(ReferenceTransformTest, PureShiftAlongZ) {
  FoundationModel f;
  const double zc = 2.5;
  f.cgHeight = zc;
  const Complex kxx(100.0, 10.0);
  const Complex kyy(120.0, 12.0);
  const Complex krx(900.0, 20.0);
  const Complex kry(800.0, 25.0);
  const ImpedanceMatrix k = Diagonal({kxx, kyy, Complex(300.0, 30.0), krx, kry, Complex(500.0, 5.0)});
  // With a = 0 the shift is -zc along z. For example r(Ry, Ry) = kry + 6.25 kxx = 1425 + 87.5i.
  const ImpedanceMatrix r = RigidTransform(k, ReferenceTransform(f, 0.0));
  EXPECT_EQ(-zc * kxx, r(kX, kRy));
  EXPECT_EQ(-zc * kxx, r(kRy, kX));
  EXPECT_EQ(kry + zc * zc * kxx, r(kRy, kRy));
  EXPECT_EQ(zc * kyy, r(kY, kRx));
  EXPECT_EQ(krx + zc * zc * kyy, r(kRx, kRx));
  EXPECT_EQ(kxx, r(kX, kX));
  EXPECT_EQ(Complex(0.0, 0.0), r(kX, kY));
  EXPECT_EQ(Complex(0.0, 0.0), r(kZ, kRx));

  // A point at depth a = zc coincides with the centre of gravity.
  EXPECT_EQ(k.data, RigidTransform(k, ReferenceTransform(f, zc)).data);
}

// Writes the nine angles into column 0 only, so the result describes pile index 0. The angles {0,
// 90, 90, 90, 0, 90, 90, 90, 0} give cosines 1 on the diagonal of the direction matrix.
FoundationModel OnePile(std::array<double, 9> angles) {
  FoundationModel f;
  for (std::size_t j = 0; j < 9; ++j) f.pileDirectionAngles[j][0] = angles[j];
  return f;
}

TEST(RotatePileImpedanceTest, RightAngleCosineIsTheFloatValue) {
  // The cosine of 90 degrees is not returned as zero but as about -4.37e-8, so right angles leave
  // small terms in rotated matrices.
  EXPECT_NEAR(-4.371139e-8, DirectionCosine(90.0), 1e-13);
  EXPECT_EQ(1.0, DirectionCosine(0.0));
}

TEST(RotatePileImpedanceTest, UnbatteredPileKeepsItsImpedanceUpToFloatTerms) {
  const ImpedanceMatrix k = SampleImpedance();
  const ImpedanceMatrix r = RotatePileImpedance(k, OnePile({0, 90, 90, 90, 0, 90, 90, 90, 0}), 0);
  // Each rotated entry picks up a few terms of size c90 times an entry of K, which gives the bound
  // 4.4e-8 * 4 * the largest modulus.
  EXPECT_TRUE(testing::MatrixPartsClose(r, k, testing::Absolute(4.4e-8 * 4.0 * testing::LargestModulus(k))));
  // The small terms are there: (x, y) of a diagonal K picks up c90 (kxx + kyy).
  const ImpedanceMatrix d =
      Diagonal({Complex(100.0, 1.0), Complex(200.0, 2.0), Complex(300.0, 3.0), Complex(1.0), Complex(1.0),
                Complex(1.0)});
  const ImpedanceMatrix rd = RotatePileImpedance(d, OnePile({0, 90, 90, 90, 0, 90, 90, 90, 0}), 0);
  const double c90 = DirectionCosine(90.0);
  // For a diagonal K, (x, y) is c90 (kxx + kyy) = c90 * 300, which is nonzero, as the next line
  // checks.
  EXPECT_NEAR(c90 * 300.0, rd(kX, kY).real(), 1e-12);
  EXPECT_NE(0.0, rd(kX, kY).real());
}

TEST(RotatePileImpedanceTest, PileBatteredInTheXzPlane) {
  const double e = 15.0;
  const double c = std::cos(e * std::numbers::pi / 180.0);
  const double s = std::sin(e * std::numbers::pi / 180.0);
  const Complex kxx(100.0, 5.0);
  const Complex kzz(400.0, 20.0);
  const Complex kry(700.0, 9.0);
  const ImpedanceMatrix k = Diagonal({kxx, Complex(100.0, 5.0), kzz, Complex(700.0, 9.0), kry, Complex(50.0, 1.0)});
  // A pile battered 15 degrees in the x-z plane: the angle pattern mixes the x and z axes and
  // keeps y. With c^2 = 0.933 and s^2 = 0.067, r(X, X) ≈ 93.3 + 26.8 = 120.1.
  const ImpedanceMatrix r = RotatePileImpedance(k, OnePile({e, 90, e + 90, 90, 0, 90, 90 - e, 90, e}), 0);
  const double tol = 1e-5;
  EXPECT_NEAR((c * c * kxx + s * s * kzz).real(), r(kX, kX).real(), tol);
  EXPECT_NEAR((c * c * kxx + s * s * kzz).imag(), r(kX, kX).imag(), tol);
  EXPECT_NEAR((s * c * (kzz - kxx)).real(), r(kX, kZ).real(), tol);
  EXPECT_NEAR((s * s * kxx + c * c * kzz).real(), r(kZ, kZ).real(), tol);
  EXPECT_NEAR(kry.real(), r(kRy, kRy).real(), tol);
  EXPECT_NEAR(100.0, r(kY, kY).real(), tol);
  EXPECT_EQ(r(kX, kZ), r(kZ, kX));
}

TEST(RotatePileImpedanceTest, ReadsTheAnglesOfTheGivenPile) {
  FoundationModel f;
  const std::array<double, 9> unbattered{0, 90, 90, 90, 0, 90, 90, 90, 0};
  const std::array<double, 9> battered{20, 90, 110, 90, 0, 90, 70, 90, 20};
  for (std::size_t j = 0; j < 9; ++j) {
    f.pileDirectionAngles[j][0] = unbattered[j];
    f.pileDirectionAngles[j][3] = battered[j];
  }
  const ImpedanceMatrix k = SampleImpedance();
  // Angles stored in column 3 must give the same matrix as the one-pile model, so the pile index
  // selects the column of pileDirectionAngles.
  EXPECT_EQ(RotatePileImpedance(k, OnePile(battered), 0).data, RotatePileImpedance(k, f, 3).data);
  EXPECT_EQ(RotatePileImpedance(k, OnePile(unbattered), 0).data, RotatePileImpedance(k, f, 0).data);
}

}  // namespace
}  // namespace trema
