// Run file names that would destroy or alias data, special files, decks above
// the size limit, failed writes, allocation failures and a names file that
// would need a console dialogue without a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "report/run_context.h"
#include "engine/run_engine.h"
#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using testing::HasLine;
using testing::kCompletion;
using testing::LineList;
using testing::Lines;
using testing::ReadFile;
using testing::ScopedCwd;
using testing::TempDir;
using testing::WriteFile;

using testing::Console;

constexpr std::string_view kDeck =
    "TITLE\nALIASING\nGRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n100,200,200,300,0,0,0\nCONS\n0,0,1\n"
    "SOIL\nCONS\n0\nBELO\n200,18,0.3,0.05\nLOAD\nHARM\nCONS\nNONQ\n30,10,10\n1,0,0,0,0,0\n0,0,0,0\nRUN\n";

// The run file names of records 8 to 14 of names.dat.
struct Names {
  std::string deck = "deck.dat";
  std::string report = "report.out";
  std::string plot = "plot.dat";
  std::string progress = "progress.txt";
  std::string mass = "mass.dat";
  std::string work = "work.tmp";
  std::string scratch = "scratch.tmp";
  std::string extensions;  // key=value records after the 14, each ending in a line end
};

std::string NamesFile(const Names& n) {
  return "2026.1\nr\nr\nr\nr\nTest Engineer\n/tmp/deck.dat\n" + n.deck + "\n" + n.report + "\n" + n.plot + "\n" +
         n.progress + "\n" + n.mass + "\n" + n.work + "\n" + n.scratch + "\n" + n.extensions;
}

// A character device node of the test's own in the current folder, with the
// numbers of the null device (so that a fault writing into it harms nothing):
// a test never names a device of the machine as an output.
void MakeDeviceNode(const char* name) { ASSERT_EQ(::mknod(name, S_IFCHR | 0666, makedev(1, 3)), 0) << name; }

struct Outcome {
  std::string console;
};

// Runs the engine in the current folder with a captured, non-interactive
// console.
Outcome RunHere() {
  Console console;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  console.Attach(context, false);
  RunEngine(context, *model);
  return {console.Output()};
}

