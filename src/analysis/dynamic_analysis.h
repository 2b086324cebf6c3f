// The analysis driver: frequency list, both passes, dynamic stiffness output
// and the response of the load type.
#ifndef TREMA_ANALYSIS_DYNAMIC_ANALYSIS_H_
#define TREMA_ANALYSIS_DYNAMIC_ANALYSIS_H_

#include "model/analysis_model.h"

namespace trema {

void DynamicAnalysis(AnalysisModel& model);

}  // namespace trema

#endif  // TREMA_ANALYSIS_DYNAMIC_ANALYSIS_H_
