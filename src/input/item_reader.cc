#include "input/item_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "input/input_messages.h"

namespace trema {

namespace {

// The keyword table, searched in this order; the index of an entry is its
// position counted from 1. Entries 49 and 50 are blank and never match, since
// the blank entry 1 is found first.
constexpr std::array<std::string_view, kKeywordCount> kKeywordTable = {
    "    ", "WIDE", "NARR", "ECHO", "NOEC", "PILE", "HALF", "STRA", "MULT", "LOAD", "HARM",
    "TRAN", "RAND", "PLOT", "CIRC", "RECT", "SOIL", "PARA", "LAYE", "GRAV", "DIME", "BELO",
    "ELEM", "FOUN", "WEAK", "BATT", "INTE", "RUN ", "STOP", "TITL", "MATR", "FIXE", "PINN",
    "FLOA", "END-", "CONS", "MASS", "EMBE", "SIDE", "HAMM", "LONG", "SHOR", "VELO", "PULS",
    "PAD ", "SPRI", "STAT", "DYNA", "    ", "    ", "QUAD", "NONQ",
};

// First entry among the first `count` entries that equals `word`, or 999.
int LookUp(const Cell& word, int count) {
  const int limit = std::clamp(count, 0, kKeywordCount);
  for (int i = 0; i < limit; ++i) {
    if (word.view() == kKeywordTable[static_cast<std::size_t>(i)]) return i + 1;
  }
  return kKwUnknown;
}

// A word record holding more after a blank ("FIXE 24"): only the word is
// read, the rest of its line is lost.
void NoteTextAfterWord(RunContext& context, const AnalysisModel& model) {
  std::size_t index = 0;
  if (!LastItemIndex(context, model, index)) return;
  const std::string& text = context.diagnostics.workItems[index].text;
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return;
  const std::size_t rest = text.find_first_not_of(' ', blank);
  if (rest == std::string::npos) return;
  const std::string word = text.substr(0, blank);
  const std::string after = text.substr(rest);
  const char c = after.front();
  const bool number = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  NoteInputWarning(context, model, "TEXT AFTER \"" + word + "\" ON ITS LINE IGNORED - \"" + after + "\"",
                   number ? "a number on a keyword's line needs a comma before it: \"" + word + ", " + after + "\""
                          : "only the word is read from this line: put the rest after a $ as a comment");
}

void ReadWord(RunContext& context, const AnalysisModel& model, Cell& word, int& status) {
  ReportWriter& io = context.io;
  word = Cell();
  const ReadOutcome outcome = io.Read(model.run.inputChannel, "20A4", {ReadTarget::CellOf(&word)});
  if (outcome == ReadOutcome::kEndOfFile) {
    ReportInputMessage(context, model, DiagnosticSeverity::kUndecided,
                       "/,/,' *** INPUT ERROR ***    END OF FILE ENCOUNTERED WHILE',/,24X,'READING ',I3,"
                       "' ALPHANUMERIC WORDS'",
                       {1}, "the deck ends where a keyword is expected: end it with RUN or STOP");
    word = Cell();
    status = 0;
    return;
  }
  NoteTextAfterWord(context, model);
}

void ReadNumber(RunContext& context, const AnalysisModel& model, double& number, int& status) {
  ReportWriter& io = context.io;
  const int input = model.run.inputChannel;
  number = 0.0;
  const ReadOutcome outcome = io.Read(input, "F20.0", {ReadTarget::Real(&number)});
  if (outcome == ReadOutcome::kOk && std::isfinite(number)) return;
  if (outcome == ReadOutcome::kEndOfFile) {
    // The end of the items while a number is wanted is reported but left to
    // the caller's next word read: the number is 0 and the status stays 1.
    ReportInputMessage(context, model, DiagnosticSeverity::kUndecided,
                       "/,/,' *** INPUT ERROR ***    END OF FILE ENCOUNTERED','W   HILE READING',/,24X,"
                       "'NUMBER ',I3,' OF ',I3,' NUMBERS TO BE',' REA D'",
                       {1, 1});
    number = 0.0;
    return;
  }
  // Not a number, or a number beyond the range of a double (1E999) that no
  // section could use: show the whole record and leave a keyword to be read
  // again.
  const bool outOfRange = outcome == ReadOutcome::kOk;
  number = 0.0;
  status = -1;
  io.Backspace(input);
  std::array<Cell, 20> line{};
  std::vector<ReadTarget> targets;
  AppendCellTargets(targets, line);
  io.Read(input, "20A4", targets);
  FieldValues values;
  AppendCells(values, line);
  // The record is shown five cells to a report line; the diagnostic keeps
  // the lines up to the last that is not blank.
  std::size_t shown = 5;
  for (std::size_t k = 5; k < line.size(); ++k) {
    if (line[k] != Cell()) shown = (k / 5 + 1) * 5;
  }
  ReportInputMessage(context, model, DiagnosticSeverity::kUndecided,
                     outOfRange ? "/,/,' *** INPUT ERROR ***    NUMBER OUT OF RANGE - \"',5A4,'\",'"
                                : "/,/,' *** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"',5A4,'\",'",
                     values, outOfRange ? "numbers must lie within about 1E-308 to 1E+308" : std::string(), shown);
  // A number out of range is never a keyword: its record stays consumed.
  if (!outOfRange && LookUp(line[0], model.run.keywordCount) != kKwUnknown) io.Backspace(input);
}

}  // namespace

std::string_view KeywordText(int index) {
  if (index < 1 || index > kKeywordCount) return {};
  return kKeywordTable[static_cast<std::size_t>(index - 1)];
}

int KeywordIndex(const Cell& word) { return LookUp(word, kKeywordCount); }

void READIT(RunContext& context, const AnalysisModel& model, int mode, double& number, Cell& word, int& status) {
  status = 1;
  switch (mode) {
    case kReadWord:
      ReadWord(context, model, word, status);
      break;
    case kStepBack:
      context.io.Backspace(model.run.inputChannel);
      break;
    case kReadNumber:
      ReadNumber(context, model, number, status);
      break;
    default:
      break;
  }
}

void ReadKeyword(RunContext& context, AnalysisModel& model, int& index, int& status, Cell& word) {
  double unused = 0.0;
  READIT(context, model, kReadWord, unused, word, status);
  model.run.keywordCount = kKeywordCount;
  index = LookUp(word, kKeywordCount);
  if (index == kKwUnknown) {
    std::string hint;
    std::size_t item = 0;
    const bool haveItem = LastItemIndex(context, model, item);
    const bool numeric = haveItem && !context.diagnostics.workItems[item].text.empty() &&
                         std::string_view("0123456789+-.").find(context.diagnostics.workItems[item].text[0]) !=
                             std::string_view::npos;
    const std::string nearest = numeric ? std::string() : NearestKeyword(word.view());
    if (haveItem && !numeric) hint = BlankAfterSeparatorHint(context, item);
    if (hint.empty() && haveItem) hint = TabHint(context.diagnostics.workItems[item].text);
    if (hint.empty() && haveItem && !numeric) {
      hint = IndentedKeywordHint(word.view(), context.diagnostics.workItems[item].text);
    }
    if (hint.empty() && !nearest.empty()) {
      bool lower = false;
      for (const char c : word.view()) lower = lower || (c >= 'a' && c <= 'z');
      hint = lower ? "keywords are written in capitals: " + nearest : "nearest keyword: " + nearest;
    }
    ReportInputMessage(context, model, DiagnosticSeverity::kUndecided, "/,/,' UNRECOGNIZED KEYWORD - ',A4", {word},
                       std::move(hint));
  }
}

}  // namespace trema
