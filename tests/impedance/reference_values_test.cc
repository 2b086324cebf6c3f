// Reference values of the closed-form impedance functions, the interaction
// factors and the head impedances of a pile, computed independently of this
// code by tests/reference/generate_reference_values.py (Python with numpy:
// the formulas written out term by term, with the single-precision constants
// and narrowings applied where the method prescribes them; the pile by static
// condensation of the fully assembled dense system). The tables between the
// "generated" markers are written by that script (--write) and checked against
// it by the CTest reference_values_match_generator (--check). A wrong sign,
// coefficient, interpolation variable or a constant taken at the wrong
// precision moves the results far beyond the tolerances used here.
#include <array>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "impedance/footing_impedance.h"
#include "impedance/interaction_factors.h"
#include "impedance/pile_group_factors.h"
#include "impedance/single_pile.h"
#include "support/closeness.h"

namespace trema {
namespace {

constexpr double kHalfPiSingle = 1.5707963705062866;

// Real values relative to themselves, complex values relative to their modulus.
using testing::IsClose;

// The disc functions are single-narrowed: one unit in the last place of a
// float at most.
TEST(ReferenceValuesTest, DiscImpedance) {
  struct Case {
    double a0, nu, d, r0, r1, r2, r3;
    std::array<Complex, 5> expected;  // H, V, Rx, Ry, T
  };
  const Case cases[] = {
      // begin generated: disc (tests/reference/generate_reference_values.py)
      // Low Poisson's ratio set, four different radii.
      {0.5, 0.3, 0.05, 1.0, 1.2, 1.4, 1.6,
       {{{4.667658805847168, 1.765183448791504},
         {5.386783123016357, 2.53763484954834},
         {3.455386161804199, 0.3582925498485565},
         {3.3579142093658447, 0.4396577775478363},
         {4.811136722564697, 0.5495170950889587}}}},
      // High Poisson's ratio set.
      {0.8, 0.45, 0.03, 2.0, 2.5, 1.5, 2.2,
       {{{5.124133110046387, 2.6325368881225586},
         {6.407280921936035, 5.1641926765441895},
         {3.9625723361968994, 0.7420979142189026},
         {4.439779758453369, 0.31771382689476013},
         {4.729078769683838, 0.5219047665596008}}}},
      // end generated: disc
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nu);
    const DiscFunctions f = DiscImpedance(c.a0, c.nu, c.d, c.r0, c.r1, c.r2, c.r3);
    const std::array<Complex, 5> actual{f.horizontal, f.vertical, f.rockingX, f.rockingY, f.torsion};
    for (std::size_t k = 0; k < 5; ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(IsClose(actual[k].real(), c.expected[k].real(), 1.2e-7));
      EXPECT_TRUE(IsClose(actual[k].imag(), c.expected[k].imag(), 1.2e-7));
    }
  }
}

TEST(ReferenceValuesTest, StratumFootingImpedance) {
  struct Case {
    double omega, e, h, nu, d, gamma, vs, g;
    std::array<double, 5> radii;
    // horizontal, vertical, y with rotation about x, x with rotation about y,
    // rocking about x and y, torsion. The two couplings are the independent
    // values with their sign reversed (the side resistance of the embedment
    // acts above the base: -Khx at y with rotation about x, +Khy at x with
    // rotation about y); their magnitudes are unchanged.
    std::array<Complex, 7> expected;
  };
  const Case cases[] = {
      // begin generated: stratum (tests/reference/generate_reference_values.py)
      // Above both stratum frequencies.
      {30.0, 1.0, 10.0, 0.35, 0.05, 18.0, 150.0, 9.81, {2.0, 2.1, 2.2, 2.3, 2.4},
       {{{652623.8527779186, 191559.63981917145},
         {894119.7008228169, 50406.37910413976},
         {-217976.37168052656, -63980.921123979344},
         {216018.50016595464, 63406.2422173669},
         {3482005.9990324033, 194081.3346216668},
         {3885451.001433772, 217685.18384579307},
         {6014785.056202505, 396626.71554005856}}}},
      // Below both.
      {3.0, 1.0, 10.0, 0.35, 0.05, 18.0, 150.0, 9.81, {2.0, 2.1, 2.2, 2.3, 2.4},
       {{{660547.6825821244, 33083.046096539416},
         {894402.1705446849, 44756.98475096349},
         {-220622.93089405037, -11049.737642239092},
         {218641.28789059716, 10950.488506167863},
         {3785467.271819889, 189402.62270881765},
         {4241029.828951588, 212202.94973657595},
         {6389005.382640536, 319600.31944109127}}}},
      // Nearly incompressible soil at a high frequency: no floor on the
      // rocking stiffness factor, torsion beyond at = 3.
      {60.0, 0.5, 6.0, 0.46, 0.04, 19.0, 120.0, 9.81, {3.0, 3.1, 3.2, 2.8, 3.5},
       {{{642564.5705877717, 626567.1360477635},
         {1227688.4487359875, 66464.13624156312},
         {-66826.7186349139, -65162.985360750194},
         {74537.49330961792, 72681.79082526495},
         {4638732.094796171, 262326.5366604589},
         {3367974.2113879942, 180780.32440893658},
         {6647590.781156167, 3068387.1131798374}}}},
      // end generated: stratum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.omega);
    const StratumImpedances s = StratumFootingImpedance(c.omega, c.e, c.h, c.nu, c.d, c.gamma, c.vs, c.g, c.radii);
    const std::array<Complex, 7> actual{s.horizontal, s.vertical, s.couplingYRx, s.couplingXRy,
                                        s.rockingX,   s.rockingY, s.torsion};
    for (std::size_t k = 0; k < 7; ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(IsClose(actual[k].real(), c.expected[k].real(), 1e-13));
      EXPECT_TRUE(IsClose(actual[k].imag(), c.expected[k].imag(), 1e-13));
    }
  }
}

// Static factors along (0.5, 0.3, 0.2) and across (0.35, 0.15, 0.1) the
// joining line, loading at 0.3 rad to it; every branch of the phase terms and
// both spacing segments.
TEST(ReferenceValuesTest, DynamicInteractionFactors) {
  struct Case {
    double a, s;
    std::array<Complex, 3> lateral;
    Complex vertical;  // from a static factor of 0.4
  };
  const Case cases[] = {
      // begin generated: dynamic_factors (tests/reference/generate_reference_values.py)
      {0.2, 4.0,
       {{{0.46820705754908937, -0.19945842663570437},
         {0.3567145261658141, -0.05791789968533448},
         {0.23649099455412415, -0.03265815488430348}}},
       {0.22142808934355304, -0.2800298875474702}},
      {0.7, 4.0,
       {{{-0.021450364427380634, -0.5062622884080998},
         {0.06644751362258097, -0.4806864050136866},
         {0.057539563464755444, -0.3126698318737896}}},
       {-0.2773506210933473, -0.11525958474649968}},
      {1.3, 4.0,
       {{{-0.3499921953767189, -0.05271024441222302},
         {-0.37803064397458, -0.07055687825731946},
         {-0.23531876069412613, -0.07218470033434164}}},
       {0.09306538354091043, 0.25868644863541174}},
      {0.2, 7.0,
       {{{0.34643607189301256, -0.3235364561381612},
         {0.3705883047630738, -0.1460729404756375},
         {0.2531686496376563, -0.06924779086550924}}},
       {0.0011052909430476776, -0.3546738797029485}},
      {0.7, 7.0,
       {{{-0.38650691077205834, -0.11573705090894922},
         {-0.4711115408973682, -0.3000385274468628},
         {-0.2578918375908313, -0.2559697790852215}}},
       {0.0676676080690336, 0.27424329365471384}},
      {1.3, 7.0,
       {{{0.02260015516380738, 0.19571633186169518},
         {0.08567484013552587, 0.2915654596242154},
         {-0.0008713279545321181, 0.2522810804830812}}},
       {-0.21943176415545185, -0.0803172872643685}},
      {0.2, 12.0,
       {{{0.10990945419054755, -0.4052213277457479},
         {0.3208526901262965, -0.2906825099182295},
         {0.2504183422547126, -0.12454375588973597}}},
       {-0.3168265219410818, -0.1596289833183615}},
      {0.7, 12.0,
       {{{-0.020137433075447894, 0.28272333643245484},
         {-0.27062942596128814, 0.5571573299399737},
         {-0.3496769865806961, 0.2141242590884206}}},
       {-0.18820344860215715, -0.18344793489792782}},
      {1.3, 12.0,
       {{{-0.06792430937428726, -0.10568824923778113},
         {-0.23763060281094886, -0.22316767824605319},
         {-0.11720449596433984, -0.31488989546776924}}},
       {-0.18265591772532136, 0.016080619716840477}},
      // end generated: dynamic_factors
  };
  const std::array<double, 3> along{0.5, 0.3, 0.2};
  const std::array<double, 3> across{0.35, 0.15, 0.1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    SCOPED_TRACE(c.s);
    const std::array<Complex, 3> lateral = DynamicLateralFactors(c.a, c.s, 0.3, along, across);
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(IsClose(lateral[k], c.lateral[k], 1e-12));
    }
    EXPECT_TRUE(IsClose(DynamicVerticalFactor(c.a, c.s, 0.4), c.vertical, 1e-12));
  }
}

