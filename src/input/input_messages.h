// The one path of every input message: written to the report in the system's
// own words and recorded, with the deck position of the item it concerns, as
// a diagnostic (context.diagnostics).
#ifndef TREMA_INPUT_INPUT_MESSAGES_H_
#define TREMA_INPUT_INPUT_MESSAGES_H_

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// Writes `values` by `layout` to the report and records the message at the
// item the reader took last (the work record before the work channel's
// position). `hint` says what to write instead, where it is known.
// `messageValues` limits the values the diagnostic's message is formatted
// from (a record echoed over several report lines whose last ones are blank).
void ReportInputMessage(RunContext& context, const AnalysisModel& model, DiagnosticSeverity severity, std::string_view layout,
                        std::span<const FieldValue> values, std::string hint = {},
                        std::size_t messageValues = static_cast<std::size_t>(-1));
void ReportInputMessage(RunContext& context, const AnalysisModel& model, DiagnosticSeverity severity, std::string_view layout,
                        std::initializer_list<FieldValue> values = {}, std::string hint = {});

// As ReportInputMessage, at work record `itemIndex` (a value read a few items
// before the last).
void ReportItemMessage(RunContext& context, const AnalysisModel& model, DiagnosticSeverity severity, std::size_t itemIndex,
                       std::string_view layout, std::span<const FieldValue> values, std::string hint);

// Writes one more part of the message recorded last (" PROGRAM WILL NOT
// EXECUTE" after the reason) to the report and to that diagnostic.
void ContinueInputMessage(RunContext& context, const AnalysisModel& model, std::string_view layout, std::span<const FieldValue> values = {});

// As ReportInputMessage, at a given deck position (the preprocessing, before
// the work file exists).
void ReportDeckMessage(RunContext& context, const AnalysisModel& model, DiagnosticSeverity severity, int line, int column,
                       std::string_view layout, std::span<const FieldValue> values, std::string hint = {});

// Records a note the report has no line for (text after a keyword on its
// line), at the item the reader took last.
void NoteInputWarning(RunContext& context, const AnalysisModel& model, std::string message, std::string hint);

// Records a warning the report has no line for at a deck position (text
// beyond the columns the deck reads, a value worth a second look).
void NoteDeckWarning(RunContext& context, const AnalysisModel& model, int line, int column, std::string item,
                     std::string message, std::string hint);

// As NoteDeckWarning, at work record `itemIndex` (the position of a value
// read); nothing is placed when the index is past the items.
void NoteItemWarning(RunContext& context, const AnalysisModel& model, std::size_t itemIndex, std::string message,
                     std::string hint);

// Notes that the next item should be a keyword named in `hint` (what the
// section's grammar wants there): a number read in its place gets that hint.
void ExpectKeyword(RunContext& context, const AnalysisModel& model, std::string hint);

// For a number item written right after a whole number and a comma
// ("0,33": item `index` is the 33), the hint that it is a decimal comma;
// else empty.
std::string DecimalCommaBefore(RunContext& context, std::size_t index);

// For an item holding a tab (read as part of the item, never as a
// separator): the hint to separate with blanks or commas; else empty.
std::string TabHint(std::string_view itemText);

// For a keyword written after blanks on its line ("  LOAD", read as "  LO"):
// the hint to start it in the first column; else empty.
std::string IndentedKeywordHint(std::string_view word, std::string_view itemText);

// Index of the work record the reader took last, or false before the first.
bool LastItemIndex(RunContext& context, const AnalysisModel& model, std::size_t& index);

// For a word item written after a comma and a blank ("1, XZ"), which is read
// with its blank: the hint to remove the blank; else empty.
std::string BlankAfterSeparatorHint(RunContext& context, std::size_t index);

// The keyword of the table nearest to `word` (same letters in another case,
// or one or two letters changed), or empty when none is near.
std::string NearestKeyword(std::string_view word);

// While alive, a record of `wanted` numbers named `name` is being read (its
// first number is the next item): a reader message inside says how many
// numbers were wanted and found.
class ExpectNumbers {
 public:
  ExpectNumbers(RunContext& context, const AnalysisModel& model, std::string name, int wanted);
  ~ExpectNumbers();
  ExpectNumbers(const ExpectNumbers&) = delete;
  ExpectNumbers& operator=(const ExpectNumbers&) = delete;

 private:
  RunContext& context_;
  NumberRecordScope saved_;
};

// Notes that `count` rows of `numbersPerRow` numbers start at
// the next item: a keyword expected after them that meets a number gets a
// hint "<name> is <count>, the deck gives <rows> rows".
void ExpectRows(RunContext& context, const AnalysisModel& model, std::string name, int count, int numbersPerRow);

// Starts the span of one top-level keyword; EndSkipping ends the skipping
// that follows an unrecognised keyword (a recognised one was read).
void BeginKeywordSpan(RunContext& context);
void EndSkipping(RunContext& context);
// The messages of the check that the input is complete, after the deck.
inline constexpr int kCompletenessSpan = -1;
void BeginCompletenessCheck(RunContext& context);

// After the input: gives each reader message the weight of its section
// (an error when the section went on to refuse the run, else a warning) and
// marks the follow-on messages.
void SettleDiagnostics(RunContext& context);

// The diagnostics as JSON Lines, one object per diagnostic.
std::string DiagnosticsJsonLines(const InputDiagnostics& diagnostics);
// `text` as a JSON string literal (quotes included): control bytes, quotes,
// backslashes and bytes that are not valid UTF-8 escaped.
std::string JsonString(std::string_view text);

}  // namespace trema

#endif  // TREMA_INPUT_INPUT_MESSAGES_H_
