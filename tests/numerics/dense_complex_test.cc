/*
 * Tests the unconjugated complex symmetric L D L^T factorisation and solve on each kernel path
 * this processor offers, and also tests GaussJordanInvert and DotProduct. Most tests build a
 * random symmetric matrix with a heavy diagonal, factor it with detail::SymmetricLdltFactor for a
 * given DenseKernelPath, solve with detail::SymmetricLdltSolve, and check residuals. Some tests
 * also check that the strict upper triangle and padding rows are left alone; others check status
 * 129 for zero or non-finite pivots. Each test owns a WidePathsAgree, which stores AVX2/FMA
 * results by key and demands identical bits from AVX-512 for the same key. This relies on Paths()
 * listing AVX2/FMA first.
 */
#include "numerics/dense_complex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace trema {
namespace {

using detail::DenseKernelPath;

// A random complex symmetric matrix (no conjugation) with a dominant
// diagonal, column-major with leading dimension lda >= n.
std::vector<Complex> RandomSymmetric(int n, int lda, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // Every slot starts as 99 + 99i, so the padding rows n..lda-1 keep a known value that later
  // tests check.
  std::vector<Complex> a(static_cast<std::size_t>(lda) * static_cast<std::size_t>(n), Complex(99.0, 99.0));
  for (int j = 0; j < n; ++j) {
    for (int i = j; i < n; ++i) {
      Complex v(u(gen), u(gen));
      // The diagonal grows with the order; for n = 10 it gains 5 + 2i, far above any single
      // off-diagonal entry.
      if (i == j) v += Complex(0.5 * n, 0.2 * n);
      // j * lda + i is row i of column j; writing the same value at the mirrored offset makes the
      // matrix symmetric without conjugation.
      a[static_cast<std::size_t>(j * lda + i)] = v;
      a[static_cast<std::size_t>(i * lda + j)] = v;
    }
  }
  return a;
}

std::vector<Complex> RandomVectors(int n, int count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // count vectors of length n laid end to end, i.e. column-major with leading dimension n.
  std::vector<Complex> b(static_cast<std::size_t>(count) * static_cast<std::size_t>(n));
  for (Complex& v : b) v = Complex(u(gen), u(gen));
  return b;
}

// max_i |(A x_r - b_r)(i)| for the right-hand side r (vectors of length n one
// after another).
double ResidualNorm(const std::vector<Complex>& a, int lda, int n, const std::vector<Complex>& x,
                    const std::vector<Complex>& b, int r) {
  double worst = 0.0;
  // off = r * n skips to right-hand side r. The product reads the whole of a, upper triangle
  // included, so the reference is the full symmetric matrix.
  const auto off = static_cast<std::size_t>(r * n);
  for (int i = 0; i < n; ++i) {
    Complex sum;
    for (int j = 0; j < n; ++j) sum += a[static_cast<std::size_t>(j * lda + i)] * x[off + static_cast<std::size_t>(j)];
    worst = std::max(worst, std::abs(sum - b[off + static_cast<std::size_t>(i)]));
  }
  return worst;
}

double MaxAbs(const Complex* x, int n) {
  double m = 0.0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::abs(x[i]));
  return m;
}

bool SameBits(const std::vector<Complex>& x, const std::vector<Complex>& y) {
  // memcmp compares raw bytes, so unlike == it tells -0.0 from 0.0 and counts a NaN equal to
  // itself when the bits match.
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(Complex)) == 0;
}

const char* PathName(DenseKernelPath path) {
  switch (path) {
    case DenseKernelPath::kAvx512: return "AVX-512";
    case DenseKernelPath::kAvx2Fma: return "AVX2/FMA";
    // kPortable breaks out of the switch, so it, and any value not listed, gets "portable".
    case DenseKernelPath::kPortable: break;
  }
  return "portable";
}

// The kernel paths to exercise: the portable one always, the AVX2/FMA and
// the AVX-512 ones when this processor has them.
std::vector<DenseKernelPath> Paths() {
  // The portable path always comes first and AVX2/FMA before AVX-512, which is the order
  // WidePathsAgree depends on.
  std::vector<DenseKernelPath> paths{DenseKernelPath::kPortable};
  if (detail::DenseKernelPathAvailable(DenseKernelPath::kAvx2Fma)) paths.push_back(DenseKernelPath::kAvx2Fma);
  if (detail::DenseKernelPathAvailable(DenseKernelPath::kAvx512)) paths.push_back(DenseKernelPath::kAvx512);
  return paths;
}

