// Dense complex linear solvers for the small systems of the engine (order 4
// and 6). Matrices are column-major with leading dimensions; results overwrite
// the right-hand sides; failure is reported in `ier`: 0 success, 129 singular,
// 130 iterative refinement did not converge.
#ifndef TREMA_NUMERICS_COMPLEX_SOLVER_H_
#define TREMA_NUMERICS_COMPLEX_SOLVER_H_

#include "model/numbers.h"

namespace trema {

inline constexpr int kSingularMatrix = 129;
inline constexpr int kNoConvergence = 130;

// Crout LU with implicit scaling and partial pivoting. job 0 factor and solve,
// 1 factor only, 2 solve with the factors and pivots of an earlier job 1.
// `pivots` holds n doubles: the row scales while factoring, then the row
// exchanged at each step. On a zero row or a negligible pivot ier = 129 and b
// is untouched (a is partly factored). A job 2 whose pivots do not hold the
// row exchanges of a successful factoring (e.g. after an ier of 129) is
// refused with ier = 129 and b untouched. Needs lda, ldb >= n; b may be null
// when m is 0.
void ComplexLUSolve(Complex* a, int n, int lda, Complex* b, int m, int ldb, int job, double* pivots,
                    int& ier);

// Solve with iterative refinement; `a` is left unchanged. `work` holds
// n*(n+2) complex values (factors, current solution, correction) and must
// not overlap a or b; `pivots` n doubles. When the matrix is singular b is
// left untouched and ier is 129; the caller reports it (nothing is written
// here). When a column does not converge in 50 correction
// steps (ier 130) it receives the last iterate and the later columns keep
// their right-hand sides. Job 2 reuses work and pivots of an earlier job 1.
void LEQ2C(const Complex* a, int n, int lda, Complex* b, int m, int ldb, int job, Complex* work,
           double* pivots, int& ier);

}  // namespace trema

#endif  // TREMA_NUMERICS_COMPLEX_SOLVER_H_