TEST(ReferenceValuesTest, StaticInteractionFactors) {
  struct VerticalCase {
    double s, slenderness, stiffness, base, poisson, taper;
    double expected;
  };
  const VerticalCase vertical[] = {
      // begin generated: static_vertical (tests/reference/generate_reference_values.py)
      {3.0, 20.0, 1000.0, 10.0, 0.3, 1.0, 0.2841113029066},            // between the 10 and 25 fits
      {6.0, 35.0, 3000.0, 50.0, 0.4, 2.5, 0.0986985206683418},         // 25 to 50, stiff pile, taper
      {12.0, 70.0, 20000.0, 0.5, 0.25, 3.5, 0.5700546031812576},       // 50 to 100, far, soft base
      {4.0, 120.0, 500.0, 200.0, 0.3, 1.5, 0.2922026258796706},        // beyond 100, stiff base
      {2.5, 8.0, 100.0, 1.0, 0.3, 1.0, 0.4184310277183954},            // below 10
      {15.0, 15.0, 200.0, 5.0, 0.35, 2.2, 0.13396106898192728},        // far spacing, 10 to 25
      {7.0, 50.0, 5000.0, 30.0, 0.3, 1.2, 0.13807535835291224},        // at a tabulated slenderness
      // end generated: static_vertical
  };
  for (const VerticalCase& c : vertical) {
    SCOPED_TRACE(c.s);
    SCOPED_TRACE(c.slenderness);
    EXPECT_TRUE(IsClose(VerticalInteractionFactor(c.s, c.slenderness, c.stiffness, c.base, c.poisson, c.taper),
                        c.expected, 1e-12));
  }
  struct LateralCase {
    double s, bending, beta, freeLength;
    std::array<double, 3> expected;
  };
  const LateralCase lateral[] = {
      // begin generated: static_lateral (tests/reference/generate_reference_values.py)
      {3.0, 0.01, 0.0, 0.0, {0.119363332203382, 0.02466615425987848, 0.006767752049464318}},
      {7.0, 0.01, 0.4, 1.5, {0.04308112691077594, 0.006873832788557314, 0.0016760054513958026}},
      {5.0, 0.001, kHalfPiSingle, 0.0, {0.020881377802769416, 0.0010710861784559585, 0.00031296272619685115}},
      // end generated: static_lateral
  };
  for (const LateralCase& c : lateral) {
    SCOPED_TRACE(c.s);
    const std::array<double, 3> actual = LateralInteractionFactors(c.s, c.bending, c.beta, c.freeLength);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(IsClose(actual[k], c.expected[k], 1e-12));
  }
}

