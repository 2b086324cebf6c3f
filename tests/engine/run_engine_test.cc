// Whole runs through RunEngine: outcomes, run files and the names file.
#include "report/run_context.h"
#include "engine/run_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ReadFile;
using testing::RunDeck;
using testing::RunDeckIn;
using testing::ScopedCwd;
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

using testing::Console;

// A deck whose only keyword is STOP writes the stop message and nothing before it, not even a
// title page or the reading-input line, and still creates an empty plot file; the progress file
// gets just the completion line.
TEST(RunEngine, StopOnlyDeckWritesTheStopMessageAndTheCompletionLine) {
  const testing::RunFiles files = RunDeck("STOP\n");
  EXPECT_EQ(Lines(files.report), kStopMessage);
  EXPECT_EQ(Lines(files.progress), kCompletion);
  EXPECT_EQ(files.plot, "");
}

// Each deck reaches end of input without a terminating keyword: comment lines starting with '$',
// blank and whitespace-only lines, and the NARR/ECHO/LONG switches all pass without an error. The
// report then ends with the end-of-words and end-of-input messages, followed by the stop message.
TEST(RunEngine, EmptyDeckEndsWithTheEndOfFileMessagesAndTheStopMessage) {
  for (const char* deck : {"", "$ only a comment\n\n   \n", "NARR\nECHO\nLONG\n"}) {
    SCOPED_TRACE(deck);
    const testing::RunFiles files = RunDeck(deck);
    EXPECT_EQ(Lines(files.report), Join({kEndOfWords, kEndOfInput, kStopMessage}));
    EXPECT_EQ(Lines(files.progress), kCompletion);
  }
}

// RUN with no foundation or load data gets the insufficient-data message, two blank lines before
// it, then the fatal message rather than the stop message.
TEST(RunEngine, RunWithoutFoundationOrLoadIsInsufficient) {
  const testing::RunFiles files = RunDeck("RUN\n");
  EXPECT_EQ(Lines(files.report),
            Join({{"", "", " INSUFFICIENT INPUT DATA TO COMPLETE RUN", " PROGRAM WILL TERMINATE"}, kFatalMessage}));
  EXPECT_EQ(Lines(files.progress), kCompletion);
}

// An unrecognised line inside FOUN data marks the input fatal, so the report ends with the fatal
// message and the later STOP never prints its termination line.
TEST(RunEngine, FatalInputErrorWinsOverStop) {
  const testing::RunFiles files = RunDeck("FOUN\nXXXX\nSTOP\n");
  const LineList lines = Lines(files.report);
  ASSERT_GE(lines.size(), kFatalMessage.size());
  // The cast gives the iterator subtraction a signed distance, so the last kFatalMessage.size()
  // lines of the report can be compared.
  EXPECT_EQ(LineList(lines.end() - static_cast<long>(kFatalMessage.size()), lines.end()), kFatalMessage);
  EXPECT_EQ(testing::Count(files.report, "RUN TERMINATED"), 0);
  EXPECT_EQ(Lines(files.progress), kCompletion);
}

