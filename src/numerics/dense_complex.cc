// Dense complex kernels.
//
// The LDL^T factorisation is recursive on the columns: the left half is
// factorised, the columns of the right half are updated by the left half's
// contribution in one product, and the right half is factorised; blocks of at
// most kBase columns are factorised column by column. Almost all the work is
// therefore in the trailing update A(i, j) -= sum_p L(i, p) D(p) L(j, p),
// which packs L and W = L D into small contiguous panels and hands kMr x kNr
// tiles to a register-blocked kernel.
//
// Three sets of inner loops exist, with one driver: portable code, AVX2/FMA
// intrinsics, and AVX-512 for the tiles of the trailing update (with the
// AVX2 column loops), each compiled for its instruction set alone and chosen
// at run time, the widest the processor has. The 512-bit tile performs, lane
// for lane, the same multiply-adds in the same order as the 256-bit one, so
// both paths give the same bits. Complex numbers stay interleaved (real,
// imaginary); products are formed from separate real and imaginary broadcasts
// and combined once per tile, so that every loop is plain vector arithmetic.
// No loop depends on the alignment of the caller's arrays, and every sum is
// taken in a fixed order, so results depend on the machine alone.
#include "numerics/dense_complex.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "numerics/complex_solver.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TREMA_DENSE_X86 1
#include <immintrin.h>
#define TREMA_AVX2_FMA __attribute__((target("avx2,fma")))
#define TREMA_AVX512 __attribute__((target("avx512f,avx2,fma")))
#else
#define TREMA_DENSE_X86 0
#endif

