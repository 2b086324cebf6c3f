/*
 * Reads the MASS record of seven numbers into the model's mass totals and checks the four that
 * must not be negative. It warns about implausible values only when all four pass and no fatal
 * input error is set. A failed read reports an error and sets fatalInputError. When the input is
 * echoed, the totals go to the report channel and the mass component file on kMassChannel is
 * rewound and listed; trouble with that file ends the listing with a report line and is not an
 * input error.
 */
#include "input/mass_section.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "input/input_messages.h"
#include "input/item_reader.h"
#include "input/physical_limits.h"
#include "input/plausibility.h"

namespace trema {

namespace {

// Pairs each of the seven totals with its unit label: the mass label for the total mass, and the
// inertia label for the three moments and three products.
void EchoMassTotals(RunContext& context, const AnalysisModel& model) {
  const MassModel& m = model.mass;
  const UnitSystem& u = model.units;
  const int report = model.run.reportChannel;
  context.io.Write(report, "/,/,1X,'MASS CONSTANTS',/,1X,14(,'*',)");
  context.io.Write(report,
                 "/,1X,'TOTAL MASS OF FOOTING  .........',1P,E12.5,1X,A4,/,1X,'MASS MOMENT ABOUT X-AXIS  "
                 "......',1P,E12.5,1X,A10,/,1X,'MASS MOMENT ABOUT Y-AXIS  ......',1P,E12.5,1X,A10,/,1X,'MASS "
                 "MOMENT ABOUT Z-AXIS  ......',1P,E12.5,1X,A10,/,1X,'CROSS PRODUCT X-Y  .............',1P,E12.5,"
                 "1X,A10,/,1X,'CROSS PRODUCT X-Z  .............',1P,E12.5,1X,A10,/,1X,'CROSS PRODUCT Y-Z  "
                 ".............',1P,E12.5,1X,A10",
                 {m.massTotal, u.massLabel, m.massIxx, u.massInertiaLabel, m.massIyy, u.massInertiaLabel,
                  m.massIzz, u.massInertiaLabel, m.massIxy, u.massInertiaLabel, m.massIxz, u.massInertiaLabel,
                  m.massIyz, u.massInertiaLabel});
}

// The component file is listed only and is not part of the deck: its
// messages are the listing's own, not input diagnostics.
void ReportUnreadableFile(RunContext& context, const AnalysisModel& model) {
  context.io.Write(model.run.reportChannel,
                 "/,1X,'*** MASS COMPONENT FILE COULD NOT BE READ - NO COMPONENTS LISTED ***'");
}

void ReportNonNumber(RunContext& context, const AnalysisModel& model) {
  context.io.Write(model.run.reportChannel, "/,1X,'*** MASS COMPONENT FILE HOLDS A VALUE THAT IS NOT A NUMBER ***'");
}

// Lists the components of the mass component file. Each read stops the
// listing at its first failure, so a count far beyond the file's contents
// ends at the end of the file.
void ListMassComponents(RunContext& context, const AnalysisModel& model) {
  ReportWriter& io = context.io;
  const int report = model.run.reportChannel;
  io.Rewind(kMassChannel);

  // ReadFree fills an array, so the single count is read through a one-element array.
  std::array<double, 1> count{};
  const ReadOutcome countOutcome = io.ReadFree(kMassChannel, count);
  if (countOutcome == ReadOutcome::kEndOfFile) {
    ReportUnreadableFile(context, model);
    return;
  }
  if (countOutcome == ReadOutcome::kBadField) {
    ReportNonNumber(context, model);
    return;
  }
  // The count is stored as a number and rounded, so 3.4 lists three components; zero or a negative
  // count lists nothing, not even the header.
  const int n = NearestInt(count[0]);
  if (n <= 0) return;

  const std::string& length = model.units.lengthLabel;
  io.Write(report,
           "/,/,1X,'MASS COMPONENTS  NUMBER OF DEFINED MASSES -',I3,/,1X,15(,'*',),/,/,1X,'  NO.     MASS     "
           "x-local   y-local   z-local','  LENGTH-X  LENGTH-Y  LENGTH-Z ',/,11X,A4,7X,A2,6(,8X,A2,)",
           {n, model.units.massLabel, length, length, length, length, length, length});
  // k counts from 1, so k - 1 components have been listed when the file ends: with n = 5 and the
  // file ending at the third read, the line reads "2 OF 5".
  for (int k = 1; k <= n; ++k) {
    std::array<double, 7> component{};
    const ReadOutcome outcome = io.ReadFree(kMassChannel, component);
    if (outcome == ReadOutcome::kEndOfFile) {
      io.Write(report, "/,1X,'*** MASS COMPONENT FILE ENDED AFTER ',I3,' OF ',I3,' COMPONENTS ***'", {k - 1, n});
      return;
    }
    if (outcome == ReadOutcome::kBadField) {
      ReportNonNumber(context, model);
      return;
    }
    // A value that is not finite, such as one that overflowed to infinity on reading, stops the
    // listing instead of being printed.
    if (!std::all_of(component.begin(), component.end(), [](double v) { return std::isfinite(v); })) {
      io.Write(report, "/,1X,'*** MASS COMPONENT FILE HOLDS A VALUE BEYOND THE RANGE OF NUMBERS ***'");
      return;
    }
    io.Write(report, "1X,I3,1X,F11.3,6(,2X,F8.3,)",
             {k, component[0], component[1], component[2], component[3], component[4], component[5],
              component[6]});
  }
}

}  // namespace

void ReadMassSection(RunContext& context, AnalysisModel& model) {
  MassModel& m = model.mass;
  bool readOk = false;
  {
    // The record is scoped to this block, so it ends before the checks and messages below. The &&
    // chain stops at the first failed read and leaves the later fields as they were.
    ExpectNumbers record(context, model, "MASS", 7);
    readOk = ReadNumber(context, model, m.massTotal) && ReadNumber(context, model, m.massIxx) && ReadNumber(context, model, m.massIyy) &&
             ReadNumber(context, model, m.massIzz) && ReadNumber(context, model, m.massIxy) && ReadNumber(context, model, m.massIxz) &&
             ReadNumber(context, model, m.massIyz);
  }
  if (readOk) {
    // The products of inertia may take either sign.
    bool allowed = CheckPhysical(context, model, m.massTotal, Allowed::kNotNegative, "MASS OF THE FOUNDATION", 6);
    // The check is called before `&& allowed`, so each of the four checks runs and reports even
    // after an earlier one fails; swapping the operands would short-circuit and skip them.
    allowed =
        CheckPhysical(context, model, m.massIxx, Allowed::kNotNegative, "MASS MOMENT OF INERTIA IXX", 5) && allowed;
    allowed =
        CheckPhysical(context, model, m.massIyy, Allowed::kNotNegative, "MASS MOMENT OF INERTIA IYY", 4) && allowed;
    allowed =
        CheckPhysical(context, model, m.massIzz, Allowed::kNotNegative, "MASS MOMENT OF INERTIA IZZ", 3) && allowed;
    // fatalInputError may also have been set by an earlier section, and that too suppresses the
    // plausibility warnings.
    if (allowed && model.run.fatalInputError == kFlagClear) WarnImplausibleMass(context, model);
  }
  if (!readOk) {
    ReportInputMessage(context, model, DiagnosticSeverity::kError,
                       "/,/,' ERROR ENCOUNTERED IN FOUNDATION MASS DESCRIPTION',/,' PROGRAM WILL NOT EXECUTE'",
                       {}, "MASS takes 7 numbers: the mass, Ixx, Iyy, Izz, Ixy, Ixz, Iyz");
    model.run.fatalInputError = kFlagSet;
  }
  // The echo runs even after a failed read, so the totals printed are whatever the read left in
  // place.
  if (model.run.echoInput != kFlagSet) return;
  EchoMassTotals(context, model);
  ListMassComponents(context, model);
}

}  // namespace trema