// The results of the AVX2/FMA path, kept by a test for the AVX-512 path of
// the same case: the two perform the same operations lane for lane and must
// give the same bits. Paths() lists AVX2/FMA before AVX-512; on a processor
// without AVX-512 nothing is compared (WidestVectorsArePresent says so).
class WidePathsAgree {
 public:
  void Check(DenseKernelPath path, const std::string& key, const std::vector<Complex>& values) {
    // AVX2/FMA results are stored, AVX-512 results are compared, and portable results are ignored.
    if (path == DenseKernelPath::kAvx2Fma) {
      avx2_.emplace_back(key, values);
    } else if (path == DenseKernelPath::kAvx512) {
      // With duplicate keys, find_if returns the first one stored.
      const auto kept = std::find_if(avx2_.begin(), avx2_.end(), [&](const auto& e) { return e.first == key; });
      // ASSERT_NE returns from Check on failure, so a key with no stored result skips the
      // comparison.
      ASSERT_NE(avx2_.end(), kept) << key;
      EXPECT_TRUE(SameBits(kept->second, values)) << "AVX-512 and AVX2/FMA differ: " << key;
    }
  }

 private:
  std::vector<std::pair<std::string, std::vector<Complex>>> avx2_;
};

TEST(SymmetricLdltTest, WidestVectorsArePresent) {
  if (!detail::DenseKernelPathAvailable(DenseKernelPath::kAvx512)) {
    GTEST_SKIP() << "this processor has no AVX-512: the kernel tests do not compare it with AVX2/FMA";
  }
  // Where AVX-512 exists, the machine path must choose it, so the public entry points run the
  // widest kernels.
  EXPECT_EQ(DenseKernelPath::kAvx512, detail::MachineDenseKernelPath());
}

TEST(SymmetricLdltTest, FactorAndSolveResidual) {
  WidePathsAgree wide;
  struct Case {
    int n;
    int lda;
  };
  // Orders around the column blocks of the factorisation and the tiles and
  // blocks of its update (16, 4 x 3, 96, 256), some with padded leading
  // dimensions.
  const Case cases[] = {{1, 1},     {2, 2},     {3, 5},     {5, 5},     {16, 16},   {17, 17},
                        {63, 63},   {64, 64},   {65, 67},   {97, 97},   {127, 127}, {131, 140},
                        {200, 200}, {257, 260}, {300, 300}, {1000, 1000}};
  for (const DenseKernelPath path : Paths()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(PathName(path)) + " n=" + std::to_string(c.n));
      // The seed is the order, so each case gets its own matrix.
      const std::vector<Complex> a = RandomSymmetric(c.n, c.lda, static_cast<unsigned>(c.n));
      std::vector<Complex> factors = a;
      // Scribble on the strict upper triangle: it must not be read (the
      // solution would change) nor written (a value of the size of the
      // entries shows any update).
      const Complex scribble(7.0, -3.0);
      for (int j = 1; j < c.n; ++j) {
        for (int i = 0; i < j; ++i) factors[static_cast<std::size_t>(j * c.lda + i)] = scribble;
      }
      // Status 0 means every pivot was usable.
      ASSERT_EQ(0, detail::SymmetricLdltFactor(path, factors.data(), c.lda, c.n));
      const int nrhs = 3;
      const std::vector<Complex> b = RandomVectors(c.n, nrhs, 7);
      std::vector<Complex> x = b;
      // Solves in place: x holds b on entry and the solution on return.
      detail::SymmetricLdltSolve(path, factors.data(), c.lda, c.n, x.data(), c.n, nrhs);
      wide.Check(path, "factors n=" + std::to_string(c.n), factors);
      wide.Check(path, "solution n=" + std::to_string(c.n), x);
      for (int r = 0; r < nrhs; ++r) {
        // |A| is about n: a diagonal of 0.5n + 0.2n i, off-diagonal entries below 1.
        const double xnorm = MaxAbs(x.data() + r * c.n, c.n);
        // The bound grows with n squared times |x|, about |A| ~ n times x's size times the
        // rounding gathered over n terms.
        EXPECT_LT(ResidualNorm(a, c.lda, c.n, x, b, r), 1e-15 * c.n * c.n * xnorm);
      }
      // The strict upper triangle and the padding rows are neither read nor written.
      for (int j = 0; j < c.n; ++j) {
        for (int i = 0; i < j; ++i) {
          ASSERT_EQ(scribble, factors[static_cast<std::size_t>(j * c.lda + i)]) << i << "," << j;
        }
        // Rows c.n..lda-1 of each column are padding, filled with 99 + 99i by RandomSymmetric.
        for (int i = c.n; i < c.lda; ++i) {
          ASSERT_EQ(Complex(99.0, 99.0), factors[static_cast<std::size_t>(j * c.lda + i)]) << i << "," << j;
        }
      }
    }
  }
}

