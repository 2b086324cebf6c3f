// Input diagnostics of whole runs: the mistake decks of tests/decks/mistakes
// with the first diagnostic each must give, every input message of the report
// recorded with a deck position, the diagnostics file (JSON Lines) and the
// check run that stops after the input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/diagnostics_file.h"
#include "engine/run_engine.h"
#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using testing::HasLine;
using testing::Lines;
using testing::ReadFile;
using testing::WriteFile;

// The folder comes from the build-time macro TREMA_TEST_DECKS. It is built once, on the first
// call, as a function-local static, and every test then shares that one path object.
const fs::path& DecksFolder() {
  static const fs::path folder = fs::path(TREMA_TEST_DECKS);
  return folder;
}

// Holds what one run left behind: the report, progress and plot files read after the run, the
// diagnostics copied out of the context, whether the context held any work items, whether the
// diagnostics file exists along with its text, and everything written to the console. deckHasItems
// decides whether ExpectEveryMessageRecorded demands positive positions.
struct CheckedRun {
  testing::RunFiles files;
  std::vector<Diagnostic> diagnostics;
  bool deckHasItems = false;
  bool diagnosticsFileWritten = false;
  std::string diagnosticsFile;
  std::string console;
};

// Runs `deck` in a fresh folder with the standard names file followed by
// `extensionRecords` (each ends with a line end).
CheckedRun RunWith(std::string_view deck, std::string_view extensionRecords) {
  // The folder is declared before the working-directory guard, so the guard is destroyed first.
  // Every relative file name below resolves inside this fresh folder, so runs never see each
  // other's files.
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  // The extension records are appended to the standard names text as they are, so each must end
  // with a line end. For example, kDiagnosticsRecord + kCheckRecord yields two separate records.
  WriteFile("names.dat", testing::StandardNamesFile() + std::string(extensionRecords));
  WriteFile("deck.dat", deck);
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  // Console output goes to an unnamed temporary file, passed as the second console stream, so it
  // can be read back after the run.
  std::FILE* console = std::tmpfile();
  context.io.SetConsoleStreams(nullptr, console);
  // The whole run happens inside this call. Everything after it only reads what the run left in
  // the folder and in the context.
  RunEngine(context, *model);
  CheckedRun run;
  run.files.report = ReadFile("report.out");
  run.files.progress = ReadFile("progress.txt");
  run.files.plot = ReadFile("plot.dat");
  // The entries are copied out because the context is local and ends when RunWith returns.
  run.diagnostics = context.diagnostics.entries;
  run.deckHasItems = !context.diagnostics.workItems.empty();
  // Existence is checked on its own so a test can tell "no file" apart from "a file with no
  // lines". NotWrittenWithoutItsRecordAndReportUnchangedWithIt relies on this, since its file
  // exists but is empty.
  run.diagnosticsFileWritten = fs::exists("diagnostics.jsonl");
  if (run.diagnosticsFileWritten) run.diagnosticsFile = ReadFile("diagnostics.jsonl");
  // The write position sits at the end of the temporary file. Without the rewind, fread would
  // return 0 at once and console would stay empty. The loop then appends exactly n bytes per chunk
  // of up to 512 until fread returns 0.
  std::rewind(console);
  char buffer[512];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, console)) > 0) run.console.append(buffer, n);
  std::fclose(console);
  return run;
}

// Both records end in '\n', as RunWith requires, so they can be joined in any order.
constexpr const char* kDiagnosticsRecord = "diagnostics=diagnostics.jsonl\n";
constexpr const char* kCheckRecord = "check=1\n";

// HasLine matches a whole report line, so the fatal marker only counts where it stands as its own
// line.
bool Fatal(const testing::RunFiles& files) { return HasLine(files.report, "*** FATAL ERROR IN INPUT DATA ***"); }

// A run counts as analysed when progress reached the output heading of any one of the three load
// types. A check run or a refused run shows none of them.
bool Analysed(const testing::RunFiles& files) {
  return files.progress.find("** RESPONSE TO HARMONIC LOAD **") != std::string::npos ||
         files.progress.find("** OUTPUT FOR TRANSIENT LOAD TYPE **") != std::string::npos ||
         files.progress.find("** OUTPUT FOR RANDOM VIBRATION **") != std::string::npos;
}

// Turns the severity into the words used in mistakes.txt. A value outside the three cases gives an
// empty string, which equals no word in the table.
std::string Severity(const Diagnostic& d) {
  switch (d.severity) {
    case DiagnosticSeverity::kError: return "error";
    case DiagnosticSeverity::kWarning: return "warning";
    case DiagnosticSeverity::kUndecided: return "undecided";
  }
  return {};
}

// One row of mistakes.txt: the deck file name, the line and column of the first diagnostic, a
// severity word ("error", "warning", "undecided" or "none"), the run outcome word, and text the
// first hint must contain.
struct MistakeCase {
  std::string deck;
  int line = 0;
  int column = 0;
  std::string severity;
  std::string run;
  std::string hint;
};

