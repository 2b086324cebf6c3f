// The report's frame: title page, date-and-time block and page headers.
#ifndef TREMA_REPORT_REPORT_FRAME_H_
#define TREMA_REPORT_REPORT_FRAME_H_

#include <string>
#include <string_view>

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

inline constexpr int kDataEchoHeader = 1;
inline constexpr int kResultsHeader = 2;

void WriteTitlePage(RunContext& context, const AnalysisModel& model);
void WriteDateTimeBlock(RunContext& context, const AnalysisModel& model);
// Writes the DATA ECHO (kind 1) or RESULTS (kind 2) header with the title and
// sets `status` to 1.
void WritePageHeader(RunContext& context, const AnalysisModel& model, int kind, int& status);

namespace detail {

// A file path as the title page shows it. On a system without drive letters
// the drive is empty.
struct PathParts {
  std::string drive;      // "C:" or empty
  std::string directory;  // ends with its separator; empty for a bare name
  std::string name;       // file name without its extension
  std::string extension;  // with its point, at most five characters
};

// Splits `path` (trailing blanks and carriage return ignored) after making it
// absolute against `workingDirectory`. Both '/' and '\\' separate
// directories, so that names written on either kind of system are shown
// whole. An empty path gives empty parts.
PathParts SplitDisplayPath(std::string_view path, std::string_view workingDirectory);

}  // namespace detail

}  // namespace trema

#endif  // TREMA_REPORT_REPORT_FRAME_H_
