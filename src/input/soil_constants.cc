/*
 * Reads the SOIL section's soil constants for the foundation type already set, checks them,
 * applies the run's soil factors and echoes them to the report. ReadSoilConstants dispatches to
 * one reader per soil model: a single stratum, a parabolic profile generated from one record,
 * layers under piles, side layers over a half-space, or adjacent and deeper layers of a multilayer
 * system. ReadSoilBelow reads the soil under the piles or layers. Each reader returns an Outcome:
 * a refused count is already reported, while a failed read is reported once by ReadSoilConstants;
 * both set fatalInputError. With WEAK on, layers read their own weakened-zone record after their
 * soil record, except the parabolic profile, which shares one zone.
 */
#include "input/soil_constants.h"

#include <cmath>
#include <string>

#include "input/input_messages.h"
#include "input/item_reader.h"
#include "input/physical_limits.h"
#include "input/plausibility.h"
#include "input/side_layers_section.h"
#include "input/soil_factors.h"

namespace trema {
namespace {

// A weakened zone whose modulus is (nearly) that of the layer has no thickness.
constexpr double kFullModulusRatio = SingleConstant(0.999f);
// The weakened-zone rows are echoed only when layer 1 or 2 is weakened at all.
constexpr double kShownModulusRatio = SingleConstant(0.000001f);

// Shared by the stratum and the parabolic echo; the values go in the order Vs, velocity label,
// unit weight, unit-weight label, Poisson's ratio, damping.
constexpr const char* kStratumEcho =
    "/,/,1X,'SOIL CONSTANTS',/,1X,14(,'*',),/,/,1X,'SHEAR WAVE VELOCITY  ...........',F12.5,1X,A4,/,"
    "1X,'UNIT WEIGHT  ...................',F12.5,1X,A8,/,1X,'POISSONS RATIO  ................',F12.5,/,"
    "1X,'MATERIAL DAMPING  ..............',F12.5,)";
constexpr const char* kLayerRow = "1X,I3,4X,F9.3,1X,F11.3,3X,F5.3,3X,F7.3,)";
constexpr const char* kWeakHeading =
    "/,/,1X,'NONLINEARITY OF SOIL (WEAKENED ZONE)',/,1X,36(,'*',),/,/,1X,'LAYER  SHEAR MODULUS  ',/,"
    "1X,' NO.   RATIO          ',)";
constexpr const char* kWeakRow = "1X,I3,5X,F7.3,)";

// kRefused means the message is written and fatalInputError is set; kReadFailed leaves the report
// to ReadSoilConstants.
enum class Outcome { kDone, kReadFailed, kRefused };

void Report(RunContext& context, const AnalysisModel& model, const char* layout) { context.io.Write(model.run.reportChannel, layout); }

// Every refusal makes the run fatal; the hint goes out with the message.
void Refuse(RunContext& context, AnalysisModel& model, const char* layout, std::string hint = {}) {
  ReportInputMessage(context, model, DiagnosticSeverity::kError, layout, {}, std::move(hint));
  model.run.fatalInputError = kFlagSet;
}

// E.g. count 31.2 with range 1 to 30 gives "the count read is 31; it must lie from 1 to 30".
std::string CountHint(double count, int low, int high) {
  const std::string read = std::isnan(count) ? std::string("not a number") : std::to_string(NearestInt(count));
  return "the count read is " + read + "; it must lie from " + std::to_string(low) + " to " + std::to_string(high);
}

std::string Numbered(const char* what, int i) { return std::string(what) + " " + std::to_string(i); }

// A count read from the deck that must lie in [low, high] (NaN never does).
bool CountInRange(double count, int low, int high) {
  if (std::isnan(count)) return false;
  // Rounded before the test, so with NearestInt 30.4 passes as 30 and 30.6 fails against a high of
  // 30.
  const int n = NearestInt(count);
  return n >= low && n <= high;
}

// The weakened zone of one layer (pile layer, adjacent layer or side layer).
struct WeakZoneFields {
  // References, so one reader fills either the pile-layer arrays or the side-layer arrays at the
  // caller's layer index.
  double& ratio;
  double& poisson;
  double& damping;
  double& thickness;
};

// With WEAK reads ratio, Poisson's ratio, damping and thickness ratio (a ratio
// above 0.999 cancels the thickness); without WEAK gives the layer's defaults.
bool ReadWeakZone(RunContext& context, AnalysisModel& model, WeakZoneFields zone, double layerPoisson, double layerDamping,
                  const std::string& layer) {
  // Without WEAK nothing is read and the zone equals the layer: ratio 1, the layer's Poisson's
  // ratio and damping, thickness 0.
  if (model.soil.weakZoneOn == kFlagClear) {
    zone.ratio = 1.0;
    zone.poisson = layerPoisson;
    zone.damping = layerDamping;
    zone.thickness = 0.0;
    return true;
  }
  {
    ExpectNumbers record(context, model, "a weakened zone (ratio, Poisson's ratio, damping, thickness)", 4);
    if (!ReadNumbers(context, model, zone.ratio, zone.poisson, zone.damping, zone.thickness)) return false;
  }
  // Poisson's ratio is 2 items before the last item (the thickness), and damping is 1 before it.
  CheckPhysical(context, model, zone.poisson, Allowed::kPoisson, "POISSON'S RATIO OF THE WEAKENED ZONE OF " + layer, 2);
  CheckPhysical(context, model, zone.damping, Allowed::kNotNegative, "DAMPING RATIO OF THE WEAKENED ZONE OF " + layer, 1);
  // A ratio above kFullModulusRatio means no weakening, so the thickness is dropped: 1.0 zeroes
  // it, while 0.5 keeps it.
  if (zone.ratio > kFullModulusRatio) zone.thickness = 0.0;
  return true;
}

// Heading of the weakened zones and, when layer 1 or 2 is weakened, one row
// per layer 1..n with its modulus ratio.
template <typename Ratios>
void EchoWeakZones(RunContext& context, const AnalysisModel& model, const Ratios& ratio, int n) {
  Report(context, model, kWeakHeading);
  // Only layers 1 and 2 are tested: with both ratios at or below kShownModulusRatio only the
  // heading is written, even when deeper layers are weakened.
  if (ratio[0] > kShownModulusRatio || ratio[1] > kShownModulusRatio) {
    FieldValues rows;
    for (int i = 0; i < n; ++i) {
      rows.emplace_back(i + 1);
      rows.emplace_back(ratio[static_cast<std::size_t>(i)]);
    }
    context.io.Write(model.run.reportChannel, kWeakRow, rows);
  }
}

bool Echoing(const AnalysisModel& model) { return model.run.echoInput == kFlagSet; }

// One record of four numbers for the whole stratum. Vs and damping are factored before the echo,
// so the echo shows the values ApplySoilFactors leaves.
Outcome ReadStratumConstants(RunContext& context, AnalysisModel& model) {
  SoilProfile& soil = model.soil;
  {
    ExpectNumbers record(context, model, "the stratum soil (Vs, unit weight, Poisson's ratio, damping)", 4);
    if (!ReadNumbers(context, model, soil.stratumVs, soil.stratumUnitWeight, soil.stratumPoisson, soil.stratumDamping)) {
      return Outcome::kReadFailed;
    }
  }
  if (CheckSoilLayer(context, model, soil.stratumUnitWeight, soil.stratumPoisson, soil.stratumDamping, "THE STRATUM",
                     0)) {
    WarnImplausibleSoil(context, model, soil.stratumVs, soil.stratumUnitWeight, soil.stratumPoisson,
                        soil.stratumDamping, "THE STRATUM", 0);
  }
  ApplySoilFactors(model.run.extensions, soil.stratumVs, soil.stratumDamping);
  if (Echoing(model)) {
    context.io.Write(model.run.reportChannel, kStratumEcho,
                   {soil.stratumVs, model.units.velocityLabel, soil.stratumUnitWeight, model.units.unitWeightLabel,
                    soil.stratumPoisson, soil.stratumDamping});
  }
  return Outcome::kDone;
}

// A parabolic profile: the shear wave velocity grows with the fourth root of
// the depth, from the value at the pile tip. Thirty layers are generated over
// the pile length, finer in the upper half.
Outcome ReadParabolicConstants(RunContext& context, AnalysisModel& model) {
  SoilProfile& soil = model.soil;
  FoundationModel& pile = model.foundation;
  {
    ExpectNumbers record(context, model, "the parabolic soil (Vs at the tip, unit weight, Poisson's ratio, damping)", 4);
    // Vs at the tip goes to tipVs and the other three to layer 1, from which every generated layer
    // copies them.
    if (!ReadNumbers(context, model, soil.tipVs, soil.layerUnitWeight[0], soil.layerPoisson[0], soil.layerDamping[0])) {
      return Outcome::kReadFailed;
    }
  }
  if (CheckSoilLayer(context, model, soil.layerUnitWeight[0], soil.layerPoisson[0], soil.layerDamping[0], "THE SOIL",
                     0)) {
    WarnImplausibleSoil(context, model, soil.tipVs, soil.layerUnitWeight[0], soil.layerPoisson[0], soil.layerDamping[0],
                        "THE SOIL", 0);
  }
  // Applied to tipVs before the layers are generated, so every generated Vs derives from the value
  // it leaves.
  ApplySoilFactors(model.run.extensions, soil.tipVs, soil.layerDamping[0]);
  if (Echoing(model)) {
    context.io.Write(model.run.reportChannel, kStratumEcho,
                   {soil.tipVs, model.units.velocityLabel, soil.layerUnitWeight[0], model.units.unitWeightLabel,
                    soil.layerPoisson[0], soil.layerDamping[0]});
  }

  // The profile always has 30 layers, whatever layerCount held before.
  soil.layerCount = 30.0;
  const double length = pile.pileLength;
  // pileLength must be set before this section; a zero length makes inverseLength infinite and
  // every generated Vs NaN.
  const double inverseLength = 1.0 / length;
  for (int i = 0; i < kMaxLayers; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Mid-depth fractions 0.0125 ... 0.4875 (step 0.025), then 0.525 ... 0.975
    // (step 0.05), each the nearest double of its decimal.
    const bool upper = i < 20;
    // E.g. i = 0 gives 1/80 = 0.0125, i = 19 gives 39/80 = 0.4875, i = 20 gives 21/40 = 0.525 and
    // i = 29 gives 39/40 = 0.975; each is the middle of its layer.
    const double fraction =
        upper ? static_cast<double>(2 * i + 1) / 80.0 : static_cast<double>(2 * (i - 20) + 21) / 40.0;
    // Twenty layers of 0.025 L and ten of 0.05 L each make up half the length, so together they
    // span L.
    soil.layerThickness[k] = (upper ? 0.025 : 0.05) * length;
    // Multiplying by the length and then by its inverse returns the fraction up to rounding. The
    // fourth root then gives, e.g., 0.0125^0.25 ≈ 0.334 and 0.975^0.25 ≈ 0.994 times tipVs.
    const double depthFraction = (fraction * length) * inverseLength;
    soil.layerVs[k] = soil.tipVs * std::pow(depthFraction, 0.25);
    soil.layerUnitWeight[k] = soil.layerUnitWeight[0];
    soil.layerPoisson[k] = soil.layerPoisson[0];
    soil.layerDamping[k] = soil.layerDamping[0];
    // The pile section of layer 1 is copied to every layer, so the piles are uniform over the
    // profile.
    pile.pileRadiusX[k] = pile.pileRadiusX[0];
    pile.pileRadiusY[k] = pile.pileRadiusY[0];
    pile.pileArea[k] = pile.pileArea[0];
    pile.pileInertiaX[k] = pile.pileInertiaX[0];
    pile.pileInertiaY[k] = pile.pileInertiaY[0];
    pile.pileTorsionConst[k] = pile.pileTorsionConst[0];
  }

  // Without WEAK every layer gets modulus ratio 0, its own Poisson's ratio and damping, and
  // thickness 0.
  if (soil.weakZoneOn == kFlagClear) {
    for (int i = 0; i < kMaxLayers; ++i) {
      const auto k = static_cast<std::size_t>(i);
      soil.weakModulusRatio[k] = 0.0;
      soil.weakPoisson[k] = soil.layerPoisson[k];
      soil.weakDamping[k] = soil.layerDamping[k];
      soil.weakThickness[k] = 0.0;
    }
    return Outcome::kDone;
  }
  double ratio = 0.0;
  double poisson = 0.0;
  double damping = 0.0;
  double thickness = 0.0;
  {
    ExpectNumbers record(context, model, "a weakened zone (ratio, Poisson's ratio, damping, thickness)", 4);
    // With WEAK a single zone record serves all layers.
    if (!ReadNumbers(context, model, ratio, poisson, damping, thickness)) return Outcome::kReadFailed;
  }
  CheckPhysical(context, model, poisson, Allowed::kPoisson, "POISSON'S RATIO OF THE WEAKENED ZONE", 2);
  CheckPhysical(context, model, damping, Allowed::kNotNegative, "DAMPING RATIO OF THE WEAKENED ZONE", 1);
  // Only the damping factor is applied to the zone, before the fill, so every layer holds the same
  // factored damping. The thickness stays a ratio here.
  ApplySoilDampingFactor(model.run.extensions, damping);
  soil.weakModulusRatio.fill(ratio);
  soil.weakPoisson.fill(poisson);
  soil.weakDamping.fill(damping);
  soil.weakThickness.fill(thickness);
  if (Echoing(model)) {
    context.io.Write(model.run.reportChannel,
                   "1X,'WEAK SHEAR RATIO  ..............',F12.5,/,1X,'WEAKPOISSONS RATIO  ..........',F12.5,/,"
                   "1X,'WEAK MATERIAL DAMPING  .........',F12.5,/,1X,'WEAK THICKNESS RATIO  ..........',F12.5,)",
                   {ratio, poisson, damping, thickness});
  }
  return Outcome::kDone;
}

// Rows of the layer table (layer number, Vs, unit weight, Poisson's ratio,
// damping) for layers first..last (1-based).
void EchoLayerRows(RunContext& context, const AnalysisModel& model, int first, int last) {
  const SoilProfile& soil = model.soil;
  FieldValues rows;
  for (int i = first; i <= last; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    rows.emplace_back(i);
    rows.emplace_back(soil.layerVs[k]);
    rows.emplace_back(soil.layerUnitWeight[k]);
    rows.emplace_back(soil.layerPoisson[k]);
    rows.emplace_back(soil.layerDamping[k]);
  }
  context.io.Write(model.run.reportChannel, kLayerRow, rows);
}

// Layer number (not used), Vs, unit weight, Poisson's ratio and damping of
// layer i (1-based), then its weakened zone.
bool ReadLayerWithWeakZone(RunContext& context, AnalysisModel& model, int i) {
  SoilProfile& soil = model.soil;
  const auto k = static_cast<std::size_t>(i - 1);
  // The layer number is read only to keep the items in step; layer i is stored by position.
  double layerNumber = 0.0;
  {
    ExpectNumbers record(context, model, "a soil layer (number, Vs, unit weight, Poisson's ratio, damping)", 5);
    if (!ReadNumbers(context, model, layerNumber, soil.layerVs[k], soil.layerUnitWeight[k], soil.layerPoisson[k],
                     soil.layerDamping[k])) {
      return false;
    }
  }
  const std::string layer = Numbered("SOIL LAYER", i);
  if (CheckSoilLayer(context, model, soil.layerUnitWeight[k], soil.layerPoisson[k], soil.layerDamping[k], layer, 0)) {
    WarnImplausibleSoil(context, model, soil.layerVs[k], soil.layerUnitWeight[k], soil.layerPoisson[k],
                        soil.layerDamping[k], layer, 0);
  }
  // When WEAK is off, the zone's defaults come from this layer's Poisson's ratio and damping just
  // read.
  return ReadWeakZone(context, model,
                      {soil.weakModulusRatio[k], soil.weakPoisson[k], soil.weakDamping[k], soil.weakThickness[k]},
                      soil.layerPoisson[k], soil.layerDamping[k], layer);
}

Outcome ReadLayeredPileConstants(RunContext& context, AnalysisModel& model) {
  SoilProfile& soil = model.soil;
  // Column factors default to 1 for all layers; only the multilayer reader takes them from the
  // deck.
  soil.columnModulusFactor.fill(1.0);
  soil.columnDampingFactor.fill(1.0);
  // layerCount is not read here and must already be set; it is only checked.
  if (!CountInRange(soil.layerCount, 1, kMaxLayers)) {
    Refuse(context, model, "/,/,1X,'ERROR - NUMBER OF SOIL LAYERS MUST BE FROM 1 TO 30',/,' PROGRAM WILL NOT EXECUTE',)",
           CountHint(soil.layerCount, 1, kMaxLayers));
    return Outcome::kRefused;
  }
  const int n = NearestInt(soil.layerCount);
  // Each layer takes 9 numbers with WEAK (a record of 5, then one of 4), else 5.
  ExpectRows(context, model, "the number of layers (LAYE)", n, soil.weakZoneOn != kFlagClear ? 9 : 5);
  for (int i = 1; i <= n; ++i) {
    // A failed read stops at that layer; earlier layers stay stored, but the run becomes fatal.
    if (!ReadLayerWithWeakZone(context, model, i)) return Outcome::kReadFailed;
  }
  ApplySoilFactorsToLayers(model.run.extensions, soil, n);
  // tipVs takes the deepest layer's Vs after the factors are applied.
  soil.tipVs = soil.layerVs[static_cast<std::size_t>(n - 1)];
  if (!Echoing(model)) return Outcome::kDone;
  context.io.Write(model.run.reportChannel,
                 "/,/,1X,'SOIL CONSTANTS',/,1X,14(,'*',),/,/,1X,'LAYER  SHEAR WAVE    UNIT   POISSONS  MATERIAL',/,"
                 "1X,' NO.    VELOCITY    WEIGHT    RATIO    DAMPING',/,11X,A4,6X,A8,)",
                 {model.units.velocityLabel, model.units.unitWeightLabel});
  EchoLayerRows(context, model, 1, n);
  if (soil.weakZoneOn != kFlagClear) EchoWeakZones(context, model, soil.weakModulusRatio, n);
  return Outcome::kDone;
}

// Side layers over a half-space: a count, then one six-number record per layer, each followed by a
// weakened zone when WEAK is on.
Outcome ReadHalfSpaceConstants(RunContext& context, AnalysisModel& model) {
  SoilProfile& soil = model.soil;
  double count = 0.0;
  if (!ReadNumber(context, model, count)) return Outcome::kReadFailed;
  // On refusal sideLayerCount is set to 0, so no layers count as given.
  if (!CountInRange(count, 0, kMaxSideLayers)) {
    soil.sideLayerCount = 0.0;
    Refuse(context, model, "/,/,1X,'ERROR - NUMBER OF SIDE LAYERS MUST BE FROM 0 TO 30',/,' PROGRAM WILL NOT EXECUTE',)",
           CountHint(count, 0, kMaxSideLayers));
    return Outcome::kRefused;
  }
  soil.sideLayerCount = count;
  const int n = NearestInt(count);
  // With no side layers, nothing more is read, factored or echoed.
  if (n == 0) return Outcome::kDone;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    double layerNumber = 0.0;
    {
      ExpectNumbers record(context, model, "a side layer (number, thickness, Vs, unit weight, Poisson's ratio, damping)", 6);
      if (!ReadNumbers(context, model, layerNumber, soil.sideThickness[k], soil.sideVs[k], soil.sideUnitWeight[k],
                       soil.sidePoisson[k], soil.sideDamping[k])) {
        return Outcome::kReadFailed;
      }
    }
    const std::string layer = Numbered("SIDE LAYER", i + 1);
    CheckPhysical(context, model, soil.sideThickness[k], Allowed::kPositive, "THICKNESS OF " + layer, 4);
    if (CheckSoilLayer(context, model, soil.sideUnitWeight[k], soil.sidePoisson[k], soil.sideDamping[k], layer, 0)) {
      WarnImplausibleSoil(context, model, soil.sideVs[k], soil.sideUnitWeight[k], soil.sidePoisson[k],
                          soil.sideDamping[k], layer, 0);
    }
    // Here the weakened zone depends on WEAK, not on the side cap that ReadSideLayers uses.
    if (!ReadWeakZone(context, model,
                      {soil.sideWeakModulusRatio[k], soil.sideWeakPoisson[k], soil.sideWeakDamping[k],
                       soil.sideWeakThickness[k]},
                      soil.sidePoisson[k], soil.sideDamping[k], layer)) {
      return Outcome::kReadFailed;
    }
  }
  ApplySoilFactorsToSideLayers(model.run.extensions, soil, n);
  if (Echoing(model)) {
    context.io.Write(model.run.reportChannel,
                   "/,/,1X,'SOIL CONSTANTS  NUMBER OF SIDE LAYERS - ',I3,/,1X,14(,'*',),/,/,"
                   "1X,'LAYER  LAYER  SHEAR WAVE   UNIT   POISSON''S  MATERIAL',/,"
                   "1X,' NO.   DEPTH   VELOCITY   WEIGHT    RATIO     DAMPING',/,10X,A2,7X,A4,5X,A8,)",
                   {n, model.units.lengthLabel, model.units.velocityLabel, model.units.unitWeightLabel});
    const FieldValues rows = SideLayerRows(soil, n);
    context.io.Write(model.run.reportChannel, "1X,I3,1X,F9.3,2X,F8.3,1X,F10.3,2X,F7.3,3X,F7.3,)", rows);
    if (soil.weakZoneOn != kFlagClear) EchoWeakZones(context, model, soil.sideWeakModulusRatio, n);
  }
  if (soil.weakZoneOn != kFlagClear) {
    // Scaled after the echo, which shows only the ratios; e.g. ratio 0.2 with equivalent radius 2
    // becomes 0.4.
    for (int i = 0; i < n; ++i) soil.sideWeakThickness[static_cast<std::size_t>(i)] *= model.foundation.equivalentRadius;
  }
  return Outcome::kDone;
}

Outcome ReadMultilayerConstants(RunContext& context, AnalysisModel& model) {
  SoilProfile& soil = model.soil;
  double count = 0.0;
  // The adjacent count is read before the already-set layerCount is checked, so the item is used
  // up even when the run is refused.
  if (!ReadNumber(context, model, count)) return Outcome::kReadFailed;
  if (!CountInRange(soil.layerCount, 1, kMaxLayers)) {
    soil.adjacentLayerCount = 0.0;
    Refuse(context, model, "/,/,1X,'ERROR - NUMBER OF SOIL LAYERS MUST BE FROM 1 TO 30',/,' PROGRAM WILL NOT EXECUTE',)",
           CountHint(soil.layerCount, 1, kMaxLayers));
    return Outcome::kRefused;
  }
  const int total = NearestInt(soil.layerCount);
  // The adjacent count may run from 0 to all layers: with total 5, a count of 6 is refused.
  if (!CountInRange(count, 0, total)) {
    soil.adjacentLayerCount = 0.0;
    Refuse(context, model,
           "/,/,1X,'ERROR - NUMBER OF ADJACENT LAYERS MUST BE FROM 0 TO',' THE NUMBER OF LAYERS',/,"
           "' PROGRAM WILL NOT EXECUTE',)",
           CountHint(count, 0, total));
    return Outcome::kRefused;
  }
  soil.adjacentLayerCount = count;
  const int adjacent = NearestInt(count);
  // Adjacent layers 1..adjacent carry weakened zones; deeper layers carry column factors instead.
  for (int i = 1; i <= adjacent; ++i) {
    if (!ReadLayerWithWeakZone(context, model, i)) return Outcome::kReadFailed;
  }
  for (int i = adjacent + 1; i <= total; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    double layerNumber = 0.0;
    {
      ExpectNumbers record(context, model,
                           "a soil layer below the foundation (number, Vs, unit weight, Poisson's ratio, damping, "
                           "modulus ratio, damping ratio)",
                           7);
      if (!ReadNumbers(context, model, layerNumber, soil.layerVs[k], soil.layerUnitWeight[k], soil.layerPoisson[k],
                       soil.layerDamping[k], soil.columnModulusFactor[k], soil.columnDampingFactor[k])) {
        return Outcome::kReadFailed;
      }
    }
    // Damping is 2 items before the last in this seven-number record, which ends with the two
    // column factors.
    if (CheckSoilLayer(context, model, soil.layerUnitWeight[k], soil.layerPoisson[k], soil.layerDamping[k],
                       Numbered("SOIL LAYER", i), 2)) {
      WarnImplausibleSoil(context, model, soil.layerVs[k], soil.layerUnitWeight[k], soil.layerPoisson[k],
                          soil.layerDamping[k], Numbered("SOIL LAYER", i), 2);
    }
    // Deeper layers get no weakening: ratio 1, their own Poisson's ratio and damping, and
    // thickness 0.
    soil.weakModulusRatio[k] = 1.0;
    soil.weakPoisson[k] = soil.layerPoisson[k];
    soil.weakDamping[k] = soil.layerDamping[k];
    soil.weakThickness[k] = 0.0;
  }
  ApplySoilFactorsToLayers(model.run.extensions, soil, total);
  // tipVs is the deepest layer's Vs, whether that layer is adjacent or not.
  soil.tipVs = soil.layerVs[static_cast<std::size_t>(total - 1)];
  if (!Echoing(model)) return Outcome::kDone;

  context.io.Write(model.run.reportChannel,
                 "/,/,1X,'SOIL CONSTANTS',6X,'NUMBER OF ADJACENT LAYERS -  ',I3,/,1X,14(,'*',),/,/,"
                 "1X,'LAYER  SHEAR WAVE   UNIT    POISSONS  MATERIAL',/,"
                 "1X,' NO.    VELOCITY   WEIGHT    RATIO     DAMPING',/,11X,A4,6X,A8,)",
                 {adjacent, model.units.velocityLabel, model.units.unitWeightLabel});
  EchoLayerRows(context, model, 1, adjacent);
  if (soil.weakZoneOn != kFlagClear) EchoWeakZones(context, model, soil.weakModulusRatio, adjacent);
  // The table of deeper layers appears only when some exist; e.g. total 5 and adjacent 3 list
  // layers 4 and 5 with their two column factors.
  if (total > adjacent) {
    context.io.Write(model.run.reportChannel,
                   "/,/,1X,'SOIL PROPERTIES BELOW FOUNDATION',/,1X,32(,'*',),/,/,"
                   "1X,'LAYER  SHEAR WAVE   UNIT   POISSON''S  ','MATERIAL  SHEAR MODULUS  DAMPING RATIO',/,"
                   "1X,' NO.    VELOCITY   WEIGHT    RATIO','     DAMPING  RATIO(IN/OUT)      (IN/OUT)',/,"
                   "10X,A4,8X,A8,)",
                   {model.units.velocityLabel, model.units.unitWeightLabel});
    FieldValues rows;
    for (int i = adjacent + 1; i <= total; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      rows.emplace_back(i);
      rows.emplace_back(soil.layerVs[k]);
      rows.emplace_back(soil.layerUnitWeight[k]);
      rows.emplace_back(soil.layerPoisson[k]);
      rows.emplace_back(soil.layerDamping[k]);
      rows.emplace_back(soil.columnModulusFactor[k]);
      rows.emplace_back(soil.columnDampingFactor[k]);
    }
    context.io.Write(model.run.reportChannel, "1X,I3,5X,F7.3,2X,F9.3,1X,F7.3,3X,F7.3,6X,F7.3,8X,F7.3,)", rows);
  }
  return Outcome::kDone;
}

}  // namespace

