// The item reader: numbers, words and the step back over a prepared work file.
#include "input/item_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace trema {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Tests READIT, which reads one item per work-file record, either as a number or as a
// four-character word, and can step back one record; it also tests ReadKeyword and the
// KeywordIndex and KeywordText pair. ItemReaderTest writes the records to a temporary work file,
// opens the work and report channels and points run.inputChannel at the work channel. Number, Word
// and StepBack each call READIT with a mode constant, and Report closes the report channel before
// reading it, so it belongs after the reads whose messages a test checks. Padded widens a record
// to the 80 columns of a deck line.
std::string Padded(std::string text) {
  // A shorter record is filled with blanks, and a longer one is cut to 80 characters.
  text.resize(80, ' ');
  return text;
}

// A model reading `work` (one item per line) on the work channel, with its
// report in the same temporary folder.
class ItemReaderTest : public ::testing::Test {
 protected:
  void Load(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& r : records) text += r + "\n";
    WriteFile(dir_.path() / "work.tmp", text);
    context_.io.Open(kWorkChannel, (dir_.path() / "work.tmp").string());
    context_.io.Open(kReportChannel, (dir_.path() / "report.out").string());
    // READIT reads from whichever channel run.inputChannel names, so it must point at the work
    // channel opened above.
    model_->run.inputChannel = kWorkChannel;
  }
  std::vector<std::string> Report() {
    context_.io.Close(kReportChannel);
    return Lines(ReadFile(dir_.path() / "report.out"));
  }
  double Number(int& status) {
    // Starting at -1.0 shows that a returned 0.0 was written by READIT and not left over.
    double number = -1.0;
    Cell word;
    READIT(context_, *model_, kReadNumber, number, word, status);
    return number;
  }
  Cell Word(int& status) {
    double number = 0.0;
    // Starting with ZZZZ shows that a blank result was written by READIT.
    Cell word = Cell::FromText("ZZZZ");
    READIT(context_, *model_, kReadWord, number, word, status);
    return word;
  }
  void StepBack() {
    double number = 0.0;
    Cell word;
    int status = 0;
    READIT(context_, *model_, kStepBack, number, word, status);
    EXPECT_EQ(status, 1);
  }

  TempDir dir_;
  std::unique_ptr<AnalysisModel> model_ = std::make_unique<AnalysisModel>();
  RunContext context_;
};

TEST_F(ItemReaderTest, ReadsNumbersAndWordsOnePerRecord) {
  // Each record holds one item. Leading and trailing blanks are ignored, a word keeps its first
  // four characters, and a D exponent reads like E, so 1.0D2 gives 100.
  Load({"12.", std::string(15, ' ') + "1.5E3", "-0.25 ", Padded("FOUNDATION"), "1.0D2"});
  int status = 0;
  EXPECT_EQ(Number(status), 12.0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Number(status), 1500.0);
  EXPECT_EQ(Number(status), -0.25);
  EXPECT_EQ(Word(status), Cell::FromText("FOUN"));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Number(status), 100.0);
  EXPECT_EQ(Report(), std::vector<std::string>{});
}

TEST_F(ItemReaderTest, StepBackReadsTheSameRecordAgain) {
  Load({"1.", "2."});
  int status = 0;
  EXPECT_EQ(Number(status), 1.0);
  StepBack();
  EXPECT_EQ(Number(status), 1.0);
  EXPECT_EQ(Number(status), 2.0);
  StepBack();
  // Read as a word, the record "2." gives its text padded to four characters.
  EXPECT_EQ(Word(status), Cell::FromText("2.  "));
}

