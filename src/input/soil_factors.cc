/*
 * Scales soil shear wave velocities and material dampings by the run's modulus and damping
 * factors, and reports the factors. ApplySoilFactors turns the modulus factor into a velocity
 * factor through its square root and hands the damping to ApplySoilDampingFactor. The layer and
 * side-layer functions run these over the first n entries of their tables, with n clamped by
 * Count. Each factor of exactly 1 is skipped, so the value stays bit for bit as read.
 */
#include "input/soil_factors.h"

#include <algorithm>
#include <cmath>

namespace trema {

namespace {

// Entries 0..n-1 of a table of `capacity` entries (n clamped to the table).
std::size_t Count(int n, std::size_t capacity) {
  // Zero or negative n gives 0 entries, and n beyond the table is cut to its size: n = 40 on a
  // 30-entry table gives 30.
  return n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), capacity);
}

}  // namespace

bool SoilFactorsApplied(const RunExtensions& extensions) {
  return extensions.soilModulusFactor != 1.0 || extensions.soilDampingFactor != 1.0;
}

void ApplySoilFactors(const RunExtensions& extensions, double& velocity, double& damping) {
  // G = rho * Vs**2: a factor F on G is a factor sqrt(F) on Vs.
  if (extensions.soilModulusFactor != 1.0) velocity *= std::sqrt(extensions.soilModulusFactor);
  ApplySoilDampingFactor(extensions, damping);
}

void ApplySoilDampingFactor(const RunExtensions& extensions, double& damping) {
  if (extensions.soilDampingFactor != 1.0) damping *= extensions.soilDampingFactor;
}

void ApplySoilFactorsToLayers(const RunExtensions& extensions, SoilProfile& soil, int n) {
  // The bound comes from layerVs, and layerDamping and weakDamping are tables of the same size, so
  // it holds for all three.
  for (std::size_t k = 0; k < Count(n, soil.layerVs.size()); ++k) {
    ApplySoilFactors(extensions, soil.layerVs[k], soil.layerDamping[k]);
    ApplySoilDampingFactor(extensions, soil.weakDamping[k]);
  }
}

void ApplySoilFactorsToSideLayers(const RunExtensions& extensions, SoilProfile& soil, int n) {
  for (std::size_t k = 0; k < Count(n, soil.sideVs.size()); ++k) {
    ApplySoilFactors(extensions, soil.sideVs[k], soil.sideDamping[k]);
    ApplySoilDampingFactor(extensions, soil.sideWeakDamping[k]);
  }
}

void WriteSoilFactorsLine(RunContext& context, const AnalysisModel& model) {
  const RunExtensions& extensions = model.run.extensions;
  // With both factors at 1 nothing is written.
  if (!SoilFactorsApplied(extensions)) return;
  context.io.Write(model.run.reportChannel,
                 "/,/,1X,'SOIL MODULUS FACTOR ',F9.4,'   SOIL DAMPING FACTOR ',F9.4,"
                 "'   (APPLIED TO ALL SOIL DATA)'",
                 {extensions.soilModulusFactor, extensions.soilDampingFactor});
}

}  // namespace trema
