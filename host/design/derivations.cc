/*
 * Turns the engine's raw sweep and time results into design quantities: natural frequencies with
 * damping and mode shapes, motions of any point of the rigid block, random-response statistics,
 * transmitted forces and a set of checks. NaturalFrequencies builds a ModalSystem from the
 * symmetrised mass, follows each eigenvalue branch against w^2 along the sweep and locates each
 * meeting with Crossing. It then groups coincident crossings and converts each shape with ModeOf,
 * using stiffness from Interpolated. HarmonicPoint, TransientPoint and RandomPoint all map
 * centre-of-gravity motions through the same PointTransform matrix. The check functions read only
 * EngineResults or their arguments and share no state.
 */
#include "design/derivations.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <limits>

namespace trema::results {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegreesPerRadian = 57.29577951308232;
// Constants of the engine's statistics table (single-precision values).
constexpr double kStatisticsPi = static_cast<double>(3.1415927f);
constexpr double kEulerGamma = static_cast<double>(0.5772f);

// Self-adjoint eigen-solvers read only one triangle; averaging with the transpose makes the result
// independent of which triangle that is.
Matrix6d Symmetric(const Matrix6d& a) { return 0.5 * (a + a.transpose()); }

// Complex stiffness linearly interpolated from point p towards p+1; at the last point, which has
// no successor, the stiffness of p is returned as is. Example: omega[p] = 10, omega[p+1] = 12,
// omega = 11 gives t = 0.5, the mean of the two matrices.
Matrix6cd Interpolated(const EngineResults& r, std::size_t p, double omega) {
  if (p + 1 >= r.omega.size()) return r.stiffness[p];
  const double span = r.omega[p + 1] - r.omega[p];
  // The clamp makes a frequency outside the interval take the nearer end's stiffness; a zero span
  // takes point p.
  const double t = span != 0.0 ? std::clamp((omega - r.omega[p]) / span, 0.0, 1.0) : 0.0;
  return r.stiffness[p] + t * (r.stiffness[p + 1] - r.stiffness[p]);
}

// The root of lambda(w) = w^2 with lambda linear between (w0, l0) and
// (w1, l1), inside [w0, w1].
double Crossing(double w0, double l0, double w1, double l1) {
  // Coincident abscissae leave no slope to solve with.
  if (w1 == w0) return w0;
  // With lambda = s w + c, the condition w^2 = s w + c has the roots (s ± sqrt(s^2 + 4c)) / 2.
  // Example: (1, 2) and (2, 2) give s = 0, c = 2 and roots ±1.414, of which 1.414 lies in [1, 2].
  const double s = (l1 - l0) / (w1 - w0);
  const double c = l0 - s * w0;
  const double disc = s * s + 4.0 * c;
  if (disc >= 0.0) {
    const double root = std::sqrt(disc);
    for (const double w : {(s + root) / 2.0, (s - root) / 2.0}) {
      // The larger root is tried first; the tolerance scaled by |w1| accepts a root pushed just
      // outside by rounding, and the clamp puts it back on the interval.
      if (w >= std::min(w0, w1) - 1e-12 * std::abs(w1) && w <= std::max(w0, w1) + 1e-12 * std::abs(w1)) {
        return std::clamp(w, std::min(w0, w1), std::max(w0, w1));
      }
    }
  }
  // No root inside (cannot happen for a sign change): linear in the residual.
  const double g0 = l0 - w0 * w0;
  const double g1 = l1 - w1 * w1;
  // Zero of the straight line through (w0, g0) and (w1, g1).
  return w0 - g0 * (w1 - w0) / (g1 - g0);
}

// The natural frequency at omega with mode shape phi, K interpolated there.
NaturalFrequency ModeOf(const Matrix6cd& k, const Matrix6d& mass, Vector6d phi, double omega, ModePosition position) {
  // The real part gives the stiffness quadratic form and the imaginary part the damping one; both
  // are symmetrised before forming phi^T A phi.
  const Matrix6d re = Symmetric(k.real());
  const Matrix6d im = Symmetric(k.imag());
  const Vector6d inertia = mass * phi;
  int dominant = 0;
  // Starting below zero lets index 0 win even when every share is zero; on a tie the lower index
  // is kept.
  double largest = -1.0;
  for (int j = 0; j < 6; ++j) {
    const double share = std::abs(phi(j) * inertia(j));
    if (share > largest) {
      largest = share;
      dominant = j;
    }
  }
  NaturalFrequency m;
  m.omega = omega;
  m.hz = omega / kTwoPi;
  const double stiffness = phi.dot(re * phi);
  // Example: phi^T Im K phi = 10 and phi^T Re K phi = 100 give 10 / 200 = 0.05. A zero stiffness
  // form gives 0 instead of dividing by zero.
  m.dampingRatio = stiffness != 0.0 ? phi.dot(im * phi) / (2.0 * stiffness) : 0.0;
  m.dominant = dominant;
  // Scales the shape so its dominant component is exactly +1; a zero there leaves the shape
  // unscaled.
  if (phi(dominant) != 0.0) phi /= phi(dominant);
  for (int j = 0; j < 6; ++j) m.mode[static_cast<std::size_t>(j)] = phi(j) + 0.0;  // no -0
  m.position = position;
  return m;
}

// One eigenvalue branch meeting w^2: where, and between which sweep points.
struct Crossed {
  // Index into the ascending eigenvalue list, which holds the same rank at every sweep point.
  int branch = 0;
  std::size_t point = 0;  // stiffness interpolated from this point towards the next
  double omega = 0.0;
  // Crossings outside the sweep are grouped only with others of the same position.
  ModePosition position = ModePosition::kInSweep;
};

// The eigenproblem Re K phi = lambda M phi of the motions that have mass.
// A positive definite M gives the six branches directly. A singular M (a
// zero mass or moment of inertia is legal input) has directions without
// inertia: in the basis where M is diagonal they are condensed out of the
// stiffness (they follow the others quasi-statically), and the branches are
// those of the directions with mass; the shapes come back as six motions.
class ModalSystem {
 public:
  explicit ModalSystem(const Matrix6d& mass) : mass_(mass) {
    // mu are the eigenvalues of M; without mass, or with a clearly negative eigenvalue, the
    // constructor returns with branches_ = 0, and NaturalFrequencies then reports no modes.
    Eigen::SelfAdjointEigenSolver<Matrix6d> split(mass);
    const Vector6d mu = split.eigenvalues();  // ascending
    const double largest = mu.cwiseAbs().maxCoeff();
    if (!(largest > 0.0) || mu(0) < -1e-9 * largest) return;  // no mass, or a negative one
    // An inertia 1e12 times below the largest is none: its branch would be
    // lost in the rounding of the others.
    definite_ = mu(0) > 1e-12 * largest && Eigen::LLT<Matrix6d>(mass).info() == Eigen::Success;
    // The definite path needs both the smallest mu above the threshold and a successful Cholesky
    // factorisation; the generalized solver then takes M directly.
    if (definite_) {
      branches_ = 6;
      return;
    }
    // Since mu is ascending, the massless directions form a leading run. Example: mu = (0, 0, 5,
    // 5, 5, 8) gives massless = 2 and branches_ = 4.
    int massless = 0;
    while (massless < 6 && mu(massless) <= 1e-12 * largest) ++massless;
    branches_ = 6 - massless;
    // Columns: the directions with mass first, then the massless ones.
    basis_.leftCols(branches_) = split.eigenvectors().rightCols(branches_);
    // Eigenvectors of the symmetric M are orthonormal, so basis_ is orthogonal and basis_^T M
    // basis_ is diagonal; reducedMass_ is its block for the directions with mass.
    basis_.rightCols(massless) = split.eigenvectors().leftCols(massless);
    reducedMass_ = mu.tail(branches_).asDiagonal();
  }

