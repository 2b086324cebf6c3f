/*
 * Turns the engine's JSON echo of the model into text: full lines for the terminal, a short header
 * for a run's summary and an HTML table. It also checks whether the sweep reaches the operating
 * speed. Each field is read through Member and Number, which turn a missing key or a non-object
 * into null and NaN, so a partial echo still prints instead of throwing. Rows builds the labelled
 * lines that both ModelEchoText and ModelEchoHtml render, while ModelEchoShortText picks its own
 * few fields. Every function that takes the echo returns empty or no diagnostic when it is not an
 * object, which is what ParseModelEcho yields for bad input.
 */
#include "views/model_echo.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "views/html_report.h"

namespace trema::host {

namespace {

using nlohmann::ordered_json;

// A figure with four significant digits, as the summary prints them.
std::string Fig(double value) {
  char text[48];
  // Under round-to-nearest, -0.0 + 0.0 is +0.0, so a negative zero prints as "0".
  std::snprintf(text, sizeof text, "%.4g", value + 0.0);  // no "-0"
  return text;
}

// Returns one static null for a non-object or a missing key, so lookups can be chained, as in
// Member(Member(model, "foundation"), "planArea"), without checks and without dangling references.
const ordered_json& Member(const ordered_json& object, const char* name) {
  static const ordered_json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(name);
  return it == object.end() ? kNull : *it;
}

// Accepts either a bare number or a quantity object {"value": n, ...}. Anything else gives NaN,
// which Fig prints as "nan" rather than failing.
double Number(const ordered_json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_object()) return Number(Member(value, "value"));
  return std::nan("");
}

// Empty when the quantity has no string unit, and Quantity then leaves out the separating space.
std::string Unit(const ordered_json& quantity) {
  const ordered_json& unit = Member(quantity, "unit");
  return unit.is_string() ? unit.get<std::string>() : std::string();
}

// "3 m" from {"value": 3, "unit": "m"}.
std::string Quantity(const ordered_json& quantity) {
  const std::string unit = Unit(quantity);
  return Fig(Number(quantity)) + (unit.empty() ? "" : " " + unit);
}

std::string Text(const ordered_json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

// Converts Hz to rad/s wherever the echo shows both.
constexpr double kTwoPi = 6.283185307179586;

// A layer's thickness is printed only when the echo carries one. A missing Vp is stated
// explicitly, along with the Poisson ratio of 0.5 it implies.
std::string SoilLine(const ordered_json& layer) {
  std::string line = Text(Member(layer, "name")) + ":";
  if (!Member(layer, "thickness").is_null()) line += " h " + Quantity(Member(layer, "thickness")) + ",";
  line += " Vs " + Quantity(Member(layer, "vs")) + ", gamma " + Quantity(Member(layer, "unitWeight")) + ", rho " +
          Quantity(Member(layer, "density")) + ", G " + Quantity(Member(layer, "shearModulus")) + ", nu " +
          Fig(Number(Member(layer, "poisson"))) + ", D " + Fig(Number(Member(layer, "dampingPercent"))) + " %";
  const ordered_json& vp = Member(layer, "vp");
  line += vp.is_null() ? ", no Vp (nu = 0.5)" : ", Vp " + Quantity(vp);
  return line;
}

// Where the operating speed (Hz) lies against the sweep.
std::string OperatingPlace(const ordered_json& sweep, double hz) {
  // Reads the sweep's bounds in Hz. With a sweep of 5 to 50 Hz and 16.25 Hz, the span is 45 and
  // the place is 100 * 11.25 / 45 = "25 % of it". A zero-width sweep reports 0 % rather than
  // dividing by zero.
  const double lowest = Number(Member(sweep, "minimumHz"));
  const double highest = Number(Member(sweep, "maximumHz"));
  std::string place =
      "operating speed " + Fig(hz) + " Hz (" + Fig(hz * kTwoPi) + " rad/s, " + Fig(hz * 60.0) + " rpm): ";
  if (hz < lowest) return place + "below the sweep";
  if (hz > highest) return place + "above the sweep";
  const double span = highest - lowest;
  return place + "inside the sweep, at " + Fig(span > 0.0 ? 100.0 * (hz - lowest) / span : 0.0) + " % of it";
}

struct Row {
  std::string label;
  std::string text;
};

// The echo's figures, one row per subject (shared by the terminal and the page).
std::vector<Row> Rows(const ordered_json& model, std::optional<double> operatingHz) {
  std::vector<Row> rows;
  const ordered_json& foundation = Member(model, "foundation");
  const ordered_json& mass = Member(model, "mass");
  std::string plan = Text(Member(foundation, "type")) + ", ";
  // Any geometry other than "RECT" is drawn as a circle by its radius.
  if (Text(Member(foundation, "geometry")) == "RECT") {
    plan += "rectangle " + Fig(Number(Member(foundation, "sideA"))) + " x " + Quantity(Member(foundation, "sideB"));
  } else {
    plan += "circle of radius " + Quantity(Member(foundation, "radius"));
  }
  plan += ", plan area " + Quantity(Member(foundation, "planArea"));
  rows.push_back({"foundation", plan});
  rows.push_back({"mass", Quantity(Member(mass, "mass")) + ", weight " + Quantity(Member(mass, "weight")) +
                              ", static bearing pressure " + Quantity(Member(mass, "bearingPressure")) +
                              " (a concrete block " + Quantity(Member(mass, "concreteThickness")) + " thick)"});
  const ordered_json& cg = Member(mass, "centreOfGravity");
  rows.push_back({"cg", "x " + Fig(Number(Member(cg, "x"))) + ", y " + Fig(Number(Member(cg, "y"))) + ", height " +
                            Quantity(Member(cg, "height")) + " above the base"});
  const ordered_json& radii = Member(mass, "radiusOfGyration");
  rows.push_back({"gyration", "rx " + Fig(Number(Member(radii, "x"))) + ", ry " + Fig(Number(Member(radii, "y"))) +
                                  ", rz " + Quantity(Member(radii, "z")) + " (plan half-diagonal " +
                                  Quantity(Member(foundation, "halfDiagonal")) + ")"});
  for (const ordered_json& layer : Member(model, "soil")) rows.push_back({"soil", SoilLine(layer)});
  const ordered_json& piles = Member(model, "piles");
  if (piles.is_object()) {
    rows.push_back({"piles", Fig(Number(Member(piles, "count"))) + " piles, L " + Quantity(Member(piles, "length")) +
                                 ", d " + Quantity(Member(piles, "diameter")) + ", L/d " +
                                 Fig(Number(Member(piles, "slenderness"))) + ", Ep/Es " +
                                 Fig(Number(Member(piles, "modulusRatio"))) + " (Es of " +
                                 Text(Member(piles, "modulusRatioLayer")) + ")"});
  }
  const ordered_json& load = Member(model, "load");
  const std::string type = Text(Member(load, "type"));
  // A harmonic load adds the forces and moments at the cg and a second row for the load point. Any
  // other non-empty type prints only its name.
  if (type == "harmonic") {
    const ordered_json& at = Member(load, "atCentreOfGravity");
    rows.push_back({"load", Text(Member(load, "kind")) + " at the cg: Fx " + Fig(Number(Member(at, "fx"))) + ", Fy " +
                                Fig(Number(Member(at, "fy"))) + ", Fz " + Quantity(Member(at, "fz")) + "; Mx " +
                                Fig(Number(Member(at, "mx"))) + ", My " + Fig(Number(Member(at, "my"))) + ", Mz " +
                                Quantity(Member(at, "mz"))});
    const ordered_json& from = Member(load, "loadPointFromCentreOfGravity");
    const ordered_json& point = Member(load, "loadPoint");
    rows.push_back({"load point", "from the cg x " + Fig(Number(Member(from, "x"))) + ", y " +
                                      Fig(Number(Member(from, "y"))) + ", z " + Quantity(Member(from, "z")) +
                                      " (height " + Quantity(Member(point, "height")) + " above the base)"});
  } else if (!type.empty()) {
    rows.push_back({"load", type});
  }
  const ordered_json& sweep = Member(model, "sweep");
  if (sweep.is_object()) {
    rows.push_back({"sweep", Fig(Number(Member(sweep, "minimum"))) + " to " + Fig(Number(Member(sweep, "maximum"))) +
                                 " rad/s, step " + Fig(Number(Member(sweep, "step"))) + " (" +
                                 Fig(Number(Member(sweep, "count"))) +
                                 " frequencies) = " + Fig(Number(Member(sweep, "minimumHz"))) + " to " +
                                 Fig(Number(Member(sweep, "maximumHz"))) +
                                 " Hz = " + Fig(Number(Member(sweep, "minimumRpm"))) + " to " +
                                 Fig(Number(Member(sweep, "maximumRpm"))) + " rpm"});
    if (operatingHz) rows.push_back({"", OperatingPlace(sweep, *operatingHz)});
  }
  const ordered_json& a0 = Member(model, "a0");
  if (a0.is_object()) {
    rows.push_back({"a0", Fig(Number(Member(a0, "minimum"))) + " to " + Fig(Number(Member(a0, "maximum"))) + " (" +
                              Text(Member(a0, "basis")) + ": r " + Quantity(Member(a0, "radius")) + ", Vs " +
                              Quantity(Member(a0, "vs")) + ")"});
  }
  return rows;
}

}  // namespace

std::string ModelNamesRecord() { return std::string("model=") + kEngineModelFile + "\n"; }

// With the callback null and exceptions off, a parse error yields a discarded value rather than
// throwing. That value, like valid JSON that is not an object, comes back as null.
ordered_json ParseModelEcho(std::string_view text) {
  ordered_json model = ordered_json::parse(text.begin(), text.end(), nullptr, false);
  return model.is_object() ? model : ordered_json();
}

std::string ModelEchoText(const ordered_json& model, std::optional<double> operatingHz) {
  if (!model.is_object()) return {};
  std::string text = "\nModel echo (deck units, as the engine read it)\n";
  for (const Row& row : Rows(model, operatingHz)) {
    // The buffer holds two spaces, the label padded to 11 and one space. Labels of up to 12
    // characters fit whole; snprintf cuts longer ones.
    char label[16];
    std::snprintf(label, sizeof label, "  %-11s ", row.label.c_str());
    text += label + row.text + "\n";
  }
  return text;
}

std::string ModelEchoShortText(const ordered_json& model) {
  if (!model.is_object()) return {};
  const ordered_json& mass = Member(model, "mass");
  const ordered_json& soil = Member(model, "soil");
  std::string text = "Model: mass " + Quantity(Member(mass, "mass")) + " on " +
                     Quantity(Member(Member(model, "foundation"), "planArea")) + " (" +
                     Quantity(Member(mass, "bearingPressure")) + ")";
  if (soil.is_array() && !soil.empty()) {
    // Only the top soil layer is summarised; an absent or empty soil array leaves the line at mass
    // and area.
    const ordered_json& top = soil.front();
    text += "; " + Text(Member(top, "name")) + " Vs " + Quantity(Member(top, "vs")) + ", G " +
            Quantity(Member(top, "shearModulus")) + ", D " + Fig(Number(Member(top, "dampingPercent"))) + " %";
  }
  text += "\n";
  const ordered_json& load = Member(model, "load");
  if (Text(Member(load, "type")) == "harmonic") {
    const ordered_json& at = Member(load, "atCentreOfGravity");
    const ordered_json& from = Member(load, "loadPointFromCentreOfGravity");
    text += "Load at the cg: F " + Fig(Number(Member(at, "fx"))) + ", " + Fig(Number(Member(at, "fy"))) + ", " +
            Quantity(Member(at, "fz")) + "; M " + Fig(Number(Member(at, "mx"))) + ", " + Fig(Number(Member(at, "my"))) +
            ", " + Quantity(Member(at, "mz")) + "; load point from the cg (" + Fig(Number(Member(from, "x"))) + ", " +
            Fig(Number(Member(from, "y"))) + ", " + Fig(Number(Member(from, "z"))) + ") " + Unit(Member(from, "z")) +
            "\n";
  }
  const ordered_json& sweep = Member(model, "sweep");
  if (sweep.is_object()) {
    text += "Sweep " + Fig(Number(Member(sweep, "minimumHz"))) + " to " + Fig(Number(Member(sweep, "maximumHz"))) +
            " Hz (" + Fig(Number(Member(sweep, "minimum"))) + " to " + Fig(Number(Member(sweep, "maximum"))) +
            " rad/s)";
    const ordered_json& a0 = Member(model, "a0");
    if (a0.is_object()) {
      text += ", a0 " + Fig(Number(Member(a0, "minimum"))) + " to " + Fig(Number(Member(a0, "maximum")));
    }
    text += "\n";
  }
  return text + "\n";
}

std::string ModelEchoHtml(const ordered_json& model, std::optional<double> operatingHz) {
  if (!model.is_object()) return {};
  std::string html = "<section id=\"model\"><h2>Model echo</h2>\n<table class=\"model\">\n";
  for (const Row& row : Rows(model, operatingHz)) {
    // Both label and text are escaped, since names from the deck reach the page.
    html += "<tr><th>" + HtmlEscape(row.label) + "</th><td>" + HtmlEscape(row.text) + "</td></tr>\n";
  }
  return html + "</table>\n<p class=\"note\">Values in the deck's units, as the engine read them.</p></section>\n";
}

std::optional<Diagnostic> SweepMissesOperatingSpeed(const ordered_json& model, std::optional<double> operatingHz) {
  const ordered_json& sweep = Member(model, "sweep");
  const std::string type = Text(Member(Member(model, "load"), "type"));
  // Warns only when a speed is given, a sweep exists and the load is harmonic or random.
  if (!operatingHz || !sweep.is_object() || (type != "harmonic" && type != "random")) return std::nullopt;
  const double lowest = Number(Member(sweep, "minimumHz"));
  const double highest = Number(Member(sweep, "maximumHz"));
  const double hz = *operatingHz;
  // The test is written in negated form so that NaN bounds, whose comparisons are all false, give
  // no warning.
  if (!(hz < lowest || hz > highest)) return std::nullopt;
  Diagnostic d;
  d.line = static_cast<int>(Number(Member(sweep, "line")));
  d.column = static_cast<int>(Number(Member(sweep, "column")));
  // Points the diagnostic at the sweep's maximum as the item to change.
  d.item = Fig(Number(Member(sweep, "maximum")));
  d.message = "THE SWEEP (" + Fig(Number(Member(sweep, "minimum"))) + " TO " + Fig(Number(Member(sweep, "maximum"))) +
              " rad/s, " + Fig(lowest) + " TO " + Fig(highest) + " Hz) DOES NOT REACH THE OPERATING SPEED (" +
              Fig(hz * kTwoPi) + " rad/s, " + Fig(hz) + " Hz)";
  // A sweep typed in Hz reaches the operating speed once read as rad/s.
  const double asHzLow = Number(Member(sweep, "minimum"));
  const double asHzHigh = Number(Member(sweep, "maximum"));
  // Only a speed far beyond the sweep: one just past its end is a sweep cut short.
  if (hz >= asHzLow && hz <= asHzHigh && hz * kTwoPi > 2.0 * asHzHigh) {
    d.hint = "the frequencies are circular frequencies in rad/s: the sweep reads like Hz; " + Fig(asHzLow) + " to " +
             Fig(asHzHigh) + " Hz is " + Fig(asHzLow * kTwoPi) + " to " + Fig(asHzHigh * kTwoPi) + " rad/s";
  } else {
    d.hint =
        "extend the sweep (rad/s) past " + Fig(hz * kTwoPi) + " rad/s, e.g. to " + Fig(hz * kTwoPi * 1.5) + " rad/s";
  }
  return d;
}

}  // namespace trema::host