// A deck complete except for gravity fails only the gravity check. No insufficient-data message is
// written and no results are printed, and the plot stays empty. The progress file still shows the
// reading-input line before the completion line.
TEST(RunEngine, CompleteDeckWithoutGravityIsNotAnalysed) {
  const testing::RunFiles files = RunDeck(testing::TestDeck("frame_no_gravity.dat"));
  const LineList lines = Lines(files.report);
  const LineList tail = Join({{"", "", " GRAVITATIONAL CONSTANT NOT SET", " PROGRAM WILL TERMINATE"}, kFatalMessage});
  ASSERT_GE(lines.size(), tail.size());
  EXPECT_EQ(LineList(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);
  EXPECT_EQ(testing::Count(files.report, "INSUFFICIENT"), 0);
  EXPECT_EQ(testing::Count(files.report, "RESULTS"), 0);
  EXPECT_EQ(files.plot, "");
  EXPECT_EQ(Lines(files.progress), Join({{"", "", "** READING INPUT DATA **"}, kCompletion}));
}

TEST(RunEngine, DeckWithoutLoadAndGravityIsInsufficientOnly) {
  std::string deck = testing::TestDeck("frame_no_gravity.dat");
  // Cutting the deck at its first LOAD and appending RUN leaves both load and gravity missing;
  // only the insufficient message appears, so that check comes before the gravity check.
  deck = deck.substr(0, deck.find("LOAD")) + "RUN\n";
  const testing::RunFiles files = RunDeck(deck);
  const LineList lines = Lines(files.report);
  const LineList tail =
      Join({{"", "", " INSUFFICIENT INPUT DATA TO COMPLETE RUN", " PROGRAM WILL TERMINATE"}, kFatalMessage});
  ASSERT_GE(lines.size(), tail.size());
  EXPECT_EQ(LineList(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);
  EXPECT_EQ(testing::Count(files.report, "GRAVITATIONAL"), 0);
}

// Without TITL there is no title page or data echo, and the progress file lacks the reading-input
// line. Every results header then shows the default banner instead of a title.
TEST(RunEngine, WithoutTitleTheResultsHeaderShowsTheBanner) {
  const testing::RunFiles files = RunDeck(testing::TestDeck("frame_no_title.dat"));
  EXPECT_EQ(testing::Count(files.report, "Trema Version"), 0);
  EXPECT_EQ(testing::Count(files.report, "DATA ECHO"), 0);
  const LineList lines = TrimmedLines(files.report);
  const std::string banner = std::string(" ") + kDefaultTitle;
  int headers = 0;
  // The bound i + 3 < size keeps lines[i + 3] in range; each banner found must be followed by a
  // blank line and "RESULTS" with its underline, both indented 33 columns.
  for (std::size_t i = 0; i + 3 < lines.size(); ++i) {
    if (lines[i] == banner) {
      EXPECT_EQ(lines[i + 1], "");
      EXPECT_EQ(lines[i + 2], std::string(33, ' ') + "RESULTS");
      EXPECT_EQ(lines[i + 3], std::string(33, ' ') + "*******");
      ++headers;
    }
  }
  EXPECT_GE(headers, 1);
  EXPECT_EQ(testing::Count(files.progress, "READING INPUT DATA"), 0);
  EXPECT_TRUE(files.progress.ends_with("\n\n** COMPUTATIONS COMPLETED **\n"));
}

// An error costs only its own line. XYZW is rejected, and CIRC outside FOUN gets its own message.
// The "5.0" meant as CIRC data is then read as a keyword and rejected too. Each message is
// preceded by two blank lines.
TEST(RunEngine, UnknownAndMisplacedKeywordsCostOnlyTheirLine) {
  const testing::RunFiles files = RunDeck("XYZW\nCIRC\n5.0\nSTOP\n");
  EXPECT_EQ(TrimmedLines(files.report), Join({{"", "", " UNRECOGNIZED KEYWORD - XYZW", "", "",
                                               " CIRC SUBKEYWORD MUST BE PRECEEDED BY FOUNDATION KEYWORD",
                                               "", "", " UNRECOGNIZED KEYWORD - 5.0"},
                                              kStopMessage}));
}

// NOEC before TITL suppresses the title page and echo, yet the progress file still gets the
// reading-input line, so that line does not depend on echoing.
TEST(RunEngine, NoEchoBeforeTitleWritesNoTitlePageButTheProgressLine) {
  const testing::RunFiles files = RunDeck("NOEC\nTITL\nQUIET RUN\nSTOP\n");
  EXPECT_EQ(Lines(files.report), kStopMessage);
  EXPECT_EQ(Lines(files.progress), Join({{"", "", "** READING INPUT DATA **"}, kCompletion}));
}

// With echo on, TITL writes a title page. It shows the preparer and the deck, report and plot
// names from the standard names file, plus the version banner exactly once.
TEST(RunEngine, TitleWithEchoWritesTheTitlePageAndTheDataEchoHeader) {
  const testing::RunFiles files = RunDeck("TITL\nMACHINE BLOCK ON PILES\nSTOP\n");
  const LineList lines = TrimmedLines(files.report);
  EXPECT_TRUE(testing::HasLine(files.report, "     This model was prepared by:"));
  EXPECT_TRUE(testing::HasLine(files.report, "     Test Engineer"));
  EXPECT_TRUE(testing::HasLine(files.report, "     Name of input data file     : deck.dat"));
  EXPECT_TRUE(testing::HasLine(files.report, "     Name of output file         : report.out"));
  EXPECT_TRUE(testing::HasLine(files.report, "     Name of plot output file    : plot.dat"));
  EXPECT_EQ(testing::Count(files.report, "      Trema Version 2026.1"), 1);
  ASSERT_GE(lines.size(), 10u);
  // The last 10 trimmed lines are two blanks, the title, a blank, "DATA ECHO" and its underline at
  // 22 columns, and then the four stop-message lines (6 + 4 = 10).
  const LineList tail(lines.end() - 10, lines.end());
  EXPECT_EQ(tail, Join({{"", "", " MACHINE BLOCK ON PILES", "", std::string(22, ' ') + "DATA ECHO",
                         std::string(22, ' ') + "*********"},
                        kStopMessage}));
}

// RunDeckIn keeps the run in a known folder so its temporary files can be inspected. The work file
// holds the deck one keyword per line, so "FOUN,PILE" is split at the comma. The scratch file
// holds a single blank line.
TEST(RunEngine, WorkAndScratchFilesStayOnDisk) {
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  const testing::RunFiles files = RunDeckIn(context, dir.path(), *model, "FOUN,PILE\nSTOP\n");
  EXPECT_EQ(TrimmedLines(files.work), (LineList{"FOUN", "PILE", "STOP"}));
  EXPECT_EQ(ReadFile(dir.path() / "scratch.tmp"), " \n");
  // The mass component file is only read: a missing one is not created.
  EXPECT_FALSE(fs::exists(dir.path() / "mass.dat"));
}

// The same context and model run twice in one folder. The first run has two unrecognised words,
// XYZW and ABCD; WIDE is accepted and "FIRST RUN" is taken as the title.
TEST(RunEngine, SecondRunInTheSameFolderReplacesTheFirstRunsFiles) {
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  const testing::RunFiles first = RunDeckIn(context, dir.path(), *model, "TITL\nFIRST RUN\nWIDE\nXYZW\nABCD\nSTOP\n");
  EXPECT_EQ(testing::Count(first.report, "UNRECOGNIZED"), 2);
  // Flags are reset by the next run; data arrays are kept.
  model->run.printMatrices = 1;
  model->run.echoInput = 0;
  model->load.harmonicKindGiven = 1;
  model->soil.layerVs[0] = 123.0;
  model->foundation.pileX[4] = 7.5;
  // The second run rewrites every file, so its report and work file show only STOP. SetRunDefaults
  // restores the flags set above, while the soil and pile arrays keep their values.
  const testing::RunFiles second = RunDeckIn(context, dir.path(), *model, "STOP\n");
  EXPECT_EQ(Lines(second.report), kStopMessage);
  EXPECT_EQ(Lines(second.progress), kCompletion);
  EXPECT_EQ(TrimmedLines(second.work), LineList{"STOP"});
  EXPECT_EQ(model->run.printMatrices, 0);
  EXPECT_EQ(model->run.echoInput, 1);
  EXPECT_EQ(model->load.harmonicKindGiven, 0);
  EXPECT_EQ(model->soil.layerVs[0], 123.0);
  EXPECT_EQ(model->foundation.pileX[4], 7.5);
}

// A deck saved with a UTF-8 byte-order mark (as editors on Windows save it)
// is the same deck; a mark anywhere else is a character like any other.
TEST(RunEngine, ALeadingByteOrderMarkIsSkipped) {
  // The plain run is the reference; for cases with the mark skipped, its plot and progress files
  // must match byte for byte.
  const std::string deck = testing::ExampleDeck("compressor_halfspace.dat");
  const std::string mark = "\xEF\xBB\xBF";
  const testing::RunFiles plain = RunDeck(deck);
  struct Case {
    const char* what;
    std::string deck;
    bool same;
  };
  // The 80-column case checks the mark is dropped even when the first line fills a whole card. On
  // the second line the mark stays in front of the deck's first keyword, which then is not
  // recognised.
  const Case cases[] = {
      {"mark before the first line", mark + deck, true},
      {"mark before a first line of 80 columns",
       mark + "$" + std::string(79, '-') + "\n" + deck, true},
      {"mark on the second line", "$ first line\n" + mark + deck, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::RunFiles run = RunDeck(c.deck);
    // UNRECOGNIZED absent exactly when the case is expected to match the plain run.
    EXPECT_EQ(testing::Count(run.report, "UNRECOGNIZED") == 0, c.same);
    if (c.same) {
      EXPECT_EQ(run.plot, plain.plot);
      EXPECT_EQ(run.progress, plain.progress);
    }
  }
}

// Each "\n" gets a "\r" before it, so every line of the deck ends in CRLF. Report, work and
// progress files must match the LF run exactly. The four unrecognised-word messages show no
// carriage return is kept in the words.
TEST(RunEngine, WindowsLineEndsGiveTheSameRun) {
  const std::string deck = "NOEC\nTITL\nLINE ENDS\nWIDE\nXYZW\n3(1.5 )\nDIME\nSTOP\n";
  std::string crlf;
  for (char c : deck) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const testing::RunFiles lf = RunDeck(deck);
  const testing::RunFiles windows = RunDeck(crlf);
  EXPECT_EQ(windows.report, lf.report);
  EXPECT_EQ(windows.work, lf.work);
  EXPECT_EQ(windows.progress, lf.progress);
  EXPECT_EQ(testing::Count(windows.report, "UNRECOGNIZED"), 4);
}

// Records are version, four "r", user, full input path and then "ignored.dat". With only eight
// records the console still asks for the input, output and plot names, and record 8 is never used
// as a file name.
TEST(OpenRunFiles, NamesFileWithEightRecordsAsksForThreeNamesOnTheConsole) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  WriteFile("names.dat", "2026.1\nr\nr\nr\nr\nConsole User\n/somewhere/typed.dat\nignored.dat\n");
  WriteFile("typed.dat", "TITL\nASKED\nSTOP\n");
  Console console("typed.dat\ntyped.out\ntyped.plt\n");
  console.Attach(context);
  RunEngine(context, *model);
  EXPECT_EQ(Lines(console.Output()),
            (LineList{"", "", "       ENTER A FILE NAME FOR YOUR INPUT FILE.", " ENTER >", "", "",
                      "       ENTER A FILE NAME FOR YOUR OUTPUT FILE.", " ENTER >", "", "",
                      "       ENTER A FILE NAME FOR YOUR GRAPHIC DATA FILE.", " ENTER >"}));
  const std::string report = ReadFile("typed.out");
  // The path line is record 7 up to and including its last '/', so "/somewhere/typed.dat" gives
  // "/somewhere/".
  EXPECT_TRUE(testing::HasLine(report, "     Path to file locations      : /somewhere/"));
  EXPECT_TRUE(testing::HasLine(report, "     Name of input data file     : typed.dat"));
  EXPECT_TRUE(testing::HasLine(report, "     Name of output file         : typed.out"));
  EXPECT_TRUE(testing::HasLine(report, "     Name of plot output file    : typed.plt"));
  EXPECT_TRUE(testing::HasLine(report, "     Console User"));
  EXPECT_TRUE(fs::exists("typed.plt"));
  // Records 11 to 14 were not read: the fixed names are used.
  EXPECT_EQ(Lines(ReadFile(kDefaultProgressFileName)), Join({{"", "", "** READING INPUT DATA **"}, kCompletion}));
  EXPECT_TRUE(fs::exists(kDefaultWorkFileName));
  EXPECT_TRUE(fs::exists(kDefaultScratchFileName));
  EXPECT_FALSE(fs::exists(kDefaultMassFileName));
  EXPECT_FALSE(fs::exists("ignored.dat"));
}

// All 14 records end in CRLF. The carriage returns are stripped before the names are used, so
// w.dat opens and no prompt is written. The path is cut after the last backslash of
// "C:\\jobs\\w.dat".
TEST(OpenRunFiles, CompleteNamesFileWritesNothingOnTheConsole) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  // Written on Windows: every record ends with a carriage return.
  std::string names;
  for (const char* record : {"2026.1", "r", "r", "r", "r", "Windows User", "C:\\jobs\\w.dat", "w.dat", "w.out",
                             "w.plt", "w.prg", "w.mas", "w.wrk", "w.scr"}) {
    names += std::string(record) + "\r\n";
  }
  WriteFile("names.dat", names);
  WriteFile("w.dat", "TITL\r\nWINDOWS\r\nSTOP\r\n");
  Console console("");
  console.Attach(context);
  RunEngine(context, *model);
  EXPECT_EQ(console.Output(), "");
  const std::string report = ReadFile("w.out");
  EXPECT_TRUE(testing::HasLine(report, "     Path to file locations      : C:\\jobs\\"));
  EXPECT_TRUE(testing::HasLine(report, "     Name of input data file     : w.dat"));
  EXPECT_TRUE(testing::HasLine(report, "     Windows User"));
  EXPECT_TRUE(testing::HasLine(report, std::string(20, ' ') + "      Trema Version 2026.1      "));
  EXPECT_EQ(Lines(ReadFile("w.prg")), Join({{"", "", "** READING INPUT DATA **"}, kCompletion}));
  EXPECT_TRUE(fs::exists("w.wrk"));
  EXPECT_TRUE(fs::exists("w.scr"));
  EXPECT_TRUE(fs::exists("w.plt"));
  // The mass component file is only read, so naming w.mas does not create it.
  EXPECT_FALSE(fs::exists("w.mas"));
}

// With no names file and an empty console, each of the three prompts gets a "NO NAME GIVEN"
// message. The run still writes the completion line to the default progress file, and the deck is
// left untouched.
TEST(OpenRunFiles, MissingNamesFileAndSilentConsoleDoNotCrash) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  WriteFile("deck.dat", "STOP\n");
  Console console("");
  console.Attach(context);
  RunEngine(context, *model);
  const std::string output = console.Output();
  EXPECT_EQ(testing::Count(output, "ENTER >"), 3);
  EXPECT_TRUE(testing::HasLine(output, " *** NO NAME GIVEN FOR THE INPUT FILE ***"));
  EXPECT_TRUE(testing::HasLine(output, " *** NO NAME GIVEN FOR THE OUTPUT FILE ***"));
  EXPECT_TRUE(testing::HasLine(output, " *** NO NAME GIVEN FOR THE GRAPHIC DATA FILE ***"));
  // The names file is not created; the progress file still gets its line.
  EXPECT_FALSE(fs::exists("names.dat"));
  EXPECT_EQ(Lines(ReadFile(kDefaultProgressFileName)), kCompletion);
  EXPECT_EQ(ReadFile("deck.dat"), "STOP\n");
}

