/*
 * Checks ComplexLUSolve and its refining wrapper LEQ2C on small column-major complex systems built
 * with Index and RandomMatrix. The tests use three job codes: job 1 factors A in place and leaves
 * the right-hand sides alone, job 2 solves with factors and pivots kept from an earlier call, and
 * job 0 does both in one call. Each test checks the status ier, the pivot array and the per-column
 * relative residual from RelativeResidual. Failing cases also check what is left in b: it is
 * unchanged for a singular matrix, and for a non-converging refinement it holds the last iterate.
 */
#include "numerics/complex_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

namespace trema {
namespace {

using Matrix = std::vector<Complex>;  // column-major

// Offset of element (i, j) in column-major storage with leading dimension ld; for example, (1, 2)
// with ld 3 is 1 + 3 * 2 = 7. Each factor is cast to size_t before the product, so large orders do
// not overflow int.
std::size_t Index(int i, int j, int ld) {
  return static_cast<std::size_t>(i) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(j);
}

// Largest |b - A x| component over the largest |b| component, per column.
double RelativeResidual(const Matrix& a, int n, const Matrix& x, const Matrix& b, int column) {
  // The residual and the scale are kept as separate maximum norms over the rows, so the result is
  // max|b - A x| / max|b| for one column; callers pass only columns whose b has a non-zero entry.
  double residual = 0.0;
  double scale = 0.0;
  for (int i = 0; i < n; ++i) {
    Complex sum = b[Index(i, column, n)];
    for (int j = 0; j < n; ++j) sum -= a[Index(i, j, n)] * x[Index(j, column, n)];
    residual = std::max(residual, std::abs(sum));
    scale = std::max(scale, std::abs(b[Index(i, column, n)]));
  }
  return residual / scale;
}

// A fixed seed gives the same matrix on every run. Real and imaginary parts are each uniform in
// [-1, 1), and the count rows * columns is formed in int.
Matrix RandomMatrix(int rows, int columns, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Matrix m(static_cast<std::size_t>(rows * columns));
  for (Complex& z : m) z = Complex(uniform(engine), uniform(engine));
  return m;
}

// The three matrices are singular in different ways. Column-major {1, 0, 2+i, 0} has rows (1, 2+i)
// and (0, 0). The next has proportional rows, and the last is all zero. For job 0, job 1 and
// LEQ2C, each must report kSingularMatrix and leave b bit for bit as it was.
TEST(ComplexLUSolve, SingularMatricesLeaveRightHandSideUntouched) {
  struct Case {
    const char* name;
    Matrix a;  // 2 x 2, column-major
  };
  const Case cases[] = {
      {"zero second row", {{1.0, 0.0}, {0.0, 0.0}, {2.0, 1.0}, {0.0, 0.0}}},
      {"rows (1, 2) and (2, 4)", {{1.0, 0.0}, {2.0, 0.0}, {2.0, 0.0}, {4.0, 0.0}}},
      {"zero matrix", {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int job : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "job " << job);
      // A fresh copy for each job, because the solver overwrites the matrix with its factors. ier
      // starts at -1 so the check shows the call really wrote it.
      Matrix a = c.a;
      Matrix b = {{3.0, 1.0}, {-2.0, 0.5}};
      const Matrix original = b;
      double pivots[2] = {};
      int ier = -1;
      ComplexLUSolve(a.data(), 2, 2, b.data(), 1, 2, job, pivots, ier);
      EXPECT_EQ(ier, kSingularMatrix);
      EXPECT_EQ(b, original);
    }
    // LEQ2C is passed the const data of c.a, so it takes the matrix read-only. The work area of n
    // * (n + 2) = 8 entries matches the size the other LEQ2C tests use.
    Matrix work(2 * 4);
    Matrix b = {{3.0, 1.0}, {-2.0, 0.5}};
    const Matrix original = b;
    double pivots[2] = {};
    int ier = -1;
    LEQ2C(c.a.data(), 2, 2, b.data(), 1, 2, 0, work.data(), pivots, ier);
    EXPECT_EQ(ier, kSingularMatrix);
    EXPECT_EQ(b, original);
  }
}

TEST(ComplexLUSolve, FactorThenSolveWithStoredFactors) {
  const int n = 5;
  const Matrix a = RandomMatrix(n, n, 7);
  const Matrix b = RandomMatrix(n, 2, 8);
  Matrix factors = a;
  Matrix x = b;
  double pivots[n] = {};
  int ier = -1;
  // Job 1 only factors: x must still equal b while the factors differ from a.
  ComplexLUSolve(factors.data(), n, n, x.data(), 2, n, 1, pivots, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(x, b);  // factoring only
  EXPECT_NE(factors, a);
  for (int i = 0; i < n; ++i) {
    // Each pivot is a 1-based row index stored as a whole double; step i may only swap with a row
    // at or below it, hence the lower bound i + 1.
    EXPECT_GE(pivots[i], static_cast<double>(i + 1));
    EXPECT_LE(pivots[i], static_cast<double>(n));
    EXPECT_EQ(pivots[i], std::trunc(pivots[i]));
  }
  // Job 2 reuses the factors and pivots from the call above, which is why neither is touched in
  // between.
  ComplexLUSolve(factors.data(), n, n, x.data(), 2, n, 2, pivots, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_LT(RelativeResidual(a, n, x, b, 0), 1e-14);
  EXPECT_LT(RelativeResidual(a, n, x, b, 1), 1e-14);

  // Factor-and-solve in one call gives the same solutions.
  Matrix again = a;
  Matrix y = b;
  // Job 0 must give the same bits as the two separate calls, so splitting the work changes no
  // arithmetic.
  ComplexLUSolve(again.data(), n, n, y.data(), 2, n, 0, pivots, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(y, x);
}

// Rows of a are (1e-20, 1) and (1, 1), each with a row scale of 1. Scaled first entries are 1e-20
// and 1, so row 2 is the pivot. The second step has only row 2 left, so both pivots read 2. The
// system x0 + x1 = 2, 1e-20 x0 + x1 = 1 gives x close to (1, 1).
TEST(ComplexLUSolve, PivotsFollowScaledRows) {
  // Row 1 has a tiny first element: the scaled comparison picks row 2.
  Matrix a = {{1e-20, 0.0}, {1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}};
  Matrix b = {{1.0, 0.0}, {2.0, 0.0}};
  double pivots[2] = {};
  int ier = -1;
  ComplexLUSolve(a.data(), 2, 2, b.data(), 1, 2, 0, pivots, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(pivots[0], 2.0);
  EXPECT_EQ(pivots[1], 2.0);
  EXPECT_NEAR(b[0].real(), 1.0, 1e-15);
  EXPECT_NEAR(b[1].real(), 1.0, 1e-15);

  // A large row scale does not win the pivot: scaled, row 1 (1e10 of 1e20)
  // is smaller than row 2 (1 of 1).
  Matrix c = {{1e10, 0.0}, {1.0, 0.0}, {1e20, 0.0}, {1.0, 0.0}};
  // Job 1 with a null b and zero right-hand sides shows that factoring never reads b.
  ComplexLUSolve(c.data(), 2, 2, nullptr, 0, 2, 1, pivots, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(pivots[0], 2.0);
}

TEST(ComplexLUSolve, LeadingZerosOfTheRightHandSide) {
  // Lower-triangular system with b = e_n: every leading zero is skipped and
  // the solution is still exact.
  const int n = 4;
  // Entries (i, j) with i >= j are (1 + i) + 0.5 j i, so the diagonal is non-zero and the matrix
  // is lower triangular.
  Matrix a(n * n, Complex(0.0, 0.0));
  for (int j = 0; j < n; ++j) {
    for (int i = j; i < n; ++i) a[Index(i, j, n)] = Complex(1.0 + i, 0.5 * j);
  }
  Matrix b(n, Complex(0.0, 0.0));
  b[n - 1] = Complex(2.0, -1.0);
  Matrix factors = a;
  Matrix x = b;
  double pivots[n] = {};
  int ier = -1;
  ComplexLUSolve(factors.data(), n, n, x.data(), 1, n, 0, pivots, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_LT(RelativeResidual(a, n, x, b, 0), 1e-15);
  // The first equation reads a00 x0 = 0, so x0 must come out exactly zero, which the equality
  // check demands.
  EXPECT_EQ(x[0], Complex(0.0, 0.0));
}

// With job 2, pivots of 0.25 and 0.5 are not row indices, so the solver refuses with
// kSingularMatrix and does not touch b.
TEST(ComplexLUSolve, SolveWithoutFactorsIsRefused) {
  // Pivots left by a failed factoring hold row scales, not row indices.
  Matrix a = {{1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}, {4.0, 0.0}};
  Matrix b = {{1.0, 0.0}, {1.0, 0.0}};
  const Matrix original = b;
  double pivots[2] = {0.25, 0.5};
  int ier = -1;
  ComplexLUSolve(a.data(), 2, 2, b.data(), 1, 2, 2, pivots, ier);
  EXPECT_EQ(ier, kSingularMatrix);
  EXPECT_EQ(b, original);
}

TEST(LEQ2C, ZeroRightHandSideNeedsNoRefinement) {
  const int n = 3;
  const Matrix a = RandomMatrix(n, n, 3);
  Matrix b(n * 2, Complex(0.0, 0.0));
  // Only entry (1, 1) is non-zero, so the first column of b is all zeros.
  b[Index(1, 1, n)] = Complex(1.0, 1.0);  // second column non-zero
  Matrix work(static_cast<std::size_t>(n * (n + 2)));
  double pivots[n] = {};
  int ier = -1;
  LEQ2C(a.data(), n, n, b.data(), 2, n, 0, work.data(), pivots, ier);
  EXPECT_EQ(ier, 0);
  for (int i = 0; i < n; ++i) EXPECT_EQ(b[Index(i, 0, n)], Complex(0.0, 0.0));
  // The original right-hand side is rebuilt here because the solve overwrote b in place.
  Matrix rhs(n * 2, Complex(0.0, 0.0));
  rhs[Index(1, 1, n)] = Complex(1.0, 1.0);
  EXPECT_LT(RelativeResidual(a, n, b, rhs, 1), 1e-15);
}

TEST(LEQ2C, RefinedSolutionOfWellConditionedSystem) {
  for (const int n : {4, 6}) {
    SCOPED_TRACE(testing::Message() << "n = " << n);
    Matrix a = RandomMatrix(n, n, 11u + static_cast<unsigned>(n));
    // Adding 3 + i to every diagonal entry keeps the system well conditioned, so refinement
    // converges to full precision.
    for (int i = 0; i < n; ++i) a[Index(i, i, n)] += Complex(3.0, 1.0);  // diagonally weighted
    const Matrix rhs = RandomMatrix(n, 3, 21u + static_cast<unsigned>(n));
    Matrix b = rhs;
    Matrix work(static_cast<std::size_t>(n * (n + 2)));
    std::vector<double> pivots(static_cast<std::size_t>(n));
    int ier = -1;
    const Matrix aCopy = a;
    LEQ2C(a.data(), n, n, b.data(), 3, n, 0, work.data(), pivots.data(), ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(a, aCopy);  // the matrix is left unchanged
    for (int q = 0; q < 3; ++q) EXPECT_LT(RelativeResidual(a, n, b, rhs, q), 1e-15);

    // Plain elimination agrees to rounding.
    Matrix factors = a;
    Matrix x = rhs;
    ComplexLUSolve(factors.data(), n, n, x.data(), 3, n, 0, pivots.data(), ier);
    EXPECT_EQ(ier, 0);
    // Plain elimination must agree with the refined answer to within 1e-13 relative, plus 1e-15
    // absolute for entries near zero.
    for (std::size_t k = 0; k < x.size(); ++k) EXPECT_LT(std::abs(x[k] - b[k]), 1e-13 * std::abs(b[k]) + 1e-15);

    // Job 1 then job 2 gives the same refined solutions.
    Matrix c = rhs;
    // Job 1 leaves c unchanged and stores the factors in work and the pivots. Job 2 then uses them
    // and must reproduce the job-0 result bit for bit.
    LEQ2C(a.data(), n, n, c.data(), 3, n, 1, work.data(), pivots.data(), ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(c, rhs);
    LEQ2C(a.data(), n, n, c.data(), 3, n, 2, work.data(), pivots.data(), ier);
    EXPECT_EQ(ier, 0);
    EXPECT_EQ(c, b);
  }
}

TEST(LEQ2C, HilbertMatrixDoesNotConverge) {
  const int n = 12;
  Matrix a(n * n);
  for (int j = 0; j < n; ++j) {
    // The 12 x 12 Hilbert matrix, with entries 1 / (i + j + 1), is so ill conditioned that
    // refinement cannot reach its target.
    for (int i = 0; i < n; ++i) a[Index(i, j, n)] = Complex(1.0 / static_cast<double>(i + j + 1), 0.0);
  }
  Matrix rhs(n * 2);
  for (int i = 0; i < n; ++i) {
    rhs[Index(i, 0, n)] = Complex(1.0, 0.0);
    rhs[Index(i, 1, n)] = Complex(static_cast<double>(i), 1.0);
  }
  Matrix b = rhs;
  Matrix work(static_cast<std::size_t>(n * (n + 2)));
  double pivots[n] = {};
  int ier = -1;
  LEQ2C(a.data(), n, n, b.data(), 2, n, 0, work.data(), pivots, ier);
  EXPECT_EQ(ier, kNoConvergence);
  // The first column holds the last iterate, which the work area also holds.
  for (int i = 0; i < n; ++i) EXPECT_EQ(b[Index(i, 0, n)], work[Index(i, n, n)]);
  EXPECT_NE(b[0], rhs[0]);
  // The last iterate is still a solution to the accuracy the matrix allows.
  EXPECT_LT(RelativeResidual(a, n, b, rhs, 0), 1e-6);
  // The second column was not processed.
  for (int i = 0; i < n; ++i) EXPECT_EQ(b[Index(i, 1, n)], rhs[Index(i, 1, n)]);
}

TEST(LEQ2C, SingularMatrixIsReportedInTheStatusOnly) {
  const Matrix a = {{1.0, 0.0}, {2.0, 0.0}, {2.0, 0.0}, {4.0, 0.0}};
  const Matrix rhs = {{1.0, 0.0}, {1.0, 0.0}};
  Matrix b = rhs;
  Matrix work(8);
  double pivots[2] = {};
  int ier = -1;
  LEQ2C(a.data(), 2, 2, b.data(), 1, 2, 0, work.data(), pivots, ier);
  EXPECT_EQ(ier, kSingularMatrix);
  // A singular matrix only sets the status; b keeps its values.
  EXPECT_EQ(b, rhs);
  // A system that solves clears the status.
  const Matrix identity = {{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {1.0, 0.0}};
  // A successful call writes ier = 0 over the earlier failure. Solving with the identity returns b
  // unchanged.
  LEQ2C(identity.data(), 2, 2, b.data(), 1, 2, 0, work.data(), pivots, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(b, rhs);
}

}  // namespace
}  // namespace trema
