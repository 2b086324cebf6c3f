// Foundation constants: centre of gravity, stratum embedment and depth, and
// the material constants of piles and multilayer bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/foundation_test_util.h"
#include "model/analysis_model.h"

namespace trema {
namespace {

using testing::FindLine;
using testing::HasBlock;
using testing::HasTrimmedLine;
using testing::ModelRun;

// A MASS record of seven values, placed after the geometry in each deck.
const std::string kMass = "MASS\n1,1,1,1,0,0,0\n";

// E/R above 1.5, or else E/H above 0.75, is outside the stratum formulas.
TEST(FoundationConstants, StratumEmbedmentLimits) {
  // The E/R test is applied before the E/H test, and both limits accept equality. For example,
  // 3.0/2.0 = 1.5 and 1.5/2.0 = 0.75 are both accepted.
  struct Case {
    const char* radius;
    const char* embedmentAndDepth;
    bool refused;
  };
  // The fourth case passes the E/R test at 1.0 but fails on E/H, since 2.0/2.5 = 0.8.
  const std::vector<Case> cases = {
      {"2.0", "0,10", false},    // no embedment
      {"2.0", "3.0,10", false},  // E/R = 1.5 exactly
      {"2.0", "3.2,10", true},   // E/R = 1.6
      {"2.0", "2.0,2.5", true},  // E/R = 1.0, E/H = 0.8
      {"2.0", "1.5,2.0", false}, // E/H = 0.75 exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("R ") + c.radius + ", E,H " + c.embedmentAndDepth);
    ModelRun run;
    const std::string& report = run.Deck(std::string("GRAV\n9.81\nFOUNDATION\nSTRA\nCIRC\n") + c.radius + "\n" +
                                         kMass + "CONS\n0,0,0\n" + c.embedmentAndDepth + "\nSTOP\n");
    // Both lines must stand together for the refusal to count as present.
    const bool message = HasBlock(report, {" THE STRATUM OPTION IS NOT GOOD FOR THIS CASE",
                                           " CHECK YOUR E/R,E/H,R/H VALUES"});
    EXPECT_EQ(message, c.refused);
    // A refusal also marks the input as fatally wrong; an accepted case leaves the flag at 0.
    EXPECT_EQ(run.model->run.fatalInputError, c.refused ? 1 : 0);
    // The values are stored and echoed in either case.
    EXPECT_TRUE(HasTrimmedLine(report, " STRATUM PROPERTIES"));
  }
}

// GRAV 32.2 selects English units, so the echo labels lengths in ft, weight in lb and the modulus
// in psf. All ten values are stored exactly as read.
TEST(FoundationConstants, PileConstantsEchoWithUnitLabels) {
  ModelRun run;
  const std::string& report = run.Deck(
      "GRAV\n32.2\nFOUNDATION\nPILE\nCIRC\n2.0\n" + kMass +
      "LAYE\n1\nFIXE\n1\n1,0,0\nCONS\n0.5,-0.25,1.0\n40.0,150.0,12000,0.25,0.05,0.6,4.32E8\nELEM\n"
      "1,40,0.5,0.5,0.785,0.049,0.049,0.098\nSTOP\n");
  const FoundationModel& f = run.model->foundation;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(f.cgX, 0.5);
  EXPECT_EQ(f.cgY, -0.25);
  EXPECT_EQ(f.cgHeight, 1.0);
  EXPECT_EQ(f.pileLength, 40.0);
  EXPECT_EQ(f.unitWeight, 150.0);
  EXPECT_EQ(f.staticLoad, 12000.0);
  EXPECT_EQ(f.poissonRatio, 0.25);
  EXPECT_EQ(f.materialDamping, 0.05);
  EXPECT_EQ(f.rigidityCoefficient, 0.6);
  EXPECT_EQ(f.youngsModulus, 4.32e8);
  EXPECT_TRUE(HasBlock(report, {" PILE PROPERTIES", " ***************", "",
                                " X-LOCATION CENTRE OF GRAV.  ....     0.50000 ft",
                                " Y-LOCATION CENTRE OF GRAV.  ....    -0.25000 ft",
                                " HEIGHT OF CENTRE OF GRAV.  .....     1.00000 ft",
                                " TOTAL LENGTH  ..................    40.00000 ft",
                                " UNIT WEIGHT  ...................   150.00000 lb/ft**3",
                                " STATIC LOAD ON BODY  ........... 1.20000E+04 lb",
                                " POISSONS RATIO  ...............      0.25000",
                                " MATERIAL DAMPING  ..............     0.05000",
                                " COEFF. OF RIGIDITY  ............     0.60000",
                                " YOUNGS MODULUS  ...............  4.32000E+08 psf"}));
}

// Six constants and then a keyword: the item reader's message, the constants
// error, and the echo with the previous Young's modulus; ELEM is then read by
// the section.
TEST(FoundationConstants, MissingSeventhConstant) {
  // The preset modulus shows that a missing seventh constant leaves the previous value in place,
  // both in the model and in the echo.
  ModelRun run;
  run.model->foundation.youngsModulus = 1.25e6;
  const std::string& report = run.Deck(
      "GRAV\n9.81\nFOUNDATION\nPILE\nCIRC\n2.0\n" + kMass +
      "LAYE\n1\nFIXE\n1\n1,0,0\nCONS\n0,0,0\n12,24,500,0.3,0.05,0.6\n"
      "ELEM\n1,12,0.3,0.3,0.28,0.006,0.006,0.012\nSTOP\n");
  // The item reader quotes the offending word padded to 20 columns inside the quotation marks.
  const int alpha =
      FindLine(report, " *** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"ELEM                \",");
  ASSERT_GE(alpha, 0) << report;
  const int error = FindLine(report, " ERROR ENCOUNTERED WHILE READING FOUNDATION CONSTANTS");
  // The order is pinned: the item reader's message comes first, then the constants error, with
  // PROGRAM WILL NOT EXECUTE on the very next line.
  EXPECT_GT(error, alpha);
  EXPECT_EQ(FindLine(report, " PROGRAM WILL NOT EXECUTE", error + 1), error + 1);
  EXPECT_EQ(run.model->run.fatalInputError, 1);
  // The six constants that were present are stored; only the modulus is left unread.
  EXPECT_EQ(run.model->foundation.rigidityCoefficient, 0.6);
  EXPECT_EQ(run.model->foundation.youngsModulus, 1.25e6);
  // GRAV 9.81 selects SI units, so the modulus carries the kPa label here.
  EXPECT_TRUE(HasTrimmedLine(report, " YOUNGS MODULUS  ...............  1.25000E+06 kPa"));
  EXPECT_EQ(run.model->soil.layerThickness[0], 12.0);  // ELEM was read by the section
}

// Only two of the three centre-of-gravity values are given, so the reading fails. The preset
// height of 2.0 remains in the model and appears in the echo.
TEST(FoundationConstants, MissingCentreOfGravity) {
  ModelRun run;
  run.model->foundation.cgHeight = 2.0;
  const std::string& report =
      run.Deck("GRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\n" + kMass + "CONS\n0.5,0.5\nSTOP\n");
  EXPECT_TRUE(HasBlock(report, {" ERROR ENCOUNTERED WHILE READING CENTRE OF GRAVITY VARIABLES",
                                " PROGRAM WILL NOT EXECUTE"}));
  EXPECT_EQ(run.model->run.fatalInputError, 1);
  EXPECT_TRUE(HasTrimmedLine(report, " HEIGHT OF CENTRE OF GRAV  ......     2.00000 m"));
}

// A half-space echo shows only the three centre-of-gravity lines, with no depth or pile-length
// lines.
TEST(FoundationConstants, HalfSpacePrintsOnlyTheCentreOfGravity) {
  ModelRun run;
  const std::string& report =
      run.Deck("GRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\n" + kMass + "CONS\n1,2,3\nSTOP\n");
  EXPECT_TRUE(HasBlock(report, {" HALF-SPACE FOUNDATION", " *********************", "",
                                " X-LOCATION CENTRE OF GRAV  .....     1.00000 m",
                                " Y-LOCATION CENTRE OF GRAV  .....     2.00000 m",
                                " HEIGHT OF CENTRE OF GRAV  ......     3.00000 m"}));
  EXPECT_EQ(report.find("DEPTH OF"), std::string::npos);
  EXPECT_EQ(report.find("TOTAL LENGTH"), std::string::npos);
}

}  // namespace
}  // namespace trema
