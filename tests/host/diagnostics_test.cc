/*
 * Tests the reading of the engine's diagnostics file (one JSON object per line) into Diagnostic
 * records, and the host's ways of showing them: a headline stripped of the report's frames, a
 * digest of what to show, compiler-style text, and a JSON list. kDeck is the deck that the
 * positions in kFile point into, so the text can quote source lines and place a caret under the
 * column. The digest holds pointers into the parsed vector, which must therefore outlive it.
 */
#include "engine_call/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

namespace trema::host {
namespace {

// A pile deck whose MASS record holds six numbers: the first error, its
// follow-on message and a warning before it, as the engine writes them.
constexpr const char* kDeck =
    "TITLE\n"
    "PILE CAP\n"
    "FOUNDATION\n"
    "PILE\n"
    "BATT\n"
    "1, XZ, -9.46\n"
    "MASS\n"
    "\t250.0, 850.0, 850.0, 1125.0, 0.0, 0.0\n"
    "LAYE\n";

constexpr const char* kFile =
    R"({"severity":"warning","line":6,"column":4,"item":" XZ","message":"BATTER PLANE NOT RECOGNIZED - \" XZ\"","hint":"remove the blank after the comma","followOn":false,"inReport":true})"
    "\n"
    R"({"severity":"error","line":9,"column":1,"item":"LAYE","message":"*** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"LAYE                \",","hint":"MASS needs 7 numbers, found 6","followOn":false,"inReport":true})"
    "\n"
    R"({"severity":"error","line":8,"column":2,"item":"250.0","message":"ERROR ENCOUNTERED IN FOUNDATION MASS DESCRIPTION PROGRAM WILL NOT EXECUTE","hint":"","followOn":true,"inReport":true})"
    "\n"
    R"({"severity":"error","line":8,"column":9,"item":"850.0","message":"UNRECOGNIZED KEYWORD - 850.","hint":"","followOn":true,"inReport":true})"
    "\n"
    "{\"severity\":\"error\",\"line\":9,\"col";  // cut short: skipped

TEST(Diagnostics, ParsedFromJsonLinesSkippingWhatIsNotAnObject) {
  const std::vector<Diagnostic> d = ParseDiagnostics(kFile);
  // The truncated last line is dropped instead of failing the whole parse, so four records remain.
  ASSERT_EQ(d.size(), 4u);
  EXPECT_FALSE(d[0].error);
  EXPECT_EQ(d[0].line, 6);
  EXPECT_EQ(d[0].column, 4);
  EXPECT_EQ(d[0].item, " XZ");
  EXPECT_TRUE(d[1].error);
  EXPECT_EQ(d[1].hint, "MASS needs 7 numbers, found 6");
  EXPECT_TRUE(d[2].followOn);
  EXPECT_TRUE(ParseDiagnostics("").empty());
  // Blank lines, plain text and a JSON array all give no records.
  EXPECT_TRUE(ParseDiagnostics("\n\nnot json\n[1,2]\n").empty());
}

TEST(Diagnostics, HeadlineDropsTheReportsFramesAndPadding) {
  struct Case {
    const char* message;
    const char* headline;
  };
  // Asterisk frames are removed and inner runs of blanks collapse to one. A trailing comma goes,
  // and quoted items are trimmed inside their quotes. Text without frames passes unchanged, and an
  // empty message stays empty.
  const Case cases[] = {
      {"*** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"LAYE                \",",
       "INPUT ERROR ALPHANUMERIC ENCOUNTERED - \"LAYE\""},
      {"UNRECOGNIZED KEYWORD - foun", "UNRECOGNIZED KEYWORD - foun"},
      {"BATTER PLANE NOT RECOGNIZED - \" XZ\"", "BATTER PLANE NOT RECOGNIZED - \"XZ\""},
      {"  ***PROGRAM WILL NOT EXECUTE***  ", "PROGRAM WILL NOT EXECUTE"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Headline(c.message), c.headline);
  }
}