// Blank lines and lines starting with '#' are skipped. The first five fields are split on
// whitespace, and the rest of the line, with leading whitespace dropped, is the hint, so it may
// hold spaces. For example, "x.dat 15 1 error fatal MASS needs 7 numbers" gives the hint "MASS
// needs 7 numbers".
std::vector<MistakeCase> MistakeCases() {
  std::vector<MistakeCase> cases;
  std::istringstream in(ReadFile(DecksFolder() / "mistakes" / "mistakes.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    MistakeCase c;
    fields >> c.deck >> c.line >> c.column >> c.severity >> c.run;
    std::getline(fields >> std::ws, c.hint);
    cases.push_back(c);
  }
  return cases;
}

TEST(MistakeDecks, FirstDiagnosticPointsAtTheMistake) {
  const std::vector<MistakeCase> cases = MistakeCases();
  // Guards against a table that parses to no rows, where the loop below would pass without
  // checking anything.
  ASSERT_FALSE(cases.empty());
  for (const MistakeCase& c : cases) {
    SCOPED_TRACE(c.deck);
    const CheckedRun run = RunWith(ReadFile(DecksFolder() / "mistakes" / c.deck), kDiagnosticsRecord);
    // Each of the four outcome words is compared both ways. The named outcome's marker must be
    // present, and every other marker absent. A "runs" row therefore also needs no fatal line, no
    // STOP line and no refusal.
    EXPECT_EQ(c.run == "fatal", Fatal(run.files)) << run.files.report;
    EXPECT_EQ(c.run == "runs", Analysed(run.files));
    EXPECT_EQ(c.run == "stop", HasLine(run.files.report, " *** RUN TERMINATED BY 'STOP' KEYWORD ***"));
    EXPECT_EQ(c.run == "refused", HasLine(run.files.report, " ***PROGRAM WILL NOT EXECUTE***"));
    // For a "none" row the run must record no diagnostic at all. The outcome is still checked
    // above.
    if (c.severity == "none") {
      EXPECT_TRUE(run.diagnostics.empty()) << run.diagnosticsFile;
      continue;
    }
    ASSERT_FALSE(run.diagnostics.empty());
    const Diagnostic& first = run.diagnostics.front();
    EXPECT_EQ(first.line, c.line) << run.diagnosticsFile;
    EXPECT_EQ(first.column, c.column) << run.diagnosticsFile;
    EXPECT_EQ(Severity(first), c.severity) << run.diagnosticsFile;
    EXPECT_FALSE(first.followOn);
    // find on an empty table hint returns 0, so a row without a hint accepts any hint.
    EXPECT_NE(first.hint.find(c.hint), std::string::npos) << first.hint;
    // A run that its input stops has an error; one that is analysed has none.
    const bool anyError = std::any_of(run.diagnostics.begin(), run.diagnostics.end(), [](const Diagnostic& d) {
      return d.severity == DiagnosticSeverity::kError;
    });
    // For example, a "refused" or "runs" row may carry warnings but no error, while a "fatal" or
    // "stop" row must carry at least one error somewhere, not necessarily first.
    EXPECT_EQ(anyError, c.run == "fatal" || c.run == "stop");
  }
}

// The reverse check: each .dat file in the folder must have a table row. Files with other
// extensions, such as mistakes.txt itself, are skipped.
TEST(MistakeDecks, EveryDeckIsInTheTable) {
  const std::vector<MistakeCase> cases = MistakeCases();
  for (const fs::directory_entry& entry : fs::directory_iterator(DecksFolder() / "mistakes")) {
    if (entry.path().extension() != ".dat") continue;
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const MistakeCase& c) { return c.deck == name; }))
        << name << " is missing from mistakes.txt";
  }
}

// A line of the report that says something went wrong with the input. (The
// lines about the mass component file, a listing beside the deck, are not.)
bool LooksLikeMessage(const std::string& line) {
  // A case-sensitive substring test against upper-case words. For example, "*** INPUT ERROR ***"
  // matches through "ERROR". The caller drops deck text, outcome lines and analysis refusals, so a
  // broad match only adds lines to check.
  static const std::vector<std::string> kWords = {
      "ERROR",   "INVALID",    "UNRECOGNIZED", "IGNORE",  "MUST",        "ENCOUNTERED", "CANNOT",
      "WILL NOT", "TERMINATE", "NEVER",        "TRUNCATED", "TOO LONG",  "NOT SET",     "INSUFFICIENT",
      "NOT GOOD", "CHECK YOUR", "BAD DATA",    "MISSING", "NOT BATTERED"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](const std::string& w) { return line.find(w) != std::string::npos; });
}

// Only spaces are stripped, trailing first, then leading. A line of blanks becomes empty, and tabs
// are kept.
std::string Trim(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : line.substr(first);
}

