// The pile step of the analysis: preparation, refusal of piles that cannot be
// analysed, the head matrix by head condition, and the foundation impedance of
// a pile group and of a multilayer footing.
#include "analysis/pile_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>

#include "impedance/rigid_transform.h"
#include "impedance/single_pile.h"
#include "support/model_builders.h"
#include "support/test_support.h"

namespace trema {
namespace {

using testing::Count;
using testing::ReadFile;
using testing::TempDir;

constexpr std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

// A pile of three segments (oval section: x and y radii and inertias differ)
// in three soil layers, with the report open in a temporary folder.
class PileStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reportPath_ = dir_.path() / "report.out";
    model_ = std::make_unique<AnalysisModel>();
    AnalysisModel& m = *model_;
    ASSERT_TRUE(context_.io.Open(m.run.reportChannel, reportPath_.string()));
    m.units.gravity = 9.81;
    FoundationModel& f = m.foundation;
    f.foundationType = 1;
    f.pileCount = 1.0;
    f.headFixed = 1.0;
    f.cgHeight = 1.5;
    testing::SetConcretePile(f);
    SoilProfile& s = m.soil;
    s.soilMediaKind = 1;
    s.layerCount = 3.0;
    for (int i = 0; i < 3; ++i) {
      const std::size_t k = Idx(i);
      testing::SetPileLayerSoil(s, k, 4.0, 100.0 + 50.0 * i);
      s.weakModulusRatio[k] = 0.5;
      s.weakDamping[k] = 0.1;
      s.weakThickness[k] = 0.5;  // ratio to the mean radius
      f.pileRadiusX[k] = 0.3;
      f.pileRadiusY[k] = 0.4;
      f.pileArea[k] = 0.38;
      f.pileInertiaX[k] = 0.0095;
      f.pileInertiaY[k] = 0.017;
      f.pileTorsionConst[k] = 0.024;
    }
    testing::SetStifferBase(s);
  }

  std::string Report() { return ReadFile(reportPath_); }

  // The three single-pile calls the step makes, for comparison.
  SinglePileResult Call(const LayerArray<double>& radius, const LayerArray<double>& inertia, double omega,
                        int mode = 1, int adjacent = 0) const {
    const AnalysisModel& m = *model_;
    return SinglePileImpedance(mode, adjacent, NearestInt(m.soil.layerCount), m.foundation, m.units.gravity,
                               m.soil, radius, inertia, omega);
  }

  TempDir dir_;
  std::filesystem::path reportPath_;
  std::unique_ptr<AnalysisModel> model_;
  RunContext context_;
};

Complex Term(const HeadImpedance& h, double omega) { return single(Complex(h.stiffness, omega * h.damping)); }

TEST_F(PileStepTest, PreparationFillsTheWorkingData) {
  AnalysisModel& m = *model_;
  m.foundation.endBearing = 1;
  m.foundation.headFixed = 0.0;
  m.soil.adjacentLayerCount = 2.0;  // left over: a pile group has no footing layers
  ASSERT_TRUE(PreparePileAnalysis(context_, m));
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(m.tables.pileRadiusMean[Idx(i)], 0.35);
    EXPECT_DOUBLE_EQ(m.soil.weakThickness[Idx(i)], 0.5 * 0.35);
  }
  EXPECT_EQ(m.soil.weakThickness[3], 0.0);
  EXPECT_EQ(m.tables.pileCountInt, 1);
  EXPECT_EQ(m.tables.headFixedInt, 0);
  EXPECT_EQ(m.soil.adjacentLayerCount, 0.0);
  EXPECT_GT(m.soil.cutoffHorizontal, 0.0);  // end-bearing on a stiffer base
  EXPECT_GT(m.soil.cutoffVertical, m.soil.cutoffHorizontal);
  EXPECT_EQ(Count(Report(), "***"), 0);
}

