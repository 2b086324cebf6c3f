#include "views/html_report.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace trema::host {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr std::array<const char*, 8> kColours = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                                 "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

// Room for any double in fixed notation with two decimals.
constexpr std::size_t kFixed2Room = 400;

// Writes AppendFixed2's text of v from `first` on (room for kFixed2Room
// characters); returns its end.
char* WriteFixed2(char* first, char* last, double v);

// Pieces of page text appended straight to the page, without a temporary
// string: a coordinate with two decimals (AppendFixed2), escaped text
// (AppendHtmlEscaped) and a number in a printf format.
struct Px {
  double v;
};
struct Escaped {
  std::string_view text;
};
struct Printed {
  double v;
  const char* format = "%.4g";
};

// The page as it is written, piece after piece, into one string.
class PageText {
 public:
  explicit PageText(std::string& out) : out_(out) {}
  PageText& operator<<(std::string_view text) {
    out_.append(text);
    return *this;
  }
  PageText& operator<<(int v) {
    char buffer[16];
    out_.append(buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, v).ptr - buffer));
    return *this;
  }
  PageText& operator<<(Px p) {
    AppendFixed2(out_, p.v);
    return *this;
  }
  PageText& operator<<(Escaped e) {
    AppendHtmlEscaped(out_, e.text);
    return *this;
  }
  PageText& operator<<(Printed p) {
    char buffer[48];
    const int n = std::snprintf(buffer, sizeof buffer, p.format, p.v);
    if (n > 0) out_.append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
    return *this;
  }
  std::string& out() { return out_; }

 private:
  std::string& out_;
};

