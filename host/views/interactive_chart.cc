#include "views/interactive_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace trema::host {

namespace {

// A JSON string: quotes, backslashes and control bytes escaped, and '<',
// '>' and '&' as \u escapes (the block sits inside a script element).
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendJsonNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buffer[32];
  const int n = std::snprintf(buffer, sizeof buffer, "%.7g", v);
  out.append(buffer, static_cast<std::size_t>(std::max(0, n)));
}

// "Amplitude (m)" -> {"Amplitude", "m"}: the name before the first " (" and
// the unit inside the parentheses after it.
std::pair<std::string, std::string> SplitLabel(const std::string& label) {
  const std::size_t open = label.find(" (");
  // A label without a name in front is the unit alone ("kN/m").
  if (open == std::string::npos || label.empty() || label.back() != ')') return {"", label};
  return {label.substr(0, open), label.substr(open + 2, label.size() - open - 3)};
}

// The abscissae every series is drawn at: a series' own when all series
// share them, else the union of the finite ones.
std::vector<double> SharedAbscissae(const ChartSpec& spec, bool& shared) {
  shared = true;
  for (std::size_t s = 1; s < spec.series.size(); ++s) {
    if (spec.series[s].x != spec.series[0].x) shared = false;
  }
  std::vector<double> x;
  bool increasing = true;
  if (shared && !spec.series.empty()) {
    x = spec.series[0].x;
    for (std::size_t k = 0; k < x.size(); ++k) {
      if (!std::isfinite(x[k]) || (k > 0 && !(x[k] > x[k - 1]))) increasing = false;
    }
    if (increasing) return x;
    shared = false;
    x.clear();
  }
  for (const Series& s : spec.series) {
    for (std::size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
      if (std::isfinite(s.x[k])) x.push_back(s.x[k]);
    }
  }
  std::sort(x.begin(), x.end());
  x.erase(std::unique(x.begin(), x.end()), x.end());
  return x;
}

}  // namespace

std::vector<ModeMark> ModeMarks(const std::vector<double>& naturalHz) {
  // Modes at the same frequency (within 0.1 %, as the two swaying modes of
  // a symmetric block) share one mark: "f1, f2 8.16 Hz".
  std::vector<ModeMark> marks;
  std::string names;
  for (std::size_t k = 0; k < naturalHz.size(); ++k) {
    if (!std::isfinite(naturalHz[k])) continue;
    names += (names.empty() ? "f" : ", f") + std::to_string(k + 1);
    const bool next = k + 1 < naturalHz.size() && std::isfinite(naturalHz[k + 1]) &&
                      std::fabs(naturalHz[k + 1] - naturalHz[k]) <= 1e-3 * std::fabs(naturalHz[k]);
    if (next) continue;
    char label[64];
    std::snprintf(label, sizeof label, " %.3g Hz", naturalHz[k]);
    marks.push_back({naturalHz[k], names + label});
    names.clear();
  }
  return marks;
}

std::string ChartDataJson(const ChartSpec& spec) {
  bool shared = true;
  const std::vector<double> x = SharedAbscissae(spec, shared);
  const auto [xName, xUnit] = SplitLabel(spec.xLabel);
  const auto [yName, yUnit] = SplitLabel(spec.yLabel);
  std::string out;
  out.reserve(512 + 12 * x.size() * (spec.series.size() + 1));
  out += "{\"id\":";
  AppendJsonString(out, spec.id);
  out += ",\"title\":";
  AppendJsonString(out, spec.title);
  out += ",\"xLabel\":";
  AppendJsonString(out, spec.xLabel);
  out += ",\"xUnit\":";
  AppendJsonString(out, xUnit);
  out += ",\"yName\":";
  AppendJsonString(out, yName);
  out += ",\"unit\":";
  AppendJsonString(out, yUnit);
  out += ",\"quantity\":";
  AppendJsonString(out, spec.quantity);
  out += ",\"log\":";
  out += spec.logY ? "true" : "false";
  out += ",\"width\":";
  out += std::to_string(std::max(spec.width, 560));
  out += ",\"height\":";
  out += std::to_string(std::max(spec.height, 300));
  if (std::isfinite(spec.markerX)) {
    out += ",\"operating\":";
    AppendJsonNumber(out, spec.markerX);
  }
  if (std::isfinite(spec.bandLo) && std::isfinite(spec.bandHi)) {
    out += ",\"band\":[";
    AppendJsonNumber(out, spec.bandLo);
    out += ',';
    AppendJsonNumber(out, spec.bandHi);
    out += ']';
  }
  if (std::isfinite(spec.viewLo) && std::isfinite(spec.viewHi) && spec.viewHi > spec.viewLo) {
    out += ",\"view\":[";
    AppendJsonNumber(out, spec.viewLo);
    out += ',';
    AppendJsonNumber(out, spec.viewHi);
    out += ']';
  }
  // Series on abscissae of their own: joined across the others' points.
  if (!shared) out += ",\"joined\":true";
  out += ",\"modes\":[";
  for (std::size_t k = 0; k < spec.modes.size(); ++k) {
    out += k ? ",{\"hz\":" : "{\"hz\":";
    AppendJsonNumber(out, spec.modes[k].hz);
    out += ",\"label\":";
    AppendJsonString(out, spec.modes[k].label);
    out += '}';
  }
  out += "],\"x\":[";
  for (std::size_t k = 0; k < x.size(); ++k) {
    if (k) out += ',';
    AppendJsonNumber(out, x[k]);
  }
  out += "],\"series\":[";
  for (std::size_t s = 0; s < spec.series.size(); ++s) {
    const Series& series = spec.series[s];
    out += s ? ",{\"name\":" : "{\"name\":";
    AppendJsonString(out, series.name);
    out += ",\"y\":[";
    if (shared) {
      for (std::size_t k = 0; k < x.size(); ++k) {
        if (k) out += ',';
        AppendJsonNumber(out, k < series.y.size() ? series.y[k] : std::nan(""));
      }
    } else {
      // Each value at its place in the union (a later value at the same
      // abscissa replaces an earlier one).
      std::vector<double> y(x.size(), std::nan(""));
      for (std::size_t k = 0; k < series.x.size() && k < series.y.size(); ++k) {
        const auto at = std::lower_bound(x.begin(), x.end(), series.x[k]);
        if (at != x.end() && *at == series.x[k]) y[static_cast<std::size_t>(at - x.begin())] = series.y[k];
      }
      for (std::size_t k = 0; k < y.size(); ++k) {
        if (k) out += ',';
        AppendJsonNumber(out, y[k]);
      }
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

void AppendInteractiveChart(std::string& out, const ChartSpec& spec) {
  out += "<figure class=\"ichart\" id=\"chart-";
  AppendHtmlEscaped(out, spec.id);
  out += "\">\n<noscript>\n";
  AppendSvgChart(out, spec);
  out += "</noscript>\n</figure>\n<script type=\"application/json\" class=\"chart-data\">";
  out += ChartDataJson(spec);
  out += "</script>\n";
}

}  // namespace trema::host