TEST(RunFileSafety, NamesThatWouldDestroyOrAliasDataAreRefused) {
  struct Case {
    const char* what;
    std::function<void(Names&)> setUp;  // runs in the run folder
    std::string message;                // console line, also in the report when it is open
    bool reportOpen;
    bool progressOpen;
  };
  const std::vector<Case> cases = {
      {"report is the deck", [](Names& n) { n.report = "deck.dat"; },
       " *** OUTPUT FILE IS THE SAME FILE AS THE INPUT FILE: deck.dat ***", false, true},
      {"plot is the deck through another path", [](Names& n) { n.plot = "./deck.dat"; },
       " *** GRAPHIC DATA FILE IS THE SAME FILE AS THE INPUT FILE: ./deck.dat ***", true, true},
      {"work file is the deck by its absolute name",
       [](Names& n) { n.work = (fs::current_path() / "deck.dat").string(); },
       " *** WORK FILE IS THE SAME FILE AS THE INPUT FILE: @/deck.dat ***", true, true},
      {"scratch file is a hard link to the deck",
       [](Names& n) {
         fs::create_hard_link("deck.dat", "hard.tmp");
         n.scratch = "hard.tmp";
       },
       " *** SCRATCH FILE IS THE SAME FILE AS THE INPUT FILE: hard.tmp ***", true, true},
      {"report is a symbolic link to the deck",
       [](Names& n) {
         fs::create_symlink("deck.dat", "link.out");
         n.report = "link.out";
       },
       " *** OUTPUT FILE IS THE SAME FILE AS THE INPUT FILE: link.out ***", false, true},
      {"progress file is the mass component file", [](Names& n) { n.progress = "mass.dat"; },
       " *** PROGRESS FILE IS THE SAME FILE AS THE MASS COMPONENT FILE: mass.dat ***", true, false},
      {"scratch file is a missing mass component file",
       [](Names& n) {
         fs::remove("mass.dat");
         n.scratch = "mass.dat";
       },
       " *** SCRATCH FILE IS THE SAME FILE AS THE MASS COMPONENT FILE: mass.dat ***", true, true},
      {"the same name for report and plot", [](Names& n) { n.plot = "report.out"; },
       " *** GRAPHIC DATA FILE IS THE SAME FILE AS THE OUTPUT FILE: report.out ***", true, true},
      {"two spellings of one new file", [](Names& n) {
         fs::create_directory("sub");
         n.work = "sub/../shared.tmp";
         n.scratch = "shared.tmp";
       },
       " *** SCRATCH FILE IS THE SAME FILE AS THE WORK FILE: shared.tmp ***", true, true},
      {"a new file by its plain name and from the working folder", [](Names& n) { n.plot = "./report.out"; },
       " *** GRAPHIC DATA FILE IS THE SAME FILE AS THE OUTPUT FILE: ./report.out ***", true, true},
      {"a new file by its absolute name and its plain name",
       [](Names& n) {
         n.work = (fs::current_path() / "shared.tmp").string();
         n.scratch = "shared.tmp";
       },
       " *** SCRATCH FILE IS THE SAME FILE AS THE WORK FILE: shared.tmp ***", true, true},
      {"a new file in a folder and through a symbolic link to the folder",
       [](Names& n) {
         fs::create_directory("real");
         fs::create_directory_symlink("real", "alias");
         n.work = "real/shared.tmp";
         n.scratch = "alias/shared.tmp";
       },
       " *** SCRATCH FILE IS THE SAME FILE AS THE WORK FILE: alias/shared.tmp ***", true, true},
      {"progress file is the report", [](Names& n) { n.progress = "report.out"; },
       " *** PROGRESS FILE IS THE SAME FILE AS THE OUTPUT FILE: report.out ***", true, false},
      {"report is a directory",
       [](Names& n) {
         fs::create_directory("folder.out");
         n.report = "folder.out";
       },
       " *** CANNOT OPEN OUTPUT FILE: folder.out ***", false, true},
      {"plot is a FIFO",
       [](Names& n) {
         ASSERT_EQ(::mkfifo("plot.fifo", 0600), 0);
         n.plot = "plot.fifo";
       },
       " *** GRAPHIC DATA FILE IS NOT A REGULAR FILE: plot.fifo ***", true, true},
      {"progress file is a FIFO",
       [](Names& n) {
         ASSERT_EQ(::mkfifo("progress.fifo", 0600), 0);
         n.progress = "progress.fifo";
       },
       " *** PROGRESS FILE IS NOT A REGULAR FILE: progress.fifo ***", true, false},
      {"deck is a FIFO",
       [](Names& n) {
         ASSERT_EQ(::mkfifo("deck.fifo", 0600), 0);
         n.deck = "deck.fifo";
       },
       " *** INPUT FILE IS NOT A REGULAR FILE: deck.fifo ***", true, true},
      {"report is a device",
       [](Names& n) {
         MakeDeviceNode("report.node");
         n.report = "report.node";
       },
       " *** OUTPUT FILE IS NOT A REGULAR FILE: report.node ***", false, true},
      {"work file is a device",
       [](Names& n) {
         MakeDeviceNode("work.node");
         n.work = "work.node";
       },
       " *** WORK FILE IS NOT A REGULAR FILE: work.node ***", true, true},
      {"mass component file is a device",
       [](Names& n) {
         MakeDeviceNode("mass.node");
         n.mass = "mass.node";
       },
       " *** MASS COMPONENT FILE IS NOT A REGULAR FILE: mass.node ***", true, true},
      {"plot is a symbolic link to nothing",
       [](Names& n) {
         fs::create_symlink("elsewhere/plot.dat", "dangling.dat");
         fs::create_directory("elsewhere");
         n.plot = "dangling.dat";
       },
       " *** CANNOT OPEN GRAPHIC DATA FILE: dangling.dat ***", true, true},
      {"report is a symbolic link to a device",
       [](Names& n) {
         MakeDeviceNode("zero.node");
         fs::create_symlink("zero.node", "zero.out");
         n.report = "zero.out";
       },
       " *** OUTPUT FILE IS NOT A REGULAR FILE: zero.out ***", false, true},
      // The report comes before the mass component file and the names file
      // in the order of the files; the output is refused all the same, so
      // that its message never lands in the file the run reads.
      {"report is the mass component file", [](Names& n) { n.report = "mass.dat"; },
       " *** OUTPUT FILE IS THE SAME FILE AS THE MASS COMPONENT FILE: mass.dat ***", false, true},
      {"report is names.dat", [](Names& n) { n.report = "names.dat"; },
       " *** OUTPUT FILE IS THE SAME FILE AS THE NAMES FILE: names.dat ***", false, true},
      {"plot is names.dat through another path", [](Names& n) { n.plot = "./names.dat"; },
       " *** GRAPHIC DATA FILE IS THE SAME FILE AS THE NAMES FILE: ./names.dat ***", true, true},
      // Outputs named by extension records are checked with the others.
      {"results file is the deck", [](Names& n) { n.extensions = "results=deck.dat\n"; },
       " *** RESULTS FILE IS THE SAME FILE AS THE INPUT FILE: deck.dat ***", true, true},
      {"results file is the mass component file", [](Names& n) { n.extensions = "results=./mass.dat\n"; },
       " *** RESULTS FILE IS THE SAME FILE AS THE MASS COMPONENT FILE: ./mass.dat ***", true, true},
      {"results file is names.dat", [](Names& n) { n.extensions = "results=names.dat\n"; },
       " *** RESULTS FILE IS THE SAME FILE AS THE NAMES FILE: names.dat ***", true, true},
      {"results file is a hard link to the deck",
       [](Names& n) {
         fs::create_hard_link("deck.dat", "hard.json");
         n.extensions = "results=hard.json\n";
       },
       " *** RESULTS FILE IS THE SAME FILE AS THE INPUT FILE: hard.json ***", true, true},
      {"results file is the progress file", [](Names& n) { n.extensions = "results=progress.txt\n"; },
       " *** RESULTS FILE IS THE SAME FILE AS THE PROGRESS FILE: progress.txt ***", true, true},
      {"results file is a new work file by another path",
       [](Names& n) { n.extensions = "results=" + (fs::current_path() / "work.tmp").string() + "\n"; },
       " *** RESULTS FILE IS THE SAME FILE AS THE WORK FILE: @/work.tmp ***", true, true},
      {"diagnostics file is the deck", [](Names& n) { n.extensions = "check=1\ndiagnostics=deck.dat\n"; },
       " *** DIAGNOSTICS FILE IS THE SAME FILE AS THE INPUT FILE: deck.dat ***", true, true},
      {"results and diagnostics in one new file",
       [](Names& n) { n.extensions = "diagnostics=out.json\nresults=out.json\n"; },
       " *** RESULTS FILE IS THE SAME FILE AS THE DIAGNOSTICS FILE: out.json ***", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    WriteFile("deck.dat", kDeck);
    WriteFile("mass.dat", "0\n");
    Names names;
    c.setUp(names);
    WriteFile("names.dat", NamesFile(names));
    const Outcome outcome = RunHere();
    std::string message = c.message;  // @ stands for the run folder
    if (const std::size_t at = message.find('@'); at != std::string::npos) {
      message.replace(at, 1, fs::current_path().string());
    }
    EXPECT_TRUE(HasLine(outcome.console, message)) << outcome.console;
    // Nothing was analysed and nothing read was changed.
    EXPECT_EQ(ReadFile("deck.dat"), kDeck);
    EXPECT_EQ(ReadFile("names.dat"), NamesFile(names));
    EXPECT_FALSE(fs::exists("out.json"));
    EXPECT_FALSE(fs::exists("elsewhere/plot.dat"));
    if (fs::exists("mass.dat")) {
      EXPECT_EQ(ReadFile("mass.dat"), "0\n");
    }
    if (c.reportOpen) {
      EXPECT_EQ(Lines(ReadFile(names.report)), (LineList{"", message}));
    }
    if (c.progressOpen) {
      EXPECT_EQ(Lines(ReadFile(names.progress)), kCompletion);
    }
    // One message only (opening and closing stars).
    EXPECT_EQ(testing::Count(outcome.console, "***"), 2) << outcome.console;
  }
}

TEST(RunFileSafety, DistinctRegularFilesRunAsBefore) {
  // Symbolic links to distinct regular files are followed as ever.
  TempDir dir;
  ScopedCwd cwd(dir.path());
  fs::create_directory("data");
  WriteFile("data/deck.dat", kDeck);
  fs::create_symlink("data/deck.dat", "deck.dat");
  WriteFile("mass.dat", "0\n");
  WriteFile("report.out", "A REPORT OF AN EARLIER RUN, LONGER THAN THIS ONE WILL BE? NO.\n");
  WriteFile("names.dat", NamesFile(Names{}));
  const Outcome outcome = RunHere();
  EXPECT_EQ(outcome.console, "");
  const std::string progress = ReadFile("progress.txt");
  EXPECT_TRUE(HasLine(progress, "** RESPONSE TO HARMONIC LOAD **"));
  EXPECT_EQ(ReadFile("report.out").find("EARLIER RUN"), std::string::npos);
  EXPECT_EQ(ReadFile("data/deck.dat"), kDeck);
}

// The report is bounded by the work of the run (16 MB and twice the deck's
// size): a deck of 1.5 MB that repeats a keyword whose echo is twenty times
// its length stops at the bound with a message, and nothing is analysed; the
// same keyword a few times runs as ever.
TEST(RunFileSafety, AReportBeyondItsBoundStopsTheRun) {
  const std::string example = testing::ExampleDeck("compressor_halfspace.dat");
  const auto repeated = [&example](int times) {
    std::string deck = example;
    std::string lines;
    for (int i = 0; i < times; ++i) lines += "MATR\n";
    deck.replace(deck.find("MATR\n"), 5, lines);
    return deck;
  };
  const std::string huge = repeated(300000);
  const testing::RunFiles stopped = testing::RunDeck(huge);
  const std::uint64_t limit = (std::uint64_t{16} << 20) + 2 * huge.size();
  EXPECT_LE(stopped.report.size(), limit + 200);
  EXPECT_GT(stopped.report.size(), limit - 200);
  const LineList lines = Lines(stopped.report);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), " *** PROGRAM WILL NOT EXECUTE ***");
  EXPECT_EQ(lines[lines.size() - 2], " *** THE REPORT WOULD EXCEED " + std::string(limit < 100000000 ? 2 : 1, ' ') +
                                         std::to_string(limit) + " BYTES (16 MB AND TWICE THE SIZE OF THE DECK) ***");
  EXPECT_FALSE(HasLine(stopped.progress, "** RESPONSE TO HARMONIC LOAD **"));
  EXPECT_EQ(stopped.plot, "");
  const testing::RunFiles few = testing::RunDeck(repeated(3));
  EXPECT_TRUE(HasLine(few.progress, "** RESPONSE TO HARMONIC LOAD **"));
  EXPECT_EQ(few.report.find("WOULD EXCEED"), std::string::npos);
}

