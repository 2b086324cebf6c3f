// Plan geometry of a footing or pile cap and its equivalent radii.
#ifndef TREMA_INPUT_GEOMETRY_H_
#define TREMA_INPUT_GEOMETRY_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Equivalent radii of an a x b rectangle (full side lengths, length unit):
// the circle of the same area and those of the same second moments of area.
struct RectangleRadii {
  double translation = 0.0;  // same area
  double rockingX = 0.0;     // same second moment about the x axis
  double rockingY = 0.0;     // same second moment about the y axis
  double torsion = 0.0;      // same polar moment
};
RectangleRadii EquivalentRadii(double a, double b);

// Reads the radius (CIRC) or the two sides (RECT) after the geometry
// subkeyword and fills the equivalent radii of the foundation type (the five
// stratum radii for STRA). Requires foundationType and geometryType. A number
// that cannot be read is reported and makes the run fatal; the radii not yet
// computed keep their previous values.
void ReadGeometry(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_GEOMETRY_H_