// Every input message of the report is a recorded diagnostic with a deck
// position: a check run of each deck (so that the report holds the input
// phase only), each message line found in the message of a diagnostic.
void ExpectEveryMessageRecorded(const std::string& deck) {
  // Both records are given: the diagnostics file is written, and check=1 keeps the report to the
  // input phase.
  const CheckedRun run = RunWith(deck, std::string(kDiagnosticsRecord) + kCheckRecord);
  // These are compared with trimmed lines, so they carry no leading blank.
  const std::vector<std::string> outcomeLines = {"*** FATAL ERROR IN INPUT DATA ***", "*** EXEC   UTION TERMINATED ***",
                                                 "*** RUN TERMINATED BY 'STOP' KEYWORD ***",
                                                 "*** INPUT CHECKED - NO ANALYSIS REQUESTED (CHECK RUN) ***"};
  // The reader shows a record five cells to a line: a line whose cells are
  // blank continues the message recorded just before.
  const auto blankContinuation = [](const std::string& line) {
    // The four characters ` - "` are skipped. The line must then end in exactly 20 blanks and
    // `",`, for example `... - "                    ",`. That is an empty cell the reader prints
    // after a recorded one.
    const std::size_t open = line.find(" - \"");
    return open != std::string::npos && line.size() >= open + 4 &&
           line.substr(open + 4) == std::string(20, ' ') + "\",";
  };
  // Carried from line to line, so a blank continuation counts only right after a recorded or
  // continued line. A run of several blank rows after one recorded message is accepted.
  bool previousRecorded = false;
  for (const std::string& raw : Lines(run.files.report)) {
    const std::string line = Trim(raw);
    // Trimmed first, so the deck search and the comparisons with outcomeLines work on unpadded
    // text.
    if (line.empty() || !LooksLikeMessage(line)) continue;
    // The title and echoed deck lines are the deck's own text.
    if (deck.find(line) != std::string::npos) continue;
    if (std::find(outcomeLines.begin(), outcomeLines.end(), line) != outcomeLines.end()) continue;
    // The refusals of the analysis itself (checked before any stiffness work
    // in a check run) are the report's, not input messages.
    const std::string analysisEnd = "PROGRAM WILL NOT EXECUTE ***";
    // Four forms are skipped: the bare "***PROGRAM WILL NOT EXECUTE***", any line naming an
    // INADMISSABLE VALUE, the heading "* INPUT ERROR :", and any longer line ending in the suffix.
    // For example, "*** NUMBER OF FREQUENCIES (      1401) EXCEEDS 500 - PROGRAM WILL NOT EXECUTE
    // ***" ends in it. The size test keeps compare inside the line.
    const bool analysisRefusal = line == "***PROGRAM WILL NOT EXECUTE***" ||
                                 line.find("INADMISSABLE VALUE") != std::string::npos ||
                                 line == "* INPUT ERROR :" ||  // the heading of a frequency range that runs backwards
                                 (line.size() > analysisEnd.size() &&
                                  line.compare(line.size() - analysisEnd.size(), analysisEnd.size(), analysisEnd) == 0);
    if (analysisRefusal) continue;
    // Only diagnostics marked inReport count, and the report line need only be a substring of the
    // message. A message that fills several report lines therefore matches each of them.
    const bool recorded = std::any_of(run.diagnostics.begin(), run.diagnostics.end(), [&](const Diagnostic& d) {
      return d.inReport && d.message.find(line) != std::string::npos;
    });
    const bool continued = previousRecorded && blankContinuation(line);
    EXPECT_TRUE(recorded || continued) << "report line without a diagnostic: " << line;
    previousRecorded = recorded || continued;
  }
  // These checks cover every diagnostic, including those not shown in the report. Positions must
  // be positive only when the context held work items; a deck without any is exempt.
  for (const Diagnostic& d : run.diagnostics) {
    EXPECT_NE(d.severity, DiagnosticSeverity::kUndecided) << d.message;
    EXPECT_FALSE(d.message.empty());
    if (run.deckHasItems) {
      EXPECT_GT(d.line, 0) << d.message;
      EXPECT_GT(d.column, 0) << d.message;
    }
  }
  // The file holds one line per diagnostic.
  EXPECT_EQ(Lines(run.diagnosticsFile).size(), run.diagnostics.size());
}

// Every table row is used here, including "none" rows, which must then show no message line at
// all.
TEST(InputMessages, EveryMessageOfTheMistakeDecksIsRecordedWithItsPosition) {
  for (const MistakeCase& c : MistakeCases()) {
    SCOPED_TRACE(c.deck);
    ExpectEveryMessageRecorded(ReadFile(DecksFolder() / "mistakes" / c.deck));
  }
}

// Paths are collected and sorted because directory_iterator gives no fixed order. The traces then
// come out in the same order on every run.
TEST(InputMessages, EveryMessageOfTheHostileDecksIsRecordedWithItsPosition) {
  std::vector<fs::path> decks;
  for (const fs::directory_entry& entry : fs::directory_iterator(DecksFolder() / "hostile")) {
    if (entry.path().extension() == ".dat") decks.push_back(entry.path());
  }
  std::sort(decks.begin(), decks.end());
  ASSERT_FALSE(decks.empty());
  for (const fs::path& deck : decks) {
    SCOPED_TRACE(deck.filename().string());
    ExpectEveryMessageRecorded(ReadFile(deck));
  }
}

// The first errors after the first one are marked as its consequences.
TEST(InputMessages, FollowOnMessagesAreMarked) {
  // This deck needs at least three diagnostics. Only the first may lack followOn, and the
  // serialized file must show the flag as true.
  const CheckedRun run = RunWith(ReadFile(DecksFolder() / "mistakes" / "lower_case_foundation.dat"), kDiagnosticsRecord);
  ASSERT_GT(run.diagnostics.size(), 2u);
  EXPECT_FALSE(run.diagnostics[0].followOn);
  for (std::size_t i = 1; i < run.diagnostics.size(); ++i) EXPECT_TRUE(run.diagnostics[i].followOn) << i;
  EXPECT_NE(run.diagnosticsFile.find("\"followOn\":true"), std::string::npos);
}

