/*
 * Writes the records of the plot data file to the plot channel, one writer call per record, each
 * with the layout named for it in the header.
 */
#include "analysis/plot_data.h"

namespace trema {

void WritePlotCount(RunContext& context, int count) { context.io.Write(kPlotChannel, kPlotCountLayout, {count}); }

void WritePlotConstants(RunContext& context, double omega, const double (&stiffness)[8],
                        const double (&damping)[8]) {
  // The constants go out as two records that share omega, stiffness first and damping second, so a
  // reader must take them in pairs.
  context.io.Write(kPlotChannel, kPlotConstantsLayout,
                 {omega, stiffness[0], stiffness[1], stiffness[2], stiffness[3], stiffness[4], stiffness[5],
                  stiffness[6], stiffness[7]});
  context.io.Write(kPlotChannel, kPlotConstantsLayout,
                 {omega, damping[0], damping[1], damping[2], damping[3], damping[4], damping[5], damping[6],
                  damping[7]});
}

void WritePlotMotionRow(RunContext& context, double abscissa, const double (&motion)[6]) {
  context.io.Write(kPlotChannel, kPlotMotionRowLayout,
                 {abscissa, motion[0], motion[1], motion[2], motion[3], motion[4], motion[5]});
}

void WritePlotSpectrumRow(RunContext& context, double omega, double s1, double s2, double s3) {
  context.io.Write(kPlotChannel, kPlotSpectrumRowLayout, {omega, s1, s2, s3});
}

}  // namespace trema