TEST(SymmetricLdltTest, FactorsRebuildTheMatrix) {
  // L D L^T formed from the factors gives back the lower triangle of A.
  WidePathsAgree wide;
  for (const DenseKernelPath path : Paths()) {
    for (const int n : {7, 40, 150}) {
      SCOPED_TRACE(std::string(PathName(path)) + " n=" + std::to_string(n));
      const std::vector<Complex> a = RandomSymmetric(n, n, 21);
      std::vector<Complex> f = a;
      ASSERT_EQ(0, detail::SymmetricLdltFactor(path, f.data(), n, n));
      wide.Check(path, "n=" + std::to_string(n), f);
      // L has a unit diagonal, takes its strict lower part from f, and is zero above. D is the
      // diagonal of f.
      const auto l = [&](int i, int p) {
        if (i == p) return Complex(1.0, 0.0);
        return i > p ? f[static_cast<std::size_t>(p * n + i)] : Complex(0.0, 0.0);
      };
      double worst = 0.0;
      for (int j = 0; j < n; ++j) {
        for (int i = j; i < n; ++i) {
          Complex sum;
          // l(j, p) is zero for p > j, so the sum stops at p = j; for (1, 0) it is l(1, 0) * d0 *
          // 1.
          for (int p = 0; p <= j; ++p) sum += l(i, p) * f[static_cast<std::size_t>(p * n + p)] * l(j, p);
          worst = std::max(worst, std::abs(sum - a[static_cast<std::size_t>(j * n + i)]));
        }
      }
      EXPECT_LT(worst, 1e-13 * n);
    }
  }
}

TEST(SymmetricLdltTest, SolveHandlesOneToFourRightHandSides) {
  const int n = 70;
  const int ldb = 75;
  const std::vector<Complex> a = RandomSymmetric(n, n, 5);
  WidePathsAgree wide;
  for (const DenseKernelPath path : Paths()) {
    std::vector<Complex> f = a;
    ASSERT_EQ(0, detail::SymmetricLdltFactor(path, f.data(), n, n));
    for (int nrhs = 1; nrhs <= 4; ++nrhs) {
      SCOPED_TRACE(std::string(PathName(path)) + " nrhs=" + std::to_string(nrhs));
      // Right-hand sides with a padded leading dimension; the padding must stay.
      std::vector<Complex> b(static_cast<std::size_t>(ldb * nrhs), Complex(-7.0, 7.0));
      const std::vector<Complex> values = RandomVectors(n, nrhs, static_cast<unsigned>(nrhs));
      for (int r = 0; r < nrhs; ++r) {
        std::copy(values.begin() + r * n, values.begin() + (r + 1) * n, b.begin() + r * ldb);
      }
      std::vector<Complex> x = b;
      detail::SymmetricLdltSolve(path, f.data(), n, n, x.data(), ldb, nrhs);
      wide.Check(path, "nrhs=" + std::to_string(nrhs), x);
      for (int r = 0; r < nrhs; ++r) {
        const std::vector<Complex> xr(x.begin() + r * ldb, x.begin() + r * ldb + n);
        const std::vector<Complex> br(b.begin() + r * ldb, b.begin() + r * ldb + n);
        EXPECT_LT(ResidualNorm(a, n, n, xr, br, 0), 1e-13 * n * MaxAbs(xr.data(), n));
        for (int i = n; i < ldb; ++i) EXPECT_EQ(Complex(-7.0, 7.0), x[static_cast<std::size_t>(r * ldb + i)]);
      }
    }
  }
}

// The portable and vector paths may round differently, so they need only agree to 1e-13 of the
// largest entry. WidePathsAgree still requires identical bits between AVX2/FMA and AVX-512.
TEST(SymmetricLdltTest, PathsAgreeToRounding) {
  if (Paths().size() < 2) GTEST_SKIP() << "this processor has no AVX2/FMA";
  const int n = 333;
  const std::vector<Complex> a = RandomSymmetric(n, n, 9);
  const std::vector<Complex> b = RandomVectors(n, 2, 3);
  std::vector<std::vector<Complex>> x;
  WidePathsAgree wide;
  for (const DenseKernelPath path : Paths()) {
    std::vector<Complex> f = a;
    ASSERT_EQ(0, detail::SymmetricLdltFactor(path, f.data(), n, n));
    x.push_back(b);
    detail::SymmetricLdltSolve(path, f.data(), n, n, x.back().data(), n, 2);
    wide.Check(path, "solution", x.back());
  }
  const double scale = MaxAbs(x[0].data(), 2 * n);
  for (std::size_t k = 1; k < x.size(); ++k) {
    for (std::size_t i = 0; i < x[0].size(); ++i) EXPECT_NEAR(0.0, std::abs(x[0][i] - x[k][i]), 1e-13 * scale);
  }
}