// True for the bytes HtmlEscape replaces.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = c != '\n' && c != '\t';
  for (const char c : {'&', '<', '>', '"'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// The entity or blank that stands for an escaped byte.
std::string_view Replacement(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      // Control bytes other than line ends and tabs have no business in a page.
      return " ";
  }
}

// Sixteen bytes at a time: whether any of them is escaped (the test of
// kEscaped on every byte at once).
using Bytes16 = unsigned char __attribute__((vector_size(16)));

bool AnyEscaped(const char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  const auto splat = [](unsigned char c) {
    Bytes16 s;
    std::memset(&s, c, sizeof s);
    return s;
  };
  const auto flagged = ((v < splat(0x20)) & (v != splat('\n')) & (v != splat('\t'))) | (v == splat('&')) |
                       (v == splat('<')) | (v == splat('>')) | (v == splat('"'));
  std::uint64_t halves[2];
  std::memcpy(halves, &flagged, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  AppendHtmlEscaped(out, text);
  return out;
}

void AppendHtmlEscaped(std::string& out, std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t kept = 0;  // bytes before this are in `out`
  std::size_t i = 0;
  while (i < size) {
    // Blocks without an escaped byte are passed over sixteen bytes at a
    // time; the run of kept bytes then goes in at once.
    while (i + 16 <= size && !AnyEscaped(data + i)) i += 16;
    const std::size_t blockEnd = std::min(size, i + 16);
    for (; i < blockEnd; ++i) {
      if (!kEscaped[static_cast<unsigned char>(data[i])]) continue;
      out.append(data + kept, i - kept);
      out.append(Replacement(data[i]));
      kept = i + 1;
    }
  }
  out.append(data + kept, size - kept);
}

std::vector<double> NiceTicks(double lo, double hi, int target) {
  std::vector<double> ticks;
  if (!std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  if (hi < lo) std::swap(lo, hi);
  if (hi == lo) {
    const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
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
  const double first = std::floor(lo / step) * step;
  for (double t = first; t <= hi + step * 0.5 && ticks.size() < 100; t += step) {
    ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
  }
  return ticks;
}

namespace {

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
void WriteBand(PageText& svg, const ChartSpec& spec, const ChartFrame& f) {
  if (!std::isfinite(spec.bandLo) || !std::isfinite(spec.bandHi) || spec.bandHi <= f.x0 || spec.bandLo >= f.x1) {
    return;
  }
  const double b0 = f.X(std::max(spec.bandLo, f.x0));
  const double b1 = f.X(std::min(spec.bandHi, f.x1));
  svg << "<rect class=\"band\" x=\"" << Px{b0} << "\" y=\"" << Px{f.top} << "\" width=\"" << Px{b1 - b0}
      << "\" height=\"" << Px{f.plotH} << "\"><title>" << Escaped{spec.bandLabel} << "</title></rect>\n";
}

void WriteAxes(PageText& svg, const ChartSpec& spec, const ChartFrame& f) {
  svg << "<rect x=\"" << Px{f.left} << "\" y=\"" << Px{f.top} << "\" width=\"" << Px{f.plotW} << "\" height=\""
      << Px{f.plotH} << "\" class=\"frame\"/>\n";
  WriteBand(svg, spec, f);
  for (double t : f.xTicks) {
    if (t < f.x0 || t > f.x1) continue;
    svg << "<line class=\"grid\" x1=\"" << Px{f.X(t)} << "\" y1=\"" << Px{f.top} << "\" x2=\"" << Px{f.X(t)}
        << "\" y2=\"" << Px{f.top + f.plotH} << "\"/><text class=\"tick\" x=\"" << Px{f.X(t)} << "\" y=\""
        << Px{f.top + f.plotH + 16} << "\" text-anchor=\"middle\">" << Printed{t, "%g"} << "</text>\n";
  }
  for (double t : f.yTicks) {
    const double value = f.logY ? std::pow(10.0, t) : t;
    const double py = f.logY ? f.top + f.plotH - (t - f.y0) / (f.y1 - f.y0) * f.plotH : f.Y(t);
    svg << "<line class=\"grid\" x1=\"" << Px{f.left} << "\" y1=\"" << Px{py} << "\" x2=\"" << Px{f.left + f.plotW}
        << "\" y2=\"" << Px{py} << "\"/><text class=\"tick\" x=\"" << Px{f.left - 6} << "\" y=\"" << Px{py + 4}
        << "\" text-anchor=\"end\">" << Printed{value, "%g"} << "</text>\n";
  }
  svg << "<text class=\"axis\" x=\"" << Px{f.left + f.plotW / 2} << "\" y=\"" << Px{f.height - 8}
      << "\" text-anchor=\"middle\">" << Escaped{spec.xLabel} << "</text>\n";
  svg << "<text class=\"axis\" transform=\"translate(16," << Px{f.top + f.plotH / 2}
      << ") rotate(-90)\" text-anchor=\"middle\">" << Escaped{spec.yLabel} << "</text>\n";
}

// One curve (broken where a point cannot be drawn) and, when asked for, its
// peak marked and labelled at the signed value.
void WriteSeries(PageText& svg, const ChartSpec& spec, const ChartFrame& f, const Series& series,
                 const char* colour) {
  svg << "<path class=\"curve\" data-series=\"" << Escaped{series.name} << "\" stroke=\"" << colour << "\" d=\"";
  std::string& out = svg.out();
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
    // The point's text in one piece: " L" or " M", x, a blank, y.
    char point[2 * kFixed2Room + 4];
    point[0] = ' ';
    point[1] = penDown ? 'L' : 'M';
    char* end = WriteFixed2(point + 2, point + 2 + kFixed2Room, f.X(x));
    *end++ = ' ';
    end = WriteFixed2(end, end + kFixed2Room, f.Y(y));
    out.append(point, static_cast<std::size_t>(end - point));
    penDown = true;
    if (std::fabs(y) > peakY) {
      peakY = std::fabs(y);
      peakX = x;
    }
  }
  out.append("\"/>\n");
  if (!spec.markPeaks || !std::isfinite(peakX) || !(peakY > 0.0)) return;
  double shownY = peakY;
  for (std::size_t k = 0; k < series.x.size() && k < series.y.size(); ++k) {
    if (series.x[k] == peakX && std::fabs(series.y[k]) == peakY) shownY = series.y[k];
  }
  if (spec.logY && !(shownY > 0.0)) return;
  svg << "<circle class=\"peak\" cx=\"" << Px{f.X(peakX)} << "\" cy=\"" << Px{f.Y(shownY)}
      << "\" r=\"4\" fill=\"" << colour << "\"/><text class=\"peaklabel\" x=\"" << Px{f.X(peakX) + 6}
      << "\" y=\"" << Px{f.Y(shownY) - 6} << "\" fill=\"" << colour << "\">" << Escaped{series.name}
      << " " << Printed{shownY} << " @ " << Printed{peakX} << "</text>\n";
}

// The legend entry of series number `index`, right of the plot.
void WriteLegendEntry(PageText& svg, const ChartFrame& f, std::size_t index, const Series& series,
                      const char* colour) {
  const double ly = f.top + 14.0 + 18.0 * static_cast<double>(index);
  svg << "<line x1=\"" << Px{f.left + f.plotW + 12} << "\" y1=\"" << Px{ly} << "\" x2=\"" << Px{f.left + f.plotW + 34}
      << "\" y2=\"" << Px{ly} << "\" stroke=\"" << colour << "\" stroke-width=\"2\"/><text class=\"legend\" x=\""
      << Px{f.left + f.plotW + 40} << "\" y=\"" << Px{ly + 4} << "\">" << Escaped{series.name} << "</text>\n";
}

// The vertical marker (e.g. the operating speed) with its label, when it
// lies on the abscissa axis.
void WriteMarker(PageText& svg, const ChartSpec& spec, const ChartFrame& f) {
  if (!std::isfinite(spec.markerX) || spec.markerX < f.x0 || spec.markerX > f.x1) return;
  svg << "<line class=\"marker\" x1=\"" << Px{f.X(spec.markerX)} << "\" y1=\"" << Px{f.top} << "\" x2=\""
      << Px{f.X(spec.markerX)} << "\" y2=\"" << Px{f.top + f.plotH} << "\"/><text class=\"markerlabel\" x=\""
      << Px{f.X(spec.markerX) + 4} << "\" y=\"" << Px{f.top + f.plotH - 6} << "\">" << Escaped{spec.markerLabel}
      << "</text>\n";
}

}  // namespace

namespace {

char* WriteFixed2(char* const first, char* const last, double v) {
  char* end = first;
  if (std::isfinite(v) && std::fabs(v) < 1e15) {
    // v is m 2^-s exactly (m below 2^53, s at least 1 below 1e15), so v
    // times 100 is 100 m 2^-s: the whole cents and the remainder of that
    // exact product (100 m is below 2^60) give the correctly rounded two
    // decimals, ties to even, without the general conversion.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const auto biased = static_cast<int>(bits >> 52 & 0x7ffU);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int shift = 1074;
    if (biased != 0) {
      m |= std::uint64_t{1} << 52;
      shift = 1075 - biased;
    }
    const std::uint64_t scaled = m * 100;
    std::uint64_t cents = 0;
    if (shift <= 0) {
      cents = scaled << -shift;  // not reached below 1e15; kept exact all the same
    } else if (shift <= 60) {
      // (Beyond 60 the product is below half a cent: zero.)
      cents = scaled >> shift;
      const std::uint64_t remainder = scaled & ((std::uint64_t{1} << shift) - 1);
      const std::uint64_t half = std::uint64_t{1} << (shift - 1);
      if (remainder > half || (remainder == half && (cents & 1U) != 0U)) ++cents;
    }
    if (std::signbit(v)) *end++ = '-';
    end = std::to_chars(end, last, cents / 100).ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + cents / 10 % 10);
    *end++ = static_cast<char>('0' + cents % 10);
    return end;
  }
  return std::to_chars(first, last, v, std::chars_format::fixed, 2).ptr;
}

}  // namespace

void AppendFixed2(std::string& out, double v) {
  char buffer[kFixed2Room];
  out.append(buffer, static_cast<std::size_t>(WriteFixed2(buffer, buffer + sizeof buffer, v) - buffer));
}

void AppendSvgChart(std::string& out, const ChartSpec& spec) {
  ChartFrame f;
  // A single curve is named by the title: no legend column.
  const bool legend = spec.series.size() > 1;
  f.right = legend ? 150.0 : 24.0;
  f.width = spec.width;
  f.height = spec.height;
  f.plotW = f.width - f.left - f.right;
  f.plotH = f.height - f.top - f.bottom;
  f.logY = spec.logY;

  PageText svg(out);
  svg << "<svg class=\"chart\" id=\"" << Escaped{spec.id} << "\" width=\"" << spec.width << "\" height=\""
      << spec.height << "\" viewBox=\"0 0 " << spec.width << " " << spec.height << "\" role=\"img\" aria-label=\""
      << Escaped{spec.title} << "\">\n";
  svg << "<text x=\"" << Px{f.left} << "\" y=\"20\" class=\"title\">" << Escaped{spec.title} << "</text>\n";
  const DataExtent extent = ExtentOf(spec);
  if (!std::isfinite(extent.xmin)) {
    svg << "<text x=\"" << Px{f.left + f.plotW / 2} << "\" y=\"" << Px{f.top + f.plotH / 2}
        << "\" text-anchor=\"middle\">no data to plot</text>\n</svg>\n";
    return;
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
}

std::string SvgChart(const ChartSpec& spec) {
  std::string out;
  out.reserve(SvgChartSizeHint(spec));
  AppendSvgChart(out, spec);
  return out;
}

std::size_t SvgChartSizeHint(const ChartSpec& spec) {
  // The frame, grid and labels take about 2 kB; a point of a curve about 16
  // bytes (" L123.45 67.89").
  std::size_t size = 2560 + 2 * (spec.id.size() + spec.title.size() + spec.xLabel.size() + spec.yLabel.size() +
                                 spec.markerLabel.size() + spec.bandLabel.size());
  for (const Series& s : spec.series) size += 512 + 3 * s.name.size() + 18 * std::min(s.x.size(), s.y.size());
  return size;
}

void MarkOperatingSpeed(ChartSpec& spec, double operatingHz) {
  spec.markerX = operatingHz;
  spec.markerLabel = "operating speed";
  spec.bandLo = 0.8 * operatingHz;
  spec.bandHi = 1.2 * operatingHz;
  spec.bandLabel = "operating speed +-20 %";
}

ChartSpec MakeChart(std::string id, std::string title, std::string xLabel, std::string yLabel,
                    std::vector<Series> series, bool logY, bool markPeaks, int width, int height) {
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

namespace {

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
    s.x.reserve(plot.response.size());
    s.y.reserve(plot.response.size());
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
      g.charts.push_back(std::move(t));
      g.charts.push_back(std::move(r));
    }
    groups.push_back(std::move(g));
  } else if (plot.kind == LoadKind::kTransient) {
    ChartGroup g;
    g.heading = "Time histories";
    ChartSpec t =
        MakeChart("transient-translations", "Translations", "Time (s)", "Displacement (" + len + ")", {}, false, true);
    ChartSpec r = MakeChart("transient-rotations", "Rotations", "Time (s)", "Rotation (rad)", {}, false, true);
    for (std::size_t d = 0; d < 3; ++d) t.series.push_back(curve(d, false));
    for (std::size_t d = 3; d < 6; ++d) r.series.push_back(curve(d, false));
    g.charts.push_back(std::move(t));
    g.charts.push_back(std::move(r));
    groups.push_back(std::move(g));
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
      g.charts.push_back(std::move(t));
      g.charts.push_back(std::move(r));
    }
    groups.push_back(std::move(g));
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
      std::vector<Series> ks(1, Series{kStiffnessNames[k], {}, {}});
      std::vector<Series> cs(1, Series{kDampingNames[k], {}, {}});
      for (Series* s : {&ks[0], &cs[0]}) {
        s->x.reserve(plot.constants.size());
        s->y.reserve(plot.constants.size());
      }
      for (const ConstantsRow& row : plot.constants) {
        ks[0].x.push_back(row.omega / kTwoPi);
        ks[0].y.push_back(row.stiffness[k]);
        cs[0].x.push_back(row.omega / kTwoPi);
        cs[0].y.push_back(row.damping[k]);
      }
      stiffness.charts.push_back(MakeChart(std::string("stiffness-") + kStiffnessNames[k], kStiffnessNames[k],
                                           "Frequency (Hz)", kUnits[k], std::move(ks), false, false, 370, 240));
      damping.charts.push_back(MakeChart(std::string("damping-") + kDampingNames[k], kDampingNames[k], "Frequency (Hz)",
                                         cUnits[k], std::move(cs), false, false, 370, 240));
    }
    groups.push_back(std::move(stiffness));
    groups.push_back(std::move(damping));
  }
  return groups;
}

}  // namespace