namespace trema {
namespace {

using Size = std::size_t;

// Rows and columns of a tile of the trailing update (complex entries).
constexpr int kMr = 4;
constexpr int kNr = 3;
// Depth of the packed panels (number of eliminated columns per pass) and rows
// of the packed block of L that stays in the second-level cache.
constexpr int kKc = 256;
constexpr int kMc = 96;
// Widest block of columns factorised column by column.
constexpr int kBase = 16;
// Columns handled together by the column kernels.
constexpr int kGroup = 4;

Size Index(int i, int j, Size lda) { return static_cast<Size>(j) * lda + static_cast<Size>(i); }

bool UsablePivot(Complex p) {
  return std::isfinite(p.real()) && std::isfinite(p.imag()) && (p.real() != 0.0 || p.imag() != 0.0);
}

// x * y written out, without the special-value handling of the library's
// complex product.
Complex Product(Complex x, Complex y) {
  return {x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real()};
}

// The inner loops of one instruction set.
struct Kernels {
  // c(r, j) -= sum_p a(r, p) b(j, p) for r < kMr, j < kNr: a and b are packed
  // panels (kMr, resp. kNr, interleaved complex values per p), c is
  // interleaved and column-major with a column stride of ldc complex values.
  void (*tile)(int kc, const double* a, const double* b, double* c, Size ldc);
  // c[i] -= sum_{q < count} l[q][i] w[q] for i < len; 1 <= count <= kGroup.
  void (*subtract)(int count, Size len, const Complex* w, const Complex* const* l, Complex* c);
  // out[q] = sum_i l[q][i] x[i] for q < count (unconjugated); 1 <= count <= kGroup.
  void (*dots)(int count, Size len, const Complex* const* l, const Complex* x, Complex* out);
};

// ---------------------------------------------------------------- portable

void TilePortable(int kc, const double* a, const double* b, double* c, Size ldc) {
  double re[kNr][kMr] = {};
  double im[kNr][kMr] = {};
  for (int p = 0; p < kc; ++p) {
    for (int j = 0; j < kNr; ++j) {
      const double br = b[2 * j];
      const double bi = b[2 * j + 1];
      for (int r = 0; r < kMr; ++r) {
        const double ar = a[2 * r];
        const double ai = a[2 * r + 1];
        re[j][r] += ar * br - ai * bi;
        im[j][r] += ar * bi + ai * br;
      }
    }
    a += 2 * kMr;
    b += 2 * kNr;
  }
  for (int j = 0; j < kNr; ++j) {
    double* cj = c + 2 * static_cast<Size>(j) * ldc;
    for (int r = 0; r < kMr; ++r) {
      cj[2 * r] -= re[j][r];
      cj[2 * r + 1] -= im[j][r];
    }
  }
}

void SubtractPortable(int count, Size len, const Complex* w, const Complex* const* l, Complex* c) {
  double wr[kGroup];
  double wi[kGroup];
  const double* lp[kGroup];
  for (int q = 0; q < count; ++q) {
    wr[q] = w[q].real();
    wi[q] = w[q].imag();
    lp[q] = reinterpret_cast<const double*>(l[q]);
  }
  double* cp = reinterpret_cast<double*>(c);
  for (Size k = 0; k < 2 * len; k += 2) {
    double re = 0.0;
    double im = 0.0;
    for (int q = 0; q < count; ++q) {
      re += lp[q][k] * wr[q] - lp[q][k + 1] * wi[q];
      im += lp[q][k] * wi[q] + lp[q][k + 1] * wr[q];
    }
    cp[k] -= re;
    cp[k + 1] -= im;
  }
}

void DotsPortable(int count, Size len, const Complex* const* l, const Complex* x, Complex* out) {
  for (int q = 0; q < count; ++q) out[q] = DotProduct(static_cast<int>(len), l[q], x);
}

constexpr Kernels kPortableKernels{&TilePortable, &SubtractPortable, &DotsPortable};

// ---------------------------------------------------------------- AVX2 / FMA

#if TREMA_DENSE_X86

// Subtracts the product held as re = sum a * b_re, im = sum a * b_im (lanes
// [ar br, ai br] and [ar bi, ai bi]) from the two complex values at c.
TREMA_AVX2_FMA inline void SubtractProduct(__m256d re, __m256d im, double* c) {
  const __m256d product = _mm256_addsub_pd(re, _mm256_permute_pd(im, 0x5));
  _mm256_storeu_pd(c, _mm256_sub_pd(_mm256_loadu_pd(c), product));
}

TREMA_AVX2_FMA void TileAvx2(int kc, const double* a, const double* b, double* c, Size ldc) {
  static_assert(kMr == 4 && kNr == 3, "the AVX2 tile is written for 4 x 3 tiles");
  __m256d r00 = _mm256_setzero_pd(), r10 = _mm256_setzero_pd();
  __m256d i00 = _mm256_setzero_pd(), i10 = _mm256_setzero_pd();
  __m256d r01 = _mm256_setzero_pd(), r11 = _mm256_setzero_pd();
  __m256d i01 = _mm256_setzero_pd(), i11 = _mm256_setzero_pd();
  __m256d r02 = _mm256_setzero_pd(), r12 = _mm256_setzero_pd();
  __m256d i02 = _mm256_setzero_pd(), i12 = _mm256_setzero_pd();
  for (int p = 0; p < kc; ++p) {
    const __m256d a0 = _mm256_loadu_pd(a);
    const __m256d a1 = _mm256_loadu_pd(a + 4);
    __m256d bb = _mm256_broadcast_sd(b);
    r00 = _mm256_fmadd_pd(a0, bb, r00);
    r10 = _mm256_fmadd_pd(a1, bb, r10);
    bb = _mm256_broadcast_sd(b + 1);
    i00 = _mm256_fmadd_pd(a0, bb, i00);
    i10 = _mm256_fmadd_pd(a1, bb, i10);
    bb = _mm256_broadcast_sd(b + 2);
    r01 = _mm256_fmadd_pd(a0, bb, r01);
    r11 = _mm256_fmadd_pd(a1, bb, r11);
    bb = _mm256_broadcast_sd(b + 3);
    i01 = _mm256_fmadd_pd(a0, bb, i01);
    i11 = _mm256_fmadd_pd(a1, bb, i11);
    bb = _mm256_broadcast_sd(b + 4);
    r02 = _mm256_fmadd_pd(a0, bb, r02);
    r12 = _mm256_fmadd_pd(a1, bb, r12);
    bb = _mm256_broadcast_sd(b + 5);
    i02 = _mm256_fmadd_pd(a0, bb, i02);
    i12 = _mm256_fmadd_pd(a1, bb, i12);
    a += 2 * kMr;
    b += 2 * kNr;
  }
  const Size stride = 2 * ldc;
  SubtractProduct(r00, i00, c);
  SubtractProduct(r10, i10, c + 4);
  SubtractProduct(r01, i01, c + stride);
  SubtractProduct(r11, i11, c + stride + 4);
  SubtractProduct(r02, i02, c + 2 * stride);
  SubtractProduct(r12, i12, c + 2 * stride + 4);
}

// c -= sum_q l_q w_q two complex values at a time: with v = [lr, li] and
// s = [li, lr], l w = v [wr, wr] + s [-wi, wi]. The real-part products and
// the swapped products are summed in two separate chains.
template <int kCount>
TREMA_AVX2_FMA void SubtractAvx2(Size len, const Complex* w, const Complex* const* l, Complex* c) {
  __m256d wr[static_cast<Size>(kCount)];
  __m256d wi[static_cast<Size>(kCount)];
  const double* lp[static_cast<Size>(kCount)];
  for (int q = 0; q < kCount; ++q) {
    wr[q] = _mm256_set1_pd(w[q].real());
    wi[q] = _mm256_setr_pd(-w[q].imag(), w[q].imag(), -w[q].imag(), w[q].imag());
    lp[q] = reinterpret_cast<const double*>(l[q]);
  }
  double* cp = reinterpret_cast<double*>(c);
  const Size m = 2 * len;
  Size k = 0;
  for (; k + 4 <= m; k += 4) {
    __m256d v = _mm256_loadu_pd(lp[0] + k);
    __m256d direct = _mm256_fnmadd_pd(v, wr[0], _mm256_loadu_pd(cp + k));
    __m256d swapped = _mm256_mul_pd(_mm256_permute_pd(v, 0x5), wi[0]);
    for (int q = 1; q < kCount; ++q) {
      v = _mm256_loadu_pd(lp[q] + k);
      direct = _mm256_fnmadd_pd(v, wr[q], direct);
      swapped = _mm256_fmadd_pd(_mm256_permute_pd(v, 0x5), wi[q], swapped);
    }
    _mm256_storeu_pd(cp + k, _mm256_sub_pd(direct, swapped));
  }
  if (k < m) {
    // The last complex value, with the same operations on half vectors.
    __m128d v = _mm_loadu_pd(lp[0] + k);
    __m128d direct = _mm_fnmadd_pd(v, _mm256_castpd256_pd128(wr[0]), _mm_loadu_pd(cp + k));
    __m128d swapped = _mm_mul_pd(_mm_permute_pd(v, 0x1), _mm256_castpd256_pd128(wi[0]));
    for (int q = 1; q < kCount; ++q) {
      v = _mm_loadu_pd(lp[q] + k);
      direct = _mm_fnmadd_pd(v, _mm256_castpd256_pd128(wr[q]), direct);
      swapped = _mm_fmadd_pd(_mm_permute_pd(v, 0x1), _mm256_castpd256_pd128(wi[q]), swapped);
    }
    _mm_storeu_pd(cp + k, _mm_sub_pd(direct, swapped));
  }
}

TREMA_AVX2_FMA void SubtractAvx2Any(int count, Size len, const Complex* w, const Complex* const* l, Complex* c) {
  switch (count) {
    case 1: SubtractAvx2<1>(len, w, l, c); break;
    case 2: SubtractAvx2<2>(len, w, l, c); break;
    case 3: SubtractAvx2<3>(len, w, l, c); break;
    default: SubtractAvx2<4>(len, w, l, c); break;
  }
}

// Sum of the four lanes in a fixed order.
TREMA_AVX2_FMA inline double LaneSum(__m256d v) {
  const __m128d pairs = _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
  return _mm_cvtsd_f64(_mm_add_sd(pairs, _mm_unpackhi_pd(pairs, pairs)));
}

// out_q = sum l_q x: with v = [lr, li], the lanes of v [xr, -xi] sum to the
// real part and those of v [xi, xr] to the imaginary part.
template <int kCount>
TREMA_AVX2_FMA void DotsAvx2(Size len, const Complex* const* l, const Complex* x, Complex* out) {
  const __m256d sign = _mm256_setr_pd(1.0, -1.0, 1.0, -1.0);
  __m256d re[static_cast<Size>(kCount)];
  __m256d im[static_cast<Size>(kCount)];
  const double* lp[static_cast<Size>(kCount)];
  for (int q = 0; q < kCount; ++q) {
    re[q] = _mm256_setzero_pd();
    im[q] = _mm256_setzero_pd();
    lp[q] = reinterpret_cast<const double*>(l[q]);
  }
  const double* xp = reinterpret_cast<const double*>(x);
  const Size m = 2 * len;
  Size k = 0;
  for (; k + 4 <= m; k += 4) {
    const __m256d xv = _mm256_loadu_pd(xp + k);
    const __m256d xn = _mm256_mul_pd(xv, sign);
    const __m256d xs = _mm256_permute_pd(xv, 0x5);
    for (int q = 0; q < kCount; ++q) {
      const __m256d v = _mm256_loadu_pd(lp[q] + k);
      re[q] = _mm256_fmadd_pd(v, xn, re[q]);
      im[q] = _mm256_fmadd_pd(v, xs, im[q]);
    }
  }
  if (k < m) {
    // The last complex value in the low half; the high half adds zeros.
    const __m256d xv = _mm256_insertf128_pd(_mm256_setzero_pd(), _mm_loadu_pd(xp + k), 0);
    const __m256d xn = _mm256_mul_pd(xv, sign);
    const __m256d xs = _mm256_permute_pd(xv, 0x5);
    for (int q = 0; q < kCount; ++q) {
      const __m256d v = _mm256_insertf128_pd(_mm256_setzero_pd(), _mm_loadu_pd(lp[q] + k), 0);
      re[q] = _mm256_fmadd_pd(v, xn, re[q]);
      im[q] = _mm256_fmadd_pd(v, xs, im[q]);
    }
  }
  for (int q = 0; q < kCount; ++q) out[q] = Complex(LaneSum(re[q]), LaneSum(im[q]));
}

TREMA_AVX2_FMA void DotsAvx2Any(int count, Size len, const Complex* const* l, const Complex* x, Complex* out) {
  switch (count) {
    case 1: DotsAvx2<1>(len, l, x, out); break;
    case 2: DotsAvx2<2>(len, l, x, out); break;
    case 3: DotsAvx2<3>(len, l, x, out); break;
    default: DotsAvx2<4>(len, l, x, out); break;
  }
}

constexpr Kernels kAvx2Kernels{&TileAvx2, &SubtractAvx2Any, &DotsAvx2Any};

// ---------------------------------------------------------------- AVX-512

// SubtractProduct for four complex values: the product lanes are
// [re - swapped im, re + swapped im] pair by pair, as _mm256_addsub_pd forms
// them (re times one is exact, so the fused operation rounds once, as the
// addition does).
TREMA_AVX512 inline void SubtractProduct512(__m512d re, __m512d im, double* c) {
  const __m512d product = _mm512_fmaddsub_pd(re, _mm512_set1_pd(1.0), _mm512_mask_permute_pd(im, 0xff, im, 0x55));
  _mm512_storeu_pd(c, _mm512_sub_pd(_mm512_loadu_pd(c), product));
}

// The 4 x 3 tile with one 512-bit vector per column of c: lanes
// [ar0 ai0 ar1 ai1 ar2 ai2 ar3 ai3] of a against broadcasts of b, the real
// and the imaginary broadcast in separate chains as in TileAvx2, so that
// every lane sums the same products in the same order.
TREMA_AVX512 void TileAvx512(int kc, const double* a, const double* b, double* c, Size ldc) {
  static_assert(kMr == 4 && kNr == 3, "the AVX-512 tile is written for 4 x 3 tiles");
  __m512d r0 = _mm512_setzero_pd(), i0 = _mm512_setzero_pd();
  __m512d r1 = _mm512_setzero_pd(), i1 = _mm512_setzero_pd();
  __m512d r2 = _mm512_setzero_pd(), i2 = _mm512_setzero_pd();
  for (int p = 0; p < kc; ++p) {
    const __m512d av = _mm512_loadu_pd(a);
    r0 = _mm512_fmadd_pd(av, _mm512_set1_pd(b[0]), r0);
    i0 = _mm512_fmadd_pd(av, _mm512_set1_pd(b[1]), i0);
    r1 = _mm512_fmadd_pd(av, _mm512_set1_pd(b[2]), r1);
    i1 = _mm512_fmadd_pd(av, _mm512_set1_pd(b[3]), i1);
    r2 = _mm512_fmadd_pd(av, _mm512_set1_pd(b[4]), r2);
    i2 = _mm512_fmadd_pd(av, _mm512_set1_pd(b[5]), i2);
    a += 2 * kMr;
    b += 2 * kNr;
  }
  const Size stride = 2 * ldc;
  SubtractProduct512(r0, i0, c);
  SubtractProduct512(r1, i1, c + stride);
  SubtractProduct512(r2, i2, c + 2 * stride);
}

constexpr Kernels kAvx512Kernels{&TileAvx512, &SubtractAvx2Any, &DotsAvx2Any};

// The processor's feature flags, read by the runtime library at start-up.
bool CpuHasAvx2Fma() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool CpuHasAvx512() { return CpuHasAvx2Fma() && __builtin_cpu_supports("avx512f"); }

#else

bool CpuHasAvx2Fma() { return false; }
bool CpuHasAvx512() { return false; }

#endif  // TREMA_DENSE_X86

const Kernels& KernelsFor(detail::DenseKernelPath path) {
#if TREMA_DENSE_X86
  if (path == detail::DenseKernelPath::kAvx512 && CpuHasAvx512()) return kAvx512Kernels;
  if (path == detail::DenseKernelPath::kAvx2Fma && CpuHasAvx2Fma()) return kAvx2Kernels;
#else
  (void)path;
#endif
  return kPortableKernels;
}

// ---------------------------------------------------------------- driver

class LdltFactorizer {
 public:
  // Packing storage: kPackA doubles, then PackBSize(n), rounded to cache lines.
  static constexpr Size kPackA = 2 * static_cast<Size>(kMc + kMr) * kKc;
  // The widest update is that of the right half of the whole matrix, at
  // most (n + 1) / 2 columns, for which the second panel is sized.
  static Size PackBSize(int n) {
    return 2 * static_cast<Size>(kNr) * kKc * static_cast<Size>(((n + 1) / 2 + kNr - 1) / kNr);
  }
  static Size StorageSize(int n) { return kPackA + PackBSize(n) + 8; }