TEST(SymmetricLdltTest, ResultsDependOnNeitherPlacementNorConcurrency) {
  // The same system factorised and solved at another address (shifted by one
  // complex value, with another leading dimension) and on several threads at
  // once gives the same bits as alone.
  const int n = 211;
  const int nrhs = 3;
  const std::vector<Complex> a = RandomSymmetric(n, n, 13);
  const std::vector<Complex> b = RandomVectors(n, nrhs, 17);
  WidePathsAgree wide;
  for (const DenseKernelPath path : Paths()) {
    SCOPED_TRACE(PathName(path));
    // Each run factors its own copy of a and writes only its own x; a and b are only read. If
    // factoring fails, x is left equal to b.
    const auto run = [&](std::vector<Complex>& x) {
      std::vector<Complex> f = a;
      x = b;
      if (detail::SymmetricLdltFactor(path, f.data(), n, n) != 0) return;
      detail::SymmetricLdltSolve(path, f.data(), n, n, x.data(), n, nrhs);
    };
    std::vector<Complex> alone;
    run(alone);
    wide.Check(path, "alone", alone);

    const int lda = n + 3;
    // One extra element at the front lets the matrix start one complex value later, changing its
    // alignment. The leading dimension n + 3 adds padding rows.
    std::vector<Complex> shifted(static_cast<std::size_t>(lda * n + 1));
    for (int j = 0; j < n; ++j) {
      std::copy(a.begin() + j * n, a.begin() + (j + 1) * n, shifted.begin() + 1 + j * lda);
    }
    std::vector<Complex> moved(static_cast<std::size_t>(n * nrhs + 1));
    std::copy(b.begin(), b.end(), moved.begin() + 1);
    ASSERT_EQ(0, detail::SymmetricLdltFactor(path, shifted.data() + 1, lda, n));
    detail::SymmetricLdltSolve(path, shifted.data() + 1, lda, n, moved.data() + 1, n, nrhs);
    EXPECT_TRUE(SameBits(alone, std::vector<Complex>(moved.begin() + 1, moved.end())));

    std::vector<std::vector<Complex>> results(4);
    std::vector<std::thread> threads;
    // Four threads run at once; each captures its own result vector by reference, so no two write
    // the same memory.
    for (auto& r : results) threads.emplace_back([&run, &r] { run(r); });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_TRUE(SameBits(alone, r));
  }
}

TEST(SymmetricLdltTest, MatchesGaussJordanInverse) {
  const int n = 90;
  const std::vector<Complex> a = RandomSymmetric(n, n, 3);
  std::vector<Complex> inverse = a;
  ASSERT_EQ(0, GaussJordanInvert(inverse.data(), n, n));
  WidePathsAgree wide;
  for (const DenseKernelPath path : Paths()) {
    SCOPED_TRACE(PathName(path));
    std::vector<Complex> factors = a;
    ASSERT_EQ(0, detail::SymmetricLdltFactor(path, factors.data(), n, n));
    std::vector<Complex> e(static_cast<std::size_t>(n * n));
    for (int i = 0; i < n; ++i) e[static_cast<std::size_t>(i * n + i)] = 1.0;
    // Solving against the identity columns gives the full inverse, which must match the
    // Gauss-Jordan inverse entry by entry to 1e-14.
    detail::SymmetricLdltSolve(path, factors.data(), n, n, e.data(), n, n);
    wide.Check(path, "inverse", e);
    for (std::size_t k = 0; k < e.size(); ++k) EXPECT_NEAR(0.0, std::abs(e[k] - inverse[k]), 1e-14);
  }
}

