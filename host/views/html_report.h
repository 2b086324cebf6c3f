// A self-contained HTML page of a run: title, outcome, results summary, the
// curves as inline SVG charts and the full text report. It needs no network.
#ifndef TREMA_HOST_HTML_REPORT_H_
#define TREMA_HOST_HTML_REPORT_H_

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine_call/plot_data.h"
#include "design/run_summary.h"

namespace trema::host {

struct Series {
  std::string name;
  std::vector<double> x;
  std::vector<double> y;
};

struct ChartSpec {
  std::string id;      // element id, unique in the page
  std::string title;
  std::string xLabel;
  std::string yLabel;
  std::vector<Series> series;
  bool logY = false;       // logarithmic amplitude axis
  bool markPeaks = false;  // mark and label the peak of each curve
  int width = 760;
  int height = 360;
  // A vertical marker (e.g. the operating speed) at this abscissa, when set.
  double markerX = std::numeric_limits<double>::quiet_NaN();
  std::string markerLabel;
  // A shaded band of abscissae (e.g. +-20 % of the operating speed), when set.
  double bandLo = std::numeric_limits<double>::quiet_NaN();
  double bandHi = std::numeric_limits<double>::quiet_NaN();
  std::string bandLabel;
};

// Marks the operating speed (Hz) on a chart over frequency in Hz: its line
// and the band of +-20 % around it.
void MarkOperatingSpeed(ChartSpec& spec, double operatingHz);

// One inline SVG chart.
// A chart of `series` with the axes' labels; a log scale for the values
// when `logY`, peaks marked when `markPeaks`.
ChartSpec MakeChart(std::string id, std::string title, std::string xLabel, std::string yLabel,
                    std::vector<Series> series, bool logY, bool markPeaks, int width = 760, int height = 360);

std::string SvgChart(const ChartSpec& spec);
// Appends SvgChart(spec) to `out`.
void AppendSvgChart(std::string& out, const ChartSpec& spec);
// About the length of SvgChart(spec), for reserving room.
std::size_t SvgChartSizeHint(const ChartSpec& spec);

// Tick positions at round numbers covering [lo, hi], about `target` of them.
std::vector<double> NiceTicks(double lo, double hi, int target);

struct PageInput {
  std::string title;
  std::string outcome;
  std::string outcomeDetail;
  std::string reportText;
  PlotData plot;
  RunSummary summary;
  std::string summaryText;
  // Input the analysis ignored or misread: how many items and where the
  // first is (an amber banner), and the diagnostics as the terminal shows them.
  std::string inputWarning;
  std::string diagnosticsText;
  // The design results' sections (natural frequencies, checks, model
  // limits) after the summary, and their charts after the response charts.
  std::string designHtml;
  std::string designChartsHtml;
};

std::string HtmlReport(const PageInput& input);

// The ids of the charts the page holds for this input (for tests and hosts).
std::vector<std::string> ChartIds(const PageInput& input);

// The text with &, <, > and " as entities and control bytes other than line
// ends and tabs as blanks.
std::string HtmlEscape(std::string_view text);
// Appends HtmlEscape(text) to `out`.
void AppendHtmlEscaped(std::string& out, std::string_view text);

// Appends `v` with two decimals exactly as std::to_chars writes it in fixed
// notation with precision 2 (the charts' coordinates).
void AppendFixed2(std::string& out, double v);

}  // namespace trema::host

#endif  // TREMA_HOST_HTML_REPORT_H_
