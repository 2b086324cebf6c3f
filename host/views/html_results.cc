/*
 * Builds the HTML of a run's design results: the tables of natural frequencies, checks, pile
 * forces and model limits, and the section of grouped charts. Charts turns a DesignResults into a
 * list of chart specs, each with a heading group. It first adds each point's charts by load type,
 * then the transmitted forces, and last the transient view window and the natural-frequency marks.
 * DesignChartsHtml writes that list and opens a new heading and div each time the group changes.
 * DesignChartIds runs Charts again to list the ids. Both HTML builders return an empty string when
 * the results are not available.
 */
#include "views/html_results.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <utility>

#include "views/html_report.h"
#include "views/interactive_chart.h"
#include "views/mode_shapes.h"
#include "views/time_histories.h"
#include "views/pile_forces_page.h"

namespace trema::host {

namespace {

using results::LoadType;

// Used to turn rad/s into Hz and back.
constexpr double kTwoPi = 6.283185307179586;
constexpr std::array<const char*, 3> kAxes = {"X", "Y", "Z"};
constexpr std::array<const char*, 6> kForceNames = {"FX", "FY", "FZ", "MX", "MY", "MZ"};

// A non-finite value prints as "n/a", not as nan or inf. The default "%.4g" gives four significant
// digits, so 1234.567 becomes "1235".
std::string Fmt(double v, const char* format = "%.4g") {
  if (!std::isfinite(v)) return "n/a";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// Converts each angular frequency to Hz, in the same order; 62.83 rad/s becomes 10 Hz.
std::vector<double> Hz(const std::vector<double>& omega) {
  std::vector<double> hz;
  hz.reserve(omega.size());
  for (double w : omega) hz.push_back(w / kTwoPi);
  return hz;
}

// Takes component a (0 for X, 1 for Y, 2 for Z) of every row as y. It then resizes x to the row
// count so both vectors have equal length: extra abscissae are dropped, and a short x gets zeros
// appended.
Series SeriesOf(std::string name, const std::vector<double>& x, const std::vector<results::Vector3d>& rows, int a) {
  Series s;
  s.name = std::move(name);
  s.x = x;
  for (const results::Vector3d& r : rows) s.y.push_back(r(a));
  s.x.resize(s.y.size());
  return s;
}

// The chart starts with no series; callers push them afterwards.
ChartSpec Spec(std::string id, std::string title, std::string xLabel, std::string yLabel, bool logY, bool peaks) {
  return MakeChart(std::move(id), std::move(title), std::move(xLabel), std::move(yLabel), {}, logY, peaks);
}

// A chart paired with its heading text. Consecutive charts with an equal group share one heading
// and one div in DesignChartsHtml.
struct Chart {
  ChartSpec spec;
  std::string group;
};

// The order of the list is the page order. Per-point charts come first, in point order, with ids
// from "point-1-…" upward (one-based). The transmitted-force charts follow.
std::vector<Chart> Charts(const DesignResults& d) {
  std::vector<Chart> charts;
  const std::vector<double> hz = Hz(d.omega);
  const std::string& len = d.units.length;
  // Only harmonic runs with an operating speed get the operating band. Transient and random charts
  // are never marked.
  const bool band = d.operatingHz.has_value() && d.loadType == LoadType::kHarmonic;
  for (std::size_t p = 0; p < d.points.size(); ++p) {
    const LocationResponse& pt = d.points[p];
    const std::string id = "point-" + std::to_string(p + 1);
    // Heading such as "Point A (x 1.5, y 0, z 2)", with each coordinate formatted by Fmt.
    const std::string group = "Point " + pt.point.name + " (x " + Fmt(pt.point.position(0)) + ", y " +
                              Fmt(pt.point.position(1)) + ", z " + Fmt(pt.point.position(2)) + ")";
    if (d.loadType == LoadType::kHarmonic) {
      ChartSpec a = Spec(id + "-amplitude", pt.point.name + ": amplitudes", "Frequency (Hz)", "Amplitude (" + len + ")",
                         false, true);
      a.quantity = "length";
      ChartSpec ph = Spec(id + "-phase", pt.point.name + ": phases", "Frequency (Hz)", "Phase (deg)", false, false);
      ChartSpec v = Spec(id + "-velocity", pt.point.name + ": velocities", "Frequency (Hz)",
                         "Velocity (" + len + "/s)", false, true);
      v.quantity = "velocity";
      for (int k = 0; k < 3; ++k) {
        a.series.push_back(SeriesOf(kAxes[static_cast<std::size_t>(k)], hz, pt.harmonic.amplitude, k));
        ph.series.push_back(SeriesOf(kAxes[static_cast<std::size_t>(k)], hz, pt.harmonic.phaseDeg, k));
        v.series.push_back(SeriesOf(kAxes[static_cast<std::size_t>(k)], hz, pt.harmonic.velocity, k));
      }
      // Marks each of the three specs, then moves it into the list. a, ph and v are left
      // moved-from and are not used again.
      for (ChartSpec* c : {&a, &ph, &v}) {
        if (band) MarkOperatingSpeed(*c, *d.operatingHz);
        charts.push_back({std::move(*c), group});
      }
    } else if (d.loadType == LoadType::kTransient) {
      ChartSpec h = Spec(id + "-history", pt.point.name + ": motions", "Time (s)", "Displacement (" + len + ")",
                         false, true);
      h.quantity = "length";
      for (int k = 0; k < 3; ++k) h.series.push_back(SeriesOf(kAxes[static_cast<std::size_t>(k)], d.time, pt.history, k));
      charts.push_back({std::move(h), group});
    } else if (d.loadType == LoadType::kRandom) {
      // Random load: the y axis is logarithmic (logY true), and the unit is the length unit
      // squared per rad/s, e.g. "m**2/(rad/s)".
      ChartSpec s = Spec(id + "-density", pt.point.name + ": spectral densities", "Frequency (Hz)",
                         "Spectral density (" + len + "**2/(rad/s))", true, true);
      s.quantity = "length2";
      for (int k = 0; k < 3; ++k) s.series.push_back(SeriesOf(kAxes[static_cast<std::size_t>(k)], hz, pt.randomSpectrum, k));
      charts.push_back({std::move(s), group});
    }
  }

  const std::string force = d.units.force;
  // Moment unit as force, dash, length, e.g. "kN-m".
  const std::string moment = d.units.force + "-" + d.units.length;
  const std::string group = "Transmitted force (reaction of the soil or piles, K(w) u)";
  // Random runs with a transmitted density take this branch. The harmonic and transient spectra
  // below are used only otherwise.
  if (d.loadType == LoadType::kRandom && !d.transmittedDensity.empty()) {
    ChartSpec f = Spec("transmitted-forces", "Transmitted forces: spectral densities", "Frequency (Hz)",
                       "Spectral density (" + force + "**2/(rad/s))", true, true);
    ChartSpec m = Spec("transmitted-moments", "Transmitted moments: spectral densities", "Frequency (Hz)",
                       "Spectral density (" + moment + "**2/(rad/s))", true, true);
    // Components 0–2 (FX, FY, FZ) go to the force chart and 3–5 to the moment chart. Each series
    // stops at the shorter of the density rows and the frequency grid.
    for (std::size_t k = 0; k < 6; ++k) {
      Series s;
      s.name = kForceNames[k];
      for (std::size_t p = 0; p < d.transmittedDensity.size() && p < hz.size(); ++p) {
        s.x.push_back(hz[p]);
        s.y.push_back(d.transmittedDensity[p](static_cast<Eigen::Index>(k)));
      }
      (k < 3 ? f : m).series.push_back(s);
    }
    charts.push_back({std::move(f), group});
    charts.push_back({std::move(m), group});
  } else if (!d.transmitted.empty()) {
    // On a transient run the transmitted values are a spectrum. It is turned into a time history
    // first, the amplitude charts are labelled as spectrum amplitudes, and no transmissibility
    // chart is made.
    const bool spectrum = d.loadType == LoadType::kTransient;
    if (spectrum && !d.time.empty()) {
      // The transmitted force in time, from its spectrum on the record's
      // transform grid as the engine brings the motions back to time.
      const std::vector<results::Vector6d> history = SynthesiseHistory(d.transmitted, d.time.size());
      const std::string timeGroup = "Transmitted force in time (reaction of the soil or piles)";
      ChartSpec f = Spec("transmitted-force-history", "Transmitted forces in time", "Time (s)",
                         "Force (" + force + ")", false, true);
      ChartSpec m = Spec("transmitted-moment-history", "Transmitted moments in time", "Time (s)",
                         "Moment (" + moment + ")", false, true);
      for (std::size_t k = 0; k < 6; ++k) {
        Series s;
        s.name = kForceNames[k];
        s.x = d.time;
        for (const results::Vector6d& row : history) s.y.push_back(row(static_cast<Eigen::Index>(k)));
        (k < 3 ? f : m).series.push_back(s);
      }
      charts.push_back({std::move(f), timeGroup});
      charts.push_back({std::move(m), timeGroup});
    }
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
        // std::abs gives the magnitude of each component, so the phase is not shown here.
        s.y.push_back(std::abs(d.transmitted[p](static_cast<Eigen::Index>(k))));
      }
      (k < 3 ? f : m).series.push_back(s);
    }
    if (band) {
      MarkOperatingSpeed(f, *d.operatingHz);
      MarkOperatingSpeed(m, *d.operatingHz);
    }
    charts.push_back({std::move(f), group});
    charts.push_back({std::move(m), group});
    // An empty optional becomes NaN. ChartDataJson writes NaN as null, and PeakList skips it.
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
      charts.push_back({std::move(t), group});
    }
  }
  // Every chart whose x label is exactly "Time (s)" first opens on [0, end of the impact]. The end
  // comes from the largest absolute component of the centre's motion at each time step.
  if (d.loadType == LoadType::kTransient) {
    // The impact first, as on the centre of gravity's charts.
    std::vector<double> size;
    for (const results::Vector3d& row : d.centre.history) size.push_back(row.cwiseAbs().maxCoeff());
    const double view = ImpactViewEnd(d.time, size);
    for (Chart& c : charts) {
      // Matches the literal label given to Spec above, so a change in either string must be made
      // in both.
      if (c.spec.xLabel != "Time (s)") continue;
      c.spec.viewLo = 0.0;
      c.spec.viewHi = view;
    }
  }
  std::vector<double> naturalHz;
  for (const results::NaturalFrequency& m : d.modes) naturalHz.push_back(m.hz);
  for (Chart& c : charts) {
    // Every frequency chart gets the same marks. ModeMarks drops non-finite frequencies and merges
    // modes within 0.1 % into one mark.
    if (c.spec.xLabel == "Frequency (Hz)") c.spec.modes = ModeMarks(naturalHz);
  }
  return charts;
}

