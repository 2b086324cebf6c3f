// Single pile in layered soil: the band solver, the exact segment matrices,
// the cut-off frequencies of an end-bearing pile and the head impedances.
#include "impedance/single_pile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "impedance/footing_impedance.h"
#include "model/analysis_model.h"
#include "numerics/side_soil_reactions.h"
#include "support/bit_digest.h"
#include "support/closeness.h"
#include "support/model_builders.h"

namespace trema {
namespace {

using detail::BeamColumnStiffness;
using detail::BeamStiffness;
using detail::RodSegmentStiffness;
using detail::RodStiffness;

// Turns an int index into the size_t that container subscripts take.
constexpr std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

using testing::IsClose;
using testing::Relative;

// Dense Gaussian elimination with partial pivoting (an independent reference).
std::vector<Complex> DenseSolve(std::vector<Complex> a, std::vector<Complex> b, int n) {
  // Row-major index into the n x n matrix: (r, c) maps to r*n + c.
  const auto at = [n](int r, int c) { return Idx(r * n + c); };
  for (int c = 0; c < n; ++c) {
    // Partial pivoting: picks the row at or below c with the largest modulus in column c and swaps
    // it, in both a and b, before eliminating.
    int best = c;
    for (int r = c + 1; r < n; ++r) {
      if (std::abs(a[at(r, c)]) > std::abs(a[at(best, c)])) best = r;
    }
    for (int j = 0; j < n; ++j) std::swap(a[at(c, j)], a[at(best, j)]);
    std::swap(b[Idx(c)], b[Idx(best)]);
    for (int r = c + 1; r < n; ++r) {
      const Complex f = a[at(r, c)] / a[at(c, c)];
      // Columns left of c are already zero in row r, so the update starts at column c.
      for (int j = c; j < n; ++j) a[at(r, j)] -= f * a[at(c, j)];
      b[Idx(r)] -= f * b[Idx(c)];
    }
  }
  std::vector<Complex> x(Idx(n));
  // Back substitution on the upper triangle, from the last row upward.
  for (int r = n - 1; r >= 0; --r) {
    Complex s = b[Idx(r)];
    for (int j = r + 1; j < n; ++j) s -= a[at(r, j)] * x[Idx(j)];
    x[Idx(r)] = s / a[at(r, r)];
  }
  return x;
}

// ---------------------------------------------------------------- BandSolve

TEST(BandSolveTest, MatchesDenseSolveOfTheSymmetricBand) {
  struct Case {
    int n;
    // m is the count of stored diagonals, the main one included. Orders reach 60, m reaches 4 and
    // nrhs reaches 2, the largest sizes BandSolve accepts.
    int m;
    int nrhs;
  };
  const Case cases[] = {{1, 2, 1}, {2, 2, 1}, {7, 2, 1}, {30, 2, 1}, {2, 4, 2},
                        {3, 4, 2}, {10, 4, 2}, {60, 4, 2}, {60, 3, 1}, {5, 1, 2}};
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n=" << c.n << " m=" << c.m << " nrhs=" << c.nrhs);
    BandMatrix band{};
    BandRightHandSides rhs{};
    std::vector<Complex> dense(Idx(c.n * c.n));
    for (int r = 0; r < c.n; ++r) {
      for (int d = 0; d < c.m && r + d < c.n; ++d) {
        Complex v(unit(rng), unit(rng));
        // Adding 4m + i to each diagonal makes the matrix diagonally dominant, so BandSolve's
        // elimination without pivoting stays stable.
        if (d == 0) v += Complex(4.0 * c.m, 1.0);  // keeps elimination without pivoting sound
        // Band layout: entry (r, r + d) is stored at d * kBandRows + r. The dense copy writes it
        // to both triangles, giving a complex symmetric (not Hermitian) matrix.
        band[Idx(d * kBandRows + r)] = v;
        dense[Idx(r * c.n + r + d)] = v;
        dense[Idx((r + d) * c.n + r)] = v;
      }
    }
    std::vector<std::vector<Complex>> columns;
    for (int k = 0; k < c.nrhs; ++k) {
      std::vector<Complex> col(Idx(c.n));
      for (int r = 0; r < c.n; ++r) {
        col[Idx(r)] = Complex(unit(rng), unit(rng));
        // Right-hand side k occupies k * kBandRows + r. BandSolve overwrites this array with the
        // solution, which is what gets compared below.
        rhs[Idx(k * kBandRows + r)] = col[Idx(r)];
      }
      columns.push_back(col);
    }
    ASSERT_TRUE(BandSolve(c.nrhs, c.n, c.m, band, rhs));
    for (int k = 0; k < c.nrhs; ++k) {
      const std::vector<Complex> x = DenseSolve(dense, columns[Idx(k)], c.n);
      for (int r = 0; r < c.n; ++r) {
        EXPECT_TRUE(IsClose(rhs[Idx(k * kBandRows + r)], x[Idx(r)], 1e-12)) << "solution";
      }
    }
  }
}

// Each refused call has one argument out of range: n = 0, n = 61, m = 5, nrhs = 3, nrhs = 0.
// Arguments are (nrhs, n, m). A refusal leaves rhs untouched (still 4). The valid 1x1 system 2x =
// 4 then gives 2.
TEST(BandSolveTest, RefusesSizesOutsideTheFixedStorage) {
  BandMatrix band{};
  BandRightHandSides rhs{};
  band[0] = Complex(2.0, 0.0);
  rhs[0] = Complex(4.0, 0.0);
  EXPECT_FALSE(BandSolve(1, 0, 2, band, rhs));
  EXPECT_FALSE(BandSolve(1, 61, 2, band, rhs));
  EXPECT_FALSE(BandSolve(1, 1, 5, band, rhs));
  EXPECT_FALSE(BandSolve(3, 1, 2, band, rhs));
  EXPECT_FALSE(BandSolve(0, 1, 2, band, rhs));
  EXPECT_EQ(rhs[0], Complex(4.0, 0.0));
  ASSERT_TRUE(BandSolve(1, 1, 2, band, rhs));
  EXPECT_EQ(rhs[0], Complex(2.0, 0.0));
}

TEST(BandSolveTest, ZeroPivotGivesNonFiniteValuesRatherThanAResult) {
  BandMatrix band{};
  BandRightHandSides rhs{};
  // [[0, 1], [1, 0]] is regular but has no first pivot: no pivoting is done.
  band[Idx(kBandRows)] = Complex(1.0, 0.0);
  rhs[0] = Complex(1.0, 0.0);
  // The call still reports success. A zero pivot shows up only as non-finite values, so a caller
  // must check them.
  ASSERT_TRUE(BandSolve(1, 2, 2, band, rhs));
  EXPECT_FALSE(std::isfinite(rhs[0].real()) && std::isfinite(rhs[1].real()));
}

// ---------------------------------------------------------------- Rod segment

// Two elements of half the length, their middle node condensed out, must give
// the element of the whole length: the element is exact.
TEST(RodSegmentTest, HalvesCondenseToTheWholeSegment) {
  struct Case {
    Complex modulus;
    Complex lambdaSquared;
    double h;
  };
  const Case cases[] = {{Complex(2.0e6, 1.0e5), Complex(0.04, -0.01), 3.0},
                        {Complex(5.0, 0.0), Complex(1.5, 0.0), 2.0},
                        {Complex(1.0e9, 5.0e7), Complex(-0.3, -0.2), 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "h=" << c.h);
    // A rod segment is a symmetric 2x2: equal diagonal terms at both ends and one off-diagonal
    // term.
    const RodStiffness half = RodSegmentStiffness(c.modulus, c.lambdaSquared, c.h / 2.0);
    const RodStiffness whole = RodSegmentStiffness(c.modulus, c.lambdaSquared, c.h);
    // The middle node collects the diagonal of both halves. Condensing it gives diagonal d -
    // o^2/(2d) and end-to-end coupling -o^2/(2d), which must equal the whole segment.
    const Complex middle = 2.0 * half.diagonal;
    EXPECT_TRUE(IsClose(half.diagonal - half.offDiagonal * half.offDiagonal / middle, whole.diagonal, 1e-10))
        << "diagonal";
    EXPECT_TRUE(IsClose(-half.offDiagonal * half.offDiagonal / middle, whole.offDiagonal, 1e-10)) << "off-diagonal";
  }
}

TEST(RodSegmentTest, StaticLimitIsTheSpring) {
  const double ea = 3.0e7;
  const double h = 4.0;
  // With lambda squared near zero the segment is the static spring: EA/h = 3e7/4 = 7.5e6 on the
  // diagonal and -7.5e6 off it.
  const RodStiffness k = RodSegmentStiffness(Complex(ea, 0.0), Complex(1e-12, 0.0), h);
  EXPECT_TRUE(IsClose(k.diagonal, Complex(ea / h, 0.0), 1e-9)) << "ka";
  EXPECT_TRUE(IsClose(k.offDiagonal, Complex(-ea / h, 0.0), 1e-9)) << "kb";
}

// ---------------------------------------------------------------- Beam segment

struct BeamCase {
  // Fields follow BeamColumnStiffness's argument order: the translational term a, the rotary term
  // b, the complex flexural rigidity, the shear flexibility kappa, the axial compression p and the
  // length h.
  Complex a;
  Complex b;
  Complex ei;
  double kappa;
  double p;
  double h;
};

// Full 4x4 from the six terms.
std::array<std::array<Complex, 4>, 4> Full(const BeamStiffness& k) {
  std::array<std::array<Complex, 4>, 4> m{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m[Idx(i)][Idx(j)] = k.At(i, j);
  }
  return m;
}

TEST(BeamSegmentTest, FullMatrixIsSymmetricWithTheStatedSignPattern) {
  const BeamStiffness k = BeamColumnStiffness(Complex(0.3, 0.1), Complex(0.05, 0.01), Complex(1.0e3, 20.0),
                                              1e-4, 30.0, 2.0);
  // Entries outside the stored six come from them with a sign: (0, 3) = -k23, (2, 3) = -k12, and
  // the bottom diagonal repeats the top one.
  EXPECT_EQ(k.At(0, 3), -k.k23);
  EXPECT_EQ(k.At(2, 3), -k.k12);
  EXPECT_EQ(k.At(2, 2), k.k11);
  EXPECT_EQ(k.At(3, 3), k.k22);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(k.At(i, j), k.At(j, i));
  }
}

