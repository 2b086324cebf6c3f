#include "input/preprocess.h"

#include <array>
#include <string>
#include <vector>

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
void WriteSegment(AnalysisModel& model, const std::string& text, int first, int last) {
  if (last < first) return;
  FieldValues values;
  values.reserve(static_cast<std::size_t>(last - first + 1));
  for (int k = first; k <= last; ++k) values.emplace_back(Cell::FromChar(text[static_cast<std::size_t>(k)]));
  model.io.Write(model.run.scratchChannel, "80A1", values);
}

void WriteCodeValue(AnalysisModel& model, int value) {
  model.io.Write(model.run.scratchChannel, "I4", {value});
}

// Expands the counted columns [0, last] of one deck line: repeat groups
// `d(...)` are placed d times, each copy followed by a comma. Stops at the
// 500th character placed and reports the truncation with the deck line.
std::string ExpandLine(AnalysisModel& model, const Line& line, const std::array<char, kLineColumns>& c,
                       int last) {
  std::string expanded;
  expanded.reserve(detail::kExpandedLineLength);
  bool cut = false;
  // Places one character; false once the line is full.
  auto place = [&](char ch) {
    expanded.push_back(ch);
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
        for (int k = i + 1; k <= textLast && !cut; ++k) place(c[static_cast<std::size_t>(k)]);
        if (!cut) place(',');
      }
      if (close < 0) break;
      i = close + 1;
      continue;
    }
    place(ch);
    ++i;
  }

  if (cut) {
    FieldValues values;
    AppendCells(values, line);
    model.io.Write(model.run.reportChannel,
                   "/,/,/,'***   INPUT DATA RECORD TOO LONG DUE TO REPEAT ','   FEATURE   ***',/,/,1X,"
                   "'***   DATA TRUNCATED ON THE FOLLOWING LINE    ***',/,/,1X,132A1,/,1X,132A1,/,/,/",
                   values);
  }
  return expanded;
}

// Splits an expanded line at , * = and at code letters standing alone, and
// writes the segments and code values to the scratch file.
void SplitIntoSegments(AnalysisModel& model, std::string& e) {
  const int n = static_cast<int>(e.size());
  auto at = [&](int k) -> char& { return e[static_cast<std::size_t>(k)]; };
  int start = 0;
  for (int j = 0; j < n; ++j) {
    const char ch = at(j);
    if (ch == ',' || ch == '*' || ch == '=') {
      WriteSegment(model, e, start, j - 1);
      if (ch == '*') WriteCodeValue(model, -999);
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
    WriteSegment(model, e, start, j - 1);
    WriteCodeValue(model, value);
    start = j + 1;
  }
  WriteSegment(model, e, start, n - 1);
}

void WriteText(AnalysisModel& model, const std::string& text) {
  model.io.Write(model.run.workChannel, "A", {text});
}

// Writes one number of a scratch record in the form the numeric field reads:
// with an exponent right-justified in 20 columns, else with a point added.
void WriteNumber(AnalysisModel& model, const std::string& number, bool hasExponent, bool hasPoint) {
  if (hasExponent) {
    const std::size_t width = 20;
    WriteText(model, number.size() < width ? std::string(width - number.size(), ' ') + number : number);
  } else {
    WriteText(model, number + (hasPoint ? ' ' : '.'));
  }
}

// One scratch record into the work file: a word record unchanged, a record
// of numbers one number per record; at a character that cannot stand in a
// number the rest of the record goes on as one record.
void SplitRecord(AnalysisModel& model, const std::array<char, kLineColumns>& c) {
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
    WriteText(model, std::string(c.begin(), c.end()));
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
        WriteText(model, std::string(c.begin() + start, c.end()));
        return;
      }
      hasExponent = hasExponent || ch == 'E';
      hasPoint = hasPoint || ch == '.';
      ++i;
    }
    WriteNumber(model, std::string(c.begin() + start, c.begin() + i), hasExponent, hasPoint);
  }
}

}  // namespace

namespace detail {

void PreprocessPassA(AnalysisModel& model) {
  ReportWriter& io = model.io;
  io.Rewind(model.run.scratchChannel);
  Line line;
  while (ReadLine(io, model.run.inputChannel, line)) {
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
    if (last < 0) continue;
    std::string expanded = ExpandLine(model, line, c, last);
    SplitIntoSegments(model, expanded);
  }
}

void PreprocessPassB(AnalysisModel& model) {
  ReportWriter& io = model.io;
  io.Rewind(model.run.scratchChannel);
  io.Rewind(model.run.workChannel);
  Line line;
  while (ReadLine(io, model.run.scratchChannel, line)) SplitRecord(model, Characters(line));
}

}  // namespace detail

void PreprocessDeck(AnalysisModel& model) {
  detail::PreprocessPassA(model);
  detail::PreprocessPassB(model);
  ReportWriter& io = model.io;
  io.Rewind(model.run.workChannel);
  io.Rewind(model.run.scratchChannel);
  io.Write(model.run.scratchChannel, "A", {" "});
  io.Rewind(model.run.scratchChannel);
  model.run.inputChannel = model.run.workChannel;
}

}  // namespace trema
