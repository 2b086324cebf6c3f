// The run's page and its charts as they are made now against the way they
// were made before (kept here as written then, one intermediate text per
// chart and per section): byte for byte on the engine's own outputs of the
// examples, on a long sweep, and on texts and charts with every awkward case
// (characters to escape, control bytes, non-ASCII, long lines, missing or
// extreme values, empty curves).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/design_results.h"
#include "views/html_report.h"
#include "views/html_results.h"
#include "engine_call/plot_data.h"
#include "engine_call/engine_results.h"
#include "design/run_summary.h"

namespace trema::host {
namespace old_page {

void OldAppendHtmlEscaped(std::string& out, std::string_view text);

constexpr double kTwoPi = 6.283185307179586;
constexpr std::array<const char*, 8> kColours = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                                 "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

std::string Fmt(double v, const char* format = "%.4g") {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// A coordinate with two decimals, as "%.2f" prints it (std::to_chars rounds
// the same way, correctly, and uses no locale).
std::string Px(double v) {
  std::string text;
  AppendFixed2(text, v);
  return text;
}

// Appends Px(v) without a temporary string.
void AppendPx(std::string& out, double v) { AppendFixed2(out, v); }


// True for the bytes HtmlEscape replaces.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = c != '\n' && c != '\t';
  for (const char c : {'&', '<', '>', '"'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

std::string OldHtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  OldAppendHtmlEscaped(out, text);
  return out;
}

void OldAppendHtmlEscaped(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // The run of bytes kept as they are goes in at once.
    std::size_t run = i;
    while (run < text.size() && !kEscaped[static_cast<unsigned char>(text[run])]) ++run;
    out.append(text, i, run - i);
    if (run == text.size()) break;
    const char c = text[run];
    i = run + 1;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control bytes other than line ends and tabs have no business in a page.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
          out += ' ';
        } else {
          out.push_back(c);
        }
    }
  }
}


// The drawing area of a chart and the data range its axes cover.
struct ChartFrame {
  double left = 78.0;
  double right = 24.0;
  double top = 34.0;
  double bottom = 46.0;
  double width = 0.0;
  double height = 0.0;
  double plotW = 0.0;
  double plotH = 0.0;
  double x0 = 0.0;
  double x1 = 1.0;
  double y0 = 0.0;  // decades on a logarithmic axis
  double y1 = 1.0;
  bool logY = false;
  std::vector<double> xTicks;
  std::vector<double> yTicks;  // decades on a logarithmic axis

