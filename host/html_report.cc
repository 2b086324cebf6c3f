/*
 * Builds one self-contained HTML results page with inline SVG charts and a small embedded style
 * sheet. HtmlReport writes the page in a fixed order: the head and styles, the outcome line, the
 * summary text, the caller's design markup, a statistics table for random loads, the chart groups,
 * the design charts and finally the report text. BuildCharts picks the charts from the load kind
 * and adds stiffness and damping groups when constants are present, and SvgChart draws each chart
 * using NiceTicks for its axes. ChartIds runs the same BuildCharts, so its ids match the charts on
 * the page in the same order.
 */
#include "html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <utility>

namespace trema::host {

namespace {

// Divides angular frequency in rad/s to give Hz, so 314.159 rad/s plots at 50 Hz.
constexpr double kTwoPi = 6.283185307179586;
// Series take colours by index modulo 8, so a ninth series reuses the first colour.
constexpr std::array<const char*, 8> kColours = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                                 "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

// The default %.4g keeps four significant digits, so 1234.567 prints as 1235; snprintf truncates
// any text longer than the buffer.
std::string Fmt(double v, const char* format = "%.4g") {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// SVG coordinates are written with two decimals, so 78 becomes "78.00".
std::string Px(double v) { return Fmt(v, "%.2f"); }

}  // namespace

// Escapes the four characters that matter in element text and in double-quoted attributes; single
// quotes pass through unchanged, so output belongs only in double-quoted attributes.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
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
  return out;
}

// Chooses a step of 1, 2, 5 or 10 times a power of ten. For example, lo 0, hi 7.3 and target 6
// give raw 1.2167 and residual 1.2167, so the step is 2 and the ticks are 0, 2, 4, 6 and 8.
std::vector<double> NiceTicks(double lo, double hi, int target) {
  std::vector<double> ticks;
  // Non-finite bounds give no ticks, and callers then fall back to the data range itself.
  if (!std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  if (hi < lo) std::swap(lo, hi);
  // Equal bounds are padded by 10 %, or by 1 around zero, so the raw step is never zero and log10
  // stays finite.
  if (hi == lo) {
    const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  // A target below 1 counts as 1.
  const double raw = (hi - lo) / std::max(1, target);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double residual = raw / magnitude;
  double step = magnitude;
  if (residual > 5.0) {
    step = 10.0 * magnitude;
  } else if (residual > 2.0) {
    step = 5.0 * magnitude;
  } else if (residual > 1.0) {
    step = 2.0 * magnitude;
  }
  // The first tick lies at or below lo, and the last may pass hi by up to half a step; the loop
  // stops at 100 ticks.
  const double first = std::floor(lo / step) * step;
  for (double t = first; t <= hi + step * 0.5 && ticks.size() < 100; t += step) {
    // Snaps accumulated rounding near zero, such as -1.1e-17, to an exact 0 so the label reads
    // "0".
    ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
  }
  return ticks;
}

// Uses fixed margins, with a wider right margin when a legend is drawn. It scans the usable points
// for the data range, derives the axes, then emits the frame, band, grid, labels, curves, peak
// marks, legend and marker in that order, so later elements paint on top.
std::string SvgChart(const ChartSpec& spec) {
  const double left = 78.0;
  // A single curve is named by the title: no legend column.
  const bool legend = spec.series.size() > 1;
  const double right = legend ? 150.0 : 24.0;
  const double top = 34.0;
  const double bottom = 46.0;
  const double w = spec.width;
  const double h = spec.height;
  const double plotW = w - left - right;
  const double plotH = h - top - bottom;

  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  double xmin = kInfinity, xmax = -kInfinity, ymin = kInfinity, ymax = -kInfinity;
  // Only paired points count, up to the shorter of x and y. Non-finite points are skipped, and so
  // are non-positive y values on a log axis, because they cannot be placed there.
  for (const Series& s : spec.series) {
    for (std::size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
      if (!std::isfinite(s.x[k]) || !std::isfinite(s.y[k])) continue;
      if (spec.logY && s.y[k] <= 0.0) continue;
      xmin = std::min(xmin, s.x[k]);
      xmax = std::max(xmax, s.x[k]);
      ymin = std::min(ymin, s.y[k]);
      ymax = std::max(ymax, s.y[k]);
    }
  }
  std::ostringstream svg;
  svg << "<svg class=\"chart\" id=\"" << HtmlEscape(spec.id)
      << "\" width=\"" << spec.width << "\" height=\"" << spec.height << "\" viewBox=\"0 0 " << spec.width << " "
      << spec.height << "\" role=\"img\" aria-label=\"" << HtmlEscape(spec.title) << "\">\n";
  svg << "<text x=\"" << Px(left) << "\" y=\"20\" class=\"title\">" << HtmlEscape(spec.title) << "</text>\n";
  // xmin is still infinite only when no point survived the scan, and then the chart shows a
  // placeholder instead of axes.
  if (!std::isfinite(xmin)) {
    svg << "<text x=\"" << Px(left + plotW / 2) << "\" y=\"" << Px(top + plotH / 2)
        << "\" text-anchor=\"middle\">no data to plot</text>\n</svg>\n";
    return svg.str();
  }

  std::vector<double> xt = NiceTicks(xmin, xmax, 8);
  // The axis is widened to the outer ticks, so the grid spans all data and every tick falls inside
  // the range.
  double x0 = xt.empty() ? xmin : std::min(xmin, xt.front());
  double x1 = xt.empty() ? xmax : std::max(xmax, xt.back());
  // Keeps the divisor in X from being zero.
  if (x1 == x0) x1 = x0 + 1.0;

  std::vector<double> yt;
  double y0 = 0.0;
  double y1 = 1.0;
  if (spec.logY) {
    // On a log axis, y0 and y1 are whole decades. For example, ymin 0.003 and ymax 42 give
    // exponents -3 to 2, so the ticks are labelled 0.001 to 100.
    const double e0 = std::floor(std::log10(ymin));
    double e1 = std::ceil(std::log10(ymax));
    if (e1 <= e0) e1 = e0 + 1.0;
    y0 = e0;
    y1 = e1;
    for (double e = e0; e <= e1 && yt.size() < 40; e += 1.0) yt.push_back(e);
  } else {
    // A linear y axis always includes zero, even when every value is positive.
    const double lo = std::min(0.0, ymin);
    yt = NiceTicks(lo, ymax, 6);
    y0 = yt.empty() ? lo : std::min(lo, yt.front());
    y1 = yt.empty() ? ymax : std::max(ymax, yt.back());
    if (y1 == y0) y1 = y0 + 1.0;
  }
  // Maps data to pixels. Y is flipped because SVG y grows downward, and on a log axis Y takes
  // log10 before scaling.
  auto X = [&](double x) { return left + (x - x0) / (x1 - x0) * plotW; };
  auto Y = [&](double y) {
    const double v = spec.logY ? std::log10(y) : y;
    return top + plotH - (v - y0) / (y1 - y0) * plotH;
  };

  svg << "<rect x=\"" << Px(left) << "\" y=\"" << Px(top) << "\" width=\"" << Px(plotW) << "\" height=\""
      << Px(plotH) << "\" class=\"frame\"/>\n";
  // The band is drawn only where it overlaps the x range, clipped to that range.
  if (std::isfinite(spec.bandLo) && std::isfinite(spec.bandHi) && spec.bandHi > x0 && spec.bandLo < x1) {
    const double b0 = X(std::max(spec.bandLo, x0));
    const double b1 = X(std::min(spec.bandHi, x1));
    svg << "<rect class=\"band\" x=\"" << Px(b0) << "\" y=\"" << Px(top) << "\" width=\"" << Px(b1 - b0)
        << "\" height=\"" << Px(plotH) << "\"><title>" << HtmlEscape(spec.bandLabel) << "</title></rect>\n";
  }
  for (double t : xt) {
    if (t < x0 || t > x1) continue;
    svg << "<line class=\"grid\" x1=\"" << Px(X(t)) << "\" y1=\"" << Px(top) << "\" x2=\"" << Px(X(t))
        << "\" y2=\"" << Px(top + plotH) << "\"/><text class=\"tick\" x=\"" << Px(X(t)) << "\" y=\""
        << Px(top + plotH + 16) << "\" text-anchor=\"middle\">" << Fmt(t, "%g") << "</text>\n";
  }
  for (double t : yt) {
    const double value = spec.logY ? std::pow(10.0, t) : t;
    // On a log axis t is already an exponent, so it is placed directly; passing it through Y would
    // take the logarithm twice.
    const double py = spec.logY ? top + plotH - (t - y0) / (y1 - y0) * plotH : Y(t);
    svg << "<line class=\"grid\" x1=\"" << Px(left) << "\" y1=\"" << Px(py) << "\" x2=\"" << Px(left + plotW)
        << "\" y2=\"" << Px(py) << "\"/><text class=\"tick\" x=\"" << Px(left - 6) << "\" y=\"" << Px(py + 4)
        << "\" text-anchor=\"end\">" << Fmt(value, "%g") << "</text>\n";
  }
  svg << "<text class=\"axis\" x=\"" << Px(left + plotW / 2) << "\" y=\"" << Px(h - 8)
      << "\" text-anchor=\"middle\">" << HtmlEscape(spec.xLabel) << "</text>\n";
  svg << "<text class=\"axis\" transform=\"translate(16," << Px(top + plotH / 2)
      << ") rotate(-90)\" text-anchor=\"middle\">" << HtmlEscape(spec.yLabel) << "</text>\n";

  for (std::size_t s = 0; s < spec.series.size(); ++s) {
    const Series& series = spec.series[s];
    const char* colour = kColours[s % kColours.size()];
    std::string path;
    bool penDown = false;
    double peakX = std::numeric_limits<double>::quiet_NaN();
    double peakY = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < series.x.size() && k < series.y.size(); ++k) {
      const double x = series.x[k];
      const double y = series.y[k];
      // An unusable point lifts the pen, so the next good point starts a new subpath with M and
      // the curve shows a gap instead of a line across it.
      if (!std::isfinite(x) || !std::isfinite(y) || (spec.logY && y <= 0.0)) {
        penDown = false;
        continue;
      }
      path += (penDown ? " L" : " M") + Px(X(x)) + " " + Px(Y(y));
      penDown = true;
      // The peak is the largest absolute value; with strict greater-than, the first point wins a
      // tie.
      if (std::fabs(y) > peakY) {
        peakY = std::fabs(y);
        peakX = x;
      }
    }
    svg << "<path class=\"curve\" data-series=\"" << HtmlEscape(series.name) << "\" stroke=\"" << colour
        << "\" d=\"" << path << "\"/>\n";
    // peakY of zero means every value was zero, so no mark is drawn.
    if (spec.markPeaks && std::isfinite(peakX) && peakY > 0.0) {
      double shownY = peakY;
      // The peak of a signed curve is marked at its signed value.
      for (std::size_t k = 0; k < series.x.size() && k < series.y.size(); ++k) {
        // Rescans the series to recover the sign of the peak; if several points match, the last
        // one wins.
        if (series.x[k] == peakX && std::fabs(series.y[k]) == peakY) shownY = series.y[k];
      }
      // A negative peak has no position on a log axis, so it is left unmarked.
      if (!spec.logY || shownY > 0.0) {
        svg << "<circle class=\"peak\" cx=\"" << Px(X(peakX)) << "\" cy=\"" << Px(Y(shownY))
            << "\" r=\"4\" fill=\"" << colour << "\"/><text class=\"peaklabel\" x=\"" << Px(X(peakX) + 6)
            << "\" y=\"" << Px(Y(shownY) - 6) << "\" fill=\"" << colour << "\">" << HtmlEscape(series.name)
            << " " << Fmt(shownY) << " @ " << Fmt(peakX) << "</text>\n";
      }
    }
    if (!legend) continue;
    // Legend entries stack 18 px apart in the right margin, starting 14 px below the top of the
    // plot.
    const double ly = top + 14.0 + 18.0 * static_cast<double>(s);
    svg << "<line x1=\"" << Px(left + plotW + 12) << "\" y1=\"" << Px(ly) << "\" x2=\"" << Px(left + plotW + 34)
        << "\" y2=\"" << Px(ly) << "\" stroke=\"" << colour << "\" stroke-width=\"2\"/><text class=\"legend\" x=\""
        << Px(left + plotW + 40) << "\" y=\"" << Px(ly + 4) << "\">" << HtmlEscape(series.name) << "</text>\n";
  }
  // The marker line appears only when it falls inside the drawn x range.
  if (std::isfinite(spec.markerX) && spec.markerX >= x0 && spec.markerX <= x1) {
    svg << "<line class=\"marker\" x1=\"" << Px(X(spec.markerX)) << "\" y1=\"" << Px(top) << "\" x2=\""
        << Px(X(spec.markerX)) << "\" y2=\"" << Px(top + plotH) << "\"/><text class=\"markerlabel\" x=\""
        << Px(X(spec.markerX) + 4) << "\" y=\"" << Px(top + plotH - 6) << "\">" << HtmlEscape(spec.markerLabel)
        << "</text>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

// Marks the speed and shades 20 % on each side of it, so 50 Hz gives a band from 40 to 60 Hz.
void MarkOperatingSpeed(ChartSpec& spec, double operatingHz) {
  spec.markerX = operatingHz;
  spec.markerLabel = "operating speed";
  spec.bandLo = 0.8 * operatingHz;
  spec.bandHi = 1.2 * operatingHz;
  spec.bandLabel = "operating speed +-20 %";
}

namespace {

// Collects chart settings; callers add series afterwards or pass them here. The default size is
// 760 by 360 pixels.
ChartSpec Chart(std::string id, std::string title, std::string xLabel, std::string yLabel, std::vector<Series> series,
                bool logY, bool markPeaks, int width = 760, int height = 360) {
  ChartSpec c;
  c.id = std::move(id);
  c.title = std::move(title);
  c.xLabel = std::move(xLabel);
  c.yLabel = std::move(yLabel);
  c.series = std::move(series);
  c.logY = logY;
  c.markPeaks = markPeaks;
  c.width = width;
  c.height = height;
  return c;
}

// Holds one headed block of charts on the page. When logToggle is set, the charts come in linear
// and log copies that the page shows one set at a time.
struct ChartGroup {
  std::string heading;
  std::vector<ChartSpec> charts;
  bool logToggle = false;  // the group offers linear and logarithmic versions
};

// The load kind chooses at most one response group. Each response chart splits the six degrees of
// freedom into translations (indices 0 to 2) and rotations (indices 3 to 5).
std::vector<ChartGroup> BuildCharts(const PageInput& in) {
  std::vector<ChartGroup> groups;
  const PlotData& plot = in.plot;
  const std::string& len = in.summary.units.length;
  // Builds the curve for degree of freedom d from plot.response in row order; hz converts x from
  // rad/s to Hz.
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
    // Each chart is built twice, first linear and then with a "-log" id, so the group holds linear
    // translations, linear rotations, log translations and log rotations in that order.
    for (bool logY : {false, true}) {
      ChartSpec t = Chart(logY ? "harmonic-translations-log" : "harmonic-translations",
                  "Translation amplitudes", "Frequency (Hz)", "Amplitude (" + len + ")", {}, logY, true);
      ChartSpec r = Chart(logY ? "harmonic-rotations-log" : "harmonic-rotations",
                  "Rotation amplitudes", "Frequency (Hz)", "Amplitude (rad)", {}, logY, true);
      for (std::size_t d = 0; d < 3; ++d) t.series.push_back(curve(d, true));
      for (std::size_t d = 3; d < 6; ++d) r.series.push_back(curve(d, true));
      // Only harmonic charts get the operating-speed marker and band, and only when a speed was
      // given.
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
    // Transient charts keep time on the x axis without conversion and have no log copies.
    ChartSpec t = Chart("transient-translations", "Translations", "Time (s)", "Displacement (" + len + ")", {}, false, true);
    ChartSpec r = Chart("transient-rotations", "Rotations", "Time (s)", "Rotation (rad)", {}, false, true);
    for (std::size_t d = 0; d < 3; ++d) t.series.push_back(curve(d, false));
    for (std::size_t d = 3; d < 6; ++d) r.series.push_back(curve(d, false));
    g.charts = {t, r};
    groups.push_back(g);
  } else if (plot.kind == LoadKind::kRandom) {
    ChartGroup g;
    g.heading = "Response spectra";
    g.logToggle = true;
    for (bool logY : {false, true}) {
      ChartSpec t = Chart(logY ? "random-translations-log" : "random-translations", "Spectra of translations",
                  "Frequency (Hz)", "Spectral density (" + len + "**2/(rad/s))", {}, logY, true);
      ChartSpec r = Chart(logY ? "random-rotations-log" : "random-rotations", "Spectra of rotations", "Frequency (Hz)",
                  "Spectral density (rad**2/(rad/s))", {}, logY, true);
      for (std::size_t d = 0; d < 3; ++d) t.series.push_back(curve(d, true));
      for (std::size_t d = 3; d < 6; ++d) r.series.push_back(curve(d, true));
      g.charts.push_back(t);
      g.charts.push_back(r);
    }
    groups.push_back(g);
  }
  // Each of the eight stiffness and eight damping terms gets its own small 370 by 240 chart. In
  // both unit tables, the first three entries are translation units, the next three rotation units
  // and the last two cross-term units.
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
      // Each series starts with a name and empty x and y vectors, filled below from every
      // constants row.
      Series ks{kStiffnessNames[k], {}, {}};
      Series cs{kDampingNames[k], {}, {}};
      for (const ConstantsRow& row : plot.constants) {
        ks.x.push_back(row.omega / kTwoPi);
        ks.y.push_back(row.stiffness[k]);
        cs.x.push_back(row.omega / kTwoPi);
        cs.y.push_back(row.damping[k]);
      }
      stiffness.charts.push_back(Chart(std::string("stiffness-") + kStiffnessNames[k], kStiffnessNames[k],
                                  "Frequency (Hz)", kUnits[k], {ks}, false, false, 370, 240));
      damping.charts.push_back(Chart(std::string("damping-") + kDampingNames[k], kDampingNames[k], "Frequency (Hz)",
                                cUnits[k], {cs}, false, false, 370, 240));
    }
    groups.push_back(stiffness);
    groups.push_back(damping);
  }
  return groups;
}

}  // namespace

// Rebuilds the charts only to read their ids, so the list matches the page exactly, including the
// linear and log copies.
std::vector<std::string> ChartIds(const PageInput& input) {
  std::vector<std::string> ids;
  for (const ChartGroup& g : BuildCharts(input)) {
    for (const ChartSpec& c : g.charts) ids.push_back(c.id);
  }
  return ids;
}

std::string HtmlReport(const PageInput& in) {
  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Trema - "
       << HtmlEscape(in.title) << "</title>\n<style>\n"
       << "body{font-family:system-ui,sans-serif;margin:24px;color:#222;max-width:1600px}\n"
       << "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid #ccc}\n"
       << ".outcome{padding:8px 12px;border-radius:4px;display:inline-block}\n"
       << ".ok{background:#e6f4ea;color:#135e2a}.bad{background:#fdecea;color:#8a1c12}\n"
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
  page << "<h1>" << HtmlEscape(in.title) << "</h1>\n";
  // The outcome is matched as an exact string; any other wording, including empty, is styled as a
  // failure.
  const bool ok = in.outcome == "analysis completed" || in.outcome == "stopped before the analysis";
  page << "<p class=\"outcome " << (ok ? "ok" : "bad") << "\" id=\"outcome\">" << HtmlEscape(in.outcome);
  if (!in.outcomeDetail.empty()) page << ": " << HtmlEscape(in.outcomeDetail);
  page << "</p>\n";
  if (!in.summaryText.empty()) {
    page << "<h2>Results summary</h2>\n<pre id=\"summary\">" << HtmlEscape(in.summaryText) << "</pre>\n";
  }
  // Inserted as given, without escaping, so the caller must supply finished markup.
  page << in.designHtml;
  // Random loads add a table of the six degrees of freedom: the first three use the length unit
  // and the rest use radians. The frequency column shows peakAt.
  if (in.plot.kind == LoadKind::kRandom) {
    const std::string& len = in.summary.units.length;
    page << "<h2>Response statistics</h2>\n<table class=\"stats\" id=\"random-statistics\">\n"
         << "<tr><th>degree of freedom</th><th>apparent frequency (Hz)</th><th>peak factor</th>"
            "<th>standard deviation</th><th>expected peak</th></tr>\n";
    for (std::size_t d = 0; d < 6; ++d) {
      const DofSummary& dof = in.summary.dofs[d];
      const std::string unit = d < 3 ? len : std::string("rad");
      char row[256];
      // The 256-byte row buffer holds a DOF name, two short units and four numbers; snprintf cuts
      // off anything longer.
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
  // The checkbox switches the body class between "linear" and "scale-log", and the style sheet
  // then hides the spans of the other scale. It appears only when some group has log copies.
  if (anyToggle) {
    page << "<p><label><input type=\"checkbox\" id=\"logscale\" onchange=\"document.body.className="
            "this.checked?'scale-log':'linear'\"> logarithmic amplitude scale</label></p>\n";
  }
  for (const ChartGroup& g : groups) {
    page << "<h2>" << HtmlEscape(g.heading) << "</h2>\n<div class=\"charts\">\n";
    for (const ChartSpec& c : g.charts) {
      // Wraps each copy in a span whose class the body-level rule can hide.
      if (g.logToggle) {
        page << "<span class=\"" << (c.logY ? "log-only" : "linear-only") << "\">" << SvgChart(c) << "</span>\n";
      } else {
        page << SvgChart(c);
      }
    }
    page << "</div>\n";
  }
  // The design charts markup is also written unescaped, after the generated charts.
  page << in.designChartsHtml;
  page << "<h2>Report</h2>\n<pre id=\"report\">" << HtmlEscape(in.reportText) << "</pre>\n";
  // Marks a page whose scripts ran to the end (browser checks look for it).
  page << "<script>document.body.setAttribute('data-loaded','yes');</script>\n</body>\n</html>\n";
  return page.str();
}

}  // namespace trema::host