// Head impedances of a three-segment pile (no side soil, axial compression,
// shear flexibility, material damping, a disc below the tip) against the
// static condensation of the fully assembled dense system onto the head.
TEST(ReferenceValuesTest, SinglePileHeadImpedances) {
  auto model = std::make_unique<AnalysisModel>();
  FoundationModel& body = model->foundation;
  SoilProfile& soil = model->soil;
  // begin generated: single_pile_fixture (tests/reference/generate_reference_values.py)
  body.unitWeight = 24.0;
  body.poissonRatio = 0.2;
  body.youngsModulus = 3.0e7;
  body.rigidityCoefficient = 1.2;
  body.staticLoad = 800.0;
  body.materialDamping = 0.03;
  const double h[] = {3.0, 5.0, 4.0};
  const double r[] = {0.4, 0.35, 0.3};
  const double area[] = {0.5, 0.38, 0.28};
  const double inertia[] = {0.02, 0.012, 0.0064};
  const double torsion[] = {0.04, 0.024, 0.0127};
  // end generated: single_pile_fixture
  LayerArray<double> radii{};
  LayerArray<double> inertias{};
  for (std::size_t i = 0; i < 3; ++i) {
    soil.layerThickness[i] = h[i];
    soil.layerVs[i] = 0.0;
    soil.layerUnitWeight[i] = 18.0;
    soil.layerPoisson[i] = 0.3;
    soil.layerDamping[i] = 0.05;
    body.pileArea[i] = area[i];
    body.pileTorsionConst[i] = torsion[i];
    radii[i] = r[i];
    inertias[i] = inertia[i];
  }
  // begin generated: single_pile_below (tests/reference/generate_reference_values.py)
  soil.belowVs = 250.0;
  soil.belowUnitWeight = 19.5;
  soil.belowPoisson = 0.3;
  soil.belowDamping = 0.05;
  // end generated: single_pile_below

  struct Case {
    double omega, cutoffHorizontal, cutoffVertical;
    // k and c of: vertical, torsion, horizontal, coupling, rocking, pinned horizontal
    std::array<std::array<double, 2>, 6> expected;
  };
  const Case cases[] = {
      // begin generated: single_pile (tests/reference/generate_reference_values.py)
      {25.0, 0.0, 0.0,
       {{{166092.58205682226, 444.2982565236662},
         {9292.90847745756, 15.757067807455133},
         {-3375.1443581874482, 1.8819587301657885},
         {-80.6037571321358, -15.396930843089722},
         {83422.23564643064, 153.64533803127802},
         {-3373.483912261184, 1.8491470858490606}}}},
      // Below both cut-offs: the tip keeps material damping only.
      {25.0, 30.0, 40.0,
       {{{166054.29683358315, 318.41822516378596},
         {9292.90847745756, 15.757067807455133},
         {-3375.181312489207, 1.8655903434406718},
         {-80.35106762190117, -15.275604513434665},
         {83420.51987446763, 152.74608243689073},
         {-3373.5475551672503, 1.833171793459206}}}},
      // Between them: only the vertical tip term loses its radiation damping.
      {25.0, 20.0, 40.0,
       {{{166054.29683358315, 318.41822516378596},
         {9292.90847745756, 15.757067807455133},
         {-3375.1443581874482, 1.8819587301657885},
         {-80.6037571321358, -15.396930843089722},
         {83422.23564643064, 153.64533803127802},
         {-3373.483912261184, 1.8491470858490606}}}},
      {4.0, 0.0, 0.0,
       {{{171961.1760314824, 2111.517108989159},
         {9629.663435122086, 98.23764053330547},
         {810.1069443245069, 8.451931202440392},
         {-9940.411997690215, -82.8787186002296},
         {113943.13153096673, 905.3235480104199},
         {-57.09361851474819, 0.8814869336419022}}}},
      // end generated: single_pile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.omega);
    SCOPED_TRACE(c.cutoffHorizontal);
    soil.cutoffHorizontal = c.cutoffHorizontal;
    soil.cutoffVertical = c.cutoffVertical;
    const SinglePileResult p = SinglePileImpedance(1, 0, 3, body, 9.81, soil, radii, inertias, c.omega);
    const std::array<HeadImpedance, 6> actual{p.vertical, p.torsional, p.horizontal,
                                              p.coupling, p.rocking,   p.pinnedHorizontal};
    for (std::size_t k = 0; k < 6; ++k) {
      SCOPED_TRACE(k);
      EXPECT_TRUE(IsClose(actual[k].stiffness, c.expected[k][0], 1e-9));
      EXPECT_TRUE(IsClose(actual[k].damping, c.expected[k][1], 1e-9));
    }
  }
}

}  // namespace
}  // namespace trema
