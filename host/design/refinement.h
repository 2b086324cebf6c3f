// The frequencies the design numbers need besides the deck's sweep, and the
// sweep they are derived on. A coarse sweep misses a lightly damped peak and
// places a natural frequency by a straight line between two far points; the
// host therefore asks the engine, in a second run in its private folder, for
// frequencies close to each response peak and natural frequency and at the
// operating speed (names.dat record frequenciesFile=), and derives peaks,
// natural frequencies and checks on the sweep merged with them. The deck's
// own sweep (report, plot data, frequencies[], CSV files) is never changed.
#ifndef TREMA_HOST_DESIGN_REFINEMENT_H_
#define TREMA_HOST_DESIGN_REFINEMENT_H_

#include <optional>
#include <string>
#include <vector>

#include "engine_call/engine_results.h"

namespace trema::results {

struct RefinementRequest {
  double omega = 0.0;  // rad/s
  std::string label;   // why it is asked ("peak Z at bearing", "natural frequency 2", "operating speed")
};

// Points placed on each side of a located peak or natural frequency.
inline constexpr int kRefinementPointsPerFeature = 32;
// Most frequencies asked in one refinement run.
inline constexpr std::size_t kMaxRefinementRequests = 1500;

// What to ask for a run with results `r` (the deck's sweep): for a harmonic
// load, the interval between the two sweep points around the largest sample of
// every motion's amplitude and velocity at the centre of gravity and at each
// point in `points`; for every load type, the band omega_n (1 +- 4 zeta) around
// each natural frequency (at most +-50 %), inside or outside the sweep; and the
// operating speed itself (`operatingOmega`, rad/s). Sorted, without repeats,
// positive; empty when the sweep holds nothing to refine.
std::vector<RefinementRequest> RefinementRequests(const EngineResults& r, const std::vector<Vector3d>& points,
                                                  std::optional<double> operatingOmega);

// The text of a frequenciesFile: one "omega label" line per request, omega with
// 17 significant digits.
std::string RefinementFileText(const std::vector<RefinementRequest>& requests);

// The sweep the design numbers are derived on: the deck's frequencies merged
// in order with the refinement frequencies whose stiffness (and, for a
// harmonic load, response) was computed, a frequency present in both taken
// once. For transient and random loads only omega, hz and stiffness are merged
// (their responses keep the deck's grid): use it for natural frequencies only.
EngineResults DesignSweep(const EngineResults& r);

}  // namespace trema::results

#endif  // TREMA_HOST_DESIGN_REFINEMENT_H_