TEST_F(PileStepTest, MultilayerFootingCountsAsOnePile) {
  AnalysisModel& m = *model_;
  m.foundation.foundationType = 4;
  m.foundation.pileCount = 7.0;  // whatever was left
  m.soil.adjacentLayerCount = 1.0;
  ASSERT_TRUE(PreparePileAnalysis(context_, m));
  EXPECT_EQ(m.foundation.pileCount, 1.0);
  EXPECT_EQ(m.tables.pileCountInt, 1);
  EXPECT_EQ(m.soil.adjacentLayerCount, 1.0);

  // The head matrix comes from the soil-column mode and is moved to the
  // centre of gravity as a rigid body.
  const double omega = 15.0;
  const SinglePileResult mean = Call(m.tables.pileRadiusMean, m.foundation.pileInertiaX, omega, -1, 1);
  const ImpedanceMatrix head = PileHeadMatrix(m, omega);
  EXPECT_EQ(head(kZ, kZ), Term(mean.vertical, omega));
  EXPECT_NE(head(kZ, kZ), Term(Call(m.tables.pileRadiusMean, m.foundation.pileInertiaX, omega).vertical, omega));
  ImpedanceMatrix k;
  ASSERT_TRUE(PileFoundationImpedance(context_, m, omega, k));
  const ImpedanceMatrix expected = RigidTransform(head, ReferenceTransform(m.foundation, 0.0));
  for (std::size_t e = 0; e < 36; ++e) EXPECT_EQ(k.data[e], expected.data[e]) << e;
}

// A single pile with a pinned head: only the two horizontal, the vertical and
// the torsional terms; no rocking and no coupling.
TEST_F(PileStepTest, SinglePinnedPileHasOnlyTranslationAndTorsionTerms) {
  AnalysisModel& m = *model_;
  m.foundation.headFixed = 0.0;
  ASSERT_TRUE(PreparePileAnalysis(context_, m));
  const double omega = 20.0;
  const ImpedanceMatrix head = PileHeadMatrix(m, omega);
  const SinglePileResult mean = Call(m.tables.pileRadiusMean, m.foundation.pileInertiaX, omega);
  const SinglePileResult alongX = Call(m.foundation.pileRadiusX, m.foundation.pileInertiaX, omega);
  const SinglePileResult alongY = Call(m.foundation.pileRadiusY, m.foundation.pileInertiaY, omega);
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      SCOPED_TRACE(::testing::Message() << "(" << i << "," << j << ")");
      Complex expected(0.0, 0.0);
      if (i == j && i == kX) expected = Term(alongX.pinnedHorizontal, omega);
      if (i == j && i == kY) expected = Term(alongY.pinnedHorizontal, omega);
      if (i == j && i == kZ) expected = Term(mean.vertical, omega);
      if (i == j && i == kRz) expected = Term(mean.torsional, omega);
      EXPECT_EQ(head(i, j), expected);
    }
  }
  EXPECT_NE(head(kX, kX), head(kY, kY));
  // The elements are single-narrowed.
  EXPECT_EQ(head(kZ, kZ), single(head(kZ, kZ)));
}

TEST_F(PileStepTest, FixedHeadHasRockingAndCouplingTerms) {
  AnalysisModel& m = *model_;
  ASSERT_TRUE(PreparePileAnalysis(context_, m));
  const double omega = 20.0;
  const ImpedanceMatrix head = PileHeadMatrix(m, omega);
  const SinglePileResult alongX = Call(m.foundation.pileRadiusX, m.foundation.pileInertiaX, omega);
  const SinglePileResult alongY = Call(m.foundation.pileRadiusY, m.foundation.pileInertiaY, omega);
  EXPECT_EQ(head(kX, kX), Term(alongX.horizontal, omega));
  EXPECT_EQ(head(kRy, kRy), Term(alongX.rocking, omega));
  EXPECT_EQ(head(kX, kRy), Term(alongX.coupling, omega));
  EXPECT_EQ(head(kRy, kX), Term(alongX.coupling, omega));
  EXPECT_EQ(head(kY, kY), Term(alongY.horizontal, omega));
  EXPECT_EQ(head(kRx, kRx), Term(alongY.rocking, omega));
  EXPECT_EQ(head(kY, kRx), -Term(alongY.coupling, omega));
  EXPECT_EQ(head(kRx, kY), -Term(alongY.coupling, omega));
  EXPECT_EQ(head(kX, kY), Complex(0.0, 0.0));
  EXPECT_EQ(head(kX, kRx), Complex(0.0, 0.0));
  EXPECT_EQ(head(kZ, kRz), Complex(0.0, 0.0));
}