  int Branches() const { return branches_; }

  // The eigenvalues of the branches, ascending.
  Eigen::VectorXd Eigenvalues(const Matrix6cd& k) const {
    if (definite_) {
      Eigen::GeneralizedSelfAdjointEigenSolver<Matrix6d> solver(Symmetric(k.real()), mass_, Eigen::EigenvaluesOnly);
      return solver.eigenvalues();
    }
    // Solves the m x m problem with the diagonal reduced mass, so it returns branches_ values,
    // fewer than six.
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(Condensed(k), reducedMass_,
                                                                     Eigen::EigenvaluesOnly);
    return solver.eigenvalues();
  }

  // The mode shapes (six motions each), one column per branch.
  Eigen::Matrix<double, 6, Eigen::Dynamic> Shapes(const Matrix6cd& k) const {
    if (definite_) {
      Eigen::GeneralizedSelfAdjointEigenSolver<Matrix6d> solver(Symmetric(k.real()), mass_);
      return solver.eigenvectors();
    }
    // Stiffness in the eigenbasis of M: the top-left m x m block belongs to the directions with
    // mass, the bottom-right s x s block to the massless ones.
    const Eigen::MatrixXd kb = basis_.transpose() * Symmetric(k.real()) * basis_;
    const int m = branches_;
    const int s = 6 - m;
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(Condensed(k), reducedMass_);
    Eigen::MatrixXd full(6, m);
    full.topRows(m) = solver.eigenvectors();
    if (s > 0) {
      // Massless coordinates carry no inertia force, so their rows give K_sm x_m + K_ss x_s = 0
      // and x_s = -K_ss^-1 K_sm x_m; basis_ then maps the stacked coordinates back to the six
      // motions.
      full.bottomRows(s) = -kb.bottomRightCorner(s, s).fullPivLu().solve(kb.bottomLeftCorner(s, m) * solver.eigenvectors());
    }
    return basis_ * full;
  }