TEST(OpenRunFiles, MissingNamesFileWithConsoleAnswersRuns) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  WriteFile("deck.dat", "TITL\nFROM THE CONSOLE\nSTOP\n");
  // The input-name answer ends in CRLF; the carriage return is removed before deck.dat is opened.
  Console console("deck.dat\r\nanswer.out\nanswer.plt\n");
  console.Attach(context);
  RunEngine(context, *model);
  const std::string report = ReadFile("answer.out");
  EXPECT_TRUE(testing::HasLine(report, "     Name of input data file     : deck.dat"));
  EXPECT_EQ(testing::Count(report, "RUN TERMINATED BY 'STOP' KEYWORD"), 1);
  EXPECT_EQ(Lines(ReadFile(kDefaultProgressFileName)), Join({{"", "", "** READING INPUT DATA **"}, kCompletion}));
}

// A missing deck is reported on the console and in the report, after a blank line. The progress
// file still gets the completion line, and no deck file is created.
TEST(OpenRunFiles, MissingDeckIsReportedAndTheRunSkipped) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  WriteFile("names.dat", testing::StandardNamesFile());
  Console console("");
  console.Attach(context);
  RunEngine(context, *model);
  EXPECT_TRUE(testing::HasLine(console.Output(), " *** CANNOT OPEN INPUT FILE: deck.dat ***"));
  EXPECT_EQ(Lines(ReadFile("report.out")), (LineList{"", " *** CANNOT OPEN INPUT FILE: deck.dat ***"}));
  EXPECT_EQ(Lines(ReadFile("progress.txt")), kCompletion);
  EXPECT_FALSE(fs::exists("deck.dat"));
}

