// The machines' load cases solved on a hand-made set of engine results: a
// foundation whose dynamic stiffness is diagonal, so that every response has
// the hand solution u = F / (k (1 + 2iζ) − ω²m) direction by direction.
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "machines/load_cases.h"
#include "machines/load_response.h"

namespace trema::host {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Diagonal stiffness k (1 + 2iζ) in each direction, diagonal mass; the
// centre of gravity at (0, 0, 1).
struct Foundation {
  std::array<double, 6> k{4e5, 4e5, 6e5, 9e5, 9e5, 1.2e6};
  std::array<double, 6> m{250, 250, 250, 850, 850, 1125};
  double zeta = 0.1;

  results::Matrix6cd K() const {
    results::Matrix6cd out = results::Matrix6cd::Zero();
    for (int i = 0; i < 6; ++i) out(i, i) = Complex(k[static_cast<std::size_t>(i)], 2 * zeta * k[static_cast<std::size_t>(i)]);
    return out;
  }
  Complex Receptance(int dof, double omega) const {
    const auto d = static_cast<std::size_t>(dof);
    return 1.0 / (Complex(k[d], 2 * zeta * k[d]) - omega * omega * m[d]);
  }
  // Engine results holding the stiffness at these frequencies (Hz).
  results::EngineResults Results(const std::vector<double>& hz) const {
    results::EngineResults r;
    r.units.system = "SI";
    r.units.length = "m";
    r.complete = true;
    r.centreOfGravity = results::Vector3d(0.0, 0.0, 1.0);
    for (int i = 0; i < 6; ++i) r.mass(i, i) = m[static_cast<std::size_t>(i)];
    for (const double f : hz) {
      r.omega.push_back(2 * kPi * f);
      r.hz.push_back(f);
      r.stiffness.push_back(K());
    }
    return r;
  }
};

std::string Exact(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

LoadCases Parse(const std::string& text) { return ParseLoads(text, "loads.toml", 1.0); }

// A rotating unbalance about y (z, then x a quarter turn later) answers as the
// two perpendicular in-phase forces, x lagging by 90°, solved apart and added.
TEST(MachineResponse, UnbalanceIsTheComplexSumOfItsTwoComponents) {
  const Foundation f;
  const LoadCases unbalance = Parse(R"(
[[machine]]
name = "fan"
speed = "20hz"
[[machine.unbalance]]
rotor_mass = 2.0
grade = 6.3
axis = "y"
point = [0.5, 0.0, 2.0]
phase = 30
)");
  const double omega = 2 * kPi * 20.0;
  const double force = 2.0 * 6.3e-3 * omega;  // m · G · ω
  const std::string two = R"(
[[machine]]
name = "fan"
speed = "20hz"
[[machine.harmonic]]
point = [0.5, 0.0, 2.0]
force = [)" + Exact(force) + ", 0, " + Exact(force) + R"(]
force_phase = [-60, 0, 30]
)";
  const LoadCases split = Parse(two);
  const results::EngineResults r = f.Results({20.0});
  const std::vector<NamedPoint> points{{"bearing", results::Vector3d(0.5, 0.0, 2.0)}};
  const LoadCaseResults a = SolveLoadCases(unbalance, r, points, {}, {}, 0.2);
  const LoadCaseResults b = SolveLoadCases(split, r, points, {}, {}, 0.2);
  ASSERT_TRUE(a.evaluated);
  ASSERT_TRUE(b.evaluated);
  const ComponentResponse& ua = a.machines[0].components[0];
  const ComponentResponse& ub = b.machines[0].components[0];
  // By hand: Fz = F e^{i30°}, Fx = F e^{-i60°}; r = (0.5, 0, 1): MY = r_z Fx − r_x Fz.
  const Complex fz = std::polar(force, 30 * kPi / 180), fx = std::polar(force, -60 * kPi / 180);
  const Complex my = 1.0 * fx - 0.5 * fz;
  EXPECT_NEAR(std::abs(ua.response[0] - fx * f.Receptance(0, omega)), 0.0, 1e-6 * std::abs(ua.response[0]));
  EXPECT_NEAR(std::abs(ua.response[2] - fz * f.Receptance(2, omega)), 0.0, 1e-6 * std::abs(ua.response[2]));
  EXPECT_NEAR(std::abs(ua.response[4] - my * f.Receptance(4, omega)), 0.0, 1e-6 * std::abs(ua.response[4]));
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(std::abs(ua.response[i] - ub.response[i]), 0.0, 1e-9 * (std::abs(ua.response[i]) + 1e-30));
  }
  // The bearing moves with u + θ × r.
  const Complex x = ua.response[0] + ua.response[4] * 1.0;
  EXPECT_NEAR(std::abs(ua.points[0][0] - x), 0.0, 1e-15);
}

