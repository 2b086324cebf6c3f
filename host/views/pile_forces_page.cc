/*
 * Renders the pile head forces section of the run page as HTML: a heading and a paragraph stating
 * what the values are, six plan figures (one per local force component, drawn by PlanSvg), then a
 * table of every pile's peaks, with an extra column of values at the operating speed when there
 * are any. The governing pile of each component comes from governingLocal; it is outlined in its
 * plan and set in bold in the table, in both places only when its value is above zero. Components
 * 0 to 2 use the force unit and 3 to 5 use force-length.
 */
#include "views/pile_forces_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "views/html_report.h"

namespace trema::host {
namespace {

using results::LoadType;

// Non-finite values print as "n/a" rather than inf or nan; the default format keeps four
// significant digits, so 1234.56 gives "1235".
std::string Fmt(double v, const char* format = "%.4g") {
  if (!std::isfinite(v)) return "n/a";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// A share from 0 to 1 as a colour from pale blue to deep red.
std::string ShareColour(double share) {
  // NaN counts as 0 and values outside 0..1 are clamped, so every input gives a valid colour; each
  // channel is interpolated linearly and rounded, so a share of 0.5 gives #d28a90.
  const double s = std::clamp(std::isfinite(share) ? share : 0.0, 0.0, 1.0);
  const auto mix = [s](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * s)); };
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", mix(0xde, 0xc6), mix(0xeb, 0x28), mix(0xf7, 0x28));
  return buffer;
}

// One plan of the group: x to the right, y up, each pile a disc coloured
// by its share of the largest peak of force k.
std::string PlanSvg(const results::PileForceResponse& p, std::size_t k, const std::string& unit) {
  const auto& piles = p.file.piles;
  double xMin = piles[0].x, xMax = piles[0].x, yMin = piles[0].y, yMax = piles[0].y;
  for (const results::PileLayout& pile : piles) {
    xMin = std::min(xMin, pile.x);
    xMax = std::max(xMax, pile.x);
    yMin = std::min(yMin, pile.y);
    yMax = std::max(yMax, pile.y);
  }
  // The larger extent sets one scale for both axes, so the plan keeps its proportions; the 1e-9
  // floor avoids dividing by zero for a single pile or for piles that all coincide.
  const double span = std::max({xMax - xMin, yMax - yMin, 1e-9});
  constexpr double kSize = 200.0;
  constexpr double kMargin = 22.0;
  const double scale = (kSize - 2.0 * kMargin) / span;
  // Discs shrink with the square root of the pile count and stay between 3 and 14 px: 100 piles
  // spread over the 156 px drawing give 0.45 * 156 / 10 / 1.5 = 4.7, while 4 piles give 23.4,
  // which is clamped to 14.
  const double radius = std::clamp(0.45 * scale * span / std::sqrt(static_cast<double>(piles.size())) / 1.5, 3.0, 14.0);
  const results::GoverningPile& g = p.governingLocal[k];
  // Without a governing pile the top is 0, so every share becomes 0 and no pile is outlined.
  const double top = g.pile >= 0 ? g.value : 0.0;
  std::ostringstream svg;
  svg << "<figure class=\"pile-plan\"><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSize << "\" height=\""
      << kSize << "\" viewBox=\"0 0 " << kSize << " " << kSize << "\" role=\"img\" aria-label=\"plan of the piles, "
      << results::kPileLocalForceText[k] << "\">";
  svg << "<rect x=\"0.5\" y=\"0.5\" width=\"" << kSize - 1 << "\" height=\"" << kSize - 1
      << "\" fill=\"none\" stroke=\"#ccc\"/>";
  for (std::size_t i = 0; i < piles.size(); ++i) {
    // The axis with the smaller extent is shifted by half of what it lacks of the span, which
    // centres the group; y is subtracted from the bottom because SVG y grows downward.
    const double cx = kMargin + (piles[i].x - xMin) * scale + 0.5 * (span - (xMax - xMin)) * scale;
    const double cy = kSize - kMargin - (piles[i].y - yMin) * scale - 0.5 * (span - (yMax - yMin)) * scale;
    const double share = top > 0.0 ? p.local[i][k].value / top : 0.0;
    const bool governing = static_cast<int>(i) == g.pile && top > 0.0;
    svg << "<circle cx=\"" << Fmt(cx, "%.1f") << "\" cy=\"" << Fmt(cy, "%.1f") << "\" r=\"" << Fmt(radius, "%.1f")
        << "\" fill=\"" << ShareColour(share) << "\" stroke=\"" << (governing ? "#000" : "#666") << "\" stroke-width=\""
        << (governing ? 2.5 : 0.8) << "\"><title>pile " << piles[i].number << ": "
        << Fmt(p.local[i][k].value) << " " << HtmlEscape(unit) << " (" << Fmt(100.0 * share, "%.0f")
        << " %)</title></circle>";
    // A baseline 3 px below the centre puts the 8 px number roughly in the middle of the disc.
    svg << "<text x=\"" << Fmt(cx, "%.1f") << "\" y=\"" << Fmt(cy + 3.0, "%.1f")
        << "\" font-size=\"8\" text-anchor=\"middle\">" << piles[i].number << "</text>";
  }
  svg << "</svg><figcaption>" << HtmlEscape(results::kPileLocalForceText[k]);
  if (g.pile >= 0 && top > 0.0) {
    svg << ": pile " << piles[static_cast<std::size_t>(g.pile)].number << ", " << Fmt(top) << " "
        << HtmlEscape(unit);
  } else {
    svg << ": none";
  }
  svg << "</figcaption></figure>";
  return svg.str();
}

const char* Basis(LoadType type) {
  switch (type) {
    case LoadType::kHarmonic:
      return "peak amplitudes over the sweep";
    case LoadType::kTransient:
      return "largest magnitudes of the histories";
    case LoadType::kRandom:
      return "expected peaks";
    default:
      return "";
  }
}

}  // namespace