TEST(Diagnostics, WarningsAndTheFirstErrorInReportOrderThenTheFollowOnCount) {
  const std::vector<Diagnostic> d = ParseDiagnostics(kFile);
  // The digest points into d, so d must stay alive and unchanged while the digest is used.
  const DiagnosticsDigest digest = Digest(d);
  // Only the warning and the first error are shown. The two follow-on errors are only counted,
  // while errors counts all three.
  ASSERT_EQ(digest.shown.size(), 2u);
  EXPECT_EQ(digest.shown[0], &d[0]);  // the warning that came first (it may be the cause)
  EXPECT_EQ(digest.shown[1], &d[1]);
  EXPECT_EQ(digest.followOn, 2);
  EXPECT_EQ(digest.errors, 3);
  EXPECT_EQ(digest.warnings, 1);

  // Each shown entry gives file:line:column, severity and headline, then the deck line with a
  // right-aligned number, a caret line under the column, and its help. The count of hidden
  // follow-ons closes the text and names the report path.
  EXPECT_EQ(DiagnosticsText(d, "deck.dat", kDeck, "run/report.txt"),
            "deck.dat:6:4: warning: BATTER PLANE NOT RECOGNIZED - \"XZ\"\n"
            "   6 | 1, XZ, -9.46\n"
            "     |    ^\n"
            "  help: remove the blank after the comma\n"
            "deck.dat:9:1: error: INPUT ERROR ALPHANUMERIC ENCOUNTERED - \"LAYE\"\n"
            "   9 | LAYE\n"
            "     | ^\n"
            "  help: MASS needs 7 numbers, found 6\n"
            "  ... and 2 follow-on messages in run/report.txt\n");
}

TEST(Diagnostics, CaretKeepsTheTabsOfTheLineAndPositionsMayBeMissing) {
  Diagnostic tab;
  tab.error = true;
  tab.line = 8;
  tab.column = 9;
  tab.message = "UNRECOGNIZED KEYWORD - 850.";
  // Column 9 counts the tab as one character, so the caret line copies the tab and adds seven
  // blanks to land under 850.0.
  EXPECT_EQ(DiagnosticsText({tab}, "d.dat", kDeck, "r"),
            "d.dat:8:9: error: UNRECOGNIZED KEYWORD - 850.\n"
            "   8 | \t250.0, 850.0, 850.0, 1125.0, 0.0, 0.0\n"
            "     | \t       ^\n");
  // No position (an empty deck) and a line beyond the deck: no source line.
  Diagnostic none;
  none.error = true;
  none.message = "END OF FILE ENCOUNTERED WHILE READING TITLE";
  EXPECT_EQ(DiagnosticsText({none}, "d.dat", "", "r"), "d.dat: error: END OF FILE ENCOUNTERED WHILE READING TITLE\n");
  none.line = 40;
  none.hint = "end it with RUN or STOP";
  EXPECT_EQ(DiagnosticsText({none}, "d.dat", kDeck, "r"),
            "d.dat:40: error: END OF FILE ENCOUNTERED WHILE READING TITLE\n  help: end it with RUN or STOP\n");
  // One follow-on message is one.
  Diagnostic follow = tab;
  follow.followOn = true;
  // A count of one takes the singular 'message'.
  EXPECT_NE(DiagnosticsText({none, follow}, "d.dat", kDeck, "r").find("and 1 follow-on message in r\n"),
            std::string::npos);
  // A report that is not kept (a check without --out) is not named.
  EXPECT_NE(DiagnosticsText({none, follow}, "d.dat", kDeck, "").find("message in the report (trema check --out"),
            std::string::npos);
}

TEST(Diagnostics, JsonListCarriesSeverityPositionMessageAndHint) {
  // The JSON list keeps all four records, follow-ons included, and carries the headline rather
  // than the raw message.
  const nlohmann::ordered_json json = DiagnosticsJson(ParseDiagnostics(kFile));
  ASSERT_EQ(json.size(), 4u);
  EXPECT_EQ(json[1]["severity"], "error");
  EXPECT_EQ(json[1]["line"], 9);
  EXPECT_EQ(json[1]["column"], 1);
  EXPECT_EQ(json[1]["message"], "INPUT ERROR ALPHANUMERIC ENCOUNTERED - \"LAYE\"");
  EXPECT_EQ(json[1]["hint"], "MASS needs 7 numbers, found 6");
  EXPECT_EQ(json[0]["severity"], "warning");
  EXPECT_EQ(json[3]["followOn"], true);
}

}  // namespace
}  // namespace trema::host