void ReadSoilConstants(RunContext& context, AnalysisModel& model) {
  Outcome outcome = Outcome::kDone;
  // The foundation type must already be set by the FOUNDATION section; for piles, soilMediaKind
  // chooses between the parabolic and the layered reader.
  switch (model.foundation.foundationType) {
    case kStratumFooting:
      outcome = ReadStratumConstants(context, model);
      break;
    case kPileFoundation:
      outcome = model.soil.soilMediaKind == kParabolicSoil ? ReadParabolicConstants(context, model)
                                                           : ReadLayeredPileConstants(context, model);
      break;
    case kHalfSpaceFooting:
      outcome = ReadHalfSpaceConstants(context, model);
      break;
    case kMultilayerFooting:
      outcome = ReadMultilayerConstants(context, model);
      break;
    default:
      Refuse(context, model,
             "/,/,' THE FOUNDATION TYPE HAS NOT BEEN ESTABLISHED',/,"
             "'    THE PROGRAM SHOULD NEVER ENCOUNTER THIS ERROR (SOLCST)',)",
             "write the FOUNDATION section before the SOIL section");
      return;
  }
  // kRefused is already reported; only a failed read adds this generic message, which also sets
  // fatalInputError.
  if (outcome == Outcome::kReadFailed) {
    Refuse(context, model, "/,/,' ERROR ENCOUNTERED WHILE READING SOIL CONSTANTS',/,' PROGRAM WILL NOT EXECUTE',)");
  }
}

