// The pile head forces on the run's page: a plan view of the group for each
// force, every pile coloured by its share of the governing pile's peak, and
// a table of every pile's peaks.
#ifndef TREMA_HOST_PILE_FORCES_PAGE_H_
#define TREMA_HOST_PILE_FORCES_PAGE_H_

#include <string>

#include "design/design_results.h"

namespace trema::host {

// Empty when the run has no pile forces.
std::string PileForcesHtml(const DesignResults& design);

}  // namespace trema::host

#endif  // TREMA_HOST_PILE_FORCES_PAGE_H_