// Static limit of a plain beam: EI/h^3 [[12,-6h,-12,-6h],[-6h,4h^2,6h,2h^2],...].
TEST(BeamSegmentTest, StaticLimitOfAPlainBeamIsEulerBernoulli) {
  for (const double h : {0.5, 1.0, 4.0, 12.0}) {
    SCOPED_TRACE(::testing::Message() << "h=" << h);
    const double ei = 2.0e5;
    // a*h^4/EI = 1e-9: the beam parameter is far below one.
    const double a = 1e-9 * ei / (h * h * h * h);
    const BeamStiffness k = BeamColumnStiffness(Complex(a, 0.0), Complex(0.0, 0.0), Complex(ei, 0.0), 0.0, 0.0, h);
    // Scale of the Euler-Bernoulli matrix: for h = 4, s = 2e5/64 = 3125 and k11 = 12s = 37500.
    const double s = ei / (h * h * h);
    const double expected[4][4] = {{12, -6 * h, -12, -6 * h},
                                   {-6 * h, 4 * h * h, 6 * h, 2 * h * h},
                                   {-12, 6 * h, 12, 6 * h},
                                   {-6 * h, 2 * h * h, 6 * h, 4 * h * h}};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        EXPECT_TRUE(IsClose(k.At(i, j), Complex(s * expected[i][j], 0.0), 1e-6)) << "term";
      }
    }
  }
}

// With shear flexibility the static limit is the Timoshenko matrix; every
// term is lowered.
TEST(BeamSegmentTest, StaticLimitWithShearFlexibilityIsTimoshenko) {
  const double ei = 1.0e4;
  const double h = 2.0;
  const double a = 1e-9 * ei / (h * h * h * h);
  const BeamStiffness plain = BeamColumnStiffness(Complex(a, 0.0), Complex(0.0, 0.0), Complex(ei, 0.0), 0.0, 0.0, h);
  for (const double kappa : {1e-5, 1e-4, 3e-4}) {
    SCOPED_TRACE(::testing::Message() << "kappa=" << kappa);
    const BeamStiffness k = BeamColumnStiffness(Complex(a, 0.0), Complex(0.0, 0.0), Complex(ei, 0.0), kappa, 0.0, h);
    // Timoshenko factor phi = 12 EI kappa / h^2. For kappa = 1e-4, phi = 3 and d = 4, so k11 =
    // 3750 against 15000 for the plain beam.
    const double phi = 12.0 * ei * kappa / (h * h);
    const double d = 1.0 + phi;
    EXPECT_TRUE(IsClose(k.k11, Complex(12.0 * ei / (h * h * h * d), 0.0), 1e-6)) << "k11";
    EXPECT_TRUE(IsClose(k.k13, Complex(-12.0 * ei / (h * h * h * d), 0.0), 1e-6)) << "k13";
    EXPECT_TRUE(IsClose(k.k12, Complex(-6.0 * ei / (h * h * d), 0.0), 1e-6)) << "k12";
    EXPECT_TRUE(IsClose(k.k23, Complex(6.0 * ei / (h * h * d), 0.0), 1e-6)) << "k23";
    EXPECT_TRUE(IsClose(k.k22, Complex((4.0 + phi) * ei / (h * d), 0.0), 1e-6)) << "k22";
    EXPECT_TRUE(IsClose(k.k24, Complex((2.0 - phi) * ei / (h * d), 0.0), 1e-5)) << "k24";
    EXPECT_LT(std::abs(k.k11), std::abs(plain.k11));
    EXPECT_LT(std::abs(k.k12), std::abs(plain.k12));
    EXPECT_LT(std::abs(k.k13), std::abs(plain.k13));
    EXPECT_LT(std::abs(k.k22), std::abs(plain.k22));
    EXPECT_LT(std::abs(k.k23), std::abs(plain.k23));
    EXPECT_LT(std::abs(k.k24), std::abs(plain.k24));
  }
}

