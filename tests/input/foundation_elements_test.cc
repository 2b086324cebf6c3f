// Pile segment sections (ELEM) and battered piles (BATT).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "input/foundation_test_util.h"
#include "input/item_reader.h"
#include "input/pile_elements.h"
#include "model/analysis_model.h"

namespace trema {
namespace {

using testing::FindLine;
using testing::HasBlock;
using testing::HasTrimmedLine;
using testing::ModelRun;
using testing::TempDir;

// SI units, a pile foundation under a circular footing of radius 2.0, and a mass record.
const std::string kPileHead =
    "GRAV\n9.81\nFOUNDATION\nPILE\nCIRC\n2.0\nMASS\n100,200,300,400,0,0,0\n";
// The centre of gravity, followed by the seven pile constants in the order the constants reader
// takes them.
const std::string kConstants = "CONS\n0,0,0.5\n12.0,24.0,500,0.25,0.05,0.6,2.5E7\n";

// A pile deck with `layers` layers and the given piles, up to ELEM.
std::string PileDeck(int layers, const std::string& piles) {
  // LAYE gives the segment count, and FIXE is followed by the pile count and one coordinate record
  // per pile. The deck stops at ELEM, so the caller appends the segment rows.
  return kPileHead + "LAYE\n" + std::to_string(layers) + "\nFIXE\n" + piles + kConstants + "ELEM\n";
}

// Builds n eight-value segment rows numbered from firstNumber. Every row uses a depth of 1.0 and
// the same section values, so each torsion constant is 0.0127.
std::string Rows(int n, int firstNumber = 1) {
  std::string rows;
  for (int k = 0; k < n; ++k) rows += std::to_string(firstNumber + k) + ",1.0,0.3,0.3,0.2827,0.00636,0.00636,0.0127\n";
  return rows;
}

// The rows are numbered 7, 8 and 9 in the deck but echoed as 1 to 3, and they are stored by
// position. The row's leading number does not choose its layer.
TEST(FoundationElements, LayeredRowsAreNumberedInSequence) {
  ModelRun run;
  const std::string& report = run.Deck(
      PileDeck(3, "1\n1,0,0\n") +
      "7,4.0,0.3,0.35,0.2827,6.36E-3,7.5E-3,0.0127\n8,2.5,123.456,0.3,1,2,3,4\n9,1,1,1,1,1,1,1\nSTOP\n");
  const AnalysisModel& m = *run.model;
  EXPECT_EQ(m.run.fatalInputError, 0);
  EXPECT_EQ(m.soil.layerThickness[0], 4.0);
  EXPECT_EQ(m.foundation.pileRadiusY[0], 0.35);
  EXPECT_EQ(m.foundation.pileInertiaY[0], 7.5e-3);
  EXPECT_EQ(m.foundation.pileRadiusX[1], 123.456);
  EXPECT_EQ(m.foundation.pileTorsionConst[1], 4.0);
  EXPECT_EQ(m.soil.layerThickness[2], 1.0);
  EXPECT_TRUE(HasBlock(
      report,
      {" ELEMENT", " *******", "",
       " LAYER  LAYER   PILE    PILE     CROSS    MOMENT OF  MOMENT OF  TORSIONAL",
       "  NO.   DEPTH  RADIUS  RADIUS  SECTIONAL   INERTIA    INERTIA   STIFFNESS",
       "                 (X)     (Y)      AREA       '(X)      (Y)",
       "          m       m      m        m**2       m**4       m**4       m**4",
       "   1    4.000  0.300   0.350    2.827E-01  6.360E-03  7.500E-03  1.27E-02",
       // 123.456 does not fit F6.3.
       "   2    2.500 ******   0.300    1.000E+00  2.000E+00  3.000E+00  4.00E+00",
       "   3    1.000  1.000   1.000    1.000E+00  1.000E+00  1.000E+00  1.00E+00"}));
}

// The fifth row carries only four values, so END- is met where the area should be. The preset area
// shows that the fifth row's area slot is left untouched.
TEST(FoundationElements, MissingAreaInTheFifthLayerStopsTheReading) {
  ModelRun run;
  run.model->foundation.pileArea[4] = 42.0;
  const std::string& report = run.Deck(PileDeck(5, "1\n1,0,0\n") + Rows(4) + "5,2.0,0.4,0.4\nEND-\nSTOP\n");
  const AnalysisModel& m = *run.model;
  const int alpha =
      FindLine(report, " *** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"END-                \",");
  ASSERT_GE(alpha, 0) << report;
  // The message string is pinned verbatim.
  const int error = FindLine(report, " ERROR ENCOUNTERED WHILE READING ELEMENT DATA PR   OGRAM WILL NOT EXECUTE");
  EXPECT_GT(error, alpha);
  EXPECT_EQ(m.run.fatalInputError, 1);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(m.foundation.pileTorsionConst[k], 0.0127);
  EXPECT_EQ(m.foundation.pileArea[4], 42.0);  // never read
  // The echo follows the error, all five rows; END- is then read by the
  // section as the tip condition.
  EXPECT_GT(FindLine(report, " ELEMENT"), error);
  // In the fifth echo row, the area shows the preset 42 and the remaining three columns show zero.
  EXPECT_TRUE(HasTrimmedLine(report, "   5    2.000  0.400   0.400    4.200E+01  0.000E+00  0.000E+00  0.00E+00"));
  EXPECT_EQ(m.foundation.endBearing, 1);
}

// With PARA, ELEM reads a single six-value section, with no layer number or depth, and echoes it
// as labelled lines instead of a table.
TEST(FoundationElements, ParabolicSoilReadsOneSection) {
  ModelRun run;
  const std::string& report = run.Deck(kPileHead + "PARA\nFIXE\n1\n1,0,0\n" + kConstants +
                                       "ELEM\n0.3,0.35,0.2827,0.00636,0.0075,0.0127\nSTOP\n");
  const FoundationModel& f = run.model->foundation;
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(f.pileRadiusX[0], 0.3);
  EXPECT_EQ(f.pileTorsionConst[0], 0.0127);
  EXPECT_TRUE(HasBlock(report, {" ELEMENT", " *******", "", " RADIUS OF PILE (X)  ............     0.30000",
                                " RADIUS OF PILE (Y)  ............     0.35000",
                                " CROSS SECTIONAL AREA  ..........     0.28270",
                                " MOMENT OF INERTIA (X)  .........     0.00636",
                                " MOMENT OF INERTIA (Y)  .........     0.00750",
                                " TORSIONAL STIFFNESS  ...........     0.01270"}));
}

// For both planes and for zero, positive and negative angles, the cosines of the nine direction
// angles (in degrees) form a rotation matrix.
TEST(FoundationElements, BatteredAnglesGiveARotation) {
  for (const bool inXz : {true, false}) {
    for (const double e : {0.0, 10.0, -25.0, 45.0}) {
      SCOPED_TRACE(std::string(inXz ? "XZ " : "YZ ") + std::to_string(e));
      const std::array<double, 9> angles = BatteredPileAngles(inXz, e);
      std::array<double, 9> c{};
      // The angles are in degrees and are converted to radians before taking the cosine.
      for (std::size_t j = 0; j < 9; ++j) c[j] = std::cos(angles[j] * 3.141592653589793 / 180.0);
      // Rows taken three by three are orthonormal.
      for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t s = 0; s < 3; ++s) {
          // The dot product of rows r and s of the cosine matrix.
          const double dot = c[3 * r] * c[3 * s] + c[3 * r + 1] * c[3 * s + 1] + c[3 * r + 2] * c[3 * s + 2];
          EXPECT_NEAR(dot, r == s ? 1.0 : 0.0, 1e-12);
        }
      }
      // The pile axis (third row) leans by e from the vertical.
      EXPECT_NEAR(c[8], std::cos(e * 3.141592653589793 / 180.0), 1e-12);
    }
  }
  const std::array<double, 9> xz = BatteredPileAngles(true, 12.0);
  // Exact equality is expected. For 12 degrees in XZ, 102 = 90 + 12 and 78 = 90 - 12, giving the
  // rows (cos 12, 0, -sin 12), (0, 1, 0) and (sin 12, 0, cos 12). The YZ case mirrors this in the
  // second and third columns.
  EXPECT_EQ(xz, (std::array<double, 9>{12.0, 90.0, 102.0, 90.0, 0.0, 90.0, 78.0, 90.0, 12.0}));
  const std::array<double, 9> yz = BatteredPileAngles(false, 12.0);
  EXPECT_EQ(yz, (std::array<double, 9>{0.0, 90.0, 90.0, 90.0, 12.0, 102.0, 90.0, 78.0, 12.0}));
}

