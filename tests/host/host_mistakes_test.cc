// Decks with the mistakes users make, run through the built host: the first
// diagnostic line the terminal shows and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host_test_support.h"

namespace {

namespace fs = std::filesystem;
using trema::host_testing::HostResult;
using trema::host_testing::ReadFile;
using trema::host_testing::StartHost;
using trema::host_testing::WaitForHost;

// The mistakes folder holds one deck per common error. The examples supply clean decks to edit.
const fs::path kHost = TREMA_HOST_PATH;
const fs::path kMistakes = fs::path(TREMA_TEST_DECKS) / "mistakes";
const fs::path kExamples = TREMA_EXAMPLES;

class HostMistakes : public trema::host_testing::HostFolderTest {
 protected:
  // Runs the host in the test folder (the deck named as given).
  HostResult Run(const std::vector<std::string>& args) { return WaitForHost(StartHost(kHost, dir_, args), dir_); }

  // The first line of standard error that starts with the deck's name.
  static std::string FirstDiagnostic(const std::string& err, const std::string& deck) {
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
      // Comparing at position 0 tests only for the 'deck:' prefix, so the host's own 'trema:'
      // lines are skipped. With no match the result is empty.
      if (line.rfind(deck + ":", 0) == 0) return line;
    }
    return {};
  }
};

// first is compared whole, and help need only appear inside the help line. Status 4 marks a run
// that completed with a warning; status 1 marks input the engine refused.
struct Mistake {
  const char* deck;   // in tests/decks/mistakes
  const char* first;  // the first diagnostic line on the terminal
  const char* help;   // a part of the help line that follows it
  int status;
};

// Positions are the deck line and the column of the offending item. The last deck produces no
// diagnostic, so its expected first line is empty, which FirstDiagnostic returns when nothing
// matches.
const Mistake kMistakeDecks[] = {
    {"lower_case_foundation.dat", "lower_case_foundation.dat:9:1: error: UNRECOGNIZED KEYWORD - foun",
     "keywords are written in capitals: FOUN", 1},
    {"mass_six_numbers.dat", "mass_six_numbers.dat:16:1: error: INPUT ERROR ALPHANUMERIC ENCOUNTERED - \"CONS\"",
     "MASS needs 7 numbers, found 6", 1},
    {"mass_six_numbers_pile.dat",
     "mass_six_numbers_pile.dat:15:1: error: INPUT ERROR ALPHANUMERIC ENCOUNTERED - \"LAYE\"",
     "MASS needs 7 numbers, found 6", 1},
    {"fixe_with_count.dat", "fixe_with_count.dat:18:1: warning: TEXT AFTER \"FIXE\" ON ITS LINE IGNORED - \"4\"",
     "\"FIXE, 4\"", 1},
    {"pile_count_short.dat", "pile_count_short.dat:23:1: error: UNRECOGNIZED KEYWORD - 4.",
     "the number of piles is 3, the deck gives 4 rows", 1},
    {"pile_count_long.dat", "pile_count_long.dat:24:1: error: INPUT ERROR ALPHANUMERIC ENCOUNTERED - \"CONS\"",
     "the number of piles is 5, the deck gives 4 rows", 1},
    {"batt_blank_after_comma.dat",
     "batt_blank_after_comma.dat:34:4: warning: UNRECOGNIZED PLANE XZ FOR BATTERED PILES BATTERED OPTION WILL BE "
     "IGNORED.",
     "remove the blank after the comma", 4},
    {"transient_count_short.dat", "transient_count_short.dat:62:1: warning: UNRECOGNIZED KEYWORD - 2.",
     "the number of loads (TRAN) is 2, the deck gives 3 rows", 4},
    {"misspelt_harm.dat", "misspelt_harm.dat:28:1: error: UNRECOGNIZED KEYWORD - HARN", "nearest keyword: HARM", 1},
    {"negative_half_space_damping.dat",
     "negative_half_space_damping.dat:26:20: error: INPUT ERROR DAMPING RATIO OF THE HALF-SPACE MUST NOT BE "
     "NEGATIVE - -5.00000E-02 PROGRAM WILL NOT EXECUTE",
     "", 1},
    {"poisson_above_half.dat",
     "poisson_above_half.dat:40:17: error: INPUT ERROR POISSON'S RATIO OF SOIL LAYER 4 MUST BE FROM 0 TO 0.5 - "
     "6.00000E-01 PROGRAM WILL NOT EXECUTE",
     "", 1},
    {"no_run.dat", "no_run.dat:36:16: error: INPUT ERROR END OF FILE ENCOUNTERED WHILE READING 1 ALPHANUMERIC WORDS",
     "end it with RUN or STOP", 1},
    {"zero_damping_runs.dat", "", "", 0},
};