TEST(SymmetricLdltTest, PublicEntryPointsUseTheMachinePath) {
  const int n = 50;
  const std::vector<Complex> a = RandomSymmetric(n, n, 31);
  const std::vector<Complex> b = RandomVectors(n, 1, 37);
  std::vector<Complex> f1 = a;
  std::vector<Complex> f2 = a;
  std::vector<Complex> x1 = b;
  std::vector<Complex> x2 = b;
  ASSERT_EQ(0, SymmetricLdltFactor(f1.data(), n, n));
  SymmetricLdltSolve(f1.data(), n, n, x1.data(), n, 1);
  // The public functions must give the same bits as the detail functions on the machine path, for
  // both the factors and the solution.
  ASSERT_EQ(0, detail::SymmetricLdltFactor(detail::MachineDenseKernelPath(), f2.data(), n, n));
  detail::SymmetricLdltSolve(detail::MachineDenseKernelPath(), f2.data(), n, n, x2.data(), n, 1);
  EXPECT_TRUE(SameBits(f1, f2));
  EXPECT_TRUE(SameBits(x1, x2));
}

TEST(SymmetricLdltTest, EmptySystemIsANoOp) {
  for (const DenseKernelPath path : Paths()) {
    // With order 0, the null pointers are never dereferenced; factoring returns 0, and the solve
    // with three right-hand sides does nothing.
    EXPECT_EQ(0, detail::SymmetricLdltFactor(path, nullptr, 1, 0));
    detail::SymmetricLdltSolve(path, nullptr, 1, 0, nullptr, 1, 3);
  }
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
        // original(i, k) times inverse(k, j), with both read through leading dimension lda.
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
      {"infinite pivot", {2.0, 1.0, 1.0, Complex(0.0, HUGE_VAL)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WidePathsAgree wide;
    std::vector<Complex> gj = c.a;
    // Gauss-Jordan, the public L D L^T and every kernel path must all return the same status, 129.
    EXPECT_EQ(129, GaussJordanInvert(gj.data(), 2, 2));
    std::vector<Complex> ldlt = c.a;
    EXPECT_EQ(129, SymmetricLdltFactor(ldlt.data(), 2, 2));
    for (const DenseKernelPath path : Paths()) {
      std::vector<Complex> onPath = c.a;
      EXPECT_EQ(129, detail::SymmetricLdltFactor(path, onPath.data(), 2, 2)) << PathName(path);
      wide.Check(path, c.name, onPath);
    }
  }
}

TEST(ZeroPivotTest, LatePivotsAreCheckedInEveryColumnBlock) {
  // A zero row and column k leave the pivot k exactly zero whatever came
  // before it; a non-finite entry spreads to the pivots after it.
  struct Case {
    const char* name;
    int row;
    int column;
    Complex value;
  };
  const int n = 150;
  const Case cases[] = {
      {"zero pivot 0", 0, 0, 0.0},
      {"zero pivot 15 (end of the first column block)", 15, 15, 0.0},
      {"zero pivot 16", 16, 16, 0.0},
      {"zero pivot 97 (after a trailing update)", 97, 97, 0.0},
      {"zero last pivot", n - 1, n - 1, 0.0},
      {"not-a-number pivot 80", 80, 80, Complex(0.0, std::nan(""))},
      {"infinite entry below the diagonal", 120, 10, Complex(HUGE_VAL, 0.0)},
  };
  WidePathsAgree wide;
  for (const DenseKernelPath path : Paths()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(PathName(path)) + " " + c.name);
      std::vector<Complex> a = RandomSymmetric(n, n, 41);
      // The NaN case holds 0 + NaN i, which never compares equal to zero, so it takes the
      // single-entry branch.
      if (c.value == Complex(0.0, 0.0)) {
        for (int i = 0; i < n; ++i) {
          // c.row * n + i runs down column c.row and i * n + c.row along row c.row. The row and
          // column are zero, so every update to pivot k is zero and the pivot stays exactly 0.
          a[static_cast<std::size_t>(c.row * n + i)] = 0.0;
          a[static_cast<std::size_t>(i * n + c.row)] = 0.0;
        }
      } else {
        // Only the lower entry (row, column) is set; the factorisation reads only the lower
        // triangle, so it sees this value.
        a[static_cast<std::size_t>(c.column * n + c.row)] = c.value;
      }
      EXPECT_EQ(129, detail::SymmetricLdltFactor(path, a.data(), n, n));
      wide.Check(path, c.name, a);
    }
  }
}

TEST(DotProductTest, IsUnconjugated) {
  const std::vector<Complex> x{Complex(1.0, 2.0), Complex(0.0, 1.0)};
  const std::vector<Complex> y{Complex(3.0, -1.0), Complex(0.0, 1.0)};
  // (1 + 2i)(3 - i) = 5 + 5i and i * i = -1, so the sum is 4 + 5i; a conjugated product would give
  // something else.
  EXPECT_EQ(Complex(1.0 * 3.0 + 2.0 - 1.0, -1.0 + 6.0), DotProduct(2, x.data(), y.data()));
}

}  // namespace
}  // namespace trema
