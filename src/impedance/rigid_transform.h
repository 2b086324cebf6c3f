// Rigid-body transformations of 6x6 impedance matrices: shifts to another
// point and rotations into other axes, by the congruence R = T^T K T.
#ifndef TREMA_IMPEDANCE_RIGID_TRANSFORM_H_
#define TREMA_IMPEDANCE_RIGID_TRANSFORM_H_

#include "model/analysis_model.h"

namespace trema {

// R = T^T K T; only the upper triangle is computed and mirrored (K symmetric).
ImpedanceMatrix RigidTransform(const ImpedanceMatrix& k, const RealMatrix6& t);

// T(a) of the analysis driver: moves an impedance about a point at depth `a`
// below the foundation reference level to the centre of gravity.
RealMatrix6 ReferenceTransform(const FoundationModel& foundation, double a);

// Cosine of a direction angle given in degrees, as the battered-pile
// rotation takes it (the radian value rounded to float first).
double DirectionCosine(double angleDegrees);

// A battered pile's impedance turned from pile axes into global axes;
// `pile` counts from 0.
ImpedanceMatrix RotatePileImpedance(const ImpedanceMatrix& k, const FoundationModel& foundation, int pile);

}  // namespace trema

#endif  // TREMA_IMPEDANCE_RIGID_TRANSFORM_H_