// With axial compression the static limit is the beam-column matrix of the
// stability functions; the lateral stiffness k11 drops.
TEST(BeamSegmentTest, StaticLimitWithCompressionIsTheBeamColumn) {
  const double ei = 1.0e4;
  const double h = 3.0;
  const double a = 1e-9 * ei / (h * h * h * h);
  const BeamStiffness plain = BeamColumnStiffness(Complex(a, 0.0), Complex(0.0, 0.0), Complex(ei, 0.0), 0.0, 0.0, h);
  // The Euler load pi^2 EI/h^2 is about 10966 here; the fractions keep P below it.
  const double euler = 3.14159265358979 * 3.14159265358979 * ei / (h * h);
  for (const double fraction : {0.05, 0.3, 0.8}) {
    SCOPED_TRACE(::testing::Message() << "P/Pe=" << fraction);
    const double p = fraction * euler;
    const BeamStiffness k = BeamColumnStiffness(Complex(a, 0.0), Complex(0.0, 0.0), Complex(ei, 0.0), 0.0, p, h);
    // u = h sqrt(P/EI). At P = 0.3 Pe, u = pi sqrt(0.3) ≈ 1.72. near and far are the stability
    // functions for the same-end and far-end rotational stiffness.
    const double u = h * std::sqrt(p / ei);
    const double den = 2.0 - 2.0 * std::cos(u) - u * std::sin(u);
    const double near = ei / h * u * (std::sin(u) - u * std::cos(u)) / den;
    const double far = ei / h * u * (u - std::sin(u)) / den;
    EXPECT_TRUE(IsClose(k.k22, Complex(near, 0.0), 1e-6)) << "k22";
    EXPECT_TRUE(IsClose(k.k24, Complex(far, 0.0), 1e-6)) << "k24";
    EXPECT_TRUE(IsClose(k.k12, Complex(-(near + far) / h, 0.0), 1e-6)) << "k12";
    EXPECT_TRUE(IsClose(k.k23, Complex((near + far) / h, 0.0), 1e-6)) << "k23";
    // The lateral term is 2(near + far)/h^2 less the geometric softening P/h.
    EXPECT_TRUE(IsClose(k.k11, Complex(2.0 * (near + far) / (h * h) - p / h, 0.0), 1e-6)) << "k11";
    EXPECT_TRUE(IsClose(k.k13, -k.k11, 1e-9)) << "k13";
    EXPECT_LT(k.k11.real(), plain.k11.real());
  }
}

// A vibrating Euler-Bernoulli beam without soil: the classic dynamic
// stiffness matrix with beta^4 = m omega^2 / EI* (complex with damping).
TEST(BeamSegmentTest, DynamicEulerBernoulliBeamMatchesTheClassicMatrix) {
  struct Case {
    Complex ei;
    double a;
    double h;
  };
  const Case cases[] = {{Complex(1.0e4, 0.0), 50.0, 3.0}, {Complex(1.0e4, 500.0), 80.0, 4.0},
                        {Complex(2.0e7, 4.0e5), 1.0e3, 6.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "h=" << c.h);
    const BeamStiffness k = BeamColumnStiffness(Complex(c.a, 0.0), Complex(0.0, 0.0), c.ei, 0.0, 0.0, c.h);
    // beta = (a/EI)^(1/4) through two principal complex square roots, and l = beta h is the
    // argument of the trigonometric and hyperbolic terms.
    const Complex beta = std::sqrt(std::sqrt(c.a / c.ei));
    const Complex l = beta * c.h;
    const Complex d = 1.0 - std::cos(l) * std::cosh(l);
    EXPECT_TRUE(
        IsClose(k.k11, c.ei * beta * beta * beta * (std::cos(l) * std::sinh(l) + std::sin(l) * std::cosh(l)) / d, 1e-9))
        << "k11";
    EXPECT_TRUE(IsClose(k.k13, -c.ei * beta * beta * beta * (std::sinh(l) + std::sin(l)) / d, 1e-9)) << "k13";
    EXPECT_TRUE(IsClose(k.k12, -c.ei * beta * beta * std::sin(l) * std::sinh(l) / d, 1e-9)) << "k12";
    EXPECT_TRUE(IsClose(k.k23, c.ei * beta * beta * (std::cosh(l) - std::cos(l)) / d, 1e-9)) << "k23";
    EXPECT_TRUE(IsClose(k.k22, c.ei * beta * (std::sin(l) * std::cosh(l) - std::cos(l) * std::sinh(l)) / d, 1e-9))
        << "k22";
    EXPECT_TRUE(IsClose(k.k24, c.ei * beta * (std::sinh(l) - std::sin(l)) / d, 1e-9)) << "k24";
  }
}

