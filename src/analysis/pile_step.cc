/*
 * Checks the pile or soil-column input, prepares per-segment tables once, then at each frequency
 * forms the head impedance matrix of one pile and turns it into the foundation impedance.
 * PileInputAdmissible only reads the model. PreparePileAnalysis calls it first and, only when it
 * passes, changes the model: mean radii, scaled weakened zones, integer pile count and head
 * condition. PileHeadMatrix depends on those prepared values. ComputePileFoundationImpedance sends
 * the head matrix through the group solver for a pile foundation, or through a rigid transform
 * otherwise, and returns a status. PileFoundationImpedance pairs that status with
 * ReportPileStepFailure.
 */
#include "analysis/pile_step.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "impedance/interaction_factors.h"
#include "impedance/pile_group.h"
#include "impedance/rigid_transform.h"
#include "impedance/single_pile.h"
#include "numerics/parallel_for.h"

namespace trema {

namespace {

// Turns a 0-based segment number into an array index; callers pass only values in [0, segments).
constexpr std::size_t Index(int i) { return static_cast<std::size_t>(i); }

// Zero, or not a number: a divisor the pile equations cannot take.
bool Vanishes(double x) { return !(std::abs(x) > 0.0); }

// Forms stiffness + i*omega*damping before narrowing; e.g. stiffness 100, damping 2 and omega 5
// give 100 + 10i.
Complex HeadTerm(const HeadImpedance& term, double omega) {
  return single(Complex(term.stiffness, omega * term.damping));
}

// Checks both parts of every element; one infinity or NaN anywhere makes the whole matrix fail.
bool AllFinite(const ImpedanceMatrix& k) {
  return std::all_of(k.data.begin(), k.data.end(), [](const Complex& z) {
    return std::isfinite(z.real()) && std::isfinite(z.imag());
  });
}

// Axial, bending (about x and y) and torsional stiffness of segment i (from
// 0) as the single-pile model will form them: the pile body constants, or for
// a soil column under a multilayer footing the soil's own moduli.
struct SegmentStiffness {
  double axial;
  double bendingX;
  double bendingY;
  double torsion;
};

// For a soil column, the shear modulus is factor * vs^2 * unit weight / g (unit weight over g
// gives density), Young's modulus is 2(1+nu)G, and torsion uses G. For example, vs 100, unit
// weight equal to g, factor 1 and nu 0.5 give G = 1e4 and E = 3e4. For a pile, G = E/(2+2nu), so E
// 30e6 and nu 0.25 give G 12e6.
SegmentStiffness StiffnessOf(const AnalysisModel& model, int i, bool soilColumn) {
  const FoundationModel& f = model.foundation;
  const SoilProfile& soil = model.soil;
  const std::size_t s = Index(i);
  if (soilColumn) {
    const double vs = soil.layerVs[s];
    const double modulus = soil.columnModulusFactor[s] * vs * vs * soil.layerUnitWeight[s] / model.units.gravity;
    const double youngs = 2.0 * (1.0 + soil.layerPoisson[s]) * modulus;
    return {youngs * f.pileArea[s], youngs * f.pileInertiaX[s], youngs * f.pileInertiaY[s],
            modulus * f.pileTorsionConst[s]};
  }
  const double shear = f.youngsModulus / (2.0 + 2.0 * f.poissonRatio);
  return {f.youngsModulus * f.pileArea[s], f.youngsModulus * f.pileInertiaX[s],
          f.youngsModulus * f.pileInertiaY[s], shear * f.pileTorsionConst[s]};
}

}  // namespace

// Keeps checking after the first fault, so a single run reports every fault it finds.
bool PileInputAdmissible(RunContext& context, const AnalysisModel& model) {
  const FoundationModel& f = model.foundation;
  const SoilProfile& soil = model.soil;
  ReportWriter& io = context.io;
  const int channel = model.run.reportChannel;
  const bool multilayer = f.foundationType == kMultilayerFooting;
  bool admissible = true;

  const int count = NearestInt(soil.layerCount);
  if (count < 1 || count > kMaxLayers) {
    io.Write(channel, "/,/,1X,'*** NUMBER OF LAYERS (',I6,') IS NOT BETWEEN 1 AND 30 ***'", {count});
    admissible = false;
  }
  // The clamp keeps the loop inside the layer arrays even when the count was just reported out of
  // range. A count of 35 still checks 30 segments, and a count below 1 checks none.
  const int segments = std::clamp(count, 0, kMaxLayers);
  // In a multilayer footing, segments numbered above the adjacent-layer count are soil column
  // (adjacent 2 makes segment i=2 the first soil one). For a pile group, adjacent equals segments,
  // so no segment is soil column.
  const int adjacent = multilayer ? NearestInt(soil.adjacentLayerCount) : segments;
  for (int i = 0; i < segments; ++i) {
    const double h = soil.layerThickness[Index(i)];
    if (!(h > 0.0)) {
      io.Write(channel, "/,/,1X,'*** LAYER ',I3,' HAS NO POSITIVE THICKNESS (',1P,E10.3,') ***'",
               {i + 1, h});
      admissible = false;
    }
    // Each of the four stiffnesses is tested on its own, so one segment can add several lines.
    // Only zero or NaN is refused; a negative value passes.
    const SegmentStiffness k = StiffnessOf(model, i, multilayer && i + 1 > adjacent);
    const struct {
      double value;
      const char* layout;
    } stiffness[] = {
        {k.axial, "/,/,1X,'*** SEGMENT ',I3,' HAS ZERO AXIAL STIFFNESS (E*A) ***'"},
        {k.bendingX, "/,/,1X,'*** SEGMENT ',I3,' HAS ZERO BENDING STIFFNESS (E*I) ABOUT X ***'"},
        {k.bendingY, "/,/,1X,'*** SEGMENT ',I3,' HAS ZERO BENDING STIFFNESS (E*I) ABOUT Y ***'"},
        {k.torsion, "/,/,1X,'*** SEGMENT ',I3,' HAS ZERO TORSIONAL STIFFNESS (G*J) ***'"},
    };
    for (const auto& term : stiffness) {
      if (Vanishes(term.value)) {
        io.Write(channel, term.layout, {i + 1});
        admissible = false;
      }
    }
  }
  // The negated test also refuses NaN.
  if (!(soil.belowVs > 0.0)) {
    io.Write(channel,
             multilayer ? "/,/,1X,'***INADMISSABLE VALUE FOR SHEAR WAVE ','VELOCITY BELOW MULTILAYER SYSTEM (',"
                          "1P,E9.2,') ***'"
                        : "/,/,1X,'***INADMISSABLE VALUE FOR SHEAR WAVE ','VELOCITY BELOW PILE TIP (',1P,E9.2,') ***'",
             {soil.belowVs});
    admissible = false;
  }
  // The pile count is checked only for pile groups, because PreparePileAnalysis sets it to 1 for a
  // multilayer footing.
  if (!multilayer) {
    const int piles = NearestInt(f.pileCount);
    if (piles < 1 || piles > kMaxPiles) {
      io.Write(channel, "/,/,1X,'*** NUMBER OF PILES (',I6,') IS NOT BETWEEN 1 AND 500 ***'", {piles});
      admissible = false;
    }
  }
  // The refusal line is written once, after all the fault lines.
  if (!admissible) io.Write(channel, "1X,'***PROGRAM WILL NOT EXECUTE***'");
  return admissible;
}

bool PreparePileAnalysis(RunContext& context, AnalysisModel& model) {
  // Returning here, before any assignment, leaves a refused model unchanged.
  if (!PileInputAdmissible(context, model)) return false;

  FoundationModel& f = model.foundation;
  SoilProfile& soil = model.soil;
  AnalysisTables& tables = model.tables;
  const bool multilayer = f.foundationType == kMultilayerFooting;

  StratumCutoffs(f, soil);
  const int segments = std::clamp(NearestInt(soil.layerCount), 0, kMaxLayers);
  for (int i = 0; i < segments; ++i) {
    const std::size_t s = Index(i);
    // For example, radii 0.4 along X and 0.6 along Y give a mean of 0.5.
    tables.pileRadiusMean[s] = 0.5 * (f.pileRadiusX[s] + f.pileRadiusY[s]);
    // The weakened zone is read as a ratio to the radius.
    soil.weakThickness[s] *= tables.pileRadiusMean[s];
  }
  if (multilayer) {
    // A multilayer footing is analysed as a single soil column.
    f.pileCount = 1.0;
  } else {
    // A pile group has no footing layers: every segment is pile.
    soil.adjacentLayerCount = 0.0;
  }
  // These integer copies are what PileHeadMatrix and the group step read.
  tables.pileCountInt = NearestInt(f.pileCount);
  tables.headFixedInt = NearestInt(f.headFixed);
  // Static interaction factors are formed only for a pile foundation with interaction on and more
  // than one pile.
  if (f.foundationType == kPileFoundation && f.interactionOn != kFlagClear && tables.pileCountInt != 1) {
    StaticInteractionFactors(model, AvailableThreads(model.execution.threads, model.execution.referencePath));
  }
  return true;
}

ImpedanceMatrix PileHeadMatrix(const AnalysisModel& model, double omega) {
  const FoundationModel& f = model.foundation;
  const SoilProfile& soil = model.soil;
  const AnalysisTables& tables = model.tables;
  const bool multilayer = f.foundationType == kMultilayerFooting;
  // The mode passed to SinglePileImpedance is -1 for a multilayer footing, 0 for parabolic soil
  // and 1 otherwise.
  const int mode = multilayer ? -1 : (soil.soilMediaKind == kParabolicSoil ? 0 : 1);
  const int adjacent = multilayer ? NearestInt(soil.adjacentLayerCount) : 0;
  const int segments = std::clamp(NearestInt(soil.layerCount), 0, kMaxLayers);
  const double g = model.units.gravity;

  // A round section gives the same radius (and inertia) in every direction:
  // the three calls then have the same data, and one result serves all.
  const auto same = [segments](const LayerArray<double>& a, const LayerArray<double>& b) {
    return std::equal(a.begin(), a.begin() + segments, b.begin());
  };
  // The vertical and torsional terms come from this call, which uses the mean radius with the X
  // inertia.
  const SinglePileResult mean =
      SinglePileImpedance(mode, adjacent, segments, f, g, soil, tables.pileRadiusMean, f.pileInertiaX, omega);
  // When the two radii are equal, their mean equals the X radius exactly and the inertia is the
  // same, so the mean result is reused.
  const SinglePileResult alongX =
      same(f.pileRadiusX, tables.pileRadiusMean)
          ? mean
          : SinglePileImpedance(mode, adjacent, segments, f, g, soil, f.pileRadiusX, f.pileInertiaX, omega);
  // When both radius and inertia match along X and Y, the X result is reused, so a round pile
  // costs one call.
  const SinglePileResult alongY =
      same(f.pileRadiusY, f.pileRadiusX) && same(f.pileInertiaY, f.pileInertiaX)
          ? alongX
          : SinglePileImpedance(mode, adjacent, segments, f, g, soil, f.pileRadiusY, f.pileInertiaY, omega);

  ImpedanceMatrix k;
  k(kZ, kZ) = HeadTerm(mean.vertical, omega);
  k(kRz, kRz) = HeadTerm(mean.torsional, omega);
  const int piles = tables.pileCountInt;
  // Only the pinned horizontal terms are set when the head is pinned and there is either a single
  // pile or no interaction. The rocking and coupling entries then stay as the matrix was
  // constructed. A pinned group with interaction takes the full terms.
  const bool pinnedHead = tables.headFixedInt == 0 && (piles == 1 || f.interactionOn == kFlagClear);
  if (pinnedHead) {
    k(kX, kX) = HeadTerm(alongX.pinnedHorizontal, omega);
    k(kY, kY) = HeadTerm(alongY.pinnedHorizontal, omega);
  } else {
    k(kX, kX) = HeadTerm(alongX.horizontal, omega);
    k(kRy, kRy) = HeadTerm(alongX.rocking, omega);
    k(kX, kRy) = HeadTerm(alongX.coupling, omega);
    // The coupling is mirrored so the matrix stays symmetric.
    k(kRy, kX) = k(kX, kRy);
    k(kY, kY) = HeadTerm(alongY.horizontal, omega);
    k(kRx, kRx) = HeadTerm(alongY.rocking, omega);
    // Under the right-hand rule, rotation about x couples to translation along y with the opposite
    // sign to rotation about y with x, so the same coupling enters negated.
    k(kY, kRx) = -HeadTerm(alongY.coupling, omega);
    k(kRx, kY) = k(kY, kRx);
  }
  return k;
}

// The checks run in order: the head first, then the group solver status, then the final matrix.
// The first failure decides the status.
PileStepStatus ComputePileFoundationImpedance(const AnalysisModel& model, double omega, ImpedanceMatrix& k,
                                              GroupSolver solver) {
  const ImpedanceMatrix head = PileHeadMatrix(model, omega);
  if (!AllFinite(head)) return PileStepStatus::kHeadNotFinite;
  if (model.foundation.foundationType == kPileFoundation) {
    int status = 0;
    PileGroupImpedance(model, head, omega, k, solver, &status);
    if (status != 0) return PileStepStatus::kGroupSingular;
  } else {
    // Foundation types other than a pile group go straight from the head matrix through a rigid
    // transform.
    k = RigidTransform(head, ReferenceTransform(model.foundation, 0.0));
  }
  return AllFinite(k) ? PileStepStatus::kOk : PileStepStatus::kNotFinite;
}

void ReportPileStepFailure(RunContext& context, const AnalysisModel& model, PileStepStatus status, double omega) {
  const int channel = model.run.reportChannel;
  // kOk writes nothing, and each failure message ends with the refusal line.
  switch (status) {
    case PileStepStatus::kOk:
      return;
    case PileStepStatus::kHeadNotFinite:
      context.io.Write(channel,
                     "/,/,1X,'*** PILE HEAD IMPEDANCE IS NOT FINITE AT ',1P,E12.5,' RAD./SEC. ***',/,1X,"
                     "'*** (SINGULAR STIFFNESS MATRIX OF THE PILE OR SOIL COLUMN) ***',/,1X,"
                     "'***PROGRAM WILL NOT EXECUTE***'",
                     {omega});
      return;
    case PileStepStatus::kGroupSingular:
      context.io.Write(channel,
                     "/,/,1X,'*** PILE GROUP FLEXIBILITY MATRIX IS SINGULAR AT ',1P,E12.5,' RAD./SEC. ***',/,1X,"
                     "'*** (CHECK PILE POSITIONS: TWO PILES MAY COINCIDE) ***',/,1X,"
                     "'***PROGRAM WILL NOT EXECUTE***'",
                     {omega});
      return;
    case PileStepStatus::kNotFinite:
      context.io.Write(channel,
                     "/,/,1X,'*** FOUNDATION IMPEDANCE IS NOT FINITE AT ',1P,E12.5,' RAD./SEC. ***',/,1X,"
                     "'***PROGRAM WILL NOT EXECUTE***'",
                     {omega});
      return;
  }
}

// Callers that must not write to the report call ComputePileFoundationImpedance directly and
// report later.
bool PileFoundationImpedance(RunContext& context, const AnalysisModel& model, double omega, ImpedanceMatrix& k, GroupSolver solver) {
  const PileStepStatus status = ComputePileFoundationImpedance(model, omega, k, solver);
  if (status == PileStepStatus::kOk) return true;
  ReportPileStepFailure(context, model, status, omega);
  return false;
}

}  // namespace trema