  double X(double x) const { return left + (x - x0) / (x1 - x0) * plotW; }
  double Y(double y) const {
    const double v = logY ? std::log10(y) : y;
    return top + plotH - (v - y0) / (y1 - y0) * plotH;
  }
};

// The range of the finite points of every series (non-positive values left
// out on a logarithmic axis); xmin is infinite when there is nothing to plot.
struct DataExtent {
  double xmin = std::numeric_limits<double>::infinity();
  double xmax = -std::numeric_limits<double>::infinity();
  double ymin = std::numeric_limits<double>::infinity();
  double ymax = -std::numeric_limits<double>::infinity();
};

DataExtent ExtentOf(const ChartSpec& spec) {
  DataExtent e;
  for (const Series& s : spec.series) {
    for (std::size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
      if (!std::isfinite(s.x[k]) || !std::isfinite(s.y[k])) continue;
      if (spec.logY && s.y[k] <= 0.0) continue;
      e.xmin = std::min(e.xmin, s.x[k]);
      e.xmax = std::max(e.xmax, s.x[k]);
      e.ymin = std::min(e.ymin, s.y[k]);
      e.ymax = std::max(e.ymax, s.y[k]);
    }
  }
  return e;
}

// Chooses the axes: round ticks covering the data, whole decades on a
// logarithmic axis, a linear amplitude axis that starts at zero.
void ChooseAxes(const DataExtent& e, ChartFrame& f) {
  f.xTicks = NiceTicks(e.xmin, e.xmax, 8);
  f.x0 = f.xTicks.empty() ? e.xmin : std::min(e.xmin, f.xTicks.front());
  f.x1 = f.xTicks.empty() ? e.xmax : std::max(e.xmax, f.xTicks.back());
  if (f.x1 == f.x0) f.x1 = f.x0 + 1.0;
  if (f.logY) {
    const double e0 = std::floor(std::log10(e.ymin));
    double e1 = std::ceil(std::log10(e.ymax));
    if (e1 <= e0) e1 = e0 + 1.0;
    f.y0 = e0;
    f.y1 = e1;
    for (double d = e0; d <= e1 && f.yTicks.size() < 40; d += 1.0) f.yTicks.push_back(d);
  } else {
    const double lo = std::min(0.0, e.ymin);
    f.yTicks = NiceTicks(lo, e.ymax, 6);
    f.y0 = f.yTicks.empty() ? lo : std::min(lo, f.yTicks.front());
    f.y1 = f.yTicks.empty() ? e.ymax : std::max(e.ymax, f.yTicks.back());
    if (f.y1 == f.y0) f.y1 = f.y0 + 1.0;
  }
}

// The frame, the grid with its tick labels and the two axis titles.
// The shaded band of abscissae (the operating speed +-20 %), when set and
// within the axis.
void WriteBand(std::ostringstream& svg, const ChartSpec& spec, const ChartFrame& f) {
  if (!std::isfinite(spec.bandLo) || !std::isfinite(spec.bandHi) || spec.bandHi <= f.x0 || spec.bandLo >= f.x1) {
    return;
  }
  const double b0 = f.X(std::max(spec.bandLo, f.x0));
  const double b1 = f.X(std::min(spec.bandHi, f.x1));
  svg << "<rect class=\"band\" x=\"" << Px(b0) << "\" y=\"" << Px(f.top) << "\" width=\"" << Px(b1 - b0)
      << "\" height=\"" << Px(f.plotH) << "\"><title>" << OldHtmlEscape(spec.bandLabel) << "</title></rect>\n";
}

void WriteAxes(std::ostringstream& svg, const ChartSpec& spec, const ChartFrame& f) {
  svg << "<rect x=\"" << Px(f.left) << "\" y=\"" << Px(f.top) << "\" width=\"" << Px(f.plotW) << "\" height=\""
      << Px(f.plotH) << "\" class=\"frame\"/>\n";
  WriteBand(svg, spec, f);
  for (double t : f.xTicks) {
    if (t < f.x0 || t > f.x1) continue;
    svg << "<line class=\"grid\" x1=\"" << Px(f.X(t)) << "\" y1=\"" << Px(f.top) << "\" x2=\"" << Px(f.X(t))
        << "\" y2=\"" << Px(f.top + f.plotH) << "\"/><text class=\"tick\" x=\"" << Px(f.X(t)) << "\" y=\""
        << Px(f.top + f.plotH + 16) << "\" text-anchor=\"middle\">" << Fmt(t, "%g") << "</text>\n";
  }
  for (double t : f.yTicks) {
    const double value = f.logY ? std::pow(10.0, t) : t;
    const double py = f.logY ? f.top + f.plotH - (t - f.y0) / (f.y1 - f.y0) * f.plotH : f.Y(t);
    svg << "<line class=\"grid\" x1=\"" << Px(f.left) << "\" y1=\"" << Px(py) << "\" x2=\"" << Px(f.left + f.plotW)
        << "\" y2=\"" << Px(py) << "\"/><text class=\"tick\" x=\"" << Px(f.left - 6) << "\" y=\"" << Px(py + 4)
        << "\" text-anchor=\"end\">" << Fmt(value, "%g") << "</text>\n";
  }
  svg << "<text class=\"axis\" x=\"" << Px(f.left + f.plotW / 2) << "\" y=\"" << Px(f.height - 8)
      << "\" text-anchor=\"middle\">" << OldHtmlEscape(spec.xLabel) << "</text>\n";
  svg << "<text class=\"axis\" transform=\"translate(16," << Px(f.top + f.plotH / 2)
      << ") rotate(-90)\" text-anchor=\"middle\">" << OldHtmlEscape(spec.yLabel) << "</text>\n";
}

// One curve (broken where a point cannot be drawn) and, when asked for, its
// peak marked and labelled at the signed value.
void WriteSeries(std::ostringstream& svg, const ChartSpec& spec, const ChartFrame& f, const Series& series,
                 const char* colour) {
  std::string path;
  bool penDown = false;
  double peakX = std::numeric_limits<double>::quiet_NaN();
  double peakY = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < series.x.size() && k < series.y.size(); ++k) {
    const double x = series.x[k];
    const double y = series.y[k];
    if (!std::isfinite(x) || !std::isfinite(y) || (spec.logY && y <= 0.0)) {
      penDown = false;
      continue;
    }
    path += penDown ? " L" : " M";
    AppendPx(path, f.X(x));
    path += ' ';
    AppendPx(path, f.Y(y));
    penDown = true;
    if (std::fabs(y) > peakY) {
      peakY = std::fabs(y);
      peakX = x;
    }
  }
  svg << "<path class=\"curve\" data-series=\"" << OldHtmlEscape(series.name) << "\" stroke=\"" << colour
      << "\" d=\"" << path << "\"/>\n";
  if (!spec.markPeaks || !std::isfinite(peakX) || !(peakY > 0.0)) return;
  double shownY = peakY;
  for (std::size_t k = 0; k < series.x.size() && k < series.y.size(); ++k) {
    if (series.x[k] == peakX && std::fabs(series.y[k]) == peakY) shownY = series.y[k];
  }
  if (spec.logY && !(shownY > 0.0)) return;
  svg << "<circle class=\"peak\" cx=\"" << Px(f.X(peakX)) << "\" cy=\"" << Px(f.Y(shownY))
      << "\" r=\"4\" fill=\"" << colour << "\"/><text class=\"peaklabel\" x=\"" << Px(f.X(peakX) + 6)
      << "\" y=\"" << Px(f.Y(shownY) - 6) << "\" fill=\"" << colour << "\">" << OldHtmlEscape(series.name)
      << " " << Fmt(shownY) << " @ " << Fmt(peakX) << "</text>\n";
}

// The legend entry of series number `index`, right of the plot.
void WriteLegendEntry(std::ostringstream& svg, const ChartFrame& f, std::size_t index, const Series& series,
                      const char* colour) {
  const double ly = f.top + 14.0 + 18.0 * static_cast<double>(index);
  svg << "<line x1=\"" << Px(f.left + f.plotW + 12) << "\" y1=\"" << Px(ly) << "\" x2=\"" << Px(f.left + f.plotW + 34)
      << "\" y2=\"" << Px(ly) << "\" stroke=\"" << colour << "\" stroke-width=\"2\"/><text class=\"legend\" x=\""
      << Px(f.left + f.plotW + 40) << "\" y=\"" << Px(ly + 4) << "\">" << OldHtmlEscape(series.name) << "</text>\n";
}