// A group counts as pinned only without interaction; with interaction the head
// matrix is the fixed-head one and the group step applies the pinning.
TEST_F(PileStepTest, HeadConditionOfAGroup) {
  struct Case {
    const char* name;
    double piles;
    double headFixed;
    int interaction;
    bool pinnedMatrix;
  };
  const Case cases[] = {
      {"single pinned", 1.0, 0.0, 0, true},          {"single pinned with interaction", 1.0, 0.0, 1, true},
      {"single fixed", 1.0, 1.0, 0, false},          {"group pinned", 2.0, 0.0, 0, true},
      {"group pinned with interaction", 2.0, 0.0, 1, false}, {"group fixed", 2.0, 1.0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    AnalysisModel& m = *model_;
    m.foundation.pileCount = c.piles;
    m.foundation.pileX[1] = 1.5;
    m.foundation.headFixed = c.headFixed;
    m.foundation.interactionOn = c.interaction;
    m.foundation.interactionCount = 1;
    ASSERT_TRUE(PreparePileAnalysis(context_, m));
    const ImpedanceMatrix head = PileHeadMatrix(m, 12.0);
    EXPECT_EQ(head(kRx, kRx) == Complex(0.0, 0.0), c.pinnedMatrix);
    EXPECT_EQ(head(kX, kRy) == Complex(0.0, 0.0), c.pinnedMatrix);
    ImpedanceMatrix k;
    EXPECT_TRUE(PileFoundationImpedance(context_, m, 12.0, k));
  }
}

// Piles that the equations cannot take are refused before any frequency, with
// every reason in the report and the model left as it was.
TEST_F(PileStepTest, RefusesPilesThatCannotBeAnalysed) {
  struct Case {
    const char* name;
    void (*change)(AnalysisModel&);
    const char* message;
  };
  const Case cases[] = {
      {"zero thickness", [](AnalysisModel& m) { m.soil.layerThickness[1] = 0.0; },
       " *** LAYER   2 HAS NO POSITIVE THICKNESS ( 0.000E+00) ***"},
      {"negative thickness", [](AnalysisModel& m) { m.soil.layerThickness[2] = -1.0; },
       " *** LAYER   3 HAS NO POSITIVE THICKNESS (-1.000E+00) ***"},
      {"no soil below the tip", [](AnalysisModel& m) { m.soil.belowVs = 0.0; },
       " ***INADMISSABLE VALUE FOR SHEAR WAVE VELOCITY BELOW PILE TIP ( 0.00E+00) ***"},
      {"zero area", [](AnalysisModel& m) { m.foundation.pileArea[1] = 0.0; },
       " *** SEGMENT   2 HAS ZERO AXIAL STIFFNESS (E*A) ***"},
      {"zero inertia about y", [](AnalysisModel& m) { m.foundation.pileInertiaY[0] = 0.0; },
       " *** SEGMENT   1 HAS ZERO BENDING STIFFNESS (E*I) ABOUT Y ***"},
      {"zero inertia about x", [](AnalysisModel& m) { m.foundation.pileInertiaX[2] = 0.0; },
       " *** SEGMENT   3 HAS ZERO BENDING STIFFNESS (E*I) ABOUT X ***"},
      {"zero torsion constant", [](AnalysisModel& m) { m.foundation.pileTorsionConst[0] = 0.0; },
       " *** SEGMENT   1 HAS ZERO TORSIONAL STIFFNESS (G*J) ***"},
      {"zero modulus", [](AnalysisModel& m) { m.foundation.youngsModulus = 0.0; },
       " *** SEGMENT   3 HAS ZERO AXIAL STIFFNESS (E*A) ***"},
      {"no layers", [](AnalysisModel& m) { m.soil.layerCount = 0.0; },
       " *** NUMBER OF LAYERS (     0) IS NOT BETWEEN 1 AND 30 ***"},
      {"too many layers", [](AnalysisModel& m) { m.soil.layerCount = 45.0; },
       " *** NUMBER OF LAYERS (    45) IS NOT BETWEEN 1 AND 30 ***"},
      {"no piles", [](AnalysisModel& m) { m.foundation.pileCount = 0.0; },
       " *** NUMBER OF PILES (     0) IS NOT BETWEEN 1 AND 500 ***"},
      {"soil column without stiffness",
       [](AnalysisModel& m) {
         m.foundation.foundationType = 4;
         m.soil.adjacentLayerCount = 1.0;
         m.soil.layerVs[2] = 0.0;
       },
       " *** SEGMENT   3 HAS ZERO AXIAL STIFFNESS (E*A) ***"},
      {"multilayer without soil below",
       [](AnalysisModel& m) {
         m.foundation.foundationType = 4;
         m.soil.belowVs = -5.0;
       },
       " ***INADMISSABLE VALUE FOR SHEAR WAVE VELOCITY BELOW MULTILAYER SYSTEM (-5.00E+00) ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    AnalysisModel& m = *model_;
    c.change(m);
    m.tables.pileCountInt = -7;  // untouched on refusal
    EXPECT_FALSE(PreparePileAnalysis(context_, m));
    const std::string report = Report();
    EXPECT_TRUE(testing::HasLine(report, c.message)) << report;
    EXPECT_TRUE(testing::HasLine(report, " ***PROGRAM WILL NOT EXECUTE***")) << report;
    EXPECT_EQ(Count(report, "PROGRAM WILL NOT EXECUTE"), 1);
    EXPECT_EQ(m.tables.pileCountInt, -7);
    EXPECT_EQ(m.soil.weakThickness[0], 0.5);
  }
}

// A soil column with stiffness and a pile layer without soil are fine.
TEST_F(PileStepTest, SoilWithoutStiffnessAlongThePileIsAdmissible) {
  AnalysisModel& m = *model_;
  m.soil.layerVs[0] = 0.0;
  EXPECT_TRUE(PreparePileAnalysis(context_, m));
  ImpedanceMatrix k;
  EXPECT_TRUE(PileFoundationImpedance(context_, m, 8.0, k));
  EXPECT_GT(k(kZ, kZ).real(), 0.0);
}

// A massless pile in a gap without soil has no axial wave at all: its
// equations are singular, and the step says so instead of returning NaN.
TEST_F(PileStepTest, NonFiniteHeadImpedanceStopsWithAMessage) {
  AnalysisModel& m = *model_;
  m.foundation.unitWeight = 0.0;
  for (int i = 0; i < 3; ++i) m.soil.layerVs[Idx(i)] = 0.0;
  m.foundation.staticLoad = 0.0;
  ASSERT_TRUE(PreparePileAnalysis(context_, m));
  ImpedanceMatrix k;
  EXPECT_FALSE(PileFoundationImpedance(context_, m, 10.0, k));
  const std::string report = Report();
  EXPECT_TRUE(testing::HasLine(report, " *** PILE HEAD IMPEDANCE IS NOT FINITE AT  1.00000E+01 RAD./SEC. ***"))
      << report;
  EXPECT_TRUE(testing::HasLine(report, " ***PROGRAM WILL NOT EXECUTE***"));
}

// The same zero-thickness layer in a whole deck: the input refuses the
// element with its value and no stiffness table is printed.
TEST(PileStepDeckTest, ZeroThicknessLayerIsReportedNotComputed) {
  const std::string deck =
      "GRAV\n9.81\nFOUNDATION\nPILE\nCIRC\n2.0\nMASS\n120.0,250.0,260.0,300.0,0.0,0.0,0.0\nLAYE\n2\nFIXE\n1\n"
      "1,0.0,0.0\nCONS\n0.0,0.0,0.5\n12.0,24.0,500.0,0.25,0.05,0.6,2.5E7\nELEM\n"
      "1,4.0,0.3,0.3,0.2827,0.00636,0.00636,0.0127\n2,0.0,0.3,0.3,0.2827,0.00636,0.00636,0.0127\n"
      "SOIL\nCONS\n1,100.0,18.0,0.35,0.05\n2,150.0,18.0,0.35,0.05\nBELO\n400.0,20.0,0.3,0.05\n"
      "LOAD\nHARM\nCONS\nNONQ\n10.0,5.0,5.0\n1.0,0.0,0.0,0.0,0.0,0.0\n0.0,0.0,0.0,0.0\nMATR\nRUN\n";
  const testing::RunFiles files = testing::RunDeck(deck);
  EXPECT_TRUE(testing::HasLine(files.report,
                               " *** INPUT ERROR ***    THICKNESS OF ELEMENT 2 MUST BE GREATER THAN ZERO -  0.00000E+00"))
      << files.report;
  EXPECT_TRUE(testing::HasLine(files.report, "*** FATAL ERROR IN INPUT DATA ***"));
  EXPECT_EQ(Count(files.report, "STIFFNESS CONSTANTS (K)"), 0);
  EXPECT_EQ(Count(files.report, "NaN"), 0);
}

}  // namespace
}  // namespace trema
