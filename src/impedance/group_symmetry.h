// Mirror symmetry of a pile layout, and the symmetry classes in which the
// flexibility systems of the group fall apart.
//
// A mirror maps every pile onto a pile (itself when it lies on the plane).
// When the layout and its batter map onto themselves, every flexibility
// matrix F of the group commutes with the mirror's permutation of the piles,
// so the spaces of vectors symmetric and antisymmetric about the plane are
// invariant under F and under its inverse: F is block diagonal in a basis
// adapted to them. With two mirror planes there are four such classes
// (symmetric or antisymmetric about each plane).
//
// The basis vector of a class for one orbit of piles (a pile and its images)
// is u = sum over the orbit's members k of sign(k) e_k, the sign being the
// class's parity of the mirrors that lead from the orbit's first pile to k.
// An orbit whose pile is its own image under a mirror of odd parity has no
// vector in that class. The class's matrix is M = U^T F U, and for any
// weight vectors v, w: v^T F^-1 w is the sum over the classes of
// (U^T v)^T M^-1 (U^T w), and F^-1 w = sum over the classes of U M^-1 U^T w.
#ifndef TREMA_IMPEDANCE_GROUP_SYMMETRY_H_
#define TREMA_IMPEDANCE_GROUP_SYMMETRY_H_

#include <array>
#include <cstdint>
#include <vector>

#include "model/analysis_model.h"

namespace trema {

struct GroupSymmetry {
  // The piles of one class, orbit by orbit.
  struct Class {
    // Parity about the plane normal to x, and about the plane normal to y:
    // +1 symmetric, -1 antisymmetric (+1 for a plane the layout lacks).
    std::array<int, 2> parity{1, 1};
    // Orbit a holds the members start[a] .. start[a + 1] - 1; its first
    // member is the orbit's lowest pile, of sign +1.
    std::vector<std::uint32_t> start{0};
    std::vector<int> pile;
    std::vector<signed char> sign;
    // For each orbit of the all-symmetric class (the first class, which
    // holds every orbit, its members in the same order as here): its index
    // in this class, or -1 when it has no vector in this class.
    std::vector<int> position;

    int Orbits() const { return static_cast<int>(start.size()) - 1; }
    int Members(int a) const {
      return static_cast<int>(start[static_cast<std::size_t>(a) + 1] - start[static_cast<std::size_t>(a)]);
    }
  };

  // Whether the layout is mirrored in the plane normal to x (x -> c - x) and
  // in the plane normal to y; a plane on which every pile lies does not count.
  std::array<bool, 2> mirrored{false, false};
  // image[k][i]: the pile at the image of pile i in plane k, when mirrored.
  std::array<std::vector<int>, 2> image;
  // The 2^planes classes, empty without a plane.
  std::vector<Class> classes;

  int Planes() const { return (mirrored[0] ? 1 : 0) + (mirrored[1] ? 1 : 0); }
};

// The mirror planes of the first n piles of `foundation` about the layout's
// own axes, and their classes. A plane is taken only when it holds exactly:
// every pile's image has the same other coordinate, and a coordinate whose
// sum with the pile's equals that of the smallest and the largest one (to
// within the rounding of decimal coordinates: four units in the last place
// of the largest); no two piles share a position; all coordinates are
// finite; and with battered piles each image has the pile's direction
// angles bit for bit, as the deck's section makes them, with the batter in
// the plane the mirror leaves in place (YZ under the plane normal to x, XZ
// under the plane normal to y), so that mirrored piles have the same
// flexibility to the last bit.
GroupSymmetry FindGroupSymmetry(const FoundationModel& foundation, int n);

}  // namespace trema

#endif  // TREMA_IMPEDANCE_GROUP_SYMMETRY_H_