// The vertical marker (e.g. the operating speed) with its label, when it
// lies on the abscissa axis.
void WriteMarker(std::ostringstream& svg, const ChartSpec& spec, const ChartFrame& f) {
  if (!std::isfinite(spec.markerX) || spec.markerX < f.x0 || spec.markerX > f.x1) return;
  svg << "<line class=\"marker\" x1=\"" << Px(f.X(spec.markerX)) << "\" y1=\"" << Px(f.top) << "\" x2=\""
      << Px(f.X(spec.markerX)) << "\" y2=\"" << Px(f.top + f.plotH) << "\"/><text class=\"markerlabel\" x=\""
      << Px(f.X(spec.markerX) + 4) << "\" y=\"" << Px(f.top + f.plotH - 6) << "\">" << OldHtmlEscape(spec.markerLabel)
      << "</text>\n";
}

std::string OldSvgChart(const ChartSpec& spec) {
  ChartFrame f;
  // A single curve is named by the title: no legend column.
  const bool legend = spec.series.size() > 1;
  f.right = legend ? 150.0 : 24.0;
  f.width = spec.width;
  f.height = spec.height;
  f.plotW = f.width - f.left - f.right;
  f.plotH = f.height - f.top - f.bottom;
  f.logY = spec.logY;

  std::ostringstream svg;
  svg << "<svg class=\"chart\" id=\"" << OldHtmlEscape(spec.id)
      << "\" width=\"" << spec.width << "\" height=\"" << spec.height << "\" viewBox=\"0 0 " << spec.width << " "
      << spec.height << "\" role=\"img\" aria-label=\"" << OldHtmlEscape(spec.title) << "\">\n";
  svg << "<text x=\"" << Px(f.left) << "\" y=\"20\" class=\"title\">" << OldHtmlEscape(spec.title) << "</text>\n";
  const DataExtent extent = ExtentOf(spec);
  if (!std::isfinite(extent.xmin)) {
    svg << "<text x=\"" << Px(f.left + f.plotW / 2) << "\" y=\"" << Px(f.top + f.plotH / 2)
        << "\" text-anchor=\"middle\">no data to plot</text>\n</svg>\n";
    return svg.str();
  }
  ChooseAxes(extent, f);
  WriteAxes(svg, spec, f);
  for (std::size_t s = 0; s < spec.series.size(); ++s) {
    const char* colour = kColours[s % kColours.size()];
    WriteSeries(svg, spec, f, spec.series[s], colour);
    if (legend) WriteLegendEntry(svg, f, s, spec.series[s], colour);
  }
  WriteMarker(svg, spec, f);
  svg << "</svg>\n";
  return svg.str();
}

struct ChartGroup {
  std::string heading;
  std::vector<ChartSpec> charts;
  bool logToggle = false;  // the group offers linear and logarithmic versions
};