// A single pile at zero degrees drops the option with a message. No BATTERED PILES echo appears
// and the run stays valid.
TEST(FoundationElements, OnePileAtAngleZeroIsNotBattered) {
  ModelRun run;
  const std::string& report = run.Deck(PileDeck(1, "1\n1,0,0\n") + Rows(1) + "BATT\n1,XZ,0\nSTOP\n");
  EXPECT_EQ(run.model->foundation.batteredOn, 0);
  EXPECT_TRUE(HasBlock(report, {" ANGLE BETWEEN PILE AND VERTICAL IS ZERO, THEREFORE THE PILE IS NOT BATTERED.",
                                " BATTERED OPTION WILL BE IGNORED."}));
  EXPECT_EQ(report.find("BATTERED PILES"), std::string::npos);
  EXPECT_EQ(run.model->run.fatalInputError, 0);
}

// Because the second pile leans, the option stays on. The first pile, at zero in YZ, keeps the
// identity angles (0 on the diagonal, 90 elsewhere). The second pile, at 15 degrees in XZ, gets 90
// - 15 = 75 in element 6.
TEST(FoundationElements, VerticalPileInAGroupHasTheIdentity) {
  ModelRun run;
  const std::string& report =
      run.Deck(PileDeck(1, "2\n1,0,0\n2,1,0\n") + Rows(1) + "BATT\n1,YZ,0\n2,XZ,15\nSTOP\n");
  const FoundationModel& f = run.model->foundation;
  EXPECT_EQ(f.batteredOn, 1);
  const std::array<double, 9> identity{0, 90, 90, 90, 0, 90, 90, 90, 0};
  // The first index selects one of the nine direction angles and the second selects the pile.
  for (std::size_t j = 0; j < 9; ++j) EXPECT_EQ(f.pileDirectionAngles[j][0], identity[j]);
  EXPECT_EQ(f.pileDirectionAngles[6][1], 75.0);
  EXPECT_TRUE(HasBlock(report, {" BATTERED PILES", " **************", "", "",
                                " PILE NO.  1 BATTERED IN YZ PLANE",
                                " ANGLE BETWEEN PILE AND VERTICAL =    0.00 deg.",
                                " PILE NO.  2 BATTERED IN XZ PLANE",
                                " ANGLE BETWEEN PILE AND VERTICAL =   15.00 deg."}));
}

