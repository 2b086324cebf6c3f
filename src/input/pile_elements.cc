/*
 * Reads the pile's section data and its battered-pile directions from the deck into the foundation
 * and soil arrays, and echoes them to the report when input echo is on. ReadPileElements reads one
 * section per soil layer through ReadSegment, or a single section for a parabolic soil, and checks
 * lengths and areas with CheckPhysical. For a pile foundation it also warns when the layer
 * thicknesses do not add up to the pile length. ReadBatteredPiles reads a plane and an angle per
 * pile and stores nine direction angles for each; a refused plane or a single vertical pile turns
 * the battered option off. Both need the layer and pile counts read before them.
 */
#include "input/pile_elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "input/input_messages.h"
#include "input/item_reader.h"
#include "input/physical_limits.h"

namespace trema {

namespace {

// Reads the section values of segment k (0-based) into their arrays, with
// the layer number and thickness first for a layered soil. Stops at the
// first value that cannot be read.
bool ReadSegment(RunContext& context, AnalysisModel& model, std::size_t k, bool layered) {
  FoundationModel& f = model.foundation;
  ExpectNumbers record(context, model, layered ? "an ELEM row (layer, thickness, rx, ry, area, Ix, Iy, J)"
                                      : "ELEM (rx, ry, area, Ix, Iy, J)",
                       layered ? 8 : 6);
  // For a layered soil the layer number is read and then dropped; only the thickness is kept, in
  // the soil's per-layer array.
  if (layered) {
    double layerNumber = 0.0;
    if (!ReadNumber(context, model, layerNumber)) return false;
    if (!ReadNumber(context, model, model.soil.layerThickness[k])) return false;
  }
  const bool readOk = ReadNumber(context, model, f.pileRadiusX[k]) && ReadNumber(context, model, f.pileRadiusY[k]) &&
                      ReadNumber(context, model, f.pileArea[k]) && ReadNumber(context, model, f.pileInertiaX[k]) &&
                      ReadNumber(context, model, f.pileInertiaY[k]) && ReadNumber(context, model, f.pileTorsionConst[k]);
  // A complete read returns true even when a check below refuses a value. The refusal travels
  // through the fatal flag that CheckPhysical sets, not through this result.
  if (!readOk) return false;
  const std::string segment = layered ? " OF ELEMENT " + std::to_string(k + 1) : std::string(" OF THE PILE");
  // The itemsBack figures count from the torsion constant, the last item read: radius X is 5 back,
  // radius Y 4, the area 3 and, in a layered row, the thickness 6.
  if (layered) CheckPhysical(context, model, model.soil.layerThickness[k], Allowed::kPositive, "THICKNESS" + segment, 6);
  CheckPhysical(context, model, f.pileRadiusX[k], Allowed::kPositive, "RADIUS (X)" + segment, 5);
  CheckPhysical(context, model, f.pileRadiusY[k], Allowed::kPositive, "RADIUS (Y)" + segment, 4);
  CheckPhysical(context, model, f.pileArea[k], Allowed::kPositive, "SECTION AREA" + segment, 3);
  return true;
}

void EchoParabolicElement(RunContext& context, const AnalysisModel& model) {
  const FoundationModel& f = model.foundation;
  context.io.Write(model.run.reportChannel,
                 "/,/,1X,'ELEMENT',/,1X,7(,'*',),/,/,1X,'RADIUS OF PILE (X)  ............',F12.5,/,1X,"
                 "'RADIUS OF PILE (Y)  ............',F12.5,/,1X,'CROSS SECTIONAL AREA  ..........',F12.5,/,1X,"
                 "'MOMENT OF INERTIA (X)  .........',F12.5,/,1X,'MOMENT OF INERTIA (Y)  .........',F12.5,/,1X,"
                 "'TORSIONAL STIFFNESS  ...........',F12.5",
                 {f.pileRadiusX[0], f.pileRadiusY[0], f.pileArea[0], f.pileInertiaX[0], f.pileInertiaY[0],
                  f.pileTorsionConst[0]});
}

void EchoLayeredElements(RunContext& context, const AnalysisModel& model, int segments) {
  const FoundationModel& f = model.foundation;
  const UnitSystem& u = model.units;
  const int report = model.run.reportChannel;
  context.io.Write(report,
                 "/,/,1X,'ELEMENT',/,1X,7(,'*',),/,/,1X,'LAYER  LAYER   PILE    PILE     CROSS    MOMENT OF  "
                 "MOMENT OF','  TORSIONAL',/,1X,' NO.   DEPTH  RADIUS  RADIUS  SECTIONAL   INERTIA    INERTIA ',"
                 "'  STIFFNESS',/,1X,'                (X)     (Y)      AREA       ''(X)      (Y)',/,10X,A2,6X,A2,"
                 "5X,A2,5X,A7,2X,A9,2X,A9,2X,A9",
                 {u.lengthLabel, u.lengthLabel, u.lengthLabel, u.areaLabel, u.sectionInertiaLabel,
                  u.sectionInertiaLabel, u.sectionInertiaLabel});
  // All rows go into one value list, eight values per segment in the order of the row format, and
  // are written by a single call.
  FieldValues rows;
  for (int k = 0; k < segments; ++k) {
    const auto i = static_cast<std::size_t>(k);
    rows.emplace_back(k + 1);
    rows.emplace_back(model.soil.layerThickness[i]);
    rows.emplace_back(f.pileRadiusX[i]);
    rows.emplace_back(f.pileRadiusY[i]);
    rows.emplace_back(f.pileArea[i]);
    rows.emplace_back(f.pileInertiaX[i]);
    rows.emplace_back(f.pileInertiaY[i]);
    rows.emplace_back(f.pileTorsionConst[i]);
  }
  context.io.Write(report, "1X,I3,2X,0P,F7.3,1X,F6.3,1X,F7.3,3X,1P,E10.3,1X,1P,E10.3,1X,1P,E10.3,1X,1P,E9.2",
                 rows);
}

// The elements of a pile in layered soil follow it from head to tip: their
// thicknesses should add up to the pile length of the constants. A
// difference is almost surely a typing error (the analysis takes the
// elements as they are): warned with both figures at the first element.
void CheckElementsAddUpToPileLength(RunContext& context, const AnalysisModel& model, int segments,
                                    std::size_t firstItem) {
  double sum = 0.0;
  for (int k = 0; k < segments; ++k) sum += model.soil.layerThickness[static_cast<std::size_t>(k)];
  const double length = model.foundation.pileLength;
  // A refused deck (a thickness of 0, the deck ending inside ELEM) has told
  // what is wrong already.
  if (model.run.fatalInputError != kFlagClear || firstItem + 1 >= context.diagnostics.workItems.size()) return;
  // The tolerance is a thousandth of the length. For a length of 20, a sum of 20.015 differs by
  // 0.015, which is within 0.02, so no warning is given. No segments, or a zero, negative or NaN
  // length, also gives no warning.
  if (segments <= 0 || !(length > 0.0) || std::abs(sum - length) <= 1e-3 * length) return;
  const std::string& unit = model.units.lengthLabel;
  const auto figure = [&unit](double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6g", value);
    // Trailing blanks of the unit label are cut. An all-blank label leaves no unit, because npos +
    // 1 wraps to 0.
    return std::string(text) + " " + std::string(unit.substr(0, unit.find_last_not_of(' ') + 1));
  };
  NoteItemWarning(context, model, firstItem + 1,
                  "THE ELEMENT THICKNESSES ADD UP TO " + figure(sum) + ", THE PILE LENGTH IS " + figure(length),
                  "the elements follow the pile from head to tip: make their thicknesses add up to the pile length "
                  "given after CONS (" +
                      figure(length) + "), or mend the length");
}

}  // namespace

void ReadPileElements(RunContext& context, AnalysisModel& model) {
  // Any soil kind other than the parabolic one is read as layered.
  const bool layered = model.soil.soilMediaKind != kParabolicSoil;
  // The per-layer arrays hold 30 segments; the section refuses more layers,
  // and the bound keeps any other value of layerCount inside the arrays.
  const int segments = std::clamp(NearestInt(model.soil.layerCount), 0, kMaxLayers);

  bool readOk = true;
  if (layered) {
    // The position taken before any segment is read is where the length warning is later anchored.
    const std::size_t firstItem = context.io.RecordPosition(model.run.inputChannel);
    // The loop stops at the first segment that cannot be read; the arrays of the later segments
    // are left as they were.
    for (int k = 0; k < segments && readOk; ++k) readOk = ReadSegment(context, model, static_cast<std::size_t>(k), true);
    if (readOk && model.foundation.foundationType == kPileFoundation) {
      CheckElementsAddUpToPileLength(context, model, segments, firstItem);
    }
  } else {
    readOk = ReadSegment(context, model, 0, false);
  }
  if (!readOk) {
    ReportInputMessage(context, model, DiagnosticSeverity::kError,
                       "/,/,' ERROR ENCOUNTERED WHILE READING ELEMENT DATA',' PR   OGRAM WILL NOT EXECUTE'");
    model.run.fatalInputError = kFlagSet;
  }

  // The echo runs after a read error too, printing whatever the arrays hold.
  if (model.run.echoInput != kFlagSet) return;
  if (layered) {
    EchoLayeredElements(context, model, segments);
  } else {
    EchoParabolicElement(context, model);
  }
}

void ReadBatteredPiles(RunContext& context, AnalysisModel& model) {
  FoundationModel& f = model.foundation;
  const int report = model.run.reportChannel;
  // The unclamped count n, not piles, decides the single-pile case below.
  const int n = NearestInt(f.pileCount);
  // The direction-angle arrays hold 500 piles; the section refuses more.
  const int piles = std::clamp(n, 0, kMaxPiles);

  for (int k = 0; k < piles; ++k) {
    // The outcomes of these reads are not tested: a number that cannot be
    // read counts as 0.
    double pileNumber = 0.0;
    double angle = 0.0;
    Cell plane;
    int status = 0;
    // The three reads take the pile number, the plane word and the angle in deck order; the pile
    // number is not used after the read.
    READIT(context, model, kReadNumber, pileNumber, plane, status);
    READIT(context, model, kReadWord, pileNumber, plane, status);
    READIT(context, model, kReadNumber, angle, plane, status);

    // A zero angle turns the option off only in a deck with exactly one pile; with several piles a
    // zero angle is stored as it stands.
    if (n == 1 && angle == 0.0) {
      ReportInputMessage(context, model, DiagnosticSeverity::kWarning,
                         "/,/,1X,'ANGLE BETWEEN PILE AND VERTICAL IS ZERO,',' THEREFORE THE PILE IS NOT BATTERED.',/,"
                         "1X,'BATTERED OPTION WILL BE IGNORED.'",
                         {}, "give the angle between the pile and the vertical in degrees, or leave BATT out");
      f.batteredOn = kFlagClear;
      return;
    }
    // The plane is compared as a four-character cell, so XZ and YZ match only when followed by two
    // blanks.
    const bool inXz = plane.view() == "XZ  ";
    const bool inYz = plane.view() == "YZ  ";
    if (!inXz && !inYz) {
      // The plane is the item before the angle.
      std::size_t last = 0;
      // The plane item is one before the angle, which was the last item read; with no item known,
      // the all-ones index is used.
      const std::size_t planeItem = LastItemIndex(context, model, last) && last > 0 ? last - 1 : static_cast<std::size_t>(-1);
      const FieldValue values[] = {plane};
      ReportItemMessage(context, model, DiagnosticSeverity::kWarning, planeItem,
                        "/,/,1X,'UNRECOGNIZED PLANE',A4,'FOR BATTERED PILES',/,1X,'BATTERED OPTION WILL BE IGNORED.'",
                        values, [&] {
                          std::string hint = BlankAfterSeparatorHint(context, planeItem);
                          return hint.empty() ? std::string("the plane of a battered pile is XZ or YZ") : hint;
                        }());
      // Turning the option off and returning stops the reading of the remaining piles; the angles
      // already stored for earlier piles stay in the arrays.
      f.batteredOn = kFlagClear;
      return;
    }
    const std::array<double, 9> angles = BatteredPileAngles(inXz, angle);
    // Each pile's nine direction angles fill column k of the angle table.
    for (std::size_t j = 0; j < 9; ++j) f.pileDirectionAngles[j][static_cast<std::size_t>(k)] = angles[j];

    if (model.run.echoInput == kFlagSet) {
      // The header is written once, before the first pile's lines.
      if (k == 0) context.io.Write(report, "/,/,1X,'BATTERED PILES',/,1X,14(,'*',),/,/");
      if (inXz) {
        context.io.Write(report,
                       "1X,'PILE NO.',I3,' BATTERED IN XZ PLANE',/,1X,'ANGLE BETWEEN PILE AND VERTICAL = ',F7.2,1X,"
                       "'deg.'",
                       {k + 1, angle});
      } else {
        context.io.Write(report,
                       "1X,'PILE NO.',I3,' BATTERED IN YZ PLANE',/,1X,'ANGLE BETWEEN PILE AND VERTICAL = ',F7.2,1X,"
                       "'deg.'",
                       {k + 1, angle});
      }
    }
  }
}

}  // namespace trema
