#include "input/gravity_section.h"

#include <cmath>
#include <string>

#include "input/input_messages.h"
#include "input/item_reader.h"

namespace trema {

namespace {

// The 18 unit labels of one system, each at its full printed width.
struct UnitLabels {
  const char* length;
  const char* moment;
  const char* force;
  const char* pressure;
  const char* unitWeight;
  const char* acceleration;
  const char* area;
  const char* velocity;
  const char* sectionInertia;
  const char* mass;
  const char* massInertia;
  const char* translationStiffness;
  const char* rotationStiffness;
  const char* crossStiffness;
  const char* massEccentricity;
  const char* translationDamping;
  const char* crossDamping;
  const char* rotationDamping;
};

// Feet, pounds, slugs.
constexpr UnitLabels kEnglishLabels = {
    "ft",         "lb-ft",    "lb ",       "psf",     "lb/ft**3",      "ft/s**2",
    "ft**2",      "ft/s",     "ft**4",     "slug",    "slug-ft**2",    "lb/ft",
    "lb-ft/rad",  "lb/rad",   "slug-ft",   "lb-sec/rad-ft",            "lb-sec/rad**2",
    "lb-ft-sec/rad**2",
};

// Metres, kilonewtons, megagrams. "kN." is the report's own force label.
constexpr UnitLabels kSiLabels = {
    "m ",         "kN-m ",    "kN.",       "kPa",     "kN/m**3 ",      "m/s**2 ",
    "m**2 ",      "m/s ",     "m**4 ",     "Mg  ",    "Mg-m**2   ",    "kN/m ",
    "kN-m/rad ",  "kN/rad",   "Mg-m   ",   "kN-sec/rad-m ",            "kN-sec/rad**2",
    "kN-m-sec/rad**2 ",
};

void ApplyLabels(UnitSystem& units, const UnitLabels& labels) {
  units.lengthLabel = labels.length;
  units.momentLabel = labels.moment;
  units.forceLabel = labels.force;
  units.pressureLabel = labels.pressure;
  units.unitWeightLabel = labels.unitWeight;
  units.accelerationLabel = labels.acceleration;
  units.areaLabel = labels.area;
  units.velocityLabel = labels.velocity;
  units.sectionInertiaLabel = labels.sectionInertia;
  units.massLabel = labels.mass;
  units.massInertiaLabel = labels.massInertia;
  units.translationStiffnessLabel = labels.translationStiffness;
  units.rotationStiffnessLabel = labels.rotationStiffness;
  units.crossStiffnessLabel = labels.crossStiffness;
  units.massEccentricityLabel = labels.massEccentricity;
  units.translationDampingLabel = labels.translationDamping;
  units.crossDampingLabel = labels.crossDamping;
  units.rotationDampingLabel = labels.rotationDamping;
}

}  // namespace

// Reads g after GRAV. Its size chooses the system the whole report is
// labelled in: above 10 English (g about 32.2 ft/s**2), otherwise SI (about
// 9.81 m/s**2). The numbers of the deck are never converted.
void ReadGravity(RunContext& context, AnalysisModel& model) {
  UnitSystem& units = model.units;
  const int report = model.run.reportChannel;
  double value = 0.0;
  Cell word;
  int status = 0;
  READIT(context, model, kReadNumber, value, word, status);
  units.gravity = value;
  if (status <= 0) {
    units.gravitySet = kFlagClear;
    ReportInputMessage(context, model, DiagnosticSeverity::kError,
                       "/,/,' ERROR ENCOUNTERED WHILE READING GRAV. CONSTANT',/,' PROGRAM WILL NOT EXECUTE'", {},
                       "GRAV takes one number: 9.81 for SI units, 32.2 for English units");
    model.run.fatalInputError = kFlagSet;
    return;
  }

  // A value that is not a number (NaN) chooses no system and keeps the
  // previous one; the analysis refuses such a constant anyway.
  if (!std::isnan(value)) units.unitSystem = value > 10.0 ? kEnglishUnits : kSiUnits;
  ApplyLabels(units, units.unitSystem == kEnglishUnits ? kEnglishLabels : kSiLabels);

  if (model.run.echoInput == kFlagSet && model.run.fatalInputError == kFlagClear) {
    context.io.Write(report, "/,/,1X,'GRAVITATIONAL CONSTANT SET TO',F7.2,1X,A7,/,1X,44(,'*',)",
                   {value, units.accelerationLabel});
  }
}

}  // namespace trema
