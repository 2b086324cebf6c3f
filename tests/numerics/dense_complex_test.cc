#include "numerics/dense_complex.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace trema {
namespace {

// A random complex symmetric matrix (no conjugation) with a dominant
// diagonal, column-major with leading dimension lda >= n.
std::vector<Complex> RandomSymmetric(int n, int lda, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Complex> a(static_cast<std::size_t>(lda) * static_cast<std::size_t>(n), Complex(99.0, 99.0));
  for (int j = 0; j < n; ++j) {
    for (int i = j; i < n; ++i) {
      Complex v(u(gen), u(gen));
      if (i == j) v += Complex(0.5 * n, 0.2 * n);
      a[static_cast<std::size_t>(j * lda + i)] = v;
      a[static_cast<std::size_t>(i * lda + j)] = v;
    }
  }
  return a;
}

double ResidualNorm(const std::vector<Complex>& a, int lda, int n, const std::vector<Complex>& x,
                    const std::vector<Complex>& b, int r) {
  double worst = 0.0;
  const auto off = static_cast<std::size_t>(r * n);
  for (int i = 0; i < n; ++i) {
    Complex sum;
    for (int j = 0; j < n; ++j) sum += a[static_cast<std::size_t>(j * lda + i)] * x[off + static_cast<std::size_t>(j)];
    worst = std::max(worst, std::abs(sum - b[off + static_cast<std::size_t>(i)]));
  }
  return worst;
}

TEST(SymmetricLdltTest, FactorAndSolveResidual) {
  struct Case {
    int n;
    int lda;
  };
  // Orders below, at and across the panel width, one with a padded leading dimension.
  for (const Case& c : {Case{1, 1}, Case{5, 5}, Case{64, 64}, Case{131, 140}, Case{300, 300}}) {
    SCOPED_TRACE(c.n);
    const std::vector<Complex> a = RandomSymmetric(c.n, c.lda, static_cast<unsigned>(c.n));
    std::vector<Complex> factors = a;
    // Scribble on the strict upper triangle: it must not be read.
    for (int j = 1; j < c.n; ++j) {
      for (int i = 0; i < j; ++i) factors[static_cast<std::size_t>(j * c.lda + i)] = Complex(1e30, -1e30);
    }
    ASSERT_EQ(0, SymmetricLdltFactor(factors.data(), c.lda, c.n));
    const int nrhs = 3;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<Complex> b(static_cast<std::size_t>(nrhs * c.n));
    for (Complex& v : b) v = Complex(u(gen), u(gen));
    std::vector<Complex> x = b;
    SymmetricLdltSolve(factors.data(), c.lda, c.n, x.data(), c.n, nrhs);
    for (int r = 0; r < nrhs; ++r) {
      double xnorm = 0.0;
      for (int i = 0; i < c.n; ++i) xnorm = std::max(xnorm, std::abs(x[static_cast<std::size_t>(r * c.n + i)]));
      EXPECT_LT(ResidualNorm(a, c.lda, c.n, x, b, r), 1e-13 * c.n * xnorm * c.n);
    }
    // The upper triangle is untouched.
    if (c.n > 1) {
      EXPECT_EQ(Complex(1e30, -1e30), factors[static_cast<std::size_t>(c.lda)]);
    }
  }
}

TEST(SymmetricLdltTest, MatchesGaussJordanInverse) {
  const int n = 90;
  const std::vector<Complex> a = RandomSymmetric(n, n, 3);
  std::vector<Complex> inverse = a;
  ASSERT_EQ(0, GaussJordanInvert(inverse.data(), n, n));
  std::vector<Complex> factors = a;
  ASSERT_EQ(0, SymmetricLdltFactor(factors.data(), n, n));
  std::vector<Complex> e(static_cast<std::size_t>(n * n));
  for (int i = 0; i < n; ++i) e[static_cast<std::size_t>(i * n + i)] = 1.0;
  SymmetricLdltSolve(factors.data(), n, n, e.data(), n, n);
  for (std::size_t k = 0; k < e.size(); ++k) EXPECT_NEAR(0.0, std::abs(e[k] - inverse[k]), 1e-14);
}

TEST(GaussJordanInvertTest, InverseTimesMatrixIsIdentity) {
  const int n = 40;
  const int lda = 45;
  std::vector<Complex> a = RandomSymmetric(n, lda, 11);
  // Make it unsymmetric: Gauss-Jordan does not need symmetry.
  a[static_cast<std::size_t>(3 * lda + 1)] += Complex(0.7, -0.2);
  const std::vector<Complex> original = a;
  ASSERT_EQ(0, GaussJordanInvert(a.data(), lda, n));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      Complex sum;
      for (int k = 0; k < n; ++k) {
        sum += original[static_cast<std::size_t>(k * lda + i)] * a[static_cast<std::size_t>(j * lda + k)];
      }
      EXPECT_NEAR(i == j ? 1.0 : 0.0, sum.real(), 1e-13);
      EXPECT_NEAR(0.0, sum.imag(), 1e-13);
    }
  }
}

TEST(GaussJordanInvertTest, TwoByTwoByHand) {
  // [[2, 1], [1, 3]]^-1 = [[3, -1], [-1, 2]] / 5.
  std::vector<Complex> a{2.0, 1.0, 1.0, 3.0};
  ASSERT_EQ(0, GaussJordanInvert(a.data(), 2, 2));
  EXPECT_NEAR(0.6, a[0].real(), 1e-15);
  EXPECT_NEAR(-0.2, a[1].real(), 1e-15);
  EXPECT_NEAR(-0.2, a[2].real(), 1e-15);
  EXPECT_NEAR(0.4, a[3].real(), 1e-15);
}

TEST(ZeroPivotTest, BothKernelsReportASingularMatrix) {
  struct Case {
    const char* name;
    std::vector<Complex> a;
  };
  const Case cases[] = {
      {"zero first pivot", {0.0, 1.0, 1.0, 2.0}},
      {"zero second pivot", {2.0, 4.0, 4.0, 8.0}},
      {"not a number", {Complex(std::nan(""), 0.0), 1.0, 1.0, 2.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Complex> gj = c.a;
    EXPECT_EQ(129, GaussJordanInvert(gj.data(), 2, 2));
    std::vector<Complex> ldlt = c.a;
    EXPECT_EQ(129, SymmetricLdltFactor(ldlt.data(), 2, 2));
  }
}

TEST(DotProductTest, IsUnconjugated) {
  const std::vector<Complex> x{Complex(1.0, 2.0), Complex(0.0, 1.0)};
  const std::vector<Complex> y{Complex(3.0, -1.0), Complex(0.0, 1.0)};
  EXPECT_EQ(Complex(1.0 * 3.0 + 2.0 - 1.0, -1.0 + 6.0), DotProduct(2, x.data(), y.data()));
}

}  // namespace
}  // namespace trema
