// Dense complex kernels. Inner loops work on the interleaved (real, imaginary)
// doubles with explicit products, so that they vectorise and avoid the
// special-value handling of the library's complex multiplication.
#include "numerics/dense_complex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "numerics/complex_solver.h"

namespace trema {
namespace {

// Panel width of the blocked factorisation.
constexpr int kPanel = 64;

std::size_t Index(int i, int j, int lda) {
  return static_cast<std::size_t>(j) * static_cast<std::size_t>(lda) + static_cast<std::size_t>(i);
}

bool UsablePivot(Complex p) {
  return std::isfinite(p.real()) && std::isfinite(p.imag()) && (p.real() != 0.0 || p.imag() != 0.0);
}

// c[k] -= l[k] * w for k < len.
void SubtractScaled(int len, Complex w, const Complex* l, Complex* c) {
  const double wr = w.real();
  const double wi = w.imag();
  const double* lp = reinterpret_cast<const double*>(l);
  double* cp = reinterpret_cast<double*>(c);
  const std::size_t m = 2 * static_cast<std::size_t>(std::max(len, 0));
  for (std::size_t k = 0; k < m; k += 2) {
    const double lr = lp[k];
    const double li = lp[k + 1];
    cp[k] -= lr * wr - li * wi;
    cp[k + 1] -= lr * wi + li * wr;
  }
}

// c[k] -= sum over q < 4 of l_q[k] * w[q] for k < len: four columns of the
// panel at once, so that each element of c is loaded and stored once.
void SubtractScaled4(int len, const Complex* w, const Complex* l0, const Complex* l1, const Complex* l2,
                     const Complex* l3, Complex* c) {
  const double w0r = w[0].real(), w0i = w[0].imag();
  const double w1r = w[1].real(), w1i = w[1].imag();
  const double w2r = w[2].real(), w2i = w[2].imag();
  const double w3r = w[3].real(), w3i = w[3].imag();
  const double* p0 = reinterpret_cast<const double*>(l0);
  const double* p1 = reinterpret_cast<const double*>(l1);
  const double* p2 = reinterpret_cast<const double*>(l2);
  const double* p3 = reinterpret_cast<const double*>(l3);
  double* cp = reinterpret_cast<double*>(c);
  const std::size_t m = 2 * static_cast<std::size_t>(std::max(len, 0));
  for (std::size_t k = 0; k < m; k += 2) {
    const double re = p0[k] * w0r - p0[k + 1] * w0i + p1[k] * w1r - p1[k + 1] * w1i + p2[k] * w2r -
                      p2[k + 1] * w2i + p3[k] * w3r - p3[k + 1] * w3i;
    const double im = p0[k] * w0i + p0[k + 1] * w0r + p1[k] * w1i + p1[k + 1] * w1r + p2[k] * w2i +
                      p2[k + 1] * w2r + p3[k] * w3i + p3[k + 1] * w3r;
    cp[k] -= re;
    cp[k + 1] -= im;
  }
}

}  // namespace

int GaussJordanInvert(Complex* a, int lda, int n) {
  std::vector<Complex> factors(static_cast<std::size_t>(std::max(n, 0)));
  for (int t = 0; t < n; ++t) {
    const Complex p = a[Index(t, t, lda)];
    if (!UsablePivot(p)) return kSingularMatrix;
    // The eliminating factors are the entries of column t; the column itself
    // becomes the unit column before the row operations fill it in.
    for (int r = 0; r < n; ++r) {
      factors[static_cast<std::size_t>(r)] = a[Index(r, t, lda)];
      a[Index(r, t, lda)] = Complex(0.0, 0.0);
    }
    factors[static_cast<std::size_t>(t)] = Complex(0.0, 0.0);
    a[Index(t, t, lda)] = Complex(1.0, 0.0);
    for (int c = 0; c < n; ++c) {
      Complex* column = a + Index(0, c, lda);
      column[t] /= p;
      const Complex v = column[t];
      // Row t has a zero factor, so the whole column can be swept at once.
      SubtractScaled(n, v, factors.data(), column);
    }
  }
  return 0;
}

int SymmetricLdltFactor(Complex* a, int lda, int n) {
  if (n <= 0) return 0;
  const int panel = std::min(kPanel, n);
  // w(j, p) = L(j, p) * D(p) of the current panel, row j's values contiguous.
  std::vector<Complex> w(static_cast<std::size_t>(n) * static_cast<std::size_t>(panel));
  const auto wAt = [&](int j, int p) -> Complex& {
    return w[static_cast<std::size_t>(j) * static_cast<std::size_t>(panel) + static_cast<std::size_t>(p)];
  };

  for (int k0 = 0; k0 < n; k0 += panel) {
    const int k1 = std::min(n, k0 + panel);
    // Factor the panel columns k0..k1-1 over all rows below them.
    for (int k = k0; k < k1; ++k) {
      const Complex d = a[Index(k, k, lda)];
      if (!UsablePivot(d)) return kSingularMatrix;
      const Complex inverse = Complex(1.0, 0.0) / d;
      Complex* column = a + Index(0, k, lda);
      for (int i = k + 1; i < n; ++i) {
        wAt(i, k - k0) = column[i];
        column[i] *= inverse;
      }
      for (int j = k + 1; j < k1; ++j) {
        SubtractScaled(n - j, wAt(j, k - k0), column + j, a + Index(j, j, lda));
      }
    }
    // Update the trailing lower triangle: A(i, j) -= sum_p L(i, p) w(j, p).
    const int width = k1 - k0;
    for (int j = k1; j < n; ++j) {
      Complex* target = a + Index(j, j, lda);
      const Complex* wj = &wAt(j, 0);
      const int len = n - j;
      int p = 0;
      for (; p + 4 <= width; p += 4) {
        SubtractScaled4(len, wj + p, a + Index(j, k0 + p, lda), a + Index(j, k0 + p + 1, lda),
                        a + Index(j, k0 + p + 2, lda), a + Index(j, k0 + p + 3, lda), target);
      }
      for (; p < width; ++p) SubtractScaled(len, wj[p], a + Index(j, k0 + p, lda), target);
    }
  }
  return 0;
}

void SymmetricLdltSolve(const Complex* a, int lda, int n, Complex* b, int ldb, int nrhs) {
  for (int r = 0; r < nrhs; ++r) {
    Complex* x = b + Index(0, r, ldb);
    // L y = b.
    for (int k = 0; k < n; ++k) SubtractScaled(n - k - 1, x[k], a + Index(k + 1, k, lda), x + k + 1);
    // D z = y.
    for (int k = 0; k < n; ++k) x[k] /= a[Index(k, k, lda)];
    // L^T x = z.
    for (int k = n - 1; k >= 0; --k) x[k] -= DotProduct(n - k - 1, a + Index(k + 1, k, lda), x + k + 1);
  }
}

Complex DotProduct(int n, const Complex* x, const Complex* y) {
  const double* xp = reinterpret_cast<const double*>(x);
  const double* yp = reinterpret_cast<const double*>(y);
  double re = 0.0;
  double im = 0.0;
  const std::size_t m = 2 * static_cast<std::size_t>(std::max(n, 0));
  for (std::size_t k = 0; k < m; k += 2) {
    re += xp[k] * yp[k] - xp[k + 1] * yp[k + 1];
    im += xp[k] * yp[k + 1] + xp[k + 1] * yp[k];
  }
  return {re, im};
}

}  // namespace trema