// A deck of `size` bytes: STOP followed by comment lines.
std::string PaddedDeck(std::size_t size) {
  std::string deck = "STOP\n";
  const std::string comment = "$ padding" + std::string(70, '.') + "\n";
  while (deck.size() + comment.size() < size) deck += comment;
  deck += std::string(size - deck.size() - 1, '$');
  deck += "\n";
  return deck;
}

TEST(RunFileSafety, DecksAboveTheSizeLimitAreRefusedUnread) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  WriteFile("names.dat", testing::StandardNamesFile());
  // A deck at the limit is read.
  WriteFile("deck.dat", PaddedDeck(kMaxDeckBytes));
  EXPECT_EQ(RunHere().console, "");
  EXPECT_TRUE(HasLine(ReadFile("report.out"), " *** RUN TERMINATED BY 'STOP' KEYWORD ***"));
  // One byte more is refused.
  const std::string deck = PaddedDeck(kMaxDeckBytes + 1);
  ASSERT_EQ(deck.size(), kMaxDeckBytes + 1);
  fs::remove("work.tmp");
  WriteFile("deck.dat", deck);
  const Outcome outcome = RunHere();
  const std::string message = " *** INPUT FILE TOO LARGE: deck.dat (MORE THAN 16777216 BYTES) ***";
  EXPECT_TRUE(HasLine(outcome.console, message));
  EXPECT_EQ(Lines(ReadFile("report.out")), (LineList{"", message}));
  EXPECT_EQ(Lines(ReadFile("progress.txt")), kCompletion);
  EXPECT_EQ(ReadFile("work.tmp"), "");
  EXPECT_EQ(ReadFile("deck.dat").size(), kMaxDeckBytes + 1);
}