// Two half-length elements with their middle node condensed give the whole
// element, with soil and rotary terms, with compression or with shear
// flexibility. With compression and shear flexibility together the same-node
// coupling k12 of the closed form is exact only statically; every other term
// still condenses exactly.
TEST(BeamSegmentTest, HalvesCondenseToTheWholeSegment) {
  const BeamCase cases[] = {
      {Complex(30.0, 12.0), Complex(0.8, 0.3), Complex(5.0e4, 1.0e3), 0.0, 0.0, 4.0},
      {Complex(-2.0e3, 600.0), Complex(-40.0, 10.0), Complex(5.0e4, 1.0e3), 0.0, 800.0, 4.0},
      {Complex(-2.0e3, 600.0), Complex(-40.0, 10.0), Complex(5.0e4, 1.0e3), 2e-5, 0.0, 4.0},
      {Complex(-5.0e6, 2.0e6), Complex(-3.0e5, 4.0e4), Complex(6.3e5, 3.0e4), 1.3e-6, 0.0, 2.5},
      {Complex(-5.0e6, 2.0e6), Complex(-3.0e5, 4.0e4), Complex(6.3e5, 3.0e4), 0.0, 2.0e3, 2.5},
      {Complex(120.0, 0.0), Complex(3.0, 0.0), Complex(1.0e3, 0.0), 1e-4, 0.0, 1.0},
      {Complex(120.0, 0.0), Complex(3.0, 0.0), Complex(1.0e3, 0.0), 1e-4, 50.0, 1.0},
      {Complex(-2.0e3, 600.0), Complex(-40.0, 10.0), Complex(5.0e4, 1.0e3), 2e-5, 800.0, 4.0},
  };
  for (const BeamCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "a=" << c.a << " kappa=" << c.kappa << " P=" << c.p);
    // With shear flexibility and compression together, the same-node couplings (0, 1) and (2, 3)
    // and their mirrors are skipped, as the header states.
    const bool both = c.kappa != 0.0 && c.p != 0.0;
    const auto half = Full(BeamColumnStiffness(c.a, c.b, c.ei, c.kappa, c.p, c.h / 2.0));
    const auto whole = Full(BeamColumnStiffness(c.a, c.b, c.ei, c.kappa, c.p, c.h));
    // Assemble 6x6 (nodes top, middle, bottom) and condense the middle pair.
    Complex big[6][6] = {};
    for (int e = 0; e < 2; ++e) {
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) big[2 * e + i][2 * e + j] += half[Idx(i)][Idx(j)];
      }
    }
    // Maps the whole element's four degrees of freedom onto the outer rows of the assembled
    // matrix.
    const int outer[4] = {0, 1, 4, 5};
    const Complex m00 = big[2][2];
    const Complex m01 = big[2][3];
    const Complex m11 = big[3][3];
    // Determinant of the 2x2 middle block M. x0 and x1 below are M^-1 times column q of the middle
    // rows.
    const Complex det = m00 * m11 - m01 * m01;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        const bool sameNodeCoupling = (i == 0 && j == 1) || (i == 1 && j == 0) || (i == 2 && j == 3) ||
                                      (i == 3 && j == 2);
        if (both && sameNodeCoupling) continue;
        const int p = outer[i];
        const int q = outer[j];
        // K_pq - K_pm M^-1 K_mq with M the 2x2 middle block.
        const Complex x0 = (m11 * big[2][q] - m01 * big[3][q]) / det;
        const Complex x1 = (-m01 * big[2][q] + m00 * big[3][q]) / det;
        const Complex condensed = big[p][q] - big[p][2] * x0 - big[p][3] * x1;
        SCOPED_TRACE(::testing::Message() << "entry " << i << "," << j);
        // Rotational entries scale like k11 h^2, so the error is measured against |k11| h^2 plus
        // the entry itself. This keeps near-zero entries from demanding impossible relative
        // accuracy.
        const double scale = std::abs(whole[0][0]) * c.h * c.h + std::abs(whole[Idx(i)][Idx(j)]);
        EXPECT_LE(std::abs(condensed - whole[Idx(i)][Idx(j)]) / scale, 1e-9)
            << condensed << " vs " << whole[Idx(i)][Idx(j)];
      }
    }
  }
}

// ---------------------------------------------------------------- StratumCutoffs

