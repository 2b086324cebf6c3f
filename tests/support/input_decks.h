// Deck sections shared by the input tests.
#ifndef TREMA_TESTS_SUPPORT_INPUT_DECKS_H_
#define TREMA_TESTS_SUPPORT_INPUT_DECKS_H_

#include <string_view>

namespace trema::testing {

// A single fixed-head pile under a cap of radius 2.0 (the equivalent radius)
// in two layers: everything ahead of SOIL (SI labels).
inline constexpr std::string_view kPileCapTwoLayers = R"(GRAV
9.81
FOUNDATION
PILE
CIRC
2.0
MASS
100, 1, 1, 1, 0, 0, 0
LAYE
2
FIXE
1
1, 0.0, 0.0
CONS
0, 0, 1.0
10.0, 24.0, 0.0, 0.25, 0.02, 0.0, 3.0E7
ELEM
1, 5.0, 0.3, 0.3, 0.28, 0.006, 0.006, 0.012
2, 5.0, 0.3, 0.3, 0.28, 0.006, 0.006, 0.012
)";

}  // namespace trema::testing

#endif  // TREMA_TESTS_SUPPORT_INPUT_DECKS_H_