  // `storage`: StorageSize(n) doubles on a 64-byte boundary.
  LdltFactorizer(const Kernels& kernels, Complex* a, int lda, int n, double* storage)
      : kernels_(kernels),
        a_(a),
        lda_(static_cast<Size>(lda)),
        n_(n),
        packA_{storage},
        packB_{storage != nullptr ? storage + kPackA : nullptr} {}

  int Factor() { return FactorRange(0, n_); }

 private:
  Complex& At(int i, int j) const { return a_[Index(i, j, lda_)]; }

  // Factorises columns c0..c1-1 over all rows below them; every earlier
  // column's contribution has already been subtracted from them.
  int FactorRange(int c0, int c1) {
    const int width = c1 - c0;
    if (width <= kBase) return FactorColumns(c0, c1);
    const int mid = c0 + (width / 2 + kBase - 1) / kBase * kBase;
    if (const int ier = FactorRange(c0, mid); ier != 0) return ier;
    UpdateColumns(mid, c1, c0, mid);
    return FactorRange(mid, c1);
  }

  // Column by column (left-looking within the block): column j takes the
  // contributions of the block's earlier columns, then is divided by its pivot.
  int FactorColumns(int c0, int c1) {
    for (int j = c0; j < c1; ++j) {
      Complex* column = &At(j, j);
      const auto len = static_cast<Size>(n_ - j);
      for (int k = c0; k < j; k += kGroup) {
        const int count = std::min(kGroup, j - k);
        Complex w[kGroup];
        const Complex* l[kGroup];
        for (int q = 0; q < count; ++q) {
          l[q] = &At(j, k + q);
          w[q] = Product(*l[q], At(k + q, k + q));
        }
        kernels_.subtract(count, len, w, l, column);
      }
      const Complex d = column[0];
      if (!UsablePivot(d)) return kSingularMatrix;
      const Complex inverse = Complex(1.0, 0.0) / d;
      for (Size i = 1; i < len; ++i) column[i] = Product(column[i], inverse);
    }
    return 0;
  }

