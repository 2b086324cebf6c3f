#include "engine_call/run_outcome.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace trema::host {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The line of `text` holding `needle`, trimmed, or empty.
std::string LineWith(std::string_view text, std::string_view needle) {
  // The report of a long sweep runs to megabytes: the C library's substring
  // search, which compares many bytes at a time.
  const void* found = memmem(text.data(), text.size(), needle.data(), needle.size());
  if (found == nullptr) return {};
  const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  std::size_t begin = text.rfind('\n', at);
  begin = begin == std::string_view::npos ? 0 : begin + 1;
  std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  return std::string(Trim(text.substr(begin, end - begin)));
}

// The last non-blank line before the line holding offset `at`, trimmed.
std::string LineAbove(std::string_view text, std::size_t at) {
  std::size_t begin = text.rfind('\n', at);
  while (begin != std::string_view::npos && begin > 0) {
    const std::size_t previous = text.rfind('\n', begin - 1);
    const std::size_t start = previous == std::string_view::npos ? 0 : previous + 1;
    const std::string_view line = Trim(text.substr(start, begin - start));
    if (!line.empty()) return std::string(line);
    if (previous == std::string_view::npos) break;
    begin = previous;
  }
  return {};
}

}  // namespace

RunOutcome ClassifyRun(std::string_view report, std::string_view progress) {
  RunOutcome result;
  if (progress.find("** COMPUTATIONS COMPLETED **") == std::string_view::npos) {
    result.outcome = Outcome::kIncomplete;
    result.detail = "the progress file has no completion line";
    return result;
  }
  if (std::string line = LineWith(report, "*** FATAL ERROR IN INPUT DATA ***"); !line.empty()) {
    result.outcome = Outcome::kFatalInput;
    result.detail = line;
    return result;
  }
  // The end of the deck before RUN or STOP is reported as a stop too, after
  // its own end-of-file line: nothing was analysed although nothing said so.
  for (std::string_view marker :
       {"END OF FILE ENCOUNTERED - PROGRAM STOP EXECUTED", "END OF FILE ENCOUNTERED WHILE READING TITLE"}) {
    if (std::string line = LineWith(report, marker); !line.empty()) {
      result.outcome = Outcome::kNoRun;
      result.detail = line;
      return result;
    }
  }
  if (std::string line = LineWith(report, "RUN TERMINATED BY 'STOP' KEYWORD"); !line.empty()) {
    result.outcome = Outcome::kStopped;
    result.detail = line;
    return result;
  }
  if (std::string line = LineWith(report, "INPUT CHECKED - NO ANALYSIS REQUESTED (CHECK RUN)"); !line.empty()) {
    result.outcome = Outcome::kChecked;
    result.detail = line;
    return result;
  }
  // The analysis itself refuses data it cannot use, with a message that says
  // the program will not execute.
  for (std::string_view marker : {"PROGRAM WILL NOT EXECUTE", "MAXIMUM FREQUENCY IS SMALLER THAN MINIMUM"}) {
    if (std::string line = LineWith(report, marker); !line.empty()) {
      result.outcome = Outcome::kRefused;
      result.detail = line;
      // A bare closing line: the reason is the message on the line above.
      if (line.find_first_not_of("* ") == line.find("PROGRAM WILL NOT EXECUTE")) {
        if (std::string reason = LineAbove(report, report.find(marker)); !reason.empty()) {
          result.detail = reason + " " + line;
        }
      }
      return result;
    }
  }
  result.outcome = Outcome::kCompleted;
  return result;
}

std::string CheckCompletedFiles(std::string_view report, const PlotData& plot) {
  if (!plot.problems.empty()) return "the plot data has unreadable records (" + plot.problems.front() + ")";
  if (!plot.hasCount || plot.response.empty()) return "the plot data holds no response";
  // The last non-blank line of the report.
  std::string_view last;
  std::size_t end = report.size();
  while (end > 0 && last.empty()) {
    std::size_t begin = report.rfind('\n', end - 1);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    last = Trim(report.substr(begin, end - begin));
    if (begin == 0) break;
    end = begin - 1;
  }
  if (last.empty()) return "the report is empty";
  // Its first two numbers hold the abscissa of the row: the time, or the
  // frequency in Hz and/or rad/s.
  const double x = plot.response.back().x;
  if (!std::isfinite(x)) {
    // An abscissa too wide for its columns: the report's row is starred too.
    return last.front() == '*' ? std::string() : "the report does not end with the results of the last point";
  }
  const double targets[] = {x, x / 6.283185307179586};
  const std::string line(last);
  const char* at = line.c_str();
  for (int k = 0; k < 2; ++k) {
    char* next = nullptr;
    const double v = std::strtod(at, &next);
    if (next == at) break;
    // The abscissa as printed to two decimals; the frequency in Hz as the
    // report converts it (its own value of pi).
    if (std::fabs(v - targets[0]) <= 0.006 + 1e-5 * std::fabs(targets[0])) return {};
    if (std::fabs(v - targets[1]) <= 0.006 + 2e-3 * std::fabs(targets[1])) return {};
    at = next;
  }
  return "the report does not end with the results of the last point";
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
    case Outcome::kNoRun:
      return "the deck ends without RUN: nothing was analysed";
    case Outcome::kIncomplete:
      return "the engine did not complete the run";
    case Outcome::kChecked:
      return "deck checked: no analysis asked for";
  }
  return "unknown";
}

}  // namespace trema::host
