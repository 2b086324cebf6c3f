// A chart of the run page in its two forms: the data of the interactive
// chart the page's script draws (a JSON block beside a figure) and the static
// SVG drawing kept inside <noscript> for print and for readers without
// scripts.
#ifndef TREMA_HOST_INTERACTIVE_CHART_H_
#define TREMA_HOST_INTERACTIVE_CHART_H_

#include <string>
#include <vector>

#include "views/html_report.h"

namespace trema::host {

// Appends the figure (id "chart-" + spec.id) holding the static SVG in
// <noscript>, and the chart's data as <script type="application/json"
// class="chart-data">.
void AppendInteractiveChart(std::string& out, const ChartSpec& spec);

// The chart's data as the page's script reads it: id, title, axis names and
// units, one abscissa shared by every series (the union of the series'
// abscissae, in increasing order, a series null where it has no value),
// the series, the operating speed with its band, the natural frequencies
// and the range first shown. Numbers with seven significant digits, values
// that are not finite as null; '<' written as \u003c so that no text of the
// page can close the script block.
std::string ChartDataJson(const ChartSpec& spec);

// The natural frequencies as chart marks: "f1 7.38 Hz", ...
std::vector<ModeMark> ModeMarks(const std::vector<double>& naturalHz);

}  // namespace trema::host

#endif  // TREMA_HOST_INTERACTIVE_CHART_H_