  // Packs W(j, p) = L(j, p) D(p) for c0 <= j < c1 and pc <= p < pc + kc in
  // strips of kNr values of j (the last one padded with zeros), each strip
  // holding its kNr values for each p in turn. Columns of L are read in order.
  void PackScaledColumns(int c0, int c1, int pc, int kc) {
    const Size strip = 2 * static_cast<Size>(kNr) * static_cast<Size>(kc);
    const int count = c1 - c0;
    for (int p = 0; p < kc; ++p) {
      const Complex d = At(pc + p, pc + p);
      const Complex* column = &At(c0, pc + p);
      double* out = packB_.data() + 2 * static_cast<Size>(kNr) * static_cast<Size>(p);
      int j = 0;
      for (; j + kNr <= count; j += kNr, out += strip) {
        for (int c = 0; c < kNr; ++c) {
          const Complex w = Product(column[j + c], d);
          out[2 * c] = w.real();
          out[2 * c + 1] = w.imag();
        }
      }
      if (j < count) {
        for (int c = 0; c < kNr; ++c) {
          const Complex w = j + c < count ? Product(column[j + c], d) : Complex(0.0, 0.0);
          out[2 * c] = w.real();
          out[2 * c + 1] = w.imag();
        }
      }
    }
  }

  // Packs L(i, p) for ic <= i < rowEnd and pc <= p < pc + kc in strips of kMr
  // rows (the last one padded with zeros), each strip holding its kMr values
  // for each p in turn. Columns of L are read in order.
  void PackRows(int ic, int rowEnd, int pc, int kc) {
    const Size strip = 2 * static_cast<Size>(kMr) * static_cast<Size>(kc);
    const int count = rowEnd - ic;
    for (int p = 0; p < kc; ++p) {
      const double* column = reinterpret_cast<const double*>(&At(ic, pc + p));
      double* out = packA_.data() + 2 * static_cast<Size>(kMr) * static_cast<Size>(p);
      int i = 0;
      for (; i + kMr <= count; i += kMr, out += strip) {
        std::memcpy(out, column + 2 * i, sizeof(double) * 2 * kMr);
      }
      if (i < count) {
        const int rest = count - i;
        std::copy(column + 2 * i, column + 2 * count, out);
        std::fill(out + 2 * rest, out + 2 * kMr, 0.0);
      }
    }
  }

