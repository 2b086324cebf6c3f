/*
 * Reads the side layers of an embedded foundation into model.soil, checks and echoes each one, and
 * with the side cap on reads a weakened zone after every layer. ReadSideLayers first reads the
 * count. It then reads one record of six numbers per layer and, with the side cap, one record of
 * four. The run's soil factors are applied once all layers are in, before the echo. A failed read
 * drops the embedment and side-cap flags and stops; a count out of range does the same and also
 * makes the run fatal. SideLayerRows supplies the row values for this echo and for the half-space
 * echo in soil_constants.
 */
#include "input/side_layers_section.h"

#include <cmath>
#include <string>

#include "input/input_messages.h"
#include "input/item_reader.h"
#include "input/physical_limits.h"
#include "input/plausibility.h"
#include "input/soil_factors.h"

namespace trema {
namespace {

// Clearing both flags turns off the embedment and the side cap for the rest of the run; values
// already stored in `soil` are left as they are.
void DropEmbedment(SoilProfile& soil) {
  soil.embedded = kFlagClear;
  soil.sideCapOn = kFlagClear;
}

}  // namespace

// Six values per layer, flattened in row order so that one repeated six-field layout writes one
// line per layer; e.g. n = 2 gives 12 values, starting with layer number 1 and then number 2 in
// the seventh place.
FieldValues SideLayerRows(const SoilProfile& soil, int n) {
  FieldValues rows;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    rows.emplace_back(i + 1);
    rows.emplace_back(soil.sideThickness[k]);
    rows.emplace_back(soil.sideVs[k]);
    rows.emplace_back(soil.sideUnitWeight[k]);
    rows.emplace_back(soil.sidePoisson[k]);
    rows.emplace_back(soil.sideDamping[k]);
  }
  return rows;
}