 private:
  // K of the directions with mass, the massless ones condensed out.
  Eigen::MatrixXd Condensed(const Matrix6cd& k) const {
    const Eigen::MatrixXd kb = basis_.transpose() * Symmetric(k.real()) * basis_;
    const int m = branches_;
    const int s = 6 - m;
    Eigen::MatrixXd c = kb.topLeftCorner(m, m);
    // Schur complement K_mm - K_ms K_ss^-1 K_sm, the stiffness the directions with mass feel once
    // the massless ones are eliminated; it is symmetrised again against rounding.
    if (s > 0) c -= kb.topRightCorner(m, s) * kb.bottomRightCorner(s, s).fullPivLu().solve(kb.bottomLeftCorner(s, m));
    return 0.5 * (c + c.transpose());
  }

  Matrix6d mass_;
  bool definite_ = false;
  int branches_ = 0;
  // Stays the identity on the definite path, where it is not read.
  Matrix6d basis_ = Matrix6d::Identity();
  Eigen::MatrixXd reducedMass_;
};

double Modulus(const std::complex<double>& z) { return std::abs(z); }

// Composite Simpson sum with the weights of the engine's statistics: 1, 4,
// 2, 4, ..., 4, 1 for an odd count; 1, 4, 2, ..., 4, 2, 1 for an even one.
double SimpsonSum(const std::vector<double>& y) {
  const int n = static_cast<int>(y.size());
  // The index is 1-based to follow the weight pattern.
  auto at = [&y](int i) { return y[static_cast<std::size_t>(i - 1)]; };
  // Three samples take the weights 1, 4, 1.
  if (n < 4) return at(1) + 4.0 * at(2) + at(3);
  double r = at(1) + 4.0 * at(2);
  // Example n = 5: passes = 1, adding 2 y3 + 4 y4, then y5 is added last, giving 1, 4, 2, 4, 1.
  // For n = 6: passes = 2, and the second pass reaches kk = 5 = n - 1, adds 2 y5 + y6 and returns,
  // giving 1, 4, 2, 4, 2, 1.
  const int passes = (std::max(n - 1, 4) - 3) / 2 + 1;
  for (int t = 1, kk = 3; t <= passes; ++t, kk += 2) {
    r += 2.0 * at(kk);
    if (kk >= n - 1) return r + at(kk + 1);
    r += 4.0 * at(kk + 1);
  }
  return r + at(2 * passes + 3);
}

double Moment(const std::vector<double>& y, double dw) {
  // Multiplying by dw/3 turns the weighted sum into the Simpson integral on uniform step dw; two
  // samples use the trapezoid rule and fewer give 0.
  if (y.size() >= 3) return (dw / 3.0) * SimpsonSum(y);
  if (y.size() == 2) return (dw * 0.5) * (y[0] + y[1]);
  return 0.0;
}

}  // namespace

