#include "input/preprocess.h"

#include <array>
#include <string>
#include <vector>

#include "input/input_messages.h"

namespace trema {

namespace {

constexpr int kLineColumns = 80;

using Line = std::array<Cell, kLineColumns>;

// Reads the next 80-column record of `channel` into `line` (blank-padded).
// False at the end of the file.
bool ReadLine(ReportWriter& io, int channel, Line& line) {
  line.fill(Cell());
  std::vector<ReadTarget> targets;
  AppendCellTargets(targets, line);
  return io.Read(channel, "80A1", targets) != ReadOutcome::kEndOfFile;
}

std::array<char, kLineColumns> Characters(const Line& line) {
  std::array<char, kLineColumns> chars{};
  for (std::size_t i = 0; i < chars.size(); ++i) chars[i] = line[i].first();
  return chars;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Value of a one-letter code word, or false when `c` is no code letter.
bool CodeValue(char c, int& value) {
  switch (c) {
    case 'T': value = 999; return true;
    case 'H': value = -999; return true;
    case 'F': value = 0; return true;
    case 'Q': value = -997; return true;
    case 'P': value = 998; return true;
    case 'S': value = -998; return true;
    case 'V': value = -996; return true;
    default: return false;
  }
}

// Writes characters [first, last] of `text` as 80-column records of the
// scratch file (a longer segment goes on over following records); nothing
// when the range is empty.
// An expanded deck line with the deck column (1-based) of each character.
struct ExpandedLine {
  std::string text;
  std::vector<int> columns;
  int line = 0;
};

bool IsSeparator(char c) { return c == ',' || c == '*' || c == '='; }

// Writes characters [first, last] of `e` as 80-column records of the
// scratch file (a longer segment goes on over following records); nothing
// when the range is empty. The origin of each record goes to the side table.
void WriteSegment(RunContext& context, const AnalysisModel& model, const ExpandedLine& e, int first, int last) {
  if (last < first) return;
  FieldValues values;
  values.reserve(static_cast<std::size_t>(last - first + 1));
  for (int k = first; k <= last; ++k) values.emplace_back(Cell::FromChar(e.text[static_cast<std::size_t>(k)]));
  context.io.Write(model.run.scratchChannel, "80A1", values);
  for (int start = first; start <= last; start += kLineColumns) {
    ScratchOrigin origin;
    origin.line = e.line;
    origin.afterSeparator = start == first && first > 0 && IsSeparator(e.text[static_cast<std::size_t>(first - 1)]);
    for (int k = start; k <= last && k < start + kLineColumns; ++k) {
      origin.columns.push_back(e.columns[static_cast<std::size_t>(k)]);
    }
    context.diagnostics.scratchItems.push_back(std::move(origin));
  }
}

// Writes the value of a code letter (or of an asterisk) at expanded index `at`.
void WriteCodeValue(RunContext& context, const AnalysisModel& model, const ExpandedLine& e, int at, int value) {
  context.io.Write(model.run.scratchChannel, "I4", {value});
  ScratchOrigin origin;
  origin.line = e.line;
  origin.columns.assign(kLineColumns, e.columns[static_cast<std::size_t>(at)]);
  origin.codeText = std::string(1, e.text[static_cast<std::size_t>(at)]);
  context.diagnostics.scratchItems.push_back(std::move(origin));
}

// Expands the counted columns [0, last] of one deck line: repeat groups
// `d(...)` are placed d times, each copy followed by a comma. Stops at the
// 500th character placed and reports the truncation with the deck line.
ExpandedLine ExpandLine(RunContext& context, const AnalysisModel& model, const Line& line, const std::array<char, kLineColumns>& c,
                        int last, int lineNumber) {
  ExpandedLine result;
  result.line = lineNumber;
  std::string& expanded = result.text;
  expanded.reserve(detail::kExpandedLineLength);
  bool cut = false;
  // Places one character, taken from deck column `from` (0-based); false
  // once the line is full.
  auto place = [&](char ch, int from) {
    expanded.push_back(ch);
    result.columns.push_back(from + 1);
    if (static_cast<int>(expanded.size()) >= detail::kExpandedLineLength) {
      cut = true;
      return false;
    }
    return true;
  };

  int i = 0;
  while (i <= last && !cut) {
    const char ch = c[static_cast<std::size_t>(i)];
    const char before = i > 0 ? c[static_cast<std::size_t>(i - 1)] : ' ';
    if (ch == '(' && before >= '1' && before <= '9' && !expanded.empty()) {
      // The count digit was placed as an ordinary character: take it out, and
      // let a blank in front of it separate the copies from what precedes.
      const int count = before - '0';
      expanded.pop_back();
      result.columns.pop_back();
      if (!expanded.empty() && expanded.back() == ' ') expanded.back() = ',';
      int close = -1;
      for (int k = i + 1; k <= last; ++k) {
        if (c[static_cast<std::size_t>(k)] == ')') {
          close = k;
          break;
        }
      }
      const int textLast = close < 0 ? last : close - 1;
      for (int copy = 0; copy < count && !cut; ++copy) {
        for (int k = i + 1; k <= textLast && !cut; ++k) place(c[static_cast<std::size_t>(k)], k);
        if (!cut) place(',', close < 0 ? last : close);
      }
      if (close < 0) break;
      i = close + 1;
      continue;
    }
    place(ch, i);
    ++i;
  }

  if (cut) {
    FieldValues values;
    AppendCells(values, line);
    // The truncated copies are lost: the run goes on with what was placed.
    ReportDeckMessage(context, model, DiagnosticSeverity::kWarning, lineNumber, 1,
                      "/,/,/,'***   INPUT DATA RECORD TOO LONG DUE TO REPEAT ','   FEATURE   ***',/,/,1X,"
                      "'***   DATA TRUNCATED ON THE FOLLOWING LINE    ***',/,/,1X,132A1,/,1X,132A1,/,/,/",
                      values, "repeat groups expand this line beyond 500 characters: split it over several lines");
  }
  return result;
}

// Splits an expanded line at , * = and at code letters standing alone, and
// writes the segments and code values to the scratch file.
void SplitIntoSegments(RunContext& context, const AnalysisModel& model, ExpandedLine& line) {
  const ExpandedLine& e = line;
  const int n = static_cast<int>(line.text.size());
  auto at = [&](int k) -> char& { return line.text[static_cast<std::size_t>(k)]; };
  int start = 0;
  for (int j = 0; j < n; ++j) {
    const char ch = at(j);
    if (ch == ',' || ch == '*' || ch == '=') {
      WriteSegment(context, model, e, start, j - 1);
      if (ch == '*') WriteCodeValue(context, model, e, j, -999);
      start = j + 1;
      continue;
    }
    int value = 0;
    if (!CodeValue(ch, value)) continue;
    const bool leads = j == start || (j > 0 && at(j - 1) == ' ');
    const bool negated = !leads && j >= 2 && at(j - 1) == '-' && at(j - 2) == ' ';
    const bool ends = j + 1 == n || at(j + 1) == ' ' || at(j + 1) == ',' || at(j + 1) == '=';
    if (!(leads || negated) || !ends) continue;
    if (negated) {
      at(j - 1) = ' ';
      value = 0;
    }
    WriteSegment(context, model, e, start, j - 1);
    WriteCodeValue(context, model, e, j, value);
    start = j + 1;
  }
  WriteSegment(context, model, e, start, n - 1);
}

// Where the scratch record being split came from (nothing known when the
// scratch file was not written by pass A of this run).
struct RecordOrigin {
  const ScratchOrigin* origin = nullptr;
};

void WriteText(RunContext& context, const AnalysisModel& model, const std::string& text) {
  context.io.Write(model.run.workChannel, "A", {text});
}

// Side-table entry of the work record just written from columns
// [start, end) of the scratch record.
void NoteItem(RunContext& context, const RecordOrigin& from, const std::array<char, kLineColumns>& c, int start,
              int end) {
  ItemPosition item;
  std::string text(c.begin() + start, c.begin() + end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (from.origin != nullptr) {
    const ScratchOrigin& o = *from.origin;
    item.line = o.line;
    if (static_cast<std::size_t>(start) < o.columns.size()) item.column = o.columns[static_cast<std::size_t>(start)];
    if (!o.codeText.empty()) text = o.codeText;
    // A word at the start of a segment that follows a separator after blanks.
    int first = 0;
    while (first < kLineColumns && c[static_cast<std::size_t>(first)] == ' ') ++first;
    item.blankAfterSeparator = o.afterSeparator && first > 0 && start == first;
  }
  item.text = std::move(text);
  context.diagnostics.workItems.push_back(std::move(item));
}

// Writes one number of a scratch record in the form the numeric field reads:
// with an exponent right-justified in 20 columns, else with a point added.
void WriteNumber(RunContext& context, const AnalysisModel& model, const std::string& number, bool hasExponent, bool hasPoint) {
  if (hasExponent) {
    const std::size_t width = 20;
    WriteText(context, model, number.size() < width ? std::string(width - number.size(), ' ') + number : number);
  } else {
    WriteText(context, model, number + (hasPoint ? ' ' : '.'));
  }
}

// One scratch record into the work file: a word record unchanged, a record
// of numbers one number per record; at a character that cannot stand in a
// number the rest of the record goes on as one record.
void SplitRecord(RunContext& context, const AnalysisModel& model, const std::array<char, kLineColumns>& c, const RecordOrigin& from) {
  int first = -1;
  for (int i = 0; i < kLineColumns - 1; ++i) {
    if (c[static_cast<std::size_t>(i)] != ' ') {
      first = i;
      break;
    }
  }
  if (first < 0) return;
  const char lead = c[static_cast<std::size_t>(first)];
  if (!IsDigit(lead) && lead != '+' && lead != '-' && lead != '.') {
    WriteText(context, model, std::string(c.begin(), c.end()));
    NoteItem(context, from, c, first, kLineColumns);
    return;
  }
  int i = first;
  while (i < kLineColumns) {
    while (i < kLineColumns && c[static_cast<std::size_t>(i)] == ' ') ++i;
    if (i >= kLineColumns) break;
    const int start = i;
    bool hasExponent = false;
    bool hasPoint = false;
    while (i < kLineColumns && c[static_cast<std::size_t>(i)] != ' ') {
      const char ch = c[static_cast<std::size_t>(i)];
      const bool allowed = IsDigit(ch) || ch == '+' || ch == '.' || ch == 'E' ||
                           (ch == '-' && (i == start || c[static_cast<std::size_t>(i - 1)] == 'E'));
      if (!allowed) {
        WriteText(context, model, std::string(c.begin() + start, c.end()));
        NoteItem(context, from, c, start, kLineColumns);
        return;
      }
      hasExponent = hasExponent || ch == 'E';
      hasPoint = hasPoint || ch == '.';
      ++i;
    }
    WriteNumber(context, model, std::string(c.begin() + start, c.begin() + i), hasExponent, hasPoint);
    NoteItem(context, from, c, start, i);
  }
}

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Text beyond the 80 columns the deck is read in, on a line whose columns
// 1 to 80 hold no comment: a warning at the first thing there (a comment
// after a $ aside). A value cut at column 80 is named whole, with what is
// read of it.
void NoteTextBeyondColumns(RunContext& context, const AnalysisModel& model, std::string_view record,
                           const std::array<char, kLineColumns>& c, int lineNumber) {
  if (record.size() <= static_cast<std::size_t>(kLineColumns)) return;
  const std::string_view beyond = record.substr(kLineColumns);
  std::size_t first = 0;
  while (first < beyond.size() && IsBlankByte(beyond[first])) ++first;
  if (first == beyond.size() || beyond[first] == '$') return;
  std::size_t end = first;
  while (end < beyond.size() && !IsBlankByte(beyond[end]) && beyond[end] != ',' && beyond[end] != '$') ++end;
  const std::string text(beyond.substr(first, std::min<std::size_t>(end - first, 40)));
  const int column = kLineColumns + 1 + static_cast<int>(first);
  const std::string message =
      "the deck reads 80 columns: \"" + text + "\" at column " + std::to_string(column) + " is ignored";
  std::string hint =
      "text beyond column 80 is not read: continue on the next line, or write it after a $ as a "
      "comment";
  const auto separates = [](char ch) { return ch == ' ' || ch == ',' || ch == '\t'; };
  if (first == 0 && !separates(c[static_cast<std::size_t>(kLineColumns - 1)])) {
    // A value that runs over column 80 is read as its first part.
    int start = kLineColumns - 1;
    while (start > 0 && !separates(c[static_cast<std::size_t>(start - 1)])) --start;
    const std::string read(c.begin() + start, c.end());
    hint = "\"" + read + text + "\" is cut at column 80 and read as \"" + read + "\": start it on the next line";
  }
  NoteDeckWarning(context, model, lineNumber, column, text, message, std::move(hint));
}

}  // namespace

namespace detail {

void PreprocessPassA(RunContext& context, const AnalysisModel& model) {
  ReportWriter& io = context.io;
  io.Rewind(model.run.scratchChannel);
  context.diagnostics.scratchItems.clear();
  Line line;
  int lineNumber = 0;
  while (ReadLine(io, model.run.inputChannel, line)) {
    ++lineNumber;
    const std::array<char, kLineColumns> c = Characters(line);
    // A comment runs from the first $ to the end of the line.
    int counted = kLineColumns;
    for (int i = 0; i < kLineColumns; ++i) {
      if (c[static_cast<std::size_t>(i)] == '$') {
        counted = i;
        break;
      }
    }
    int last = -1;
    for (int i = counted - 1; i >= 0; --i) {
      if (c[static_cast<std::size_t>(i)] != ' ') {
        last = i;
        break;
      }
    }
    if (counted == kLineColumns) {
      NoteTextBeyondColumns(context, model, io.LastRecord(model.run.inputChannel), c, lineNumber);
    }
    if (last < 0) continue;
    ExpandedLine expanded = ExpandLine(context, model, line, c, last, lineNumber);
    SplitIntoSegments(context, model, expanded);
  }
}

void PreprocessPassB(RunContext& context, const AnalysisModel& model) {
  ReportWriter& io = context.io;
  io.Rewind(model.run.scratchChannel);
  io.Rewind(model.run.workChannel);
  context.diagnostics.workItems.clear();
  const std::vector<ScratchOrigin>& origins = context.diagnostics.scratchItems;
  Line line;
  std::size_t record = 0;
  while (ReadLine(io, model.run.scratchChannel, line)) {
    RecordOrigin from;
    if (record < origins.size()) from.origin = &origins[record];
    ++record;
    SplitRecord(context, model, Characters(line), from);
  }
}

}  // namespace detail

void PreprocessDeck(RunContext& context, AnalysisModel& model) {
  context.diagnostics = InputDiagnostics();
  detail::PreprocessPassA(context, model);
  detail::PreprocessPassB(context, model);
  context.diagnostics.scratchItems.clear();
  context.diagnostics.scratchItems.shrink_to_fit();
  ReportWriter& io = context.io;
  io.Rewind(model.run.workChannel);
  io.Rewind(model.run.scratchChannel);
  io.Write(model.run.scratchChannel, "A", {" "});
  io.Rewind(model.run.scratchChannel);
  model.run.inputChannel = model.run.workChannel;
}

}  // namespace trema