// The whole first line is compared, so key order, number format and escaping are all fixed. Keys
// come in the order severity, line, column, item, message, hint, followOn, inReport. The message's
// quotes appear as \" in the file, and the cell is padded to 20 characters.
TEST(DiagnosticsFile, HoldsOneJsonObjectPerLine) {
  const CheckedRun run = RunWith(ReadFile(DecksFolder() / "mistakes" / "mass_six_numbers_pile.dat"), kDiagnosticsRecord);
  const std::vector<std::string> lines = Lines(run.diagnosticsFile);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "{\"severity\":\"error\",\"line\":15,\"column\":1,\"item\":\"LAYE\","
            "\"message\":\"*** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \\\"LAYE                \\\",\","
            "\"hint\":\"MASS needs 7 numbers, found 6\",\"followOn\":false,\"inReport\":true}");
}

TEST(DiagnosticsFile, EscapesQuotesBackslashesControlAndInvalidBytes) {
  // The third deck line holds a double quote, a backslash, the control byte 0x01, a lone 0xff byte
  // (not valid UTF-8) and a two-byte UTF-8 sequence. That whole line becomes the diagnostic's
  // item.
  const std::string deck = std::string("TITLE\nT\n\"\\\x01\xff\xc3\xa9\nSTOP\n");
  const CheckedRun run = RunWith(deck, kDiagnosticsRecord);
  ASSERT_FALSE(run.diagnostics.empty());
  EXPECT_NE(run.diagnosticsFile.find("\"item\":\"\\\"\\\\\\u0001\\u00ff\xc3\xa9\""), std::string::npos)
      << run.diagnosticsFile;
}

// A report without the lines that name the run's folder and time.
std::string WithoutFolderAndTime(const std::string& report) {
  // Each kept line gets a '\n', so a last line without one gains it. Both reports being compared
  // are changed the same way.
  std::string kept;
  for (const std::string& line : Lines(report)) {
    if (line.find("Path to file locations") != std::string::npos || line.find("Time:") != std::string::npos) continue;
    kept += line + "\n";
  }
  return kept;
}

TEST(DiagnosticsFile, NotWrittenWithoutItsRecordAndReportUnchangedWithIt) {
  // This deck gives no diagnostics, so the recorded run writes the file yet leaves it empty. The
  // report, apart from folder and time, and the plot must match the plain run byte for byte.
  const std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  const CheckedRun plain = RunWith(deck, "");
  const CheckedRun recorded = RunWith(deck, kDiagnosticsRecord);
  EXPECT_FALSE(plain.diagnosticsFileWritten);
  EXPECT_TRUE(recorded.diagnosticsFileWritten);
  EXPECT_EQ(recorded.diagnosticsFile, "");
  EXPECT_EQ(WithoutFolderAndTime(plain.files.report), WithoutFolderAndTime(recorded.files.report));
  EXPECT_EQ(plain.files.plot, recorded.files.plot);
}