std::vector<std::string> ChartIds(const PageInput& input) {
  std::vector<std::string> ids;
  for (const ChartGroup& g : BuildCharts(input)) {
    for (const ChartSpec& c : g.charts) ids.push_back(c.id);
  }
  return ids;
}

namespace {

constexpr std::string_view kPageHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Trema - ";
constexpr std::string_view kPageStyle =
    "</title>\n<style>\n"
    "body{font-family:system-ui,sans-serif;margin:24px;color:#222;max-width:1600px}\n"
    "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid #ccc}\n"
    ".outcome{padding:8px 12px;border-radius:4px;display:inline-block}\n"
    ".ok{background:#e6f4ea;color:#135e2a}.bad{background:#fdecea;color:#8a1c12}\n"
    ".amber{background:#fff4d6;color:#7a4b00;border-left:4px solid #f0a500;padding:8px 12px}\n"
    "pre{background:#f7f7f7;padding:12px;overflow:auto;font-size:12px;line-height:1.25}\n"
    ".chart{background:#fff;margin:6px}.chart .title{font-weight:600;font-size:14px}\n"
    ".chart .frame{fill:none;stroke:#888}.chart .grid{stroke:#e3e3e3}\n"
    ".chart .tick,.chart .legend,.chart .peaklabel{font-size:11px}.chart .axis{font-size:12px}\n"
    ".chart .curve{fill:none;stroke-width:1.8}\n"
    ".chart .marker{stroke:#555;stroke-dasharray:5 4}.chart .markerlabel{font-size:11px;fill:#555}\n"
    ".chart .band{fill:#fdd835;fill-opacity:0.25;stroke:none}\n"
    "table.design{border-collapse:collapse;margin:6px 0}table.design td,table.design th{border:1px solid #ccc;"
    "padding:3px 8px}table.design td.num{text-align:right}tr.flag td{background:#fdecea}\n"
    "ul.limits li{margin:4px 0}\n"
    "table.stats{border-collapse:collapse}table.stats td,table.stats th{border:1px solid #ccc;"
    "padding:3px 8px;text-align:right}\n"
    ".scale-log .linear-only{display:none}.linear .log-only{display:none}\n"
    "</style>\n</head>\n<body class=\"linear\">\n";
constexpr std::string_view kPageEnd =
    "</pre>\n"
    // Marks a page whose scripts ran to the end (browser checks look for it).
    "<script>document.body.setAttribute('data-loaded','yes');</script>\n</body>\n</html>\n";

// About the size of the page: reserved at once, the page is written without
// moving (escaped text is assumed to grow by a sixteenth at most).
std::size_t PageSizeHint(const PageInput& in, const std::vector<ChartGroup>& groups) {
  const auto escaped = [](const std::string& text) { return text.size() + text.size() / 16; };
  std::size_t size = kPageHead.size() + kPageStyle.size() + kPageEnd.size() + 1024 + 2 * escaped(in.title) +
                     escaped(in.outcome) + escaped(in.outcomeDetail) + escaped(in.inputWarning) +
                     escaped(in.diagnosticsText) + escaped(in.summaryText) + in.designHtml.size() +
                     in.designChartsHtml.size() + escaped(in.reportText);
  if (in.plot.kind == LoadKind::kRandom) size += 6 * 256 + 256;
  for (const ChartGroup& g : groups) {
    size += 64 + escaped(g.heading);
    for (const ChartSpec& c : g.charts) size += 64 + SvgChartSizeHint(c);
  }
  return size;
}

}  // namespace