// Optional key=value records after the 14 records of names.dat.
// A buffered progress file changes when the files reach the disk, never what
// they hold: a whole analysis gives the same files byte for byte.
TEST(RunEngine, BufferedProgressGivesTheSameFiles) {
  // Each example runs twice: first with live progress through RunDeckIn, then from a names file
  // asking for buffered progress. All four files must come out identical.
  for (const char* example : {"compressor_halfspace.dat", "transient_impact.dat"}) {
    SCOPED_TRACE(example);
    const std::string deck = testing::ExampleDeck(example);
    // One folder for both runs: the report shows where its files are.
    TempDir dir;
    auto model = std::make_unique<AnalysisModel>();
    RunContext liveContext;
    const testing::RunFiles expected = RunDeckIn(liveContext, dir.path(), *model, deck);
    // Guards that the example really reaches the computations, so the comparison covers the
    // progress lines written during analysis.
    ASSERT_NE(testing::Count(expected.progress, "COMPUTATIONS COMPLETED"), 0);
    ScopedCwd cwd(dir.path());
    WriteFile("names.dat", testing::StandardNamesFile() + "progress=buffered\n");
    auto second = std::make_unique<AnalysisModel>();
    RunContext context;
    RunEngine(context, *second);
    EXPECT_TRUE(second->run.extensions.progressBuffered);
    EXPECT_EQ(ReadFile("report.out"), expected.report);
    EXPECT_EQ(ReadFile("progress.txt"), expected.progress);
    EXPECT_EQ(ReadFile("plot.dat"), expected.plot);
    EXPECT_EQ(ReadFile("work.tmp"), expected.work);
  }
}

