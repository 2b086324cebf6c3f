/*
 * Records the diagnostics of the input reading. Each Report function writes its Fortran-style
 * layout to the report channel and also stores a Diagnostic with the layout's records joined into
 * one line. It places the diagnostic at an item of the work record list and gives it a hint,
 * either supplied or derived. The scopes set by ExpectNumbers, ExpectRows and ExpectKeyword live
 * in context.diagnostics, and DerivedHint reads them to explain what was met. SettleDiagnostics
 * later turns undecided entries into errors or warnings and marks follow-on entries.
 * DiagnosticsJsonLines then writes one JSON object per entry.
 */
#include "input/input_messages.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "input/item_reader.h"

namespace trema {

namespace {

// Only blanks are stripped, not tabs. An all-blank string gives an empty one.
std::string Trimmed(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  std::size_t last = text.size();
  while (last > first && text[last - 1] == ' ') --last;
  return std::string(text.substr(first, last - first));
}

// The records of a message, each trimmed, the empty ones dropped, joined by
// one blank.
std::string JoinedMessage(const std::vector<std::string>& records) {
  // For example, the records "  ERROR ", "" and " PROGRAM WILL NOT EXECUTE" give "ERROR PROGRAM
  // WILL NOT EXECUTE".
  std::string message;
  for (const std::string& record : records) {
    const std::string line = Trimmed(record);
    if (line.empty()) continue;
    if (!message.empty()) message.push_back(' ');
    message += line;
  }
  return message;
}

// Only the first character is looked at, so "-X" or ".E" counts as numeric, and so does any text
// starting with a digit.
bool LooksNumeric(std::string_view text) {
  if (text.empty()) return false;
  const char c = text.front();
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// How many items from `first` on are numbers, up to the next word.
int NumbersFrom(const InputDiagnostics& d, std::size_t first) {
  // Stops at the first item that does not look numeric. A start at or past the end gives 0.
  int count = 0;
  for (std::size_t i = first; i < d.workItems.size() && LooksNumeric(d.workItems[i].text); ++i) ++count;
  return count;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The last decimal comma among the numbers that lead up to item `index`: two
// whole numbers on one line with only a comma between them ("0,33"), which
// reads as two numbers. Empty when there is none.
// Items k and k + 1 as a decimal comma: two whole numbers on one line with
// only a comma between them ("0,33"); empty when they are not.
std::string CommaPairHint(const InputDiagnostics& d, std::size_t k) {
  // The check needs a right-hand item after k.
  if (k + 1 >= d.workItems.size()) return {};
  const ItemPosition& left = d.workItems[k];
  const ItemPosition& right = d.workItems[k + 1];
  // Both items must be on one line, and the left item needs a known column above 0.
  if (left.text.empty() || left.line != right.line || left.column <= 0) return {};
  // The substr index is the bool itself: 1 skips a leading sign, so "-0" is tested as "0". The
  // sign stays in the hint text, giving "-0.5" for "-0,5".
  const std::string_view whole = std::string_view(left.text).substr(left.text[0] == '-' || left.text[0] == '+');
  // Only one to three whole digits on the left and an unsigned all-digit right are taken, so
  // "1000,5" is not a candidate.
  if (whole.empty() || whole.size() > 3 || !AllDigits(whole) || !AllDigits(right.text)) return {};
  // The right item must start exactly one column after the left one ends. For "0,33" at column 10,
  // the "0" ends at 10, the comma is at 11 and the "33" starts at 12.
  if (right.column != left.column + static_cast<int>(left.text.size()) + 1) return {};
  return "\"" + left.text + "," + right.text + "\" at line " + std::to_string(left.line) + " column " +
         std::to_string(left.column) + " reads as two numbers, " + left.text + " and " + right.text +
         ": a decimal fraction is written with a point (" + left.text + "." + right.text + ")";
}

// The last decimal comma among the numbers that lead up to item `index`
// (which reads as one number too many); empty when there is none.
std::string DecimalCommaHint(const InputDiagnostics& d, std::size_t index) {
  // Walks back from index - 1 over at most 40 items and stops at the first word. It returns the
  // pair nearest to index, whose right item may be index itself.
  constexpr std::size_t kLookBack = 40;
  std::size_t k = index;
  while (k > 0 && index - k < kLookBack) {
    --k;
    if (!LooksNumeric(d.workItems[k].text)) break;
    if (std::string hint = CommaPairHint(d, k); !hint.empty()) return hint;
  }
  return {};
}

}  // namespace

// Tests only the pair that ends at index. Index 0 or one past the list gives no hint.
std::string DecimalCommaBefore(RunContext& context, std::size_t index) {
  const InputDiagnostics& d = context.diagnostics;
  if (index == 0 || index >= d.workItems.size()) return {};
  return CommaPairHint(d, index - 1);
}

std::string TabHint(std::string_view itemText) {
  if (itemText.find('\t') == std::string_view::npos) return {};
  return "a tab is not a separator: write blanks or a comma between the numbers";
}

// Applies only when the cell read starts with a blank and the item's first four characters, with
// no blank among them, form a known keyword. The suggested text runs to the first blank or comma,
// or to the end.
std::string IndentedKeywordHint(std::string_view word, std::string_view itemText) {
  if (word.empty() || word.front() != ' ' || itemText.empty()) return {};
  const std::string_view first = itemText.substr(0, std::min<std::size_t>(4, itemText.size()));
  if (KeywordIndex(Cell::FromText(first)) == kKwUnknown || first.find(' ') != std::string_view::npos) return {};
  std::size_t end = itemText.find_first_of(" ,");
  return "a keyword is read from the first column of its line: write \"" + std::string(itemText.substr(0, end)) +
         "\" without the blanks before it";
}

std::string BlankAfterSeparatorHint(RunContext& context, std::size_t index) {
  const InputDiagnostics& d = context.diagnostics;
  if (index >= d.workItems.size()) return {};
  const ItemPosition& item = d.workItems[index];
  // Numbers are left alone. Only a word flagged as read after a blank that followed a comma gets
  // this hint.
  if (!item.blankAfterSeparator || LooksNumeric(item.text)) return {};
  return "remove the blank after the comma: a word is read from the first column after it (\"," +
         Trimmed(item.text) + "\")";
}

namespace {

// The hint a message gets from what is known of the item it concerns.
std::string DerivedHint(RunContext& context, DiagnosticSeverity severity, bool haveItem, std::size_t index,
                        bool aboutKeyword) {
  // The checks run in a fixed order, and the first that applies wins: a word inside announced
  // rows, then a short number record (undecided severity only), then a tab. The keyword-related
  // hints come last and only when the message names a KEYWORD.
  const InputDiagnostics& d = context.diagnostics;
  const ItemPosition* item = haveItem && index < d.workItems.size() ? &d.workItems[index] : nullptr;
  const bool numeric = item != nullptr && LooksNumeric(item->text);
  const auto rowsHint = [&d] {
    const int numbers = NumbersFrom(d, d.rows.firstItem);
    // Rounds up: 7 numbers at 3 per row are reported as 3 rows.
    const int rows = (numbers + d.rows.numbersPerRow - 1) / d.rows.numbersPerRow;
    return d.rows.name + " is " + std::to_string(d.rows.count) + ", the deck gives " + std::to_string(rows) +
           " rows";
  };
  const bool rowsOpen = haveItem && d.rows.open && index >= d.rows.firstItem && d.rows.numbersPerRow > 0;
  const auto perRow = static_cast<std::size_t>(std::max(d.rows.numbersPerRow, 1));
  // For example, rows starting at item 10 with a count of 4 and 3 numbers per row end at item 22.
  const std::size_t rowsEnd =
      rowsOpen ? d.rows.firstItem + static_cast<std::size_t>(std::max(d.rows.count, 0)) * perRow : 0;
  // A word met inside the rows a count announced: fewer rows than the count.
  if (rowsOpen && !numeric && index < rowsEnd && (index - d.rows.firstItem) % perRow == 0) {
    return rowsHint();
  }
  if (severity == DiagnosticSeverity::kUndecided && d.record.open && !numeric &&
      (!haveItem || index >= d.record.firstItem)) {
    const std::size_t end = haveItem ? index : d.workItems.size();
    // Counts the items from the record's first item up to the item met. First item 20 and index 21
    // give "found 1".
    const int found = static_cast<int>(end - std::min(end, d.record.firstItem));
    return d.record.name + " needs " + std::to_string(d.record.wanted) + " numbers, found " + std::to_string(found);
  }
  if (item != nullptr) {
    if (std::string tab = TabHint(item->text); !tab.empty()) return tab;
  }
  if (!aboutKeyword) return {};
  // A decimal comma ("0,33") reads as two numbers: one number too many, met
  // where a keyword is expected.
  const std::string comma = numeric ? DecimalCommaHint(d, index) : std::string();
  // Puts the decimal-comma explanation first when there is one, and the other hint follows after
  // "; else".
  const auto withComma = [&comma](std::string hint) { return comma.empty() ? hint : comma + "; else " + hint; };
  // A number where the section's grammar wants a given keyword.
  if (numeric && d.expected.open && index == d.expected.item) {
    std::string hint = d.expected.hint;
    if (rowsOpen && index == rowsEnd) hint += " (or " + rowsHint() + ")";
    return withComma(std::move(hint));
  }
  // A number right after the rows a count announced: more rows than the count.
  if (rowsOpen && numeric && index == rowsEnd) return withComma(rowsHint());
  if (numeric) {
    return withComma(
        "a number where a keyword was expected: a count before it may be smaller than the rows that "
        "follow, or a record holds more numbers than it takes");
  }
  return {};
}

void Record(RunContext& context, const AnalysisModel& model, Diagnostic diagnostic) {
  InputDiagnostics& d = context.diagnostics;
  // The span and skipping state are taken at the moment of recording. afterFatal tells
  // SettleDiagnostics that the run was already refused before this entry.
  diagnostic.span = d.span;
  diagnostic.afterFatal = model.run.fatalInputError != kFlagClear;
  diagnostic.followOn = d.skipping;
  d.entries.push_back(std::move(diagnostic));
}

// Position and text of work record `index`, into `diagnostic`.
void PlaceAtItem(RunContext& context, Diagnostic& diagnostic, std::size_t index) {
  const ItemPosition& item = context.diagnostics.workItems[index];
  diagnostic.line = item.line;
  diagnostic.column = item.column;
  diagnostic.item = item.text;
}

// Position and text of the last item read, into `diagnostic`.
bool PlaceAtLastItem(RunContext& context, const AnalysisModel& model, Diagnostic& diagnostic, std::size_t& index) {
  if (!LastItemIndex(context, model, index)) return false;
  PlaceAtItem(context, diagnostic, index);
  return true;
}

void AppendHex(std::string& out, unsigned value) {
  static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += "\\u00";
  out.push_back(kDigits[(value >> 4) & 0xFU]);
  out.push_back(kDigits[value & 0xFU]);
}

// Length of the valid UTF-8 sequence at text[i], or 0 when the byte starts none.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// Anything not an error, an undecided entry included, is named "warning".
const char* SeverityName(DiagnosticSeverity severity) {
  return severity == DiagnosticSeverity::kError ? "error" : "warning";
}

}  // namespace

// Works only while reading from the work channel. Its record position counts the items read, so
// the last item is position - 1, and position 0 means nothing has been read yet.
bool LastItemIndex(RunContext& context, const AnalysisModel& model, std::size_t& index) {
  if (model.run.inputChannel != model.run.workChannel) return false;
  const std::size_t position = context.io.RecordPosition(model.run.workChannel);
  if (position == 0 || position > context.diagnostics.workItems.size()) return false;
  index = position - 1;
  return true;
}

void ReportInputMessage(RunContext& context, const AnalysisModel& model, DiagnosticSeverity severity, std::string_view layout,
                        std::span<const FieldValue> values, std::string hint, std::size_t messageValues) {
  context.io.Write(model.run.reportChannel, layout, values);
  Diagnostic diagnostic;
  diagnostic.severity = severity;
  // The report gets all values, but the stored message formats only the first messageValues of
  // them. aboutKeyword below is decided from that message text.
  diagnostic.message = JoinedMessage(context.io.Format(layout, values.first(std::min(messageValues, values.size()))));
  std::size_t index = 0;
  const bool haveItem = PlaceAtLastItem(context, model, diagnostic, index);
  const bool aboutKeyword = diagnostic.message.find("KEYWORD") != std::string::npos;
  diagnostic.hint = hint.empty() ? DerivedHint(context, severity, haveItem, index, aboutKeyword) : std::move(hint);
  // A record short of numbers is shown where it starts; the item is the one
  // met in place of the next number.
  const NumberRecordScope& record = context.diagnostics.record;
  // Moves the position only when the hint is the "needs N numbers" one that DerivedHint built for
  // this open record.
  if (severity == DiagnosticSeverity::kUndecided && record.open && haveItem && index > record.firstItem &&
      record.firstItem < context.diagnostics.workItems.size() &&
      diagnostic.hint.rfind(record.name + " needs ", 0) == 0) {
    const ItemPosition& start = context.diagnostics.workItems[record.firstItem];
    diagnostic.line = start.line;
    diagnostic.column = start.column;
  }
  Record(context, model, std::move(diagnostic));
}

void ReportInputMessage(RunContext& context, const AnalysisModel& model, DiagnosticSeverity severity, std::string_view layout,
                        std::initializer_list<FieldValue> values, std::string hint) {
  ReportInputMessage(context, model, severity, layout, std::span<const FieldValue>(values.begin(), values.size()),
                     std::move(hint));
}

// The position comes from the given item index, and an index out of range leaves the default
// position. The hint is used as given and never derived.
void ReportItemMessage(RunContext& context, const AnalysisModel& model, DiagnosticSeverity severity, std::size_t itemIndex,
                       std::string_view layout, std::span<const FieldValue> values, std::string hint) {
  context.io.Write(model.run.reportChannel, layout, values);
  Diagnostic diagnostic;
  diagnostic.severity = severity;
  diagnostic.message = JoinedMessage(context.io.Format(layout, values));
  if (itemIndex < context.diagnostics.workItems.size()) PlaceAtItem(context, diagnostic, itemIndex);
  diagnostic.hint = std::move(hint);
  Record(context, model, std::move(diagnostic));
}

// Extends whichever entry was recorded last. With no entries, or an empty continuation, only the
// report gets the text.
void ContinueInputMessage(RunContext& context, const AnalysisModel& model, std::string_view layout, std::span<const FieldValue> values) {
  context.io.Write(model.run.reportChannel, layout, values);
  std::vector<Diagnostic>& entries = context.diagnostics.entries;
  const std::string more = JoinedMessage(context.io.Format(layout, values));
  if (entries.empty() || more.empty()) return;
  std::string& message = entries.back().message;
  if (!message.empty()) message.push_back(' ');
  message += more;
}

void ReportDeckMessage(RunContext& context, const AnalysisModel& model, DiagnosticSeverity severity, int line, int column,
                       std::string_view layout, std::span<const FieldValue> values, std::string hint) {
  context.io.Write(model.run.reportChannel, layout, values);
  Diagnostic diagnostic;
  diagnostic.severity = severity;
  diagnostic.line = line;
  diagnostic.column = column;
  diagnostic.message = JoinedMessage(context.io.Format(layout, values));
  diagnostic.hint = std::move(hint);
  Record(context, model, std::move(diagnostic));
}

// inReport is false because nothing is written to the report channel. The position is that of the
// last item read, when there is one.
void NoteInputWarning(RunContext& context, const AnalysisModel& model, std::string message, std::string hint) {
  Diagnostic diagnostic;
  diagnostic.severity = DiagnosticSeverity::kWarning;
  diagnostic.inReport = false;
  diagnostic.message = std::move(message);
  diagnostic.hint = std::move(hint);
  std::size_t index = 0;
  PlaceAtLastItem(context, model, diagnostic, index);
  Record(context, model, std::move(diagnostic));
}

void NoteDeckWarning(RunContext& context, const AnalysisModel& model, int line, int column, std::string item,
                     std::string message, std::string hint) {
  Diagnostic diagnostic;
  diagnostic.severity = DiagnosticSeverity::kWarning;
  diagnostic.inReport = false;
  diagnostic.line = line;
  diagnostic.column = column;
  diagnostic.item = std::move(item);
  diagnostic.message = std::move(message);
  diagnostic.hint = std::move(hint);
  Record(context, model, std::move(diagnostic));
}

// Like NoteInputWarning, but placed at a chosen item. ReadFoundationSection's coincident-pile
// check uses it with the row recorded for a pile.
void NoteItemWarning(RunContext& context, const AnalysisModel& model, std::size_t itemIndex, std::string message,
                     std::string hint) {
  Diagnostic diagnostic;
  diagnostic.severity = DiagnosticSeverity::kWarning;
  diagnostic.inReport = false;
  if (itemIndex < context.diagnostics.workItems.size()) PlaceAtItem(context, diagnostic, itemIndex);
  diagnostic.message = std::move(message);
  diagnostic.hint = std::move(hint);
  Record(context, model, std::move(diagnostic));
}

void ExpectKeyword(RunContext& context, const AnalysisModel& model, std::string hint) {
  ExpectedKeyword& expected = context.diagnostics.expected;
  expected.hint = std::move(hint);
  // RecordPosition counts the items read so far, which equals the index the next item will get.
  expected.item = context.io.RecordPosition(model.run.inputChannel);
  expected.open = true;
}

// Compares the first four characters, upper-cased and padded with blanks, position by position
// with each non-blank keyword. bestChanges starts at 3, so only 0 to 2 differing positions are
// accepted. On a tie the first keyword in index order stays, and no keyword that close gives an
// empty string.
std::string NearestKeyword(std::string_view word) {
  std::array<char, 4> upper{' ', ' ', ' ', ' '};
  for (std::size_t i = 0; i < upper.size() && i < word.size(); ++i) {
    const char c = word[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string best;
  int bestChanges = 3;
  for (int k = 1; k <= kKeywordCount; ++k) {
    const std::string_view keyword = KeywordText(k);
    if (keyword == "    ") continue;
    int changes = 0;
    for (std::size_t i = 0; i < upper.size(); ++i) changes += upper[i] != keyword[i] ? 1 : 0;
    // Two changed letters of four only when the word is not all blank.
    if (changes < bestChanges) {
      bestChanges = changes;
      best = Trimmed(keyword);
    }
  }
  return best;
}

// Saves the enclosing record scope and restores it in the destructor. Nested scopes therefore
// work, and the scope closes when its block ends.
ExpectNumbers::ExpectNumbers(RunContext& context, const AnalysisModel& model, std::string name, int wanted)
    : context_(context), saved_(context.diagnostics.record) {
  NumberRecordScope& scope = context.diagnostics.record;
  scope.name = std::move(name);
  scope.wanted = wanted;
  scope.firstItem = context.io.RecordPosition(model.run.inputChannel);
  scope.open = true;
}

ExpectNumbers::~ExpectNumbers() { context_.diagnostics.record = std::move(saved_); }

// Unlike ExpectNumbers, this scope is not saved or restored: it stays open until another call
// replaces it.
void ExpectRows(RunContext& context, const AnalysisModel& model, std::string name, int count, int numbersPerRow) {
  RowCountScope& rows = context.diagnostics.rows;
  rows.name = std::move(name);
  rows.count = count;
  rows.numbersPerRow = numbersPerRow;
  rows.firstItem = context.io.RecordPosition(model.run.inputChannel);
  rows.open = true;
}

// Entries recorded under one keyword share a span number, which SettleDiagnostics uses to pair an
// undecided entry with the refusal that follows it.
void BeginKeywordSpan(RunContext& context) { ++context.diagnostics.span; }

void BeginCompletenessCheck(RunContext& context) {
  context.diagnostics.span = kCompletenessSpan;
  context.diagnostics.skipping = false;
}

void EndSkipping(RunContext& context) { context.diagnostics.skipping = false; }

// Runs three passes. An undecided entry becomes an error when an error follows it within the same
// span and the run was not already refused, and it becomes a warning otherwise. Then an unknown
// top-level keyword before the first error is raised to an error. Last, every entry after the
// first error is marked follow-on.
void SettleDiagnostics(RunContext& context) {
  std::vector<Diagnostic>& entries = context.diagnostics.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Diagnostic& entry = entries[i];
    if (entry.severity != DiagnosticSeverity::kUndecided) continue;
    const Diagnostic* refusal = nullptr;
    // The search stops at the first entry of another span, because entries of one span are
    // recorded one after another.
    for (std::size_t k = i + 1; k < entries.size() && entries[k].span == entry.span && refusal == nullptr; ++k) {
      if (entries[k].severity == DiagnosticSeverity::kError) refusal = &entries[k];
    }
    const bool refused = refusal != nullptr && !entry.afterFatal;
    entry.severity = refused ? DiagnosticSeverity::kError : DiagnosticSeverity::kWarning;
    // The section that refused the run may know what it wanted.
    if (refused && entry.hint.empty()) entry.hint = refusal->hint;
  }
  // A refused run after an unrecognised keyword between sections whose
  // skipping swallowed the items that followed it (a section read as stray
  // keywords and numbers): that keyword is where the data was lost, and the
  // refusal that comes later is its consequence.
  const auto firstError = std::find_if(entries.begin(), entries.end(), [](const Diagnostic& e) {
    return e.severity == DiagnosticSeverity::kError;
  });
  // Only the first such keyword is raised, and only when some error exists at all.
  for (auto it = entries.begin(); firstError != entries.end() && it != firstError; ++it) {
    const auto next = it + 1;
    if (it->unknownTopKeyword && next != entries.end() && next->followOn) {
      it->severity = DiagnosticSeverity::kError;
      break;
    }
  }
  bool afterError = false;
  for (Diagnostic& entry : entries) {
    if (afterError) entry.followOn = true;
    afterError = afterError || entry.severity == DiagnosticSeverity::kError;
  }
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8Length(text, i);
      if (length == 0) {
        AppendHex(out, c);
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          AppendHex(out, c);
        } else {
          out.push_back(static_cast<char>(c));
        }
        break;
    }
    ++i;
  }
  out.push_back('"');
  return out;
}

// Writes JSON Lines: one object per entry, each ending in a newline, with the fields always in the
// same order. No entries gives an empty string.
std::string DiagnosticsJsonLines(const InputDiagnostics& diagnostics) {
  std::string out;
  for (const Diagnostic& d : diagnostics.entries) {
    out += "{\"severity\":\"";
    out += SeverityName(d.severity);
    out += "\",\"line\":" + std::to_string(d.line);
    out += ",\"column\":" + std::to_string(d.column);
    out += ",\"item\":" + JsonString(d.item);
    out += ",\"message\":" + JsonString(d.message);
    out += ",\"hint\":" + JsonString(d.hint);
    out += ",\"followOn\":";
    out += d.followOn ? "true" : "false";
    out += ",\"inReport\":";
    out += d.inReport ? "true" : "false";
    out += "}\n";
  }
  return out;
}

}  // namespace trema