// The second pile's plane is refused: the first pile is kept and the option
// is dropped. The pile's three items are read before its plane is judged, so
// its angle is not left behind.
TEST(FoundationElements, UnknownPlaneDropsTheOption) {
  ModelRun run;
  // The preset shows that the refused second pile has none of its angles written.
  run.model->foundation.pileDirectionAngles[0][1] = -1.0;
  const std::string& report =
      run.Deck(PileDeck(1, "2\n1,0,0\n2,1,0\n") + Rows(1) + "BATT\n1,XZ,10\n2,XY,5\nSTOP\n");
  const FoundationModel& f = run.model->foundation;
  EXPECT_EQ(f.batteredOn, 0);
  EXPECT_EQ(f.pileDirectionAngles[0][0], 10.0);
  // The first pile's angles are kept; element 2 is 90 + 10 = 100 for its 10-degree lean in XZ.
  EXPECT_EQ(f.pileDirectionAngles[2][0], 100.0);
  EXPECT_EQ(f.pileDirectionAngles[0][1], -1.0);
  EXPECT_TRUE(HasBlock(report, {" UNRECOGNIZED PLANEXY  FOR BATTERED PILES", " BATTERED OPTION WILL BE IGNORED."}));
  // Neither XY nor the angle 5 turns up later as an unrecognised keyword, and the deck reaches its
  // normal end.
  EXPECT_EQ(report.find("UNRECOGNIZED KEYWORD"), std::string::npos);
  EXPECT_TRUE(HasTrimmedLine(report, testing::kStopEnd));
  EXPECT_EQ(run.model->run.fatalInputError, 0);
}

// With echo off, all three piles are still read, each into its own column. The angles land at
// [0][0] = 5 (XZ), [4][1] = 6 (YZ) and [8][2] = 7 (XZ), and no BATTERED text is printed.
TEST(FoundationElements, BatterWithoutEchoReadsEveryPile) {
  ModelRun run;
  const std::string& report = run.Deck("NOEC\n" + PileDeck(1, "3\n1,0,0\n2,1,0\n3,2,0\n") + Rows(1) +
                                       "BATT\n1,XZ,5\n2,YZ,6\n3,XZ,7\nECHO\nSTOP\n");
  const FoundationModel& f = run.model->foundation;
  EXPECT_EQ(f.batteredOn, 1);
  EXPECT_EQ(f.pileDirectionAngles[0][0], 5.0);
  EXPECT_EQ(f.pileDirectionAngles[4][1], 6.0);
  EXPECT_EQ(f.pileDirectionAngles[8][2], 7.0);
  EXPECT_EQ(report.find("BATTERED"), std::string::npos);
  EXPECT_EQ(report.find("UNRECOGNIZED"), std::string::npos);
  EXPECT_EQ(run.model->run.echoInput, 1);  // ECHO after the piles reached the dispatcher
}

