// CSV files of a run for spreadsheets and finite-element programs: the
// impedance per frequency and the response curves, each with a header row
// that names the quantity and its unit.
#ifndef TREMA_HOST_CSV_EXPORT_H_
#define TREMA_HOST_CSV_EXPORT_H_

#include <filesystem>
#include <string>

#include "engine_call/plot_data.h"
#include "design/run_summary.h"

namespace trema::host {

std::string ImpedanceCsv(const PlotData& plot, const UnitNames& units);
std::string ResponseCsv(const PlotData& plot, const UnitNames& units);

// Writes impedance.csv (when the run printed its constants) and response.csv
// into `dir`; returns an empty string or what went wrong.
std::string WriteCsvFiles(const std::filesystem::path& dir, const PlotData& plot, const UnitNames& units);

}  // namespace trema::host

#endif  // TREMA_HOST_CSV_EXPORT_H_