  // A(i, j) -= sum_{p0 <= p < p1} L(i, p) D(p) L(j, p) for c0 <= j < c1 and
  // j <= i < n, in passes of kKc eliminated columns.
  void UpdateColumns(int c0, int c1, int p0, int p1) {
    for (int pc = p0; pc < p1; pc += kKc) {
      const int kc = std::min(kKc, p1 - pc);
      const Size panel = 2 * static_cast<Size>(kc);
      PackScaledColumns(c0, c1, pc, kc);
      for (int ic = c0; ic < n_; ic += kMc) {
        const int rowEnd = std::min(n_, ic + kMc);
        const int rowStrips = (rowEnd - ic + kMr - 1) / kMr;
        PackRows(ic, rowEnd, pc, kc);
        const int columnEnd = std::min(c1, rowEnd);
        for (int s = 0; c0 + s * kNr < columnEnd; ++s) {
          const int j0 = c0 + s * kNr;
          const int columns = std::min(kNr, c1 - j0);
          const double* b = packB_.data() + static_cast<Size>(s) * panel * kNr;
          for (int t = 0; t < rowStrips; ++t) {
            const int i0 = ic + t * kMr;
            if (i0 + kMr - 1 < j0) continue;  // wholly above the diagonal
            const int rows = std::min(kMr, rowEnd - i0);
            const double* a = packA_.data() + static_cast<Size>(t) * panel * kMr;
            if (rows == kMr && columns == kNr && i0 >= j0 + kNr - 1) {
              kernels_.tile(kc, a, b, reinterpret_cast<double*>(&At(i0, j0)), lda_);
              continue;
            }
            // A tile across the diagonal or the edge: computed aside, then
            // only its lower-triangle entries inside the matrix are applied.
            double product[2 * kMr * kNr] = {};
            kernels_.tile(kc, a, b, product, kMr);
            for (int c = 0; c < columns; ++c) {
              for (int r = 0; r < rows; ++r) {
                if (i0 + r < j0 + c) continue;
                const Size e = 2 * static_cast<Size>(c * kMr + r);
                At(i0 + r, j0 + c) += Complex(product[e], product[e + 1]);
              }
            }
          }
        }
      }
    }
  }

