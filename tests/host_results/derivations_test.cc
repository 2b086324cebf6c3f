// Natural frequencies, point motions and checks against hand solutions:
// a block whose vertical mode is decoupled, a coupled rocking-sliding pair
// solved in closed form, u + theta x r written out by hand, parabolic peaks,
// and the wrap-around warning of a real transient run on a short record.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_run.h"
#include "design/derivations.h"

namespace trema {
namespace {

using results::EngineResults;
using results::Matrix6cd;
using results::ModePosition;
using results::NaturalFrequency;
using results::Vector3d;
using results::Vector6cd;
using Cx = std::complex<double>;

constexpr double kTwoPi = 6.283185307179586;

// A hand-made record: diagonal mass, a sweep of `count` frequencies from
// `first` by `step`, the stiffness of each frequency from `stiffness`.
template <typename F>
EngineResults Record(const std::array<double, 6>& mass, double first, double step, int count, F stiffness) {
  EngineResults r;
  r.schemaVersion = 1;
  r.loadType = results::LoadType::kHarmonic;
  for (int i = 0; i < 6; ++i) r.mass(i, i) = mass[static_cast<std::size_t>(i)];
  for (int n = 0; n < count; ++n) {
    const double w = first + step * n;
    r.omega.push_back(w);
    r.hz.push_back(w / kTwoPi);
    r.stiffness.push_back(stiffness(w));
  }
  return r;
}

const NaturalFrequency* Dominated(const std::vector<NaturalFrequency>& modes, int dof, ModePosition where) {
  for (const NaturalFrequency& m : modes) {
    if (m.dominant == dof && m.position == where) return &m;
  }
  return nullptr;
}

// Vertical stiffness k0 + b w with damping c w on a block of mass m: the
// crossing m w^2 = k0 + b w solved by hand, damping ratio c w / 2 (k0 + b w).
// The horizontal X stiffness is so soft that its mode lies below the sweep;
// the other motions are so stiff that theirs lie above it.
TEST(NaturalFrequencies, DecoupledVerticalModeOfABlockSolvedByHand) {
  const double m = 100.0, k0 = 1e5, b = 200.0, c = 500.0, kx = 25.0, stiff = 1e9;
  const EngineResults r = Record({m, m, m, 50.0, 50.0, 50.0}, 1.0, 1.0, 60, [&](double w) {
    Matrix6cd k = Matrix6cd::Zero();
    k(0, 0) = Cx(kx, 0.02 * w);
    k(1, 1) = Cx(stiff, 0.0);
    k(2, 2) = Cx(k0 + b * w, c * w);
    for (int i = 3; i < 6; ++i) k(i, i) = Cx(stiff * (1.0 + 0.1 * i), 0.0);
    return k;
  });
  const auto modes = results::NaturalFrequencies(r);
  ASSERT_EQ(modes.size(), 6u);

  const double wn = (b + std::sqrt(b * b + 4.0 * m * k0)) / (2.0 * m);
  const NaturalFrequency* z = Dominated(modes, 2, ModePosition::kInSweep);
  ASSERT_NE(z, nullptr);
  EXPECT_NEAR(z->omega, wn, 1e-9 * wn);
  EXPECT_NEAR(z->hz, wn / kTwoPi, 1e-9);
  EXPECT_NEAR(z->dampingRatio, c * wn / (2.0 * (k0 + b * wn)), 1e-9);
  const std::array<double, 6> vertical{0, 0, 1, 0, 0, 0};
  for (std::size_t j = 0; j < 6; ++j) EXPECT_NEAR(z->mode[j], vertical[j], 1e-12);

  // Below the sweep: at the first point's stiffness, never the sweep's edge.
  const NaturalFrequency* x = Dominated(modes, 0, ModePosition::kBelowSweep);
  ASSERT_NE(x, nullptr);
  EXPECT_NEAR(x->omega, std::sqrt(kx / m), 1e-12);
  EXPECT_STREQ(results::ModePositionText(x->position), "below sweep");
  EXPECT_NEAR(x->dampingRatio, 0.02 * 1.0 / (2.0 * kx) * 1.0, 1e-12);  // Im K of the first point over 2 Re K

  int above = 0;
  for (const NaturalFrequency& mode : modes) above += mode.position == ModePosition::kAboveSweep;
  EXPECT_EQ(above, 4);
  const NaturalFrequency* y = Dominated(modes, 1, ModePosition::kAboveSweep);
  ASSERT_NE(y, nullptr);
  EXPECT_NEAR(y->omega, std::sqrt(stiff / m), 1e-6);
}

// The same by hand on a real run: the vertical motion of a circular mat on a
// half-space is decoupled, so its mode is where Re Kzz(w), linear between
// sweep points, meets m w^2; its damping ratio Im Kzz / 2 Re Kzz there.
TEST(NaturalFrequencies, VerticalModeOfAMatOnAHalfSpaceByHand) {
  const testing::ResultsRun run = testing::RunWithResults(testing::ExampleDeck("compressor_halfspace.dat"));
  const EngineResults& r = run.results;
  const double m = r.mass(2, 2);
  double wn = 0.0, zeta = 0.0;
  for (std::size_t p = 0; p + 1 < r.omega.size(); ++p) {
    const double w0 = r.omega[p], w1 = r.omega[p + 1];
    const Cx k0 = r.stiffness[p](2, 2), k1 = r.stiffness[p + 1](2, 2);
    if ((k0.real() - m * w0 * w0) * (k1.real() - m * w1 * w1) >= 0.0) continue;
    const double s = (k1.real() - k0.real()) / (w1 - w0);
    const double a = k0.real() - s * w0;  // Re Kzz = a + s w between the two points
    wn = (s + std::sqrt(s * s + 4.0 * m * a)) / (2.0 * m);
    const Cx k = k0 + (wn - w0) / (w1 - w0) * (k1 - k0);
    zeta = k.imag() / (2.0 * k.real());
  }
  ASSERT_GT(wn, 0.0);
  const auto modes = results::NaturalFrequencies(r);
  const NaturalFrequency* z = Dominated(modes, 2, ModePosition::kInSweep);
  ASSERT_NE(z, nullptr);
  EXPECT_NEAR(z->omega, wn, 1e-9 * wn);
  EXPECT_NEAR(z->dampingRatio, zeta, 1e-9);
}

// Sliding X coupled with rocking RY: det([kx - l m, kxr], [kxr, kr - l I]) = 0
// is m I l^2 - (kx I + kr m) l + kx kr - kxr^2 = 0, with the mode ratio
// phi_RY / phi_X = -(kx - l m) / kxr.
TEST(NaturalFrequencies, CoupledRockingAndSlidingAgainstTheTwoByTwoSolution) {
  const double m = 100.0, inertia = 40.0, kx = 4e5, kr = 3e5, kxr = -1.5e5, cx = 2000.0, cr = 1000.0;
  const double stiff = 1e9;
  const EngineResults r = Record({m, m, m, 30.0, inertia, 60.0}, 1.0, 1.0, 150, [&](double w) {
    Matrix6cd k = Matrix6cd::Zero();
    k(0, 0) = Cx(kx, cx * w);
    k(4, 4) = Cx(kr, cr * w);
    k(0, 4) = k(4, 0) = Cx(kxr, 0.0);
    k(1, 1) = k(2, 2) = Cx(stiff, 0.0);
    k(3, 3) = k(5, 5) = Cx(stiff, 0.0);
    return k;
  });
  const auto modes = results::NaturalFrequencies(r);

  const double qa = m * inertia, qb = kx * inertia + kr * m, qc = kx * kr - kxr * kxr;
  const double root = std::sqrt(qb * qb - 4.0 * qa * qc);
  const std::array<double, 2> lambdas = {(qb - root) / (2.0 * qa), (qb + root) / (2.0 * qa)};
  std::vector<NaturalFrequency> inSweep;
  for (const NaturalFrequency& mode : modes) {
    if (mode.position == ModePosition::kInSweep) inSweep.push_back(mode);
  }
  ASSERT_EQ(inSweep.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const double l = lambdas[i];
    const double wn = std::sqrt(l);
    EXPECT_NEAR(inSweep[i].omega, wn, 1e-9 * wn);
    const double ratio = -(kx - l * m) / kxr;  // phi_RY / phi_X
    const double phiX = 1.0, phiR = ratio;
    const double expectedRatio = inSweep[i].mode[0] != 0.0 ? inSweep[i].mode[4] / inSweep[i].mode[0] : 0.0;
    EXPECT_NEAR(expectedRatio, ratio, 1e-9 * std::abs(ratio));
    for (int j : {1, 2, 3, 5}) EXPECT_NEAR(inSweep[i].mode[static_cast<std::size_t>(j)], 0.0, 1e-12);
    const double num = wn * (cx * phiX * phiX + cr * phiR * phiR);
    const double den = kx * phiX * phiX + 2.0 * kxr * phiX * phiR + kr * phiR * phiR;
    EXPECT_NEAR(inSweep[i].dampingRatio, num / (2.0 * den), 1e-9);
    // Dominant: the larger kinetic energy share m phi_X^2 or I phi_RY^2.
    EXPECT_EQ(inSweep[i].dominant, m * phiX * phiX >= inertia * phiR * phiR ? 0 : 4);
  }
}

// The crossing is located between sweep points: a coarse and a fine sweep
// of the same stiffness give the same frequency (the resonance check does
// not depend on the sweep step).
TEST(NaturalFrequencies, IndependentOfTheSweepStep) {
  auto stiffness = [](double w) {
    Matrix6cd k = Matrix6cd::Identity() * Cx(1e9, 0.0);
    k(2, 2) = Cx(2e5 + 50.0 * w, 10.0 * w);
    return k;
  };
  const auto coarse = results::NaturalFrequencies(Record({50, 50, 50, 20, 20, 20}, 5.0, 10.0, 12, stiffness));
  const auto fine = results::NaturalFrequencies(Record({50, 50, 50, 20, 20, 20}, 5.0, 0.5, 230, stiffness));
  const NaturalFrequency* a = Dominated(coarse, 2, ModePosition::kInSweep);
  const NaturalFrequency* b = Dominated(fine, 2, ModePosition::kInSweep);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(a->omega, b->omega, 1e-9 * b->omega);
}

// A symmetric pile group has pairs of equal natural frequencies (sliding X
// with rocking RY, sliding Y with rocking RX): each member of a pair is its
// own mode, and a shape does not mix the two directions.
TEST(NaturalFrequencies, EqualPairsOfASymmetricGroupAreSeparateModes) {
  const testing::ResultsRun run = testing::RunWithResults(testing::ExampleDeck("pile_group_interaction.dat"));
  const auto modes = results::NaturalFrequencies(run.results);
  ASSERT_EQ(modes.size(), 6u);
  std::array<int, 6> dominated{};
  for (const NaturalFrequency& m : modes) {
    ++dominated[static_cast<std::size_t>(m.dominant)];
    EXPECT_EQ(m.position, ModePosition::kInSweep);
    EXPECT_GT(m.dampingRatio, 0.0);
    if (m.dominant == 0 || m.dominant == 4) {
      EXPECT_NEAR(m.mode[1], 0.0, 1e-12);
      EXPECT_NEAR(m.mode[3], 0.0, 1e-12);
    }
    if (m.dominant == 1 || m.dominant == 3) {
      EXPECT_NEAR(m.mode[0], 0.0, 1e-12);
      EXPECT_NEAR(m.mode[4], 0.0, 1e-12);
    }
  }
  EXPECT_EQ(dominated, (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(modes[0].hz, modes[1].hz);
  EXPECT_NE(modes[0].dominant, modes[1].dominant);
}

TEST(PointResponse, IsTheMotionOfTheCentreOfGravityPlusRotationCrossLever) {
  EngineResults r = Record({1, 1, 1, 1, 1, 1}, 10.0, 1.0, 1, [](double) { return Matrix6cd::Identity().eval(); });
  r.centreOfGravity = Vector3d(0.5, 0.5, 1.0);
  Vector6cd u;
  u << Cx(1e-5, 2e-6), Cx(-3e-6, 1e-6), Cx(4e-6, -5e-6), Cx(2e-7, 1e-7), Cx(-1e-7, 3e-7), Cx(5e-8, -2e-8);
  r.harmonic.response = {u};
  const Vector3d point(1.5, -2.0, 3.0);
  const double rx = 1.0, ry = -2.5, rz = 2.0;  // point - centre of gravity
  // theta x r, component by component.
  const std::array<Cx, 3> expected = {u(0) + (u(4) * rz - u(5) * ry), u(1) + (u(5) * rx - u(3) * rz),
                                      u(2) + (u(3) * ry - u(4) * rx)};
  const results::Vector3cd motion = results::PointMotion(u, point, r.centreOfGravity);
  const auto harmonic = results::HarmonicPoint(r, point);
  ASSERT_EQ(harmonic.amplitude.size(), 1u);
  for (int a = 0; a < 3; ++a) {
    SCOPED_TRACE(a);
    const Cx e = expected[static_cast<std::size_t>(a)];
    EXPECT_NEAR(std::abs(motion(a) - e), 0.0, 1e-20);
    EXPECT_NEAR(harmonic.amplitude[0](a), std::abs(e), 1e-20);
    EXPECT_NEAR(harmonic.phaseDeg[0](a), std::atan2(e.imag(), e.real()) * 180.0 / M_PI, 1e-9);
    EXPECT_NEAR(harmonic.velocity[0](a), 10.0 * std::abs(e), 1e-19);
    EXPECT_NEAR(harmonic.acceleration[0](a), 100.0 * std::abs(e), 1e-18);
  }
  // The same lever on a time row.
  r.transient.response = {u.real()};
  const auto history = results::TransientPoint(r, point);
  ASSERT_EQ(history.size(), 1u);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(history[0](a), expected[static_cast<std::size_t>(a)].real(), 1e-20);
}

TEST(ResponsePeaks, ParabolaEdgesAndNoiseFloor) {
  const std::vector<double> w = {10, 20, 30, 40, 50};
  // Samples of 5 - (w - 27)^2 / 100: the vertex is recovered exactly.
  std::vector<double> parabola;
  for (double x : w) parabola.push_back(5.0 - (x - 27.0) * (x - 27.0) / 100.0);
  const auto p = results::FindPeak(w, parabola, 5.0);
  EXPECT_TRUE(p.response);
  EXPECT_FALSE(p.atEdge);
  EXPECT_NEAR(p.omega, 27.0, 1e-9);
  EXPECT_NEAR(p.value, 5.0, 1e-12);

  struct Case {
    const char* name;
    std::vector<double> values;
    double reference;
    bool response;
    bool atEdge;
  };
  const Case cases[] = {
      {"falling from the first point", {9, 5, 3, 2, 1}, 9, true, true},
      {"rising to the last point", {1, 2, 3, 5, 9}, 9, true, true},
      {"symmetric group: round-off only", {3.8e-20, 1e-20, 2e-20, 1e-21, 0}, 1e-5, false, false},
      {"nothing at all", {0, 0, 0, 0, 0}, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto q = results::FindPeak(w, c.values, c.reference);
    EXPECT_EQ(q.response, c.response);
    EXPECT_EQ(q.atEdge, c.atEdge);
    EXPECT_EQ(q.note, c.atEdge ? results::kEdgeNote : "");
  }

  const auto limit = results::CheckLimit(w, parabola, 5.0, 10.0);
  EXPECT_NEAR(limit.utilisation, 0.5, 1e-12);
  EXPECT_TRUE(limit.ok);
  EXPECT_EQ(limit.basis, "peak");
  EXPECT_FALSE(results::CheckLimit(w, parabola, 5.0, 4.0).ok);
}

TEST(OperatingSpeed, FlagsNaturalFrequenciesWithinTwentyPercent) {
  std::vector<NaturalFrequency> modes(3);
  modes[0].hz = 10.0;
  modes[1].hz = 12.0;
  modes[2].hz = 30.0;
  const auto checks = results::CheckOperatingSpeed(modes, 11.0);
  ASSERT_EQ(checks.size(), 3u);
  EXPECT_NEAR(checks[0].ratio, 1.1, 1e-12);
  EXPECT_TRUE(checks[0].withinBand);
  EXPECT_TRUE(checks[1].withinBand);
  EXPECT_FALSE(checks[2].withinBand);
}

// One separation rule: |f_n - f_op| / f_op against the band. The ratio rule
// it replaces called a mode at 10.19 Hz "inside +-20 %" of 8.3 Hz.
TEST(OperatingSpeed, SeparationFromTheRunningSpeedAgainstTheBand) {
  struct Case {
    double naturalHz, operatingHz, band;
    double separation;
    bool risk;
  };
  const Case cases[] = {
      {10.19, 8.3, 0.20, 1.89 / 8.3, false},
      {6.8, 8.3, 0.20, 1.5 / 8.3, true},
      {9.5, 8.3, 0.15, 1.2 / 8.3, true},
      {9.6, 8.3, 0.15, 1.3 / 8.3, false},
      {50.0, 50.0, 0.01, 0.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.naturalHz);
    std::vector<NaturalFrequency> modes(1);
    modes[0].hz = c.naturalHz;
    const auto checks = results::CheckOperatingSpeed(modes, c.operatingHz, c.band);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_NEAR(checks[0].separation, c.separation, 1e-12);
    EXPECT_EQ(checks[0].band, c.band);
    EXPECT_EQ(checks[0].withinBand, c.risk);
    EXPECT_NEAR(checks[0].ratio, c.operatingHz / c.naturalHz, 1e-12);
  }
}

// A zero moment of inertia (legal input) leaves the sliding mode of the
// coupled sliding-rocking pair: the rocking condensed out, m w^2 = kx - kxr^2 / kr
// by hand, the rocking following as phi_RY / phi_X = -kxr / kr.
TEST(NaturalFrequencies, ZeroMomentOfInertiaCondensesItsMotionOut) {
  const double m = 100.0, kx = 4e5, kr = 3e5, kxr = -1.5e5, stiff = 1e9;
  for (const double iyy : {0.0, 1e-30}) {
    SCOPED_TRACE(iyy);
    const EngineResults r = Record({m, m, m, 30.0, iyy, 60.0}, 1.0, 1.0, 150, [&](double) {
      Matrix6cd k = Matrix6cd::Zero();
      k(0, 0) = Cx(kx, 0.0);
      k(4, 4) = Cx(kr, 0.0);
      k(0, 4) = k(4, 0) = Cx(kxr, 0.0);
      k(1, 1) = k(2, 2) = k(3, 3) = k(5, 5) = Cx(stiff, 0.0);
      return k;
    });
    EXPECT_EQ(results::MasslessMotions(r.mass), std::vector<int>{4});
    const auto modes = results::NaturalFrequencies(r);
    std::vector<NaturalFrequency> inSweep;
    for (const NaturalFrequency& mode : modes) {
      if (mode.position == ModePosition::kInSweep) inSweep.push_back(mode);
    }
    ASSERT_EQ(inSweep.size(), 1u);
    const double wn = std::sqrt((kx - kxr * kxr / kr) / m);
    EXPECT_NEAR(inSweep[0].omega, wn, 1e-9 * wn);
    EXPECT_EQ(inSweep[0].dominant, 0);
    EXPECT_NEAR(inSweep[0].mode[4] / inSweep[0].mode[0], -kxr / kr, 1e-9);
    // The four stiff motions with mass lie above the sweep; the massless one has none.
    EXPECT_EQ(modes.size(), 5u);
  }
}

TEST(NegativeDamping, DiagonalTermsBelowZeroAreFlagged) {
  const EngineResults r = Record({1, 1, 1, 1, 1, 1}, 1.0, 1.0, 3, [](double w) {
    Matrix6cd k = Matrix6cd::Identity() * Cx(1e6, 10.0 * w);
    if (w == 2.0) k(3, 3) = Cx(1e6, -5.0);
    return k;
  });
  const auto flagged = results::FindNegativeDamping(r);
  ASSERT_EQ(flagged.size(), 1u);
  EXPECT_EQ(flagged[0].omega, 2.0);
  EXPECT_EQ(flagged[0].dof, 3);
  EXPECT_EQ(flagged[0].value, -5.0);
}

// A constant force held over the whole record of eight points leaves the
// block displaced at the end: the periodic response has wrapped around. An
// impact on a long record has died out by its end.
TEST(WrapAround, ShortRecordIsWarnedAndALongOneIsNot) {
  const testing::ResultsRun shortRun = testing::RunWithResults(testing::TestDeck("analysis_transient.dat"));
  ASSERT_EQ(shortRun.results.loadType, results::LoadType::kTransient);
  ASSERT_EQ(shortRun.results.transient.time.size(), 8u);
  const auto wrapped = results::CheckWrapAround(shortRun.results);
  EXPECT_TRUE(wrapped.wrapped);
  EXPECT_EQ(wrapped.dof, 2);
  EXPECT_GT(wrapped.endRatio, results::kWrapAroundShare);

  const testing::ResultsRun longRun = testing::RunWithResults(testing::ExampleDeck("transient_impact.dat"));
  const auto settled = results::CheckWrapAround(longRun.results);
  EXPECT_FALSE(settled.wrapped) << "end ratio " << settled.endRatio;

  // The load the analysis saw is the deck's: 100 on Z at every point.
  for (const auto& row : shortRun.results.transient.load) EXPECT_NEAR(row(2), 100.0, 1e-3);
}

}  // namespace
}  // namespace trema
