// Footing geometry: the radius or the sides of the footing and the
// equivalent radii of each foundation type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/foundation_test_util.h"
#include "input/geometry.h"
#include "model/analysis_model.h"

namespace trema {
namespace {

using testing::FindLine;
using testing::HasBlock;
using testing::HasTrimmedLine;
using testing::ModelRun;

const std::string kHead = "GRAV\n9.81\nFOUNDATION\n";
const std::string kMassAndConstants = "MASS\n1,1,1,1,0,0,0\nCONS\n0,0,0\n";

// The radii by their defining property, with pi as the single-precision
// 3.14159 of the footing formulas: the circle of the rectangle's area, and the
// circles of its second moments about x (a b^3/12), about y (b a^3/12) and of
// its polar moment (a b (a^2 + b^2)/12), a circle's being pi r^4/4 and pi r^4/2.
RectangleRadii ByDefinition(double a, double b) {
  const double pi = static_cast<double>(3.14159f);
  RectangleRadii r;
  r.translation = std::sqrt(a * b / pi);
  r.rockingX = std::pow(4.0 * (a * b * b * b / 12.0) / pi, 0.25);
  r.rockingY = std::pow(4.0 * (b * a * a * a / 12.0) / pi, 0.25);
  r.torsion = std::pow(2.0 * (a * b * (a * a + b * b) / 12.0) / pi, 0.25);
  return r;
}

TEST(FoundationGeometry, RectangleRadiiMatchTheirDefinitions) {
  struct Case {
    double a;
    double b;
  };
  for (const Case c : {Case{4.0, 2.0}, Case{2.0, 4.0}, Case{1.0, 1.0}, Case{10.5, 0.75}}) {
    SCOPED_TRACE(std::to_string(c.a) + " x " + std::to_string(c.b));
    const RectangleRadii got = EquivalentRadii(c.a, c.b);
    const RectangleRadii want = ByDefinition(c.a, c.b);
    EXPECT_NEAR(got.translation, want.translation, 1e-13 * want.translation);
    EXPECT_NEAR(got.rockingX, want.rockingX, 1e-13 * want.rockingX);
    EXPECT_NEAR(got.rockingY, want.rockingY, 1e-13 * want.rockingY);
    EXPECT_NEAR(got.torsion, want.torsion, 1e-13 * want.torsion);
  }
  // A square has equal rocking radii; swapping the sides swaps them.
  const RectangleRadii square = EquivalentRadii(3.0, 3.0);
  EXPECT_EQ(square.rockingX, square.rockingY);
  EXPECT_EQ(EquivalentRadii(4.0, 2.0).rockingX, EquivalentRadii(2.0, 4.0).rockingY);
}

TEST(FoundationGeometry, CircleOnHalfSpaceGivesOneRadius) {
  ModelRun run;
  const std::string& report = run.Deck(kHead + "HALF\nCIRC\n2.0\n" + kMassAndConstants + "STOP\n");
  const FoundationModel& f = run.model->foundation;
  EXPECT_EQ(f.footingRadius, 2.0);
  EXPECT_EQ(f.equivalentRadius, 2.0);
  EXPECT_EQ(f.rockingRadiusX, 2.0);
  EXPECT_EQ(f.rockingRadiusY, 2.0);
  EXPECT_EQ(f.torsionRadius, 2.0);
  EXPECT_TRUE(HasBlock(report, {" CIRCULAR FOUNDATION  -  RADIUS =    2.000 m", " *******************"}));
}

TEST(FoundationGeometry, RectangleRadiiForPileHalfSpaceAndMultilayer) {
  for (const char* type : {"PILE", "HALF", "MULT"}) {
    SCOPED_TRACE(type);
    ModelRun run;
    run.model->foundation.footingRadius = 9.0;
    const std::string& report = run.Deck(kHead + type + "\nRECT\n4.0\n2.0\nSTOP\n");
    const FoundationModel& f = run.model->foundation;
    EXPECT_EQ(f.sideA, 4.0);
    EXPECT_EQ(f.sideB, 2.0);
    EXPECT_NEAR(f.equivalentRadius, 1.5958, 5e-5);
    EXPECT_NEAR(f.rockingRadiusX, 1.3574, 5e-5);
    EXPECT_NEAR(f.rockingRadiusY, 1.9197, 5e-5);
    EXPECT_NEAR(f.torsionRadius, 1.7069, 5e-5);
    const RectangleRadii want = ByDefinition(4.0, 2.0);
    EXPECT_NEAR(f.equivalentRadius, want.translation, 1e-13);
    EXPECT_NEAR(f.rockingRadiusX, want.rockingX, 1e-13);
    EXPECT_NEAR(f.rockingRadiusY, want.rockingY, 1e-13);
    EXPECT_NEAR(f.torsionRadius, want.torsion, 1e-13);
    EXPECT_EQ(f.footingRadius, 9.0);  // only a circle or a stratum footing sets it
    EXPECT_TRUE(HasBlock(report, {" RECTANGULAR FOUNDATION  -     4.000 m   BY    2.000 m",
                                  " **********************"}));
  }
}

TEST(FoundationGeometry, StratumKeepsFiveRadiiAndTheirMean) {
  {
    ModelRun run;
    run.Deck(kHead + "STRA\nRECT\n4.0\n2.0\n" + kMassAndConstants + "0,10\nSTOP\n");
    const FoundationModel& f = run.model->foundation;
    const RectangleRadii r = EquivalentRadii(4.0, 2.0);
    EXPECT_EQ(f.stratumRadii[0], r.translation);
    EXPECT_EQ(f.stratumRadii[1], r.translation);
    EXPECT_EQ(f.stratumRadii[2], r.rockingX);
    EXPECT_EQ(f.stratumRadii[3], r.rockingY);
    EXPECT_EQ(f.stratumRadii[4], r.torsion);
    EXPECT_NEAR(f.footingRadius, (2.0 * 1.5958 + 1.3574 + 1.9197 + 1.7069) / 5.0, 5e-5);
    EXPECT_NEAR(f.footingRadius, (2.0 * r.translation + r.rockingX + r.rockingY + r.torsion) / 5.0, 1e-14);
    EXPECT_EQ(f.equivalentRadius, 0.0);  // the half-space radii are not touched
  }
  {
    ModelRun run;
    const std::string& report = run.Deck(kHead + "STRA\nCIRC\n2.5\n" + kMassAndConstants + "0,10\nSTOP\n");
    const FoundationModel& f = run.model->foundation;
    EXPECT_EQ(f.footingRadius, 2.5);
    for (double r : f.stratumRadii) EXPECT_EQ(r, 2.5);
    EXPECT_TRUE(HasTrimmedLine(report, " CIRCULAR FOUNDATION  -  RADIUS =    2.500 m"));
  }
}

// A missing second side: the item reader's message, the bad-data message,
// and the MASS keyword read again by the section.
TEST(FoundationGeometry, MissingSideIsBadData) {
  ModelRun run;
  run.model->foundation.equivalentRadius = 7.0;
  run.model->foundation.sideB = 3.0;
  const std::string& report = run.Deck(kHead + "HALF\nRECT\n4.0\n" + kMassAndConstants + "STOP\n");
  const int alpha =
      FindLine(report, " *** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"MASS                \",");
  ASSERT_GE(alpha, 0) << report;
  EXPECT_TRUE(HasBlock(report, {"", "  *** BAD DATA IN GEOMETRY DESCRIPTION ***",
                                "         - WILL CONTINUE TO PROCESS DATA",
                                "      - CANNOT EXECUTE  THIS PROBLEM SET"}));
  EXPECT_GT(FindLine(report, "  *** BAD DATA IN GEOMETRY DESCRIPTION ***"), alpha);
  EXPECT_EQ(run.model->run.fatalInputError, 1);
  EXPECT_EQ(run.model->foundation.equivalentRadius, 7.0);
  // The echo shows the sides as they stand.
  EXPECT_TRUE(HasTrimmedLine(report, " RECTANGULAR FOUNDATION  -     4.000 m   BY    3.000 m"));
  EXPECT_TRUE(HasTrimmedLine(report, " MASS CONSTANTS"));
  EXPECT_TRUE(HasTrimmedLine(report, " HALF-SPACE FOUNDATION"));
}

TEST(FoundationGeometry, NoEchoWritesNothingButErrors) {
  ModelRun run;
  const std::string& report = run.Deck("GRAV\n9.81\nNOEC\nFOUNDATION\nHALF\nCIRC\nMASS\n1,1,1,1,0,0,0\nSTOP\n");
  EXPECT_EQ(report.find("CIRCULAR FOUNDATION"), std::string::npos);
  EXPECT_TRUE(HasTrimmedLine(report, "  *** BAD DATA IN GEOMETRY DESCRIPTION ***"));
  EXPECT_EQ(run.model->run.fatalInputError, 1);
}

}  // namespace
}  // namespace trema