TEST(StratumCutoffsTest, Cases) {
  struct Case {
    const char* name;
    int endBearing;
    double belowVs;
    double poisson;
    bool withSideLayer;
    double expectHorizontal;  // < 0: computed below
    double ratio;             // expected cutoffVertical / cutoffHorizontal, 0 when both zero
  };
  // Expected horizontal cut-off is mean Vs * kPi / (2h). With mean 160 and h = 10 that is about
  // 25.13.
  const double kPi = 3.1415927410125732;
  // Cut-offs are zero for a floating pile and for a base no stiffer than the thickness-weighted
  // mean Vs (150 and 160 against 160). The vertical ratio sqrt((2 - 2nu)/(1 - 2nu)) is sqrt(3.5) ≈
  // 1.87 at nu = 0.3. At nu = 0.5, 2nu is replaced by SingleConstant(0.998f).
  const Case cases[] = {
      {"floating pile", 0, 500.0, 0.3, false, 0.0, 0.0},
      {"base not stiffer", 1, 150.0, 0.3, false, 0.0, 0.0},
      {"base as stiff as the mean", 1, 160.0, 0.3, false, 0.0, 0.0},
      {"end-bearing", 1, 500.0, 0.3, false, -1.0, std::sqrt((2.0 - 0.6) / (1.0 - 0.6))},
      {"incompressible", 1, 500.0, 0.5, false, -1.0, std::sqrt((2.0 - SingleConstant(0.998f)) / (1.0 - SingleConstant(0.998f)))},
      {"with a side layer", 1, 500.0, 0.3, true, -1.0, std::sqrt((2.0 - 0.6) / (1.0 - 0.6))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FoundationModel f;
    f.endBearing = c.endBearing;
    SoilProfile soil;
    soil.layerCount = 2.0;
    soil.layerThickness[0] = 4.0;
    soil.layerThickness[1] = 6.0;
    soil.layerVs[0] = 100.0;
    soil.layerVs[1] = 200.0;  // mean (400 + 1200)/10 = 160
    soil.layerPoisson[0] = c.poisson;
    soil.layerPoisson[1] = c.poisson;
    // Layer 2 lies beyond layerCount, so its thickness and Vs must not enter the mean.
    soil.layerThickness[2] = 99.0;  // beyond the layer count: not summed
    soil.layerVs[2] = 1.0e4;
    double h = 10.0;
    double mean = 160.0;
    if (c.withSideLayer) {
      soil.sideLayerCount = 1.0;
      soil.sideThickness[0] = 2.0;
      soil.sideVs[0] = 40.0;
      soil.sidePoisson[0] = c.poisson;
      h = 12.0;
      // Side layers join the mean and the height: (4*100 + 6*200 + 2*40)/12 = 140 over h = 12.
      mean = (1600.0 + 80.0) / 12.0;
    }
    soil.belowVs = c.belowVs;
    // Both cut-offs are overwritten even when the result is zero.
    soil.cutoffHorizontal = 7.0;  // stale values are replaced
    soil.cutoffVertical = 7.0;
    StratumCutoffs(f, soil);
    if (c.ratio == 0.0) {
      EXPECT_EQ(soil.cutoffHorizontal, 0.0);
      EXPECT_EQ(soil.cutoffVertical, 0.0);
    } else {
      EXPECT_NEAR(soil.cutoffHorizontal, mean * kPi / (2.0 * h), 1e-12);
      EXPECT_NEAR(soil.cutoffVertical / soil.cutoffHorizontal, c.ratio, 1e-12);
    }
  }
}

// At nu = 0.49999, q = 2nu is just below one and the ratio is sqrt(1.00002/0.00002) ≈ 224. At
// exactly 0.5 the replaced q gives sqrt(1.002/0.002) ≈ 22.4.
TEST(StratumCutoffsTest, IncompressibleSoilGivesAboutTwentyTwoTimes) {
  FoundationModel f;
  f.endBearing = 1;
  SoilProfile soil;
  soil.layerCount = 1.0;
  soil.layerThickness[0] = 10.0;
  soil.layerVs[0] = 100.0;
  soil.layerPoisson[0] = 0.49999;
  soil.belowVs = 1000.0;
  StratumCutoffs(f, soil);
  const double belowHalf = soil.cutoffVertical / soil.cutoffHorizontal;
  soil.layerPoisson[0] = 0.5;
  StratumCutoffs(f, soil);
  EXPECT_NEAR(soil.cutoffVertical / soil.cutoffHorizontal, 22.4, 0.05);
  EXPECT_GT(belowHalf, 100.0);  // q = 2 nu just below one: the formula's own limit
}

// Both counts exceed the arrays. The expected 100 kPi / 120 is mean * kPi / (2h) with h = 60, the
// total of unit layers once each count is held at the capacity.
TEST(StratumCutoffsTest, CountsBeyondCapacityAreNotIndexedPast) {
  FoundationModel f;
  f.endBearing = 1;
  SoilProfile soil;
  soil.layerCount = 1.0e9;
  soil.sideLayerCount = 45.0;
  for (int i = 0; i < kMaxLayers; ++i) {
    soil.layerThickness[Idx(i)] = 1.0;
    soil.layerVs[Idx(i)] = 100.0;
    soil.sideThickness[Idx(i)] = 1.0;
    soil.sideVs[Idx(i)] = 100.0;
  }
  soil.belowVs = 400.0;
  StratumCutoffs(f, soil);
  EXPECT_NEAR(soil.cutoffHorizontal, 100.0 * 3.1415927410125732 / 120.0, 1e-12);
}

// ---------------------------------------------------------------- SinglePileImpedance

// A concrete pile of 0.3 m radius in soft soil over a stiffer base.
struct PileFixture {
  // The fixture owns the model, the soil and the per-layer radius and inertia passed to
  // SinglePileImpedance. g is the gravity used to turn unit weights into mass.
  FoundationModel body;
  SoilProfile soil;
  LayerArray<double> radius{};
  LayerArray<double> inertia{};
  double g = 9.81;

  PileFixture() {
    testing::SetConcretePile(body);
    testing::SetStifferBase(soil);
  }
  // Layers [first, last) with one set of soil and section properties.
  void SetLayers(int first, int last, double h, double vs) {
    for (int i = first; i < last; ++i) {
      const std::size_t s = Idx(i);
      testing::SetPileLayerSoil(soil, s, h, vs);
      radius[s] = 0.3;
      inertia[s] = 0.00636;
      body.pileArea[s] = 0.2827;
      body.pileTorsionConst[s] = 0.0127;
    }
  }
  // Mode 1 and adjacent 0 are the default pile case. n is the number of segments read from the
  // layer arrays.
  SinglePileResult Run(int n, double omega, int mode = 1, int adjacent = 0) const {
    return SinglePileImpedance(mode, adjacent, n, body, g, soil, radius, inertia, omega);
  }
};

// The order here matches kTermNames, so a failing index names its term.
std::array<HeadImpedance, 6> Terms(const SinglePileResult& r) {
  return {r.vertical, r.torsional, r.horizontal, r.coupling, r.rocking, r.pinnedHorizontal};
}
const char* const kTermNames[6] = {"vertical", "torsional", "horizontal", "coupling", "rocking", "pinned"};

void ExpectSameResults(const SinglePileResult& actual, const SinglePileResult& expected, double tol) {
  const auto a = Terms(actual);
  const auto e = Terms(expected);
  for (std::size_t t = 0; t < 6; ++t) {
    SCOPED_TRACE(kTermNames[t]);
    EXPECT_TRUE(IsClose(a[t].stiffness, e[t].stiffness, tol)) << "stiffness";
    // The absolute floor of 1e-300 added to the relative tolerance lets zero damping compare equal
    // even when tol is 0.
    EXPECT_TRUE(IsClose(a[t].damping, e[t].damping, Relative(tol).Plus(1e-300))) << "damping";
  }
}

// The segments are exact: a uniform layer cut into equal pieces gives the
// same head impedances as the uncut layer.
TEST(SinglePileTest, CuttingAUniformLayerChangesNothing) {
  for (const double omega : {0.5, 20.0, 150.0}) {
    SCOPED_TRACE(::testing::Message() << "omega=" << omega);
    PileFixture whole;
    whole.body.staticLoad = 0.0;  // the element is exact with compression or shear flexibility
    whole.SetLayers(0, 1, 12.0, 80.0);
    const SinglePileResult reference = whole.Run(1, omega);
    for (const int pieces : {2, 3, 6, 30}) {
      SCOPED_TRACE(::testing::Message() << "pieces=" << pieces);
      PileFixture cut;
      cut.body.staticLoad = 0.0;
      // The 12 m layer is cut into equal pieces, e.g. 30 pieces of 0.4 m, with the same soil and
      // section throughout.
      cut.SetLayers(0, pieces, 12.0 / pieces, 80.0);
      ExpectSameResults(cut.Run(pieces, omega), reference, 1e-8);
    }
  }
}

// Without side soil and with a massless base the pile is a free-ended rod and
// beam: closed forms for the rod, condensation of one whole-length element for
// the beam, whatever the number of segments.
TEST(SinglePileTest, FreePileWithoutSoilMatchesTheWholeLengthElement) {
  const double length = 9.0;
  const double omega = 40.0;
  for (const int n : {1, 2, 3, 30}) {
    SCOPED_TRACE(::testing::Message() << "segments=" << n);
    PileFixture pile;
    pile.body.staticLoad = 0.0;
    // Zero Vs gives no side soil, and the zero base unit weight below makes the base massless, so
    // the pile ends are free.
    pile.SetLayers(0, n, length / n, 0.0);
    pile.soil.belowUnitWeight = 0.0;
    const SinglePileResult r = pile.Run(n, omega);

    // The expected values use the material damping rounded through float.
    const double eta = static_cast<double>(static_cast<float>(pile.body.materialDamping));
    const Complex loss(1.0, eta);
    // Mass per length = area times unit weight over g = 0.2827 * 24 / 9.81 ≈ 0.692.
    const double mass = 0.2827 * 24.0 / 9.81;
    const Complex ea = pile.body.youngsModulus * 0.2827 * loss;
    const Complex lambda = std::sqrt(mass * omega * omega / ea);
    // Free-ended rod head impedance -EA lambda tan(lambda L). Its imaginary part over omega is the
    // damping.
    const Complex kv = -ea * lambda * std::tan(lambda * length);
    EXPECT_NEAR(r.vertical.stiffness, kv.real(), 1e-9 * std::abs(kv));
    EXPECT_NEAR(r.vertical.damping, kv.imag() / omega, 1e-9 * std::abs(kv) / omega);

    // Shear modulus E/2.5, that is E/(2(1 + nu)) with nu = 0.25. The same G enters the torsion rod
    // and the shear flexibility 0.6/(GA).
    const double gp = pile.body.youngsModulus / 2.5;
    const Complex gj = gp * 0.0127 * loss;
    const Complex lt = std::sqrt(0.0127 * 24.0 / 9.81 * omega * omega / gj);
    const Complex kt = -gj * lt * std::tan(lt * length);
    EXPECT_NEAR(r.torsional.stiffness, kt.real(), 1e-9 * std::abs(kt));

    const BeamStiffness e = BeamColumnStiffness(
        Complex(mass * omega * omega, 0.0), Complex(mass * omega * omega * 0.00636 / 0.2827, 0.0),
        pile.body.youngsModulus * 0.00636 * loss, 0.6 / (gp * 0.2827), 0.0, length);
    const auto k = Full(e);
    // The free bottom node (rows 2, 3) is condensed out, leaving the head terms Khh, Kth and Ktt.
    const Complex det = k[2][2] * k[3][3] - k[2][3] * k[2][3];
    const auto condensed = [&](int p, int q) {
      const Complex x0 = (k[3][3] * k[2][Idx(q)] - k[2][3] * k[3][Idx(q)]) / det;
      const Complex x1 = (-k[2][3] * k[2][Idx(q)] + k[2][2] * k[3][Idx(q)]) / det;
      return k[Idx(p)][Idx(q)] - k[Idx(p)][2] * x0 - k[Idx(p)][3] * x1;
    };
    const Complex khh = condensed(0, 0);
    const Complex kth = condensed(1, 0);
    const Complex ktt = condensed(1, 1);
    // Pinned head: the free rotation is condensed, giving Khh - Kth^2/Ktt.
    const Complex khp = khh - kth * kth / ktt;
    const struct {
      HeadImpedance actual;
      Complex expected;
      const char* name;
    } lateral[] = {{r.horizontal, khh, "Khh"}, {r.coupling, kth, "Kth"}, {r.rocking, ktt, "Ktt"},
                   {r.pinnedHorizontal, khp, "Khp"}};
    for (const auto& t : lateral) {
      SCOPED_TRACE(t.name);
      EXPECT_NEAR(t.actual.stiffness, t.expected.real(), 1e-8 * std::abs(t.expected));
      EXPECT_NEAR(t.actual.damping * omega, t.expected.imag(), 1e-8 * std::abs(t.expected));
    }
  }
}

// One segment: the axial head impedance is the segment condensed onto the
// tip disc, and below the cut-offs of an end-bearing pile the disc keeps only
// material damping, the horizontal one only below the horizontal cut-off.
TEST(SinglePileTest, TipLosesRadiationDampingBelowTheCutoffs) {
  PileFixture pile;
  pile.SetLayers(0, 1, 10.0, 0.0);  // no side soil: only the tip reacts
  // Cut-offs are set directly. The cases cover omega 5 and 10, below both; 20 and 30, above the
  // horizontal but within the vertical; and 45, above both. So a frequency equal to a cut-off
  // still counts as below it.
  pile.soil.cutoffHorizontal = 10.0;
  pile.soil.cutoffVertical = 30.0;
  const double r = 0.3;
  // Base shear modulus Vs^2 * unit weight / g = 400^2 * 20 / 9.81 ≈ 3.26e5.
  const double gb = 400.0 * 400.0 * 20.0 / 9.81;
  const double eta = static_cast<double>(static_cast<float>(0.05));
  const Complex ea = 2.5e7 * 0.2827 * Complex(1.0, eta);
  const double mass = 0.2827 * 24.0 / 9.81;
  // Static disc factors 4/(1 - nu) and 8/(2 - nu) at nu = 0.3, rounded through float. Below a
  // cut-off the disc's imaginary part becomes the material damping 0.05 times these.
  const double sv = static_cast<double>(static_cast<float>(4.0 / 0.7));
  const double sh = static_cast<double>(static_cast<float>(8.0 / 1.7));
  struct Case {
    double omega;
    bool verticalStatic;
    bool horizontalStatic;
  };
  const Case cases[] = {{5.0, true, true}, {10.0, true, true}, {20.0, true, false}, {30.0, true, false},
                        {45.0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "omega=" << c.omega);
    const SinglePileResult result = pile.Run(1, c.omega);
    const DiscFunctions disc = DiscImpedance(r * c.omega / 400.0, 0.3, 0.05, r, r, r, r);
    Complex hv = disc.vertical;
    if (c.verticalStatic) hv = single(Complex(hv.real(), 0.05 * sv));
    const RodStiffness rod = RodSegmentStiffness(ea, mass * c.omega * c.omega / ea, 10.0);
    // The tip disc spring Gb r hv is added at the bottom node, which is then condensed onto the
    // head.
    const Complex kv = rod.diagonal - rod.offDiagonal * rod.offDiagonal / (rod.diagonal + gb * r * hv);
    EXPECT_NEAR(result.vertical.stiffness, kv.real(), 1e-9 * std::abs(kv));
    EXPECT_NEAR(result.vertical.damping, kv.imag() / c.omega, 1e-9 * std::abs(kv) / c.omega);

    // The horizontal tip term alone: compare with the same pile whose tip
    // disc is the one expected, fed through a pile without cut-offs.
    Complex hh = disc.horizontal;
    if (c.horizontalStatic) hh = single(Complex(hh.real(), 0.05 * sh));
    const double gp = 2.5e7 / 2.5;
    const BeamStiffness e = BeamColumnStiffness(
        Complex(mass * c.omega * c.omega, 0.0), Complex(mass * c.omega * c.omega * 0.00636 / 0.2827, 0.0),
        2.5e7 * 0.00636 * Complex(1.0, eta), 0.6 / (gp * 0.2827), 500.0, 10.0);
    auto k = Full(e);
    // Tip reactions: horizontal Gb r hh on the bottom displacement and rocking Gb r^3 on the
    // bottom rotation.
    k[2][2] += gb * r * hh;
    k[3][3] += gb * r * r * r * disc.rockingX;
    const Complex det = k[2][2] * k[3][3] - k[2][3] * k[2][3];
    const Complex x0 = (k[3][3] * k[2][0] - k[2][3] * k[3][0]) / det;
    const Complex x1 = (-k[2][3] * k[2][0] + k[2][2] * k[3][0]) / det;
    const Complex khh = k[0][0] - k[0][2] * x0 - k[0][3] * x1;
    EXPECT_NEAR(result.horizontal.stiffness, khh.real(), 1e-9 * std::abs(khh));
    EXPECT_NEAR(result.horizontal.damping, khh.imag() / c.omega, 1e-9 * std::abs(khh) / c.omega);
  }
}

// Floating pile and a base that is not stiffer: no cut-offs, so the results
// are those of a pile whose cut-offs were never set.
TEST(SinglePileTest, ZeroCutoffsKeepRadiationDamping) {
  PileFixture pile;
  pile.SetLayers(0, 3, 4.0, 120.0);
  pile.soil.layerCount = 3.0;
  const SinglePileResult plain = pile.Run(3, 25.0);
  FoundationModel floating = pile.body;
  floating.endBearing = 0;
  // Both StratumCutoffs calls here must leave zero cut-offs, so results equal the fixture's unset
  // ones with zero tolerance.
  StratumCutoffs(floating, pile.soil);
  ExpectSameResults(pile.Run(3, 25.0), plain, 0.0);
  FoundationModel bearing = pile.body;
  bearing.endBearing = 1;
  pile.soil.belowVs = 100.0;  // softer than the layers
  StratumCutoffs(bearing, pile.soil);
  EXPECT_EQ(pile.soil.cutoffHorizontal, 0.0);
  // Restores the stiffer base so the rerun differs from plain only in the cut-offs just computed.
  pile.soil.belowVs = 400.0;
  ExpectSameResults(pile.Run(3, 25.0), plain, 0.0);
}

// Only the first layer with stiffness takes the horizontal low-frequency rule;
// the vertical one applies to every layer.
TEST(SinglePileTest, HorizontalCutoffRuleReachesTheFirstLayerOnly) {
  const double omega = 2.0;
  PileFixture pile;
  pile.SetLayers(0, 2, 5.0, 100.0);
  pile.soil.cutoffHorizontal = 3.0;
  pile.soil.cutoffVertical = 3.0;
  const SinglePileResult result = pile.Run(2, omega);

  // The same pile rebuilt from the segment formulas with the reactions as the
  // side soil gives them under that rule.
  const double g = 9.81;
  // Layer shear modulus Vs^2 * 18 / g. a0 = omega r / Vs = 2 * 0.3 / 100 = 0.006, below both
  // cut-offs of 3.
  const double gi = 100.0 * 100.0 * 18.0 / g;
  const double a0 = omega * 0.3 / 100.0;
  // belowH is read and updated by SideSoilReactions. After the first call it acts like the fresh
  // 0, as the checks below show: the first layer gets the suppressed reaction, the second the
  // unsuppressed one.
  int belowH = 1;
  const SideReactions first = SideSoilReactions(a0, 0.35, 0.05, 1.0, 0.05, 0.0, 0.3, 0.3, 0.3, 0.3, belowH, 1);
  const SideReactions second = SideSoilReactions(a0, 0.35, 0.05, 1.0, 0.05, 0.0, 0.3, 0.3, 0.3, 0.3, belowH, 1);
  int fresh = 0;
  const SideReactions unsuppressed = SideSoilReactions(a0, 0.35, 0.05, 1.0, 0.05, 0.0, 0.3, 0.3, 0.3, 0.3, fresh, 1);
  EXPECT_NE(first.su, second.su);
  EXPECT_EQ(second.su, unsuppressed.su);

  const double eta = static_cast<double>(static_cast<float>(0.05));
  const Complex ei = 2.5e7 * 0.00636 * Complex(1.0, eta);
  const double mass = 0.2827 * 24.0 / g;
  const double gp = 2.5e7 / 2.5;
  const auto element = [&](const SideReactions& s) {
    // Soil reactions enter as a = m omega^2 - Gi su and b = m omega^2 I/A - Gi r^2 rockingA, with
    // r^2 = 0.09.
    return Full(BeamColumnStiffness(mass * omega * omega - gi * s.su,
                                    mass * omega * omega * 0.00636 / 0.2827 - gi * 0.09 * s.rockingA, ei,
                                    0.6 / (gp * 0.2827), 500.0, 5.0));
  };
  const auto k1 = element(first);
  const auto k2 = element(second);
  // Free degrees of freedom: w2, psi2, w3, psi3.
  std::vector<Complex> a(16);
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      a[Idx(i * 4 + j)] += k1[Idx(i + 2)][Idx(j + 2)];
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) a[Idx(i * 4 + j)] += k2[Idx(i)][Idx(j)];
  }
  const double gb = 400.0 * 400.0 * 20.0 / g;
  const DiscFunctions disc = DiscImpedance(0.3 * omega / 400.0, 0.3, 0.05, 0.3, 0.3, 0.3, 0.3);
  const double sh = static_cast<double>(static_cast<float>(8.0 / 1.7));
  // Omega 2 is below the horizontal cut-off 3, so the base disc gets the static-damping
  // replacement; 0.027 below is r^3.
  a[Idx(2 * 4 + 2)] += gb * 0.3 * single(Complex(disc.horizontal.real(), 0.05 * sh));
  a[Idx(3 * 4 + 3)] += gb * 0.027 * disc.rockingX;
  // The right-hand side is element 1's coupling from the head displacement to node 2. The solution
  // condenses nodes 2 and 3 into Khh.
  const std::vector<Complex> x = DenseSolve(a, {k1[2][0], k1[3][0], 0.0, 0.0}, 4);
  const Complex khh = k1[0][0] - k1[0][2] * x[0] - k1[0][3] * x[1];
  EXPECT_NEAR(result.horizontal.stiffness, khh.real(), 1e-9 * std::abs(khh));
  EXPECT_NEAR(result.horizontal.damping, khh.imag() / omega, 1e-9 * std::abs(khh) / omega);
}