TEST(RunFileSafety, IncompleteNamesFileWithoutATerminalAsksNothing) {
  struct Case {
    const char* names;
    const char* progress;  // the progress file that gets the completion line, or null
  };
  const Case cases[] = {
      {"", nullptr},
      {"2026.1\nr\nr\nr\nr\nUser\n/tmp/deck.dat\ndeck.dat\nr.out\n", nullptr},
      {"2026.1\nr\nr\nr\nr\nUser\n/tmp/deck.dat\ndeck.dat\nr.out\nr.plt\nr.prg\n", "r.prg"},
      {"2026.1\nr\nr\nr\nr\nUser\n/tmp/deck.dat\ndeck.dat\nr.out\nr.plt\ndeck.dat\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    if (*c.names != '\0') WriteFile("names.dat", c.names);
    WriteFile("deck.dat", kDeck);
    Console console;
    // Answers are there, but nobody typed them: they must stay unread.
    std::fputs("deck.dat\nasked.out\nasked.plt\n", console.in());
    std::rewind(console.in());
    auto model = std::make_unique<AnalysisModel>();
    RunContext context;
    console.Attach(context, false);
    RunEngine(context, *model);
    const std::string output = console.Output();
    EXPECT_EQ(output.find("ENTER"), std::string::npos);
    EXPECT_TRUE(HasLine(output,
                        " *** FILE NAMES MISSING IN names.dat AND NO TERMINAL TO ASK FOR THEM: RUN NOT STARTED ***"));
    EXPECT_EQ(std::ftell(console.in()), 0L);
    std::set<std::string> expected = {"deck.dat"};
    if (*c.names != '\0') expected.insert("names.dat");
    if (c.progress != nullptr) {
      expected.insert(c.progress);
      EXPECT_EQ(Lines(ReadFile(c.progress)), kCompletion);
    }
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(".")) present.insert(entry.path().filename().string());
    EXPECT_EQ(present, expected);
    EXPECT_EQ(ReadFile("deck.dat"), kDeck);
  }
}

