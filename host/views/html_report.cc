/*
 * Builds one HTML page of a run from a PageInput. BuildCharts turns the plot data into headed
 * groups of ChartSpec, chosen by load kind (harmonic, transient or random), followed by the
 * stiffness and damping constants. HtmlReport reserves room from PageSizeHint and writes the head,
 * the verdict and the sections. It then passes each chart to AppendInteractiveChart and ends with
 * the report and the inline scripts. AppendSvgChart draws the static SVG of a chart: ExtentOf
 * finds the data range, ChooseAxes picks axes with NiceTicks, and the Write* helpers emit the
 * frame, the curves, the legend and the marker. All text goes through PageText into one string,
 * escaped by a sixteen-byte vector scan, with coordinates rounded exactly by WriteFixed2's integer
 * arithmetic.
 */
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

#include "design/design_results.h"
#include "views/interactive_chart.h"
#include "views/page_assets.h"
#include "views/page_verdict.h"
#include "views/time_histories.h"

namespace trema::host {

namespace {

// Abscissae in rad/s are divided by this to plot in Hz, e.g. 62.83 rad/s becomes 10 Hz.
constexpr double kTwoPi = 6.283185307179586;
// Curve colours, picked by series index modulo eight in AppendSvgChart, so a ninth series repeats
// the first series' colour.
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
  // Streamed into PageText through AppendFixed2, e.g. 12.345 becomes "12.35" (12.345 is stored
  // slightly above itself).
  double v;
};
// Holds only a view, so the text it points to must stay alive until the << chain that uses it has
// run.
struct Escaped {
  std::string_view text;
};
// Formatted with snprintf; the default "%.4g" gives four significant digits, e.g. 7.3812 becomes
// "7.381".
struct Printed {
  double v;
  const char* format = "%.4g";
};

// The page as it is written, piece after piece, into one string.
class PageText {
 public:
  // Keeps a reference to the caller's string and appends every piece to it, so the string must
  // outlive this object; callers reserve room first so that most appends do not reallocate.
  explicit PageText(std::string& out) : out_(out) {}
  PageText& operator<<(std::string_view text) {
    out_.append(text);
    return *this;
  }
  // An int needs at most eleven characters, so to_chars always fits the sixteen-byte buffer, e.g.
  // 760 becomes "760".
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
    // snprintf returns the length it wanted; the min keeps the append within the 47 characters
    // actually stored, and a negative result appends nothing.
    const int n = std::snprintf(buffer, sizeof buffer, p.format, p.v);
    if (n > 0) out_.append(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
    return *this;
  }
  // Lets helpers append to the same string directly, as WriteSeries does with its path points, so
  // the order of the output is kept.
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

// Must flag exactly the bytes kEscaped flags, because AppendHtmlEscaped skips a whole block when
// this returns false; a byte missed here would go to the page unescaped.
bool AnyEscaped(const char* p) {
  Bytes16 v;
  // An unaligned sixteen-byte read; the caller calls this only when at least sixteen bytes remain.
  std::memcpy(&v, p, sizeof v);
  const auto splat = [](unsigned char c) {
    Bytes16 s;
    std::memset(&s, c, sizeof s);
    return s;
  };
  // Lanes are unsigned, so bytes from 0x80 up compare above 0x20 and are not flagged; each lane
  // ends as all ones when its byte is flagged and zero otherwise.
  const auto flagged = ((v < splat(0x20)) & (v != splat('\n')) & (v != splat('\t'))) | (v == splat('&')) |
                       (v == splat('<')) | (v == splat('>')) | (v == splat('"'));
  // Folds the sixteen lanes into two 64-bit words, so any flagged lane makes the result nonzero.
  std::uint64_t halves[2];
  std::memcpy(halves, &flagged, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  // One sixteenth of slack, e.g. 160 bytes reserve 170, enough for two "&amp;" replacements of
  // four extra bytes each.
  out.reserve(text.size() + text.size() / 16);
  AppendHtmlEscaped(out, text);
  return out;
}

// `kept` is the first input byte not yet copied, so unchanged text is appended in runs between the
// escaped bytes, not byte by byte.
void AppendHtmlEscaped(std::string& out, std::string_view text) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t kept = 0;  // bytes before this are in `out`
  std::size_t i = 0;
  while (i < size) {
    // Blocks without an escaped byte are passed over sixteen bytes at a
    // time; the run of kept bytes then goes in at once.
    while (i + 16 <= size && !AnyEscaped(data + i)) i += 16;
    // After the skip, i stands at a block holding an escaped byte or at a tail shorter than
    // sixteen bytes. At most sixteen bytes are then scanned one by one before the fast skip
    // resumes. Example: size 40 with '<' at 20 skips 0–15, scans 16–31 and replaces byte 20, then
    // scans the tail 32–39 byte by byte.
    const std::size_t blockEnd = std::min(size, i + 16);
    for (; i < blockEnd; ++i) {
      if (!kEscaped[static_cast<unsigned char>(data[i])]) continue;
      out.append(data + kept, i - kept);
      out.append(Replacement(data[i]));
      kept = i + 1;
    }
  }
  // Flushes the run after the last escaped byte, or the whole text when nothing was escaped.
  out.append(data + kept, size - kept);
}

// Picks a step of 1, 2, 5 or 10 times a power of ten from raw = (hi - lo) / target. Example: lo 0,
// hi 37, target 8 gives raw 4.625, magnitude 1, residual above 2, so the step is 5 and the ticks
// are 0, 5, … 35; 40 exceeds 37 + 2.5.
std::vector<double> NiceTicks(double lo, double hi, int target) {
  std::vector<double> ticks;
  // Returns no ticks for infinite or NaN ends, such as an empty DataExtent.
  if (!std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  if (hi < lo) std::swap(lo, hi);
  // Equal ends are widened by 10 % (or by 1 around zero) so that raw is positive and log10 is
  // defined, e.g. 50..50 becomes 45..55.
  if (hi == lo) {
    const double pad = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  // A target below 1 counts as 1, which keeps the division defined.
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
  // The first tick is the multiple of step at or below lo, so it may lie below the data.
  const double first = std::floor(lo / step) * step;
  // Half a step of slack keeps a last tick that accumulated rounding has pushed slightly past hi;
  // the cap of 100 bounds the vector.
  for (double t = first; t <= hi + step * 0.5 && ticks.size() < 100; t += step) {
    // Values within 1e-9 of a step of zero snap to 0, so a sum such as 5.55e-17 prints as "0".
    ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
  }
  return ticks;
}

namespace {

// The drawing area of a chart and the data range its axes cover.
struct ChartFrame {
  // Margins in pixels around the plot area; AppendSvgChart widens `right` to 150 for the legend
  // column.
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
  // On a log axis y0 and y1 are exponents, e.g. -3 for 0.001.
  double y0 = 0.0;  // decades on a logarithmic axis
  double y1 = 1.0;
  bool logY = false;
  std::vector<double> xTicks;
  std::vector<double> yTicks;  // decades on a logarithmic axis

  // Maps x linearly from [x0, x1] onto [left, left + plotW]; ChooseAxes keeps x1 different from
  // x0.
  double X(double x) const { return left + (x - x0) / (x1 - x0) * plotW; }
  // SVG y grows downward, so larger values are drawn higher. Example: top 34, plotH 280, y0 0, y1
  // 10 and y 5 give 34 + 280 - 140 = 174. On a log axis y is taken as a value and turned into its
  // decade first.
  double Y(double y) const {
    const double v = logY ? std::log10(y) : y;
    return top + plotH - (v - y0) / (y1 - y0) * plotH;
  }
};

// The range of the finite points of every series (non-positive values left
// out on a logarithmic axis); xmin is infinite when there is nothing to plot.
struct DataExtent {
  // The limits start inverted so that the first accepted point sets both; xmin stays infinite when
  // no point is accepted, which AppendSvgChart tests.
  double xmin = std::numeric_limits<double>::infinity();
  double xmax = -std::numeric_limits<double>::infinity();
  double ymin = std::numeric_limits<double>::infinity();
  double ymax = -std::numeric_limits<double>::infinity();
};

// Pairs indices only up to the shorter of x and y; extra values are ignored.
DataExtent ExtentOf(const ChartSpec& spec) {
  DataExtent e;
  for (const Series& s : spec.series) {
    for (std::size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
      if (!std::isfinite(s.x[k]) || !std::isfinite(s.y[k])) continue;
      // A non-positive value has no logarithm, so it is left out of a log axis.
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
  // Extends the x range to the outer ticks. Example: data 3..37 gives ticks 0..35, so x0 is 0 and
  // x1 stays 37.
  f.xTicks = NiceTicks(e.xmin, e.xmax, 8);
  f.x0 = f.xTicks.empty() ? e.xmin : std::min(e.xmin, f.xTicks.front());
  f.x1 = f.xTicks.empty() ? e.xmax : std::max(e.xmax, f.xTicks.back());
  // Prevents a zero width, which would divide by zero in X.
  if (f.x1 == f.x0) f.x1 = f.x0 + 1.0;
  if (f.logY) {
    // Whole decades around the data, e.g. ymin 0.003 and ymax 42 give exponents -3 to 2 with six
    // ticks.
    const double e0 = std::floor(std::log10(e.ymin));
    double e1 = std::ceil(std::log10(e.ymax));
    // When both limits sit on the same power of ten, e.g. both 100, the axis spans one decade, 2
    // to 3.
    if (e1 <= e0) e1 = e0 + 1.0;
    f.y0 = e0;
    f.y1 = e1;
    for (double d = e0; d <= e1 && f.yTicks.size() < 40; d += 1.0) f.yTicks.push_back(d);
  } else {
    // A linear axis always includes zero, so amplitudes are measured from the baseline; negative
    // data extend it below zero.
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
  // Nothing is drawn when either end is unset (NaN) or the band lies wholly outside the axis;
  // otherwise the band is clipped, e.g. 8..12 on an axis 0..11 is shaded 8..11.
  if (!std::isfinite(spec.bandLo) || !std::isfinite(spec.bandHi) || spec.bandHi <= f.x0 || spec.bandLo >= f.x1) {
    return;
  }
  const double b0 = f.X(std::max(spec.bandLo, f.x0));
  const double b1 = f.X(std::min(spec.bandHi, f.x1));
  svg << "<rect class=\"band\" x=\"" << Px{b0} << "\" y=\"" << Px{f.top} << "\" width=\"" << Px{b1 - b0}
      << "\" height=\"" << Px{f.plotH} << "\"><title>" << Escaped{spec.bandLabel} << "</title></rect>\n";
}

// The frame and the band come before the grid and the curves, since later SVG elements paint over
// earlier ones.
void WriteAxes(PageText& svg, const ChartSpec& spec, const ChartFrame& f) {
  svg << "<rect x=\"" << Px{f.left} << "\" y=\"" << Px{f.top} << "\" width=\"" << Px{f.plotW} << "\" height=\""
      << Px{f.plotH} << "\" class=\"frame\"/>\n";
  WriteBand(svg, spec, f);
  for (double t : f.xTicks) {
    // Ticks outside the axis range are skipped so that no grid line is drawn outside the frame.
    if (t < f.x0 || t > f.x1) continue;
    svg << "<line class=\"grid\" x1=\"" << Px{f.X(t)} << "\" y1=\"" << Px{f.top} << "\" x2=\"" << Px{f.X(t)}
        << "\" y2=\"" << Px{f.top + f.plotH} << "\"/><text class=\"tick\" x=\"" << Px{f.X(t)} << "\" y=\""
        << Px{f.top + f.plotH + 16} << "\" text-anchor=\"middle\">" << Printed{t, "%g"} << "</text>\n";
  }
  for (double t : f.yTicks) {
    const double value = f.logY ? std::pow(10.0, t) : t;
    // Log ticks are already exponents, so they are placed directly rather than through Y, which
    // would take the logarithm again; the label shows 10^t, e.g. "0.01" for -2.
    const double py = f.logY ? f.top + f.plotH - (t - f.y0) / (f.y1 - f.y0) * f.plotH : f.Y(t);
    svg << "<line class=\"grid\" x1=\"" << Px{f.left} << "\" y1=\"" << Px{py} << "\" x2=\"" << Px{f.left + f.plotW}
        << "\" y2=\"" << Px{py} << "\"/><text class=\"tick\" x=\"" << Px{f.left - 6} << "\" y=\"" << Px{py + 4}
        << "\" text-anchor=\"end\">" << Printed{value, "%g"} << "</text>\n";
  }
  svg << "<text class=\"axis\" x=\"" << Px{f.left + f.plotW / 2} << "\" y=\"" << Px{f.height - 8}
      << "\" text-anchor=\"middle\">" << Escaped{spec.xLabel} << "</text>\n";
  // The y title is moved to x 16 at mid-height, then rotated to read upward.
  svg << "<text class=\"axis\" transform=\"translate(16," << Px{f.top + f.plotH / 2}
      << ") rotate(-90)\" text-anchor=\"middle\">" << Escaped{spec.yLabel} << "</text>\n";
}

// One curve (broken where a point cannot be drawn) and, when asked for, its
// peak marked and labelled at the signed value.
void WriteSeries(PageText& svg, const ChartSpec& spec, const ChartFrame& f, const Series& series,
                 const char* colour) {
  // Opens the path element; the points below are appended raw to the string and the element is
  // closed after the loop.
  svg << "<path class=\"curve\" data-series=\"" << Escaped{series.name} << "\" stroke=\"" << colour << "\" d=\"";
  std::string& out = svg.out();
  bool penDown = false;
  double peakX = std::numeric_limits<double>::quiet_NaN();
  double peakY = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < series.x.size() && k < series.y.size(); ++k) {
    const double x = series.x[k];
    const double y = series.y[k];
    // An invalid point lifts the pen, so the next valid point starts a new subpath with M and the
    // gap is not bridged.
    if (!std::isfinite(x) || !std::isfinite(y) || (spec.logY && y <= 0.0)) {
      penDown = false;
      continue;
    }
    // The point's text in one piece: " L" or " M", x, a blank, y.
    char point[2 * kFixed2Room + 4];
    point[0] = ' ';
    point[1] = penDown ? 'L' : 'M';
    // The buffer holds " M" or " L", two WriteFixed2 texts of at most kFixed2Room characters each,
    // and a blank, so one append per point suffices.
    char* end = WriteFixed2(point + 2, point + 2 + kFixed2Room, f.X(x));
    *end++ = ' ';
    end = WriteFixed2(end, end + kFixed2Room, f.Y(y));
    out.append(point, static_cast<std::size_t>(end - point));
    penDown = true;
    // The peak is chosen by absolute value; strict > keeps the first of equal maxima.
    if (std::fabs(y) > peakY) {
      peakY = std::fabs(y);
      peakX = x;
    }
  }
  out.append("\"/>\n");
  // No peak mark when marks are not asked for, when no point was drawn, or when every drawn value
  // is zero.
  if (!spec.markPeaks || !std::isfinite(peakX) || !(peakY > 0.0)) return;
  double shownY = peakY;
  // Finds the sign of the peak by matching its abscissa and magnitude, e.g. -0.8 at 12 is labelled
  // "-0.8 @ 12"; when several points match, the last wins.
  for (std::size_t k = 0; k < series.x.size() && k < series.y.size(); ++k) {
    if (series.x[k] == peakX && std::fabs(series.y[k]) == peakY) shownY = series.y[k];
  }
  // A negative peak cannot be placed on a log axis.
  if (spec.logY && !(shownY > 0.0)) return;
  svg << "<circle class=\"peak\" cx=\"" << Px{f.X(peakX)} << "\" cy=\"" << Px{f.Y(shownY)}
      << "\" r=\"4\" fill=\"" << colour << "\"/><text class=\"peaklabel\" x=\"" << Px{f.X(peakX) + 6}
      << "\" y=\"" << Px{f.Y(shownY) - 6} << "\" fill=\"" << colour << "\">" << Escaped{series.name}
      << " " << Printed{shownY} << " @ " << Printed{peakX} << "</text>\n";
}

// The legend entry of series number `index`, right of the plot.
void WriteLegendEntry(PageText& svg, const ChartFrame& f, std::size_t index, const Series& series,
                      const char* colour) {
  // Entries are stacked 18 pixels apart from 14 below the top, e.g. index 2 is at top + 50.
  const double ly = f.top + 14.0 + 18.0 * static_cast<double>(index);
  svg << "<line x1=\"" << Px{f.left + f.plotW + 12} << "\" y1=\"" << Px{ly} << "\" x2=\"" << Px{f.left + f.plotW + 34}
      << "\" y2=\"" << Px{ly} << "\" stroke=\"" << colour << "\" stroke-width=\"2\"/><text class=\"legend\" x=\""
      << Px{f.left + f.plotW + 40} << "\" y=\"" << Px{ly + 4} << "\">" << Escaped{series.name} << "</text>\n";
}

// The vertical marker (e.g. the operating speed) with its label, when it
// lies on the abscissa axis.
void WriteMarker(PageText& svg, const ChartSpec& spec, const ChartFrame& f) {
  // An unset marker (NaN) fails isfinite, and a marker off the axis is not drawn.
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
  // The fast path covers finite values below 1e15 in size; others go to std::to_chars at the end.
  if (std::isfinite(v) && std::fabs(v) < 1e15) {
    // v is m 2^-s exactly (m below 2^53, s at least 1 below 1e15), so v
    // times 100 is 100 m 2^-s: the whole cents and the remainder of that
    // exact product (100 m is below 2^60) give the correctly rounded two
    // decimals, ties to even, without the general conversion.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    // A biased exponent of 0 means zero or a subnormal: there is no hidden bit and the scale is
    // 2^-1074.
    const auto biased = static_cast<int>(bits >> 52 & 0x7ffU);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int shift = 1074;
    if (biased != 0) {
      m |= std::uint64_t{1} << 52;
      // A normal value is m·2^(biased - 1075). Example: 1.5 has biased 1023 and m = 3·2^51, so
      // shift is 52, scaled is 300·2^51, the cents are 150 and the output is "1.50".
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
      // Rounds half to even, like to_chars: 0.125 is exact, gives 12 cents with a remainder of
      // exactly half, and stays "0.12".
      if (remainder > half || (remainder == half && (cents & 1U) != 0U)) ++cents;
    }
    // The sign comes from signbit, so -0.0 and small negatives that round to zero print "-0.00".
    if (std::signbit(v)) *end++ = '-';
    end = std::to_chars(end, last, cents / 100).ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + cents / 10 % 10);
    *end++ = static_cast<char>('0' + cents % 10);
    return end;
  }
  // Infinities, NaN and very large values take the general conversion, whose text fits within
  // kFixed2Room.
  return std::to_chars(first, last, v, std::chars_format::fixed, 2).ptr;
}

}  // namespace

// Formats into a stack buffer of kFixed2Room characters, then appends once.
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
  // E.g. width 760 with a legend gives 760 - 78 - 150 = 532 pixels for the plot.
  f.plotW = f.width - f.left - f.right;
  f.plotH = f.height - f.top - f.bottom;
  f.logY = spec.logY;

  PageText svg(out);
  svg << "<svg class=\"chart\" id=\"" << Escaped{spec.id} << "\" width=\"" << spec.width << "\" height=\""
      << spec.height << "\" viewBox=\"0 0 " << spec.width << " " << spec.height << "\" role=\"img\" aria-label=\""
      << Escaped{spec.title} << "\">\n";
  svg << "<text x=\"" << Px{f.left} << "\" y=\"20\" class=\"title\">" << Escaped{spec.title} << "</text>\n";
  const DataExtent extent = ExtentOf(spec);
  // Without a finite point, the chart shows a centred message and closes without axes or curves.
  if (!std::isfinite(extent.xmin)) {
    svg << "<text x=\"" << Px{f.left + f.plotW / 2} << "\" y=\"" << Px{f.top + f.plotH / 2}
        << "\" text-anchor=\"middle\">no data to plot</text>\n</svg>\n";
    return;
  }
  ChooseAxes(extent, f);
  WriteAxes(svg, spec, f);
  for (std::size_t s = 0; s < spec.series.size(); ++s) {
    // The curve and its legend entry share one colour index.
    const char* colour = kColours[s % kColours.size()];
    WriteSeries(svg, spec, f, spec.series[s], colour);
    if (legend) WriteLegendEntry(svg, f, s, spec.series[s], colour);
  }
  // Drawn after the curves so that the marker lies on top of them.
  WriteMarker(svg, spec, f);
  svg << "</svg>\n";
}

std::string SvgChart(const ChartSpec& spec) {
  std::string out;
  // Reserving the hint avoids repeated reallocation while the chart is appended.
  out.reserve(SvgChartSizeHint(spec));
  AppendSvgChart(out, spec);
  return out;
}

std::size_t SvgChartSizeHint(const ChartSpec& spec) {
  // The frame, grid and labels take about 2 kB; a point of a curve about 16
  // bytes (" L123.45 67.89").
  std::size_t size = 2560 + 2 * (spec.id.size() + spec.title.size() + spec.xLabel.size() + spec.yLabel.size() +
                                 spec.markerLabel.size() + spec.bandLabel.size());
  // Per series: 512 bytes plus 18 per drawn point, e.g. 500 points add about 9 000 bytes.
  for (const Series& s : spec.series) size += 512 + 3 * s.name.size() + 18 * std::min(s.x.size(), s.y.size());
  return size;
}

void MarkOperatingSpeed(ChartSpec& spec, double operatingHz) {
  spec.markerX = operatingHz;
  spec.markerLabel = "operating speed";
  // E.g. 25 Hz gives a band from 20 to 30 Hz with the line at 25.
  spec.bandLo = 0.8 * operatingHz;
  spec.bandHi = 1.2 * operatingHz;
  spec.bandLabel = "operating speed +-20 %";
}

ChartSpec MakeChart(std::string id, std::string title, std::string xLabel, std::string yLabel,
                    std::vector<Series> series, bool logY, bool markPeaks, int width, int height) {
  // Fields not passed keep their defaults: no marker, band, quantity or mode marks, and the whole
  // abscissa shown.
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

// The charts written together under one h2 heading in HtmlReport.
struct ChartGroup {
  std::string heading;
  std::vector<ChartSpec> charts;
};

// The order of the groups and charts is the page's order and the order of ChartIds.
std::vector<ChartGroup> BuildCharts(const PageInput& in) {
  std::vector<ChartGroup> groups;
  const PlotData& plot = in.plot;
  const std::string& len = in.summary.units.length;
  std::vector<ModeMark> modes;
  // Mode marks exist only when design results are present and available.
  if (in.design != nullptr && in.design->available) {
    std::vector<double> hz;
    for (const results::NaturalFrequency& m : in.design->modes) hz.push_back(m.hz);
    modes = ModeMarks(hz);
  }
  // Builds the curve of degree of freedom d (0–5) from the response rows; `hz` divides the
  // abscissa by 2π for frequency charts, while transient charts keep time.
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
  // Harmonic: translations 0–2 in the length unit and rotations 3–5 in radians, with peaks marked.
  if (plot.kind == LoadKind::kHarmonic) {
    ChartGroup g;
    g.heading = "Response amplitudes";
    ChartSpec t = MakeChart("harmonic-translations", "Translation amplitudes", "Frequency (Hz)",
                            "Amplitude (" + len + ")", {}, false, true);
    t.quantity = "length";
    ChartSpec r = MakeChart("harmonic-rotations", "Rotation amplitudes", "Frequency (Hz)", "Amplitude (rad)", {},
                            false, true);
    for (std::size_t d = 0; d < 3; ++d) t.series.push_back(curve(d, true));
    for (std::size_t d = 3; d < 6; ++d) r.series.push_back(curve(d, true));
    g.charts.push_back(std::move(t));
    g.charts.push_back(std::move(r));
    // The velocity amplitudes w |u| of the centre of gravity's translations.
    if (in.design != nullptr && in.design->available && !in.design->centre.harmonic.velocity.empty()) {
      ChartSpec v = MakeChart("harmonic-velocities", "Velocity amplitudes", "Frequency (Hz)",
                              "Velocity (" + len + "/s)", {}, false, true);
      v.quantity = "velocity";
      for (int k = 0; k < 3; ++k) {
        Series s;
        s.name = kDofNames[static_cast<std::size_t>(k)];
        // Stops at the shorter of the velocity and omega lists; velocity[p](k) is component k at
        // frequency p.
        for (std::size_t p = 0; p < in.design->centre.harmonic.velocity.size() && p < in.design->omega.size(); ++p) {
          s.x.push_back(in.design->omega[p] / kTwoPi);
          s.y.push_back(in.design->centre.harmonic.velocity[p](k));
        }
        v.series.push_back(std::move(s));
      }
      g.charts.push_back(std::move(v));
    }
    // Operating-speed and mode marks go on every harmonic chart, the velocity chart included.
    for (ChartSpec& c : g.charts) {
      if (in.summary.operatingHz) MarkOperatingSpeed(c, *in.summary.operatingHz);
      c.modes = modes;
    }
    groups.push_back(std::move(g));
  } else if (plot.kind == LoadKind::kTransient) {
    ChartGroup g;
    g.heading = "Load and response histories";
    const results::EngineResults* engine = in.engine;
    // The load is drawn only for transient engine results whose load rows match the time samples
    // one for one.
    const bool load = engine != nullptr && engine->loadType == results::LoadType::kTransient &&
                      !engine->transient.load.empty() && engine->transient.load.size() == engine->transient.time.size();
    if (load) {
      const std::string& force = in.summary.units.force;
      ChartSpec f = MakeChart("transient-load-forces", "Load history: forces", "Time (s)", "Force (" + force + ")", {},
                              false, true);
      ChartSpec m = MakeChart("transient-load-moments", "Load history: moments", "Time (s)",
                              "Moment (" + force + "-" + len + ")", {}, false, true);
      bool anyMoment = false;
      for (std::size_t d = 0; d < 6; ++d) {
        Series s;
        s.name = std::array<const char*, 6>{"FX", "FY", "FZ", "MX", "MY", "MZ"}[d];
        s.x = engine->transient.time;
        for (const results::Vector6d& row : engine->transient.load) {
          s.y.push_back(row(static_cast<Eigen::Index>(d)));
          // The moment chart is kept only when some moment is nonzero; the force chart is kept
          // whenever there is a load.
          if (d >= 3 && row(static_cast<Eigen::Index>(d)) != 0.0) anyMoment = true;
        }
        (d < 3 ? f : m).series.push_back(std::move(s));
      }
      g.charts.push_back(std::move(f));
      if (anyMoment) g.charts.push_back(std::move(m));
    }
    ChartSpec t =
        MakeChart("transient-translations", "Translations", "Time (s)", "Displacement (" + len + ")", {}, false, true);
    t.quantity = "length";
    ChartSpec r = MakeChart("transient-rotations", "Rotations", "Time (s)", "Rotation (rad)", {}, false, true);
    for (std::size_t d = 0; d < 3; ++d) t.series.push_back(curve(d, false));
    for (std::size_t d = 3; d < 6; ++d) r.series.push_back(curve(d, false));
    g.charts.push_back(std::move(t));
    g.charts.push_back(std::move(r));
    {
      // The impact and the motion it starts first; the whole record a
      // double-click away.
      std::vector<double> time;
      std::vector<double> size;
      for (const ResponseRow& row : plot.response) {
        time.push_back(row.x);
        // Each sample's size is its largest absolute translation; rotations are not considered.
        size.push_back(std::max({std::fabs(row.y[0]), std::fabs(row.y[1]), std::fabs(row.y[2])}));
      }
      const double view = ImpactViewEnd(time, size);
      // Every chart of the group, the load charts included, is first shown from time 0 to the same
      // end.
      for (ChartSpec& c : g.charts) {
        c.viewLo = 0.0;
        c.viewHi = view;
      }
    }
    groups.push_back(std::move(g));
  } else if (plot.kind == LoadKind::kRandom) {
    ChartGroup g;
    g.heading = "Response spectra";
    // Random: spectral densities; the charts get mode marks but no operating-speed marks.
    ChartSpec t = MakeChart("random-translations", "Spectra of translations", "Frequency (Hz)",
                            "Spectral density (" + len + "**2/(rad/s))", {}, false, true);
    t.quantity = "length2";
    ChartSpec r = MakeChart("random-rotations", "Spectra of rotations", "Frequency (Hz)",
                            "Spectral density (rad**2/(rad/s))", {}, false, true);
    for (std::size_t d = 0; d < 3; ++d) t.series.push_back(curve(d, true));
    for (std::size_t d = 3; d < 6; ++d) r.series.push_back(curve(d, true));
    t.modes = modes;
    r.modes = modes;
    g.charts.push_back(std::move(t));
    g.charts.push_back(std::move(r));
    groups.push_back(std::move(g));
  }
  // The constants add eight stiffness and eight damping charts, each with one curve, 370 by 240
  // pixels, and without peak marks.
  if (!plot.constants.empty()) {
    const UnitNames& u = in.summary.units;
    // Units by index: 0–2 translational, 3–5 rotational, 6–7 cross terms.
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
      // Ids are "stiffness-" or "damping-" followed by the constant's name.
      stiffness.charts.push_back(MakeChart(std::string("stiffness-") + kStiffnessNames[k], kStiffnessNames[k],
                                           "Frequency (Hz)", kUnits[k], std::move(ks), false, false, 370, 240));
      damping.charts.push_back(MakeChart(std::string("damping-") + kDampingNames[k], kDampingNames[k], "Frequency (Hz)",
                                         cUnits[k], std::move(cs), false, false, 370, 240));
    }
    for (ChartGroup* g : {&stiffness, &damping}) {
      for (ChartSpec& c : g->charts) c.modes = modes;
    }
    groups.push_back(std::move(stiffness));
    groups.push_back(std::move(damping));
  }
  return groups;
}

}  // namespace

// Rebuilds the charts exactly as HtmlReport does, so the ids come in page order.
std::vector<std::string> ChartIds(const PageInput& input) {
  std::vector<std::string> ids;
  for (const ChartGroup& g : BuildCharts(input)) {
    for (const ChartSpec& c : g.charts) ids.push_back(c.id);
  }
  return ids;
}

namespace {

// Ends inside the title element, so the escaped title and its closing tag must be written right
// after it.
constexpr std::string_view kPageHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Trema - ";

// About the size of the page: reserved at once, the page is written without
// moving (escaped text is assumed to grow by a sixteenth at most).
std::size_t PageSizeHint(const PageInput& in, const std::vector<ChartGroup>& groups) {
  // The same one-sixteenth allowance that HtmlEscape reserves.
  const auto escaped = [](const std::string& text) { return text.size() + text.size() / 16; };
  std::size_t size = kPageHead.size() + assets::PageStyle().size() + assets::UplotStyle().size() +
                     assets::UplotScript().size() + assets::UplotLicense().size() + assets::PageScript().size() + 8192 + 2 * escaped(in.title) +
                     escaped(in.outcome) + escaped(in.outcomeDetail) + escaped(in.inputWarning) +
                     escaped(in.diagnosticsText) + in.modelHtml.size() + in.designHtml.size() + in.designChartsHtml.size() +
                     escaped(in.reportText);
  // The statistics table: six rows of at most 256 bytes plus its header.
  if (in.plot.kind == LoadKind::kRandom) size += 6 * 256 + 256;
  for (const ChartGroup& g : groups) {
    size += 64 + escaped(g.heading);
    for (const ChartSpec& c : g.charts) {
      std::size_t points = 0;
      for (const Series& s : c.series) points += s.x.size() + s.y.size();
      // Each chart counts its SVG hint twice, plus 512 bytes and 14 bytes for every stored x or y
      // value.
      size += 512 + 2 * SvgChartSizeHint(c) + 14 * points;
    }
  }
  return size;
}

}  // namespace

std::string HtmlReport(const PageInput& in) {
  const std::vector<ChartGroup> groups = BuildCharts(in);
  std::string text;
  text.reserve(PageSizeHint(in, groups));
  PageText page(text);
  page << kPageHead << Escaped{in.title} << "</title>\n<style>\n" << assets::UplotStyle() << "\n"
       << assets::PageStyle() << "</style>\n</head>\n<body data-length-unit=\""
       << Escaped{in.summary.units.length} << "\">\n";
  page << "<h1>" << Escaped{in.title} << "</h1>\n";
  // Both comparisons need the exact outcome text; "stopped before the analysis" is ok but not
  // completed.
  const bool ok = in.outcome == "analysis completed" || in.outcome == "stopped before the analysis";
  const bool completed = in.outcome == "analysis completed";
  page << VerdictHtml(in.outcome, in.outcomeDetail, ok, completed, in.design);
  if (!in.inputWarning.empty()) {
    page << "<p class=\"amber\" id=\"input-warning\">" << Escaped{in.inputWarning} << "</p>\n";
  }
  if (!in.diagnosticsText.empty()) {
    page << "<pre id=\"diagnostics\">" << Escaped{in.diagnosticsText} << "</pre>\n";
  }
  // These sections are already HTML and are appended unescaped.
  page << in.modelHtml;
  page << in.designHtml;
  // Mode shapes need available design results with at least one mode.
  if (in.design != nullptr && in.design->available && !in.design->modes.empty()) {
    page << "<h2>Mode shapes</h2>\n<p class=\"note\">The block at rest (dashed) and displaced by each mode (scaled "
            "for the drawing; components below 1e-9 of the largest of their kind shown as 0).</p>\n"
         << ModeShapesHtml(in.design->modes, in.plan, in.design->centre.point.position);
  }
  if (in.plot.kind == LoadKind::kRandom) {
    const std::string& len = in.summary.units.length;
    page << "<h2>Response statistics</h2>\n<table class=\"stats\" id=\"random-statistics\">\n"
            "<tr><th>degree of freedom</th><th>apparent frequency (Hz)</th><th>peak factor</th>"
            "<th>standard deviation</th><th>expected peak</th></tr>\n";
    for (std::size_t d = 0; d < 6; ++d) {
      const DofSummary& dof = in.summary.dofs[d];
      const std::string unit = d < 3 ? len : std::string("rad");
      char row[256];
      // %.4f for the frequency, %.2f for the peak factor, and %.4e for sizes, e.g. 0.00123 prints
      // as "1.2300e-03" followed by the unit.
      std::snprintf(row, sizeof row, "<tr><td>%s</td><td>%.4f</td><td>%.2f</td><td>%.4e %s</td><td>%.4e %s</td></tr>\n",
                    kDofNames[d], dof.peakAt, dof.peakFactor, dof.standardDeviation, unit.c_str(), dof.peak,
                    unit.c_str());
      page << std::string_view(row);
    }
    page << "</table>\n";
  }
  // The unit selectors and the hint appear only when some chart is on the page.
  if (!groups.empty() || !in.designChartsHtml.empty()) {
    page << "<p class=\"units\" id=\"unit-choice\"><label>Displacements in <select id=\"length-unit\"></select>"
            "</label><label>velocities in <select id=\"velocity-unit\"></select></label><span class=\"hint\">"
            "Charts: drag to zoom, double-click to reset, values under the cursor in the legend, click a legend "
            "entry to hide its curve.</span></p>\n";
  }
  for (const ChartGroup& g : groups) {
    page << "<h2>" << Escaped{g.heading} << "</h2>\n<div class=\"charts\">\n";
    // Writes into the same string that `page` appends to, so the charts stay in order between the
    // headings.
    for (const ChartSpec& c : g.charts) AppendInteractiveChart(text, c);
    page << "</div>\n";
  }
  page << in.designChartsHtml;
  // The report, the bulk of the page, then the chart library and the
  // page's script (which marks the page loaded when it has run).
  page << "<h2>Report</h2>\n<pre id=\"report\">" << Escaped{in.reportText} << "</pre>\n<script>\n"
       << assets::UplotScriptWithLicence() << "\n</script>\n<script>\n" << assets::PageScript()
       << "</script>\n</body>\n</html>\n";
  // Returns the finished page, with no network resources needed to view it.
  return text;
}

}  // namespace trema::host
