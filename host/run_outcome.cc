/*
 * Sorts an engine run into one outcome from the texts of its report and progress files, and gives
 * each outcome a sentence for people to read. ClassifyRun tests markers in a fixed order and stops
 * at the first that matches: the completion line in the progress text, then a fatal input error,
 * the STOP keyword, and the refusal messages. The report line that matched is carried as the
 * detail, and OutcomeText maps each outcome to its sentence.
 */
#include "run_outcome.h"

namespace trema::host {

namespace {

// Strips only spaces and carriage returns, so a line from a CRLF report loses its trailing '\r'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The line of `text` holding `needle`, trimmed, or empty.
std::string LineWith(std::string_view text, std::string_view needle) {
  const std::size_t at = text.find(needle);
  if (at == std::string_view::npos) return {};
  // Searching backwards from the match finds the newline that ends the previous line; with none,
  // the line starts at the start of the text.
  std::size_t begin = text.rfind('\n', at);
  begin = begin == std::string_view::npos ? 0 : begin + 1;
  std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  return std::string(Trim(text.substr(begin, end - begin)));
}

}  // namespace

RunOutcome ClassifyRun(std::string_view report, std::string_view progress) {
  RunOutcome result;
  // Checked first, so a run without the completion line is kIncomplete whatever the report holds.
  if (progress.find("** COMPUTATIONS COMPLETED **") == std::string_view::npos) {
    result.outcome = Outcome::kIncomplete;
    result.detail = "the progress file has no completion line";
    return result;
  }
  // When a report holds several markers, the fatal input error wins over STOP and over refusal.
  if (std::string line = LineWith(report, "*** FATAL ERROR IN INPUT DATA ***"); !line.empty()) {
    result.outcome = Outcome::kFatalInput;
    result.detail = line;
    return result;
  }
  if (std::string line = LineWith(report, "RUN TERMINATED BY 'STOP' KEYWORD"); !line.empty()) {
    result.outcome = Outcome::kStopped;
    result.detail = line;
    return result;
  }
  // The analysis itself refuses data it cannot use, with a message that says
  // the program will not execute.
  for (std::string_view marker : {"PROGRAM WILL NOT EXECUTE", "MAXIMUM FREQUENCY IS SMALLER THAN MINIMUM"}) {
    if (std::string line = LineWith(report, marker); !line.empty()) {
      result.outcome = Outcome::kRefused;
      result.detail = line;
      return result;
    }
  }
  // No marker matched, so the detail stays empty.
  result.outcome = Outcome::kCompleted;
  return result;
}

const char* OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::kCompleted:
      return "analysis completed";
    case Outcome::kFatalInput:
      return "fatal input error: no analysis was made";
    case Outcome::kRefused:
      return "the analysis refused the data";
    case Outcome::kStopped:
      return "stopped before the analysis";
    case Outcome::kIncomplete:
      return "the engine did not complete the run";
  }
  // Reached only for a value outside the enumerators, such as an integer cast to Outcome.
  return "unknown";
}

}  // namespace trema::host
