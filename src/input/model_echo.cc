/*
 * Builds one JSON object that summarises the analysis model: the units, the foundation plan, the
 * mass with its derived weight, bearing pressure and radii of gyration, the soil layers, the
 * piles, the load, the frequency sweep and the range of a0. Object appends members in call order,
 * so the JSON follows the order of the code, and nested objects and arrays go in as ready-made
 * text. SoilLayers chooses the layers by foundation type. Its first entry is the soil used for the
 * pile modulus ratio and, except for strata, for a0. SweepOf derives the circular frequencies from
 * the load case.
 */
#include "input/model_echo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "input/input_messages.h"

namespace trema {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The unit labels of the echo, by unit system (the report's labels without
// their padding).
struct Labels {
  const char* system;
  const char* length;
  const char* area;
  const char* force;
  const char* moment;
  const char* mass;
  const char* massInertia;
  const char* unitWeight;
  const char* density;
  const char* velocity;
  const char* pressure;
  const char* gravity;
};

// The initialisers follow the order of the fields of Labels, so a field added there must be added
// at the same place in both tables.
constexpr Labels kSi = {"SI",      "m",       "m**2",    "kN",  "kN-m",    "Mg",
                        "Mg-m**2", "kN/m**3", "Mg/m**3", "m/s", "kN/m**2", "m/s**2"};
constexpr Labels kEnglish = {"English",    "ft",       "ft**2",      "lb",   "lb-ft",    "slug",
                             "slug-ft**2", "lb/ft**3", "slug/ft**3", "ft/s", "lb/ft**2", "ft/s**2"};

// A JSON number (15 significant digits at most, trailing zeros dropped), or
// null for a value that is not finite.
std::string Number(double value) {
  // JSON has no infinity or NaN, hence null. With %.15g, 0.1 prints as "0.1" and 2.0 as "2".
  if (!std::isfinite(value)) return "null";
  char text[48];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// A small writer of one JSON object: members appended in order.
class Object {
 public:
  // The first member opens the brace and Json adds the closing one. The json argument is inserted
  // unchanged, so callers must pass valid JSON text.
  Object& Raw(std::string_view name, const std::string& json) {
    text_ += text_.empty() ? "{" : ",";
    text_ += JsonString(name) + ":" + json;
    return *this;
  }
  Object& Value(std::string_view name, double value) { return Raw(name, Number(value)); }
  Object& Text(std::string_view name, std::string_view value) { return Raw(name, JsonString(value)); }
  Object& Flag(std::string_view name, bool value) { return Raw(name, value ? "true" : "false"); }
  // A quantity with its unit: {"value": v, "unit": "m"}.
  Object& Quantity(std::string_view name, double value, std::string_view unit) {
    return Raw(name, "{\"value\":" + Number(value) + ",\"unit\":" + JsonString(unit) + "}");
  }
  // An object with no members still yields "{}".
  std::string Json() const { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

std::string Array(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ",") + items[i];
  return text + "]";
}

// One soil layer as the echo gives it: G = rho Vs^2 with rho = unit weight / g,
// Vp where Poisson's ratio allows one.
struct Layer {
  std::string name;
  double thickness = -1.0;  // none for the soil below or a half-space
  double vs = 0.0;
  double unitWeight = 0.0;
  double poisson = 0.0;
  double damping = 0.0;
};

std::string LayerJson(const Layer& layer, double g, const Labels& u) {
  // Density is unit weight divided by g: 18 kN/m**3 / 9.81 gives 1.835 Mg/m**3, and with Vs = 200
  // the shear modulus is 1.835 * 40000, about 73,400 kN/m**2.
  const double density = layer.unitWeight / g;
  Object o;
  o.Text("name", layer.name);
  if (layer.thickness >= 0.0) o.Quantity("thickness", layer.thickness, u.length);
  o.Quantity("vs", layer.vs, u.velocity)
      .Quantity("unitWeight", layer.unitWeight, u.unitWeight)
      .Quantity("density", density, u.density)
      .Quantity("shearModulus", density * layer.vs * layer.vs, u.pressure)
      .Value("poisson", layer.poisson)
      .Value("dampingPercent", 100.0 * layer.damping);
  // The formula needs Poisson's ratio below 0.5. At 0.5 the denominator is zero and above it the
  // root is negative, so vp is null. At 0.25 it gives Vs * sqrt(3), so 200 becomes 346.4.
  if (layer.poisson < 0.5) {
    o.Quantity("vp", layer.vs * std::sqrt(2.0 * (1.0 - layer.poisson) / (1.0 - 2.0 * layer.poisson)), u.velocity);
  } else {
    o.Raw("vp", "null");
  }
  return o.Json();
}

// The order of the list matters. A half-space comes first with its side layers after it; a stratum
// is a single entry; piles and multilayer footings list the parabolic tip entry or the layers from
// the top, then BELOW, then side layers if embedded. Any other type yields an empty list.
std::vector<Layer> SoilLayers(const AnalysisModel& model) {
  const SoilProfile& s = model.soil;
  const int type = model.foundation.foundationType;
  std::vector<Layer> layers;
  const auto sideLayers = [&] {
    // Counts are stored as numbers, so they are rounded and clamped to the array sizes to keep
    // every index in bounds.
    const int n = std::clamp(NearestInt(s.sideLayerCount), 0, kMaxSideLayers);
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      layers.push_back({"SIDE LAYER " + std::to_string(i + 1), s.sideThickness[k], s.sideVs[k], s.sideUnitWeight[k],
                        s.sidePoisson[k], s.sideDamping[k]});
    }
  };
  switch (type) {
    case kHalfSpaceFooting:
      layers.push_back({"HALF-SPACE", -1.0, s.belowVs, s.belowUnitWeight, s.belowPoisson, s.belowDamping});
      sideLayers();
      break;
    case kStratumFooting:
      layers.push_back({"STRATUM", -1.0, s.stratumVs, s.stratumUnitWeight, s.stratumPoisson, s.stratumDamping});
      break;
    case kPileFoundation:
    case kMultilayerFooting: {
      if (s.soilMediaKind == kParabolicSoil) {
        // The parabolic entry combines the tip Vs with the properties of the first layer.
        layers.push_back(
            {"PARABOLIC (AT THE TIP)", -1.0, s.tipVs, s.layerUnitWeight[0], s.layerPoisson[0], s.layerDamping[0]});
      } else {
        const int n = std::clamp(NearestInt(s.layerCount), 0, kMaxLayers);
        for (int i = 0; i < n; ++i) {
          const auto k = static_cast<std::size_t>(i);
          layers.push_back({"LAYER " + std::to_string(i + 1), s.layerThickness[k], s.layerVs[k], s.layerUnitWeight[k],
                            s.layerPoisson[k], s.layerDamping[k]});
        }
      }
      layers.push_back({"BELOW", -1.0, s.belowVs, s.belowUnitWeight, s.belowPoisson, s.belowDamping});
      if (s.embedded == kFlagSet) sideLayers();
      break;
    }
    default:
      break;
  }
  return layers;
}

// The circular frequencies the analysis will step through: the first, the
// last, the step it uses and their count (a step of 0 is taken as 1).
struct Sweep {
  bool known = false;
  double minimum = 0.0;
  double maximum = 0.0;
  double step = 0.0;
  int count = 0;
};

// For a transient load, N points at step dt give N/2 + 1 frequencies spaced 2 pi / (N dt). With N
// = 1024 and dt = 0.01 the step is 0.6136 rad/s, the count is 513 and the maximum is 314.16 rad/s,
// which is pi / dt.
Sweep SweepOf(const LoadCase& load) {
  Sweep sweep;
  if (load.loadType == kTransientLoad) {
    const double points = std::round(load.transientPointCount);
    const double duration = load.transientTimeStep * points;
    // Written with ! so that a NaN duration also returns an unknown sweep.
    if (!(duration > 0.0) || !std::isfinite(duration)) return sweep;
    sweep.known = true;
    sweep.count = static_cast<int>(points) / 2 + 1;
    sweep.step = 2.0 * kPi / duration;
    sweep.minimum = 0.0;
    sweep.maximum = sweep.step * (sweep.count - 1);
    return sweep;
  }
  if (load.loadType != kHarmonicLoad && load.loadType != kRandomLoad) return sweep;
  sweep.known = true;
  sweep.minimum = load.minFrequency;
  sweep.maximum = load.maxFrequency;
  sweep.step = load.frequencyStep == 0.0 ? 1.0 : load.frequencyStep;
  const double exact = (load.maxFrequency - load.minFrequency) / sweep.step + 1.0;
  // With a minimum of 10, a maximum of 100 and a step of 5, the count is 19. The 1e9 bound keeps
  // the rounded value within int range; any other value gives a count of 0.
  sweep.count = std::isfinite(exact) && std::abs(exact) < 1e9 ? NearestInt(exact) : 0;
  // A random load is capped at its point count, and that cap is never below 1.
  if (load.loadType == kRandomLoad) sweep.count = std::min(sweep.count, std::max(NearestInt(load.randomPointCount), 1));
  return sweep;
}

}  // namespace

std::string ModelEchoJson(const RunContext& context, const AnalysisModel& model) {
  const FoundationModel& f = model.foundation;
  const MassModel& m = model.mass;
  const LoadCase& load = model.load;
  const bool english = model.units.unitSystem == kEnglishUnits;
  const Labels& u = english ? kEnglish : kSi;
  const double g = model.units.gravity;
  const bool rectangle = f.geometryType == kRectangularGeometry;
  const int type = f.foundationType;
  // Entry 0 is unused. Types 1 to 4 map to their names, and any other type is written as an empty
  // string.
  static constexpr std::array<const char*, 5> kTypes = {"", "PILE", "HALF", "STRA", "MULT"};

  Object units;
  units.Text("system", u.system).Quantity("gravity", g, u.gravity);

  // A 4 by 3 rectangle gives an area of 12 and a half-diagonal of 2.5.
  const double area = rectangle ? f.sideA * f.sideB : kPi * f.footingRadius * f.footingRadius;
  const double halfDiagonal = rectangle ? 0.5 * std::hypot(f.sideA, f.sideB) : f.footingRadius;
  Object foundation;
  foundation.Text("type", type >= 1 && type <= 4 ? kTypes[static_cast<std::size_t>(type)] : "")
      .Text("geometry", rectangle ? "RECT" : "CIRC");
  if (rectangle) {
    foundation.Quantity("sideA", f.sideA, u.length).Quantity("sideB", f.sideB, u.length);
  } else {
    foundation.Quantity("radius", f.footingRadius, u.length);
  }
  foundation.Quantity("planArea", area, u.area).Quantity("halfDiagonal", halfDiagonal, u.length);

  const double weight = m.massTotal * g;
  // The radius of gyration is sqrt(I / m): I = 50 with m = 8 gives 2.5. A negative inertia is
  // clamped to 0, and a mass of zero or less gives 0.
  const auto gyration = [&m](double inertia) {
    return m.massTotal > 0.0 ? std::sqrt(std::max(inertia, 0.0) / m.massTotal) : 0.0;
  };
  Object cg;
  cg.Quantity("x", f.cgX, u.length).Quantity("y", f.cgY, u.length).Quantity("height", f.cgHeight, u.length);
  Object radii;
  radii.Quantity("x", gyration(m.massIxx), u.length)
      .Quantity("y", gyration(m.massIyy), u.length)
      .Quantity("z", gyration(m.massIzz), u.length);
  Object mass;
  mass.Quantity("mass", m.massTotal, u.mass)
      .Quantity("weight", weight, u.force)
      .Quantity("bearingPressure", area > 0.0 ? weight / area : 0.0, u.pressure)
      .Quantity("concreteThickness", area > 0.0 ? m.massTotal / ((english ? 4.66 : 2.4) * area) : 0.0, u.length)
      .Raw("centreOfGravity", cg.Json())
      .Raw("radiusOfGyration", radii.Json());

  const std::vector<Layer> layers = SoilLayers(model);
  std::vector<std::string> soil;
  for (const Layer& layer : layers) soil.push_back(LayerJson(layer, g, u));

  Object echo;
  echo.Raw("units", units.Json())
      .Raw("foundation", foundation.Json())
      .Raw("mass", mass.Json())
      .Raw("soil", Array(soil));

  // Piles: the first element's section stands for the pile.
  double pileRadius = 0.0;
  if (type == kPileFoundation) {
    // The radius is the mean of the first element's two radii.
    pileRadius = 0.5 * (f.pileRadiusX[0] + f.pileRadiusY[0]);
    const double diameter = 2.0 * pileRadius;
    Object piles;
    piles.Value("count", static_cast<double>(NearestInt(f.pileCount)))
        .Quantity("length", f.pileLength, u.length)
        .Quantity("diameter", diameter, u.length)
        .Value("slenderness", diameter > 0.0 ? f.pileLength / diameter : 0.0)
        .Quantity("youngsModulus", f.youngsModulus, u.pressure);
    if (!layers.empty()) {
      const Layer& top = layers.front();
      // E = 2 (1 + nu) G of the first soil layer: with nu = 0.3 and G = 73,400 it is about
      // 190,800.
      const double soilModulus = 2.0 * (1.0 + top.poisson) * top.unitWeight / g * top.vs * top.vs;
      piles.Quantity("soilModulus", soilModulus, u.pressure)
          .Value("modulusRatio", soilModulus > 0.0 ? f.youngsModulus / soilModulus : 0.0)
          .Text("modulusRatioLayer", top.name);
    }
    // Any nonzero headFixed counts as fixed heads.
    piles.Flag("interaction", f.interactionOn == kFlagSet).Flag("fixedHeads", f.headFixed != 0.0);
    echo.Raw("piles", piles.Json());
  }

  Object loadJson;
  static constexpr std::array<const char*, 6> kComponents = {"fx", "fy", "fz", "mx", "my", "mz"};
  switch (load.loadType) {
    case kHarmonicLoad: {
      const bool quadratic = load.harmonicLoadKind == kQuadraticLoad;
      loadJson.Text("type", "harmonic").Text("kind", quadratic ? "QUAD" : "NONQ");
      // Quadratic loads are mass x eccentricity coefficients, multiplied by
      // the square of the frequency.
      const char* force = quadratic ? (english ? "slug-ft" : "Mg-m") : u.force;
      const char* moment = quadratic ? u.massInertia : u.moment;
      Object asRead;
      Object atCg;
      for (std::size_t i = 0; i < 6; ++i) {
        asRead.Quantity(kComponents[i], load.harmonicLoadAsRead[i], i < 3 ? force : moment);
        atCg.Quantity(kComponents[i], load.harmonicAmplitude[i], i < 3 ? force : moment);
      }
      const auto& e = load.harmonicLeverArm;
      Object lever;
      lever.Quantity("x", e[0], u.length).Quantity("y", e[1], u.length).Quantity("z", e[2], u.length);
      // The load point in the block's frame: its offset from the centre of
      // gravity, and its place from the centre of the base.
      Object fromCg;
      // 0.0 - e is used rather than -e, so a zero lever arm gives +0 and not -0, which %.15g would
      // print as "-0".
      fromCg.Quantity("x", 0.0 - e[0], u.length)
          .Quantity("y", 0.0 - e[1], u.length)
          .Quantity("z", 0.0 - e[2], u.length);
      Object point;
      point.Quantity("x", f.cgX - e[0], u.length)
          .Quantity("y", f.cgY - e[1], u.length)
          .Quantity("height", f.cgHeight - e[2], u.length);
      loadJson.Raw("asRead", asRead.Json())
          .Raw("leverArm", lever.Json())
          .Raw("loadPointFromCentreOfGravity", fromCg.Json())
          .Raw("loadPoint", point.Json())
          .Raw("atCentreOfGravity", atCg.Json());
      break;
    }
    case kTransientLoad:
      loadJson.Text("type", "transient")
          .Value("points", static_cast<double>(NearestInt(load.transientPointCount)))
          .Quantity("timeStep", load.transientTimeStep, "s")
          .Value("loads", static_cast<double>(NearestInt(load.transientLoadCount)));
      break;
    case kRandomLoad:
      loadJson.Text("type", "random")
          .Value("points", static_cast<double>(NearestInt(load.randomPointCount)))
          .Quantity("duration", load.randomDuration, "s")
          .Value("spectra", static_cast<double>(NearestInt(load.spectrumCount)));
      break;
    default:
      break;
  }
  echo.Raw("load", loadJson.Json());

  const Sweep sweep = SweepOf(load);
  if (sweep.known) {
    // Converts rad/s to Hz and then to rpm: 314.16 rad/s is 50 Hz, or 3000 rpm.
    constexpr double kHz = 1.0 / (2.0 * kPi);
    Object s;
    s.Text("unit", "rad/s")
        .Value("minimum", sweep.minimum)
        .Value("maximum", sweep.maximum)
        .Value("step", sweep.step)
        .Value("count", sweep.count)
        .Value("minimumHz", sweep.minimum * kHz)
        .Value("maximumHz", sweep.maximum * kHz)
        .Value("minimumRpm", sweep.minimum * kHz * 60.0)
        .Value("maximumRpm", sweep.maximum * kHz * 60.0)
        .Value("line", context.diagnostics.sweepLine)
        .Value("column", context.diagnostics.sweepColumn);
    echo.Raw("sweep", s.Json());

    // a0 = omega r / Vs of the soil the foundation rests on.
    double radius = 0.0;
    double vs = 0.0;
    std::string basis;
    if (type == kPileFoundation) {
      radius = pileRadius;
      vs = layers.empty() ? 0.0 : layers.front().vs;
      basis = "pile radius, Vs of " + (layers.empty() ? std::string("the soil") : layers.front().name);
    } else if (type == kStratumFooting) {
      // A stratum takes its first radius, with the Vs of the stratum rather than the first layer
      // of the list.
      radius = f.stratumRadii[0];
      vs = model.soil.stratumVs;
      basis = "equivalent radius, Vs of the stratum";
    } else {
      // The footing radius is used when the equivalent radius is not positive.
      radius = f.equivalentRadius > 0.0 ? f.equivalentRadius : f.footingRadius;
      vs = layers.empty() ? 0.0 : layers.front().vs;
      basis = "equivalent radius, Vs of " + (layers.empty() ? std::string("the soil") : layers.front().name);
    }
    // a0 is written only when both the radius and Vs are positive, and a negative sweep end counts
    // as 0. With omega = 100, r = 1.5 and Vs = 200, a0 is 0.75.
    if (vs > 0.0 && radius > 0.0) {
      Object a0;
      a0.Quantity("radius", radius, u.length)
          .Quantity("vs", vs, u.velocity)
          .Value("minimum", std::max(sweep.minimum, 0.0) * radius / vs)
          .Value("maximum", std::max(sweep.maximum, 0.0) * radius / vs)
          .Text("basis", basis);
      echo.Raw("a0", a0.Json());
    }
  }
  // The object is followed by a newline.
  return echo.Json() + "\n";
}

}  // namespace trema
