// Drawings of the natural modes: the foundation block as the deck describes
// it (its plan, a height of twice the centre of gravity's height, the pile
// heads where there are piles) at rest and displaced by each mode, in an
// oblique view, with the points the page's script animates.
#ifndef TREMA_HOST_MODE_SHAPES_H_
#define TREMA_HOST_MODE_SHAPES_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "design/derivations.h"

namespace trema::host {

// The plan of the footing or pile cap, centred at the origin of the deck's
// frame, and the pile positions, from the engine's work file (one item per
// record).
struct FoundationPlan {
  bool known = false;     // a CIRC or RECT geometry with its dimensions was read
  bool circular = false;
  double radius = 0.0;    // circular
  double sideX = 0.0;     // rectangular: full sides along x and y
  double sideY = 0.0;
  std::vector<std::array<double, 2>> piles;  // x, y of each pile head
};
FoundationPlan ReadFoundationPlan(std::string_view workFile);

// The modes' components with those below 1e-9 of the largest of their kind
// (translations, rotations) set to 0: the largest over every mode of the
// run, so that a rotation of 1e-16 in a mode of pure translation is 0 too.
std::vector<std::array<double, 6>> CleanModeShapes(const std::vector<results::NaturalFrequency>& modes);

// One figure of class "mode-shape" per mode: caption (frequency, dominant
// motion, damping), the drawing at rest and displaced, the cleaned
// components and an animate button. Empty when there are no modes or the
// plan is not known.
std::string ModeShapesHtml(const std::vector<results::NaturalFrequency>& modes, const FoundationPlan& plan,
                           const results::Vector3d& centreOfGravity);

}  // namespace trema::host

#endif  // TREMA_HOST_MODE_SHAPES_H_
