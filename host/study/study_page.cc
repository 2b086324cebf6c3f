/*
 * Builds the self-contained HTML page of a soil study from a StudyPageInput: an inline style
 * sheet, an outcome line chosen by the exit status, a table of variants, a table of the worst case
 * of every envelope check with one column per variant, an SVG chart of natural frequencies, and
 * one interactive chart per degree of freedom overlaying the curves of every variant of the
 * leading load type, followed by the inlined chart and page scripts. Printed is the shared number
 * formatter, so non-finite values in tables, labels and coordinates all read as "-".
 */
#include "study/study_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "design/run_summary.h"
#include "views/html_report.h"
#include "views/interactive_chart.h"
#include "views/page_assets.h"

namespace trema::host {

namespace {

// Formats one number with a printf format; NaN and infinities print as "-", which is how envelope
// checks without a value for a variant show up in the tables. Output longer than 63 characters is
// cut off by snprintf.
std::string Printed(const char* format, double value) {
  if (!std::isfinite(value)) return "-";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Colours by the order of a mode within its variant (mode 1, 2, ...); the seventh mode wraps back
// to the first colour, which is why the legend stops at six entries.
constexpr const char* kDotColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

}  // namespace

// %.3g drops trailing zeros, so the lower-bound factor 1/1.5 reads "0.667" and a factor of 1 reads
// "1", giving "G x0.667, D x1".
std::string VariantLabel(const StudyVariant& variant) {
  return "G x" + Printed("%.3g", variant.modulusFactor) + ", D x" + Printed("%.3g", variant.dampingFactor);
}

std::string NaturalFrequencyChart(const std::vector<VariantResult>& variants, std::optional<double> operatingHz) {
  double hi = 0.0;
  for (const VariantResult& v : variants) {
    for (double hz : v.naturalHz) hi = std::max(hi, hz);
  }
  if (operatingHz) hi = std::max(hi, 1.25 * *operatingHz);
  const double left = 200.0;
  const double right = 24.0;
  const double top = 34.0;
  const double row = 26.0;
  const double width = 760.0;
  // 760 - 200 - 24 = 536 px of plot width; the 200 px on the left hold the variant labels.
  const double plotW = width - left - right;
  // One 26 px row per variant, but at least one row so the frame keeps a height when there are no
  // variants.
  const double plotH = row * static_cast<double>(std::max<std::size_t>(variants.size(), 1));
  // Below the axis: its title, then the legend of the dots' colours (the
  // order of the mode in its variant) and of the operating speed.
  std::size_t modeCount = 0;
  for (const VariantResult& v : variants) modeCount = std::max(modeCount, v.naturalHz.size());
  // 52 px below the plot leave room for the tick labels (16 px down) and the axis title (36 px
  // down) before the legend.
  const double legendTop = top + plotH + 52.0;
  const double height = legendTop + 24.0;
  std::ostringstream svg;
  svg << "<svg class=\"chart\" id=\"natural-frequencies\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height
      << "\" role=\"img\" aria-label=\"natural frequencies of every variant\">\n"
      << "<text x=\"10\" y=\"20\" class=\"title\">Natural frequencies of every variant"
      << (operatingHz ? " against the operating speed (band +-20 %)" : "") << "</text>\n";
  bool anyMode = false;
  for (const VariantResult& v : variants) anyMode = anyMode || !v.naturalHz.empty();
  // Without any mode, only the title and a message are drawn: no frame, ticks or legend.
  if (!anyMode) {
    svg << "<text x=\"" << left + plotW / 2 << "\" y=\"" << top + 20
        << "\" text-anchor=\"middle\">no natural frequencies to show (the variants published no results.json)"
           "</text>\n</svg>\n";
    return svg.str();
  }
  // Guards the division in X when every frequency is zero or negative and there is no operating
  // speed.
  if (!(hi > 0.0)) hi = 1.0;
  const std::vector<double> ticks = NiceTicks(0.0, hi, 8);
  // The axis ends at the last tick when that tick lies beyond hi, so the scale ends on a tick
  // value rather than on the raw maximum.
  const double x1 = ticks.empty() ? hi : std::max(hi, ticks.back());
  // Maps Hz to x pixels: 0 Hz at 200 and x1 at 736.
  auto X = [&](double hz) { return left + hz / x1 * plotW; };
  svg << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << plotW << "\" height=\"" << plotH
      << "\" class=\"frame\"/>\n";
  // The band is drawn from 0.8 to 1.2 times the operating speed, with its right edge clipped to
  // the axis end.
  if (operatingHz) {
    const double a = X(0.8 * *operatingHz);
    const double b = X(std::min(1.2 * *operatingHz, x1));
    svg << "<rect class=\"band\" x=\"" << Printed("%.2f", a) << "\" y=\"" << top << "\" width=\""
        << Printed("%.2f", b - a) << "\" height=\"" << plotH << "\" fill=\"#fdecea\"/>\n"
        << "<line class=\"marker\" x1=\"" << Printed("%.2f", X(*operatingHz)) << "\" y1=\"" << top << "\" x2=\""
        << Printed("%.2f", X(*operatingHz)) << "\" y2=\"" << top + plotH << "\"/>\n";
  }
  for (double t : ticks) {
    // Ticks past the end of the axis are not drawn.
    if (t > x1) continue;
    svg << "<line class=\"grid\" x1=\"" << Printed("%.2f", X(t)) << "\" y1=\"" << top << "\" x2=\""
        << Printed("%.2f", X(t)) << "\" y2=\"" << top + plotH << "\"/><text class=\"tick\" x=\""
        << Printed("%.2f", X(t)) << "\" y=\"" << top + plotH + 16 << "\" text-anchor=\"middle\">"
        << Printed("%g", t) << "</text>\n";
  }
  svg << "<text class=\"axis\" x=\"" << left + plotW / 2 << "\" y=\"" << top + plotH + 36
      << "\" text-anchor=\"middle\">natural frequency (Hz)</text>\n";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    // Centre of row i: 34 + 26 * (i + 0.5), so the first row is centred at 47.
    const double y = top + row * (static_cast<double>(i) + 0.5);
    svg << "<text class=\"legend\" x=\"" << left - 8 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">"
        << HtmlEscape(VariantLabel(variants[i].variant)) << "</text>\n";
    int same = 0;  // modes of this variant at the frequency of the one before
    for (std::size_t k = 0; k < variants[i].naturalHz.size(); ++k) {
      const double hz = variants[i].naturalHz[k];
      // Counts how many modes in a row lie within 0.1 % of the one before: 10.000 Hz then 10.005
      // Hz differ by 0.005 <= 0.010, so same becomes 1; a third at 10.008 Hz makes it 2. The count
      // is updated before the skip below, so skipped modes still take part in it.
      same = k > 0 && std::fabs(hz - variants[i].naturalHz[k - 1]) <= 1e-3 * std::fabs(hz) ? same + 1 : 0;
      // Non-finite, negative and off-axis frequencies get no dot.
      if (!std::isfinite(hz) || hz < 0.0 || hz > x1) continue;
      // Dots of modes at one frequency side by side in the row, not on top
      // of each other.
      const double dotY = y + (same % 2 == 1 ? -6.0 : same > 0 ? 6.0 : 0.0);
      svg << "<circle class=\"mode\" data-variant=\"" << HtmlEscape(variants[i].variant.folder) << "\" cx=\""
          << Printed("%.2f", X(hz)) << "\" cy=\"" << dotY << "\" r=\"5\" fill=\""
          << kDotColours[k % std::size(kDotColours)] << "\"><title>" << HtmlEscape(Printed("%.3f Hz", hz))
          << "</title></circle>\n";
    }
  }
  svg << "<g class=\"legend\" id=\"natural-frequencies-legend\">\n";
  double lx = 10.0;
  // At most six legend entries, 66 px apart; the sixth reads "mode 6 and on" when some variant has
  // more modes than there are colours.
  for (std::size_t k = 0; k < std::min(modeCount, std::size(kDotColours)); ++k) {
    svg << "<circle cx=\"" << Printed("%.2f", lx + 5.0) << "\" cy=\"" << legendTop + 6.0 << "\" r=\"5\" fill=\""
        << kDotColours[k] << "\"/><text class=\"legend\" x=\"" << Printed("%.2f", lx + 14.0) << "\" y=\""
        << legendTop + 10.0 << "\">mode " << k + 1
        << (k + 1 == std::size(kDotColours) && modeCount > std::size(kDotColours) ? " and on" : "") << "</text>\n";
    lx += 66.0;
  }
  // The operating-speed legend follows the mode entries at the next free x position.
  if (operatingHz) {
    svg << "<line class=\"marker\" x1=\"" << Printed("%.2f", lx) << "\" y1=\"" << legendTop + 6.0 << "\" x2=\""
        << Printed("%.2f", lx + 18.0) << "\" y2=\"" << legendTop + 6.0 << "\"/><text class=\"legend\" x=\""
        << Printed("%.2f", lx + 22.0) << "\" y=\"" << legendTop + 10.0 << "\">operating speed</text>\n"
        << "<rect x=\"" << Printed("%.2f", lx + 118.0) << "\" y=\"" << legendTop << "\" width=\"14\" height=\"12\" "
        << "fill=\"#fdecea\" stroke=\"#ccc\"/><text class=\"legend\" x=\"" << Printed("%.2f", lx + 136.0)
        << "\" y=\"" << legendTop + 10.0 << "\">band +-20 %</text>\n";
  }
  svg << "</g>\n</svg>\n";
  return svg.str();
}

std::string StudyPage(const StudyPageInput& in) {
  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Trema soil study - "
       << HtmlEscape(in.title) << "</title>\n<style>\n"
       << "body{font-family:system-ui,sans-serif;margin:24px;color:#222;max-width:1600px}\n"
       << "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid #ccc}\n"
       << ".outcome{padding:8px 12px;border-radius:4px;display:inline-block}\n"
       << ".ok{background:#e6f4ea;color:#135e2a}.bad{background:#fdecea;color:#8a1c12}\n"
       << "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}\n"
       << "td.name,th.name{text-align:left}td.worst{background:#fdecea;font-weight:600}\n"
       << ".chart{background:#fff;margin:6px}.chart .title{font-weight:600;font-size:14px}\n"
       << ".chart .frame{fill:none;stroke:#888}.chart .grid{stroke:#e3e3e3}\n"
       << ".chart .tick,.chart .legend,.chart .peaklabel{font-size:11px}.chart .axis{font-size:12px}\n"
       << ".chart .curve{fill:none;stroke-width:1.8}\n"
       << ".chart .marker{stroke:#555;stroke-dasharray:5 4}.chart .markerlabel{font-size:11px;fill:#555}\n"
       << assets::UplotStyle() << "\n"
       << ".ichart{display:inline-block;vertical-align:top;margin:6px;max-width:100%}\n"
       << ".ichart .u-title{font-size:14px;text-align:left;padding-left:8px}.ichart .u-legend{font-size:12px}\n"
       << ".chart-controls{font-size:12px;color:#444;margin:2px 8px}.chart-controls .hint{color:#888;margin-left:12px}\n"
       << ".units{font-size:13px;margin:8px 0}.units select{margin:0 12px 0 4px}body:not(.scripted) .units{display:none}\n"
       << ".label-list{font-size:12px;columns:2;margin:2px 8px 12px 8px;text-align:left}\n"
       << "</style>\n</head>\n<body data-length-unit=\"";
  // The body carries the length unit of the first variant that has curves and names a unit; it
  // stays empty when none does.
  std::string lengthUnit;
  for (const VariantResult& v : in.variants) {
    if (!v.x.empty() && !v.lengthUnit.empty()) {
      lengthUnit = v.lengthUnit;
      break;
    }
  }
  page << HtmlEscape(lengthUnit) << "\">\n";
  page << "<h1>Soil study: " << HtmlEscape(in.title) << "</h1>\n<p>Deck " << HtmlEscape(in.deck) << ", "
       << in.variants.size() << " variants of the soil shear modulus G and the soil material damping D"
       << (in.operatingHz ? ", operating speed " + Printed("%.4g", *in.operatingHz) + " Hz" : std::string()) << ".</p>\n";
  // Any status other than 0 to 4 (the interrupted case, 128 + signal) reads as "interrupted"; only
  // status 0 gets the green "ok" style.
  const char* meaning = in.exitStatus == 0   ? "every variant completed"
                        : in.exitStatus == 1 ? "a variant's deck has a fatal input error, or its data were refused"
                        : in.exitStatus == 2 ? "a variant could not be run (host-side failure)"
                        : in.exitStatus == 3 ? "a limit check failed in at least one variant"
                        : in.exitStatus == 4 ? "a variant completed with input ignored or misread"
                                             : "interrupted";
  page << "<p class=\"outcome " << (in.exitStatus == 0 ? "ok" : "bad") << "\" id=\"outcome\">exit status "
       << in.exitStatus << ": " << meaning << "</p>\n";

  page << "<h2>Variants</h2>\n<table id=\"variants\">\n<tr><th class=\"name\">variant</th><th>modulus factor</th>"
          "<th>damping factor</th><th class=\"name\">outcome</th><th>exit status</th>"
          "<th class=\"name\">natural frequencies (Hz)</th></tr>\n";
  for (const VariantResult& v : in.variants) {
    std::string hz;
    for (double f : v.naturalHz) hz += (hz.empty() ? "" : ", ") + Printed("%.3f", f);
    // Natural frequencies come from results.json, so a variant whose curves came from the plot
    // data is shown as "not available"; one read from results.json, or one with no curves at all,
    // shows "none".
    if (hz.empty()) hz = v.fromResultsFile || v.x.empty() ? "none" : "not available (no results.json)";
    // The link is relative: each variant's report.html lies in its folder below the study page.
    page << "<tr><td class=\"name\"><a href=\"" << HtmlEscape(v.variant.folder) << "/report.html\">"
         << HtmlEscape(v.variant.folder) << "</a></td><td>" << Printed("%.4g", v.variant.modulusFactor) << "</td><td>"
         << Printed("%.4g", v.variant.dampingFactor) << "</td><td class=\"name\">" << HtmlEscape(v.outcome)
         << "</td><td>" << v.exitStatus << "</td><td class=\"name\">" << HtmlEscape(hz) << "</td></tr>\n";
  }
  page << "</table>\n";

  page << "<h2>Worst case of every check</h2>\n";
  if (in.envelope.empty()) {
    page << "<p id=\"envelope\">No variant produced results to check.</p>\n";
  } else {
    page << "<table id=\"envelope\">\n<tr><th class=\"name\">check</th><th>worst</th><th class=\"name\">unit</th>"
            "<th>at (Hz or s)</th><th class=\"name\">given by</th><th class=\"name\">verdict</th>";
    for (const VariantResult& v : in.variants) page << "<th>" << HtmlEscape(VariantLabel(v.variant)) << "</th>";
    page << "</tr>\n";
    for (const EnvelopeCheck& c : in.envelope) {
      // Percentages read as such; amplitudes keep four significant digits.
      const char* valueFormat = c.unit == "%" ? "%.1f" : "%.4e";
      page << "<tr><td class=\"name\">" << HtmlEscape(c.name) << (c.largerIsWorse ? "" : " (smallest is worst)")
           << "</td><td>" << Printed(valueFormat, c.worst) << "</td><td class=\"name\">" << HtmlEscape(c.unit)
           << "</td><td>" << Printed("%.4g", c.worstAt) << "</td><td class=\"name worst-variant\">"
           << (c.worstVariant ? HtmlEscape(in.variants[*c.worstVariant].variant.folder) : std::string("-"))
           << "</td><td class=\"name\">" << HtmlEscape(c.verdict) << "</td>";
      // One cell per entry of values; the worst variant's cell is highlighted.
      for (std::size_t i = 0; i < c.values.size(); ++i) {
        const bool worst = c.worstVariant && *c.worstVariant == i;
        page << "<td" << (worst ? " class=\"worst\"" : "") << ">" << Printed(valueFormat, c.values[i]) << "</td>";
      }
      page << "</tr>\n";
    }
    page << "</table>\n";
  }

  page << "<h2>Natural frequencies</h2>\n<div class=\"charts\">\n"
       << NaturalFrequencyChart(in.variants, in.operatingHz) << "</div>\n";

  std::string loadType;
  std::string length = "length";
  // The load type and displacement unit of the first variant with curves decide every chart;
  // variants of another load type are left out below.
  for (const VariantResult& v : in.variants) {
    if (!v.x.empty() && loadType.empty()) {
      loadType = v.loadType;
      if (!v.lengthUnit.empty()) length = v.lengthUnit;
    }
  }
  if (!loadType.empty()) {
    const bool transient = loadType == "transient";
    const bool random = loadType == "random";
    page << "<h2>Response of all variants</h2>\n"
         << "<p class=\"units\" id=\"unit-choice\"><label>Displacements in <select id=\"length-unit\"></select>"
            "</label></p>\n<p>Click a variant in a chart's legend to hide or show its curve.</p>\n"
            "<div class=\"charts\">\n";
    // Six degrees of freedom: the first three are translations in the length unit, the other three
    // rotations in rad.
    for (std::size_t d = 0; d < 6; ++d) {
      ChartSpec chart;
      chart.id = "study-" + loadType + "-" + kDofNames[d];
      const std::string unit = d < 3 ? length : std::string("rad");
      chart.title = (transient ? std::string("Motion ") : random ? std::string("Auto spectral density ")
                                                                  : std::string("Amplitude ")) +
                    kDofNames[d];
      chart.xLabel = transient ? "time (s)" : "frequency (Hz)";
      // Spectral densities are per rad/s, e.g. "m^2/(rad/s)" for a translation.
      const std::string valueUnit = random ? unit + "^2/(rad/s)" : unit;
      chart.yLabel = std::string(transient ? "Motion" : random ? "Spectral density" : "Amplitude") + " (" +
                     valueUnit + ")";
      // The peaks are listed under the chart: labels in it would hide each
      // other.
      chart.markPeaks = false;
      // Translations are tagged by quantity (length, or length squared for densities); rotations
      // carry none.
      chart.quantity = d < 3 ? (random ? "length2" : "length") : "";
      bool any = false;
      for (const VariantResult& v : in.variants) {
        if (v.loadType != loadType || v.x.empty()) continue;
        chart.series.push_back({VariantLabel(v.variant), v.x, v.curves[d]});
        for (double y : v.curves[d]) any = any || (std::isfinite(y) && y != 0.0);
      }
      // A chart is left out when no variant has a finite non-zero value for this degree of
      // freedom, as with all-zero rotations.
      if (!any) continue;
      // The operating-speed marker goes only on frequency axes; a transient chart's abscissa is
      // time.
      if (in.operatingHz && !transient) {
        chart.markerX = *in.operatingHz;
        chart.markerLabel = "operating speed";
      }
      std::string figure;
      AppendInteractiveChart(figure, chart);
      page << figure << "<ul class=\"label-list\" id=\"" << HtmlEscape(chart.id) << "-peaks\">";
      for (const Series& series : chart.series) {
        // peak starts at -1 so a series without any finite value is left out of the list; the
        // first of equal peaks keeps its abscissa, and only indices present in both x and y are
        // scanned.
        double peak = -1.0;
        double at = 0.0;
        for (std::size_t k = 0; k < series.x.size() && k < series.y.size(); ++k) {
          if (std::isfinite(series.y[k]) && std::fabs(series.y[k]) > peak) {
            peak = std::fabs(series.y[k]);
            at = series.x[k];
          }
        }
        if (peak < 0.0) continue;
        page << "<li>" << HtmlEscape(series.name) << ": largest " << Printed("%.4g", peak) << " "
             << HtmlEscape(valueUnit) << " at " << Printed("%.4g", at) << (transient ? " s" : " Hz") << "</li>";
      }
      page << "</ul>\n";
    }
    page << "</div>\n";
  }
  // The chart library and the page script are inlined, so the page needs no network.
  page << "<script>\n" << assets::UplotScriptWithLicence() << "\n</script>\n<script>\n" << assets::PageScript()
       << "</script>\n</body>\n</html>\n";
  return page.str();
}

}  // namespace trema::host