TEST(RunFileSafety, ConsoleInputThatIsNoTerminalIsNotInteractive) {
  ReportWriter io;
  std::FILE* in = std::tmpfile();
  io.SetConsoleStreams(in, nullptr);
  EXPECT_FALSE(io.ConsoleIsInteractive());
  io.SetConsoleStreams(nullptr, nullptr);
  EXPECT_FALSE(io.ConsoleIsInteractive());
  io.SetConsoleInteractive(true);
  EXPECT_TRUE(io.ConsoleIsInteractive());
  std::fclose(in);
}

// Makes one stage of the run fail as a machine out of memory would.
std::string failingStage;
bool failWithBadAlloc = true;
void FailAtStage(std::string_view stage) {
  if (stage != failingStage) return;
  if (failWithBadAlloc) throw std::bad_alloc();
  throw std::runtime_error("unexpected");
}

TEST(RunFileSafety, AFailureInAnyStageEndsTheRunWithAMessageAndTheCompletionLine) {
  struct Case {
    const char* stage;
    bool badAlloc;
    const char* message;
  };
  const Case cases[] = {
      {"preprocess", true, " *** OUT OF MEMORY: EXECUTION TERMINATED ***"},
      {"read", true, " *** OUT OF MEMORY: EXECUTION TERMINATED ***"},
      {"analysis", true, " *** OUT OF MEMORY: EXECUTION TERMINATED ***"},
      {"analysis", false, " *** INTERNAL ERROR: EXECUTION TERMINATED ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    failingStage = c.stage;
    failWithBadAlloc = c.badAlloc;
    SetRunStageHook(FailAtStage);
    TempDir dir;
    ScopedCwd cwd(dir.path());
    WriteFile("names.dat", testing::StandardNamesFile());
    WriteFile("deck.dat", kDeck);
    const Outcome outcome = RunHere();
    SetRunStageHook(nullptr);
    EXPECT_TRUE(HasLine(outcome.console, c.message));
    const std::vector<std::string> report = testing::TrimmedLines(ReadFile("report.out"));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), c.message);
    const LineList progress = Lines(ReadFile("progress.txt"));
    ASSERT_GE(progress.size(), kCompletion.size());
    EXPECT_EQ(LineList(progress.end() - static_cast<std::ptrdiff_t>(kCompletion.size()), progress.end()),
              kCompletion);
  }
  // Without a failing stage the next run in the same process is whole.
  TempDir dir;
  ScopedCwd cwd(dir.path());
  WriteFile("names.dat", testing::StandardNamesFile());
  WriteFile("deck.dat", kDeck);
  RunHere();
  EXPECT_TRUE(HasLine(ReadFile("progress.txt"), "** RESPONSE TO HARMONIC LOAD **"));
}