void ReadSideLayers(RunContext& context, AnalysisModel& model) {
  SoilProfile& soil = model.soil;
  const int report = model.run.reportChannel;
  const auto readError = [&] {
    ReportInputMessage(context, model, DiagnosticSeverity::kWarning,
                       "/,/,' ERROR ENCOUNTERED WHILE READING EMBEDDED OR',' ISO   LATION DATA',/,"
                       "' PROGRAM WILL IGNORE THESE',' OPTIONS'");
    DropEmbedment(soil);
  };

  double count = 0.0;
  if (!ReadNumber(context, model, count)) {
    readError();
    return;
  }
  // NaN maps to -1 so that it fails the range test below; other values are rounded by NearestInt,
  // so 2.4 is taken as 2 layers.
  const int n = std::isnan(count) ? -1 : NearestInt(count);
  if (n < 0 || n > kMaxSideLayers) {
    ReportInputMessage(context, model, DiagnosticSeverity::kError,
                       "/,/,1X,'ERROR - NUMBER OF SIDE LAYERS MUST BE FROM 0 TO 30',/,"
                       "' EMBEDDED OPTION IGNORED - PROGRAM WILL NOT EXECUTE'",
                       {},
                       "the count read is " + (std::isnan(count) ? std::string("not a number") : std::to_string(n)) +
                           "; it must lie from 0 to 30");
    DropEmbedment(soil);
    model.run.fatalInputError = kFlagSet;
    return;
  }
  // The count is stored as read, while the loops below use the rounded n.
  soil.sideLayerCount = count;

  // Taken once before the loop: readError clears sideCapOn, but each of its calls is followed by a
  // return.
  const bool sideCap = soil.sideCapOn == kFlagSet;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    double layerNumber = 0.0;
    bool readOk = false;
    {
      // The braces end `record` right after the read, before the checks below report on the
      // values.
      ExpectNumbers record(context, model, "a side layer (number, thickness, Vs, unit weight, Poisson's ratio, damping)", 6);
      // The layer number is read only to keep the items in step; the layer is stored by position.
      readOk = ReadNumbers(context, model, layerNumber, soil.sideThickness[k], soil.sideVs[k], soil.sideUnitWeight[k],
                           soil.sidePoisson[k], soil.sideDamping[k]);
    }
    if (!readOk) {
      readError();
      return;
    }
    const std::string layer = "SIDE LAYER " + std::to_string(i + 1);
    // The last argument counts items back from the last one read: thickness is 4 before damping in
    // the six-number record, and CheckSoilLayer's 0 marks damping as the last. Plausibility
    // warnings come only when the layer passes the physical checks.
    CheckPhysical(context, model, soil.sideThickness[k], Allowed::kPositive, "THICKNESS OF " + layer, 4);
    if (CheckSoilLayer(context, model, soil.sideUnitWeight[k], soil.sidePoisson[k], soil.sideDamping[k], layer, 0)) {
      WarnImplausibleSoil(context, model, soil.sideVs[k], soil.sideUnitWeight[k], soil.sidePoisson[k],
                          soil.sideDamping[k], layer, 0);
    }
    if (sideCap) {
      {
        ExpectNumbers record(context, model, "a side-cap zone (ratio, Poisson's ratio, damping, thickness)", 4);
        readOk = ReadNumbers(context, model, soil.sideWeakModulusRatio[k], soil.sideWeakPoisson[k], soil.sideWeakDamping[k],
                             soil.sideWeakThickness[k]);
      }
      if (!readOk) {
        readError();
        return;
      }
      CheckPhysical(context, model, soil.sideWeakPoisson[k], Allowed::kPoisson,
                    "POISSON'S RATIO OF THE SIDE-CAP ZONE OF " + layer, 2);
      CheckPhysical(context, model, soil.sideWeakDamping[k], Allowed::kNotNegative,
                    "DAMPING RATIO OF THE SIDE-CAP ZONE OF " + layer, 1);
    } else {
      // Without the side cap, the zone is the layer itself: modulus ratio 1, the layer's Poisson's
      // ratio and damping, and no thickness.
      soil.sideWeakModulusRatio[k] = 1.0;
      soil.sideWeakPoisson[k] = soil.sidePoisson[k];
      soil.sideWeakDamping[k] = soil.sideDamping[k];
      soil.sideWeakThickness[k] = 0.0;
    }
  }
  // Applied after all layers are read and before the echo, so the echo shows the values as
  // ApplySoilFactorsToSideLayers leaves them.
  ApplySoilFactorsToSideLayers(model.run.extensions, soil, n);

  if (model.run.echoInput == kFlagSet) {
    const UnitSystem& units = model.units;
    context.io.Write(report,
                   "/,/,1X,'EMBEDDED OPTION',/,1X,15(,'*',),/,/,1X,'NUMBER OF SIDE LAYERS  -  ',I3,/,/,"
                   "1X,'LAYER  THICKNESS  SHEAR WAVE   UNIT    POISSONS','  MATERIAL',/,"
                   "1X,' NO.    OF LAYER   VELOCITY   WEIHT    RATIO  ','   DAMPING',/,11X,A2,8X,A4,6X,A8",
                   {n, units.lengthLabel, units.velocityLabel, units.unitWeightLabel});
    const FieldValues rows = SideLayerRows(soil, n);
    context.io.Write(report, "1X,I3,4X,F7.3,3X,F7.2,3X,F9.3,2X,F7.3,3X,F7.3", rows);
    if (sideCap) {
      context.io.Write(report,
                     "/,/,1X,'SIDE-CAP (WEAKENING) OF SIDE LAYERS',/,1X,36(,'*',),/,/,"
                     "1X,'LAYER  SHEAR MODULUS  ',/,1X,' NO.       RATIO        ',/");
      FieldValues capRows;
      for (int i = 0; i < n; ++i) {
        capRows.emplace_back(i + 1);
        capRows.emplace_back(soil.sideWeakModulusRatio[static_cast<std::size_t>(i)]);
      }
      context.io.Write(report, "1X,I3,5X,F7.3,6X", capRows);
    }
  }

  if (sideCap) {
    // The zone thickness is read as a ratio to the equivalent radius and becomes a length only
    // after the echo; e.g. ratio 0.2 with radius 1.5 gives 0.3. equivalentRadius must already hold
    // the foundation's value.
    for (int i = 0; i < n; ++i) soil.sideWeakThickness[static_cast<std::size_t>(i)] *= model.foundation.equivalentRadius;
  }
}

}  // namespace trema