TEST_F(HostMistakes, FirstDiagnosticAndExitStatusOfEachMistake) {
  for (const Mistake& m : kMistakeDecks) {
    SCOPED_TRACE(m.deck);
    fs::copy_file(kMistakes / m.deck, dir_ / m.deck, fs::copy_options::overwrite_existing);
    // Each deck runs both as an analysis and as trema check, and both must give the same first
    // diagnostic and status.
    for (const bool check : {false, true}) {
      SCOPED_TRACE(check ? "trema check" : "trema");
      std::vector<std::string> args;
      if (check) args.push_back("check");
      args.insert(args.end(), {"--out", "run", m.deck});
      const HostResult r = Run(args);
      EXPECT_EQ(r.status, m.status) << r.err;
      EXPECT_EQ(FirstDiagnostic(r.err, m.deck), m.first) << r.err;
      // An empty help means that no help line is looked for.
      if (m.help[0] != '\0') {
        const std::size_t at = r.err.find(m.first);
        // The help line is searched from the first diagnostic onward, so an earlier help line is
        // not picked. If the diagnostic is missing, the search starts at 0.
        const std::size_t help = r.err.find("  help: ", at == std::string::npos ? 0 : at);
        ASSERT_NE(help, std::string::npos) << r.err;
        // If no '\n' follows, the length wraps to a huge value, and substr then takes the rest of
        // the text.
        const std::string line = r.err.substr(help, r.err.find('\n', help) - help);
        EXPECT_NE(line.find(m.help), std::string::npos) << line;
      }
    }
  }
}

// Negative Vs under BELO: the analysis refuses the run (not an input
// message: no diagnostic) and the terminal says why, not only that it will
// not execute.
TEST_F(HostMistakes, NegativeShearWaveVelocityIsShownWithItsReason) {
  std::string deck = ReadFile(kExamples / "compressor_halfspace.dat");
  const std::size_t at = deck.find("180.0, 18.5");
  ASSERT_NE(at, std::string::npos);
  // The five characters 180.0 become -180.0, and the rest of the line is kept.
  deck.replace(at, 5, "-180.0");
  std::ofstream(dir_ / "negative_vs.dat") << deck;
  const HostResult r = Run({"--out", "run", "negative_vs.dat"});
  EXPECT_EQ(r.status, 1) << r.err;
  // The engine's refusal is shown as the engine wrote it, on the line after the host's own
  // message.
  EXPECT_NE(r.err.find("trema: the analysis refused the data\n"
                       "  ***INADMISSABLE VALUE FOR SHEAR WAVE VELOCITY OF HALF-SPACE (-1.80E+02) *** "
                       "***PROGRAM WILL NOT EXECUTE***\n"),
            std::string::npos)
      << r.err;
}

