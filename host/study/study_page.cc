#include "study/study_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "views/html_report.h"
#include "design/run_summary.h"

namespace trema::host {

namespace {

std::string Printed(const char* format, double value) {
  if (!std::isfinite(value)) return "-";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

constexpr const char* kDotColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

}  // namespace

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
  const double plotW = width - left - right;
  const double plotH = row * static_cast<double>(std::max<std::size_t>(variants.size(), 1));
  const double height = top + plotH + 46.0;
  std::ostringstream svg;
  svg << "<svg class=\"chart\" id=\"natural-frequencies\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height
      << "\" role=\"img\" aria-label=\"natural frequencies of every variant\">\n"
      << "<text x=\"10\" y=\"20\" class=\"title\">Natural frequencies of every variant"
      << (operatingHz ? " against the operating speed (band +-20 %)" : "") << "</text>\n";
  bool anyMode = false;
  for (const VariantResult& v : variants) anyMode = anyMode || !v.naturalHz.empty();
  if (!anyMode) {
    svg << "<text x=\"" << left + plotW / 2 << "\" y=\"" << top + 20
        << "\" text-anchor=\"middle\">no natural frequencies to show (the variants published no results.json)"
           "</text>\n</svg>\n";
    return svg.str();
  }
  if (!(hi > 0.0)) hi = 1.0;
  const std::vector<double> ticks = NiceTicks(0.0, hi, 8);
  const double x1 = ticks.empty() ? hi : std::max(hi, ticks.back());
  auto X = [&](double hz) { return left + hz / x1 * plotW; };
  svg << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << plotW << "\" height=\"" << plotH
      << "\" class=\"frame\"/>\n";
  if (operatingHz) {
    const double a = X(0.8 * *operatingHz);
    const double b = X(std::min(1.2 * *operatingHz, x1));
    svg << "<rect class=\"band\" x=\"" << Printed("%.2f", a) << "\" y=\"" << top << "\" width=\""
        << Printed("%.2f", b - a) << "\" height=\"" << plotH << "\" fill=\"#fdecea\"/>\n"
        << "<line class=\"marker\" x1=\"" << Printed("%.2f", X(*operatingHz)) << "\" y1=\"" << top << "\" x2=\""
        << Printed("%.2f", X(*operatingHz)) << "\" y2=\"" << top + plotH << "\"/>\n";
  }
  for (double t : ticks) {
    if (t > x1) continue;
    svg << "<line class=\"grid\" x1=\"" << Printed("%.2f", X(t)) << "\" y1=\"" << top << "\" x2=\""
        << Printed("%.2f", X(t)) << "\" y2=\"" << top + plotH << "\"/><text class=\"tick\" x=\""
        << Printed("%.2f", X(t)) << "\" y=\"" << top + plotH + 16 << "\" text-anchor=\"middle\">"
        << Printed("%g", t) << "</text>\n";
  }
  svg << "<text class=\"axis\" x=\"" << left + plotW / 2 << "\" y=\"" << height - 8
      << "\" text-anchor=\"middle\">natural frequency (Hz)</text>\n";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const double y = top + row * (static_cast<double>(i) + 0.5);
    svg << "<text class=\"legend\" x=\"" << left - 8 << "\" y=\"" << y + 4 << "\" text-anchor=\"end\">"
        << HtmlEscape(VariantLabel(variants[i].variant)) << "</text>\n";
    for (std::size_t k = 0; k < variants[i].naturalHz.size(); ++k) {
      const double hz = variants[i].naturalHz[k];
      if (!std::isfinite(hz) || hz < 0.0 || hz > x1) continue;
      svg << "<circle class=\"mode\" data-variant=\"" << HtmlEscape(variants[i].variant.folder) << "\" cx=\""
          << Printed("%.2f", X(hz)) << "\" cy=\"" << y << "\" r=\"5\" fill=\""
          << kDotColours[k % std::size(kDotColours)] << "\"><title>" << HtmlEscape(Printed("%.3f Hz", hz))
          << "</title></circle>\n";
    }
  }
  svg << "</svg>\n";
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
       << "</style>\n</head>\n<body>\n";
  page << "<h1>Soil study: " << HtmlEscape(in.title) << "</h1>\n<p>Deck " << HtmlEscape(in.deck) << ", "
       << in.variants.size() << " variants of the soil shear modulus G and the soil material damping D"
       << (in.operatingHz ? ", operating speed " + Printed("%.4g", *in.operatingHz) + " Hz" : std::string()) << ".</p>\n";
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
    if (hz.empty()) hz = v.fromResultsFile || v.x.empty() ? "none" : "not available (no results.json)";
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
  for (const VariantResult& v : in.variants) {
    if (!v.x.empty() && loadType.empty()) {
      loadType = v.loadType;
      if (!v.lengthUnit.empty()) length = v.lengthUnit;
    }
  }
  if (!loadType.empty()) {
    const bool transient = loadType == "transient";
    const bool random = loadType == "random";
    page << "<h2>Response of all variants</h2>\n<div class=\"charts\">\n";
    for (std::size_t d = 0; d < 6; ++d) {
      ChartSpec chart;
      chart.id = "study-" + loadType + "-" + kDofNames[d];
      const std::string unit = d < 3 ? length : std::string("rad");
      chart.title = (transient ? std::string("Motion ") : random ? std::string("Auto spectral density ")
                                                                  : std::string("Amplitude ")) +
                    kDofNames[d];
      chart.xLabel = transient ? "time (s)" : "frequency (Hz)";
      chart.yLabel = random ? unit + "^2/(rad/s)" : unit;
      // Peak labels of more than three curves would hide each other; the
      // envelope table gives every variant's peak.
      chart.markPeaks = !transient && in.variants.size() <= 3;
      bool any = false;
      for (const VariantResult& v : in.variants) {
        if (v.loadType != loadType || v.x.empty()) continue;
        chart.series.push_back({VariantLabel(v.variant), v.x, v.curves[d]});
        for (double y : v.curves[d]) any = any || (std::isfinite(y) && y != 0.0);
      }
      if (!any) continue;
      if (in.operatingHz && !transient) {
        chart.markerX = *in.operatingHz;
        chart.markerLabel = "operating speed";
      }
      page << SvgChart(chart);
    }
    page << "</div>\n";
  }
  page << "<script>document.body.setAttribute('data-loaded','yes');</script>\n</body>\n</html>\n";
  return page.str();
}

}  // namespace trema::host