// A model whose input channel reads `items`, one per record, and whose report
// goes to a file of the folder.
struct DirectModel {
  // Feeds a reader directly from a work file, skipping the preprocessing and the dispatcher, so a
  // test can call a section reader on a hand-made model.
  TempDir dir;
  std::unique_ptr<AnalysisModel> model = std::make_unique<AnalysisModel>();
  RunContext context;

  explicit DirectModel(const std::vector<std::string>& items) {
    std::string work;
    // Each item goes on its own line of work.tmp.
    for (const std::string& item : items) work += item + "\n";
    testing::WriteFile(dir.path() / "work.tmp", work);
    context.io.Open(kWorkChannel, (dir.path() / "work.tmp").string());
    context.io.Open(kReportChannel, (dir.path() / "report.out").string());
    // Pointing the model's input channel at the work channel makes the readers take their items
    // from work.tmp.
    model->run.inputChannel = kWorkChannel;
  }
  // Reads one number from wherever the reader stopped and discards the word and status. Tests use
  // it to show the first item a section left unread.
  double NextNumber() {
    double number = 0.0;
    Cell word;
    int status = 0;
    READIT(context, *model, kReadNumber, number, word, status);
    return number;
  }
  std::string Report() {
    // Closing every channel ensures report.out is written out before it is read.
    context.io.CloseAll();
    return testing::ReadFile(dir.path() / "report.out");
  }
};

// Counts that never passed the section's capacity test (a value left from
// elsewhere) still read no more segments or piles than the arrays hold.
TEST(FoundationElements, SegmentAndPileLoopsStayWithinTheArrays) {
  {
    std::vector<std::string> items;
    // Builds 31 layers of eight values each, every value equal to its layer number. For example,
    // layer 30 is eight copies of "30.".
    for (int k = 1; k <= 31; ++k) {
      for (int v = 0; v < 8; ++v) items.push_back(std::to_string(k) + ".");
    }
    DirectModel direct(items);
    // The layer count is set directly, so it never went through the section's capacity check.
    direct.model->soil.layerCount = 1e9;
    ReadPileElements(direct.context, *direct.model);
    EXPECT_EQ(direct.model->run.fatalInputError, 0);
    // Thirty layers are read; the 30th layer's torsion constant is 30 and no error is raised.
    EXPECT_EQ(direct.model->foundation.pileTorsionConst[29], 30.0);
    EXPECT_EQ(direct.NextNumber(), 31.0);  // the 31st layer is left unread
    const std::string report = direct.Report();
    EXPECT_TRUE(HasTrimmedLine(report, "  30   30.000 30.000  30.000    3.000E+01  3.000E+01  3.000E+01  3.00E+01"));
    // No 31st row appears in the echo.
    EXPECT_EQ(report.find("  31 "), std::string::npos);
  }
  {
    std::vector<std::string> items;
    // Builds 501 piles, each given as its number, the XZ plane and an angle of 1 degree.
    for (int k = 1; k <= 501; ++k) {
      items.push_back(std::to_string(k) + ".");
      items.push_back("XZ");
      items.push_back("1.");
    }
    DirectModel direct(items);
    // The pile count is set directly. The option is preset on and echo is off, so only the reading
    // loop is exercised.
    direct.model->foundation.pileCount = 1e6;
    direct.model->foundation.batteredOn = 1;
    direct.model->run.echoInput = 0;
    ReadBatteredPiles(direct.context, *direct.model);
    EXPECT_EQ(direct.model->foundation.batteredOn, 1);
    // The 500th pile (index 499) still gets its first angle, which equals the 1-degree lean in XZ.
    EXPECT_EQ(direct.model->foundation.pileDirectionAngles[0][499], 1.0);
    EXPECT_EQ(direct.NextNumber(), 501.0);  // the 501st pile is left unread
  }
}

}  // namespace
}  // namespace trema
