// Values that the physics allows but that lie far outside what soils,
// footings and piles have: almost always a unit typed wrongly (a density in
// kg/m3 where the unit weight in kN/m3 goes, a mass in kg, sides in mm) or a
// percentage typed as a ratio. Each gives a warning at the value, with the
// unit or value most likely meant; the run goes on with the value as read.
// The ranges are those of docs/deck-reference.md ("Plausibility warnings").
#ifndef TREMA_INPUT_PLAUSIBILITY_H_
#define TREMA_INPUT_PLAUSIBILITY_H_

#include <string_view>

#include "model/analysis_model.h"
#include "report/run_context.h"

namespace trema {

// A soil layer read as the last items in the order Vs, unit weight,
// Poisson's ratio, damping ratio; `dampingItemsBack` says how many items
// before the last one the damping ratio came from. `what` names the layer.
void WarnImplausibleSoil(RunContext& context, const AnalysisModel& model, double vs, double unitWeight, double poisson,
                         double damping, std::string_view what, int dampingItemsBack);

// The plan of the footing or pile cap just read (a radius, or sides a and
// b), the last item being its last number.
void WarnImplausiblePlan(RunContext& context, const AnalysisModel& model);

// The MASS record just read (seven numbers, the last item the last of them):
// the mass per plan area and the radii of gyration against the plan.
void WarnImplausibleMass(RunContext& context, const AnalysisModel& model);

// The Young's modulus of the piles, read `itemsBack` items before the last.
void WarnImplausiblePileModulus(RunContext& context, const AnalysisModel& model, double modulus, int itemsBack);

}  // namespace trema

#endif  // TREMA_INPUT_PLAUSIBILITY_H_