const char* ModePositionText(ModePosition p) {
  switch (p) {
    case ModePosition::kBelowSweep:
      return "below sweep";
    case ModePosition::kAboveSweep:
      return "above sweep";
    case ModePosition::kInSweep:
      break;
  }
  return "in sweep";
}

std::vector<NaturalFrequency> NaturalFrequencies(const EngineResults& r) {
  std::vector<NaturalFrequency> modes;
  // Only points that have both a frequency and a stiffness are used.
  const std::size_t n = std::min(r.omega.size(), r.stiffness.size());
  if (n == 0) return modes;
  // The symmetrised mass serves the modal system, ModeOf and the separating weights alike.
  const Matrix6d mass = Symmetric(r.mass);
  const ModalSystem system(mass);
  if (system.Branches() == 0) return modes;

  std::vector<Eigen::VectorXd> lambda(n);
  // Each point's eigenvalues are sorted, so branch i is the i-th smallest everywhere: branches are
  // followed by rank, not by shape.
  for (std::size_t p = 0; p < n; ++p) lambda[p] = system.Eigenvalues(r.stiffness[p]);  // ascending

  std::vector<Crossed> crossings;
  const std::size_t last = n - 1;
  for (int i = 0; i < system.Branches(); ++i) {
    // The residual lambda_i - w^2 changes sign where the branch meets w^2.
    auto g = [&](std::size_t p) { return lambda[p](i) - r.omega[p] * r.omega[p]; };
    // A positive eigenvalue still under w^2 at the first point has its root sqrt(lambda) below
    // omega[0].
    if (lambda[0](i) > 0.0 && g(0) < 0.0) {
      crossings.push_back({i, 0, std::sqrt(lambda[0](i)), ModePosition::kBelowSweep});
    }
    if (g(0) == 0.0) crossings.push_back({i, 0, r.omega[0], ModePosition::kInSweep});
    for (std::size_t p = 0; p + 1 < n; ++p) {
      const double g0 = g(p);
      const double g1 = g(p + 1);
      // An interval counts on a strict sign change, or when it ends exactly on zero from a nonzero
      // start. An exact zero at an interior point is therefore counted once, with the interval it
      // ends, not again with the next one.
      if (!((g0 < 0.0 && g1 > 0.0) || (g0 > 0.0 && g1 < 0.0) || (g1 == 0.0 && g0 != 0.0))) continue;
      crossings.push_back(
          {i, p, Crossing(r.omega[p], lambda[p](i), r.omega[p + 1], lambda[p + 1](i)), ModePosition::kInSweep});
    }
    // A residual still positive at the last point means lambda > w^2 there, so sqrt(lambda) lies
    // above the sweep.
    if (g(last) > 0.0) crossings.push_back({i, last, std::sqrt(lambda[last](i)), ModePosition::kAboveSweep});
  }
  // Sorting by frequency, then by branch, puts coincident crossings next to each other for the
  // grouping below.
  std::sort(crossings.begin(), crossings.end(), [](const Crossed& a, const Crossed& b) {
    return a.omega < b.omega || (a.omega == b.omega && a.branch < b.branch);
  });

  // Branches that meet w^2 at the same frequency (a symmetric foundation's
  // pairs) share one eigen-solution, so that each gets its own mode; within
  // their common eigenspace the shapes are chosen to separate the motions.
  Matrix6d weights = Matrix6d::Zero();
  // The distinct weights 1 to 6 give the rotation below a preference among shapes that the mass
  // alone would treat as equal.
  for (int j = 0; j < 6; ++j) weights(j, j) = 1.0 + j;
  const Matrix6d separate = Symmetric(mass * weights);
  for (std::size_t a = 0; a < crossings.size();) {
    std::size_t b = a + 1;
    // A group is a run of crossings from the same interval and position whose frequencies agree to
    // within a relative 1e-9 of the first.
    while (b < crossings.size() && crossings[b].point == crossings[a].point &&
           crossings[b].position == crossings[a].position &&
           std::abs(crossings[b].omega - crossings[a].omega) <= 1e-9 * crossings[a].omega) {
      ++b;
    }
    const double omega = crossings[a].omega;
    // One stiffness and one eigen-solution serve the whole group, taken at its first frequency.
    const Matrix6cd k = Interpolated(r, crossings[a].point, omega);
    const Eigen::Matrix<double, 6, Eigen::Dynamic> all = system.Shapes(k);
    const auto count = static_cast<Eigen::Index>(b - a);
    Eigen::Matrix<double, 6, Eigen::Dynamic> shapes(6, count);
    for (std::size_t c = a; c < b; ++c) {
      shapes.col(static_cast<Eigen::Index>(c - a)) = all.col(crossings[c].branch);
    }
    if (count > 1) {
      // Diagonalising the weighted mass projected on the group's shapes gives shapes that span the
      // same space but are separated by the weights.
      const Eigen::MatrixXd within = shapes.transpose() * separate * shapes;
      Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> rotate(0.5 * (within + within.transpose()));
      shapes = shapes * rotate.eigenvectors();
    }
    for (Eigen::Index c = 0; c < count; ++c) {
      modes.push_back(ModeOf(k, mass, shapes.col(c), omega, crossings[a].position));
    }
    a = b;
  }
  return modes;
}