TEST_F(ItemReaderTest, KeywordWhereANumberIsWantedIsShownAndLeftForTheNextRead) {
  Load({"1.", "2.", Padded("SOIL")});
  int status = 0;
  Number(status);
  Number(status);
  // A keyword where a number is wanted gives 0.0 with status -1 and stays unread, so the following
  // word read returns it.
  EXPECT_EQ(Number(status), 0.0);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Word(status), Cell::FromText("SOIL"));
  EXPECT_EQ(status, 1);
  const std::string piece = " *** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"";
  // The offending 80-column record is shown in four 20-character slices, each after two blank
  // lines. SOIL fills the first slice and blanks fill the other three.
  EXPECT_EQ(Report(), (std::vector<std::string>{
                          "", "", piece + "SOIL                \",",
                          "", "", piece + "                    \",",
                          "", "", piece + "                    \",",
                          "", "", piece + "                    \",",
                      }));
}

TEST_F(ItemReaderTest, WordThatIsNoKeywordIsSkipped) {
  Load({Padded("XYZ 1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 10.0 11.0 12.0 13.0 14.0 15.0 16.0 17"), "7."});
  int status = 0;
  // A word that is no keyword is consumed, so the next number read moves on to the following
  // record.
  EXPECT_EQ(Number(status), 0.0);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Number(status), 7.0);
  EXPECT_EQ(status, 1);
  const std::string piece = " *** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"";
  // The first slice is exactly "XYZ 1.0 2.0 3.0 4.0 ", 20 characters, and the last 20 columns end
  // with 17 followed by blanks.
  EXPECT_EQ(Report(), (std::vector<std::string>{
                          "", "", piece + "XYZ 1.0 2.0 3.0 4.0 \",",
                          "", "", piece + "5.0 6.0 7.0 8.0 9.0 \",",
                          "", "", piece + "10.0 11.0 12.0 13.0 \",",
                          "", "", piece + "14.0 15.0 16.0 17   \",",
                      }));
}

TEST_F(ItemReaderTest, EndOfFileWhileReadingAWord) {
  Load({});
  // Status starts at 5 so that the 0 seen afterwards comes from READIT.
  int status = 5;
  EXPECT_EQ(Word(status), Cell());
  EXPECT_EQ(status, 0);
  // Further reads keep meeting the end.
  EXPECT_EQ(Word(status), Cell());
  EXPECT_EQ(status, 0);
  const std::vector<std::string> message = {
      "", "", " *** INPUT ERROR ***    END OF FILE ENCOUNTERED WHILE",
      std::string(24, ' ') + "READING   1 ALPHANUMERIC WORDS"};
  std::vector<std::string> twice = message;
  twice.insert(twice.end(), message.begin(), message.end());
  // Each read at the end of file prints the whole message again.
  EXPECT_EQ(Report(), twice);
}

TEST_F(ItemReaderTest, EndOfFileWhileReadingANumberGivesZeroWithStatusOne) {
  Load({"4."});
  int status = 0;
  EXPECT_EQ(Number(status), 4.0);
  EXPECT_EQ(Number(status), 0.0);
  // At the end of file a number read gives 0.0 with status 1, whereas a word read gives a blank
  // word with status 0.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Word(status), Cell());
  EXPECT_EQ(status, 0);
  const std::vector<std::string> report = Report();
  ASSERT_GE(report.size(), 4u);
  EXPECT_EQ(report[2], " *** INPUT ERROR ***    END OF FILE ENCOUNTEREDW   HILE READING");
  EXPECT_EQ(report[3], std::string(24, ' ') + "NUMBER   1 OF   1 NUMBERS TO BE REA D");
}

TEST_F(ItemReaderTest, WordBeginningAfterColumnOneMatchesNoKeyword) {
  Load({Padded(" PILE")});
  int status = 0;
  const Cell word = Word(status);
  // The leading blank is kept, so the word is " PIL" and no keyword can match it.
  EXPECT_EQ(word, Cell::FromText(" PIL"));
  EXPECT_EQ(KeywordIndex(word), kKwUnknown);
}

