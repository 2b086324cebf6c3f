// Mass section (MASS): the rigid-body mass of the foundation and the listing
// of its mass components.
#ifndef TREMA_INPUT_MASS_SECTION_H_
#define TREMA_INPUT_MASS_SECTION_H_

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Reads the total mass, the three mass moments and the three products of
// inertia. When the input is echoed, also lists the components of the mass
// component file (channel 9): the count n on the first line, then seven
// numbers per component (mass, local x, y, z, lengths along x, y, z). The
// components are shown only. The file is listed from its start each time; a
// missing or unreadable file, one that ends early or one holding a non-number
// is reported by a line after what could be listed and is not an input error.
void ReadMassSection(RunContext& context, AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_INPUT_MASS_SECTION_H_
