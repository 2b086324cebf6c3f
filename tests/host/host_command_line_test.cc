// The built trema host driven as a user drives it: every option, every exit
// status and the --json output parsed back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_test_support.h"
#include "files/run_folder.h"

namespace {

namespace fs = std::filesystem;
using trema::host_testing::HostResult;
using trema::host_testing::ReadFile;
using trema::host_testing::StartHost;
using trema::host_testing::WaitForHost;
using trema::host_testing::WriteFile;

// Paths come from build definitions: the built host, the examples folder, the quick deck that most
// tests edit, and a long deck that runs long enough to be signalled mid-run.
const fs::path kHost = TREMA_HOST_PATH;
const fs::path kExamples = TREMA_EXAMPLES;
const fs::path kQuickDeck = kExamples / "compressor_halfspace.dat";
const fs::path kLongDeck = TREMA_LONG_DECK;

// Lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each '\n' and still keeps a final line that has none. An empty text gives no
  // lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A temporary folder the test runs in (the host's working directory).
class HostCommandLine : public trema::host_testing::HostFolderTest {
 protected:
  // Starts the host with `args` in the test folder, its output into files.
  pid_t Start(const std::vector<std::string>& args) { return StartHost(kHost, dir_, args); }

  // Blocks until pid ends, then returns its exit status and its captured standard output and
  // error.
  HostResult Wait(pid_t pid) { return WaitForHost(pid, dir_); }