std::string PileForcesHtml(const DesignResults& d) {
  const results::PileForceResponse& p = d.pileForces;
  // No section at all when the forces are unavailable or there are no piles; this also keeps
  // PlanSvg from reading piles[0] of an empty list.
  if (!p.available || p.file.piles.empty()) return {};
  const std::string force = d.units.force;
  const std::string moment = d.units.force + "-" + d.units.length;
  const auto unit = [&](std::size_t k) { return k < 3 ? force : moment; };
  std::ostringstream page;
  page << "<h2>Pile head forces</h2>\n<p>" << Basis(p.loadType) << " of the forces the cap exerts on each pile head, "
       << (p.anyBattered ? "in each pile's own axes (x, y across the pile, N along its axis, positive pulling the pile up)"
                         : "in the pile axes (the global axes; N positive pulling the pile up)")
       << "; " << (p.file.fixedHeads ? "fixed" : "pinned") << " heads, "
       << (p.file.interaction ? "with" : "without") << " pile-soil-pile interaction. Each plan shows the group "
       << "(x to the right, y up), every pile coloured by its share of the governing pile's value "
       << "(outlined).</p>\n<div class=\"pile-plans\" id=\"pile-plans\" style=\"display:flex;flex-wrap:wrap;gap:8px\">";
  for (std::size_t k = 0; k < 6; ++k) page << PlanSvg(p, k, unit(k));
  page << "</div>\n<table class=\"design\" id=\"pile-forces\">\n<tr><th>pile</th><th>x</th><th>y</th>";
  for (std::size_t k = 0; k < 6; ++k) {
    page << "<th>" << results::kPileLocalForceNames[k] << " [" << HtmlEscape(unit(k)) << "]</th>";
  }
  // The extra column appears only for a harmonic load with an operating speed, and only when at
  // least one pile has a component-0 value there; piles without values show empty fields.
  const bool operating = p.loadType == LoadType::kHarmonic && d.operatingHz &&
                         std::any_of(p.local.begin(), p.local.end(),
                                     [](const auto& row) { return row[0].atOperatingSpeed.has_value(); });
  if (operating) page << "<th>at the operating speed: N, QX, QY</th>";
  page << "</tr>\n";
  for (std::size_t i = 0; i < p.file.piles.size(); ++i) {
    const results::PileLayout& pile = p.file.piles[i];
    page << "<tr><td>" << pile.number << (pile.Battered() ? " (battered)" : "") << "</td><td class=\"num\">"
         << Fmt(pile.x) << "</td><td class=\"num\">" << Fmt(pile.y) << "</td>";
    for (std::size_t k = 0; k < 6; ++k) {
      const bool governing = p.governingLocal[k].pile == static_cast<int>(i) && p.governingLocal[k].value > 0.0;
      page << "<td class=\"num\"" << (governing ? " style=\"font-weight:bold\"" : "") << ">"
           << Fmt(p.local[i][k].value) << "</td>";
    }
    if (operating) {
      const auto& row = p.local[i];
      // Components are printed in the order 2, 0, 1 to match the heading N, QX, QY.
      page << "<td class=\"num\">" << (row[2].atOperatingSpeed ? Fmt(*row[2].atOperatingSpeed) : "") << ", "
           << (row[0].atOperatingSpeed ? Fmt(*row[0].atOperatingSpeed) : "") << ", "
           << (row[1].atOperatingSpeed ? Fmt(*row[1].atOperatingSpeed) : "") << "</td>";
    }
    page << "</tr>\n";
  }
  page << "</table>\n";
  if (p.file.capSideLayers) {
    page << "<p>The side layers of the embedded cap carry the rest of the transmitted force.</p>\n";
  }
  return page.str();
}

}  // namespace trema::host
