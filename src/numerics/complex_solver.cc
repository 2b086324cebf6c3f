// Crout factorisation with implicit row scaling and partial pivoting, and the
// refining driver used for the foundation equations.
#include "numerics/complex_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace trema {
namespace {

// Jobs: 0 factors and solves (any job other than the two below does both).
constexpr int kFactorOnly = 1;
constexpr int kSolveOnly = 2;
constexpr int kMaxRefinementSteps = 50;
constexpr double kRefinementTolerance = SingleConstant(1.0e-14f);  // 1.0e-14 rounded to float

// Column-major element (i, j), 1-based, of an array with leading dimension ld.
inline std::size_t At(int i, int j, int ld) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(j - 1);
}

inline double Modulus(Complex z) { return std::sqrt(z.real() * z.real() + z.imag() * z.imag()); }

inline double LargestPart(Complex z) { return std::max(std::abs(z.real()), std::abs(z.imag())); }

// Row index recorded at step i of the factorisation, or 0 when the pivot
// vector does not hold a valid factorisation (a job 2 without a prior
// successful job 1).
int RecordedRow(const double* pivots, int i, int n) {
  const double p = pivots[i - 1];
  if (!(p >= static_cast<double>(i) && p <= static_cast<double>(n))) return 0;
  return static_cast<int>(p);
}

void Factor(Complex* a, int n, int lda, double* pivots, int& ier) {
  for (int i = 1; i <= n; ++i) {
    double largest = 0.0;
    for (int j = 1; j <= n; ++j) largest = std::max(largest, Modulus(a[At(i, j, lda)]));
    if (largest == 0.0) {
      ier = kSingularMatrix;
      return;
    }
    pivots[i - 1] = 1.0 / largest;
  }
  const double order = static_cast<double>(n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      Complex sum = a[At(i, j, lda)];
      for (int k = 1; k < i; ++k) sum -= a[At(i, k, lda)] * a[At(k, j, lda)];
      a[At(i, j, lda)] = sum;
    }
    double big = 0.0;
    int pivotRow = j;
    for (int i = j; i <= n; ++i) {
      Complex sum = a[At(i, j, lda)];
      for (int k = 1; k < j; ++k) sum -= a[At(i, k, lda)] * a[At(k, j, lda)];
      a[At(i, j, lda)] = sum;
      const double scaled = pivots[i - 1] * Modulus(sum);
      if (scaled > big) {
        big = scaled;
        pivotRow = i;
      }
    }
    // A pivot negligible against the order of the matrix counts as zero.
    if (order + big == order) {
      ier = kSingularMatrix;
      return;
    }
    if (pivotRow != j) {
      for (int k = 1; k <= n; ++k) std::swap(a[At(pivotRow, k, lda)], a[At(j, k, lda)]);
      pivots[pivotRow - 1] = pivots[j - 1];
    }
    pivots[j - 1] = static_cast<double>(pivotRow);
    if (j < n) {
      const Complex diagonal = a[At(j, j, lda)];
      for (int i = j + 1; i <= n; ++i) a[At(i, j, lda)] /= diagonal;
    }
  }
}

// Forward and back substitution of one right-hand side with the factors.
void Substitute(const Complex* a, int n, int lda, const double* pivots, Complex* b) {
  int first = 0;
  for (int i = 1; i <= n; ++i) {
    const int p = static_cast<int>(pivots[i - 1]);
    Complex sum = b[p - 1];
    b[p - 1] = b[i - 1];
    if (first != 0) {
      for (int k = first; k < i; ++k) sum -= a[At(i, k, lda)] * b[k - 1];
    } else if (sum != Complex(0.0, 0.0)) {
      // Leading zeros of the permuted right-hand side need no elimination.
      first = i;
    }
    b[i - 1] = sum;
  }
  for (int i = n; i >= 1; --i) {
    Complex sum = b[i - 1];
    for (int k = i + 1; k <= n; ++k) sum -= a[At(i, k, lda)] * b[k - 1];
    b[i - 1] = sum / a[At(i, i, lda)];
  }
}

}  // namespace

void ComplexLUSolve(Complex* a, int n, int lda, Complex* b, int m, int ldb, int job, double* pivots,
                    int& ier) {
  ier = 0;
  if (job != kSolveOnly) {
    Factor(a, n, lda, pivots, ier);
    if (ier != 0 || job == kFactorOnly) return;
  } else {
    // Solving needs the row exchanges of an earlier successful factorisation;
    // anything else in the pivot vector is refused rather than followed.
    for (int i = 1; i <= n; ++i) {
      if (RecordedRow(pivots, i, n) == 0) {
        ier = kSingularMatrix;
        return;
      }
    }
  }
  for (int q = 1; q <= m; ++q) Substitute(a, n, lda, pivots, b + At(1, q, ldb));
}

void LEQ2C(const Complex* a, int n, int lda, Complex* b, int m, int ldb, int job, Complex* work,
           double* pivots, int& ier) {
  ier = 0;
  Complex* const factors = work;
  Complex* const solution = work + At(1, n + 1, n);
  Complex* const correction = work + At(1, n + 2, n);
  if (job != kSolveOnly) {
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= n; ++i) factors[At(i, j, n)] = a[At(i, j, lda)];
    }
    ComplexLUSolve(factors, n, n, solution, 0, n, kFactorOnly, pivots, ier);
    if (ier != 0) return;
  }
  if (job == kFactorOnly) return;

  for (int q = 1; q <= m; ++q) {
    Complex* const rhs = b + At(1, q, ldb);
    for (int i = 0; i < n; ++i) solution[i] = rhs[i];
    ComplexLUSolve(factors, n, n, solution, 1, n, kSolveOnly, pivots, ier);
    if (ier != 0) return;  // the pivot vector held no factorisation (job 2 misuse)

    double xnorm = 0.0;
    for (int i = 0; i < n; ++i) xnorm = std::max(xnorm, LargestPart(solution[i]));
    if (xnorm == 0.0) continue;  // a zero right-hand side has the zero solution

    const double inverseNorm = 1.0 / xnorm;
    for (int step = 1;; ++step) {
      for (int i = 1; i <= n; ++i) {
        Complex residual = rhs[i - 1];
        for (int j = 1; j <= n; ++j) residual -= a[At(i, j, lda)] * solution[j - 1];
        correction[i - 1] = residual;
      }
      ComplexLUSolve(factors, n, n, correction, 1, n, kSolveOnly, pivots, ier);
      double dnorm = 0.0;
      for (int i = 0; i < n; ++i) {
        solution[i] += correction[i];
        dnorm = std::max(dnorm, LargestPart(correction[i]));
      }
      if (dnorm * inverseNorm <= kRefinementTolerance) break;
      if (step == kMaxRefinementSteps) {
        ier = kNoConvergence;
        break;
      }
    }
    for (int i = 0; i < n; ++i) rhs[i] = solution[i];
    if (ier != 0) return;
  }
}

}  // namespace trema