  const Kernels& kernels_;
  Complex* a_;
  Size lda_;
  int n_;
  // Packed panels of L (rows) and of W = L D (columns).
  struct Panel {
    double* start;
    double* data() const { return start; }
  };
  Panel packA_;
  Panel packB_;
};

// The right-hand sides are taken one after another within each block of
// columns of L, so that the block is read from memory once for all of them.
void Solve(const Kernels& kernels, const Complex* a, int lda, int n, Complex* b, int ldb, int nrhs) {
  const auto ld = static_cast<Size>(lda);
  const auto at = [&](int i, int j) { return a[Index(i, j, ld)]; };
  const auto rhs = [&](int r) { return b + Index(0, r, static_cast<Size>(ldb)); };
  // L y = b, kGroup columns of L at a time: the block's own triangle first,
  // then the rows below it.
  for (int k0 = 0; k0 < n; k0 += kGroup) {
    const int count = std::min(kGroup, n - k0);
    const int below = k0 + count;
    const Complex* l[kGroup] = {};
    if (below < n) {
      for (int t = 0; t < count; ++t) l[t] = a + Index(below, k0 + t, ld);
    }
    for (int r = 0; r < nrhs; ++r) {
      Complex* x = rhs(r);
      for (int q = 1; q < count; ++q) {
        for (int t = 0; t < q; ++t) x[k0 + q] -= Product(at(k0 + q, k0 + t), x[k0 + t]);
      }
      if (below < n) kernels.subtract(count, static_cast<Size>(n - below), x + k0, l, x + below);
    }
  }
  // D z = y.
  for (int r = 0; r < nrhs; ++r) {
    Complex* x = rhs(r);
    for (int k = 0; k < n; ++k) x[k] /= at(k, k);
  }
  // L^T x = z, kGroup columns of L at a time from the last: the rows below
  // the block first, then the block's own triangle from its last row.
  for (int k1 = n; k1 > 0;) {
    const int k0 = std::max(0, k1 - kGroup);
    const int count = k1 - k0;
    const Complex* l[kGroup] = {};
    if (k1 < n) {
      for (int t = 0; t < count; ++t) l[t] = a + Index(k1, k0 + t, ld);
    }
    for (int r = 0; r < nrhs; ++r) {
      Complex* x = rhs(r);
      if (k1 < n) {
        Complex sums[kGroup];
        kernels.dots(count, static_cast<Size>(n - k1), l, x + k1, sums);
        for (int t = 0; t < count; ++t) x[k0 + t] -= sums[t];
      }
      for (int q = count - 2; q >= 0; --q) {
        for (int t = q + 1; t < count; ++t) x[k0 + q] -= Product(at(k0 + t, k0 + q), x[k0 + t]);
      }
    }
    k1 = k0;
  }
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

}  // namespace

int GaussJordanInvert(Complex* a, int lda, int n) {
  std::vector<Complex> factors(static_cast<std::size_t>(std::max(n, 0)));
  const auto ld = static_cast<Size>(lda);
  for (int t = 0; t < n; ++t) {
    const Complex p = a[Index(t, t, ld)];
    if (!UsablePivot(p)) return kSingularMatrix;
    // The eliminating factors are the entries of column t; the column itself
    // becomes the unit column before the row operations fill it in.
    for (int r = 0; r < n; ++r) {
      factors[static_cast<std::size_t>(r)] = a[Index(r, t, ld)];
      a[Index(r, t, ld)] = Complex(0.0, 0.0);
    }
    factors[static_cast<std::size_t>(t)] = Complex(0.0, 0.0);
    a[Index(t, t, ld)] = Complex(1.0, 0.0);
    for (int c = 0; c < n; ++c) {
      Complex* column = a + Index(0, c, ld);
      column[t] /= p;
      const Complex v = column[t];
      // Row t has a zero factor, so the whole column can be swept at once.
      SubtractScaled(n, v, factors.data(), column);
    }
  }
  return 0;
}

double* LdltWorkspace::Reserve(std::size_t count) {
  // Room for moving the start to a cache line.
  if (storage_.size() < count + 8) {
    LargeVector<double>().swap(storage_);
    storage_.resize(count + 8);
  }
  const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
  const auto offset = static_cast<std::size_t>((64 - address % 64) % 64) / sizeof(double);
  return storage_.data() + offset;
}

int SymmetricLdltFactor(Complex* a, int lda, int n) {
  return detail::SymmetricLdltFactor(detail::MachineDenseKernelPath(), a, lda, n);
}

int SymmetricLdltFactor(Complex* a, int lda, int n, LdltWorkspace& workspace) {
  return detail::SymmetricLdltFactor(detail::MachineDenseKernelPath(), a, lda, n, workspace);
}

void SymmetricLdltSolve(const Complex* a, int lda, int n, Complex* b, int ldb, int nrhs) {
  detail::SymmetricLdltSolve(detail::MachineDenseKernelPath(), a, lda, n, b, ldb, nrhs);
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

namespace detail {

DenseKernelPath MachineDenseKernelPath() {
  if (CpuHasAvx512()) return DenseKernelPath::kAvx512;
  return CpuHasAvx2Fma() ? DenseKernelPath::kAvx2Fma : DenseKernelPath::kPortable;
}

bool DenseKernelPathAvailable(DenseKernelPath path) {
  switch (path) {
    case DenseKernelPath::kPortable: return true;
    case DenseKernelPath::kAvx2Fma: return CpuHasAvx2Fma();
    case DenseKernelPath::kAvx512: return CpuHasAvx512();
  }
  return false;
}

int SymmetricLdltFactor(DenseKernelPath path, Complex* a, int lda, int n) {
  LdltWorkspace workspace;
  return SymmetricLdltFactor(path, a, lda, n, workspace);
}

int SymmetricLdltFactor(DenseKernelPath path, Complex* a, int lda, int n, LdltWorkspace& workspace) {
  if (n <= 0) return 0;
  // Orders up to one base block are factorised column by column, without
  // the packing panels.
  double* storage = n <= kBase ? nullptr : workspace.Reserve(LdltFactorizer::StorageSize(n));
  LdltFactorizer factorizer(KernelsFor(path), a, lda, n, storage);
  return factorizer.Factor();
}

void SymmetricLdltSolve(DenseKernelPath path, const Complex* a, int lda, int n, Complex* b, int ldb, int nrhs) {
  if (n <= 0) return;
  Solve(KernelsFor(path), a, lda, n, b, ldb, nrhs);
}

}  // namespace detail

}  // namespace trema