std::vector<ChartGroup> BuildCharts(const PageInput& in) {
  std::vector<ChartGroup> groups;
  const PlotData& plot = in.plot;
  const std::string& len = in.summary.units.length;
  auto curve = [&](std::size_t d, bool hz) {
    Series s;
    s.name = kDofNames[d];
    for (const ResponseRow& row : plot.response) {
      s.x.push_back(hz ? row.x / kTwoPi : row.x);
      s.y.push_back(row.y[d]);
    }
    return s;
  };
  if (plot.kind == LoadKind::kHarmonic) {
    ChartGroup g;
    g.heading = "Response amplitudes";
    g.logToggle = true;
    for (bool logY : {false, true}) {
      ChartSpec t = MakeChart(logY ? "harmonic-translations-log" : "harmonic-translations", "Translation amplitudes",
                              "Frequency (Hz)", "Amplitude (" + len + ")", {}, logY, true);
      ChartSpec r = MakeChart(logY ? "harmonic-rotations-log" : "harmonic-rotations", "Rotation amplitudes",
                              "Frequency (Hz)", "Amplitude (rad)", {}, logY, true);
      for (std::size_t d = 0; d < 3; ++d) t.series.push_back(curve(d, true));
      for (std::size_t d = 3; d < 6; ++d) r.series.push_back(curve(d, true));
      if (in.summary.operatingHz) {
        for (ChartSpec* c : {&t, &r}) MarkOperatingSpeed(*c, *in.summary.operatingHz);
      }
      g.charts.push_back(t);
      g.charts.push_back(r);
    }
    groups.push_back(g);
  } else if (plot.kind == LoadKind::kTransient) {
    ChartGroup g;
    g.heading = "Time histories";
    ChartSpec t =
        MakeChart("transient-translations", "Translations", "Time (s)", "Displacement (" + len + ")", {}, false, true);
    ChartSpec r = MakeChart("transient-rotations", "Rotations", "Time (s)", "Rotation (rad)", {}, false, true);
    for (std::size_t d = 0; d < 3; ++d) t.series.push_back(curve(d, false));
    for (std::size_t d = 3; d < 6; ++d) r.series.push_back(curve(d, false));
    g.charts = {t, r};
    groups.push_back(g);
  } else if (plot.kind == LoadKind::kRandom) {
    ChartGroup g;
    g.heading = "Response spectra";
    g.logToggle = true;
    for (bool logY : {false, true}) {
      ChartSpec t = MakeChart(logY ? "random-translations-log" : "random-translations", "Spectra of translations",
                              "Frequency (Hz)", "Spectral density (" + len + "**2/(rad/s))", {}, logY, true);
      ChartSpec r = MakeChart(logY ? "random-rotations-log" : "random-rotations", "Spectra of rotations",
                              "Frequency (Hz)", "Spectral density (rad**2/(rad/s))", {}, logY, true);
      for (std::size_t d = 0; d < 3; ++d) t.series.push_back(curve(d, true));
      for (std::size_t d = 3; d < 6; ++d) r.series.push_back(curve(d, true));
      g.charts.push_back(t);
      g.charts.push_back(r);
    }
    groups.push_back(g);
  }
  if (!plot.constants.empty()) {
    const UnitNames& u = in.summary.units;
    const std::array<std::string, 8> kUnits = {u.translationStiffness, u.translationStiffness,
                                               u.translationStiffness, u.rotationStiffness,
                                               u.rotationStiffness,    u.rotationStiffness,
                                               u.crossStiffness,       u.crossStiffness};
    const std::array<std::string, 8> cUnits = {u.translationDamping, u.translationDamping, u.translationDamping,
                                               u.rotationDamping,    u.rotationDamping,    u.rotationDamping,
                                               u.crossDamping,       u.crossDamping};
    ChartGroup stiffness;
    stiffness.heading = "Stiffness constants";
    ChartGroup damping;
    damping.heading = "Damping constants";
    for (std::size_t k = 0; k < 8; ++k) {
      Series ks{kStiffnessNames[k], {}, {}};
      Series cs{kDampingNames[k], {}, {}};
      for (const ConstantsRow& row : plot.constants) {
        ks.x.push_back(row.omega / kTwoPi);
        ks.y.push_back(row.stiffness[k]);
        cs.x.push_back(row.omega / kTwoPi);
        cs.y.push_back(row.damping[k]);
      }
      stiffness.charts.push_back(MakeChart(std::string("stiffness-") + kStiffnessNames[k], kStiffnessNames[k],
                                           "Frequency (Hz)", kUnits[k], {ks}, false, false, 370, 240));
      damping.charts.push_back(MakeChart(std::string("damping-") + kDampingNames[k], kDampingNames[k], "Frequency (Hz)",
                                         cUnits[k], {cs}, false, false, 370, 240));
    }
    groups.push_back(stiffness);
    groups.push_back(damping);
  }
  return groups;
}