// A soil column is a segment whose body constants are the soil's own.
TEST(SinglePileTest, SoilColumnSegmentsUseTheSoilModuli) {
  const double omega = 12.0;
  PileFixture column;
  column.SetLayers(0, 3, 2.0, 150.0);
  for (int i = 0; i < 3; ++i) {
    column.soil.columnModulusFactor[Idx(i)] = 0.8;
    column.soil.columnDampingFactor[Idx(i)] = 1.5;
  }
  // Every segment within the adjacent layers: body constants throughout.
  ExpectSameResults(column.Run(3, omega, -1, 3), column.Run(3, omega, 1), 0.0);
  ExpectSameResults(column.Run(3, omega, -1, 7), column.Run(3, omega, 1), 0.0);

  // All three segments soil columns: equal to a pile whose body is that soil.
  const double gf = 0.8 * 150.0 * 150.0 * 18.0 / 9.81;
  const double eta = static_cast<double>(static_cast<float>(1.5 * 0.05));
  PileFixture equivalent = column;
  // The equivalent body takes E = 2(1 + nu)G and rigidity coefficient 0.6/(1 + eta^2) from the
  // soil, matching the soil-column segments to 1e-9.
  equivalent.body.youngsModulus = 2.0 * (1.0 + 0.35) * gf;
  equivalent.body.poissonRatio = 0.35;
  equivalent.body.unitWeight = 18.0;
  equivalent.body.materialDamping = eta;
  equivalent.body.rigidityCoefficient = 0.6 / (1.0 + eta * eta);
  ExpectSameResults(column.Run(3, omega, -1, 0), equivalent.Run(3, omega, 1), 1e-9);
  // The parabolic mode (0) is not a soil-column mode.
  ExpectSameResults(column.Run(3, omega, 0, 0), column.Run(3, omega, 1), 0.0);
}

