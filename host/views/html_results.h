// The design results on the run's page: a natural-frequency table, the
// checks with what they were checked against, the model limits the run
// meets, and the charts of point responses, phases and transmitted forces.
#ifndef TREMA_HOST_HTML_RESULTS_H_
#define TREMA_HOST_HTML_RESULTS_H_

#include <string>
#include <vector>

#include "design/design_results.h"

namespace trema::host {

// The tables (natural frequencies, checks, model limits).
std::string DesignTablesHtml(const DesignResults& design);

// The charts: per point its amplitudes and phases (harmonic), histories
// (transient) or densities (random); the transmitted forces and moments and
// the force transmissibility. The operating band is shaded when given.
std::string DesignChartsHtml(const DesignResults& design);

// The ids of the charts DesignChartsHtml draws (for tests).
std::vector<std::string> DesignChartIds(const DesignResults& design);

}  // namespace trema::host

#endif  // TREMA_HOST_HTML_RESULTS_H_
