/*
 * Reads a foundation's plan from a line-per-item work file: a circular or rectangular deck and the
 * pile positions. It also zeroes the noise in mode-shape components and draws each natural mode as
 * a small SVG in an oblique view. The plan becomes a list of drawn elements: the base and top
 * outlines, the vertical edges, a twist mark on the top, and the piles. Each point moves by the
 * mode's translation plus its rotation about the centre of gravity. The scale makes the largest
 * motion a fifth of the block's size, and the frame is fitted to the rest shape and to both
 * extremes. Each figure carries the rest and the moved outlines, with data-rest and data-move
 * attributes and a disabled animate button. CleanModeShapes is also used by the natural-frequency
 * table.
 */
#include "views/mode_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "views/html_report.h"

namespace trema::host {

namespace {

using results::Vector3d;

constexpr double kPi = 3.141592653589793;

// Strips spaces, carriage returns and tabs at both ends. Newlines need no stripping because Items
// splits on them.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\r' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// One item per line. Inner empty lines give empty items, while a final newline adds none:
// "A\n\nB\n" gives {"A", "", "B"}.
std::vector<std::string> Items(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    items.emplace_back(Trimmed(text.substr(start, end - start)));
    start = end + 1;
  }
  return items;
}

// The item as a finite number, or NaN.
double Number(const std::string& item) {
  if (item.empty()) return std::nan("");
  char* end = nullptr;
  const double v = std::strtod(item.c_str(), &end);
  return end != item.c_str() && *end == '\0' && std::isfinite(v) ? v : std::nan("");
}

// Keywords are matched by their first four characters, so "FOUNDATION" becomes "FOUN". A shorter
// item is returned whole.
std::string Word(const std::string& item) { return item.substr(0, 4); }

std::string Num(double v, const char* format = "%.2f") {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// The oblique view: x to the right and slightly down, y back and up, z up
// (azimuth 30 degrees, elevation 25 degrees).
struct View {
  double cosA = std::cos(kPi / 6.0);
  double sinA = std::sin(kPi / 6.0);
  double cosE = std::cos(25.0 * kPi / 180.0);
  double sinE = std::sin(25.0 * kPi / 180.0);
  // Screen right and screen up of a point (or of a displacement).
  std::array<double, 2> Project(const Vector3d& p) const {
    // Rotates the plan by the azimuth, then tilts the depth up by the elevation. The point (1, 0,
    // 0) gives right 0.866 and up -0.5·sin 25° ≈ -0.211, so x points right and down.
    const double right = p(0) * cosA + p(1) * sinA;
    const double depth = -p(0) * sinA + p(1) * cosA;
    return {right, p(2) * cosE + depth * sinE};
  }
};

// One drawn line or face: its points and whether each moves with the block
// (a pile's tip stays where it is).
struct Element {
  bool closed = false;  // polygon, else polyline
  std::string cls;
  std::vector<Vector3d> points;
  std::vector<bool> moves;
};

// Elements are listed, and drawn, in this order: base, vertical edges, top, twist mark, piles. A
// circle is a 36-point ring, one point every 10 degrees.
std::vector<Element> BlockElements(const FoundationPlan& plan, double height) {
  std::vector<Vector3d> ring;
  if (plan.circular) {
    for (int k = 0; k < 36; ++k) {
      const double a = 2.0 * kPi * k / 36.0;
      ring.emplace_back(plan.radius * std::cos(a), plan.radius * std::sin(a), 0.0);
    }
  } else {
    const double a = plan.sideX / 2.0;
    const double b = plan.sideY / 2.0;
    ring = {Vector3d(-a, -b, 0.0), Vector3d(a, -b, 0.0), Vector3d(a, b, 0.0), Vector3d(-a, b, 0.0)};
  }
  std::vector<Element> elements;
  Element base{true, "base", ring, std::vector<bool>(ring.size(), true)};
  Element top = base;
  top.cls = "top";
  for (Vector3d& p : top.points) p(2) = height;
  elements.push_back(base);
  // The vertical edges: the four corners, or the two outlines of a cylinder
  // as the view sees it.
  std::vector<Vector3d> edges;
  if (plan.circular) {
    const View view;
    // This angle equals the view azimuth. The points at it and opposite it are the farthest right
    // and farthest left on screen, so they form the outline of the cylinder.
    const double a = std::atan2(view.sinA, view.cosA);
    edges = {Vector3d(plan.radius * std::cos(a), plan.radius * std::sin(a), 0.0),
             Vector3d(-plan.radius * std::cos(a), -plan.radius * std::sin(a), 0.0)};
  } else {
    edges = ring;
  }
  for (const Vector3d& p : edges) {
    elements.push_back({false, "edge", {p, Vector3d(p(0), p(1), height)}, {true, true}});
  }
  elements.push_back(top);
  // A line on the top from its centre along x, that shows a twist.
  const double reach = plan.circular ? plan.radius : plan.sideX / 2.0;
  elements.push_back({false, "mark", {Vector3d(0.0, 0.0, height), Vector3d(reach, 0.0, height)}, {true, true}});
  for (const auto& pile : plan.piles) {
    const Vector3d head(pile[0], pile[1], 0.0);
    // A pile runs from its head on the base down to 0.6 of the block height below it. Only the
    // head follows the block.
    elements.push_back({false, "pile", {head, Vector3d(pile[0], pile[1], -0.6 * height)}, {true, false}});
  }
  return elements;
}

// Rigid-body motion of point p: the translation plus the rotation vector crossed with the offset
// from the centre. r = (0, 0, 0.01) at offset (1, 0, 0) gives (0, 0.01, 0).
Vector3d Displacement(const std::array<double, 6>& mode, const Vector3d& p, const Vector3d& centre) {
  const Vector3d t(mode[0], mode[1], mode[2]);
  const Vector3d r(mode[3], mode[4], mode[5]);
  return t + r.cross(p - centre);
}

}  // namespace

// The keywords FOUN, SOIL and LOAD start sections, and only items inside FOUN are read. The first
// CIRC or RECT with positive sizes sets the plan; later ones are ignored.
FoundationPlan ReadFoundationPlan(std::string_view workFile) {
  FoundationPlan plan;
  const std::vector<std::string> items = Items(workFile);
  std::string section;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string word = Word(items[i]);
    if (word == "FOUN" || word == "SOIL" || word == "LOAD") {
      section = word;
      continue;
    }
    if (section != "FOUN") continue;
    if (!plan.known && word == "CIRC" && i + 1 < items.size()) {
      const double r = Number(items[i + 1]);
      if (r > 0.0) {
        plan.known = true;
        plan.circular = true;
        plan.radius = r;
      }
    } else if (!plan.known && word == "RECT" && i + 2 < items.size()) {
      const double a = Number(items[i + 1]);
      const double b = Number(items[i + 2]);
      if (a > 0.0 && b > 0.0) {
        plan.known = true;
        plan.sideX = a;
        plan.sideY = b;
      }
    } else if ((word == "FIXE" || word == "PINN") && i + 1 < items.size() && plan.piles.empty()) {
      // The count, then the number, x and y of each pile.
      const double count = Number(items[i + 1]);
      // A count outside 1–500, or not a number, skips this keyword. The count is rounded to the
      // nearest whole number.
      if (!(count >= 1.0 && count <= 500.0)) continue;
      const auto n = static_cast<std::size_t>(std::lround(count));
      // After the count come triples of pile number, x and y, from item i+2 on. Two piles use
      // items i+2 to i+7. Reading stops at the end of the items or at the first non-numeric
      // triple.
      for (std::size_t p = 0; p < n && i + 4 + 3 * p < items.size(); ++p) {
        const double x = Number(items[i + 3 + 3 * p]);
        const double y = Number(items[i + 4 + 3 * p]);
        if (!std::isfinite(Number(items[i + 2 + 3 * p])) || !std::isfinite(x) || !std::isfinite(y)) break;
        plan.piles.push_back({x, y});
      }
    }
  }
  return plan;
}