std::string OldHtmlReport(const PageInput& in) {
  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Trema - "
       << OldHtmlEscape(in.title) << "</title>\n<style>\n"
       << "body{font-family:system-ui,sans-serif;margin:24px;color:#222;max-width:1600px}\n"
       << "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid #ccc}\n"
       << ".outcome{padding:8px 12px;border-radius:4px;display:inline-block}\n"
       << ".ok{background:#e6f4ea;color:#135e2a}.bad{background:#fdecea;color:#8a1c12}\n"
       << ".amber{background:#fff4d6;color:#7a4b00;border-left:4px solid #f0a500;padding:8px 12px}\n"
       << "pre{background:#f7f7f7;padding:12px;overflow:auto;font-size:12px;line-height:1.25}\n"
       << ".chart{background:#fff;margin:6px}.chart .title{font-weight:600;font-size:14px}\n"
       << ".chart .frame{fill:none;stroke:#888}.chart .grid{stroke:#e3e3e3}\n"
       << ".chart .tick,.chart .legend,.chart .peaklabel{font-size:11px}.chart .axis{font-size:12px}\n"
       << ".chart .curve{fill:none;stroke-width:1.8}\n"
       << ".chart .marker{stroke:#555;stroke-dasharray:5 4}.chart .markerlabel{font-size:11px;fill:#555}\n"
       << ".chart .band{fill:#fdd835;fill-opacity:0.25;stroke:none}\n"
       << "table.design{border-collapse:collapse;margin:6px 0}table.design td,table.design th{border:1px solid #ccc;"
          "padding:3px 8px}table.design td.num{text-align:right}tr.flag td{background:#fdecea}\n"
       << "ul.limits li{margin:4px 0}\n"
       << "table.stats{border-collapse:collapse}table.stats td,table.stats th{border:1px solid #ccc;"
          "padding:3px 8px;text-align:right}\n"
       << ".scale-log .linear-only{display:none}.linear .log-only{display:none}\n"
       << "</style>\n</head>\n<body class=\"linear\">\n";
  page << "<h1>" << OldHtmlEscape(in.title) << "</h1>\n";
  const bool ok = in.outcome == "analysis completed" || in.outcome == "stopped before the analysis";
  page << "<p class=\"outcome " << (ok ? "ok" : "bad") << "\" id=\"outcome\">" << OldHtmlEscape(in.outcome);
  if (!in.outcomeDetail.empty()) page << ": " << OldHtmlEscape(in.outcomeDetail);
  page << "</p>\n";
  if (!in.inputWarning.empty()) {
    page << "<p class=\"amber\" id=\"input-warning\">" << OldHtmlEscape(in.inputWarning) << "</p>\n";
  }
  if (!in.diagnosticsText.empty()) {
    page << "<pre id=\"diagnostics\">" << OldHtmlEscape(in.diagnosticsText) << "</pre>\n";
  }
  if (!in.summaryText.empty()) {
    page << "<h2>Results summary</h2>\n<pre id=\"summary\">" << OldHtmlEscape(in.summaryText) << "</pre>\n";
  }
  page << in.designHtml;
  if (in.plot.kind == LoadKind::kRandom) {
    const std::string& len = in.summary.units.length;
    page << "<h2>Response statistics</h2>\n<table class=\"stats\" id=\"random-statistics\">\n"
         << "<tr><th>degree of freedom</th><th>apparent frequency (Hz)</th><th>peak factor</th>"
            "<th>standard deviation</th><th>expected peak</th></tr>\n";
    for (std::size_t d = 0; d < 6; ++d) {
      const DofSummary& dof = in.summary.dofs[d];
      const std::string unit = d < 3 ? len : std::string("rad");
      char row[256];
      std::snprintf(row, sizeof row, "<tr><td>%s</td><td>%.4f</td><td>%.2f</td><td>%.4e %s</td><td>%.4e %s</td></tr>\n",
                    kDofNames[d], dof.peakAt, dof.peakFactor, dof.standardDeviation, unit.c_str(), dof.peak,
                    unit.c_str());
      page << row;
    }
    page << "</table>\n";
  }
  const std::vector<ChartGroup> groups = BuildCharts(in);
  bool anyToggle = false;
  for (const ChartGroup& g : groups) anyToggle = anyToggle || g.logToggle;
  if (anyToggle) {
    page << "<p><label><input type=\"checkbox\" id=\"logscale\" onchange=\"document.body.className="
            "this.checked?'scale-log':'linear'\"> logarithmic amplitude scale</label></p>\n";
  }
  for (const ChartGroup& g : groups) {
    page << "<h2>" << OldHtmlEscape(g.heading) << "</h2>\n<div class=\"charts\">\n";
    for (const ChartSpec& c : g.charts) {
      if (g.logToggle) {
        page << "<span class=\"" << (c.logY ? "log-only" : "linear-only") << "\">" << OldSvgChart(c) << "</span>\n";
      } else {
        page << OldSvgChart(c);
      }
    }
    page << "</div>\n";
  }
  page << in.designChartsHtml;
  page << "<h2>Report</h2>\n<pre id=\"report\">";
  // The report, the bulk of the page, is escaped straight into the page's
  // final text.
  constexpr std::string_view kEnd =
      "</pre>\n"
      // Marks a page whose scripts ran to the end (browser checks look for it).
      "<script>document.body.setAttribute('data-loaded','yes');</script>\n</body>\n</html>\n";
  std::string text = std::move(page).str();
  text.reserve(text.size() + in.reportText.size() + in.reportText.size() / 16 + kEnd.size());
  OldAppendHtmlEscaped(text, in.reportText);
  text += kEnd;
  return text;
}

}  // namespace old_page

