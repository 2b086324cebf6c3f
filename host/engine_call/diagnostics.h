// The engine's input diagnostics (one JSON object per line, in the order the
// report wrote the messages) and how the host shows them: as compilers do,
// the deck position, the deck line with a caret under the column, and what
// to write instead.
#ifndef TREMA_HOST_DIAGNOSTICS_H_
#define TREMA_HOST_DIAGNOSTICS_H_

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace trema::host {

struct Diagnostic {
  bool error = false;   // the run will not execute; else a warning: input ignored or misread
  int line = 0;         // deck line from 1 (0: no position)
  int column = 0;       // deck column from 1 (0: unknown)
  std::string item;     // the item as the deck gives it
  std::string message;  // the report's message, its lines joined
  std::string hint;     // what to write instead (may be empty)
  bool followOn = false;  // a consequence of an earlier message
};

// The diagnostics of a diagnostics file; a line that is not a diagnostic
// object (a file cut short) is skipped.
std::vector<Diagnostic> ParseDiagnostics(std::string_view jsonLines);

// The report's message as a one-line headline: the asterisk frames and the
// blanks that pad the report's fields removed ("*** INPUT ERROR ***  ...
// - "LAYE      "," gives `INPUT ERROR - ALPHANUMERIC ... - "LAYE"`).
std::string Headline(std::string_view message);

// What a run's diagnostics amount to: the messages shown on the terminal
// (the first error and every warning, in the order the report wrote them,
// so that a warning that caused the error comes before it) and the count of
// the follow-on messages, summarised.
struct DiagnosticsDigest {
  std::vector<const Diagnostic*> shown;
  int followOn = 0;
  int errors = 0;
  int warnings = 0;
};
DiagnosticsDigest Digest(const std::vector<Diagnostic>& diagnostics);

// The terminal text of the diagnostics of the deck `deckName` (as the user
// named it) whose text is `deckText`:
//   deck.dat:16:1: error: ALPHANUMERIC ENCOUNTERED - "LAYE"
//      16 | LAYE
//         | ^
//     help: MASS needs 7 numbers, found 6
// and "... and N follow-on messages in REPORT" when there are some (an
// empty REPORT: a check's report, which is not kept).
std::string DiagnosticsText(const std::vector<Diagnostic>& diagnostics, std::string_view deckName,
                            std::string_view deckText, std::string_view reportName);

// "deck.dat:34:4" (the position of a diagnostic in the deck `deckName`).
std::string Position(const Diagnostic& diagnostic, std::string_view deckName);

// The diagnostics as a JSON list of objects: severity, line, column,
// message, hint (and item, followOn).
nlohmann::ordered_json DiagnosticsJson(const std::vector<Diagnostic>& diagnostics);

}  // namespace trema::host

#endif  // TREMA_HOST_DIAGNOSTICS_H_