// The largest absolute value of each series and where it is, as a list under
// a chart (its labels in the chart itself could overlap).
std::string PeakList(const ChartSpec& spec, const std::string& xUnit, const std::string& yUnit) {
  std::string out = "<ul class=\"label-list\" id=\"" + HtmlEscape(spec.id) + "-peaks\">";
  for (const Series& s : spec.series) {
    // A peak of -1 marks a series with no finite value, which is skipped below. The strict > keeps
    // the first of equal magnitudes. For y = {-3, 2, 3} the list shows -3 at x[0].
    double peak = -1.0;
    double at = 0.0;
    double signedPeak = 0.0;
    for (std::size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
      if (std::isfinite(s.y[k]) && std::fabs(s.y[k]) > peak) {
        peak = std::fabs(s.y[k]);
        signedPeak = s.y[k];
        at = s.x[k];
      }
    }
    if (peak < 0.0) continue;
    out += "<li>peak " + HtmlEscape(s.name) + " " + Fmt(signedPeak) + " " + HtmlEscape(yUnit) + " at " + Fmt(at) + " " +
           xUnit + "</li>";
  }
  out += "</ul>\n";
  return out;
}

// Escapes the text; number adds the "num" class for numeric columns.
std::string Cell(const std::string& text, bool number = false) {
  return std::string("<td") + (number ? " class=\"num\"" : "") + ">" + HtmlEscape(text) + "</td>";
}

}  // namespace