std::vector<int> MasslessMotions(const Matrix6d& mass) {
  std::vector<int> out;
  // The test is relative to the largest entry of M; an all-zero M fails the negated test in every
  // row, so all six rows count as massless.
  const double largest = mass.cwiseAbs().maxCoeff();
  for (int j = 0; j < 6; ++j) {
    if (!(mass.row(j).cwiseAbs().maxCoeff() > 1e-12 * largest)) out.push_back(j);
  }
  return out;
}

Eigen::Matrix<double, 3, 6> PointTransform(const Vector3d& position, const Vector3d& centreOfGravity) {
  const Vector3d d = position - centreOfGravity;
  Eigen::Matrix<double, 3, 6> t = Eigen::Matrix<double, 3, 6>::Zero();
  // Translations pass straight through; the rotation columns hold -skew(d), so T theta = theta x
  // d. Example: d = (1, 0, 0) and theta about z give (0, 1, 0).
  t.leftCols<3>().setIdentity();
  // theta x d as a matrix acting on theta: [-skew(d)].
  t(0, 4) = d.z();
  t(0, 5) = -d.y();
  t(1, 3) = -d.z();
  t(1, 5) = d.x();
  t(2, 3) = d.y();
  t(2, 4) = -d.x();
  return t;
}

Vector3cd PointMotion(const Vector6cd& u, const Vector3d& position, const Vector3d& centreOfGravity) {
  return PointTransform(position, centreOfGravity).cast<std::complex<double>>() * u;
}

