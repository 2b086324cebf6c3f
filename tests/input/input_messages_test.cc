// Deck positions of the work file's items, the hints and the JSON form of the
// input diagnostics.
#include "input/input_messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/preprocess.h"
#include "support/test_support.h"

namespace trema {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Tests that preprocessing a deck records, for every work-file item, the deck line and column it
// came from, flags words written after a comma and a blank, and reports an over-long line as a
// warning at its deck line; it also checks NearestKeyword, JsonString and DiagnosticsJsonLines.
// The Preprocess helper opens the four channels in a temporary folder, runs PreprocessDeck, closes
// every channel and reads the work file back as lines. Positioned pairs those lines with the side
// table context.diagnostics.workItems, so each test can compare the two record by record.
struct Positioned {
  std::vector<std::string> work;
  std::vector<ItemPosition> items;
};

// Preprocesses `deck` and returns the work file with the side table.
Positioned Preprocess(std::string_view deck) {
  // The work lines and side table are copied into the result before returning, so callers never
  // hold paths inside dir.
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  WriteFile(dir.path() / "deck.dat", deck);
  ReportWriter& io = context.io;
  // PreprocessDeck reads the deck channel and writes the report, work and scratch channels, so all
  // four are opened first, each in the temporary folder.
  io.Open(kInputDeckChannel, (dir.path() / "deck.dat").string());
  io.Open(kReportChannel, (dir.path() / "report.out").string());
  io.Open(kWorkChannel, (dir.path() / "work.tmp").string());
  io.Open(kScratchChannel, (dir.path() / "scratch.tmp").string());
  PreprocessDeck(context, *model);
  // Channels are closed before the work file is read back, so the read sees what PreprocessDeck
  // wrote through them.
  io.CloseAll();
  Positioned result;
  result.work = Lines(ReadFile(dir.path() / "work.tmp"));
  result.items = context.diagnostics.workItems;
  return result;
}

// One expected side-table entry: a 1-based deck line and column and the item's text. A leading
// blank in text marks an item written after a comma and a blank, and that blank is dropped before
// comparing.
struct Expected {
  int line;
  int column;
  const char* text;
};

TEST(ItemPositions, FollowEveryItemBackToItsDeckLineAndColumn) {
  struct Case {
    const char* name;
    const char* deck;
    std::vector<Expected> items;
  };
  // Columns count from an item's first character. In "250.0, 850.0 1.5E3,7" the comma and blank
  // put 850.0 at 8, a blank puts 1.5E3 at 14 and a comma puts 7 at 20. The three copies of 3(0.0,)
  // all carry column 8, where 0.0 was written.
  const std::vector<Case> cases = {
      {"words and numbers split at commas and blanks",
       "$ comment line\nMASS\n250.0, 850.0 1.5E3,7\n",
       {{2, 1, "MASS"}, {3, 1, "250.0"}, {3, 8, "850.0"}, {3, 14, "1.5E3"}, {3, 20, "7"}}},
      {"a comment after the items of a line",
       "HARM  $ the load\n  1.0,2.0 $ 3.0\n",
       {{1, 1, "HARM"}, {2, 3, "1.0"}, {2, 7, "2.0"}}},
      {"a repeat group gives each copy the column it was written in",
       "1.0, 3(0.0,) 9\n",
       {{1, 1, "1.0"}, {1, 8, "0.0"}, {1, 8, "0.0"}, {1, 8, "0.0"}, {1, 14, "9"}}},
      {"code letters and asterisks as items of their own",
       "4*T,F\n",
       {{1, 1, "4"}, {1, 2, "*"}, {1, 3, "T"}, {1, 5, "F"}}},
      {"a word after a comma and a blank keeps its blank and its column",
       "1, XZ, -9.46\n",
       {{1, 1, "1"}, {1, 4, " XZ"}, {1, 8, "-9.46"}}},
      {"a number running into letters goes on as one item",
       "0.0, O.0 2\n",
       {{1, 1, "0.0"}, {1, 6, "O.0 2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Positioned p = Preprocess(c.deck);
    // Each work record has exactly one side-table entry, so index i in one names the same item in
    // the other.
    ASSERT_EQ(p.items.size(), p.work.size());
    ASSERT_EQ(p.items.size(), c.items.size());
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(p.items[i].line, c.items[i].line);
      EXPECT_EQ(p.items[i].column, c.items[i].column);
      // The side table's text has no leading blank, so an expected text that starts with one is
      // compared from its second character.
      EXPECT_EQ(p.items[i].text, std::string(c.items[i].text).substr(c.items[i].text[0] == ' ' ? 1 : 0));
    }
  }
}

TEST(ItemPositions, MarkAWordWrittenAfterACommaAndABlank) {
  // The items are BATT, 1, XZ and YZ; only XZ follows a comma and a blank, while YZ follows a bare
  // comma.
  const Positioned p = Preprocess("BATT\n1, XZ,YZ\n");
  ASSERT_EQ(p.items.size(), 4u);
  EXPECT_FALSE(p.items[0].blankAfterSeparator);
  EXPECT_TRUE(p.items[2].blankAfterSeparator);
  EXPECT_FALSE(p.items[3].blankAfterSeparator);
}

// A line that repeat groups make longer than 500 characters is reported where
// it is, and the side table still has one entry per work record.
TEST(ItemPositions, ATruncatedLineIsRecordedAtItsLine) {
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  // Nine copies of seventeen four-character items "1.0," expand to 9 * 17 * 4 = 612 characters,
  // which is past the 500-character limit.
  std::string deck = "MASS\n9(";
  for (int k = 0; k < 17; ++k) deck += "1.0,";
  deck += ")\n";
  WriteFile(dir.path() / "deck.dat", deck);
  ReportWriter& io = context.io;
  io.Open(kInputDeckChannel, (dir.path() / "deck.dat").string());
  io.Open(kReportChannel, (dir.path() / "report.out").string());
  io.Open(kWorkChannel, (dir.path() / "work.tmp").string());
  io.Open(kScratchChannel, (dir.path() / "scratch.tmp").string());
  PreprocessDeck(context, *model);
  io.CloseAll();
  // Even after truncation, the side table and the work file keep the same count.
  EXPECT_EQ(context.diagnostics.workItems.size(), Lines(ReadFile(dir.path() / "work.tmp")).size());
  EXPECT_NE(ReadFile(dir.path() / "report.out").find("TOO LONG"), std::string::npos);
  ASSERT_EQ(context.diagnostics.entries.size(), 1u);
  EXPECT_EQ(context.diagnostics.entries[0].line, 2);
  EXPECT_EQ(context.diagnostics.entries[0].column, 1);
  EXPECT_EQ(context.diagnostics.entries[0].severity, DiagnosticSeverity::kWarning);
  EXPECT_NE(context.diagnostics.entries[0].message.find("DATA TRUNCATED ON THE FOLLOWING LINE"), std::string::npos);
}

TEST(NearestKeyword, CapitalsAndOneOrTwoLetters) {
  // Case does not matter, one wrong letter is corrected and trailing blanks are ignored, while a
  // word near no keyword gives an empty result.
  EXPECT_EQ(NearestKeyword("foun"), "FOUN");
  EXPECT_EQ(NearestKeyword("HARN"), "HARM");
  EXPECT_EQ(NearestKeyword("Soil"), "SOIL");
  EXPECT_EQ(NearestKeyword("RUN "), "RUN");
  EXPECT_EQ(NearestKeyword("QQQQ"), "");
}

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
  struct Case {
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"plain", "\"plain\""},
      {"a \"quoted\" \\ word", "\"a \\\"quoted\\\" \\\\ word\""},
      {"tab\tnl\ncr\r\x01\x1f\x7f", "\"tab\\tnl\\ncr\\r\\u0001\\u001f\\u007f\""},
      {std::string("nul\0end", 7), "\"nul\\u0000end\""},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
      {"bad \xff \xc3 \xe2\x82 \xed\xa0\x80", "\"bad \\u00ff \\u00c3 \\u00e2\\u0082 \\u00ed\\u00a0\\u0080\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonString(c.text), c.json);
  }
}

TEST(DiagnosticsJsonLines, OneObjectPerDiagnosticWithEveryField) {
  InputDiagnostics diagnostics;
  Diagnostic d;
  d.severity = DiagnosticSeverity::kWarning;
  d.line = 3;
  d.column = 7;
  d.item = "XZ";
  d.message = "UNRECOGNIZED PLANE XZ";
  d.hint = "h";
  d.followOn = true;
  diagnostics.entries.push_back(d);
  d.severity = DiagnosticSeverity::kError;
  d.followOn = false;
  // inReport is set only for the second entry, so the first line's true is the field's default.
  // Because d is reused, the second entry repeats every other field.
  d.inReport = false;
  diagnostics.entries.push_back(d);
  // Each diagnostic becomes one JSON object, with fields in a fixed order and severity in lower
  // case, ended by a newline.
  EXPECT_EQ(DiagnosticsJsonLines(diagnostics),
            "{\"severity\":\"warning\",\"line\":3,\"column\":7,\"item\":\"XZ\",\"message\":\"UNRECOGNIZED PLANE XZ\","
            "\"hint\":\"h\",\"followOn\":true,\"inReport\":true}\n"
            "{\"severity\":\"error\",\"line\":3,\"column\":7,\"item\":\"XZ\",\"message\":\"UNRECOGNIZED PLANE XZ\","
            "\"hint\":\"h\",\"followOn\":false,\"inReport\":false}\n");
  // With no diagnostics the result is an empty string, not an empty line.
  EXPECT_EQ(DiagnosticsJsonLines(InputDiagnostics()), "");
}

}  // namespace
}  // namespace trema