TEST_F(ItemReaderTest, KeywordLookupStaysWithinTheTable) {
  Load({Padded("SOIL"), Padded("SOIL")});
  // A count far past the table's size still finds SOIL, so the keyword is left for the word read.
  model_->run.keywordCount = 100000;
  int status = 0;
  Number(status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Word(status), Cell::FromText("SOIL"));
  // With an empty search the keyword record is consumed.
  model_->run.keywordCount = -3;
  Number(status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(Word(status), Cell());
  EXPECT_EQ(status, 0);
}

TEST_F(ItemReaderTest, ReadKeywordLooksTheWordUp) {
  struct Case {
    std::string record;
    int index;
    const char* word;
  };
  // Only the first four characters decide. FOUNDATION, FOUND and FOUN all give kKwFoun, while FOU,
  // lower-case soil and the number 5. are unknown, and a blank record gives kKwBlank.
  const std::vector<Case> cases = {
      {Padded("FOUNDATION"), kKwFoun, "FOUN"}, {Padded("FOUN"), kKwFoun, "FOUN"},
      {Padded("FOUND"), kKwFoun, "FOUN"},      {Padded("FOU"), kKwUnknown, "FOU "},
      {Padded("RUN"), kKwRun, "RUN "},         {Padded("RUN "), kKwRun, "RUN "},
      {Padded(""), kKwBlank, "    "},          {Padded("soil"), kKwUnknown, "soil"},
      {Padded("END-BEARING"), kKwEnd, "END-"}, {Padded("PAD"), kKwPad, "PAD "},
      {"5.", kKwUnknown, "5.  "},              {Padded("NONQUADRATIC"), kKwNonq, "NONQ"},
  };
  std::vector<std::string> records;
  for (const Case& c : cases) records.push_back(c.record);
  Load(records);
  // ReadKeyword puts run.keywordCount back to kKeywordCount, so the 7 set here is replaced on the
  // first call and stays replaced.
  model_->run.keywordCount = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    int index = 0;
    int status = 0;
    Cell word;
    ReadKeyword(context_, *model_, index, status, word);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(word, Cell::FromText(c.word));
    EXPECT_EQ(model_->run.keywordCount, kKeywordCount);
  }
  int index = 0;
  int status = 1;
  Cell word;
  ReadKeyword(context_, *model_, index, status, word);
  // Past the last record, ReadKeyword gives status 0 and index kKwBlank.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(index, kKwBlank);
  const std::vector<std::string> report = Report();
  const std::vector<std::string> unknown = {" UNRECOGNIZED KEYWORD - FOU ", " UNRECOGNIZED KEYWORD - soil",
                                            " UNRECOGNIZED KEYWORD - 5.  "};
  std::vector<std::string> messages;
  for (const std::string& line : report) {
    if (line.find("UNRECOGNIZED") != std::string::npos) messages.push_back(line);
  }
  // Only the three unknown words are reported, in the order read, each as its four-character text.
  EXPECT_EQ(messages, unknown);
}

TEST(KeywordTable, TextAndIndexAgree) {
  for (int index = 1; index <= kKeywordCount; ++index) {
    SCOPED_TRACE(index);
    const std::string_view text = KeywordText(index);
    ASSERT_EQ(text.size(), 4u);
    const int found = KeywordIndex(Cell::FromText(text));
    // Entries 49 and 50 look up as kKwBlank rather than as their own index.
    if (index == 49 || index == 50) {
      EXPECT_EQ(found, kKwBlank);
    } else {
      EXPECT_EQ(found, index);
    }
  }
  EXPECT_EQ(KeywordText(0), "");
  // Because every index up to kKeywordCount has four-character text, 53 lies outside the table,
  // and it gives empty text just as 0 does.
  EXPECT_EQ(KeywordText(53), "");
  EXPECT_EQ(KeywordText(kKwStop), "STOP");
  EXPECT_EQ(KeywordText(kKwQuad), "QUAD");
  EXPECT_EQ(KeywordText(kKwInte), "INTE");
  EXPECT_EQ(KeywordIndex(Cell::FromText("XXXX")), kKwUnknown);
}

}  // namespace
}  // namespace trema