// WriteFreshFile takes a name, the content and an error string it fills on failure, and returns
// whether it wrote.
TEST(DiagnosticsFile, ReplacesALinkWithoutFollowingItAndRefusesADirectory) {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  WriteFile("target.txt", "keep me\n");
  // The name starts out as a link to target.txt. The write must replace the link itself and leave
  // the target's text as it was.
  ASSERT_EQ(symlink("target.txt", "diag.jsonl"), 0);
  std::string error;
  ASSERT_TRUE(WriteFreshFile("diag.jsonl", "{}\n", error)) << error;
  EXPECT_EQ(ReadFile("target.txt"), "keep me\n");
  EXPECT_EQ(ReadFile("diag.jsonl"), "{}\n");
  struct stat st {};
  // lstat does not follow links, so S_ISREG shows the name itself is now a regular file rather
  // than a link.
  ASSERT_EQ(lstat("diag.jsonl", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  fs::create_directory("folder.jsonl");
  // A directory is refused and left in place.
  EXPECT_FALSE(WriteFreshFile("folder.jsonl", "{}\n", error));
  EXPECT_TRUE(fs::is_directory("folder.jsonl"));

  // A device (the test's own node) and a link to it are left as they are.
  ASSERT_EQ(mknod("device.node", S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(symlink("device.node", "device.jsonl"), 0);
  // Both the node and a link to it must fail with the same text. The checks after the loop show
  // that neither was replaced: the link is still a link and the node is still a character device.
  for (const char* name : {"device.node", "device.jsonl"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(WriteFreshFile(name, "{}\n", error));
    EXPECT_EQ(error, "not a regular file");
  }
  EXPECT_TRUE(fs::is_symlink("device.jsonl"));
  ASSERT_EQ(lstat("device.node", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A new name is created, and written again it is replaced.
  ASSERT_TRUE(WriteFreshFile("fresh.jsonl", "{\"a\": 1}\n", error)) << error;
  EXPECT_EQ(ReadFile("fresh.jsonl"), "{\"a\": 1}\n");
  ASSERT_TRUE(WriteFreshFile("fresh.jsonl", "{}\n", error)) << error;
  EXPECT_EQ(ReadFile("fresh.jsonl"), "{}\n");
  // A folder that does not exist is told as such.
  EXPECT_FALSE(WriteFreshFile("no/such/folder.jsonl", "{}\n", error));
  // The error text for a missing parent folder is the C library's message for ENOENT.
  EXPECT_EQ(error, std::strerror(ENOENT));
}

TEST(DiagnosticsFile, AFileThatCannotBeWrittenIsToldOnTheConsole) {
  // The record names a path under folders that do not exist. The failure is reported on the
  // console, and the run still goes on to the analysis.
  const CheckedRun run = RunWith(testing::ExampleDeck("compressor_halfspace.dat"), "diagnostics=no/such/folder/d.jsonl\n");
  EXPECT_NE(run.console.find("*** CANNOT WRITE DIAGNOSTICS FILE: no/such/folder/d.jsonl"), std::string::npos)
      << run.console;
  EXPECT_TRUE(Analysed(run.files));
}

TEST(DiagnosticsFile, NeverReplacesTheDeckOrAnotherRunFile) {
  const std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  // Each name is tried in its own folder. "./report.out" spells the report's name differently, and
  // the clash must still be caught.
  for (const char* name : {"deck.dat", "names.dat", "./report.out"}) {
    SCOPED_TRACE(name);
    testing::TempDir dir;
    testing::ScopedCwd cwd(dir.path());
    const std::string names = testing::StandardNamesFile() + "diagnostics=" + name + "\n";
    WriteFile("names.dat", names);
    WriteFile("deck.dat", deck);
    auto model = std::make_unique<AnalysisModel>();
    RunContext context;
    std::FILE* console = std::tmpfile();
    context.io.SetConsoleStreams(nullptr, console);
    RunEngine(context, *model);
    std::fclose(console);
    EXPECT_EQ(ReadFile("deck.dat"), deck);
    EXPECT_EQ(ReadFile("names.dat"), names);
    // The clash refuses the run before anything is read or written.
    EXPECT_NE(ReadFile("report.out").find("*** DIAGNOSTICS FILE IS THE SAME FILE AS THE "), std::string::npos);
    // The progress file must hold exactly testing::kCompletion, which shows that no phase of the
    // run began.
    EXPECT_EQ(testing::Lines(ReadFile("progress.txt")), testing::kCompletion);
  }
}

TEST(CheckRun, StopsAfterTheInputWithItsClosingLine) {
  const CheckedRun run = RunWith(testing::ExampleDeck("compressor_halfspace.dat"), kCheckRecord);
  // The closing check-run line must be the report's last line.
  const testing::LineList report = testing::TrimmedLines(run.files.report);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), " *** INPUT CHECKED - NO ANALYSIS REQUESTED (CHECK RUN) ***");
  EXPECT_EQ(Lines(run.files.progress).back(), "** COMPUTATIONS COMPLETED **");
  // Neither any stiffness work nor any output heading reaches the progress file, and the plot
  // stays empty.
  EXPECT_EQ(run.files.progress.find("STIFFNESS"), std::string::npos) << run.files.progress;
  EXPECT_FALSE(Analysed(run.files));
  EXPECT_EQ(run.files.plot, "");
  // The input part of the report is the one a full run writes.
  const CheckedRun full = RunWith(testing::ExampleDeck("compressor_halfspace.dat"), "");
  const std::string checked = WithoutFolderAndTime(run.files.report);
  // The checked report is cut at its last line consisting of just "1", which excludes the closing
  // check-run line after it. If no such line exists, rfind gives npos and substr keeps the whole
  // text. The full run's report must begin with exactly this text.
  const std::string echo = checked.substr(0, checked.rfind("\n1\n"));
  EXPECT_EQ(WithoutFolderAndTime(full.files.report).compare(0, echo.size(), echo), 0);
}

// The refusals the analysis makes before any stiffness work are part of the
// check.
TEST(CheckRun, TooManyFrequenciesAreRefusedAsInAFullRun) {
  std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  const std::string step = "150.0, 10.0, 10.0";
  ASSERT_NE(deck.find(step), std::string::npos);
  // Over 10 to 150 with step 0.1 there are (150 − 10) / 0.1 + 1 = 1401 frequencies. That is above
  // the 500 in the message, while the original step of 10 gives 15.
  deck.replace(deck.find(step), step.size(), "150.0, 10.0, 0.1");
  const CheckedRun run = RunWith(deck, kCheckRecord);
  EXPECT_TRUE(HasLine(run.files.report, " *** NUMBER OF FREQUENCIES (      1401) EXCEEDS 500 - PROGRAM WILL NOT EXECUTE ***"))
      << run.files.report;
  EXPECT_FALSE(HasLine(run.files.report, " *** INPUT CHECKED - NO ANALYSIS REQUESTED (CHECK RUN) ***"));
  EXPECT_EQ(run.files.progress.find("STIFFNESS"), std::string::npos);
  EXPECT_EQ(Lines(run.files.progress).back(), "** COMPUTATIONS COMPLETED **");
}

TEST(CheckRun, AFatalDeckEndsAsFatalAndZeroMeansAFullRun) {
  // A deck that is fatal in its input ends as fatal even with check=1, and without the check
  // closing line. check=0 is an ordinary full run.
  const CheckedRun fatal = RunWith(ReadFile(DecksFolder() / "mistakes" / "mass_six_numbers.dat"), kCheckRecord);
  EXPECT_TRUE(Fatal(fatal.files));
  EXPECT_FALSE(HasLine(fatal.files.report, " *** INPUT CHECKED - NO ANALYSIS REQUESTED (CHECK RUN) ***"));
  const CheckedRun full = RunWith(testing::ExampleDeck("compressor_halfspace.dat"), "check=0\n");
  EXPECT_TRUE(Analysed(full.files));
}

}  // namespace
}  // namespace trema

namespace trema {
namespace {

// A deck line of the compressor example replaced, for the cases below.
std::string CompressorWith(std::string_view from, std::string_view to) {
  // Only the first occurrence is replaced. If `from` is absent, EXPECT_NE records a failure and
  // the deck is returned unchanged, so the test goes on.
  std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  const std::size_t at = deck.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) deck.replace(at, from.size(), to);
  return deck;
}

// The deck with every line cut at column 80: what the reader reads of it.
std::string CutAt80(const std::string& deck) {
  std::string cut;
  std::istringstream in(deck);
  // substr(0, 80) keeps columns 1 to 80 of each line. Every line ends in '\n' afterwards,
  // including a last line that had none.
  for (std::string line; std::getline(in, line);) cut += line.substr(0, 80) + "\n";
  return cut;
}

std::string Padded(std::string_view text, std::size_t column) {
  std::string line(text);
  // The text is padded with blanks (or cut) to column − 1 characters, so whatever is appended
  // starts at `column`. For example, Padded("0.0, 0.0,", 78) is 77 characters long.
  line.resize(column - 1, ' ');
  return line;
}

// Text past column 80 is warned at its line and column, the analysis reads
// 80 columns as before: the report is the one of the deck cut at column 80.
TEST(ColumnEighty, TextPastTheLastColumnIsWarnedAndStillIgnored) {
  // column 0 means no warning is expected, and item and hint are then unused.
  struct Case {
    std::string name;
    std::string from;
    std::string to;
    int column;  // 0: no warning
    std::string item;
    std::string hint;
  };
  // First case: "1.2074" occupies columns 78 to 83. The reader keeps "1.2" (columns 78 to 80), and
  // the warning names "074" at column 81. Second: "74" starts at column 86 after blanks. Third: a
  // "$" comment starting at 83 is not warned. Fourth: blanks up to column 119. Fifth: a comment
  // line longer than 80 columns.
  const std::vector<Case> cases = {
      {"a value cut at column 80", "0.0, 0.0, 1.1", Padded("0.0, 0.0,", 78) + "1.2074", 81, "074",
       "\"1.2074\" is cut at column 80 and read as \"1.2\""},
      {"a number after blanks", "0.0, 0.0, 1.1", Padded("0.0, 0.0, 1.1", 86) + "74", 86, "74",
       "text beyond column 80 is not read"},
      {"a comment past column 80", "0.0, 0.0, 1.1", Padded("0.0, 0.0, 1.1", 83) + "$ height", 0, "", ""},
      {"blanks past column 80", "0.0, 0.0, 1.1", Padded("0.0, 0.0, 1.1", 120), 0, "", ""},
      {"a comment line", "$ radius of the mat", "$ radius of the mat" + std::string(70, '-') + " 74", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string deck = CompressorWith(c.from, c.to);
    const CheckedRun run = RunWith(deck, kDiagnosticsRecord);
    // The cut deck runs without the diagnostics record. Equal reports show the warning changes
    // nothing the report says, in line with inReport being false below.
    const CheckedRun cut = RunWith(CutAt80(deck), "");
    EXPECT_EQ(WithoutFolderAndTime(run.files.report), WithoutFolderAndTime(cut.files.report));
    if (c.column == 0) {
      EXPECT_TRUE(run.diagnostics.empty()) << run.diagnosticsFile;
      continue;
    }
    ASSERT_EQ(run.diagnostics.size(), 1u) << run.diagnosticsFile;
    const Diagnostic& d = run.diagnostics.front();
    EXPECT_EQ(d.severity, DiagnosticSeverity::kWarning);
    EXPECT_EQ(d.line, 19);
    EXPECT_EQ(d.column, c.column);
    EXPECT_EQ(d.item, c.item);
    EXPECT_FALSE(d.inReport);
    EXPECT_EQ(d.message,
              "the deck reads 80 columns: \"" + c.item + "\" at column " + std::to_string(c.column) + " is ignored");
    EXPECT_NE(d.hint.find(c.hint), std::string::npos) << d.hint;
  }
}

// A value a JSON object holds at `path` ("mass.weight.value").
double At(const nlohmann::json& json, const std::string& path) {
  // Walks a dotted path one segment at a time. On an array the segment is turned into an index
  // with stoul; otherwise it is an object key. nlohmann's at() throws on an absent key or an index
  // out of range. For example, "soil.0.density.value" goes soil → element 0 → density → value, and
  // the loop stops at the segment without a dot.
  const nlohmann::json* node = &json;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t dot = path.find('.', start);
    const std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (node->is_array()) {
      node = &node->at(static_cast<std::size_t>(std::stoul(key)));
    } else {
      node = &node->at(key);
    }
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return node->get<double>();
}

// check=1 is always given with the model record, so the echo is written after the input without an
// analysis. A null json comes back when no model.json exists, which is how a refused deck shows.
nlohmann::json ModelEcho(const std::string& deck, std::string_view records = "") {
  testing::TempDir dir;
  testing::ScopedCwd cwd(dir.path());
  WriteFile("names.dat", testing::StandardNamesFile() + "model=model.json\ncheck=1\n" + std::string(records));
  WriteFile("deck.dat", deck);
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  std::FILE* console = std::tmpfile();
  context.io.SetConsoleStreams(nullptr, console);
  RunEngine(context, *model);
  std::fclose(console);
  if (!fs::exists("model.json")) return nlohmann::json();
  return nlohmann::json::parse(ReadFile("model.json"));
}

// The echo of the compressor example against figures worked out by hand
// from its deck: a mat of radius 3 m, 250 Mg, the half-space Vs 180 m/s,
// 18.5 kN/m3, nu 0.33; Fx 12 kN 0.8 m below the centre of gravity.
TEST(ModelEcho, FiguresOfTheCompressorDeckByHand) {
  const nlohmann::json echo = ModelEcho(testing::ExampleDeck("compressor_halfspace.dat"));
  ASSERT_TRUE(echo.is_object());
  const double pi = 3.14159265358979323846;
  // Worked figures: area = π · 3² ≈ 28.274; rho = 18.5 / 9.81 ≈ 1.8858; g = 1.8858 · 180² ≈ 61101.
  const double area = pi * 9.0;
  const double rho = 18.5 / 9.81;
  const double g = rho * 180.0 * 180.0;
  struct Case {
    const char* path;
    double expected;
  };
  // Worked figures: bearing pressure = 2452.5 / 28.274 ≈ 86.74; vp = 180 · √(1.34 / 0.34) ≈ 357.3;
  // My = −0.8 · 12 = −9.6; the load point height is 1.1 − 0.8 = 0.3; count = (150 − 10) / 10 + 1 =
  // 15; a0 runs from 10 · 3 / 180 ≈ 0.167 to 150 · 3 / 180 = 2.5.
  const Case cases[] = {
      {"foundation.planArea.value", area},
      {"foundation.halfDiagonal.value", 3.0},
      {"mass.mass.value", 250.0},
      {"mass.weight.value", 250.0 * 9.81},
      {"mass.bearingPressure.value", 250.0 * 9.81 / area},
      {"mass.concreteThickness.value", 250.0 / (2.4 * area)},
      {"mass.centreOfGravity.height.value", 1.1},
      {"mass.radiusOfGyration.x.value", std::sqrt(850.0 / 250.0)},
      {"mass.radiusOfGyration.z.value", std::sqrt(1125.0 / 250.0)},
      {"soil.0.density.value", rho},
      {"soil.0.shearModulus.value", g},
      {"soil.0.dampingPercent", 5.0},
      {"soil.0.vp.value", 180.0 * std::sqrt(2.0 * 0.67 / 0.34)},
      {"load.atCentreOfGravity.fx.value", 12.0},
      {"load.atCentreOfGravity.fz.value", 8.0},
      {"load.atCentreOfGravity.my.value", -0.8 * 12.0},
      {"load.loadPointFromCentreOfGravity.z.value", -0.8},
      {"load.loadPoint.height.value", 1.1 - 0.8},
      {"sweep.minimum", 10.0},
      {"sweep.maximum", 150.0},
      {"sweep.step", 10.0},
      {"sweep.count", 15.0},
      {"sweep.maximumHz", 150.0 / (2.0 * pi)},
      {"sweep.maximumRpm", 150.0 * 60.0 / (2.0 * pi)},
      {"a0.minimum", 10.0 * 3.0 / 180.0},
      {"a0.maximum", 150.0 * 3.0 / 180.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The tolerance is relative, 1e-6 · |expected|, with a floor of 1e-6 for values below 1. For
    // example, the weight 2452.5 allows about 0.00245.
    EXPECT_NEAR(At(echo, c.path), c.expected, 1e-6 * std::max(1.0, std::abs(c.expected)));
  }
  EXPECT_EQ(echo["units"]["system"], "SI");
  EXPECT_EQ(echo["mass"]["bearingPressure"]["unit"], "kN/m**2");
  EXPECT_EQ(echo["soil"][0]["name"], "HALF-SPACE");
  EXPECT_EQ(echo["load"]["kind"], "NONQ");
  // The sweep's deck position: the line of "150.0, 10.0, 10.0".
  EXPECT_EQ(echo["sweep"]["line"], 32);
  EXPECT_EQ(echo["sweep"]["column"], 1);
}

TEST(ModelEcho, AStepOfZeroIsTheStepOfOneTheAnalysisUses) {
  // A step of 0 is echoed as 1, so 10 to 50 gives (50 − 10) / 1 + 1 = 41 frequencies.
  const nlohmann::json echo = ModelEcho(CompressorWith("150.0, 10.0, 10.0", "50.0, 10.0, 0.0"));
  ASSERT_TRUE(echo.is_object());
  EXPECT_EQ(At(echo, "sweep.step"), 1.0);
  EXPECT_EQ(At(echo, "sweep.count"), 41.0);
}

TEST(ModelEcho, PilesAndLayersOfTheGroupExample) {
  const nlohmann::json echo = ModelEcho(testing::ExampleDeck("pile_group_interaction.dat"));
  ASSERT_TRUE(echo.is_object());
  EXPECT_EQ(At(echo, "piles.count"), 9.0);
  EXPECT_NEAR(At(echo, "piles.diameter.value"), 0.6, 1e-12);
  // 14 / 0.6 ≈ 23.33.
  EXPECT_NEAR(At(echo, "piles.slenderness"), 14.0 / 0.6, 1e-9);
  // Es of the top layer: 2 (1 + 0.4) rho Vs^2, rho = 17.5 / 9.81, Vs 110.
  const double es = 2.0 * 1.4 * 17.5 / 9.81 * 110.0 * 110.0;
  // Worked: es = 2.8 · 1.78389 · 12100 ≈ 60438, so the ratio is 3.0e7 / 60438 ≈ 496.4. The
  // tolerance is relative, as above.
  EXPECT_NEAR(At(echo, "piles.modulusRatio"), 3.0e7 / es, 1e-6 * 3.0e7 / es);
  ASSERT_EQ(echo["soil"].size(), 5u);
  EXPECT_EQ(echo["soil"][4]["name"], "BELOW");
  EXPECT_NEAR(At(echo, "soil.2.thickness.value"), 4.0, 1e-12);
  // Worked: 150 · 0.3 / 110 ≈ 0.409.
  EXPECT_NEAR(At(echo, "a0.maximum"), 150.0 * 0.3 / 110.0, 1e-9);
}

// No record, no file; with it the report is the same; a refused deck writes
// none; a name that is another run file is refused and that file kept.
TEST(ModelEcho, WrittenOnlyWhenAskedAndOnlyForAnAcceptedDeck) {
  const std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  const CheckedRun plain = RunWith(deck, "");
  const CheckedRun with = RunWith(deck, "model=model.json\n");
  EXPECT_EQ(WithoutFolderAndTime(plain.files.report), WithoutFolderAndTime(with.files.report));
  EXPECT_EQ(plain.files.plot, with.files.plot);
  // The fatal deck is refused in its input, so no model.json exists and ModelEcho returns null.
  EXPECT_TRUE(ModelEcho(ReadFile(DecksFolder() / "mistakes" / "mass_six_numbers.dat")).is_null());
  {
    testing::TempDir dir;
    testing::ScopedCwd cwd(dir.path());
    // The model record names the deck itself. The deck's text must survive, and the report must
    // name the clash.
    WriteFile("names.dat", testing::StandardNamesFile() + "model=deck.dat\ncheck=1\n");
    WriteFile("deck.dat", deck);
    auto model = std::make_unique<AnalysisModel>();
    RunContext context;
    std::FILE* console = std::tmpfile();
    context.io.SetConsoleStreams(nullptr, console);
    RunEngine(context, *model);
    std::fclose(console);
    EXPECT_EQ(ReadFile("deck.dat"), deck);
    // The model record is one of the run's output records: a name that is
    // the deck refuses the run before anything is opened.
    EXPECT_NE(ReadFile("report.out").find("*** MODEL FILE IS THE SAME FILE AS THE INPUT FILE: deck.dat ***"),
              std::string::npos);
  }
}

// What the analysis refuses from the data alone before its first frequency,
// a check run refuses with the same message.
TEST(CheckRun, RefusesWhatTheAnalysisRefusesBeforeItsFirstFrequency) {
  struct Case {
    const char* name;
    std::string deck;
    const char* line;
  };
  const std::string pile = testing::ExampleDeck("pile_group_interaction.dat");
  std::string pileWithoutVs = pile;
  // Only the first five characters, "400.0", of that row are replaced, which makes its first value
  // "0.0" and leaves the rest of the row.
  pileWithoutVs.replace(pileWithoutVs.find("400.0, 20.0, 0.3, 0.03"), 5, "0.0");
  const std::vector<Case> cases = {
      {"half-space without shear wave velocity", CompressorWith("180.0, 18.5", "0.0, 18.5"),
       " ***INADMISSABLE VALUE FOR SHEAR WAVE VELOCITY OF HALF-SPACE ( 0.00E+00) ***"},
      {"no shear wave velocity below the piles", pileWithoutVs,
       " ***INADMISSABLE VALUE FOR SHEAR WAVE VELOCITY BELOW PILE TIP ( 0.00E+00) ***"},
      {"a frequency range that runs backwards", CompressorWith("150.0, 10.0, 10.0", "10.0, 150.0, 10.0"),
       "  MAXIMUM FREQUENCY IS SMALLER THAN MINIMUM FREQUENCY"},
      {"a pile segment without bending stiffness",
       [&pile] {
         // The lambda is called at once, so the case holds the pile deck with the last value of
         // segment 4 set to zero.
         std::string deck = pile;
         const std::string row = "4, 4.00, 0.3, 0.3, 0.28274, 0.006362";
         deck.replace(deck.find(row), row.size(), "4, 4.00, 0.3, 0.3, 0.28274, 0.0");
         return deck;
       }(),
       " *** SEGMENT   4 HAS ZERO BENDING STIFFNESS (E*I) ABOUT X ***"},
      {"too many frequencies", CompressorWith("150.0, 10.0, 10.0", "150.0, 10.0, 0.1"),
       " *** NUMBER OF FREQUENCIES (      1401) EXCEEDS 500 - PROGRAM WILL NOT EXECUTE ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each deck runs twice. Both the full run and the check run must print the same refusal line.
    // The check run must not claim a clean check ending, yet its progress still ends with the
    // completion line.
    const CheckedRun full = RunWith(c.deck, "");
    const CheckedRun checked = RunWith(c.deck, kCheckRecord);
    EXPECT_TRUE(HasLine(full.files.report, c.line)) << full.files.report;
    EXPECT_TRUE(HasLine(checked.files.report, c.line)) << checked.files.report;
    EXPECT_FALSE(HasLine(checked.files.report, " *** INPUT CHECKED - NO ANALYSIS REQUESTED (CHECK RUN) ***"));
    EXPECT_EQ(Lines(checked.files.progress).back(), "** COMPUTATIONS COMPLETED **");
  }
}

}  // namespace
}  // namespace trema