HarmonicPointResponse HarmonicPoint(const EngineResults& r, const Vector3d& position) {
  HarmonicPointResponse out;
  // Stops at the shorter of the frequency list and the response list.
  const std::size_t n = std::min(r.omega.size(), r.harmonic.response.size());
  for (std::size_t p = 0; p < n; ++p) {
    const Vector3cd u = PointMotion(r.harmonic.response[p], position, r.centreOfGravity);
    const double w = r.omega[p];
    Vector3d amplitude, phase;
    for (int a = 0; a < 3; ++a) {
      amplitude(a) = Modulus(u(a));
      // std::arg lies in (-pi, pi], so the phase lies in (-180, 180] degrees.
      phase(a) = std::arg(u(a)) * kDegreesPerRadian;
    }
    out.amplitude.push_back(amplitude);
    out.phaseDeg.push_back(phase);
    // Velocity and acceleration are magnitudes only, w |u| and w^2 |u|; the phase is not shifted
    // for them.
    out.velocity.push_back(w * amplitude);
    out.acceleration.push_back(w * w * amplitude);
  }
  return out;
}

std::vector<Vector3d> TransientPoint(const EngineResults& r, const Vector3d& position) {
  const Eigen::Matrix<double, 3, 6> t = PointTransform(position, r.centreOfGravity);
  std::vector<Vector3d> out;
  out.reserve(r.transient.response.size());
  // Histories are real, so the real transform applies without a cast.
  for (const Vector6d& u : r.transient.response) out.push_back(t * u);
  return out;
}

RandomStatistics SpectrumStatistics(const std::vector<double>& s, const std::vector<double>& w, double dw,
                                    double duration) {
  std::vector<double> w2s(s.size());
  // Entries past the end of w keep 0.
  for (std::size_t i = 0; i < s.size() && i < w.size(); ++i) w2s[i] = w[i] * w[i] * s[i];
  const double m0 = Moment(s, dw);
  const double m2 = Moment(w2s, dw);
  RandomStatistics st;
  // With these moments no statistic is formed, and the default-constructed result is returned.
  if (!(m0 > 0.0) || m2 < 0.0 || !std::isfinite(m0) || !std::isfinite(m2)) return st;
  // Example: m0 = 1 and m2 = 100 give sqrt(100) = 10 rad/s, about 1.59 Hz.
  st.apparentHz = std::sqrt(m2 / m0) / (2.0 * kStatisticsPi);
  const double cycles = st.apparentHz * duration;
  if (m2 != 0.0 && cycles > 1.0) {
    // Example: 1.59 Hz over 100 s gives nu T = 159, l = sqrt(2 ln 159) = 3.18 and a peak factor of
    // 3.18 + 0.5772 / 3.18 = 3.36.
    const double l = std::sqrt(2.0 * std::log(cycles));
    st.peakFactor = l + kEulerGamma / l;
  }
  st.deviation = std::sqrt(m0);
  // When nu T <= 1 the peak factor stays 0, so the peak is 0 as well.
  st.peak = st.deviation * st.peakFactor;
  return st;
}

RandomPointResponse RandomPoint(const EngineResults& r, const Vector3d& position) {
  const Eigen::Matrix<std::complex<double>, 3, 6> t =
      PointTransform(position, r.centreOfGravity).cast<std::complex<double>>();
  const std::size_t n = std::min(r.omega.size(), r.random.response.size());
  std::array<std::vector<double>, 3> spectra;
  for (std::size_t p = 0; p < n; ++p) {
    // T S T^H is the spectral matrix of the point; only the real part of each diagonal term is
    // kept as that axis's auto spectrum.
    const Eigen::Matrix3cd sp = t * r.random.response[p] * t.adjoint();
    for (int a = 0; a < 3; ++a) spectra[static_cast<std::size_t>(a)].push_back(sp(a, a).real());
  }
  // w is cut to the same length n, so the w^2 S moment pairs equal indices.
  const std::vector<double> w(r.omega.begin(), r.omega.begin() + static_cast<std::ptrdiff_t>(n));
  RandomPointResponse out;
  for (std::size_t a = 0; a < 3; ++a) {
    const RandomStatistics st = SpectrumStatistics(spectra[a], w, r.random.frequencyStep, r.random.duration);
    out.deviation[a] = st.deviation;
    out.peakFactor[a] = st.peakFactor;
    out.peak[a] = st.peak;
    out.apparentHz[a] = st.apparentHz;
  }
  return out;
}

