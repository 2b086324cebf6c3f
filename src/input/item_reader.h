// The item reader of every input section: one item (a number or a
// four-character word) per record of the work file, and the keyword table.
#ifndef TREMA_INPUT_ITEM_READER_H_
#define TREMA_INPUT_ITEM_READER_H_

#include <array>
#include <string_view>

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// READIT modes.
inline constexpr int kReadWord = -1;
inline constexpr int kReadNumber = 1;
inline constexpr int kStepBack = 0;

// Index (1-based) of each keyword in the 52-entry keyword table.
enum Keyword : int {
  kKwBlank = 1, kKwWide = 2, kKwNarr = 3, kKwEcho = 4, kKwNoec = 5, kKwPile = 6, kKwHalf = 7,
  kKwStra = 8, kKwMult = 9, kKwLoad = 10, kKwHarm = 11, kKwTran = 12, kKwRand = 13, kKwPlot = 14,
  kKwCirc = 15, kKwRect = 16, kKwSoil = 17, kKwPara = 18, kKwLaye = 19, kKwGrav = 20, kKwDime = 21,
  kKwBelo = 22, kKwElem = 23, kKwFoun = 24, kKwWeak = 25, kKwBatt = 26, kKwInte = 27, kKwRun = 28,
  kKwStop = 29, kKwTitl = 30, kKwMatr = 31, kKwFixe = 32, kKwPinn = 33, kKwFloa = 34, kKwEnd = 35,
  kKwCons = 36, kKwMass = 37, kKwEmbe = 38, kKwSide = 39, kKwHamm = 40, kKwLong = 41, kKwShor = 42,
  kKwVelo = 43, kKwPuls = 44, kKwPad = 45, kKwSpri = 46, kKwStat = 47, kKwDyna = 48,
  kKwQuad = 51, kKwNonq = 52,
  kKwUnknown = 999,
};

// The four characters of keyword `index` (1..52).
std::string_view KeywordText(int index);
// The first table index (1..52) whose entry equals `word`, or 999.
int KeywordIndex(const Cell& word);

// Reads one item. mode -1: a word (first four columns) into `word`; mode 1: a
// number (first 20 columns) into `number`; mode 0: step back one record.
// status: 1 read; -1 the record held no number where one was asked for (the
// message is written and a keyword record is left to be read again); 0 the
// work file ended while a word was asked for. End of file while a number is
// asked for gives 0 with status 1.
void READIT(RunContext& context, const AnalysisModel& model, int mode, double& number, Cell& word, int& status);

// Reads a word and looks it up in the keyword table (first match wins; a
// blank word gives 1). An unknown word is reported and gives 999. status as
// READIT's. The word read is returned in `word`.
void ReadKeyword(RunContext& context, AnalysisModel& model, int& index, int& status, Cell& word);

// Reads the next item as a number into `value`: true when it held one; false,
// with `value` untouched, when it did not (the reader has reported it).
inline bool ReadNumber(RunContext& context, const AnalysisModel& model, double& value) {
  double number = 0.0;
  Cell word;
  int status = 0;
  READIT(context, model, kReadNumber, number, word, status);
  if (status != 1) return false;
  value = number;
  return true;
}

// Reads numbers into the given fields in order; false at the first that
// cannot be read (the fields before it keep what was read).
template <typename... Fields>
bool ReadNumbers(RunContext& context, AnalysisModel& model, Fields&... fields) {
  return (ReadNumber(context, model, fields) && ...);
}

}  // namespace trema

#endif  // TREMA_INPUT_ITEM_READER_H_
