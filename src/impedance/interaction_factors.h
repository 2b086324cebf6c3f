// Static pile-to-pile interaction factors of every pair of piles.
#ifndef TREMA_IMPEDANCE_INTERACTION_FACTORS_H_
#define TREMA_IMPEDANCE_INTERACTION_FACTORS_H_

#include <array>

#include "model/analysis_model.h"

namespace trema {

// Fills model.tables.pairFactors for the pileCountInt piles (once per analysis).
// Needs tables.pileRadiusMean of segments 1 and N. With fewer than two piles,
// or more than the 500 the pile tables hold, the table is left empty. The
// work is spread over up to `threads` threads; the table does not depend on
// their number.
void StaticInteractionFactors(AnalysisModel& model, int threads = 1);

// Static vertical interaction factor of two piles. s: spacing over diameter
// (<= 0 gives 1, full interaction); slenderness: length over diameter;
// stiffness: pile to soil modulus ratio; base: base to soil modulus ratio;
// poisson: mean Poisson's ratio of the soil; taper: tip over head radius.
double VerticalInteractionFactor(double s, double slenderness, double stiffness, double base, double poisson,
                                 double taper);

// Static lateral factors (displacement due to force, coupling, rotation due to
// moment) for loading at angle beta (radians) to the line joining two piles.
// s: spacing over diameter (0 gives 1); bending: pile bending stiffness ratio;
// freeLength: unsupported length over diameter.
std::array<double, 3> LateralInteractionFactors(double s, double bending, double beta, double freeLength);

}  // namespace trema

#endif  // TREMA_IMPEDANCE_INTERACTION_FACTORS_H_
