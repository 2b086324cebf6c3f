// The embedment of a footing in a stratum resists above the base, as the
// side layers of a half-space footing do. Checked without relying on a sign
// convention: the engine's own shift of a surface disc to a reference above
// its base tells which sign of the coupling means "resistance below the
// reference", and a force applied through the load point above the base must
// rock the footing less than the same force at the base.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "support/test_support.h"

namespace trema {
namespace {

// A circular footing of radius 2 m in a uniform soil; `foundation` is the
// type with its constants and `soil` the soil section's body.
std::string Deck(const std::string& foundation, const std::string& soil, double leverBelowCentre) {
  std::ostringstream d;
  d << "GRAV\n9.81\nMATR\nFOUNDATION\n"
    << foundation << "SOIL\nCONS\n"
    << soil << "LOAD\nHARM\nCONS\nNONQ\n10.0, 5.0, 5.0\n1.0, 0.0, 0.0, 0.0, 0.0, 0.0\n0.0, 0.0, " << leverBelowCentre
    << ", 0\nRUN\n";
  return d.str();
}

const char* const kMass = "CIRC\n2.0\nMASS\n50.0, 100.0, 100.0, 100.0, 0.0, 0.0, 0.0\n";
const char* const kSoil = "150.0, 18.0, 0.35, 0.05\n";

std::string StratumDeck(double embedment, double lever) {
  std::ostringstream f;
  f << "STRA\n" << kMass << "CONS\n0.0, 0.0, 0.0, " << embedment << ", 80.0\n";
  return Deck(f.str(), kSoil, lever);
}

std::string SideLayerDeck(double embedment) {
  std::ostringstream f;
  f << "HALF\n" << kMass << "CONS\n0.0, 0.0, 0.0\n";
  std::ostringstream s;
  s << "1\n1, " << embedment << ", 150.0, 18.0, 0.35, 0.05\nBELO\n" << kSoil;
  return Deck(f.str(), s.str(), 0.0);
}

// Surface disc whose centre of gravity lies `height` above its base.
std::string RaisedDiscDeck(double height) {
  std::ostringstream f;
  f << "HALF\n" << kMass << "CONS\n0.0, 0.0, " << height << "\n";
  return Deck(f.str(), std::string("0\nBELO\n") + kSoil, 0.0);
}

// KYY and KXP (y with rotation about x) of the first frequency, from the
// first stiffness record of the plot data.
struct Stiffness {
  double kyy;
  double kxp;
};
Stiffness FirstStiffness(const testing::RunFiles& run) {
  const std::vector<std::string> lines = testing::Lines(run.plot);
  EXPECT_GE(lines.size(), 2u);
  if (lines.size() < 2) return {1.0, 0.0};
  const std::vector<double> v = testing::Numbers(lines[1]);
  EXPECT_EQ(v.size(), 9u) << lines[1];
  if (v.size() != 9) return {1.0, 0.0};
  return {v[2], v[7]};
}

// Rotation about y at the first frequency of the response table.
double FirstRockingAmplitude(const testing::RunFiles& run) {
  const std::vector<std::string> lines = testing::Lines(run.report);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("FOOTING RESPONSE AMPLITUDES") == std::string::npos) continue;
    for (std::size_t j = i; j < lines.size(); ++j) {
      if (lines[j].find("------  -------") == std::string::npos || j + 1 >= lines.size()) continue;
      const std::vector<double> v = testing::Numbers(lines[j + 1]);
      EXPECT_EQ(v.size(), 8u) << lines[j + 1];
      return v.size() == 8 ? v[6] : -1.0;
    }
  }
  ADD_FAILURE() << "no response table in\n" << run.report;
  return -1.0;
}

// Height above the reference at which a horizontal force leaves the footing
// without rotation, in the sense `sign` the raised disc fixes.
double ZeroRockingHeight(const Stiffness& k, double sign) { return sign * k.kxp / k.kyy; }

TEST(StratumEmbedment, ResistanceLiesAboveTheBaseAsWithSideLayers) {
  // The raised disc resists at its base, 1.5 below the reference.
  const Stiffness raised = FirstStiffness(testing::RunDeck(RaisedDiscDeck(1.5)));
  ASSERT_NE(raised.kxp, 0.0);
  const double sign = -1.5 / (raised.kxp / raised.kyy);
  EXPECT_NEAR(ZeroRockingHeight(raised, sign), -1.5, 1e-6);

  for (const double embedment : {0.2, 0.5, 1.0, 2.0, 3.0}) {
    SCOPED_TRACE(::testing::Message() << "E = " << embedment);
    const double stratum = ZeroRockingHeight(FirstStiffness(testing::RunDeck(StratumDeck(embedment, 0.0))), sign);
    const double side = ZeroRockingHeight(FirstStiffness(testing::RunDeck(SideLayerDeck(embedment))), sign);
    EXPECT_GT(stratum, 0.0);
    EXPECT_LT(stratum, embedment);
    EXPECT_GT(side, 0.0);
    EXPECT_LT(side, embedment);
  }
}

TEST(StratumEmbedment, ForceAtMidEmbedmentRocksLessThanAtTheBase) {
  // The load point's lever arm is counted downwards from the centre of
  // gravity, here at the base: -E/2 is half-way up the embedment.
  for (const double embedment : {0.5, 1.0, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "E = " << embedment);
    const double atBase = FirstRockingAmplitude(testing::RunDeck(StratumDeck(embedment, 0.0)));
    const double atMid = FirstRockingAmplitude(testing::RunDeck(StratumDeck(embedment, -0.5 * embedment)));
    EXPECT_GT(atBase, 0.0);
    EXPECT_LT(atMid, atBase);
  }
}

}  // namespace
}  // namespace trema
