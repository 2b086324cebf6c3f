// Mass from parts and machine load cases, against cases worked by hand.
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "machines/load_cases.h"
#include "machines/mass_parts.h"

namespace trema::host {
namespace {

constexpr double kPi = 3.14159265358979323846;

class ScratchFile {
 public:
  explicit ScratchFile(const std::string& text) {
    path_ = std::filesystem::temp_directory_path() /
            ("trema-machines-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             std::to_string(counter_++) + ".toml");
    std::ofstream(path_) << text;
  }
  ~ScratchFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// A 6 x 4 x 1.5 m concrete block (2.4 t/m3) standing on the base, a 10 t
// motor at (1, 0, 2.5) and a 1 x 1 x 0.5 m pocket cut at (-2, 0, 1.25).
// By hand: m = 86.4 + 10 - 1.2 = 95.2 t; x = (10 x 1 + 1.2 x 2) / 95.2;
// z = (86.4 x 0.75 + 10 x 2.5 - 1.2 x 1.25) / 95.2; Iyy and Ixz by parallel
// axes below.
TEST(MassFromParts, BlockWithMachineAndOpeningAgreesWithHandWork) {
  const ScratchFile parts(R"(
[[block]]
name = "mat"
size = [6.0, 4.0, 1.5]
centre = [0.0, 0.0, 0.75]
density = 2.4
[[mass]]
name = "motor"
mass = 10.0
point = [1.0, 0.0, 2.5]
[[block]]
name = "pocket"
size = [1.0, 1.0, 0.5]
centre = [-2.0, 0.0, 1.25]
density = 2.4
opening = true
)");
  const MassProperties t = SumParts(ReadPartsFile(parts.path()));
  const double m = 95.2;
  const double xc = 12.4 / m, zc = 88.3 / m;
  EXPECT_NEAR(t.mass, m, 1e-12);
  EXPECT_NEAR(t.centre[0], xc, 1e-12);
  EXPECT_EQ(t.centre[1], 0.0);
  EXPECT_NEAR(t.centre[2], zc, 1e-12);
  // Iyy: mat 86.4 (36 + 2.25)/12 + 86.4 (xc² + (0.75 - zc)²); motor 10 ((1 - xc)² + (2.5 - zc)²);
  // pocket -(1.2 (1 + 0.25)/12 + 1.2 ((2 + xc)² + (1.25 - zc)²)).
  const double iyy = 86.4 * 38.25 / 12 + 86.4 * (xc * xc + (0.75 - zc) * (0.75 - zc)) +
                     10 * ((1 - xc) * (1 - xc) + (2.5 - zc) * (2.5 - zc)) -
                     (1.2 * 1.25 / 12 + 1.2 * ((2 + xc) * (2 + xc) + (1.25 - zc) * (1.25 - zc)));
  EXPECT_NEAR(t.inertia.yy, iyy, 1e-9);
  const double ixz = 86.4 * (0 - xc) * (0.75 - zc) + 10 * (1 - xc) * (2.5 - zc) - 1.2 * (-2 - xc) * (1.25 - zc);
  EXPECT_NEAR(t.inertia.xz, ixz, 1e-9);
  EXPECT_EQ(t.inertia.xy, 0.0);  // everything on y = 0
  EXPECT_EQ(t.inertia.yz, 0.0);
}

// Identities: a block cut into two halves sums to the whole; a cylinder's
// inertia about its axis is m r²/2 whatever axis it lies on.
TEST(MassFromParts, HalvesMakeTheWholeAndCylindersTurnWithTheirAxis) {
  const MassProperties whole = SumParts({BlockPart({4, 2, 1}, {1, 2, 0.5}, 2.5)});
  const MassProperties halves =
      SumParts({BlockPart({2, 2, 1}, {0, 2, 0.5}, 2.5), BlockPart({2, 2, 1}, {2, 2, 0.5}, 2.5)});
  EXPECT_NEAR(halves.mass, whole.mass, 1e-12);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(halves.centre[k], whole.centre[k], 1e-12);
  EXPECT_NEAR(halves.inertia.xx, whole.inertia.xx, 1e-10);
  EXPECT_NEAR(halves.inertia.yy, whole.inertia.yy, 1e-10);
  EXPECT_NEAR(halves.inertia.zz, whole.inertia.zz, 1e-10);
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    const Part c = CylinderPart(0.5, 2.0, axis, {0, 0, 0}, 7.85);
    const double m = 7.85 * kPi * 0.25 * 2.0;
    const double own[3] = {c.inertia.xx, c.inertia.yy, c.inertia.zz};
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(own[k], k == axis ? m * 0.25 / 2 : m * (3 * 0.25 + 4.0) / 12, 1e-12);
  }
}

TEST(MassFromParts, MistakesNameThePartAndKey) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"[[block]]\nsize = [1, 1, 1]\ncentre = [0, 0, 0.5]\ndensty = 2.4\n", "block 1: unknown key 'densty'"},
      {"[[block]]\nsize = [1, 0, 1]\ncentre = [0, 0, 0.5]\ndensity = 2.4\n", "size must be greater than 0"},
      {"[[mass]]\nname = \"motor\"\nmass = 3\n", "mass 1 (motor): needs point"},
      {"[[cylinder]]\nradius = 1\nheight = 1\naxis = \"w\"\ncentre = [0,0,0]\ndensity = 1\n", "axis must be"},
      {"[[block]]\nsize = [1, 1, 1]\ncentre = [0, 0, 0.5]\ndensity = 2.4\nopening = true\n", "no mass left"},
      {"[machine]\n", "unknown table 'machine'"},
      {"[[block]\n", ":1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ScratchFile f(c.text);
    try {
      SumParts(ReadPartsFile(f.path()));
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// A rotating unbalance is the sum of two perpendicular in-phase loads 90°
// apart; its force magnitude is rotor mass × grade × ω.
TEST(LoadCases, UnbalanceTurnsCounterClockwiseAboutItsAxis) {
  const double omega = 2 * kPi * 10.0;
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    const auto f = UnbalanceForce(2.0, 6.3e-3, omega, axis, 0.0);
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    EXPECT_NEAR(std::abs(f[static_cast<std::size_t>(a)]), 2.0 * 6.3e-3 * omega, 1e-12);
    EXPECT_EQ(f[static_cast<std::size_t>(axis)], Complex(0.0));
    // A quarter period later (ωt = 90°) the force points along the second axis.
    const Complex turn = std::polar(1.0, kPi / 2);
    EXPECT_NEAR((f[static_cast<std::size_t>(a)] * turn).real(), 0.0, 1e-12);
    EXPECT_NEAR((f[static_cast<std::size_t>(b)] * turn).real(), 2.0 * 6.3e-3 * omega, 1e-12);
  }
}

TEST(LoadCases, MomentsAboutTheCentreUseTheArmFromTheCentreToThePoint) {
  LoadComponent c;
  c.point = {1.0, 0.0, 3.0};
  c.force = {Complex(25.0), Complex(0.0), Complex(10.0)};
  const Vector6c f = LoadAboutCentre(c, {0.0, 0.0, 1.0});
  // r = (1, 0, 2): M = r × F = (0·10 − 2·0, 2·25 − 1·10, 1·0 − 0·25).
  EXPECT_EQ(f[3], Complex(0.0));
  EXPECT_EQ(f[4], Complex(40.0));
  EXPECT_EQ(f[5], Complex(0.0));
}

TEST(LoadCases, ComponentsOfOneFrequencyAddWithPhaseOthersByAmplitude) {
  const double hz = 10.0, w = 2 * kPi * hz;
  // Two equal components in opposition at 10 Hz cancel; one at 20 Hz adds.
  const std::vector<Motion3> m = {{hz, {Complex(1e-5), 0.0, 0.0}},
                                  {hz, {Complex(-1e-5), 0.0, 0.0}},
                                  {2 * hz, {Complex(0.0, 3e-6), 0.0, 0.0}}};
  const CombinedMotion withPhase = Combine(m, false);
  EXPECT_NEAR(withPhase.peakDisplacement[0], 3e-6, 1e-18);
  EXPECT_NEAR(withPhase.peakVelocity[0], 2 * w * 3e-6, 1e-15);
  const CombinedMotion absolute = Combine(m, true);
  EXPECT_NEAR(absolute.peakDisplacement[0], 2.3e-5, 1e-18);
  EXPECT_NEAR(absolute.rmsVelocity[0], std::sqrt((w * 2e-5) * (w * 2e-5) / 2 + (2 * w * 3e-6) * (2 * w * 3e-6) / 2),
              1e-15);
}

TEST(LoadCases, SeverityZoneOnABoundaryIsTheHigherOne) {
  struct Case {
    int group;
    bool flexible;
    double v;
    const char* zone;
  };
  const Case cases[] = {{2, false, 1.39, "A"}, {2, false, 1.4, "B"},  {2, false, 2.8, "C"}, {2, false, 4.5, "D"},
                        {1, false, 2.3, "B"},  {1, false, 7.09, "C"}, {1, true, 11.0, "D"}, {2, true, 2.29, "A"},
                        {1, true, 3.5, "B"},   {2, true, 4.5, "C"},   {1, false, 7.1, "D"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_STREQ(Zone(SeverityClass{c.group, c.flexible}, c.v), c.zone);
  }
}

}  // namespace
}  // namespace trema::host