// largest[0] holds the largest translation and largest[1] the largest rotation across all modes. A
// component below kNoiseFloor times the largest of its kind becomes 0. NaN also becomes 0, because
// the comparison is false.
std::vector<std::array<double, 6>> CleanModeShapes(const std::vector<results::NaturalFrequency>& modes) {
  std::array<double, 2> largest{};
  for (const results::NaturalFrequency& m : modes) {
    for (std::size_t j = 0; j < 6; ++j) {
      if (std::isfinite(m.mode[j])) largest[j / 3] = std::max(largest[j / 3], std::fabs(m.mode[j]));
    }
  }
  std::vector<std::array<double, 6>> clean;
  for (const results::NaturalFrequency& m : modes) {
    std::array<double, 6> c = m.mode;
    for (std::size_t j = 0; j < 6; ++j) {
      if (!(std::fabs(c[j]) >= results::kNoiseFloor * largest[j / 3])) c[j] = 0.0;
    }
    clean.push_back(c);
  }
  return clean;
}

// Returns an empty string when there are no modes.
std::string ModeShapesHtml(const std::vector<results::NaturalFrequency>& modes, const FoundationPlan& given,
                           const Vector3d& centreOfGravity) {
  if (modes.empty()) return {};
  FoundationPlan plan = given;
  const double cgHeight = centreOfGravity(2);
  if (!plan.known) {
    // Drawn as a disc the size of the block's height when the deck's plan
    // could not be read.
    plan.circular = true;
    // An unread plan is drawn as a disc whose radius is twice the height of the centre of gravity,
    // or 1 when that height is not positive.
    plan.radius = cgHeight > 0.0 ? 2.0 * cgHeight : 1.0;
  }
  const double planSize = plan.circular ? 2.0 * plan.radius : std::max(plan.sideX, plan.sideY);
  // The block is twice as tall as its centre of gravity is high, which puts that centre at
  // mid-height. Without a positive height, it is 0.3 of the plan size.
  const double height = cgHeight > 0.0 ? 2.0 * cgHeight : 0.3 * planSize;
  const double size = std::max(planSize, height);
  const std::vector<Element> elements = BlockElements(plan, height);
  const View view;
  const std::vector<std::array<double, 6>> shapes = CleanModeShapes(modes);
  constexpr double kWidth = 280.0;
  constexpr double kHeight = 210.0;

  std::string out = "<div class=\"mode-shapes\" id=\"mode-shapes\">\n";
  for (std::size_t m = 0; m < modes.size(); ++m) {
    const results::NaturalFrequency& mode = modes[m];
    const std::array<double, 6>& shape = shapes[m];
    // Displacements at full scale: the largest motion of any drawn point a
    // fifth of the block's size.
    double largest = 0.0;
    for (const Element& e : elements) {
      for (const Vector3d& p : e.points) largest = std::max(largest, Displacement(shape, p, centreOfGravity).norm());
    }
    // With size 4 and largest motion 0.5, the scale is 1.6 and the largest drawn motion 0.8. A
    // mode with no motion gets scale 0, so its moved outline equals the rest one.
    const double scale = largest > 0.0 && std::isfinite(largest) ? 0.2 * size / largest : 0.0;
    // The frame: the block at rest and at both extremes of its motion.
    double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double hi[2] = {-lo[0], -lo[1]};
    for (const Element& e : elements) {
      for (std::size_t k = 0; k < e.points.size(); ++k) {
        const Vector3d d = e.moves[k] ? Vector3d(scale * Displacement(shape, e.points[k], centreOfGravity))
                                      : Vector3d::Zero();
        for (const Vector3d& p : {Vector3d(e.points[k]), Vector3d(e.points[k] + d), Vector3d(e.points[k] - d)}) {
          const auto s = view.Project(p);
          for (int c = 0; c < 2; ++c) {
            lo[c] = std::min(lo[c], s[static_cast<std::size_t>(c)]);
            hi[c] = std::max(hi[c], s[static_cast<std::size_t>(c)]);
          }
        }
      }
    }
    const double margin = 14.0;
    // One scale for both axes fits the drawing into 252 by 168 pixels. The 1e-12 floor avoids
    // dividing by a zero extent.
    const double k = std::min((kWidth - 2 * margin) / std::max(hi[0] - lo[0], 1e-12),
                              (kHeight - 2 * margin - 14.0) / std::max(hi[1] - lo[1], 1e-12));
    const double ox = margin + ((kWidth - 2 * margin) - k * (hi[0] - lo[0])) / 2.0 - k * lo[0];
    // The offsets centre the drawing in that area. The 14 pixels taken from the height are left as
    // extra space at the top.
    const double oy = kHeight - margin - ((kHeight - 2 * margin - 14.0) - k * (hi[1] - lo[1])) / 2.0 + k * lo[1];
    // SVG y grows downward, so screen-up is subtracted.
    const auto screen = [&](const std::array<double, 2>& s) {
      return std::array<double, 2>{ox + k * s[0], oy - k * s[1]};
    };
    const auto pair = [](double x, double y) { return Num(x) + "," + Num(y); };

    char caption[256];
    // A mode inside the sweep gets no position suffix; the others are noted as below or above the
    // sweep.
    std::snprintf(caption, sizeof caption, "<b>Mode %zu: %.4g Hz</b> (%.4g rad/s), dominant %s, damping %.1f %%%s",
                  m + 1, mode.hz, mode.omega, results::kDofNames[static_cast<std::size_t>(mode.dominant)],
                  100.0 * mode.dampingRatio,
                  mode.position == results::ModePosition::kInSweep
                      ? ""
                      : mode.position == results::ModePosition::kBelowSweep ? ", below the sweep" : ", above the sweep");
    out += "<figure class=\"mode-shape\" id=\"mode-shape-" + std::to_string(m + 1) + "\" data-hz=\"" +
           Num(mode.hz, "%.6g") + "\">\n<figcaption>" + caption + "</figcaption>\n";
    out += "<svg width=\"" + Num(kWidth, "%.0f") + "\" height=\"" + Num(kHeight, "%.0f") + "\" viewBox=\"0 0 " +
           Num(kWidth, "%.0f") + " " + Num(kHeight, "%.0f") + "\" role=\"img\" aria-label=\"mode " +
           std::to_string(m + 1) + " at rest and displaced\">\n";
    // The axes of the deck's frame, bottom left.
    const Vector3d axisEnds[3] = {Vector3d(1, 0, 0), Vector3d(0, 1, 0), Vector3d(0, 0, 1)};
    const char* axisNames[3] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a) {
      const auto s = view.Project(axisEnds[a]);
      const double x2 = 18.0 + 16.0 * s[0];
      const double y2 = kHeight - 14.0 - 16.0 * s[1];
      out += "<line class=\"axes\" x1=\"18\" y1=\"" + Num(kHeight - 14.0) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
             Num(y2) + "\"/><text x=\"" + Num(x2 + 2.0) + "\" y=\"" + Num(y2 + 3.0) + "\">" + axisNames[a] +
             "</text>\n";
    }
    // The rest pass comes first, so the moved outlines are drawn above it. In the rest pass every
    // displacement is zero.
    for (bool moved : {false, true}) {
      for (const Element& e : elements) {
        std::string rest;
        std::string move;
        std::string now;
        for (std::size_t p = 0; p < e.points.size(); ++p) {
          const auto r = screen(view.Project(e.points[p]));
          const Vector3d d3 = e.moves[p] && moved ? Vector3d(scale * Displacement(shape, e.points[p], centreOfGravity))
                                                  : Vector3d::Zero();
          const auto d = view.Project(d3);
          const double dx = k * d[0];
          // Pixel offsets, with y negated for SVG. data-move holds these offsets, and the moved
          // points equal the rest points plus them.
          const double dy = -k * d[1];
          const char* gap = p ? " " : "";
          rest += gap + pair(r[0], r[1]);
          move += gap + pair(dx, dy);
          now += gap + pair(r[0] + dx, r[1] + dy);
        }
        out += std::string("<") + (e.closed ? "polygon" : "polyline") + " class=\"" + e.cls + " " +
               (moved ? "moved" : "rest") + "\" points=\"" + (moved ? now : rest) +
               "\"";
        if (moved) out += " data-rest=\"" + rest + "\" data-move=\"" + move + "\"";
        out += "/>\n";
      }
    }
    // Lists the cleaned components, each with its degree-of-freedom name and three significant
    // digits.
    out += "</svg>\n<div class=\"components\">";
    for (std::size_t j = 0; j < 6; ++j) {
      out += std::string(j ? ", " : "") + results::kDofNames[j] + " " + Num(shape[j], "%.3g");
    }
    out += "</div>\n<button type=\"button\" class=\"animate\" disabled>animate</button>\n</figure>\n";
  }
  out += "</div>\n";
  return out;
}

}  // namespace trema::host
