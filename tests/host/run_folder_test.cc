/*
 * Tests the host's handling of a run and its folder: classifying a run from the engine's output
 * text, checking that completed output files are whole, summarising a run that analysed nothing,
 * naming the default run folder, and reading the manifest of host-owned names. The FolderTest
 * fixture gives each test an empty scratch folder. In that folder the tests survey which files the
 * host owns, replace and create files without following links, and flush writes in the background
 * through BackgroundSync and BackgroundJobs. Those tests show the call order: queue writes,
 * replacements or kept files, then Start with a jobs object, then Finish, whose empty result means
 * every file was flushed.
 */
#include "files/run_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/background_jobs.h"
#include "engine_call/plot_data.h"
#include "engine_call/run_outcome.h"
#include "design/run_summary.h"
#include "files/safe_files.h"

namespace trema::host {
namespace {

namespace fs = std::filesystem;

// The stop message after an end of file in the deck, or an end of file while the title is read,
// classifies as kNoRun rather than as a stop.
TEST(Outcome, DeckEndingWithoutRunIsNotAStop) {
  const std::string done = "\n\n** COMPUTATIONS COMPLETED **\n";
  const std::string endOfDeck =
      "\n\n END OF FILE ENCOUNTERED - PROGRAM STOP EXECUTED\n1\n\n\n *** RUN TERMINATED BY 'STOP' KEYWORD ***\n";
  const RunOutcome outcome = ClassifyRun(endOfDeck, done);
  EXPECT_EQ(outcome.outcome, Outcome::kNoRun);
  EXPECT_STREQ(OutcomeText(outcome.outcome), "the deck ends without RUN: nothing was analysed");
  EXPECT_EQ(ClassifyRun("\n\n END OF FILE ENCOUNTERED WHILE READING TITLE\n", done).outcome, Outcome::kNoRun);
  // An input error before the end of the deck stays a fatal input error.
  EXPECT_EQ(ClassifyRun("*** FATAL ERROR IN INPUT DATA ***\n" + endOfDeck, done).outcome, Outcome::kFatalInput);
}

// A plot data file of two harmonic points, 10 and 20 rad/s.
PlotData TwoPoints() {
  // The first line is the point count, 2; each row is omega and six numbers in E format, non-zero
  // only in the first and third.
  std::string text = "          2\n";
  for (double omega : {10.0, 20.0}) {
    // One row takes 104 characters (1+10+3+14 for the first fields, five more of 15, and the
    // newline), so 160 leaves room for the terminator.
    char row[160];
    std::snprintf(row, sizeof row, " %10.4f   %14.7E %14.7E %14.7E %14.7E %14.7E %14.7E\n", omega, 1e-6, 0.0, 2e-6,
                  0.0, 0.0, 0.0);
    text += row;
  }
  return ParsePlotData(text);
}

TEST(Outcome, CompletedFilesNeedTheReportsLastRow) {
  const PlotData plot = TwoPoints();
  ASSERT_EQ(plot.response.size(), 2u);
  // Two rows at 10.00 and 20.00 match the plot's two omegas; 1.59 and 3.18 are those values
  // divided by 2π, and a blank line ends the table. An empty result means the files are complete.
  const std::string table = "     1.59    10.00    1.0000E-06\n     3.18    20.00    1.0000E-06\n\n";
  EXPECT_EQ(CheckCompletedFiles(table, plot), "");
  // A report cut after the first row, or mid-page, is not complete.
  EXPECT_NE(CheckCompletedFiles("     1.59    10.00    1.0000E-06\n", plot), "");
  // The first row is 33 characters with its newline, so 40 characters stop 7 characters into the
  // second row.
  EXPECT_NE(CheckCompletedFiles(table.substr(0, 40), plot), "");
  EXPECT_NE(CheckCompletedFiles("", plot), "");
  // An empty plot file fails the check even beside a whole report.
  EXPECT_NE(CheckCompletedFiles(table, ParsePlotData("")), "");
}

TEST(Summary, LimitsOnARunThatAnalysedNothingAreNotEvaluated) {
  Limits limits;
  limits.amplitude = 1e-3;
  limits.velocity = 1e-2;
  DeckFacts facts;
  facts.gravity = 9.81;
  facts.load = LoadKind::kHarmonic;
  // The limits are set, but the plot data and the report are empty. Summarise must therefore leave
  // the run unanalysed and every check unevaluated rather than passing.
  const RunSummary s = Summarise(ParsePlotData(""), "", facts, std::nullopt, limits);
  EXPECT_FALSE(s.analysed);
  // Each of the first three entries of dofs is checked.
  for (std::size_t d = 0; d < 3; ++d) {
    EXPECT_EQ(s.dofs[d].amplitudeCheck, kNotEvaluated);
    EXPECT_EQ(s.dofs[d].velocityCheck, kNotEvaluated);
  }
  const std::string json = SummaryJson(s, "stopped before the analysis");
  // For a run that analysed nothing, the JSON has no "pass" key and writes null for the checks and
  // the peak.
  EXPECT_EQ(json.find("\"pass\""), std::string::npos);
  EXPECT_NE(json.find("\"amplitudeCheck\": null"), std::string::npos);
  EXPECT_NE(json.find("\"peak\": null"), std::string::npos);
}

TEST(RunFolder, DefaultBesideTheDeckWithoutDotParts) {
  struct Case {
    const char* deck;
    const char* folder;
  };
  // The extension becomes "_run" beside the deck. "." segments are dropped, while ".." and a
  // leading dash are kept as they are.
  const Case cases[] = {
      {"deck.dat", "deck_run"},
      {"./deck.dat", "deck_run"},
      {"examples/deck.dat", "examples/deck_run"},
      {"./examples/./deck.dat", "examples/deck_run"},
      {"../up/deck.dat", "../up/deck_run"},
      {"/abs/./dir/deck.dat", "/abs/dir/deck_run"},
      {"-deck.dat", "-deck_run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    EXPECT_EQ(DefaultRunFolder(c.deck).string(), c.folder);
  }
  // Made absolute as the host does, the printed path has no "/./".
  std::error_code ec;
  // absolute() puts the current directory in front of a relative result, and the "." segments must
  // not come back there.
  EXPECT_EQ(std::filesystem::absolute(DefaultRunFolder("deck.dat"), ec).string().find("/./"), std::string::npos);
}

TEST(Manifest, ListsOnlyNamesARunWrites) {
  const std::vector<std::string> names = RunOutputNames(false);
  // The names a run writes survive a round trip through the manifest text.
  EXPECT_EQ(ManifestNames(ManifestText(names)), names);
  EXPECT_EQ(names.back(), kHtmlFile);  // the page is published last
  // Parent links, absolute paths and names a run does not write are dropped, and the CR of a CRLF
  // line end is stripped.
  const std::vector<std::string> listed = ManifestNames("report.txt\n../x\n/etc/passwd\nnotes.txt\nimpedance.csv\r\n");
  EXPECT_EQ(listed, (std::vector<std::string>{"report.txt", "impedance.csv"}));
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name keep concurrent processes and separate tests apart. remove_all
    // first clears anything left by a run that was killed.
    folder_ = fs::temp_directory_path() / ("trema_folder_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The temporary stream is closed at the end of the statement, so the file is whole before the
  // next line reads it.
  void Put(const std::string& name, const std::string& text) { std::ofstream(folder_ / name) << text; }
  fs::path folder_;
};

TEST_F(FolderTest, SurveySortsTheHostsFilesFromTheUsers) {
  Put("report.txt", "mine");
  Put("plot.dat", "old");
  Put(kManifestFile, ManifestText({"plot.dat"}));
  fs::create_directory(folder_ / "report.html");
  // The manifest lists plot.dat alone. report.txt is therefore the user's although a run writes
  // that name, and a directory under an output name is reported as special.
  const FolderSurvey survey = SurveyRunFolder(folder_, RunOutputNames(false), {});
  EXPECT_EQ(survey.owned, std::vector<std::string>{"plot.dat"});
  EXPECT_EQ(survey.foreign, std::vector<std::string>{"report.txt"});
  EXPECT_EQ(survey.manifest, ManifestText({"plot.dat"}));
  EXPECT_EQ(survey.special, std::vector<std::string>{"report.html is a directory"});
  EXPECT_TRUE(survey.inputClash.empty());
  // The third argument lists the input files. A deck inside the folder under an output name is
  // reported as a clash.
  const FolderSurvey withDeck = SurveyRunFolder(folder_, RunOutputNames(false), {folder_ / "report.txt"});
  EXPECT_NE(withDeck.inputClash.find("report.txt"), std::string::npos);
}

TEST_F(FolderTest, ReplacingAFileNeverFollowsALink) {
  Put("target.txt", "precious");
  fs::create_symlink(folder_ / "target.txt", folder_ / "report.html");
  // The link entry itself is replaced by a regular file, and the target keeps its text.
  EXPECT_EQ(ReplaceFile(folder_ / "report.html", "new"), "");
  EXPECT_EQ(KindOf(folder_ / "report.html"), EntryKind::kRegular);
  std::string text;
  std::string error;
  ASSERT_TRUE(ReadRegularFile(folder_ / "target.txt", 100, text, error));
  EXPECT_EQ(text, "precious");
  // Creating a new file refuses an existing entry, a link included.
  fs::create_symlink(folder_ / "target.txt", folder_ / "plot.dat");
  EXPECT_NE(WriteNewFile(folder_ / "plot.dat", "x"), "");
  ASSERT_TRUE(ReadRegularFile(folder_ / "target.txt", 100, text, error));
  EXPECT_EQ(text, "precious");
  // Reading refuses a link and a file above the size asked for.
  EXPECT_FALSE(ReadRegularFile(folder_ / "plot.dat", 100, text, error));
  // The limit of 3 bytes is below the 8 bytes of "precious".
  EXPECT_FALSE(ReadRegularFile(folder_ / "target.txt", 3, text, error));
}

TEST_F(FolderTest, FilesFlushedInTheBackgroundAreCheckedAtTheEnd) {
  Put("taken.txt", "the user's");
  fs::create_symlink(folder_ / "taken.txt", folder_ / "link.txt");
  {
    BackgroundJobs jobs;
    BackgroundSync sync;
    EXPECT_EQ(sync.WriteNewFile(folder_ / "a.txt", "first"), "");
    // The third argument is the name shown in messages, as the cut-short test shows. 100000 bytes
    // make a file larger than the reads' small limits.
    EXPECT_EQ(sync.WriteNewFile(folder_ / "b.txt", std::string(100000, 'b'), "shown/b.txt"), "");
    // An existing entry (a link too) is refused at once, as WriteNewFile does.
    EXPECT_NE(sync.WriteNewFile(folder_ / "taken.txt", "x").find("cannot create"), std::string::npos);
    EXPECT_NE(sync.WriteNewFile(folder_ / "link.txt", "x").find("cannot create"), std::string::npos);
    // A replacement is in place at once, before its flush; a link under the
    // name is replaced, not followed.
    Put("manifest.txt", "old");
    fs::create_symlink(folder_ / "taken.txt", folder_ / "replaced-link.txt");
    EXPECT_EQ(sync.ReplaceFile(folder_ / "manifest.txt", "new list"), "");
    EXPECT_EQ(sync.ReplaceFile(folder_ / "replaced-link.txt", "own"), "");
    EXPECT_EQ(KindOf(folder_ / "replaced-link.txt"), EntryKind::kRegular);
    std::string early;
    std::string earlyError;
    ASSERT_TRUE(ReadRegularFile(folder_ / "manifest.txt", 100, early, earlyError));
    EXPECT_EQ(early, "new list");
    // Start gives the pending flushes to the jobs, and Finish returns an empty string when every
    // file was flushed.
    sync.Start(jobs);
    EXPECT_EQ(sync.Finish(), "");
  }
  std::string text;
  std::string error;
  // Nothing but the named files: no temporary file is left beside them.
  for (const auto& entry : fs::directory_iterator(folder_)) {
    // Temporary files carry the ".trema-" prefix, so any such name left here would be an
    // unfinished write.
    EXPECT_EQ(entry.path().filename().string().find(".trema-"), std::string::npos) << entry.path();
  }
  ASSERT_TRUE(ReadRegularFile(folder_ / "a.txt", 100, text, error));
  EXPECT_EQ(text, "first");
  ASSERT_TRUE(ReadRegularFile(folder_ / "b.txt", 1 << 20, text, error));
  EXPECT_EQ(text.size(), 100000u);
  ASSERT_TRUE(ReadRegularFile(folder_ / "taken.txt", 100, text, error));
  EXPECT_EQ(text, "the user's");
  // Finish without Start flushes on the caller's thread; a writer dropped
  // unfinished closes its files.
  {
    BackgroundJobs jobs;
    BackgroundSync sync;
    EXPECT_EQ(sync.WriteNewFile(folder_ / "c.txt", "third"), "");
    EXPECT_EQ(sync.Finish(), "");
    EXPECT_EQ(sync.WriteNewFile(folder_ / "d.txt", "fourth"), "");
    sync.Start(jobs);
  }
  ASSERT_TRUE(ReadRegularFile(folder_ / "d.txt", 100, text, error));
  EXPECT_EQ(text, "fourth");
}

TEST_F(FolderTest, PrivateFoldersOfKilledRunsGoButTheCallersStays) {
  // Each private folder holds a nested directory and a file, so removal must be recursive.
  for (const char* own : {".trema-run-mine01", ".trema-run-old001", ".trema-run-old002"}) {
    fs::create_directories(folder_ / own / "previous-outputs");
    Put(std::string(own) + "/report.txt", "x");
  }
  // Only directories under the prefix go: this regular file with the same prefix must stay.
  Put(".trema-run-file", "a file of the user's under the prefix");
  Put("notes.txt", "mine");
  // The second argument is the caller's own folder, which is kept while the other private folders
  // go.
  RemoveStaleStaging(folder_, folder_ / ".trema-run-mine01");
  EXPECT_TRUE(fs::exists(folder_ / ".trema-run-mine01" / "report.txt"));
  EXPECT_FALSE(fs::exists(folder_ / ".trema-run-old001"));
  EXPECT_FALSE(fs::exists(folder_ / ".trema-run-old002"));
  EXPECT_TRUE(fs::exists(folder_ / ".trema-run-file"));
  EXPECT_TRUE(fs::exists(folder_ / "notes.txt"));
  // Without a folder of its own, every private folder goes.
  RemoveStaleStaging(folder_);
  EXPECT_FALSE(fs::exists(folder_ / ".trema-run-mine01"));
  EXPECT_TRUE(fs::exists(folder_ / ".trema-run-file"));
}

TEST_F(FolderTest, FilesKeptAsTheyAreAreFlushedAsAJobOfTheRun) {
  Put("manifest.txt", "the list");
  Put("taken.txt", "the user's");
  fs::create_symlink(folder_ / "taken.txt", folder_ / "link.txt");
  // jobs outlives both sync objects, so the second block can hand its writer to the same jobs.
  BackgroundJobs jobs;
  {
    BackgroundSync sync;
    // KeepFile registers a file already present to be flushed with its contents unchanged.
    EXPECT_EQ(sync.KeepFile(folder_ / "manifest.txt"), "");
    // A link is never taken for the file, nor is a missing one.
    EXPECT_NE(sync.KeepFile(folder_ / "link.txt"), "");
    EXPECT_NE(sync.KeepFile(folder_ / "missing.txt"), "");
    EXPECT_EQ(sync.WriteNewFile(folder_ / "names.txt", "new"), "");
    // StartWriteOut comes after the last file is queued and before Start hands the work to the
    // jobs.
    sync.StartWriteOut();
    sync.Start(jobs);
    EXPECT_EQ(sync.Finish(), "");
    // Finish() leaves nothing to flush: a second one has nothing to say.
    EXPECT_EQ(sync.Finish(), "");
  }
  std::string text;
  std::string error;
  ASSERT_TRUE(ReadRegularFile(folder_ / "manifest.txt", 100, text, error));
  EXPECT_EQ(text, "the list");
  ASSERT_TRUE(ReadRegularFile(folder_ / "names.txt", 100, text, error));
  EXPECT_EQ(text, "new");
  ASSERT_TRUE(ReadRegularFile(folder_ / "taken.txt", 100, text, error));
  EXPECT_EQ(text, "the user's");
  // A writer given to the jobs and dropped before Finish() waits for them.
  {
    BackgroundSync sync;
    EXPECT_EQ(sync.WriteNewFile(folder_ / "late.txt", std::string(50000, 'l')), "");
    sync.Start(jobs);
  }
  ASSERT_TRUE(ReadRegularFile(folder_ / "late.txt", 1 << 20, text, error));
  EXPECT_EQ(text.size(), 50000u);
}

TEST_F(FolderTest, BackgroundWriteCutShortIsReportedAndRemoved) {
  // A file-size limit in a child process: the write fails, the message names
  // the file as shown, and no part of it stays.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    // 4096 bytes is well below the 20000 bytes written, so the write is cut short.
    limit.rlim_cur = limit.rlim_max = 4096;
    // Exit code 3 marks a limit that could not be set, apart from 1 for a failed check.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    BackgroundJobs jobs;
    BackgroundSync sync;
    const std::string problem = sync.WriteNewFile(folder_ / "big.txt", std::string(20000, 'x'), "run/big.txt");
    // rfind with position 0 tests whether the message starts with the displayed name.
    const bool reported = problem.rfind("cannot write run/big.txt: ", 0) == 0;
    sync.Start(jobs);
    const bool clean = sync.Finish().empty();
    ::_exit(reported && clean && KindOf(folder_ / "big.txt") == EntryKind::kNone ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must end through its own _exit and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace trema::host
