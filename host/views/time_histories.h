// Time histories of a transient run from spectra on the engine's transform
// grid: the engine brings its response spectrum back to the time domain as
// u(m dt) = Re sum_k Y_k exp(+2 pi i (k - 1)(m - 1) / n) over the n points of
// the record, the entries above n/2 + 1 the conjugates of those below, the
// imaginary parts of the first and the middle entry dropped. The same
// synthesis of any other spectrum on that grid (the transmitted force K(w) u)
// gives its history at the record's time points.
#ifndef TREMA_HOST_TIME_HISTORIES_H_
#define TREMA_HOST_TIME_HISTORIES_H_

#include <cstddef>
#include <vector>

#include "engine_call/engine_results.h"

namespace trema::host {

// The history at the `points` time rows of the record from the spectrum's
// first points/2 + 1 entries (fewer entries: the missing ones count as 0).
std::vector<results::Vector6d> SynthesiseHistory(const std::vector<results::Vector6cd>& spectrum, std::size_t points);

// The end of the part of a record that shows an impact and the motion it
// starts: 1.5 times the last time `size` (per time row, e.g. the largest
// translation) is above 5 % of its largest value, at least a tenth of the
// record; NaN when that is the whole record (or there is nothing to show).
double ImpactViewEnd(const std::vector<double>& time, const std::vector<double>& size);

}  // namespace trema::host

#endif  // TREMA_HOST_TIME_HISTORIES_H_
