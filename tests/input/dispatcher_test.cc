// The keyword dispatcher: options, title, misplaced subkeywords, the end of
// the input.
#include "input/deck_dispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/run_engine.h"
#include "input/preprocess.h"
#include "support/test_support.h"

namespace trema {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::RunDeck;
using testing::TempDir;
using testing::WriteFile;

using testing::Join;
using testing::kCompletion;
using testing::kEndOfInput;
using testing::kEndOfWords;
using testing::kFatalMessage;
using testing::kStopMessage;
using testing::LineList;
using testing::TrimmedLines;

// The report lines of a run of `deck`, trailing blanks removed.
LineList ReportOf(const std::string& deck) { return TrimmedLines(RunDeck(deck).report); }

// Runs the dispatcher alone on a preprocessed deck, without the run sequence.
struct DirectRun {
  // Starts at -7, which matches neither value the tests expect (1 after RUN, 0 when the input ends
  // after WIDE), so a status that ReadInputDeck never writes fails the checks.
  int status = -7;
  // The tests expect 1 after STOP and at the end of the input, and 0 after RUN.
  int stopRequested = 0;
  LineList report;
  LineList progress;
  // Model and context are heap objects owned by the DirectRun, so the returned value still carries
  // the model the dispatcher filled in and the tests can inspect it.
  std::unique_ptr<AnalysisModel> model = std::make_unique<AnalysisModel>();
  std::unique_ptr<RunContext> context = std::make_unique<RunContext>();
};

// Writes the deck into a fresh folder and opens the five channels on files there. Then it
// preprocesses, sets the defaults and runs the dispatcher, closes everything, and reads the report
// and progress files back before the folder goes away.
DirectRun Dispatch(const std::string& deck) {
  TempDir dir;
  DirectRun run;
  AnalysisModel& model = *run.model;
  RunContext& context = *run.context;
  WriteFile(dir.path() / "deck.dat", deck);
  // Only the deck channel reads existing content; the report, progress, work and scratch channels
  // get new files in the same folder.
  context.io.Open(kInputDeckChannel, (dir.path() / "deck.dat").string());
  context.io.Open(kReportChannel, (dir.path() / "report.out").string());
  context.io.Open(kProgressChannel, (dir.path() / "progress.txt").string());
  context.io.Open(kWorkChannel, (dir.path() / "work.tmp").string());
  context.io.Open(kScratchChannel, (dir.path() / "scratch.tmp").string());
  // The dispatcher reads what PreprocessDeck prepared, so preprocessing comes first.
  // SetRunDefaults comes before the dispatcher so that options in the deck change the defaults
  // rather than being overwritten by them.
  PreprocessDeck(context, model);
  SetRunDefaults(model);
  ReadInputDeck(context, model, run.status, run.stopRequested);
  // Closing every channel before reading report.out and progress.txt ensures their contents are
  // written out.
  context.io.CloseAll();
  // The report is trimmed of trailing blanks; the progress lines are kept exactly as written.
  run.report = TrimmedLines(ReadFile(dir.path() / "report.out"));
  run.progress = Lines(ReadFile(dir.path() / "progress.txt"));
  return run;
}

// Case a: MATR and NOEC set their flags and RUN ends with status 1 and no stop. Case b: ECHO after
// NOEC turns echo back on and STOP requests a stop. Case c: a deck that simply ends after WIDE
// also requests a stop, with status 0.
TEST(ReadInputDeck, OptionsSetTheRunFlags) {
  const DirectRun a = Dispatch("MATR\nNOEC\nRUN\n");
  EXPECT_EQ(a.model->run.printMatrices, 1);
  EXPECT_EQ(a.model->run.echoInput, 0);
  EXPECT_EQ(a.stopRequested, 0);
  EXPECT_EQ(a.status, 1);
  const DirectRun b = Dispatch("NOEC\nECHO\nSTOP\n");
  EXPECT_EQ(b.model->run.echoInput, 1);
  EXPECT_EQ(b.model->run.printMatrices, 0);
  EXPECT_EQ(b.stopRequested, 1);
  const DirectRun c = Dispatch("WIDE\n");
  EXPECT_EQ(c.stopRequested, 1);
  EXPECT_EQ(c.status, 0);
}

// Each case pins the whole report. NOEC hides the DIME and MATR headings but not the WIDE heading.
// NARROW, LONG, SHORT, STATIC, DYNAMIC and an empty record add nothing.
TEST(ReadInputDeck, OptionMessages) {
  struct Case {
    const char* deck;
    LineList report;
  };
  // Each asterisk row matches its heading's length. For example, "WIDE PRINTOUT FOR HARMONIC
  // RESPONSE CURVE" is 41 characters, "DIMENSIONLESS RESPONSE" is 22, and the stiffness heading is
  // 45.
  const LineList wide = {"", "", " WIDE PRINTOUT FOR HARMONIC RESPONSE CURVE", " " + std::string(41, '*')};
  const LineList dime = {"", "", " DIMENSIONLESS RESPONSE", " " + std::string(22, '*')};
  const LineList matr = {"", "", " STIFFNESS AND DAMPING CONSTANTS TO BE PRINTED", " " + std::string(45, '*')};
  const std::vector<Case> cases = {
      {"WIDE\nSTOP\n", Join({wide, kStopMessage})},
      {"NOEC\nWIDE\nSTOP\n", Join({wide, kStopMessage})},
      {"DIME\nSTOP\n", Join({dime, kStopMessage})},
      {"NOEC\nDIME\nSTOP\n", kStopMessage},
      {"MATRICES\nSTOP\n", Join({matr, kStopMessage})},
      {"NOEC\nMATR\nSTOP\n", kStopMessage},
      {"NARROW\nLONG\nSHORT\nSTATIC\nDYNAMIC\n\nSTOP\n", kStopMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    EXPECT_EQ(ReportOf(c.deck), c.report);
  }
}

// Each subkeyword met at the top level prints two blank lines and one message naming the keyword
// that must precede it, and the deck then goes on to STOP. MASS belongs to several sections, so
// its message names all three. The message strings are pinned verbatim.
TEST(ReadInputDeck, SubkeywordsAtTheTopLevelAreReportedAndIgnored) {
  const std::string foundation = " SUBKEYWORD MUST BE PRECEEDED BY FOUNDATION KEYWORD";
  const std::string soil = " SUBKEYWORD MUST BE PRECEEDED BY SOIL KEYWORD";
  const std::string load = " SUBKEYWORD MUST BE PRECEEDED BY LOAD KEYWORD";
  const std::string any = " SUBKEYWORD MUST BE PRECEEDED BY ONE OFFOU   NDATION, SOIL OR LOAD KEYWORDS";
  const std::vector<std::pair<std::vector<const char*>, std::string>> groups = {
      {{"PILE", "HALF", "STRA", "MULT", "PLOT", "CIRC", "RECT", "PARA", "LAYE", "ELEM", "BATT", "INTE", "FIXE",
        "PINN", "FLOA", "END-", "CONS"},
       foundation},
      {{"BELO", "WEAK", "EMBE", "SIDE"}, soil},
      {{"HARM", "TRAN", "RAND", "HAMM", "VELO", "PULS", "PAD", "SPRI", "QUAD", "NONQ"}, load},
      {{"MASS"}, any},
  };
  for (const auto& [keywords, message] : groups) {
    for (const char* keyword : keywords) {
      SCOPED_TRACE(keyword);
      // The keyword is padded to four columns. For example, "PAD" prints as " PAD " directly
      // followed by the message, giving " PAD  SUBKEYWORD MUST BE ...".
      std::string word = keyword;
      word.resize(4, ' ');
      // Trailing blanks are dropped because ReportOf trims the report lines the same way.
      std::string line = " " + word + message;
      while (line.back() == ' ') line.pop_back();
      EXPECT_EQ(ReportOf(std::string(keyword) + "\nSTOP\n"), Join({{"", "", line}, kStopMessage}));
    }
  }
}

// The 12.5 after the comma is taken as the next top-level keyword and reported as unrecognised.
// The numbers after blanks on the BELO record draw no message of their own.
TEST(ReadInputDeck, NumbersOfAnIgnoredSubkeywordAreUnrecognisedKeywords) {
  EXPECT_EQ(ReportOf("CIRC,12.5\nBELO 1 2\nSTOP\n"),
            Join({{"", "", " CIRC SUBKEYWORD MUST BE PRECEEDED BY FOUNDATION KEYWORD", "", "",
                   " UNRECOGNIZED KEYWORD - 12.5", "", "",
                   " BELO SUBKEYWORD MUST BE PRECEEDED BY SOIL KEYWORD"},
                  kStopMessage}));
}

// Only the first four characters are matched. FOUNDATION and FOUND therefore behave like FOUN,
// while three-letter FOU fails. Lower case is not matched and is reported exactly as written. Text
// after a blank on the RUN record is ignored.
TEST(ReadInputDeck, OnlyTheFirstFourUpperCaseCharactersCount) {
  const LineList foun = ReportOf("FOUN\nSTOP\n");
  EXPECT_EQ(ReportOf("FOUNDATION\nSTOP\n"), foun);
  EXPECT_EQ(ReportOf("FOUND\nSTOP\n"), foun);
  EXPECT_EQ(ReportOf("FOU\nSTOP\n"), Join({{"", "", " UNRECOGNIZED KEYWORD - FOU"}, kStopMessage}));
  EXPECT_EQ(ReportOf("stop\nSTOP\n"), Join({{"", "", " UNRECOGNIZED KEYWORD - stop"}, kStopMessage}));
  EXPECT_EQ(ReportOf("RUN\n"), ReportOf("RUN IT\n"));
  EXPECT_EQ(ReportOf("RUN \n"), ReportOf("RUN\n"));
}

// Without STOP, the end-of-words and end-of-input messages come before the stop message.
TEST(ReadInputDeck, InputEndsAfterTheLastSection) {
  EXPECT_EQ(ReportOf("WIDE\n"),
            Join({{"", "", " WIDE PRINTOUT FOR HARMONIC RESPONSE CURVE", " " + std::string(41, '*')}, kEndOfWords,
                  kEndOfInput, kStopMessage}));
  // Nothing after STOP is read.
  EXPECT_EQ(ReportOf("STOP\nXYZW\n"), kStopMessage);
}

// GRAV sets the flag, and its section takes 32.2, so the deck reaches STOP with no message about
// the number.
TEST(ReadInputDeck, GravityKeywordSetsTheFlagBeforeItsSection) {
  const DirectRun run = Dispatch("GRAV\n32.2\nSTOP\n");
  EXPECT_EQ(run.model->units.gravitySet, 1);
  EXPECT_EQ(run.stopRequested, 1);
}

// The title is the next record after preprocessing, not the raw line. A comma splits "BLOCK
// FOUNDATION, RUN 2", so " RUN" becomes a separate word record. "12 PILES" yields the number 12.
// and a PILE record reported at the top level. The text after "$" is dropped as a comment.
TEST(ReadTitle, TitleIsTheNextRecordAsPreprocessed) {
  struct Case {
    const char* deck;
    const char* title;
    LineList after;  // report lines after the DATA ECHO header
  };
  const std::vector<Case> cases = {
      {"TITL\nBLOCK FOUNDATION, RUN 2\nSTOP\n", "BLOCK FOUNDATION",
       {"", "", " UNRECOGNIZED KEYWORD -  RUN"}},  // the word record keeps its leading blank
      {"TITLE\n12 PILES\nSTOP\n", "12.", {"", "", " PILE SUBKEYWORD MUST BE PRECEEDED BY FOUNDATION KEYWORD"}},
      {"TITL\nTWO WORDS $ and a comment\nSTOP\n", "TWO WORDS", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    const DirectRun run = Dispatch(c.deck);
    std::string title;
    // The title is stored as cells; joining each cell's first() rebuilds the text for comparison.
    for (const Cell& cell : run.model->run.title) title += cell.first();
    std::string expected = c.title;
    // The stored title fills 80 columns, so the expected text is padded with blanks to 80.
    expected.resize(80, ' ');
    EXPECT_EQ(title, expected);
    // After the title, the report shows a blank line and the DATA ECHO heading indented 22
    // columns, with nine asterisks under it.
    const LineList header = {"", "", " " + std::string(c.title), "", std::string(22, ' ') + "DATA ECHO",
                             std::string(22, ' ') + "*********"};
    LineList tail = header;
    tail.insert(tail.end(), c.after.begin(), c.after.end());
    // Asserting first keeps the iterator arithmetic below from running before the start of the
    // report.
    ASSERT_GE(run.report.size(), tail.size());
    // Only the last lines are pinned; anything the report holds before the title block is not
    // checked.
    EXPECT_EQ(LineList(run.report.end() - static_cast<long>(tail.size()), run.report.end()), tail);
    // The progress file gets its reading banner only once a title has been read.
    EXPECT_EQ(run.progress, (LineList{"", "", "** READING INPUT DATA **"}));
  }
}

// With no record after TITL, the dispatcher reports the end of file, writes no progress and
// requests a stop. The title keeps the default banner, padded to 80 columns.
TEST(ReadTitle, EndOfFileWhileReadingTheTitle) {
  const DirectRun run = Dispatch("TITL\n");
  EXPECT_EQ(run.report, Join({{"", "", " END OF FILE ENCOUNTERED WHILE READING TITLE"}, kEndOfWords, kEndOfInput}));
  EXPECT_EQ(run.progress, LineList{});
  EXPECT_EQ(run.stopRequested, 1);
  std::string title;
  for (const Cell& cell : run.model->run.title) title += cell.first();
  std::string banner = kDefaultTitle;
  banner.resize(80, ' ');
  EXPECT_EQ(title, banner);
}

}  // namespace
}  // namespace trema