// Each case appends key=value records to the standard names file, and OpenRunFiles parses them.
// The defaults are empty file names, checkOnly false, both soil factors 1.0, no invalid records
// and live progress.
TEST(OpenRunFiles, ExtensionRecordsAfterTheFourteenAreParsed) {
  struct Case {
    const char* records;
    std::string diagnostics;
    bool checkOnly;
    std::string results;
    double modulus;
    double damping;
    std::size_t invalid;
    bool progressBuffered = false;
  };
  // Unknown keys, lines without '=' and blank lines are ignored without being counted. A modulus
  // factor must be positive, while a damping factor may be 0 but not negative. Overflow like
  // 1E999, an empty results name, and "yes", "" or "Buffered" for progress each count as one
  // invalid record. For progress, the last valid value wins.
  const Case cases[] = {
      {"", "", false, "", 1.0, 1.0, 0},
      {"diagnostics=diag.txt\ncheck=1\nresults=res.txt\n", "diag.txt", true, "res.txt", 1.0, 1.0, 0},
      {"soilModulusFactor=1.5\nsoilDampingFactor=0\n", "", false, "", 1.5, 0.0, 0},
      {"unknownKey=7\nno equals sign\n\ncheck=0\n", "", false, "", 1.0, 1.0, 0},
      {"soilModulusFactor=0\nsoilDampingFactor=-1\ncheck=yes\nsoilModulusFactor=abc\n", "", false, "", 1.0, 1.0, 4},
      {"soilModulusFactor=1E999\nresults=\n", "", false, "", 1.0, 1.0, 2},
      {"progress=buffered\n", "", false, "", 1.0, 1.0, 0, true},
      {"progress=buffered\nprogress=live\n", "", false, "", 1.0, 1.0, 0, false},
      {"progress=yes\nprogress=\nprogress=Buffered\n", "", false, "", 1.0, 1.0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    WriteFile("names.dat", testing::StandardNamesFile() + c.records);
    WriteFile("deck.dat", "STOP\n");
    auto model = std::make_unique<AnalysisModel>();
    RunContext context;
    OpenRunFiles(context, *model);
    const RunExtensions& ext = model->run.extensions;
    EXPECT_EQ(ext.diagnosticsFileName, c.diagnostics);
    EXPECT_EQ(ext.checkOnly, c.checkOnly);
    EXPECT_EQ(ext.resultsFileName, c.results);
    EXPECT_EQ(ext.soilModulusFactor, c.modulus);
    EXPECT_EQ(ext.soilDampingFactor, c.damping);
    EXPECT_EQ(ext.invalidRecords.size(), c.invalid);
    EXPECT_EQ(ext.progressBuffered, c.progressBuffered);
    CloseRunFiles(context, *model);
  }
}

// frequencies= and frequenciesFile= add circular frequencies in the order
// read; a list or file with anything but positive finite numbers (and a
// file's labels) refuses the run.
TEST(OpenRunFiles, ExtraFrequencyRecordsAreParsedOrRefused) {
  // many.txt holds exactly kMaxExtraFrequencies values (1 to N). Alone it is accepted, but one
  // more inline value exceeds the cap and is refused as one invalid record.
  std::string many;
  for (int i = 1; i <= kMaxExtraFrequencies; ++i) many += std::to_string(i) + "\n";
  // A list that fills the names file's record of 256 characters may have
  // been cut: "...,123" could have been "...,1234".
  std::string full = "frequencies=1";
  while (full.size() < 256) full += ",1";
  full.resize(256);
  struct Case {
    std::string records;
    std::vector<double> omegas;
    std::vector<std::string> labels;
    std::size_t invalid;
  };
  // Frequencies are kept in the order read. list.txt contributes 12.5 labelled "peak Z" (its CR
  // dropped) and 40 unlabelled, then the inline 7 follows. '#' comment and blank lines in a file
  // are skipped. Empty entries, 0, negatives, inf, nan, trailing letters and overflow are refused.
  // A missing file, a folder and an empty file name are refused too. A file with one bad value
  // ("forty") or a control character in a label is refused whole.
  const Case cases[] = {
      {"frequencies=30, 31.25,1E3\n", {30.0, 31.25, 1000.0}, {"", "", ""}, 0},
      {"frequenciesFile=list.txt\nfrequencies=7\n", {12.5, 40.0, 7.0}, {"peak Z", "", ""}, 0},
      {"frequenciesFile=many.txt\n", {}, {}, 0},
      {"frequenciesFile=many.txt\nfrequencies=1\n", {}, {}, 1},
      {full + "\n", {}, {}, 1},
      {full.substr(0, 255) + "\n", {}, {}, 0},
      {"frequencies=\nfrequencies=0\nfrequencies=-3\nfrequencies=1,,2\n", {}, {}, 4},
      {"frequencies=inf\nfrequencies=nan\nfrequencies=12abc\nfrequencies=1e999\n", {}, {}, 4},
      {"frequenciesFile=missing.txt\nfrequenciesFile=folder\nfrequenciesFile=\n", {}, {}, 3},
      {"frequenciesFile=bad.txt\nfrequenciesFile=control.txt\n", {}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records.substr(0, 60));
    TempDir dir;
    ScopedCwd cwd(dir.path());
    WriteFile("names.dat", testing::StandardNamesFile() + c.records);
    WriteFile("deck.dat", "STOP\n");
    WriteFile("list.txt", "# asked by the host\n\n  12.5 peak Z\r\n40\n");
    WriteFile("many.txt", many);
    WriteFile("bad.txt", "12.5\n40 Hz\nforty\n");  // "Hz" is a label; "forty" is not a number
    WriteFile("control.txt", "12.5 a\x01b\n");
    std::filesystem::create_directory("folder");
    auto model = std::make_unique<AnalysisModel>();
    RunContext context;
    OpenRunFiles(context, *model);
    const RunExtensions& ext = model->run.extensions;
    EXPECT_EQ(ext.invalidRecords.size(), c.invalid);
    // The value lists are compared only for accepted cases that expect values; the many.txt case
    // is checked by size below.
    if (c.invalid == 0 && !c.omegas.empty()) {
      EXPECT_EQ(ext.extraOmegas, c.omegas);
      EXPECT_EQ(ext.extraLabels, c.labels);
    }
    if (c.records == "frequenciesFile=many.txt\n") {
      EXPECT_EQ(ext.extraOmegas.size(), static_cast<std::size_t>(kMaxExtraFrequencies));
    }
    CloseRunFiles(context, *model);
  }
}

// The fixture opens the report channel on a temporary file and applies the run defaults. Report()
// closes the channel first, so everything written reaches the file before it is read.
class OutcomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_.io.Open(kReportChannel, (dir_.path() / "report.out").string());
    SetRunDefaults(*model_);
  }
  LineList Report() {
    context_.io.Close(kReportChannel);
    return Lines(ReadFile(dir_.path() / "report.out"));
  }
  TempDir dir_;
  std::unique_ptr<AnalysisModel> model_ = std::make_unique<AnalysisModel>();
  RunContext context_;
};