std::string HtmlReport(const PageInput& in) {
  const std::vector<ChartGroup> groups = BuildCharts(in);
  std::string text;
  text.reserve(PageSizeHint(in, groups));
  PageText page(text);
  page << kPageHead << Escaped{in.title} << kPageStyle;
  page << "<h1>" << Escaped{in.title} << "</h1>\n";
  const bool ok = in.outcome == "analysis completed" || in.outcome == "stopped before the analysis";
  page << "<p class=\"outcome " << (ok ? "ok" : "bad") << "\" id=\"outcome\">" << Escaped{in.outcome};
  if (!in.outcomeDetail.empty()) page << ": " << Escaped{in.outcomeDetail};
  page << "</p>\n";
  if (!in.inputWarning.empty()) {
    page << "<p class=\"amber\" id=\"input-warning\">" << Escaped{in.inputWarning} << "</p>\n";
  }
  if (!in.diagnosticsText.empty()) {
    page << "<pre id=\"diagnostics\">" << Escaped{in.diagnosticsText} << "</pre>\n";
  }
  if (!in.summaryText.empty()) {
    page << "<h2>Results summary</h2>\n<pre id=\"summary\">" << Escaped{in.summaryText} << "</pre>\n";
  }
  page << in.designHtml;
  if (in.plot.kind == LoadKind::kRandom) {
    const std::string& len = in.summary.units.length;
    page << "<h2>Response statistics</h2>\n<table class=\"stats\" id=\"random-statistics\">\n"
            "<tr><th>degree of freedom</th><th>apparent frequency (Hz)</th><th>peak factor</th>"
            "<th>standard deviation</th><th>expected peak</th></tr>\n";
    for (std::size_t d = 0; d < 6; ++d) {
      const DofSummary& dof = in.summary.dofs[d];
      const std::string unit = d < 3 ? len : std::string("rad");
      char row[256];
      std::snprintf(row, sizeof row, "<tr><td>%s</td><td>%.4f</td><td>%.2f</td><td>%.4e %s</td><td>%.4e %s</td></tr>\n",
                    kDofNames[d], dof.peakAt, dof.peakFactor, dof.standardDeviation, unit.c_str(), dof.peak,
                    unit.c_str());
      page << std::string_view(row);
    }
    page << "</table>\n";
  }
  bool anyToggle = false;
  for (const ChartGroup& g : groups) anyToggle = anyToggle || g.logToggle;
  if (anyToggle) {
    page << "<p><label><input type=\"checkbox\" id=\"logscale\" onchange=\"document.body.className="
            "this.checked?'scale-log':'linear'\"> logarithmic amplitude scale</label></p>\n";
  }
  for (const ChartGroup& g : groups) {
    page << "<h2>" << Escaped{g.heading} << "</h2>\n<div class=\"charts\">\n";
    for (const ChartSpec& c : g.charts) {
      if (g.logToggle) {
        page << "<span class=\"" << (c.logY ? "log-only" : "linear-only") << "\">";
        AppendSvgChart(text, c);
        page << "</span>\n";
      } else {
        AppendSvgChart(text, c);
      }
    }
    page << "</div>\n";
  }
  page << in.designChartsHtml;
  // The report, the bulk of the page, last.
  page << "<h2>Report</h2>\n<pre id=\"report\">" << Escaped{in.reportText} << kPageEnd;
  return text;
}

}  // namespace trema::host