TEST_F(HostMistakes, ADeckReadWithAWarningNeverExitsZero) {
  fs::copy_file(kMistakes / "batt_blank_after_comma.dat", dir_ / "deck.dat");
  const HostResult r = Run({"--out", "run", "--json", "deck.dat"});
  // The analysis completes, yet the warning makes the status 4.
  EXPECT_EQ(r.status, 4);
  const nlohmann::json json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json.at("outcome"), "analysis completed");
  const nlohmann::json& list = json.at("diagnostics");
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].at("severity"), "warning");
  EXPECT_EQ(list[0].at("line"), 34);
  EXPECT_EQ(list[0].at("column"), 4);
  EXPECT_NE(list[0].at("hint").get<std::string>().find("remove the blank"), std::string::npos);
  EXPECT_TRUE(list[0].at("message").is_string());
  // inputIgnored names the first diagnostic as deck:line:column and counts all of them.
  EXPECT_EQ(json.at("inputIgnored").at("first"), "deck.dat:34:4");
  EXPECT_EQ(json.at("inputIgnored").at("count").get<int>(), static_cast<int>(list.size()));
  EXPECT_NE(r.err.find("ignored or misread; the first at deck.dat:34:4"), std::string::npos) << r.err;
  const std::string page = ReadFile(dir_ / "run" / "report.html");
  EXPECT_NE(page.find("id=\"input-warning\""), std::string::npos);
  EXPECT_NE(page.find("the first at deck.dat:34:4"), std::string::npos);
  // results.json lists the same diagnostics as --json.
  const nlohmann::json results = nlohmann::json::parse(ReadFile(dir_ / "run" / "results.json"));
  ASSERT_EQ(results.at("diagnostics").size(), list.size());
  // Every listed key must match between --json and results.json, entry by entry.
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (const char* key : {"severity", "line", "column", "item", "message", "hint", "followOn"}) {
      EXPECT_EQ(results["diagnostics"][i].at(key), list[i].at(key)) << i << " " << key;
    }
  }
  EXPECT_EQ(results.at("exitStatus"), 4);
  // A clean deck: no diagnostics, no banner, status 0.
  const HostResult clean = Run({"--out", "run", "--json", (kExamples / "compressor_halfspace.dat").string()});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_TRUE(nlohmann::json::parse(clean.out).at("diagnostics").empty());
  // A clean run has an empty diagnostics list and no inputIgnored key at all.
  EXPECT_FALSE(nlohmann::json::parse(clean.out).contains("inputIgnored"));
  EXPECT_EQ(ReadFile(dir_ / "run" / "report.html").find("id=\"input-warning\""), std::string::npos);
}