  // Run blocks until the host exits. Tests that must act while it runs call Start and Wait
  // separately.
  HostResult Run(const std::vector<std::string>& args) { return Wait(Start(args)); }
};

// A deck in the test folder: the quick example with its lines changed.
fs::path EditedDeck(const fs::path& dir, const std::string& name, const std::string& from, const std::string& to) {
  std::string text = ReadFile(kQuickDeck);
  // An empty from leaves the deck unchanged, which gives a plain copy under the new name.
  if (!from.empty()) {
    const std::size_t at = text.find(from);
    // A missing from fails the test without stopping it, and the unedited deck is still written.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  // Writing the same name again replaces the previous deck, so a loop can reuse deck.dat for each
  // case.
  WriteFile(dir / name, text);
  return dir / name;
}

// Nothing reads the progress file while the engine runs unless progress is
// shown on a terminal: only then does the engine write each progress line at
// once; otherwise it buffers it (names.dat `progress=buffered`). The files
// are the same either way.
TEST_F(HostCommandLine, ProgressFileIsBufferedUnlessProgressIsShown) {
  fs::copy_file(kQuickDeck, dir_ / "deck.dat");
  // Standard error goes to a file here, not to a terminal, so the run folder must record buffered
  // progress.
  ASSERT_EQ(Run({"--out", "piped", "deck.dat"}).status, 0);
  EXPECT_NE(ReadFile(dir_ / "piped" / "names.dat").find("\nprogress=buffered\n"), std::string::npos);

  // Standard error on a terminal, without --quiet: progress may be shown.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string secondary = ptsname(terminal);
  const pid_t pid = fork();
  // In the child, exit 126 marks a failed open or chdir and 127 a failed exec. The exit status
  // check below catches either.
  if (pid == 0) {
    const int err = open(secondary.c_str(), O_RDWR | O_NOCTTY);
    if (err < 0 || chdir(dir_.c_str()) != 0) _exit(126);
    // Only descriptor 2 is redirected to the terminal; standard output stays inherited.
    dup2(err, 2);
    execl(kHost.c_str(), kHost.c_str(), "--out", "shown", "deck.dat", static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  // The primary side is closed only after the child has exited, so the terminal keeps its peer for
  // the whole run.
  close(terminal);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  // With progress shown, the progress key is left out of names.dat altogether.
  EXPECT_EQ(ReadFile(dir_ / "shown" / "names.dat").find("progress="), std::string::npos);
  // Buffering changes only when the engine writes, so both runs must leave identical progress and
  // plot files.
  for (const char* file : {"progress.txt", "plot.dat"}) {
    EXPECT_EQ(ReadFile(dir_ / "shown" / file), ReadFile(dir_ / "piped" / file)) << file;
  }
  EXPECT_FALSE(ReadFile(dir_ / "shown" / "progress.txt").empty());
}

// Each bad command line must exit 2 with exactly one line on standard error, starting 'trema: '
// and naming the offending part. It must print nothing on standard output and create no w folder.
TEST_F(HostCommandLine, ParseErrorsExitTwoWithOneLineAndTouchNothing) {
  const std::string deck = kQuickDeck.string();
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // A speed needs a unit (25 alone is refused) and must be positive. Limits must be finite
  // positive numbers, so 1e400, which overflows a double, is refused. After -- every word is a
  // deck name, so --quiet counts as a second deck.
  const Case cases[] = {
      {{"--bogus", deck}, "--bogus"},
      {{"-x", deck}, "-x"},
      {{deck, "--out"}, "--out"},
      {{"--operating-speed", "fast", "--out", "w", deck}, "--operating-speed"},
      {{"--operating-speed=25", "--out", "w", deck}, "unit"},
      {{"--operating-speed=-25hz", "--out", "w", deck}, "--operating-speed"},
      {{"--limit-amplitude", "abc", "--out", "w", deck}, "positive number"},
      {{"--limit-amplitude=0", "--out", "w", deck}, "positive number"},
      {{"--limit-velocity=-1", "--out", "w", deck}, "positive number"},
      {{"--limit-velocity", "1e400", "--out", "w", deck}, "positive number"},
      {{"--out", "w", deck, deck}, "only one deck"},
      {{"--out", "w"}, "no deck"},
      {{}, "no deck"},
      {{"--out", "w", "--", deck, "--quiet"}, "only one deck"},
      {{"--point", "a=1,2", "--out", "w", deck}, "--point"},
      {{"--point=a=1,2,3", "--point", "a=0,0,0", "--out", "w", deck}, "given twice"},
      {{"--point", "=1,2,3", "--out", "w", deck}, "--point"},
  };
  for (const Case& c : cases) {
    std::string line;
    // The arguments are joined only to label the trace of a failing case.
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const HostResult r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("trema: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    // Most cases name w as their --out folder, so its absence shows that the host refused before
    // making it.
    EXPECT_FALSE(fs::exists(dir_ / "w"));
  }
}

TEST_F(HostCommandLine, HelpNamesEveryOptionAndVersionPrintsIt) {
  // Both spellings must print the full option list on standard output, with nothing on standard
  // error.
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const HostResult r = Run({flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    for (const char* option : {"--out", "--prepared-by", "--mass", "--lib", "--quiet", "--json", "--operating-speed",
                               "--limit-amplitude", "--limit-velocity", "--point", "--csv", "--overwrite",
                               "--no-wait", "--version", "--help", "Usage: trema [OPTIONS] DECK", "Exit status"}) {
      EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
  }
  // Help and version end the command line's work, whatever else it holds.
  EXPECT_EQ(Run({"--help", "--out", "w", kQuickDeck.string()}).status, 0);
  EXPECT_FALSE(fs::exists(dir_ / "w"));
  const HostResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "trema 2026.1\n");
}

TEST_F(HostCommandLine, DefaultRunPrintsOutcomeFilesAndSummaryOnStandardOutput) {
  fs::copy_file(kQuickDeck, dir_ / "deck.dat");
  const HostResult r = Run({"deck.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The outcome line comes first on standard output, before the summary.
  EXPECT_EQ(r.out.rfind("trema: analysis completed\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Peak response amplitudes (harmonic load)"), std::string::npos);
  // The default run folder is <deck name>_run beside the deck.
  for (const char* file : {"report.txt", "report.html", "plot.dat", "progress.txt", "names.dat", "input.dat"}) {
    // deck.dat gives deck_run: the extension is dropped before _run is added.
    EXPECT_TRUE(fs::is_regular_file(dir_ / "deck_run" / file)) << file;
  }
  // The file list prints absolute paths: the test folder followed by deck_run/report.txt.
  EXPECT_NE(r.out.find("  report:    " + dir_.string()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("deck_run/report.txt\n"), std::string::npos) << r.out;
}

TEST_F(HostCommandLine, ValuesAfterEqualsAndAfterTheOptionMeanTheSame) {
  // 20 Hz lies in the deck's sweep (1.6 to 23.9 Hz): no warning of a speed it misses.
  const HostResult apart = Run({"--out", "a", "--quiet", "--json", "--operating-speed", "20hz", kQuickDeck.string()});
  const HostResult joined = Run({"--out=b", "--quiet", "--json", "--operating-speed=20hz", kQuickDeck.string()});
  ASSERT_EQ(apart.status, 0) << apart.err;
  ASSERT_EQ(joined.status, 0) << joined.err;
  // The two runs write to different folders yet must give identical JSON, so the JSON can carry no
  // --out path.
  EXPECT_EQ(apart.out, joined.out);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "a" / "report.txt"));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "b" / "report.txt"));
  EXPECT_EQ(nlohmann::json::parse(joined.out).at("operatingHz").get<double>(), 20.0);
  // A point after '=' and as the next word; a point does not take the deck as a second value.
  const HostResult pointApart = Run({"--out", "p", "--quiet", "--json", "--point", "b=1,0,2", kQuickDeck.string()});
  const HostResult pointJoined = Run({"--out", "q", "--quiet", "--json", "--point=b=1,0,2", kQuickDeck.string()});
  ASSERT_EQ(pointApart.status, 0) << pointApart.err;
  ASSERT_EQ(pointJoined.status, 0) << pointJoined.err;
  EXPECT_EQ(pointApart.out, pointJoined.out);
  const nlohmann::json points = nlohmann::json::parse(pointJoined.out).at("points");
  ASSERT_EQ(points.size(), 2u) << points;  // the centre of gravity and b
  EXPECT_EQ(points[1].at("name"), "b");
  // An option given twice keeps its last value.
  ASSERT_EQ(Run({"--out", "x", "--out", "c", "--quiet", kQuickDeck.string()}).status, 0);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "c" / "report.txt"));
  // The first --out value is dropped entirely, so no x folder is made.
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

TEST_F(HostCommandLine, DoubleDashEndsTheOptions) {
  fs::copy_file(kQuickDeck, dir_ / "-deck.dat");
  // The deck name begins with '-', so it is read as a deck only after --.
  const HostResult r = Run({"--quiet", "--out", "w", "--", "-deck.dat"});
  EXPECT_EQ(r.status, 0) << r.err;
  // input.dat is the deck copied byte for byte into the run folder.
  EXPECT_EQ(ReadFile(dir_ / "w" / "input.dat"), ReadFile(kQuickDeck));
  // Without it the name reads as an option.
  EXPECT_EQ(Run({"--quiet", "--out", "v", "-deck.dat"}).status, 2);
}

TEST_F(HostCommandLine, QuietPrintsNothingOnSuccessAndTheFailureOtherwise) {
  const HostResult ok = Run({"--quiet", "--out", "w", kQuickDeck.string()});
  EXPECT_EQ(ok.status, 0);
  EXPECT_TRUE(ok.out.empty()) << ok.out;
  EXPECT_TRUE(ok.err.empty()) << ok.err;
  // Lower-casing the keyword makes the engine's input reading fail, which gives exit 1.
  const fs::path bad = EditedDeck(dir_, "bad.dat", "FOUNDATION\n", "foundation\n");
  const HostResult failed = Run({"--quiet", "--out", "v", bad.string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(failed.out.empty()) << failed.out;
  // Even with --quiet, a failure is reported on standard error, while standard output stays empty.
  EXPECT_NE(failed.err.find("fatal input error"), std::string::npos) << failed.err;
}

TEST_F(HostCommandLine, JsonSummaryParsesBack) {
  // 1200 rpm is 20 Hz (1200 / 60). Limits of 1 are large enough for the translations to pass.
  const HostResult r = Run({"--json", "--out", "w", "--operating-speed", "1200rpm", "--limit-amplitude", "1",
                            "--limit-velocity", "1", kQuickDeck.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The terminal text goes to standard error, standard output is JSON alone.
  EXPECT_NE(r.err.find("trema: analysis completed"), std::string::npos) << r.err;
  const nlohmann::json json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json.at("outcome"), "analysis completed");
  EXPECT_EQ(json.at("load"), "harmonic");
  EXPECT_EQ(json.at("lengthUnit"), "m");
  EXPECT_DOUBLE_EQ(json.at("operatingHz").get<double>(), 20.0);
  const nlohmann::json& dofs = json.at("dofs");
  ASSERT_EQ(dofs.size(), 6u);
  const char* names[] = {"X", "Y", "Z", "RX", "RY", "RZ"};
  for (std::size_t d = 0; d < 6; ++d) {
    SCOPED_TRACE(names[d]);
    EXPECT_EQ(dofs[d].at("dof"), names[d]);
    EXPECT_TRUE(dofs[d].at("peak").is_number());
    EXPECT_TRUE(dofs[d].at("operatingAmplitude").is_number());
    EXPECT_TRUE(dofs[d].at("resonanceRisksHz").is_array());
    // Only the three translations are checked against the limits here.
    if (d < 3) {
      EXPECT_EQ(dofs[d].at("amplitudeCheck"), "pass");
      EXPECT_EQ(dofs[d].at("velocityCheck"), "pass");
    }
  }
  // Fx = 12 and Fz = 8 kN excite X and Z; nothing loads Y.
  EXPECT_GT(dofs[0].at("peak").get<double>(), 0.0);
  EXPECT_GT(dofs[2].at("peak").get<double>(), 0.0);
  EXPECT_TRUE(dofs[0].at("peakHz").is_number());
  // Y has no load, so it has no frequency of a peak, and peakHz is null rather than a number.
  EXPECT_TRUE(dofs[1].at("peakHz").is_null());
  // The peak agrees with the terminal summary of the same run.
  const HostResult text = Run({"--out", "w2", kQuickDeck.string()});
  char peak[32];
  // %.4g gives the four significant digits of the text summary, so the same peak must appear after
  // the X label.
  std::snprintf(peak, sizeof peak, "%.4g m", dofs[0].at("peak").get<double>());
  EXPECT_NE(text.out.find(std::string("X   ") + peak), std::string::npos) << text.out << peak;
  const nlohmann::json& stiffness = json.at("staticStiffness");
  // The static stiffness is reported at omega 10, the first frequency of the quick deck's sweep
  // (10 to 150 rad/s).
  EXPECT_DOUBLE_EQ(stiffness.at("omega").get<double>(), 10.0);
  EXPECT_GT(stiffness.at("KXX").get<double>(), 0.0);
}

TEST_F(HostCommandLine, JsonOfARunThatAnalysedNothingHasNullChecks) {
  // Removing the RUN line leaves a deck that the engine reads to its end without analysing.
  const fs::path deck = EditedDeck(dir_, "norun.dat", "\nRUN\n", "\n");
  const HostResult r = Run({"--json", "--out", "w", "--limit-amplitude", "1", deck.string()});
  // JSON is still printed with exit 1, and the peaks and checks are null rather than zero.
  EXPECT_EQ(r.status, 1);
  const nlohmann::json json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json.at("outcome"), "the deck ends without RUN: nothing was analysed");
  for (std::size_t d = 0; d < 3; ++d) {
    EXPECT_TRUE(json.at("dofs")[d].at("peak").is_null());
    EXPECT_TRUE(json.at("dofs")[d].at("amplitudeCheck").is_null());
  }
}

TEST_F(HostCommandLine, PreparedByMassLibAndCsvReachTheirFiles) {
  // A mass component file holding only 0 must be copied unchanged into the run folder as
  // masses.dat.
  WriteFile(dir_ / "components.dat", "0\n");
  const HostResult r =
      Run({"--quiet", "--out", "w", "--prepared-by", "A. Engineer", "--mass", "components.dat", "--lib",
           (kHost.parent_path() / "libTREMA2026-COMP.so").string(), "--csv", "tables", kQuickDeck.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(dir_ / "w" / "report.txt").find("A. Engineer"), std::string::npos);
  EXPECT_EQ(ReadFile(dir_ / "w" / "masses.dat"), "0\n");
  const std::string impedance = ReadFile(dir_ / "tables" / "impedance.csv");
  const std::string response = ReadFile(dir_ / "tables" / "response.csv");
  EXPECT_NE(impedance.find("KXX"), std::string::npos) << impedance.substr(0, 200);
  EXPECT_EQ(Lines(response).size(), 16u);  // header and 15 frequencies, 10 to 150 rad/s
}

TEST_F(HostCommandLine, TheManifestListsWhatEachRunWrote) {
  // A run lists its outputs; one with CSV files in the run folder lists them
  // too, and the next run without them removes them and lists them no more.
  const std::string plain = trema::host::ManifestText(trema::host::RunOutputNames(false));
  const std::string withCsv = trema::host::ManifestText(trema::host::RunOutputNames(true));
  ASSERT_NE(plain, withCsv);
  struct Case {
    std::vector<std::string> options;
    const std::string* manifest;
    bool csvFiles;
  };
  // Run 2 repeats run 1 unchanged. Runs 3 and 4 put CSV files into w itself. Run 5 drops the
  // option, which must remove response.csv and restore the plain list.
  const std::vector<Case> cases = {{{}, &plain, false},
                                   {{}, &plain, false},  // the list already right: it stays so
                                   {{"--csv", "w"}, &withCsv, true},
                                   {{"--csv", "w"}, &withCsv, true},
                                   {{}, &plain, false}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    std::vector<std::string> args = {"--quiet", "--out", "w"};
    args.insert(args.end(), cases[i].options.begin(), cases[i].options.end());
    args.push_back(kQuickDeck.string());
    const HostResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "w" / ".trema-manifest"), *cases[i].manifest);
    EXPECT_EQ(fs::exists(dir_ / "w" / "response.csv"), cases[i].csvFiles);
    // Every run also rewrites report.html.
    EXPECT_NE(ReadFile(dir_ / "w" / "report.html").find("analysis completed"), std::string::npos);
  }
}

TEST_F(HostCommandLine, HostFailuresExitTwo) {
  fs::create_directories(dir_ / "taken");
  WriteFile(dir_ / "taken" / "report.txt", "the user's own report\n");
  // A folder named response.csv inside the --csv target keeps that file from being written.
  fs::create_directories(dir_ / "csv-is-dir" / "response.csv");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // The last case holds several faults at once, and the missing deck is the one reported.
  const Case cases[] = {
      {{"--out", "w", "missing.dat"}, "deck not found"},
      {{"--out", "w", "--mass", "missing.dat", kQuickDeck.string()}, "mass component file not found"},
      {{"--out", "w", "--lib", "missing.so", kQuickDeck.string()}, "missing.so"},
      {{"--out", "taken", kQuickDeck.string()}, "--overwrite"},
      {{"--out", "w", "--csv", "csv-is-dir", kQuickDeck.string()}, "--csv"},
      {{"--out", "w", "--lib", "missing.so", "--limit-amplitude", "1e-12", "bad.dat"}, "deck not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const HostResult r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // Without --overwrite the user's own file is left untouched.
  EXPECT_EQ(ReadFile(dir_ / "taken" / "report.txt"), "the user's own report\n");
  // --overwrite replaces the file that carries an output's name.
  const HostResult overwritten = Run({"--quiet", "--overwrite", "--out", "taken", kQuickDeck.string()});
  EXPECT_EQ(overwritten.status, 0) << overwritten.err;
  EXPECT_NE(ReadFile(dir_ / "taken" / "report.txt"), "the user's own report\n");
}

TEST_F(HostCommandLine, NoWaitGivesUpOnAFolderInUse) {
  fs::create_directories(dir_ / "w");
  // The test holds the folder's flock itself, so the host finds the folder in use.
  const int fd = open((dir_ / "w" / ".trema-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const HostResult r = Run({"--no-wait", "--out", "w", kQuickDeck.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("another trema run"), std::string::npos) << r.err;
  // Giving up happens before any output is written.
  EXPECT_FALSE(fs::exists(dir_ / "w" / "report.txt"));
  // Without --no-wait the run waits for the folder and then runs.
  const pid_t waiting = Start({"--quiet", "--out", "w", kQuickDeck.string()});
  // The lock is released only once the run says it waits: a slow start (a
  // loaded machine, a sanitizer build) must not let it miss the lock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Polls the host's standard error file for 'waiting' every 50 ms, for up to 120 s.
  while (ReadFile(dir_ / ".stderr").find("waiting") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // While the lock is held nothing is written, so report.txt must still be absent.
  EXPECT_FALSE(fs::exists(dir_ / "w" / "report.txt"));
  // Closing the descriptor releases the flock and lets the waiting run go on.
  close(fd);
  const HostResult waited = Wait(waiting);
  EXPECT_EQ(waited.status, 0) << waited.err;
  EXPECT_NE(waited.err.find("waiting"), std::string::npos) << waited.err;
  EXPECT_TRUE(fs::exists(dir_ / "w" / "report.txt"));
}

TEST_F(HostCommandLine, ExitStatusOfEachWayARunEnds) {
  struct Case {
    const char* name;
    const char* from;  // text of the quick deck replaced
    const char* to;
    std::vector<std::string> options;
    int status;
    const char* says;  // on the terminal (standard output or error)
  };
  // Exit 0 for a completed or STOP run. Exit 1 when input or the analysis stops the run, or when a
  // limit is asked for but STOP left nothing to check. Exit 3 for a failed limit. Lower-casing a
  // keyword, turning RUN into STOP, removing RUN and negating gravity each trigger one way.
  const Case cases[] = {
      {"completed", "", "", {}, 0, "analysis completed"},
      {"stopped by STOP", "\nRUN\n", "\nSTOP\n", {}, 0, "stopped before the analysis"},
      {"fatal input error", "FOUNDATION\n", "foundation\n", {}, 1, "fatal input error"},
      {"nothing analysed", "\nRUN\n", "\n", {}, 1, "nothing was analysed"},
      {"refused by the analysis", "GRAV\n9.81\n", "GRAV\n-9.81\n", {}, 1, "refused"},
      {"STOP with a limit asked for", "\nRUN\n", "\nSTOP\n", {"--limit-amplitude", "1"}, 1, "stopped"},
      {"limit failed", "", "", {"--limit-amplitude", "1e-12"}, 3, "FAIL"},
      {"limit passed", "", "", {"--limit-amplitude", "1", "--limit-velocity", "1"}, 0, "pass"},
      // A fatal input error comes before a limit check.
      {"fatal error and a limit", "FOUNDATION\n", "foundation\n", {"--limit-amplitude", "1e-12"}, 1, "fatal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path deck = EditedDeck(dir_, "deck.dat", c.from, c.to);
    std::vector<std::string> args = {"--out", "w"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(deck.string());
    const HostResult r = Run(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The expected words are looked for in both streams together.
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
  }
}

TEST_F(HostCommandLine, SignalsAbandonTheRun) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    // One engine thread keeps the long deck running long enough to be caught mid-run. The variable
    // is set only around Start, so later runs get the default.
    setenv("TREMA_THREADS", "1", 1);
    const pid_t pid = Start({"--out", "w", kLongDeck.string()});
    unsetenv("TREMA_THREADS");
    // Signalled once the engine is at work in its private folder.
    for (int k = 0; k < 100; ++k) {
      bool started = false;
      std::error_code ec;
      if (fs::is_directory(dir_ / "w", ec)) {
        for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "w", ec)) {
          // The error_code overloads keep an entry that appears or vanishes between calls from
          // throwing.
          started = started || fs::exists(e.path() / "progress.txt");
        }
      }
      if (started) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A further 300 ms pause lets the engine get into its work before the signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, sig);
    const HostResult r = Wait(pid);
    // The host exits with 128 plus the signal number, for example 130 for SIGINT (2).
    EXPECT_EQ(r.status, 128 + sig);
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    // An abandoned run publishes no report.
    EXPECT_FALSE(fs::exists(dir_ / "w" / "report.txt"));
  }
}

}  // namespace