std::vector<Vector6cd> TransmittedForce(const EngineResults& r) {
  // Harmonic loads use the response and transient loads its response spectrum; other load types
  // give an empty result.
  const std::vector<Vector6cd>* u = r.loadType == LoadType::kHarmonic    ? &r.harmonic.response
                                    : r.loadType == LoadType::kTransient ? &r.transient.responseSpectrum
                                                                         : nullptr;
  std::vector<Vector6cd> out;
  if (u == nullptr) return out;
  const std::size_t n = std::min(u->size(), r.stiffness.size());
  // Stiffness and motion are paired by index, up to the shorter of the two.
  for (std::size_t p = 0; p < n; ++p) out.push_back(r.stiffness[p] * (*u)[p]);
  return out;
}

std::vector<std::optional<double>> ForceTransmissibility(const EngineResults& r) {
  std::vector<std::optional<double>> out;
  if (r.loadType != LoadType::kHarmonic) return out;
  const std::vector<Vector6cd> force = TransmittedForce(r);
  for (std::size_t p = 0; p < force.size() && p < r.harmonic.appliedLoad.size(); ++p) {
    // Both norms take only the first three components, so the ratio compares resultant forces and
    // ignores moments.
    const double applied = r.harmonic.appliedLoad[p].head<3>().norm();
    if (applied > 0.0) {
      out.emplace_back(force[p].head<3>().norm() / applied);
    } else {
      out.emplace_back(std::nullopt);
    }
  }
  return out;
}

double Separation(double naturalHz, double operatingHz) {
  // Example: natural 12 Hz at an operating speed of 10 Hz gives 0.2.
  return operatingHz > 0.0 ? std::abs(naturalHz - operatingHz) / operatingHz
                           : std::numeric_limits<double>::infinity();
}

std::vector<OperatingSpeedCheck> CheckOperatingSpeed(const std::vector<NaturalFrequency>& modes,
                                                      double operatingHz, double band) {
  std::vector<OperatingSpeedCheck> out;
  for (const NaturalFrequency& m : modes) {
    OperatingSpeedCheck c;
    c.operatingHz = operatingHz;
    c.naturalHz = m.hz;
    // A natural frequency of zero or below gives an infinite ratio.
    c.ratio = m.hz > 0.0 ? operatingHz / m.hz : std::numeric_limits<double>::infinity();
    c.separation = Separation(m.hz, operatingHz);
    c.band = band;
    // The comparison is inclusive: a separation exactly equal to the band counts as a risk.
    c.withinBand = c.separation <= band;
    out.push_back(c);
  }
  return out;
}

