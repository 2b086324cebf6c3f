// Dense complex linear solvers for the small systems of the engine (order 4
// and 6). Matrices are column-major with leading dimensions; results overwrite
// the right-hand sides; failure is reported in `ier`: 0 success, 129 singular,
// 130 iterative refinement did not converge.
#ifndef TREMA_NUMERICS_COMPLEX_SOLVER_H_
#define TREMA_NUMERICS_COMPLEX_SOLVER_H_

#include "format/report_writer.h"
#include "model/numbers.h"

namespace trema {

inline constexpr int kSingularMatrix = 129;
inline constexpr int kNoConvergence = 130;

// Crout LU with implicit scaling and partial pivoting. job 0 factor and solve,
// 1 factor only, 2 solve with the factors and pivots of an earlier job 1.
// `pivots` holds n doubles.
void ComplexLUSolve(Complex* a, int n, int lda, Complex* b, int m, int ldb, int job, double* pivots,
                    int& ier);

// Solve with iterative refinement; `a` is left unchanged. `work` holds
// n*(n+2) complex values. When the matrix is singular the line
// " ERROR ENCOUNTERED IN LEQ2C SUBROUTINE" goes to the report channel and the
// progress channel of `io` (when `io` is not null) and b is left untouched.
void LEQ2C(const Complex* a, int n, int lda, Complex* b, int m, int ldb, int job, Complex* work,
           double* pivots, int& ier, ReportWriter* io, int reportChannel = kReportChannel);

}  // namespace trema

#endif  // TREMA_NUMERICS_COMPLEX_SOLVER_H_