TEST(SinglePileTest, PinnedHeadCondensesTheRotation) {
  PileFixture pile;
  pile.SetLayers(0, 4, 3.0, 90.0);
  const SinglePileResult r = pile.Run(4, 30.0);
  const double omega = 30.0;
  // Complex head impedance rebuilt as stiffness + i omega damping.
  const Complex khh(r.horizontal.stiffness, omega * r.horizontal.damping);
  const Complex kth(r.coupling.stiffness, omega * r.coupling.damping);
  const Complex ktt(r.rocking.stiffness, omega * r.rocking.damping);
  const Complex khp = khh - kth * kth / ktt;
  EXPECT_NEAR(r.pinnedHorizontal.stiffness, khp.real(), 1e-9 * std::abs(khp));
  // Freeing the head rotation lowers the horizontal stiffness.
  EXPECT_LT(r.pinnedHorizontal.stiffness, r.horizontal.stiffness);
  // Positive head displacement with the rotation held: the moment pulls back.
  EXPECT_GT(r.horizontal.stiffness, 0.0);
  EXPECT_GT(r.rocking.stiffness, 0.0);
  EXPECT_GT(r.vertical.stiffness, 0.0);
  EXPECT_GT(r.torsional.stiffness, 0.0);
}

// Head impedances over a grid of piles, soils and frequencies, to the bit, as
// computed before the complex divisions of the segments and of the band
// solution were done in place: short and long piles, layers with a weakened
// zone, the soil-column mode, frequencies below the cut-offs and far above.
TEST(SinglePileTest, ResultsOverAGridArePinnedToTheBit) {
  // Count 648 = 3 segment counts * 3 variants * 6 frequencies * 6 terms * 2 values.
  testing::BitDigest digest;
  for (const int n : {1, 4, 30}) {
    for (const int variant : {0, 1, 2}) {
      PileFixture pile;
      pile.SetLayers(0, n, 15.0 / n, 80.0);
      for (int i = 0; i < n; ++i) {
        const std::size_t s = Idx(i);
        // Vs grows with depth as 60 + 9i, and radii cycle through 0.30, 0.31 and 0.32.
        pile.soil.layerVs[s] = 60.0 + 9.0 * i;
        pile.radius[s] = 0.3 + 0.01 * (i % 3);
        if (variant == 1) {
          pile.soil.weakModulusRatio[s] = 0.5;
          pile.soil.weakDamping[s] = 0.1;
          pile.soil.weakThickness[s] = 0.15;
        }
      }
      pile.soil.cutoffHorizontal = 12.0;
      pile.soil.cutoffVertical = 20.0;
      for (const double omega : {0.5, 10.0, 15.0, 60.0, 300.0, 2000.0}) {
        const int mode = variant == 2 ? -1 : 1;
        // Variant 2 is the soil-column mode with adjacent n/2: 0, 2 and 15 for the three segment
        // counts.
        const SinglePileResult r = pile.Run(n, omega, mode, variant == 2 ? n / 2 : 0);
        for (const HeadImpedance& t : Terms(r)) {
          digest.Add(t.stiffness);
          digest.Add(t.damping);
        }
      }
    }
  }
  EXPECT_EQ(digest.Count(), 648);
  // Any change to the order or rounding of the arithmetic moves this value.
  EXPECT_EQ(digest.Value(), std::uint64_t{10586512719706217396U});
}

