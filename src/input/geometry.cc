/*
 * Reads the plan dimensions that follow CIRC or RECT and turns them into the radii the footing
 * formulas use. A circle passes its radius on unchanged, while a rectangle goes through
 * EquivalentRadii, which matches area and second moments. A stratum footing gets the five stratum
 * radii, and footingRadius becomes their mean for a rectangle. The other types get four separate
 * radii. A failed read is reported and makes the run fatal, but the echo is still written.
 */
#include "input/geometry.h"

#include <cmath>
#include <string>

#include "input/input_messages.h"
#include "input/item_reader.h"
#include "input/physical_limits.h"
#include "input/plausibility.h"

namespace trema {

namespace {

// The footing formulas take pi as 3.14159 rounded to single precision; these
// are 1/pi, 1/(3 pi) and 1/(6 pi) of that value.
constexpr double kInvPi = 0.31831014305159744;
constexpr double kInvThreePi = 0.10610338101719914;
constexpr double kInvSixPi = 0.053051690508599571;

constexpr int kRectangle = 2;

}  // namespace

// Each radius comes from equating a circle's property with the rectangle's: pi r^2 = ab, pi r^4/4
// = ab^3/12 (and a^3b/12), pi r^4/2 = ab(a^2+b^2)/12. For a = b = 2 the translation radius is
// sqrt(4/pi) = 1.128, and the rocking and torsion radii are both (32/(6 pi))^0.25 = 1.141.
RectangleRadii EquivalentRadii(double a, double b) {
  RectangleRadii r;
  r.translation = std::sqrt(a * b * kInvPi);
  r.rockingX = std::pow(a * b * b * b * kInvThreePi, 0.25);
  r.rockingY = std::pow(b * a * a * a * kInvThreePi, 0.25);
  r.torsion = std::pow(a * b * (a * a + b * b) * kInvSixPi, 0.25);
  return r;
}

void ReadGeometry(RunContext& context, AnalysisModel& model) {
  FoundationModel& f = model.foundation;
  const bool stratum = f.foundationType == kStratumFooting;
  const bool rectangle = f.geometryType == kRectangle;
  bool readOk = true;

  if (!rectangle) {
    double radius = 0.0;
    {
      ExpectNumbers record(context, model, "CIRC (radius)", 1);
      // The braces end the ExpectNumbers scope as soon as the number is read, so the physical
      // checks and the plausibility warning below are not counted against the CIRC record.
      readOk = ReadNumber(context, model, radius);
    }
    // The physical check runs only on a value that was read. The plausibility warning comes only
    // for a radius the check allowed.
    const bool allowed =
        readOk && CheckPhysical(context, model, radius, Allowed::kPositive, "RADIUS OF THE FOUNDATION", 0);
    if (readOk) {
      f.footingRadius = radius;
      if (allowed) WarnImplausiblePlan(context, model);
      if (stratum) {
        // A stratum footing keeps a single radius in all five slots. footingRadius was already set
        // above.
        f.stratumRadii.fill(radius);
      } else {
        f.equivalentRadius = radius;
        f.rockingRadiusX = radius;
        f.rockingRadiusY = radius;
        f.torsionRadius = radius;
      }
    }
  } else {
    {
      ExpectNumbers record(context, model, "RECT (sides a, b)", 2);
      // The && short-circuits, so when side a cannot be read, side b is not read either.
      readOk = ReadNumber(context, model, f.sideA) && ReadNumber(context, model, f.sideB);
    }
    if (readOk) {
      const bool sideA = CheckPhysical(context, model, f.sideA, Allowed::kPositive, "SIDE A OF THE FOUNDATION", 1);
      const bool sideB = CheckPhysical(context, model, f.sideB, Allowed::kPositive, "SIDE B OF THE FOUNDATION", 0);
      if (sideA && sideB) WarnImplausiblePlan(context, model);
      // The radii are computed from whatever sides were read, even when a side check refused them.
      const RectangleRadii r = EquivalentRadii(f.sideA, f.sideB);
      if (stratum) {
        // Horizontal and vertical translation share the area radius, so it
        // counts twice in the mean radius of the stratum formulas.
        f.stratumRadii = {r.translation, r.translation, r.rockingX, r.rockingY, r.torsion};
        f.footingRadius = (r.translation + r.translation + r.rockingX + r.rockingY + r.torsion) / 5.0;
      } else {
        f.equivalentRadius = r.translation;
        f.rockingRadiusX = r.rockingX;
        f.rockingRadiusY = r.rockingY;
        f.torsionRadius = r.torsion;
      }
    }
  }

  const int report = model.run.reportChannel;
  // The function reports the bad read and continues. The echo below then prints the radius or
  // sides as they stand.
  if (!readOk) {
    ReportInputMessage(context, model, DiagnosticSeverity::kError,
                       "/,1X,' *** BAD DATA IN GEOMETRY DESCRIPTION ***',/,1X,'        - WILL CONTINUE TO PROCESS "
                       "DATA',/,1X,'     - CANNOT EXECUTE  THIS PROBLEM SET'");
    model.run.fatalInputError = kFlagSet;
  }
  if (model.run.echoInput != kFlagSet) return;
  const std::string& length = model.units.lengthLabel;
  if (!rectangle) {
    context.io.Write(report, "/,/,1X,'CIRCULAR FOUNDATION  -  RADIUS = ',F8.3,1X,A2,/,1X,19(,'*',)",
                   {f.footingRadius, length});
  } else {
    context.io.Write(report,
                   "/,/,1X,'RECTANGULAR FOUNDATION  -  ',F8.3,1X,A2,2X,'BY ',F8.3,1X,A2,/,1X,22(,'*',)",
                   {f.sideA, length, f.sideB, length});
  }
}

}  // namespace trema
