// The stiffness and damping constants of a footing whose centre of gravity is
// off its base centre: the principal terms (diagonal and the two
// horizontal-rocking couplings) of the shifted impedance, stored at single
// precision with the damping reduced, against the hand-written shift of a
// diagonal footing impedance.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "report/run_context.h"
#include "analysis/dynamic_analysis.h"
#include "analysis_fixture.h"
#include "impedance/footing_impedance.h"
#include "support/model_builders.h"

namespace trema {
namespace {

using testing::AnalysisFiles;
using testing::Lines;
using testing::Numbers;

TEST(StiffnessConstantsTest, PrincipalTermsOfAShiftedFooting) {
  AnalysisFiles files;
  AnalysisModel& model = files.model();
  testing::SetDiscOnHalfSpace(model);
  FoundationModel& f = model.foundation;
  f.rockingRadiusX = 2.2;
  f.rockingRadiusY = 1.9;
  f.torsionRadius = 2.1;
  const double xc = 0.5;
  const double yc = -0.4;
  const double zc = 1.2;
  f.cgX = xc;
  f.cgY = yc;
  f.cgHeight = zc;
  model.load.minFrequency = 20.0;
  model.load.maxFrequency = 20.0;
  model.load.frequencyStep = 1.0;
  model.mass = {40.0, 90.0, 120.0, 150.0, 0.0, 0.0, 0.0};
  model.run.printMatrices = 1;
  RunContext& context = files.context();
  DynamicAnalysis(context, model);

  const double omega = 20.0;
  const double shear = 200.0 * 200.0 * 18.0 / 9.81;
  const DiscFunctions s = DiscImpedance(omega * 2.0 / 200.0, 0.3, 0.05, 2.0, 2.2, 1.9, 2.1);
  const Complex kxx = shear * 2.0 * s.horizontal;
  const Complex kzz = shear * 2.0 * s.vertical;
  const Complex krx = shear * (2.2 * 2.2 * 2.2) * s.rockingX;
  const Complex kry = shear * (1.9 * 1.9 * 1.9) * s.rockingY;
  const Complex kt = shear * (2.1 * 2.1 * 2.1) * s.torsion;
  // The footing impedance moved from the base centre to the centre of gravity.
  const std::array<Complex, 8> shifted{
      kxx,
      kxx,
      kzz,
      krx + zc * zc * kxx + yc * yc * kzz,
      kry + zc * zc * kxx + xc * xc * kzz,
      kt + yc * yc * kxx + xc * xc * kxx,
      zc * kxx,   // (y, rotation about x)
      -zc * kxx,  // (rotation about y, x)
  };
  std::array<double, 8> stiffness{};
  std::array<double, 8> damping{};
  for (std::size_t i = 0; i < 8; ++i) {
    stiffness[i] = single(shifted[i].real());
    damping[i] = single(shifted[i].imag() * SingleConstant(0.7f)) / omega;
  }
  // Only the rocking damping constants are taken as absolute values; the
  // cross term of x with rotation about y keeps its negative sign.
  damping[3] = std::fabs(damping[3]);
  damping[4] = std::fabs(damping[4]);
  ASSERT_LT(damping[7], 0.0);

  const std::vector<std::string> plot = Lines(files.Plot());
  ASSERT_GE(plot.size(), 3u);
  const std::vector<double> k = Numbers(plot[1]);
  const std::vector<double> c = Numbers(plot[2]);
  ASSERT_EQ(9u, k.size());
  ASSERT_EQ(9u, c.size());
  EXPECT_EQ(omega, k[0]);
  EXPECT_EQ(omega, c[0]);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // E15.8 prints eight significant digits.
    EXPECT_NEAR(stiffness[i], k[i + 1], 6e-8 * std::fabs(stiffness[i]));
    EXPECT_NEAR(damping[i], c[i + 1], 6e-8 * std::fabs(damping[i]));
  }
}

}  // namespace
}  // namespace trema