// The band solution, to the bit, over random complex symmetric systems of
// every order and band width the piles use.
TEST(BandSolveTest, SolutionsArePinnedToTheBit) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  testing::BitDigest digest;
  for (const int n : {1, 2, 7, 30, 60}) {
    for (const int m : {1, 2, 4}) {
      for (const int nrhs : {1, 2}) {
        BandMatrix a{};
        BandRightHandSides b{};
        for (int r = 0; r < n; ++r) {
          // Every stored diagonal is filled, including entries past row n, and the main diagonal
          // is shifted by 4 + 0.5i. The digest covers these stored entries too.
          for (int d = 0; d < m; ++d) a[Idx(d * kBandRows + r)] = Complex(unit(random), unit(random));
          a[Idx(r)] += Complex(4.0, 0.5);
          for (int k = 0; k < nrhs; ++k) b[Idx(k * kBandRows + r)] = Complex(unit(random), unit(random));
        }
        // Every size here is accepted, so the return value is not checked.
        BandSolve(nrhs, n, m, a, b);
        for (const Complex& x : b) digest.Add(x);
        // The band array is digested after the call as well, so whatever BandSolve leaves in it is
        // pinned too.
        for (const Complex& x : a) digest.Add(x);
      }
    }
  }
  // 21600 entries over the 30 configurations of n, m and nrhs.
  EXPECT_EQ(digest.Count(), 21600);
  EXPECT_EQ(digest.Value(), std::uint64_t{9145652660977118117U});
}

TEST(SinglePileTest, SegmentCountsOutsideTheStorageGiveNoNumbers) {
  PileFixture pile;
  pile.SetLayers(0, kMaxLayers, 1.0, 100.0);
  // Segment counts of zero, negative or beyond the layer arrays give NaN in every stiffness and
  // damping rather than a number.
  for (const int n : {0, -3, 31, 1000}) {
    SCOPED_TRACE(n);
    const SinglePileResult r = pile.Run(n, 10.0);
    for (const HeadImpedance& t : Terms(r)) {
      EXPECT_TRUE(std::isnan(t.stiffness));
      EXPECT_TRUE(std::isnan(t.damping));
    }
  }
}

}  // namespace
}  // namespace trema
