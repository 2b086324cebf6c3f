// Dense complex kernels for the large systems of the engine: the flexibility
// matrices of a pile group, up to order 1000. Matrices are column-major with a
// leading dimension; complex symmetric means A = A^T (no conjugation), as
// impedance and flexibility matrices of a reciprocal soil are.
//
// The kernels keep no state: working storage is allocated per call (or taken
// from a workspace the caller keeps), so they
// may run on several threads at once on different matrices. Each call runs on
// the calling thread only. The inner loops use AVX-512 (the update tiles) and
// AVX2 with FMA when the processor has them and portable code otherwise; the
// choice depends on the machine alone, so a given machine gives bit-identical
// results from run to run. The AVX-512 and the AVX2 paths give the same bits.
#ifndef TREMA_NUMERICS_DENSE_COMPLEX_H_
#define TREMA_NUMERICS_DENSE_COMPLEX_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "model/numbers.h"
#include "numerics/large_pages.h"

namespace trema {

// Replaces the n x n matrix a by its inverse, by Gauss-Jordan elimination
// without pivoting: for each pivot t in order the row t is divided by A(t,t)
// and eliminated from every other row. Returns 0, or 129 (singular) as soon as
// a pivot is zero or not finite; a is then partly overwritten.
int GaussJordanInvert(Complex* a, int lda, int n);

// Factorises the complex symmetric matrix held in the lower triangle of a as
// L D L^T without pivoting (blocked, recursive): the unit lower factor L
// overwrites the strict lower triangle, D the diagonal; the strict upper
// triangle is neither read nor written. Returns 0, or 129 (singular) when a
// pivot is zero or not finite (the factorisation stops there).
int SymmetricLdltFactor(Complex* a, int lda, int n);

// Packing storage of the factorisation kept by a caller that factorises many
// matrices in turn, so that no call allocates once it has grown to the
// largest order.
class LdltWorkspace {
 public:
  // At least `count` doubles starting on a 64-byte boundary (a cache line).
  // Its contents are not kept when it grows.
  double* Reserve(std::size_t count);

 private:
  LargeVector<double> storage_;
};

// SymmetricLdltFactor with the packing panels in `workspace`; the same results.
int SymmetricLdltFactor(Complex* a, int lda, int n, LdltWorkspace& workspace);

// Solves A X = B with the factors of SymmetricLdltFactor; B holds nrhs
// columns of length n (leading dimension ldb) and is overwritten by X.
void SymmetricLdltSolve(const Complex* a, int lda, int n, Complex* b, int ldb, int nrhs);

// Unconjugated dot product sum x[i] * y[i] of two vectors of length n.
Complex DotProduct(int n, const Complex* x, const Complex* y);

namespace detail {

// The instruction sets the inner loops of the factorisation and the solve
// are written for.
enum class DenseKernelPath { kPortable, kAvx2Fma, kAvx512 };

// The fastest path this processor supports (what the public entry points use).
DenseKernelPath MachineDenseKernelPath();

// Whether this processor can run `path`.
bool DenseKernelPathAvailable(DenseKernelPath path);

// The factorisation and the solve on a chosen path, for tests and benchmarks;
// `path` must be available on this processor.
int SymmetricLdltFactor(DenseKernelPath path, Complex* a, int lda, int n);
int SymmetricLdltFactor(DenseKernelPath path, Complex* a, int lda, int n, LdltWorkspace& workspace);
void SymmetricLdltSolve(DenseKernelPath path, const Complex* a, int lda, int n, Complex* b, int ldb, int nrhs);

}  // namespace detail

}  // namespace trema

#endif  // TREMA_NUMERICS_DENSE_COMPLEX_H_