ResponsePeak FindPeak(const std::vector<double>& omega, const std::vector<double>& values, double reference) {
  ResponsePeak peak;
  const std::size_t n = std::min(omega.size(), values.size());
  if (n == 0) return peak;
  // std::max_element returns the first of equal maxima.
  const auto top = static_cast<std::size_t>(std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n)) -
                                            values.begin());
  const double largest = values[top];
  // Taking the larger of reference and largest keeps the test relative even when the caller's
  // reference is smaller than these values.
  if (!(largest > 0.0) || largest < kNoiseFloor * std::max(reference, largest)) return peak;
  peak.response = true;
  peak.omega = omega[top];
  peak.value = largest;
  if (top == 0 || top + 1 == n) {
    // A single sample is not flagged as an edge.
    peak.atEdge = n > 1;
    if (peak.atEdge) peak.note = kEdgeNote;
    return peak;
  }
  const double x0 = omega[top - 1], x1 = omega[top], x2 = omega[top + 1];
  const double y0 = values[top - 1], y1 = values[top], y2 = values[top + 1];
  // Coefficients of y = a x^2 + b x + c through the three points; denom is zero when two abscissae
  // coincide. Example: x = 1, 2, 3 and y = 1, 3, 2 give a = -1.5, b = 6.5, c = -4, with the vertex
  // at 2.167 and 3.042.
  const double denom = (x0 - x1) * (x0 - x2) * (x1 - x2);
  if (denom == 0.0) return peak;
  const double a = (x2 * (y1 - y0) + x1 * (y0 - y2) + x0 * (y2 - y1)) / denom;
  const double b = (x2 * x2 * (y0 - y1) + x1 * x1 * (y2 - y0) + x0 * x0 * (y1 - y2)) / denom;
  const double c = (x1 * x2 * (x1 - x2) * y0 + x2 * x0 * (x2 - x0) * y1 + x0 * x1 * (x0 - x1) * y2) / denom;
  // Only a parabola opening downward has a maximum.
  if (!(a < 0.0)) return peak;
  // The vertex is clamped between the outer neighbours.
  const double xv = std::clamp(-b / (2.0 * a), std::min(x0, x2), std::max(x0, x2));
  const double yv = (a * xv + b) * xv + c;
  // The vertex replaces the sample only when it lies above it.
  if (yv > largest) {
    peak.omega = xv;
    peak.value = yv;
  }
  return peak;
}

LimitCheck CheckLimit(const std::vector<double>& omega, const std::vector<double>& values, double reference,
                      double limit) {
  LimitCheck c;
  const ResponsePeak p = FindPeak(omega, values, reference);
  // A result with no response is checked as a peak of 0.
  c.peak = p.response ? p.value : 0.0;
  c.atEdge = p.atEdge;
  c.limit = limit;
  // A limit of zero or below gives infinite utilisation and ok = false.
  c.utilisation = limit > 0.0 ? c.peak / limit : std::numeric_limits<double>::infinity();
  c.ok = limit > 0.0 && c.peak <= limit;
  return c;
}

WrapAroundCheck CheckWrapAround(const EngineResults& r) {
  WrapAroundCheck c;
  const auto& h = r.transient.response;
  if (h.empty()) return c;
  Vector6d peak = Vector6d::Zero();
  // Largest absolute value of each motion over the whole record.
  for (const Vector6d& row : h) peak = peak.cwiseMax(row.cwiseAbs());
  // Motions of no consequence (below the noise floor of their kind) are not judged.
  const double translations = peak.head<3>().maxCoeff();
  const double rotations = peak.tail<3>().maxCoeff();
  for (int d = 0; d < 6; ++d) {
    // Translations are judged against the largest translation and rotations against the largest
    // rotation, since their units differ.
    const double reference = d < 3 ? translations : rotations;
    if (!(peak(d) > 0.0) || peak(d) < kNoiseFloor * reference) continue;
    const double ratio = std::abs(h.back()(d)) / peak(d);
    // The strict comparison keeps the lower motion index on a tie.
    if (ratio > c.endRatio) {
      c.endRatio = ratio;
      c.dof = d;
    }
  }
  // A ratio exactly at the share does not count as wrapped.
  c.wrapped = c.endRatio > kWrapAroundShare;
  return c;
}

std::vector<NegativeDamping> FindNegativeDamping(const EngineResults& r) {
  std::vector<NegativeDamping> out;
  for (std::size_t p = 0; p < r.stiffness.size() && p < r.omega.size(); ++p) {
    for (int d = 0; d < 6; ++d) {
      const double c = r.stiffness[p](d, d).imag();
      // One entry for each negative diagonal term at each sweep point.
      if (c < 0.0) out.push_back({r.omega[p], d, c});
    }
  }
  return out;
}

}  // namespace trema::results