// Returns an empty string when the results are not available.
std::string DesignTablesHtml(const DesignResults& d) {
  if (!d.available) return {};
  std::ostringstream page;
  page << "<h2>Natural frequencies</h2>\n";
  if (d.modes.empty()) {
    page << "<p id=\"natural-frequencies\">No natural frequency was found from the stiffness of the sweep.</p>\n";
  } else {
    page << "<table class=\"design\" id=\"natural-frequencies\">\n<tr><th>Hz</th><th>rad/s</th><th>damping ratio</th>"
            "<th>dominant motion</th><th>position</th><th>mode shape (X, Y, Z, RX, RY, RZ)</th>";
    if (d.operatingHz) page << "<th>separation from the operating speed</th>";
    page << "</tr>\n";
    // The components below the noise floor of their kind are zeroed. The index follows d.modes, so
    // shapes[k] belongs to modes[k].
    const std::vector<std::array<double, 6>> shapes = CleanModeShapes(d.modes);
    for (std::size_t k = 0; k < d.modes.size(); ++k) {
      const results::NaturalFrequency& m = d.modes[k];
      // The operating check at the same index as the mode decides the flag. The size test keeps a
      // shorter check list in range.
      const bool flagged = k < d.operating.size() && d.operating[k].withinBand;
      std::string shape;
      for (std::size_t j = 0; j < 6; ++j) shape += (j ? ", " : "") + Fmt(shapes[k][j], "%.3g");
      // The damping ratio is shown as a percentage: 0.05 gives "5.00 %".
      page << "<tr" << (flagged ? " class=\"flag\"" : "") << ">" << Cell(Fmt(m.hz), true) << Cell(Fmt(m.omega), true)
           << Cell(Fmt(100.0 * m.dampingRatio, "%.2f") + " %", true) << Cell(DirectionName(m.dominant))
           << Cell(results::ModePositionText(m.position)) << Cell(shape);
      if (d.operatingHz) {
        // A mode without a check still gets an empty cell, so the column stays aligned with the
        // header added above.
        page << Cell(k < d.operating.size() ? Fmt(100.0 * d.operating[k].separation, "%.1f") + " %" +
                                                  (flagged ? " (resonance risk)" : "")
                                            : "");
      }
      page << "</tr>\n";
    }
    page << "</table>\n";
  }

  page << "<h2>Checks</h2>\n<table class=\"design\" id=\"checks\">\n<tr><th>location</th><th>check</th>"
          "<th>value</th><th>against</th><th>utilisation</th><th>result</th><th>note</th></tr>\n";
  // One row per operating check. The separation reads, for example, "|8 Hz - 10 Hz| / 10 Hz = 20.0
  // %". The utilisation and note cells stay empty.
  for (const results::OperatingSpeedCheck& c : d.operating) {
    page << "<tr" << (c.withinBand ? " class=\"flag\"" : "") << ">" << Cell("block") << Cell("operating speed / natural frequency")
         << Cell("|" + Fmt(c.naturalHz) + " Hz - " + Fmt(c.operatingHz) + " Hz| / " + Fmt(c.operatingHz) +
                     " Hz = " + Fmt(100.0 * c.separation, "%.1f") + " %", true)
         << Cell("above " + Fmt(100.0 * c.band, "%.3g") + " %") << Cell("")
         << Cell(c.withinBand ? "RESONANCE RISK" : "clear") << Cell("")
         << "</tr>\n";
  }
  const std::string& len = d.units.length;
  for (const LimitEntry& c : d.limitChecks) {
    // Velocity checks use length per second; every other quantity uses the length unit.
    const std::string unit = c.quantity == "velocity" ? len + "/s" : len;
    // A check with no value is flagged and reads "not evaluated" in both the value cell and the
    // result cell. Otherwise ok decides between pass and FAIL.
    const bool bad = !c.value || !c.ok;
    page << "<tr" << (bad ? " class=\"flag\"" : "") << ">" << Cell(c.location)
         << Cell(c.quantity + " " + kAxes[static_cast<std::size_t>(c.direction)] + " (" + c.basis + ")")
         << Cell(c.value ? Fmt(*c.value) + " " + unit : "not evaluated", true)
         << Cell("limit " + Fmt(c.limit) + " " + unit)
         << Cell(c.utilisation ? Fmt(100.0 * *c.utilisation, "%.0f") + " %" : "", true)
         << Cell(!c.value ? "not evaluated" : c.ok ? "pass" : "FAIL") << Cell(c.note) << "</tr>\n";
  }
  // Directions 0–2 are translations in the length unit; the others are rotations in rad.
  for (const PeakEntry& p : d.peaks) {
    const std::string unit = p.direction < 3 ? len : "rad";
    std::string where;
    if (p.peak.response) {
      where = d.loadType == LoadType::kTransient ? "t = " + Fmt(p.peak.omega) + " s"
                                                  : Fmt(p.peak.omega / kTwoPi) + " Hz";
    }
    page << "<tr>" << Cell(p.location) << Cell(std::string("peak ") + DirectionName(p.direction))
         << Cell(p.peak.response ? Fmt(p.peak.value) + " " + unit + " at " + where : "no response", true)
         << Cell(p.peak.response ? "" : "below 1e-9 of the largest of its kind") << Cell("") << Cell("")
         << Cell(p.peak.note) << "</tr>\n";
  }
  // Only transient runs get the wrap-around row. endRatio 0.031 is printed as "3.1 % of its peak".
  if (d.loadType == LoadType::kTransient) {
    const results::WrapAroundCheck& w = d.wrapAround;
    page << "<tr" << (w.wrapped ? " class=\"flag\"" : "") << ">" << Cell("centre of gravity")
         << Cell("motion at the end of the record") << Cell(Fmt(100.0 * w.endRatio, "%.1f") + " % of its peak", true)
         << Cell("5 %") << Cell("") << Cell(w.wrapped ? "WRAPPED AROUND" : "pass")
         << Cell(w.wrapped ? "record too short: the response wraps around" : "") << "</tr>\n";
  }
  page << "</table>\n";
  // The pile forces come right after the checks table.
  page << PileForcesHtml(d);

  // The heading and list appear only when the run met at least one model limit.
  if (!d.modelLimits.empty()) {
    page << "<h2>Model limits met by this run</h2>\n<ul class=\"limits\" id=\"model-limits\">\n";
    for (const ModelLimitFlag& f : d.modelLimits) {
      page << "<li>" << HtmlEscape(f.message) << " (see <code>" << HtmlEscape(f.doc) << "</code>)</li>\n";
    }
    page << "</ul>\n";
  }
  return page.str();
}