TEST_F(OutcomeTest, CompletenessCheckNamesOneMissingPart) {
  struct Case {
    int foundationType, geometryType, loadType, gravitySet;
    bool fatal;
    LineList message;
  };
  const LineList insufficient = {"", "", " INSUFFICIENT INPUT DATA TO COMPLETE RUN", " PROGRAM WILL TERMINATE"};
  const LineList gravity = {"", "", " GRAVITATIONAL CONSTANT NOT SET", " PROGRAM WILL TERMINATE"};
  // A zero foundation type, geometry type or load type gives the insufficient message, even when
  // gravity is also unset (case 1100). The gravity message appears only when the other three are
  // set, as for 2210.
  const std::vector<Case> cases = {
      {1, 1, 3, 1, false, {}},         {0, 1, 3, 1, true, insufficient}, {1, 0, 3, 1, true, insufficient},
      {1, 1, 0, 1, true, insufficient}, {1, 1, 0, 0, true, insufficient}, {2, 2, 1, 0, true, gravity},
  };
  for (const Case& c : cases) {
    // Encodes the four inputs as digits for the trace; for example {2, 2, 1, 0} shows as 2210.
    SCOPED_TRACE(c.foundationType * 1000 + c.geometryType * 100 + c.loadType * 10 + c.gravitySet);
    TempDir dir;
    auto model = std::make_unique<AnalysisModel>();
    RunContext context;
    // Each case reopens the fixture's report channel in a fresh folder, so each report holds only
    // that case's message.
    context_.io.Open(kReportChannel, (dir.path() / "report.out").string());
    SetRunDefaults(*model);
    model->foundation.foundationType = c.foundationType;
    model->foundation.geometryType = c.geometryType;
    model->load.loadType = c.loadType;
    model->units.gravitySet = c.gravitySet;
    CheckInputComplete(context_, *model);
    EXPECT_EQ(model->run.fatalInputError, c.fatal ? 1 : 0);
    context_.io.Close(kReportChannel);
    EXPECT_EQ(Lines(ReadFile(dir.path() / "report.out")), c.message);
  }
}

