// Deck preprocessing: deck lines in, work-file records out.
#include "input/preprocess.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace trema {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A word record of the work file: the scratch record's 80 columns unchanged.
std::string Word(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The rest of a scratch record from column `column` (1-based) to column 80.
std::string Rest(std::string text, int column) {
  text.resize(static_cast<std::size_t>(80 - column + 1), ' ');
  return text;
}

struct Files {
  std::vector<std::string> work;
  std::vector<std::string> scratch;
  std::string report;
  int inputChannel = 0;
};

// Runs the preprocessing on `deck` with the run files in a temporary folder.
// With `passAOnly` only the first pass runs, so that the scratch file still
// holds its segments.
Files Preprocess(std::string_view deck, bool passAOnly = false) {
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  WriteFile(dir.path() / "deck.dat", deck);
  ReportWriter& io = context.io;
  io.Open(kInputDeckChannel, (dir.path() / "deck.dat").string());
  io.Open(kReportChannel, (dir.path() / "report.out").string());
  io.Open(kWorkChannel, (dir.path() / "work.tmp").string());
  io.Open(kScratchChannel, (dir.path() / "scratch.tmp").string());
  if (passAOnly) {
    detail::PreprocessPassA(context, *model);
  } else {
    PreprocessDeck(context, *model);
  }
  Files files;
  files.inputChannel = model->run.inputChannel;
  io.CloseAll();
  files.work = Lines(ReadFile(dir.path() / "work.tmp"));
  files.scratch = Lines(ReadFile(dir.path() / "scratch.tmp"));
  files.report = ReadFile(dir.path() / "report.out");
  return files;
}

struct Case {
  const char* name;
  std::string deck;
  std::vector<std::string> work;
};

TEST(PreprocessDeck, TurnsDeckLinesIntoOneItemPerRecord) {
  const std::vector<Case> cases = {
      {"whole-line comment", "$ whole line comment\n", {}},
      {"comment after a word", "SOIL $ comment\n", {Word("SOIL")}},
      {"blank line", "     \n", {}},
      {"comment marker only after the blanks", "   $ FOUN\n", {}},
      {"repeat group of numbers", "3(1.0, 2.0)\n", {"1.0 ", "2.0 ", "1.0 ", "2.0 ", "1.0 ", "2.0 "}},
      {"repeat group after a word", "PILE 3(5)\n", {Word("PILE"), "5.", "5.", "5."}},
      {"numbers split at blanks", "10 20 30\n", {"10.", "20.", "30."}},
      {"exponent right-justified", "1.5E3\n", {std::string(15, ' ') + "1.5E3"}},
      {"negative exponent", "1.E-3\n", {std::string(15, ' ') + "1.E-3"}},
      {"code letters", "T, F, -T\n", {"999.", "0.", "0."}},
      {"every code letter", "T H F Q P S V\n", {"999.", "-999.", "0.", "-997.", "998.", "-998.", "-996."}},
      {"asterisk", "1*2\n", {"1.", "-999.", "2."}},
      {"equals sign", "GRAV=32.2\n", {Word("GRAV"), "32.2 "}},
      {"blank is no split point for words", "FOUN PILE\n", {Word("FOUN PILE")}},
      {"comma splits words", "FOUN,PILE\n", {Word("FOUN"), Word("PILE")}},
      {"numbers after a word on one segment", "LAYE 0.5 20.0\n", {Word("LAYE 0.5 20.0")}},
      {"word after numbers", "10 20 SOIL\n", {"10.", "20.", Rest("SOIL", 7)}},
      {"malformed number", "1.0X\n", {Word("1.0X")}},
      {"minus inside a number", "1-2 5\n", {Word("1-2 5")}},
      {"signs and points", "-5 +3 .5\n", {"-5.", "+3.", ".5 "}},
      {"code letter inside a word", "TRAN,HARM\n", {Word("TRAN"), Word("HARM")}},
      {"code letter between numbers", "1 P 2\n", {"1.", "998.", "2."}},
      {"negated code letter after a number", "5 -H\n", {"5.", "0."}},
      {"minus without a blank in front", "1,-T\n", {"1.", Word("-T")}},
      {"code letter followed by a letter", "1,TX\n", {"1.", Word("TX")}},
      {"two-digit count repeats by its last digit", "12(3)\n", {"13.", "3."}},
      {"empty group", "5 2()\n", {"5."}},
      {"unclosed group", "2(1\n", {"1.", "1."}},
      {"group of code letters", "2(T)\n", {"999.", "999."}},
      {"parenthesis without a count", "(1)\n", {Word("(1)")}},
      {"only columns 1 to 80 count", std::string(78, ' ') + "1 2\n", {"1."}},
      {"a number in column 80 alone is skipped", std::string(79, ' ') + "5\n", {}},
      {"several lines", "FOUN\nPILE\n3\n", {Word("FOUN"), Word("PILE"), "3."}},
      {"windows line ends", "FOUN\r\nPILE\r\n3\r\n", {Word("FOUN"), Word("PILE"), "3."}},
      {"last line without line end", "STOP", {Word("STOP")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Files files = Preprocess(c.deck);
    EXPECT_EQ(files.work, c.work);
    EXPECT_EQ(files.inputChannel, kWorkChannel);
    EXPECT_EQ(files.report, "");
  }
}

TEST(PreprocessDeck, FirstPassWritesSegmentsToTheScratchFile) {
  EXPECT_EQ(Preprocess("3(1.0, 2.0)\n", true).scratch,
            (std::vector<std::string>{"1.0", " 2.0", "1.0", " 2.0", "1.0", " 2.0"}));
  EXPECT_EQ(Preprocess("PILE 3(5)\n", true).scratch, (std::vector<std::string>{"PILE", "5", "5", "5"}));
  // The blanks before a code letter are a segment of their own (pass B skips
  // it); a negated letter's minus sign is blanked.
  EXPECT_EQ(Preprocess("T, F, -T\n", true).scratch,
            (std::vector<std::string>{" 999", " ", "   0", "  ", "   0"}));
  EXPECT_EQ(Preprocess("1*2\n", true).scratch, (std::vector<std::string>{"1", "-999", "2"}));
}

TEST(PreprocessDeck, LeavesOneBlankRecordInTheScratchFile) {
  EXPECT_EQ(Preprocess("FOUN\n1 2 3\n").scratch, std::vector<std::string>{" "});
  EXPECT_EQ(Preprocess("").scratch, std::vector<std::string>{" "});
}

TEST(PreprocessDeck, GroupCopiesJoinTheTextBeforeThem) {
  // The count digit is taken out again; without a blank in front of it the
  // first copy continues the segment before the group.
  const Files joined = Preprocess(std::string(60, 'A') + "3(BBBBBBBBBB)\n", true);
  EXPECT_EQ(joined.scratch, (std::vector<std::string>{std::string(60, 'A') + std::string(10, 'B'),
                                                      std::string(10, 'B'), std::string(10, 'B')}));
  // A group whose closing parenthesis lies beyond column 80 runs to the last
  // column that counts.
  const Files cut = Preprocess(std::string(75, 'A') + "2(BBB)\n", true);
  EXPECT_EQ(cut.scratch, (std::vector<std::string>{std::string(75, 'A') + "BBB", "BBB"}));
  // A word filling 79 columns is passed on whole.
  const Files wide = Preprocess(std::string(79, 'D') + "\n");
  EXPECT_EQ(wide.work, std::vector<std::string>{std::string(79, 'D') + " "});
}

TEST(PreprocessDeck, ExpansionStopsAtFiveHundredCharacters) {
  // Prefix "2 3 4" (5 characters) and nine copies of a 54-character text and
  // its comma: exactly 500 characters, which still counts as too long.
  const std::string text = "1" + std::string(53, ' ');
  const std::string exact = "2 3 49(" + text + ")";
  const Files atLimit = Preprocess(exact + "\n");
  std::vector<std::string> expected = {"2.", "3.", "41."};
  for (int i = 0; i < 8; ++i) expected.push_back("1.");
  EXPECT_EQ(atLimit.work, expected);
  std::string line = " " + exact;
  line.resize(81, ' ');
  const std::vector<std::string> message = {
      "", "", "",
      "***   INPUT DATA RECORD TOO LONG DUE TO REPEAT    FEATURE   ***",
      "",
      " ***   DATA TRUNCATED ON THE FOLLOWING LINE    ***",
      "",
      line,
  };
  EXPECT_EQ(Lines(atLimit.report), message);

  // One character less: 499 characters, no message.
  const Files below = Preprocess("2 349(" + text + ")\n");
  EXPECT_EQ(below.report, "");
  ASSERT_EQ(below.work.size(), 10u);
  EXPECT_EQ(below.work[1], "341.");

  // Nine copies of 71 characters: cut after the 500th character, within the
  // eighth copy; the run goes on with what was placed.
  const Files over = Preprocess("9(1" + std::string(69, ' ') + ")\n");
  EXPECT_EQ(over.work, std::vector<std::string>(8, "1."));
  EXPECT_EQ(testing::Count(over.report, "INPUT DATA RECORD TOO LONG"), 1);
}

TEST(PreprocessDeck, StrayBytesDoNotStopTheRun) {
  std::string deck = "FOUN\n";
  deck += std::string("\0\x01\xff(9(", 6) + "\n";
  deck += "\x7f\x80 9( 1\n";
  deck += "STOP\n";
  const Files files = Preprocess(deck);
  ASSERT_FALSE(files.work.empty());
  EXPECT_EQ(files.work.front(), Word("FOUN"));
  EXPECT_EQ(files.work.back(), Word("STOP"));
}

TEST(PreprocessDeck, ArbitraryTextAlwaysGivesAWorkFile) {
  // Decks made of the characters that steer the preprocessing, mixed with
  // stray bytes; every one must be processed to the end.
  static constexpr char kCharacters[] = "0123456789(((()),,*=$ -+.ETHFQPSVXab\r\t\x01\xff";
  const std::string alphabet = std::string(kCharacters, sizeof kCharacters - 1) + '\0';
  std::mt19937 random(20260101u);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 120);
  for (int deckNumber = 0; deckNumber < 40; ++deckNumber) {
    std::string deck;
    for (int line = 0; line < 6; ++line) {
      const int n = length(random);
      for (int k = 0; k < n; ++k) deck += alphabet[pick(random)];
      deck += '\n';
    }
    deck += "STOP\n";
    SCOPED_TRACE(deckNumber);
    const Files files = Preprocess(deck);
    EXPECT_EQ(files.scratch, std::vector<std::string>{" "});
    ASSERT_FALSE(files.work.empty());
    EXPECT_EQ(files.work.back(), Word("STOP"));
    EXPECT_EQ(files.inputChannel, kWorkChannel);
  }
}

TEST(PreprocessDeck, WindowsLineEndsGiveTheSameWorkFile) {
  const std::string deck = "TITL\nTEST DECK\nFOUN,PILE $ piles\n3(1.0 2.0)\nT F\n1.5E3\nSTOP\n";
  std::string crlf;
  for (char c : deck) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const Files lf = Preprocess(deck);
  const Files windows = Preprocess(crlf);
  EXPECT_EQ(windows.work, lf.work);
  for (const std::string& record : windows.work) EXPECT_EQ(record.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace trema