// Returns an empty string when the results are not available.
std::string DesignChartsHtml(const DesignResults& d) {
  if (!d.available) return {};
  const std::vector<Chart> charts = Charts(d);
  std::size_t size = 0;
  // A size estimate for one reserve: twice the heading text, 512 bytes of markup, and three times
  // the SVG hint per chart.
  for (const Chart& c : charts) size += 2 * c.group.size() + 512 + 3 * SvgChartSizeHint(c.spec);
  std::string page;
  page.reserve(size);
  // The view points into the strings of charts, which lives until the function returns. An empty
  // view means no group is open yet.
  std::string_view group;
  for (const Chart& c : charts) {
    // A change of group first closes the previous div, if any, then writes the escaped heading and
    // opens a new charts div.
    if (c.group != group) {
      if (!group.empty()) page += "</div>\n";
      group = c.group;
      page += "<h2>";
      AppendHtmlEscaped(page, group);
      page += "</h2>\n<div class=\"charts\">\n";
    }
    AppendInteractiveChart(page, c.spec);
    // Only the two transmitted history charts get a peak list, with x in seconds and y in force or
    // force-length.
    if (c.spec.id == "transmitted-force-history" || c.spec.id == "transmitted-moment-history") {
      page += PeakList(c.spec, "s", c.spec.id == "transmitted-force-history" ? d.units.force
                                                                             : d.units.force + "-" + d.units.length);
    }
  }
  // Closes the last group's div when at least one chart was written.
  if (!group.empty()) page += "</div>\n";
  return page;
}

// Rebuilds the whole chart list, so the ids and their order match what DesignChartsHtml draws for
// the same d.
std::vector<std::string> DesignChartIds(const DesignResults& d) {
  std::vector<std::string> ids;
  for (const Chart& c : Charts(d)) ids.push_back(c.spec.id);
  return ids;
}

}  // namespace trema::host