void ReadSoilBelow(RunContext& context, AnalysisModel& model) {
  const int type = model.foundation.foundationType;
  // A stratum has no soil below it: a warning only, and no numbers are read.
  if (type == kStratumFooting) {
    ReportInputMessage(context, model, DiagnosticSeverity::kWarning,
                       "/,/,/,/,1X,'INVALID KEYWORD FOR THIS TYPE OF FOUNDATION - ','KEYWORD -BELOW- IGNORED.',)",
                       {}, "a stratum footing takes no BELO");
    return;
  }
  double vs = 0.0;
  double unitWeight = 0.0;
  double poisson = 0.0;
  double damping = 0.0;
  bool readOk = false;
  {
    ExpectNumbers record(context, model, "BELO (Vs, unit weight, Poisson's ratio, damping)", 4);
    readOk = ReadNumbers(context, model, vs, unitWeight, poisson, damping);
  }
  if (readOk) {
    // Only values that pass the physical check get plausibility warnings; the name tells the
    // half-space apart from the soil under piles or layers.
    if (CheckSoilLayer(context, model, unitWeight, poisson, damping,
                       type == kHalfSpaceFooting ? "THE HALF-SPACE" : "THE SOIL BELOW", 0)) {
      WarnImplausibleSoil(context, model, vs, unitWeight, poisson, damping,
                          type == kHalfSpaceFooting ? "THE HALF-SPACE" : "THE SOIL BELOW", 0);
    }
  }
  // A failed read stores nothing and makes the run fatal, after a blank line in the report.
  if (!readOk) {
    Report(context, model, "/,)");
    Refuse(context, model,
           "/,1X,' *** BAD DATA IN SOIL DESCRIPTION BELOW PILE ***',/,1X,'     - WILL CONTINUE TO PROCESS DATA',/,"
           "1X,'     - CANNOT    EXECUTE THIS PROBLEM SET',)");
    return;
  }
  // Applied before storing, so belowVs and belowDamping hold the values ApplySoilFactors leaves.
  ApplySoilFactors(model.run.extensions, vs, damping);
  SoilProfile& soil = model.soil;
  soil.belowVs = vs;
  soil.belowUnitWeight = unitWeight;
  soil.belowPoisson = poisson;
  soil.belowDamping = damping;
  if (!Echoing(model)) return;
  // The heading names the soil by foundation type; any other type gets the table without a
  // heading.
  switch (type) {
    case kPileFoundation:
      Report(context, model, "/,/,1X,'SOIL BELOW PILE',/,1X,15(,'*',),)");
      break;
    case kHalfSpaceFooting:
      Report(context, model, "/,/,1X,'HALF-SPACE SOIL',/,1X,15(,'*',),)");
      break;
    case kMultilayerFooting:
      Report(context, model, "/,/,1X,'SOIL BELOW MULTILAYER SYSTEM',/,1X,28(,'*',),)");
      break;
    default:
      break;
  }
  context.io.Write(model.run.reportChannel,
                 "/,1X,'SHEAR WAVE    UNIT    POISSON''S   MATERIAL',/,1X,' VELOCITY    WEIGHT     RATIO     DAMPING',/,"
                 "5X,A4,6X,A8,)",
                 {model.units.velocityLabel, model.units.unitWeightLabel});
  // 1P scales Vs to one digit before the point in the E field; 0P resets the scale for the F
  // fields that follow.
  context.io.Write(model.run.reportChannel, "1X,1P,E9.2,1X,0P,F11.4,3X,F5.3,3X,F7.3,)",
                 {vs, unitWeight, poisson, damping});
}

}  // namespace trema
