// A self-contained HTML page of a run: title, the verdict, the design
// tables, the mode shapes, the curves as interactive charts (the chart
// library and the page's script inline, a static SVG drawing of each chart in
// <noscript>) and the full text report. It needs no network.
#ifndef TREMA_HOST_HTML_REPORT_H_
#define TREMA_HOST_HTML_REPORT_H_

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "design/run_summary.h"
#include "engine_call/plot_data.h"
#include "views/mode_shapes.h"

namespace trema::results {
struct EngineResults;
}  // namespace trema::results

namespace trema::host {

struct DesignResults;

struct Series {
  std::string name;
  std::vector<double> x;
  std::vector<double> y;
};

// A natural frequency marked on a chart over frequency in Hz.
struct ModeMark {
  double hz = 0.0;
  std::string label;  // "f1 7.38 Hz"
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
  // The interactive chart only: what the values measure, so that the reader
  // may choose their unit ("length", "velocity", "length2" for a spectral
  // density of lengths; empty: shown in the unit of yLabel), the natural
  // frequencies marked on a frequency axis, and the abscissae shown first
  // (all of them when not set).
  std::string quantity;
  std::vector<ModeMark> modes;
  double viewLo = std::numeric_limits<double>::quiet_NaN();
  double viewHi = std::numeric_limits<double>::quiet_NaN();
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
  // The engineering echo of the model read (a section of its own, before
  // the results summary; empty when the engine wrote none).
  std::string modelHtml;
  // The design results (natural frequencies for the charts and the mode
  // shapes, the checks for the verdict) and the engine's results (the
  // transient load history); null when the run has none. They must outlive
  // the call of HtmlReport.
  const DesignResults* design = nullptr;
  const results::EngineResults* engine = nullptr;
  // The plan of the foundation the mode shapes are drawn on.
  FoundationPlan plan;
};

std::string HtmlReport(const PageInput& input);

// The ids of the charts the page holds for this input (for tests and hosts):
// each is drawn by the page's script and kept as a static SVG drawing of the
// same id in <noscript>.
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