// Runs the standard files in a child process whose files may not grow beyond
// `limit` bytes (SIGXFSZ ignored, so that writes fail with EFBIG); returns
// the child's console output.
std::string RunUnderFileSizeLimit(rlim_t limit) {
  std::FILE* out = std::tmpfile();
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    auto model = std::make_unique<AnalysisModel>();
    RunContext context;
    // The console goes to a pipe-less temporary file opened before the limit,
    // which its few lines never reach.
    context.io.SetConsoleStreams(nullptr, out);
    context.io.SetConsoleInteractive(false);
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(3);
    RunEngine(context, *model);
    std::fflush(out);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::rewind(out);
  std::string text;
  char buffer[512];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
  std::fclose(out);
  return text;
}

TEST(RunFileSafety, AReportThatCannotBeWrittenWholeNeverLooksComplete) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  WriteFile("names.dat", testing::StandardNamesFile());
  WriteFile("deck.dat", testing::ExampleDeck("compressor_halfspace.dat"));
  // A whole run first, for the sizes and the closing lines.
  ASSERT_EQ(RunHere().console, "");
  const std::string fullReport = ReadFile("report.out");
  const std::string fullProgress = ReadFile("progress.txt");
  const std::string fullPlot = ReadFile("plot.dat");
  const rlim_t limit = static_cast<rlim_t>(std::max(fullProgress.size(), fullPlot.size()) + 512);
  ASSERT_GT(fullReport.size(), limit + 1000) << "the report must outgrow the limit";
  for (const char* name : {"report.out", "progress.txt", "plot.dat", "work.tmp", "scratch.tmp"}) fs::remove(name);

  const std::string console = RunUnderFileSizeLimit(limit);
  EXPECT_TRUE(HasLine(console, " *** CANNOT WRITE OUTPUT FILE: report.out ***")) << console;
  const std::string report = ReadFile("report.out");
  ASSERT_FALSE(report.empty());
  EXPECT_LE(report.size(), static_cast<std::size_t>(limit));
  // Cut at a record end: its last line is whole, the line of the whole
  // report at that place (the title page's clock may differ), and the report
  // stops well before its end.
  EXPECT_EQ(report.back(), '\n');
  const LineList cut = Lines(report);
  const LineList whole = Lines(fullReport);
  ASSERT_LT(cut.size(), whole.size());
  EXPECT_EQ(cut.back(), whole[cut.size() - 1]);
  EXPECT_EQ(ReadFile("progress.txt"), fullProgress);
  EXPECT_EQ(ReadFile("plot.dat"), fullPlot);
}

}  // namespace
}  // namespace trema
