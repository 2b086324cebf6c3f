// Models that several test programs build by hand: a concrete pile in layered
// soil over a stiffer base, the soil and pile data of a pile group, a disc on
// a half-space under a harmonic load, and a diagonal impedance. Header-only:
// the numeric test programs link only their own library and GoogleTest.
//
// Each builder sets the fields it names and leaves every other one as it is,
// so a test states only what it changes.
#ifndef TREMA_TESTS_SUPPORT_MODEL_BUILDERS_H_
#define TREMA_TESTS_SUPPORT_MODEL_BUILDERS_H_

#include <array>
#include <cstddef>

#include "model/analysis_model.h"

namespace trema::testing {

// The body of a concrete pile: unit weight 24, Poisson's ratio 0.25, Young's
// modulus 2.5e7, rigidity coefficient 0.6, static load 500, damping 0.05.
inline void SetConcretePile(FoundationModel& body) {
  body.unitWeight = 24.0;
  body.poissonRatio = 0.25;
  body.youngsModulus = 2.5e7;
  body.rigidityCoefficient = 0.6;
  body.staticLoad = 500.0;
  body.materialDamping = 0.05;
}

// The stiffer base below the pile tips: Vs 400, unit weight 20, Poisson's
// ratio 0.3, damping 0.05.
inline void SetStifferBase(SoilProfile& soil) {
  soil.belowVs = 400.0;
  soil.belowUnitWeight = 20.0;
  soil.belowPoisson = 0.3;
  soil.belowDamping = 0.05;
}

// Pile layer `layer` (from 0): `thickness` and `vs` in soft soil (unit weight
// 18, Poisson's ratio 0.35, damping 0.05), no weakened zone and the soil
// column at its own modulus and damping.
inline void SetPileLayerSoil(SoilProfile& soil, std::size_t layer, double thickness, double vs) {
  soil.layerThickness[layer] = thickness;
  soil.layerVs[layer] = vs;
  soil.layerUnitWeight[layer] = 18.0;
  soil.layerPoisson[layer] = 0.35;
  soil.layerDamping[layer] = 0.05;
  soil.weakModulusRatio[layer] = 1.0;
  soil.weakDamping[layer] = 0.05;
  soil.weakThickness[layer] = 0.0;
  soil.columnModulusFactor[layer] = 1.0;
  soil.columnDampingFactor[layer] = 1.0;
}

// Soil and pile data of a pile group for the static interaction factors:
// piles 15 long of radius 0.3 (area 0.2827, inertia 0.00636 about both axes,
// Young's modulus 3e7) in two layers (6 at Vs 120, unit weight 17, Poisson's
// ratio 0.3; 9 at Vs 200, 19, 0.4; Vs 200 at the tips) over a stiffer base
// (Vs 400, unit weight 20, Poisson's ratio 0.35).
inline void SetPileGroupSoil(AnalysisModel& m) {
  m.tables.pileRadiusMean[0] = 0.3;
  m.tables.pileRadiusMean[1] = 0.3;
  m.foundation.pileLength = 15.0;
  m.foundation.pileArea[0] = 0.2827;
  m.foundation.pileInertiaX[0] = 0.00636;
  m.foundation.pileInertiaY[0] = 0.00636;
  m.foundation.youngsModulus = 3.0e7;
  m.soil.layerCount = 2.0;
  m.soil.layerThickness[0] = 6.0;
  m.soil.layerThickness[1] = 9.0;
  m.soil.layerVs[0] = 120.0;
  m.soil.layerVs[1] = 200.0;
  m.soil.layerUnitWeight[0] = 17.0;
  m.soil.layerUnitWeight[1] = 19.0;
  m.soil.layerPoisson[0] = 0.3;
  m.soil.layerPoisson[1] = 0.4;
  m.soil.tipVs = 200.0;
  m.soil.belowVs = 400.0;
  m.soil.belowUnitWeight = 20.0;
  m.soil.belowPoisson = 0.35;
}

// A rigid disc of radius 2 (every radius 2) on a half-space (Vs 200, unit
// weight 18, Poisson's ratio 0.3, damping 0.05), centre of gravity at the
// base, under a harmonic load of amplitudes 100, 50, 200, 30, 300, 400 from
// 10 to 30 rad/s in steps of 10.
inline void SetDiscOnHalfSpace(AnalysisModel& model) {
  model.foundation.foundationType = 2;
  model.foundation.geometryType = 1;
  model.foundation.equivalentRadius = 2.0;
  model.foundation.rockingRadiusX = 2.0;
  model.foundation.rockingRadiusY = 2.0;
  model.foundation.torsionRadius = 2.0;
  model.foundation.footingRadius = 2.0;
  model.soil.belowVs = 200.0;
  model.soil.belowUnitWeight = 18.0;
  model.soil.belowPoisson = 0.3;
  model.soil.belowDamping = 0.05;
  model.load.loadType = 3;
  model.load.harmonicLoadKind = 1;
  model.load.harmonicKindGiven = 1;
  model.load.maxFrequency = 30.0;
  model.load.minFrequency = 10.0;
  model.load.frequencyStep = 10.0;
  model.load.harmonicAmplitude = {100.0, 50.0, 200.0, 30.0, 300.0, 400.0};
}

// A 6x6 impedance with `d` on its diagonal and zero elsewhere.
inline ImpedanceMatrix Diagonal(const std::array<Complex, 6>& d) {
  ImpedanceMatrix k;
  for (int i = 0; i < 6; ++i) k(i, i) = d[static_cast<std::size_t>(i)];
  return k;
}

}  // namespace trema::testing

#endif  // TREMA_TESTS_SUPPORT_MODEL_BUILDERS_H_