namespace old_design {

using results::LoadType;

using results::LoadType;

constexpr double kTwoPi = 6.283185307179586;
constexpr std::array<const char*, 3> kAxes = {"X", "Y", "Z"};
constexpr std::array<const char*, 6> kForceNames = {"FX", "FY", "FZ", "MX", "MY", "MZ"};

std::string Fmt(double v, const char* format = "%.4g") {
  if (!std::isfinite(v)) return "n/a";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

std::vector<double> Hz(const std::vector<double>& omega) {
  std::vector<double> hz;
  hz.reserve(omega.size());
  for (double w : omega) hz.push_back(w / kTwoPi);
  return hz;
}

Series SeriesOf(std::string name, const std::vector<double>& x, const std::vector<results::Vector3d>& rows, int a) {
  Series s;
  s.name = std::move(name);
  s.x = x;
  for (const results::Vector3d& r : rows) s.y.push_back(r(a));
  s.x.resize(s.y.size());
  return s;
}

ChartSpec Spec(std::string id, std::string title, std::string xLabel, std::string yLabel, bool logY, bool peaks) {
  return MakeChart(std::move(id), std::move(title), std::move(xLabel), std::move(yLabel), {}, logY, peaks);
}

struct Chart {
  ChartSpec spec;
  std::string group;
};

std::vector<Chart> Charts(const DesignResults& d) {
  std::vector<Chart> charts;
  const std::vector<double> hz = Hz(d.omega);
  const std::string& len = d.units.length;
  const bool band = d.operatingHz.has_value() && d.loadType == LoadType::kHarmonic;
  for (std::size_t p = 0; p < d.points.size(); ++p) {
    const LocationResponse& pt = d.points[p];
    const std::string id = "point-" + std::to_string(p + 1);
    const std::string group = "Point " + pt.point.name + " (x " + Fmt(pt.point.position(0)) + ", y " +
                              Fmt(pt.point.position(1)) + ", z " + Fmt(pt.point.position(2)) + ")";
    if (d.loadType == LoadType::kHarmonic) {
      ChartSpec a = Spec(id + "-amplitude", pt.point.name + ": amplitudes", "Frequency (Hz)", "Amplitude (" + len + ")",
                         false, true);
      ChartSpec ph = Spec(id + "-phase", pt.point.name + ": phases", "Frequency (Hz)", "Phase (deg)", false, false);
      ChartSpec v = Spec(id + "-velocity", pt.point.name + ": velocities", "Frequency (Hz)",
                         "Velocity (" + len + "/s)", false, true);
      for (int k = 0; k < 3; ++k) {
        a.series.push_back(SeriesOf(kAxes[static_cast<std::size_t>(k)], hz, pt.harmonic.amplitude, k));
        ph.series.push_back(SeriesOf(kAxes[static_cast<std::size_t>(k)], hz, pt.harmonic.phaseDeg, k));
        v.series.push_back(SeriesOf(kAxes[static_cast<std::size_t>(k)], hz, pt.harmonic.velocity, k));
      }
      for (ChartSpec* c : {&a, &ph, &v}) {
        if (band) MarkOperatingSpeed(*c, *d.operatingHz);
        charts.push_back({*c, group});
      }
    } else if (d.loadType == LoadType::kTransient) {
      ChartSpec h = Spec(id + "-history", pt.point.name + ": motions", "Time (s)", "Displacement (" + len + ")",
                         false, true);
      for (int k = 0; k < 3; ++k) h.series.push_back(SeriesOf(kAxes[static_cast<std::size_t>(k)], d.time, pt.history, k));
      charts.push_back({h, group});
    } else if (d.loadType == LoadType::kRandom) {
      ChartSpec s = Spec(id + "-density", pt.point.name + ": spectral densities", "Frequency (Hz)",
                         "Spectral density (" + len + "**2/(rad/s))", true, true);
      for (int k = 0; k < 3; ++k) s.series.push_back(SeriesOf(kAxes[static_cast<std::size_t>(k)], hz, pt.randomSpectrum, k));
      charts.push_back({s, group});
    }
  }

  const std::string force = d.units.force;
  const std::string moment = d.units.force + "-" + d.units.length;
  const std::string group = "Transmitted force (reaction of the soil or piles, K(w) u)";
  if (d.loadType == LoadType::kRandom && !d.transmittedDensity.empty()) {
    ChartSpec f = Spec("transmitted-forces", "Transmitted forces: spectral densities", "Frequency (Hz)",
                       "Spectral density (" + force + "**2/(rad/s))", true, true);
    ChartSpec m = Spec("transmitted-moments", "Transmitted moments: spectral densities", "Frequency (Hz)",
                       "Spectral density (" + moment + "**2/(rad/s))", true, true);
    for (std::size_t k = 0; k < 6; ++k) {
      Series s;
      s.name = kForceNames[k];
      for (std::size_t p = 0; p < d.transmittedDensity.size() && p < hz.size(); ++p) {
        s.x.push_back(hz[p]);
        s.y.push_back(d.transmittedDensity[p](static_cast<Eigen::Index>(k)));
      }
      (k < 3 ? f : m).series.push_back(s);
    }
    charts.push_back({f, group});
    charts.push_back({m, group});
  } else if (!d.transmitted.empty()) {
    const bool spectrum = d.loadType == LoadType::kTransient;
    const std::string what = spectrum ? " (spectrum amplitudes)" : " (amplitudes)";
    ChartSpec f = Spec("transmitted-forces", "Transmitted forces" + what, "Frequency (Hz)", "Force (" + force + ")",
                       false, true);
    ChartSpec m = Spec("transmitted-moments", "Transmitted moments" + what, "Frequency (Hz)",
                       "Moment (" + moment + ")", false, true);
    for (std::size_t k = 0; k < 6; ++k) {
      Series s;
      s.name = kForceNames[k];
      for (std::size_t p = 0; p < d.transmitted.size() && p < hz.size(); ++p) {
        s.x.push_back(hz[p]);
        s.y.push_back(std::abs(d.transmitted[p](static_cast<Eigen::Index>(k))));
      }
      (k < 3 ? f : m).series.push_back(s);
    }
    if (band) {
      MarkOperatingSpeed(f, *d.operatingHz);
      MarkOperatingSpeed(m, *d.operatingHz);
    }
    charts.push_back({f, group});
    charts.push_back({m, group});
    if (!spectrum && !d.transmissibility.empty()) {
      ChartSpec t = Spec("force-transmissibility", "Force transmissibility |Ft| / |F|", "Frequency (Hz)",
                         "Transmissibility (-)", false, true);
      Series s;
      s.name = "transmissibility";
      for (std::size_t p = 0; p < d.transmissibility.size() && p < hz.size(); ++p) {
        s.x.push_back(hz[p]);
        s.y.push_back(d.transmissibility[p] ? *d.transmissibility[p] : std::nan(""));
      }
      t.series.push_back(s);
      if (band) MarkOperatingSpeed(t, *d.operatingHz);
      charts.push_back({t, group});
    }
  }
  return charts;
}

std::string OldDesignChartsHtml(const DesignResults& d) {
  if (!d.available) return {};
  std::ostringstream page;
  std::string group;
  for (const Chart& c : Charts(d)) {
    if (c.group != group) {
      if (!group.empty()) page << "</div>\n";
      group = c.group;
      page << "<h2>" << old_page::OldHtmlEscape(group) << "</h2>\n<div class=\"charts\">\n";
    }
    page << old_page::OldSvgChart(c.spec);
  }
  if (!group.empty()) page << "</div>\n";
  return page.str();
}

}  // namespace old_design

namespace {

std::string GoldenText(const std::string& name) {
  std::ifstream in(std::string(TREMA_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Equal texts, or where they first differ.
testing::AssertionResult SameText(const std::string& made, const std::string& before) {
  if (made == before) return testing::AssertionSuccess();
  const auto split = std::mismatch(made.begin(), made.end(), before.begin(), before.end());
  const auto at = static_cast<std::size_t>(split.first - made.begin());
  const std::size_t from = at < 60 ? 0 : at - 60;
  return testing::AssertionFailure() << "lengths " << made.size() << " and " << before.size() << ", first difference at "
                                     << at << ":\n  now:    " << made.substr(from, 120)
                                     << "\n  before: " << before.substr(from, 120);
}

// Report texts with what a page must escape: the reviewed report, then the
// same with entities' characters, quotes, control bytes, NUL, tabs, carriage
// returns and non-ASCII text spread through it, a very long line, and none.
std::vector<std::string> AwkwardReports(const std::string& report) {
  std::vector<std::string> texts = {report};
  std::string marked = report;
  const std::string inserts[] = {"<", ">", "&", "\"", "'", std::string(1, '\0'), "\x01\x1f\x7f", "\t", "\r\n",
                                 "\xc3\xbc\xe2\x82\xac", "&amp;", "<pre>", "</pre>"};
  std::mt19937 random(7u);
  for (int k = 0; k < 400 && !marked.empty(); ++k) {
    marked.insert(random() % marked.size(), inserts[static_cast<std::size_t>(k) % std::size(inserts)]);
  }
  texts.push_back(marked);
  texts.push_back(report + std::string(100000, 'x') + "<" + std::string(70000, ' ') + "&\n");
  texts.push_back("");
  return texts;
}

struct PageCase {
  std::optional<double> operatingHz;
  bool points = false;
};

// The page of every example (its reviewed plot data, report and engine
// results) with and without points and an operating speed, and the design
// charts on their own.
TEST(HtmlPage, EveryExampleByteForByteAsBefore) {
  const char* const examples[] = {"compressor_halfspace", "eccentric_fan_footing", "embedded_footing",
                                  "embedded_pile_cap",    "multilayer_block",      "pile_parabolic_weakened",
                                  "press_stratum",        "random_crusher",        "single_pile",
                                  "transient_impact",     "turbine_rectangular"};
  for (const char* example : examples) {
    const std::string plotText = GoldenText(std::string(example) + ".plot");
    const std::string report = GoldenText(std::string(example) + ".report");
    std::string error;
    const std::optional<results::EngineResults> engine =
        results::ParseEngineResults(GoldenText(std::string(example) + ".results"), error);
    ASSERT_TRUE(engine.has_value()) << example << ": " << error;
    ASSERT_FALSE(plotText.empty());
    for (const PageCase& c : {PageCase{}, PageCase{12.5, true}, PageCase{std::nullopt, true}, PageCase{3.0, false}}) {
      SCOPED_TRACE(std::string(example) + (c.operatingHz ? " operating speed" : "") + (c.points ? " points" : ""));
      DesignInput input;
      if (c.points) {
        input.points = {{"bearing <&> \"A\"", results::Vector3d(1.2, -0.8, 2.5)},
                        {"corner", results::Vector3d(-3.0, 2.0, 0.0)}};
      }
      input.operatingHz = c.operatingHz;
      input.limits.amplitude = 1e-5;
      input.units.length = "m";
      input.units.force = "kN";
      const DesignResults design = DeriveDesign(*engine, input);
      const std::string charts = DesignChartsHtml(design);
      ASSERT_TRUE(SameText(charts, old_design::OldDesignChartsHtml(design)));

      PageInput page;
      page.title = std::string("Deck <") + example + "> & \"more\" \xc3\xbc";
      page.outcome = c.points ? "analysis completed" : "stopped by <input> errors";
      page.outcomeDetail = c.operatingHz ? "detail & more" : "";
      page.plot = ParsePlotData(plotText);
      page.summary = Summarise(page.plot, report, DeckFacts{}, c.operatingHz, Limits{});
      page.summary.units.length = "m<&>";
      page.summary.units.translationStiffness = "kN/m";
      page.summaryText = "summary <&>\n\tline two\x01";
      page.inputWarning = c.points ? "2 input items were ignored; the first at \"deck\" line <3>" : "";
      page.diagnosticsText = c.operatingHz ? "deck:3:5: warning: <x> & y\n" : "";
      page.designHtml = DesignTablesHtml(design);
      page.designChartsHtml = charts;
      for (const std::string& text : AwkwardReports(report)) {
        page.reportText = text;
        ASSERT_TRUE(SameText(HtmlReport(page), old_page::OldHtmlReport(page)));
      }
    }
  }
}

// A long sweep (500 frequencies) with constants, as the engine writes it,
// with missing (asterisks), negative, zero and extreme values among them.
TEST(HtmlPage, LongSweepByteForByteAsBefore) {
  std::mt19937_64 random(500u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::string text = "        500\n";
  char buffer[64];
  for (int k = 0; k < 500; ++k) {
    const double omega = 62.83185307179586 * (1.0 + k * 0.01);
    for (int record = 0; record < 2; ++record) {
      std::snprintf(buffer, sizeof buffer, " %15.8E", omega);
      text += buffer;
      for (int j = 0; j < 8; ++j) {
        std::snprintf(buffer, sizeof buffer, " %15.8E", (unit(random) - 0.3) * std::pow(10.0, 3 + j));
        text += buffer;
      }
      text += "\n";
    }
  }
  for (int k = 0; k < 500; ++k) {
    std::snprintf(buffer, sizeof buffer, " %10.4f  ", 62.83185307179586 * (1.0 + k * 0.01));
    text += buffer;
    for (int j = 0; j < 6; ++j) {
      const double v = k % 97 == 5 ? 0.0 : k % 89 == 7 ? -1e-6 : unit(random) * std::pow(10.0, -2 - j);
      if (k % 101 == 3 && j == 2) {
        text += " **************";
      } else {
        std::snprintf(buffer, sizeof buffer, " %14.7E", k == 250 && j == 1 ? 1e250 : v);
        text += buffer;
      }
    }
    text += "\n";
  }
  PageInput page;
  page.title = "long sweep";
  page.outcome = "analysis completed";
  page.plot = ParsePlotData(text);
  ASSERT_EQ(page.plot.response.size(), 500u);
  ASSERT_EQ(page.plot.constants.size(), 500u);
  page.summary = Summarise(page.plot, "", DeckFacts{}, 25.0, Limits{});
  page.summary.units.length = "m";
  for (const std::string& report : AwkwardReports(std::string(1 << 20, 'r') + "\n")) {
    page.reportText = report;
    ASSERT_TRUE(SameText(HtmlReport(page), old_page::OldHtmlReport(page)));
  }
}

// Single charts with what can go wrong in the data and the labels.
TEST(HtmlPage, AwkwardChartsAsBefore) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> x = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  struct Case {
    const char* name;
    std::vector<Series> series;
    bool logY;
    double marker;
  };
  std::vector<Series> many;
  for (int k = 0; k < 11; ++k) {
    many.push_back({"s" + std::to_string(k) + "<&>", x, {1.0 * k, 2.0, -3.0 * k, 4.0, 5.0, 0.5}});
  }
  const Case cases[] = {
      {"no series", {}, false, nan},
      {"empty series", {{"e", {}, {}}}, false, nan},
      {"all missing", {{"m", {nan, nan}, {1.0, nan}}}, false, 2.0},
      {"not positive on log", {{"z", x, {0.0, -1.0, 0.0, -2.0, 0.0, 0.0}}}, true, nan},
      {"gaps", {{"g\"q\"", x, {1.0, nan, 3.0, inf, -5.0, 6.0}}}, false, 3.5},
      {"gaps on log", {{"g", x, {1e-9, nan, 3e3, 0.0, 5e-2, 6.0}}}, true, 2.5},
      {"one point", {{"p", {2.0}, {7.0}}}, false, 2.0},
      {"flat", {{"f", x, {2.0, 2.0, 2.0, 2.0, 2.0, 2.0}}}, false, 9.0},
      {"extreme", {{"x", {-1e300, 1e300}, {1e-300, 1e300}}}, false, 0.0},
      {"extreme on log", {{"x", {1e-300, 1e300}, {1e-300, 1e300}}}, true, 1.0},
      {"unequal lengths", {{"u", x, {1.0, 2.0}}, {"v", {1.0}, x}}, false, nan},
      {"many", many, false, 3.0},
      {"many on log", many, true, 3.0},
  };
  for (const Case& c : cases) {
    for (const bool peaks : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (peaks ? " with peaks" : ""));
      ChartSpec spec = MakeChart("id<&>\"", std::string("title <") + c.name + ">", "x & y", "\"y\"", c.series, c.logY,
                                 peaks, 370, 240);
      if (!std::isnan(c.marker)) MarkOperatingSpeed(spec, c.marker);
      const std::string before = old_page::OldSvgChart(spec);
      ASSERT_TRUE(SameText(SvgChart(spec), before));
      std::string appended = "kept";
      AppendSvgChart(appended, spec);
      ASSERT_TRUE(SameText(appended, "kept" + before));
    }
  }
}

// Escaping against the byte-by-byte reading before: every byte value at
// every place of texts around the sixteen-byte blocks, in plain text and
// among other escaped bytes.
TEST(HtmlPage, EscapingEveryByteAtEveryPlaceAsBefore) {
  for (std::size_t size = 1; size <= 49; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text(size, 'a');
        text[at] = static_cast<char>(byte);
        if (byte % 7 == 0) text[size - 1 - at] = '<';
        std::string made = "x";
        AppendHtmlEscaped(made, text);
        ASSERT_EQ(made, "x" + old_page::OldHtmlEscape(text)) << "size " << size << " at " << at << " byte " << byte;
      }
    }
  }
  std::mt19937 random(99u);
  for (int k = 0; k < 300; ++k) {
    std::string text(static_cast<std::size_t>(random() % 5000), '\0');
    const auto every = static_cast<unsigned>(1u + random() % 200u);
    for (char& c : text) c = static_cast<char>(random() % every == 0 ? random() % 256 : 'a' + random() % 26);
    ASSERT_EQ(HtmlEscape(text), old_page::OldHtmlEscape(text));
  }
}
}  // namespace
}  // namespace trema::host
