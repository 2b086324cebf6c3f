/*
 * Warns of values that are physically allowed but unusual for soils, foundation plans, masses and
 * pile moduli, without refusing the deck. Each value is judged in the ranges of the deck's unit
 * system. Each public check compares a value with a Range. When the value is outside, the check
 * looks for a common unit slip whose converted value would fall inside and names it in the hint;
 * otherwise it gives the usual span. Warn attaches the message to an item counted back from the
 * last one read, so each check must run right after the values it judges have been read. The
 * checks that depend on units do nothing while the unit system is not set.
 */
#include "input/plausibility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "input/input_messages.h"

namespace trema {

namespace {

// The bounds of one rule in the deck's units, with the unit's name.
struct Range {
  double low;
  double high;
  const char* unit;
  // Both bounds count as inside the range.
  bool Holds(double value) const { return value >= low && value <= high; }
};

bool English(const AnalysisModel& model) { return model.units.unitSystem == kEnglishUnits; }
bool UnitsKnown(const AnalysisModel& model) { return model.units.unitSystem != kNotSet; }

// A figure as an engineer writes it: three significant digits, a power of
// ten as "3E7".
std::string Figure(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3g", value);
  std::string figure = text;
  // "%.3g" writes 3E7 as "3e+07". The sign is skipped and the leading zeros of the exponent are
  // dropped, keeping at least one digit, which gives "3E7"; likewise 1.5e-05 gives "1.5E-5". A
  // figure without an exponent is returned as printed.
  const std::size_t e = figure.find('e');
  if (e == std::string::npos) return figure;
  std::size_t digits = e + 1;
  const bool negative = figure[digits] == '-';
  ++digits;
  while (digits + 1 < figure.size() && figure[digits] == '0') ++digits;
  return figure.substr(0, e) + (negative ? "E-" : "E") + figure.substr(digits);
}

std::string Bounds(const Range& range) { return Figure(range.low) + " TO " + Figure(range.high) + " " + range.unit; }

// The work record `itemsBack` items before the last one read.
std::size_t ItemBack(RunContext& context, const AnalysisModel& model, int itemsBack) {
  std::size_t last = 0;
  // With no item read, or fewer items than itemsBack, the all-ones index stands for no position.
  if (!LastItemIndex(context, model, last) || last < static_cast<std::size_t>(itemsBack)) {
    return static_cast<std::size_t>(-1);
  }
  return last - static_cast<std::size_t>(itemsBack);
}

// A value read after a decimal comma ("0,33" read as 0 and 33) is first of
// all that: the hint says so before the rule's own.
void Warn(RunContext& context, const AnalysisModel& model, int itemsBack, std::string message, std::string hint) {
  const std::size_t item = ItemBack(context, model, itemsBack);
  if (std::string comma = DecimalCommaBefore(context, item); !comma.empty()) hint = comma + "; else " + hint;
  NoteItemWarning(context, model, item, std::move(message), std::move(hint));
}

// "<WHAT> (<value>) IS OUTSIDE THE USUAL <low> TO <high> <unit>".
std::string Outside(std::string_view what, double value, const Range& range) {
  return std::string(what) + " (" + Figure(value) + ") IS OUTSIDE THE USUAL " + Bounds(range);
}

void WarnUnitWeight(RunContext& context, const AnalysisModel& model, double value, std::string_view what,
                    int itemsBack) {
  const bool english = English(model);
  const Range range = english ? Range{75.0, 160.0, "lb/ft3"} : Range{12.0, 25.0, "kN/m3"};
  if (range.Holds(value)) return;
  std::string hint;
  // Each guess is a span of densities whose converted weight would be usual. For example, 1800
  // kg/m3 gives 1800 x 9.81 / 1000 = 17.7 kN/m3, and 2 Mg/m3 gives 19.6 kN/m3.
  if (!english && value >= 1000.0 && value <= 2600.0) {
    hint = "reads like a density in kg/m3: the unit weight is in kN/m3, rho x g = " + Figure(value * 9.81 / 1000.0) +
           " kN/m3";
  } else if (!english && value >= 1.0 && value <= 2.6) {
    hint = "reads like a density in Mg/m3 (t/m3): the unit weight is in kN/m3, rho x g = " + Figure(value * 9.81) +
           " kN/m3";
  } else if (english && value >= 2.3 && value <= 5.0) {
    hint =
        "reads like a density in slug/ft3: the unit weight is in lb/ft3, rho x g = " + Figure(value * 32.2) + " lb/ft3";
  } else if (english && value >= 0.075 && value <= 0.16) {
    hint = "reads like kip/ft3: the unit weight is in lb/ft3, " + Figure(value * 1000.0) + " lb/ft3";
  } else {
    hint = english ? "the unit weight of soil is about 75 to 160 lb/ft3 (115 for a medium sand)"
                   : "the unit weight of soil is about 12 to 25 kN/m3 (18 for a medium sand)";
  }
  Warn(context, model, itemsBack, Outside("UNIT WEIGHT OF " + std::string(what), value, range), std::move(hint));
}

void WarnShearWaveVelocity(RunContext& context, const AnalysisModel& model, double value, std::string_view what,
                           int itemsBack) {
  const bool english = English(model);
  const Range range = english ? Range{100.0, 10000.0, "ft/s"} : Range{30.0, 3000.0, "m/s"};
  if (range.Holds(value)) return;
  std::string hint;
  // The slips are tried in this order, and the first whose converted value lies in the range is
  // named. For example, 200000 gives 200, so it reads as mm/s. 5000 m/s is too high, its
  // thousandth 5 is too low, and 5000 / 3.281 = 1524 is in range, so it reads as ft/s.
  if (!english && range.Holds(value / 1000.0)) {
    hint = "reads like mm/s: the velocity is in m/s, " + Figure(value / 1000.0) + " m/s";
  } else if (!english && range.Holds(value * 1000.0)) {
    hint = "reads like km/s: the velocity is in m/s, " + Figure(value * 1000.0) + " m/s";
  } else if (!english && range.Holds(value / 3.281)) {
    hint = "reads like ft/s: with GRAV 9.81 the velocity is in m/s, " + Figure(value / 3.281) + " m/s";
  } else if (english && range.Holds(value * 3.281)) {
    hint = "reads like m/s: with GRAV 32.2 the velocity is in ft/s, " + Figure(value * 3.281) + " ft/s";
  } else if (english && range.Holds(value / 12.0)) {
    hint = "reads like in/s: the velocity is in ft/s, " + Figure(value / 12.0) + " ft/s";
  } else {
    hint = english ? "shear wave velocities of soil and soft rock lie within about 100 to 10000 ft/s"
                   : "shear wave velocities of soil and soft rock lie within about 30 to 3000 m/s";
  }
  Warn(context, model, itemsBack, Outside("SHEAR WAVE VELOCITY OF " + std::string(what), value, range),
       std::move(hint));
}

}  // namespace

void WarnImplausibleSoil(RunContext& context, const AnalysisModel& model, double vs, double unitWeight, double poisson,
                         double damping, std::string_view what, int dampingItemsBack) {
  // The velocity and unit-weight ranges depend on the unit system; the Poisson and damping checks
  // below run in any case.
  if (UnitsKnown(model)) {
    // The soil values are read in the order velocity, unit weight, Poisson's ratio, damping, so
    // they lie 3, 2, 1 and 0 items before the damping ratio.
    WarnShearWaveVelocity(context, model, vs, what, dampingItemsBack + 3);
    WarnUnitWeight(context, model, unitWeight, what, dampingItemsBack + 2);
  }
  // Exactly 0.5 passes CheckPhysical's Poisson rule, so here it only draws a warning.
  if (poisson == 0.5) {
    Warn(context, model, dampingItemsBack + 1, "POISSON'S RATIO OF " + std::string(what) + " IS 0.5",
         "0.5 is an incompressible soil, without a finite P-wave velocity: for a saturated soil write 0.49");
  }
  if (damping > 0.3) {
    // A ratio of 1 or more is taken as a percentage: 5 becomes "5 % is written 0.05". Between 0.3
    // and 1, for example 0.5, the hint gives the value as 50 %.
    const std::string hint = damping >= 1.0
                                 ? "the damping ratio is a ratio, not a percentage: " + Figure(damping) +
                                       " % is written " + Figure(damping / 100.0)
                                 : "a damping ratio of " + Figure(damping * 100.0) +
                                       " % is far above the 2 to 10 % of soils: the ratio of 5 % is written 0.05";
    Warn(context, model, dampingItemsBack,
         "DAMPING RATIO OF " + std::string(what) + " (" + Figure(damping) + ") IS ABOVE 0.3", hint);
  }
}

void WarnImplausiblePlan(RunContext& context, const AnalysisModel& model) {
  if (!UnitsKnown(model)) return;
  const FoundationModel& f = model.foundation;
  const bool english = English(model);
  const Range range = english ? Range{0.3, 650.0, "ft"} : Range{0.1, 200.0, "m"};
  const bool rectangle = f.geometryType == kRectangularGeometry;
  struct Side {
    double value;
    const char* name;
    int itemsBack;
  };
  std::vector<Side> sides;
  if (rectangle) {
    // Side A is read before side B and so lies one item back; the radius is the last item read.
    sides = {{f.sideA, "SIDE A", 1}, {f.sideB, "SIDE B", 0}};
  } else {
    sides = {{f.footingRadius, "RADIUS", 0}};
  }
  for (const Side& side : sides) {
    if (range.Holds(side.value)) continue;
    std::string hint;
    if (!english && range.Holds(side.value / 1000.0)) {
      hint = "reads like mm: lengths are in m, " + Figure(side.value / 1000.0) + " m";
    } else if (!english && range.Holds(side.value / 100.0)) {
      hint = "reads like cm: lengths are in m, " + Figure(side.value / 100.0) + " m";
    } else if (english && range.Holds(side.value / 12.0)) {
      hint = "reads like inches: lengths are in ft, " + Figure(side.value / 12.0) + " ft";
    } else {
      hint = english ? "plan dimensions of machine foundations lie within about 0.3 to 650 ft"
                     : "plan dimensions of machine foundations lie within about 0.1 to 200 m";
    }
    Warn(context, model, side.itemsBack, Outside(std::string(side.name) + " OF THE FOUNDATION", side.value, range),
         std::move(hint));
  }
}

void WarnImplausibleMass(RunContext& context, const AnalysisModel& model) {
  if (!UnitsKnown(model)) return;
  const FoundationModel& f = model.foundation;
  const MassModel& m = model.mass;
  const bool english = English(model);
  const bool rectangle = f.geometryType == kRectangularGeometry;
  // The plan area is a x b for a rectangle and pi r^2 for any other geometry. The half-diagonal is
  // the farthest a point of the plan lies from its centre.
  const double area = rectangle ? f.sideA * f.sideB : 3.14159265358979 * f.footingRadius * f.footingRadius;
  const double halfDiagonal = rectangle ? 0.5 * std::hypot(f.sideA, f.sideB) : f.footingRadius;
  // Written as !(x > 0) so that zero, negative and NaN areas or masses all skip the checks.
  if (!(area > 0.0) || !(m.massTotal > 0.0)) return;
  // A plan already warned of gives no measure for the mass.
  const Range plan = english ? Range{0.3, 650.0, "ft"} : Range{0.1, 200.0, "m"};
  const bool planPlausible = rectangle ? plan.Holds(f.sideA) && plan.Holds(f.sideB) : plan.Holds(f.footingRadius);
  // A plan outside its range also skips the radius-of-gyration checks below.
  if (!planPlausible) return;
  const char* length = english ? "ft" : "m";
  // The mass per plan area as the thickness of a concrete block of that plan
  // (2.4 Mg/m3, 4.66 slug/ft3), machine included.
  const double concrete = english ? 4.66 : 2.4;
  // For example, 48 Mg over a 4 by 5 m plan gives 48 / (2.4 x 20) = 1 m, which is within 0.2 to 10
  // m. The same mass entered in kg, 48000, gives 1000 m; its thousandth is in range, so the kg
  // hint names 48 Mg.
  const double thickness = m.massTotal / (concrete * area);
  const Range range = english ? Range{0.66, 33.0, "ft"} : Range{0.2, 10.0, "m"};
  if (!range.Holds(thickness)) {
    std::string hint;
    if (!english && range.Holds(thickness / 1000.0)) {
      hint = "reads like a mass in kg: the mass is in Mg (t), " + Figure(m.massTotal / 1000.0) + " Mg";
    } else if (english && range.Holds(thickness / 32.2)) {
      hint = "reads like a weight in lb: the mass is in slug (weight / 32.2), " + Figure(m.massTotal / 32.2) + " slug";
    } else {
      hint = std::string("the mass is ") + (english ? "in slug" : "in Mg (t)") + " and the plan in " + length +
             ": mass and plan usually give a concrete block " + Figure(range.low) + " to " + Figure(range.high) + " " +
             length + " thick";
    }
    // The mass lies 6 items before the last one read, ahead of IXX, IYY and IZZ at 5, 4 and 3.
    Warn(context, model, 6,
         "MASS " + Figure(m.massTotal) + " OVER A PLAN OF " + Figure(area) + " " + length + "2 IS A CONCRETE BLOCK " +
             Figure(thickness) + " " + length + " THICK, OUTSIDE THE USUAL " + Bounds(range),
         std::move(hint));
  }
  struct Inertia {
    double value;
    const char* name;
    int itemsBack;
  };
  const Inertia inertias[] = {{m.massIxx, "IXX", 5}, {m.massIyy, "IYY", 4}, {m.massIzz, "IZZ", 3}};
  for (const Inertia& inertia : inertias) {
    // A negative moment counts as zero. On a 4 by 5 m plan the half-diagonal is 0.5 x sqrt(41) =
    // 3.20 m. IXX 1000 with mass 48 gives sqrt(20.8) = 4.56 m, which is warned of.
    const double radius = std::sqrt(std::max(inertia.value, 0.0) / m.massTotal);
    if (!(radius > halfDiagonal)) continue;
    std::string hint = std::string("the radius of gyration sqrt(") + inertia.name + " / mass) is " + Figure(radius) +
                       " " + length + ", beyond the plan's half-diagonal " + Figure(halfDiagonal) + " " + length +
                       ": the moments of inertia are about the centre of gravity, in " +
                       (english ? "slug-ft2" : "Mg-m2");
    // The kg-m2 reading is offered only if it would bring the radius within the half-diagonal:
    // 1000 read as 1 Mg-m2 gives sqrt(1/48) = 0.14 m.
    if (!english && std::sqrt(inertia.value / 1000.0 / m.massTotal) <= halfDiagonal) {
      hint += " (" + Figure(inertia.value / 1000.0) + " Mg-m2 if it was given in kg-m2)";
    }
    Warn(context, model, inertia.itemsBack,
         std::string("RADIUS OF GYRATION OF ") + inertia.name + " (" + Figure(radius) + " " + length +
             ") EXCEEDS THE HALF-DIAGONAL OF THE PLAN (" + Figure(halfDiagonal) + " " + length + ")",
         std::move(hint));
  }
}

void WarnImplausiblePileModulus(RunContext& context, const AnalysisModel& model, double modulus, int itemsBack) {
  if (!UnitsKnown(model)) return;
  const bool english = English(model);
  // 5E6 to 5E8 kN/m2 (timber to steel), 20.885 psf to the kN/m2.
  const Range range = english ? Range{1.0e8, 1.0e10, "lb/ft2"} : Range{5.0e6, 5.0e8, "kN/m2"};
  if (range.Holds(modulus)) return;
  std::string hint;
  // The slips are tried as MPa, then GPa, then Pa. For example, a modulus of 30000 in MPa times
  // 1000 is 3E7 kN/m2, 200 in GPa gives 2E8, and 2E11 in Pa gives 2E8.
  if (!english && range.Holds(modulus * 1000.0)) {
    hint = "reads like MPa: the modulus is in kN/m2 (kPa), " + Figure(modulus * 1000.0) + " kN/m2";
  } else if (!english && range.Holds(modulus * 1.0e6)) {
    hint = "reads like GPa: the modulus is in kN/m2 (kPa), " + Figure(modulus * 1.0e6) + " kN/m2";
  } else if (!english && range.Holds(modulus / 1000.0)) {
    hint = "reads like N/m2 (Pa): the modulus is in kN/m2 (kPa), " + Figure(modulus / 1000.0) + " kN/m2";
  } else if (english && range.Holds(modulus * 144.0)) {
    hint = "reads like psi: the modulus is in lb/ft2, " + Figure(modulus * 144.0) + " lb/ft2";
  } else if (english && range.Holds(modulus * 144000.0)) {
    hint = "reads like ksi: the modulus is in lb/ft2, " + Figure(modulus * 144000.0) + " lb/ft2";
  } else {
    hint = english ? "Young's moduli of piles lie within about 1E8 (timber) to 1E10 (steel) lb/ft2"
                   : "Young's moduli of piles lie within about 5E6 (timber) to 5E8 (steel) kN/m2";
  }
  Warn(context, model, itemsBack, Outside("YOUNG'S MODULUS OF THE PILE", modulus, range), std::move(hint));
}

}  // namespace trema
