// Mirror symmetry of a pile layout.
#include "impedance/group_symmetry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>

namespace trema {
namespace {

// The image of every pile in the plane normal to axis `along` (0: x, 1: y),
// or an empty vector when the layout is not mirrored there. `u` is the
// coordinate along the normal, `v` the other one.
std::vector<int> MirrorImages(const std::vector<double>& u, const std::vector<double>& v) {
  const std::size_t n = u.size();
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Lines of equal v, each in increasing u.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const auto ia = static_cast<std::size_t>(a);
    const auto ib = static_cast<std::size_t>(b);
    if (v[ia] != v[ib]) return v[ia] < v[ib];
    if (u[ia] != u[ib]) return u[ia] < u[ib];
    return a < b;
  });
  const auto [lo, hi] = std::minmax_element(u.begin(), u.end());
  // Coordinates mirror each other when their sum is that of the extreme
  // ones to within the rounding of decimal coordinates to doubles (a deck's
  // -0.9 and 0.9 are mirrored, 1.8 and 3.6 about 2.7 too): a few units in the
  // last place of the largest coordinate.
  const double target = *lo + *hi;
  const double slack = 4.0 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(*lo), std::fabs(*hi));
  std::vector<int> image(n, -1);
  std::size_t first = 0;
  while (first < n) {
    std::size_t last = first + 1;
    const double line = v[static_cast<std::size_t>(order[first])];
    while (last < n && v[static_cast<std::size_t>(order[last])] == line) ++last;
    // The k-th pile of the line from the left maps onto the k-th from the right.
    for (std::size_t k = first; k < last; ++k) {
      const int a = order[k];
      const int b = order[first + (last - 1 - k)];
      if (!(std::fabs(u[static_cast<std::size_t>(a)] + u[static_cast<std::size_t>(b)] - target) <= slack)) return {};
      if (k + 1 < last && u[static_cast<std::size_t>(order[k + 1])] == u[static_cast<std::size_t>(a)]) {
        return {};  // two piles at one position
      }
      image[static_cast<std::size_t>(a)] = b;
    }
    first = last;
  }
  return image;
}

// Batter of one pile as the group sees it: vertical, or in the XZ or YZ
// plane at an angle; kUnknown for direction angles the deck does not make.
struct Batter {
  enum Kind { kVertical, kXz, kYz, kUnknown } kind = kVertical;
  double angle = 0.0;
};

Batter BatterOf(const FoundationModel& f, int pile) {
  const auto p = static_cast<std::size_t>(pile);
  if (f.batteredOn == kFlagClear || f.pileDirectionAngles[8][p] == 0.0) return {};
  std::array<double, 9> angles{};
  for (std::size_t j = 0; j < 9; ++j) angles[j] = f.pileDirectionAngles[j][p];
  const double e = angles[8];
  if (angles == BatteredPileAngles(true, e)) return {Batter::kXz, e};
  if (angles == BatteredPileAngles(false, e)) return {Batter::kYz, e};
  return {Batter::kUnknown, e};
}

// Whether every pile's image in the plane normal to axis `along` is
// battered as the pile, bit for bit, in the plane the mirror leaves in place
// (YZ under the plane normal to x, XZ under the plane normal to y). A batter
// across the plane would need the mirrored angle, whose direction cosines
// the engine takes from angles rounded to single precision: the image's
// flexibility would differ from the pile's in the eighth digit, and the
// systems would not be symmetric.
bool BatterMirrored(const FoundationModel& f, const std::vector<int>& image, int along) {
  if (f.batteredOn == kFlagClear) return true;
  const Batter::Kind kept = along == 0 ? Batter::kYz : Batter::kXz;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const Batter a = BatterOf(f, static_cast<int>(i));
    const Batter b = BatterOf(f, image[i]);
    if (a.kind != b.kind || a.angle != b.angle) return false;
    if (a.kind != Batter::kVertical && a.kind != kept) return false;
  }
  return true;
}

}  // namespace

GroupSymmetry FindGroupSymmetry(const FoundationModel& foundation, int n) {
  GroupSymmetry symmetry;
  if (n < 2 || n > kMaxPiles) return symmetry;
  const auto count = static_cast<std::size_t>(n);
  std::vector<double> x(foundation.pileX.begin(), foundation.pileX.begin() + n);
  std::vector<double> y(foundation.pileY.begin(), foundation.pileY.begin() + n);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return symmetry;
  }
  for (int along = 0; along < 2; ++along) {
    std::vector<int> image = along == 0 ? MirrorImages(x, y) : MirrorImages(y, x);
    if (image.empty() || !BatterMirrored(foundation, image, along)) continue;
    bool moves = false;
    for (std::size_t i = 0; i < count; ++i) moves = moves || image[i] != static_cast<int>(i);
    if (!moves) continue;  // every pile on the plane: nothing to split
    symmetry.mirrored[static_cast<std::size_t>(along)] = true;
    symmetry.image[static_cast<std::size_t>(along)] = std::move(image);
  }
  if (symmetry.Planes() == 0) return symmetry;

  // The mirrors' combinations present: bit k set applies plane k.
  std::vector<int> elements;
  for (int g = 0; g < 4; ++g) {
    if (((g & 1) == 0 || symmetry.mirrored[0]) && ((g & 2) == 0 || symmetry.mirrored[1])) elements.push_back(g);
  }
  const auto imageOf = [&](int g, int pile) {
    if ((g & 1) != 0) pile = symmetry.image[0][static_cast<std::size_t>(pile)];
    if ((g & 2) != 0) pile = symmetry.image[1][static_cast<std::size_t>(pile)];
    return pile;
  };
  // Orbits in order of their lowest pile.
  std::vector<int> orbitOf(count, -1);
  std::vector<int> lowest;
  for (int i = 0; i < n; ++i) {
    if (orbitOf[static_cast<std::size_t>(i)] >= 0) continue;
    const int orbit = static_cast<int>(lowest.size());
    lowest.push_back(i);
    for (const int g : elements) orbitOf[static_cast<std::size_t>(imageOf(g, i))] = orbit;
  }
  for (const int parities : elements) {
    GroupSymmetry::Class c;
    c.parity = {(parities & 1) != 0 ? -1 : 1, (parities & 2) != 0 ? -1 : 1};
    for (const int first : lowest) {
      const std::size_t begin = c.pile.size();
      bool vanishes = false;
      for (const int g : elements) {
        const int k = imageOf(g, first);
        const signed char sign = static_cast<signed char>(((g & 1) != 0 ? c.parity[0] : 1) *
                                                          ((g & 2) != 0 ? c.parity[1] : 1));
        const auto seen = std::find(c.pile.begin() + static_cast<std::ptrdiff_t>(begin), c.pile.end(), k);
        if (seen == c.pile.end()) {
          c.pile.push_back(k);
          c.sign.push_back(sign);
        } else if (c.sign[static_cast<std::size_t>(seen - c.pile.begin())] != sign) {
          vanishes = true;  // the pile is its own image under a mirror of odd parity
        }
      }
      if (vanishes) {
        c.pile.resize(begin);
        c.sign.resize(begin);
        c.position.push_back(-1);
        continue;
      }
      c.position.push_back(c.Orbits());
      c.start.push_back(static_cast<std::uint32_t>(c.pile.size()));
    }
    symmetry.classes.push_back(std::move(c));
  }
  return symmetry;
}

}  // namespace trema
