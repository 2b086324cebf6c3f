// Input diagnostics: where each item of the work file came from in the deck,
// and every input message of a run with that position.
#ifndef TREMA_MODEL_INPUT_DIAGNOSTICS_H_
#define TREMA_MODEL_INPUT_DIAGNOSTICS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace trema {

// kError: the run will not execute; kWarning: input ignored or misread, the
// analysis runs. kUndecided: a message of the item reader, whose weight only
// the section that asked for the item knows; settled after the input is read.
enum class DiagnosticSeverity { kError, kWarning, kUndecided };

// The deck position of one work-file record (1-based line and column; 0 when
// unknown) and the text the record holds (trailing blanks dropped).
struct ItemPosition {
  int line = 0;
  int column = 0;
  std::string text;
  // The item followed a comma, an equals sign or an asterisk with blanks in
  // between ("1, XZ"): a word is read from its first column, blank included.
  bool blankAfterSeparator = false;
};

struct Diagnostic {
  DiagnosticSeverity severity = DiagnosticSeverity::kWarning;
  int line = 0;
  int column = 0;
  std::string item;     // the item's text as the deck gives it
  std::string message;  // the report's message, trimmed, its lines joined
  std::string hint;     // what to write instead, when known
  // Written after the first error of the run, or while the reader skips the
  // items that follow an unrecognised keyword: a consequence of an earlier one.
  bool followOn = false;
  // Also written to the report (false for a note the report has no line for).
  bool inReport = true;
  // Top-level keyword read during which it was recorded.
  int span = 0;
  // An unrecognised keyword met between sections.
  bool unknownTopKeyword = false;
  // The run was already fatal when it was recorded.
  bool afterFatal = false;
};

// A record of a fixed count of numbers being read: the reader's message when
// an item is not a number says how many were wanted and found.
struct NumberRecordScope {
  std::string name;
  int wanted = 0;
  std::size_t firstItem = 0;  // work record index of the record's first number
  bool open = false;
};

// A count followed by rows of numbers: a keyword expected after the rows that
// meets a number says how many rows the deck holds.
struct RowCountScope {
  std::string name;
  int count = 0;
  int numbersPerRow = 0;
  std::size_t firstItem = 0;
  bool open = false;
};

// Where one record of the scratch file came from: the deck line, the deck
// column of each of its characters, and for a code value the code as written.
struct ScratchOrigin {
  int line = 0;
  std::vector<int> columns;
  bool afterSeparator = false;
  std::string codeText;
};

// A keyword the grammar of a section expects as the next item ("BELO after
// the soil layers"): a number met there says which keyword was wanted.
struct ExpectedKeyword {
  std::string hint;      // what to write, naming the keyword
  std::size_t item = 0;  // work record index of the item read in its place
  bool open = false;
};

struct InputDiagnostics {
  // One entry per scratch record while the deck is preprocessed.
  std::vector<ScratchOrigin> scratchItems;
  // One entry per work-file record, in order.
  std::vector<ItemPosition> workItems;
  std::vector<Diagnostic> entries;
  NumberRecordScope record;
  RowCountScope rows;
  ExpectedKeyword expected;
  // Deck position of the frequency range of a harmonic or random load (its
  // first number), for what is said of the sweep.
  int sweepLine = 0;
  int sweepColumn = 0;
  int span = 0;
  // Between an unrecognised keyword and the next recognised one.
  bool skipping = false;
};

}  // namespace trema

#endif  // TREMA_MODEL_INPUT_DIAGNOSTICS_H_