// Two machines at different speeds: the peak is the sum of their amplitudes,
// the RMS velocity the root of the sum of squares; an idle third adds nothing.
TEST(MachineResponse, DifferentSpeedsAddAmplitudesIdleMachinesNothing) {
  const Foundation f;
  const LoadCases cases = Parse(R"(
group = 2
support = "rigid"
[[machine]]
name = "motor"
speed = "1500rpm"
[[machine.harmonic]]
point = [0, 0, 1]
force = [0, 0, 5]
[[machine]]
name = "compressor"
speed = "600rpm"
[[machine.harmonic]]
point = [0, 0, 1]
force = [0, 0, 20]
force_phase = [0, 0, 70]
[[machine]]
name = "spare"
speed = "3000rpm"
idle = true
[[machine.harmonic]]
point = [0, 0, 1]
force = [0, 0, 1000]
)");
  const results::EngineResults r = f.Results({25.0, 10.0});
  const LoadCaseResults l = SolveLoadCases(cases, r, {}, {}, {}, 0.2);
  ASSERT_TRUE(l.evaluated);
  const double w1 = 2 * kPi * 25.0, w2 = 2 * kPi * 10.0;
  const double a1 = 5 * std::abs(f.Receptance(2, w1)), a2 = 20 * std::abs(f.Receptance(2, w2));
  const CombinedMotion& c = l.combined[0].combined;
  EXPECT_NEAR(c.peakDisplacement[2], a1 + a2, 1e-9 * (a1 + a2));
  EXPECT_NEAR(c.peakVelocity[2], w1 * a1 + w2 * a2, 1e-9 * (w1 * a1 + w2 * a2));
  const double rms = std::sqrt((w1 * a1) * (w1 * a1) / 2 + (w2 * a2) * (w2 * a2) / 2);
  EXPECT_NEAR(c.rmsVelocity[2], rms, 1e-9 * rms);
  EXPECT_NEAR(l.severity[0].velocityRms, 1000 * rms, 1e-6 * rms);  // mm/s
  EXPECT_STREQ(l.severity[0].zone.c_str(), Zone(SeverityClass{2, false}, 1000 * rms));
  EXPECT_TRUE(l.machines[2].idle);
  EXPECT_FALSE(l.machines[2].components[0].evaluated);
  // Orders 25 Hz and 10 Hz only: the idle machine's 50 Hz is never asked.
  EXPECT_EQ(MachineOmegas(cases), (std::vector<double>{w2, w1}));
}

// A frequency the engine did not analyse is "not evaluated", which fails the
// run; it is never a silent zero.
TEST(MachineResponse, ComponentWithoutStiffnessIsNotEvaluatedAndFails) {
  const Foundation f;
  const LoadCases cases = Parse(R"(
[[machine]]
name = "pump"
speed = "25hz"
[[machine.harmonic]]
order = 2
point = [0, 0, 1]
force = [1, 0, 0]
)");
  const LoadCaseResults l = SolveLoadCases(cases, f.Results({25.0}), {}, {}, {}, 0.2);
  EXPECT_FALSE(l.evaluated);
  EXPECT_TRUE(l.Fails());
  EXPECT_EQ(LoadCasesJson(l)["result"], "not evaluated");
  EXPECT_TRUE(LoadCasesJson(l)["severity"][0]["zone"].is_null());
  // Asked besides the sweep, the 50 Hz stiffness is there: solved by hand.
  results::EngineResults beside = f.Results({25.0});
  results::RefinementFrequency extra;
  extra.omega = 2 * kPi * 50.0;
  extra.hz = 50.0;
  extra.label = kMachineFrequencyLabel;
  extra.status = "ok";
  extra.stiffness = f.K();
  beside.refinement.push_back(extra);
  const LoadCaseResults solved = SolveLoadCases(cases, beside, {}, {}, {}, 0.2);
  ASSERT_TRUE(solved.evaluated);
  const Complex expected = f.Receptance(0, extra.omega);
  EXPECT_NEAR(std::abs(solved.machines[0].components[0].response[0] - expected), 0.0, 1e-9 * std::abs(expected));
}

// Checks on the combination: limits on the combined peaks, and every natural
// frequency against each running speed and harmonic order.
TEST(MachineResponse, LimitsAndSeparationApplyToTheCombination) {
  const Foundation f;
  const LoadCases cases = Parse(R"(
[[machine]]
name = "compressor"
speed = "10hz"
[[machine.harmonic]]
order = 1
point = [0, 0, 1]
force = [0, 0, 20]
[[machine.harmonic]]
order = 2
point = [0, 0, 1]
force = [0, 0, 5]
)");
  const double w1 = 2 * kPi * 10.0, w2 = 2 * kPi * 20.0;
  const double peak = 20 * std::abs(f.Receptance(2, w1)) + 5 * std::abs(f.Receptance(2, w2));
  struct Case {
    double limit;
    double naturalHz;
    bool fails;
  };
  const Case cases2[] = {{peak * 1.01, 15.0, false}, {peak * 0.99, 15.0, true}, {peak * 1.01, 22.0, true},
                         {peak * 1.01, 12.5, false}};
  for (const Case& c : cases2) {
    SCOPED_TRACE(c.naturalHz);
    Limits limits;
    limits.amplitude = c.limit;
    const LoadCaseResults l = SolveLoadCases(cases, f.Results({10.0, 20.0}), {}, limits, {c.naturalHz}, 0.2);
    ASSERT_EQ(l.separation.size(), 2u);  // 1x and 2x
    EXPECT_NEAR(l.limits[0].value, peak, 1e-9 * peak);
    EXPECT_EQ(l.Fails(), c.fails);
  }
}

}  // namespace
}  // namespace trema::host