// Every flag is moved off its default and a few data fields are set. SetRunDefaults must restore
// the flags, the channels and the title, while pileCount, maxFrequency, gravity and layerCount
// keep their values.
TEST_F(OutcomeTest, RunDefaultsResetTheFlagsOnly) {
  AnalysisModel& m = *model_;
  m.run.echoInput = 0;
  m.run.printMatrices = 1;
  m.run.fatalInputError = 1;
  m.run.stopRequested = 1;
  m.run.inputChannel = 4;
  m.run.title.fill(Cell::FromChar('X'));
  m.foundation.foundationType = 1;
  m.foundation.geometryType = 2;
  m.foundation.interactionOn = 1;
  m.foundation.batteredOn = 1;
  m.foundation.endBearing = 1;
  m.foundation.pileCount = 4.0;
  m.load.loadType = 3;
  m.load.harmonicLoadKind = 2;
  m.load.harmonicKindGiven = 1;
  m.load.maxFrequency = 50.0;
  m.units.gravitySet = 1;
  m.units.gravity = 9.81;
  m.soil.weakZoneOn = 1;
  m.soil.soilMediaKind = 2;
  m.soil.embedded = 1;
  m.soil.sideCapOn = 1;
  m.soil.layerCount = 3.0;
  SetRunDefaults(m);
  EXPECT_EQ(m.run.echoInput, 1);
  EXPECT_EQ(m.run.printMatrices, 0);
  EXPECT_EQ(m.run.fatalInputError, 0);
  EXPECT_EQ(m.run.stopRequested, 0);
  EXPECT_EQ(m.run.inputChannel, kWorkChannel);
  EXPECT_EQ(m.run.reportChannel, kReportChannel);
  std::string title;
  // The title is checked by the first character of each cell: the 'X' fill is replaced by
  // kDefaultTitle padded with blanks to 80 columns.
  for (const Cell& c : m.run.title) title += c.first();
  std::string banner = kDefaultTitle;
  banner.resize(80, ' ');
  EXPECT_EQ(title, banner);
  EXPECT_EQ(m.foundation.foundationType, 0);
  EXPECT_EQ(m.foundation.geometryType, 0);
  EXPECT_EQ(m.foundation.interactionOn, 0);
  EXPECT_EQ(m.foundation.batteredOn, 0);
  EXPECT_EQ(m.foundation.endBearing, 0);
  EXPECT_EQ(m.load.loadType, 0);
  EXPECT_EQ(m.load.harmonicLoadKind, 1);
  EXPECT_EQ(m.load.harmonicKindGiven, 0);
  EXPECT_EQ(m.units.gravitySet, 0);
  EXPECT_EQ(m.soil.weakZoneOn, 0);
  EXPECT_EQ(m.soil.soilMediaKind, 1);
  EXPECT_EQ(m.soil.embedded, 0);
  EXPECT_EQ(m.soil.sideCapOn, 0);
  // Data stay.
  EXPECT_EQ(m.foundation.pileCount, 4.0);
  EXPECT_EQ(m.load.maxFrequency, 50.0);
  EXPECT_EQ(m.units.gravity, 9.81);
  EXPECT_EQ(m.soil.layerCount, 3.0);
  // Resetting the defaults writes nothing to the report.
  EXPECT_EQ(Report(), LineList{});
}

}  // namespace
}  // namespace trema