TEST_F(HostMistakes, CheckReadsWithoutAnalysingAndLeavesNothingBesideTheDeck) {
  fs::copy_file(kExamples / "battered_pile_group.dat", dir_ / "deck.dat");
  const HostResult r = Run({"check", "deck.dat"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Without --out a check prints the deck's outline as read, with no peaks.
  EXPECT_NE(r.out.find("trema: deck checked: no analysis asked for"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("foundation  PILE, rectangular 4.5 x 4.5, 4 piles, 3 layers"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("load        harmonic"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("options     MATR, BATT"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Peak response"), std::string::npos) << r.out;
  // Nothing but the deck in the folder; no private folder left in TMPDIR by this run.
  std::vector<std::string> entries;
  // The harness captures the host's output into .stdout and .stderr. Any other entry would have
  // been left by the check.
  for (const fs::directory_entry& e : fs::directory_iterator(dir_)) entries.push_back(e.path().filename().string());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{".stderr", ".stdout", "deck.dat"}));
  // With --out the check's files are there: the report ends with the check line.
  ASSERT_EQ(Run({"check", "--out", "run", "deck.dat"}).status, 0);
  EXPECT_NE(ReadFile(dir_ / "run" / "report.txt").find("INPUT CHECKED - NO ANALYSIS REQUESTED (CHECK RUN)"),
            std::string::npos);
  EXPECT_NE(ReadFile(dir_ / "run" / "names.dat").find("\ncheck=1\n"), std::string::npos);
  // plot.dat is either absent or at most 200 bytes long.
  EXPECT_FALSE(fs::exists(dir_ / "run" / "plot.dat") && ReadFile(dir_ / "run" / "plot.dat").size() > 200);
  // The options of an analysis are refused by a check.
  for (const char* option : {"--csv=t", "--limit-amplitude=1", "--limit-velocity=1", "--point=a=1,2,3"}) {
    SCOPED_TRACE(option);
    const HostResult refused = Run({"check", option, "deck.dat"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("not to trema check"), std::string::npos) << refused.err;
  }
}

// The engine's echo of the model: in full by trema check (with the operating
// speed placed in the sweep), in short at the top of a run's summary, as a
// section of the page and as results.json's `model`.
TEST_F(HostMistakes, TheModelEchoIsShownByCheckRunPageAndResults) {
  fs::copy_file(kExamples / "compressor_halfspace.dat", dir_ / "deck.dat");
  // 1200 rpm is 20 Hz, or 125.7 rad/s (20 × 2π), which lies inside the 10 to 150 rad/s sweep.
  const HostResult check = Run({"check", "--operating-speed", "1200rpm", "deck.dat"});
  EXPECT_EQ(check.status, 0) << check.err;
  for (const char* expected : {"Model echo (deck units, as the engine read it)",
                               "  mass        250 Mg, weight 2452 kN, static bearing pressure 86.74 kN/m**2",
                               "  load point  from the cg x 0, y 0, z -0.8 m (height 0.3 m above the base)",
                               "  sweep       10 to 150 rad/s, step 10 (15 frequencies)",
                               "operating speed 20 Hz (125.7 rad/s, 1200 rpm): inside the sweep"}) {
    EXPECT_NE(check.out.find(expected), std::string::npos) << expected << "\n" << check.out;
  }
  const HostResult run = Run({"--out", "run", "deck.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::size_t model = run.out.find("Model: mass 250 Mg on 28.27 m**2 (86.74 kN/m**2)");
  ASSERT_NE(model, std::string::npos) << run.out;
  // The one-line model summary must come before the natural frequencies in the run's summary.
  EXPECT_LT(model, run.out.find("Natural frequencies")) << run.out;
  const nlohmann::json results = nlohmann::json::parse(ReadFile(dir_ / "run" / "results.json"));
  // results.json nests the model by section, and each quantity is an object holding its value.
  EXPECT_EQ(results.at("model").at("mass").at("mass").at("value"), 250.0);
  EXPECT_EQ(results.at("model").at("soil").at(0).at("name"), "HALF-SPACE");
  const std::string page = ReadFile(dir_ / "run" / "report.html");
  EXPECT_NE(page.find("<section id=\"model\"><h2>Model echo</h2>"), std::string::npos);
  // Not published as a file of its own.
  EXPECT_FALSE(fs::exists(dir_ / "run" / "engine-model.json"));
}

// A sweep typed in Hz where rad/s are meant misses the operating speed: a
// warning at the sweep's line, exit 4, in a check and in a run.
TEST_F(HostMistakes, ASweepThatMissesTheOperatingSpeedIsWarned) {
  std::string deck = ReadFile(kExamples / "compressor_halfspace.dat");
  // The 17 characters of the sweep's three numbers become 30, 0.5, 0.5: a sweep from 0.5 up to
  // only 30 rad/s.
  deck.replace(deck.find("150.0, 10.0, 10.0"), 17, "30.0, 0.5, 0.5");
  std::ofstream(dir_ / "hz.dat") << deck;
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "trema check" : "trema");
    std::vector<std::string> args;
    if (check) args.push_back("check");
    // 25 Hz is 157.1 rad/s (25 × 2π), above the 30 rad/s top of the sweep. Even read as Hz, the
    // sweep stops at 4.775 Hz.
    args.insert(args.end(), {"--operating-speed", "25hz", "--out", "run", "hz.dat"});
    const HostResult r = Run(args);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(FirstDiagnostic(r.err, "hz.dat"),
              "hz.dat:32:1: warning: THE SWEEP (0.5 TO 30 rad/s, 0.07958 TO 4.775 Hz) DOES NOT REACH THE OPERATING "
              "SPEED (157.1 rad/s, 25 Hz)")
        << r.err;
    EXPECT_NE(r.err.find("help: the frequencies are circular frequencies in rad/s: the sweep reads like Hz"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
