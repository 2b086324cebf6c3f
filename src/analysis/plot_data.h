// Records of the plot data file, the curves the host application draws.
//
// The file holds no headings: first the number of frequencies, then (when the
// stiffness constants are printed) one pair of constants records per
// frequency, then the response curves of the load type. Frequencies are in
// rad/s throughout.
#ifndef TREMA_ANALYSIS_PLOT_DATA_H_
#define TREMA_ANALYSIS_PLOT_DATA_H_

#include <string_view>

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// One count in free integer form: the value right-justified in twelve columns,
// which a free-format integer read takes as it stands.
inline constexpr std::string_view kPlotCountLayout = "I12";
// Circular frequency and eight stiffness or eight damping constants.
inline constexpr std::string_view kPlotConstantsLayout = "9(,1X,E15.8,),)";
// Frequency (rad/s) or time (s) and the six motions.
inline constexpr std::string_view kPlotMotionRowLayout = "1X,F10.4,2X,6(,1X,1P,E14.7,),)";
// Frequency (rad/s) and three response spectra.
inline constexpr std::string_view kPlotSpectrumRowLayout = "12X,F10.4,3(,5X,1P,E14.7,),)";

// Writes `count` (the number of frequencies or of time points) as one record.
void WritePlotCount(RunContext& context, int count);

// Writes one pair of constants records: omega with the stiffness constants,
// then omega with the damping constants.
void WritePlotConstants(RunContext& context, double omega, const double (&stiffness)[8],
                        const double (&damping)[8]);

// Writes one motion row: `abscissa` (rad/s or s) and the six motions.
void WritePlotMotionRow(RunContext& context, double abscissa, const double (&motion)[6]);

// Writes one spectrum row: omega (rad/s) and three spectral values.
void WritePlotSpectrumRow(RunContext& context, double omega, double s1, double s2, double s3);

}  // namespace trema

#endif  // TREMA_ANALYSIS_PLOT_DATA_H_
