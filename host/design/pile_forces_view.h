// The pile head forces of a run as the host shows them: the results.json
// and --json members, the terminal lines of the governing piles and the CSV
// file of every pile at every frequency or time row.
#ifndef TREMA_HOST_PILE_FORCES_VIEW_H_
#define TREMA_HOST_PILE_FORCES_VIEW_H_

#include <nlohmann/json.hpp>

#include <string>

#include "design/pile_forces.h"

namespace trema::host {

// results.json's "pileForces": null without a pile group's forces; else the
// peaks of every pile (its own axes and global axes), the value at the
// operating speed and the governing pile of every force.
nlohmann::ordered_json PileForcesJson(const results::PileForceResponse& p, const std::string& force,
                                      const std::string& length);

// The --json summary's "pileForces": the governing piles only (null without).
nlohmann::ordered_json PileForcesSummaryJson(const results::PileForceResponse& p, const std::string& force,
                                             const std::string& length);

// The terminal lines: the governing pile of every force (empty without).
std::string PileForcesText(const results::PileForceResponse& p, const std::string& force, const std::string& length);

// pile_forces.csv: one row per frequency (or time row) and pile, the six
// forces in global axes (complex for a harmonic sweep and the transient
// spectra; histories; random densities) and in the pile's own axes.
std::string PileForcesCsv(const results::PileForceResponse& p, const std::string& force, const std::string& length);

}  // namespace trema::host

#endif  // TREMA_HOST_PILE_FORCES_VIEW_H_
