#include "analysis/side_layers.h"

#include <algorithm>
#include <cstddef>

#include "impedance/rigid_transform.h"
#include "numerics/side_soil_reactions.h"

namespace trema {

namespace {

constexpr std::size_t Index(int i) { return static_cast<std::size_t>(i); }

}  // namespace

void PrepareSideLayers(AnalysisModel& model) {
  SoilProfile& soil = model.soil;
  if (soil.embedded != kFlagClear || model.foundation.foundationType == kHalfSpaceFooting) {
    // The side-layer arrays hold 30 layers; a larger count is never indexed.
    model.tables.sideLayersUsed = std::clamp(NearestInt(soil.sideLayerCount), 0, kMaxSideLayers);
  } else {
    soil.sideLayerCount = 0.0;
    model.tables.sideLayersUsed = 0;
  }
}

void AddSideLayerImpedance(const AnalysisModel& model, double omega, ImpedanceMatrix& k) {
  const FoundationModel& f = model.foundation;
  const SoilProfile& soil = model.soil;
  const double g = model.units.gravity;
  const double r0 = f.equivalentRadius;
  const double rx = f.rockingRadiusX;
  const double ry = f.rockingRadiusY;
  const double rt = f.torsionRadius;
  const double zc = f.cgHeight;
  const int layers = std::clamp(model.tables.sideLayersUsed, 0, kMaxSideLayers);

  // Below the cut-off frequencies of an end-bearing pile the side soil keeps
  // only material damping; the horizontal request is taken up by the first
  // layer with stiffness. A half-space footing has no cut-offs.
  int belowH = 0;
  int belowV = 0;
  if (f.foundationType != kHalfSpaceFooting) {
    belowH = omega <= soil.cutoffHorizontal ? 1 : 0;
    belowV = omega <= soil.cutoffVertical ? 1 : 0;
  }

  double above = 0.0;  // summed thickness of the layers above
  for (int i = 0; i < layers; ++i) {
    const std::size_t s = Index(i);
    const double h = soil.sideThickness[s];
    const double vs = soil.sideVs[s];
    const double modulus = vs * vs * soil.sideUnitWeight[s] / g;
    const double a0 = vs == 0.0 ? 0.0 : r0 * omega / vs;
    const SideReactions react =
        SideSoilReactions(a0, soil.sidePoisson[s], soil.sideDamping[s], soil.sideWeakModulusRatio[s],
                          soil.sideWeakDamping[s], soil.sideWeakThickness[s], r0, rx, ry, rt, belowH, belowV);

    // The layer's reactions integrated over its thickness, about its mid-height.
    const double m = h * modulus;
    ImpedanceMatrix local;
    local(kX, kX) = m * react.su;
    local(kY, kY) = m * react.su;
    local(kZ, kZ) = m * react.sw;
    local(kRx, kRx) = rx * rx * m * react.rockingA;
    local(kRy, kRy) = ry * ry * m * react.rockingB;
    local(kRz, kRz) = rt * rt * m * react.torsion;

    const RealMatrix6 t = ReferenceTransform(f, above + h / 2.0);
    ImpedanceMatrix global = RigidTransform(local, t);
    // The horizontal reaction acts along the whole layer: its rocking
    // contribution is the mean squared lever arm over the layer, not the
    // squared arm of the mid-height.
    const double leverSquared = (zc - above - h) * (zc - above) + h * h / 3.0;
    global(kRx, kRx) = t(kRx, kRx) * t(kRx, kRx) * local(kRx, kRx) + t(kZ, kRx) * t(kZ, kRx) * local(kZ, kZ) +
                       leverSquared * local(kY, kY);
    global(kRy, kRy) = t(kRy, kRy) * t(kRy, kRy) * local(kRy, kRy) + t(kZ, kRy) * t(kZ, kRy) * local(kZ, kZ) +
                       leverSquared * local(kX, kX);

    for (std::size_t e = 0; e < k.data.size(); ++e) k.data[e] += global.data[e];
    above += h;
  }
}

}  // namespace trema
