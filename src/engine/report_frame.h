// The report's frame: title page, date-and-time block and page headers.
#ifndef TREMA_ENGINE_REPORT_FRAME_H_
#define TREMA_ENGINE_REPORT_FRAME_H_

#include "model/analysis_model.h"

namespace trema {

inline constexpr int kDataEchoHeader = 1;
inline constexpr int kResultsHeader = 2;

void WriteTitlePage(AnalysisModel& model);
void WriteDateTimeBlock(AnalysisModel& model);
// Writes the DATA ECHO (kind 1) or RESULTS (kind 2) header with the title and
// sets `status` to 1.
void WritePageHeader(AnalysisModel& model, int kind, int& status);

}  // namespace trema

#endif  // TREMA_ENGINE_REPORT_FRAME_H_
