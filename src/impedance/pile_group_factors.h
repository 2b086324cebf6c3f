// Frequency-dependent pile-to-pile interaction factors: the static factors
// modified in amplitude and phase by the waves travelling between the piles.
#ifndef TREMA_IMPEDANCE_PILE_GROUP_FACTORS_H_
#define TREMA_IMPEDANCE_PILE_GROUP_FACTORS_H_

#include <array>

#include "model/numbers.h"

namespace trema {

// Vertical factor at dimensionless frequency a (pile diameter times omega over
// Vs), spacing ratio s, from the static vertical factor.
Complex DynamicVerticalFactor(double a, double s, double staticFactor);

// The six lateral factors before they are combined for a loading angle:
// displacement due to force, coupling and rotation due to moment, for loading
// along (0 degrees) and across (90 degrees) the joining line.
struct LateralWaveFactors {
  std::array<Complex, 3> along;
  std::array<Complex, 3> across;
};
LateralWaveFactors DynamicLateralWaves(double a, double s, const std::array<double, 3>& along,
                                       const std::array<double, 3>& across);

// Lateral factors (displacement due to force, coupling, rotation due to
// moment) at dimensionless frequency a, spacing ratio s and loading angle beta
// (radians) to the joining line, from the static factors along (0 degrees)
// and across (90 degrees) the joining line.
std::array<Complex, 3> DynamicLateralFactors(double a, double s, double beta, const std::array<double, 3>& along,
                                             const std::array<double, 3>& across);

}  // namespace trema

#endif  // TREMA_IMPEDANCE_PILE_GROUP_FACTORS_H_
