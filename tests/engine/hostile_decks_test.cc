// Every deck of tests/decks/hostile through the whole engine: counts at and
// above every capacity, numbers beyond the double range, malformed lines,
// binary bytes, unusual line ends, decks cut short in every section and
// sections repeated. Each run must finish with a report whose last message
// tells how it ended, the completion line last in the progress file, and no
// NaN or infinity in the report or the plot data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ReadFile;
using testing::RunDeck;

const fs::path& HostileFolder() {
  static const fs::path folder = fs::path(TREMA_TEST_DECKS) / "hostile";
  return folder;
}

// The hostile decks, in name order.
std::vector<std::string> HostileDecks() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(HostileFolder())) {
    if (entry.path().extension() == ".dat") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// outcomes.txt: one line per deck, its name and the outcome it must reach.
std::map<std::string, std::string> ExpectedOutcomes() {
  std::map<std::string, std::string> outcomes;
  std::istringstream in(ReadFile(HostileFolder() / "outcomes.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    std::string outcome;
    fields >> name >> outcome;
    outcomes[name] = outcome;
  }
  return outcomes;
}

std::string RightTrimmed(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

// The non-blank lines of a text, trailing blanks removed.
std::vector<std::string> Messages(const std::string& text) {
  std::vector<std::string> messages;
  for (const std::string& line : Lines(text)) {
    std::string trimmed = RightTrimmed(line);
    if (!trimmed.empty()) messages.push_back(trimmed);
  }
  return messages;
}

const std::vector<std::string> kResponseStages = {"** RESPONSE TO HARMONIC LOAD **",
                                                   "** OUTPUT FOR TRANSIENT LOAD TYPE **",
                                                   "** OUTPUT FOR RANDOM VIBRATION **"};

// How the run ended, read from its files: "fatal" and "stop" from the
// report's closing message, "refused" when the analysis declined the data
// with a message, "completed" when the response stage closed the progress
// file; empty when the files do not say.
std::string Outcome(const testing::RunFiles& files) {
  const std::vector<std::string> report = Messages(files.report);
  const std::vector<std::string> progress = Messages(files.progress);
  if (report.empty()) return {};
  const std::string& last = report.back();
  if (last == "*** EXEC   UTION TERMINATED ***") return "fatal";
  if (last == " *** RUN TERMINATED BY 'STOP' KEYWORD ***") return "stop";
  if (last.find("PROGRAM WILL NOT EXECUTE") != std::string::npos) return "refused";
  if (progress.size() >= 2) {
    const std::string& stage = progress[progress.size() - 2];
    if (std::find(kResponseStages.begin(), kResponseStages.end(), stage) != kResponseStages.end()) {
      return "completed";
    }
  }
  return {};
}

// A NaN or an infinity as the formatter or the C library would print it: a
// run of letters that reads nan, inf or infinity in any case.
bool HasNonFinite(const std::string& text) {
  std::string word;
  const auto isNonFinite = [&word] { return word == "nan" || word == "inf" || word == "infinity"; };
  for (const char c : text) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      continue;
    }
    if (isNonFinite()) return true;
    word.clear();
  }
  return isNonFinite();
}

TEST(HostileDecks, EveryDeckHasAnExpectedOutcome) {
  const std::map<std::string, std::string> outcomes = ExpectedOutcomes();
  const std::vector<std::string> decks = HostileDecks();
  ASSERT_FALSE(decks.empty());
  for (const std::string& deck : decks) {
    SCOPED_TRACE(deck);
    const auto found = outcomes.find(deck);
    ASSERT_NE(found, outcomes.end()) << "add the deck to outcomes.txt";
    const std::string& outcome = found->second;
    EXPECT_TRUE(outcome == "completed" || outcome == "fatal" || outcome == "stop" || outcome == "refused" ||
                outcome == "any")
        << outcome;
  }
  for (const auto& [deck, outcome] : outcomes) {
    EXPECT_TRUE(fs::exists(HostileFolder() / deck)) << deck << " is listed but missing";
  }
}

// A harmonic step of 1E-300 would ask for some 1E301 frequencies: the run is
// refused before any stiffness is computed, and never hangs.
TEST(HostileDecks, TinyHarmonicStepIsRefusedBeforeAnyWork) {
  const testing::RunFiles files = RunDeck(ReadFile(HostileFolder() / "frequency_step_1e_300.dat"));
  EXPECT_TRUE(testing::HasLine(
      files.report, " *** NUMBER OF FREQUENCIES (2147483647) EXCEEDS 500 - PROGRAM WILL NOT EXECUTE ***"));
  EXPECT_EQ(files.progress.find("DYNAMIC STIFFNESS COMPUTATIONS"), std::string::npos);
  EXPECT_EQ(files.plot, "");
}

class HostileDeck : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileDeck, EndsWithAnExplainedOutcome) {
  const std::string& deck = GetParam();
  const testing::RunFiles files = RunDeck(ReadFile(HostileFolder() / deck));

  const std::vector<std::string> progress = Lines(files.progress);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "** COMPUTATIONS COMPLETED **");

  const std::string outcome = Outcome(files);
  const std::vector<std::string> report = Messages(files.report);
  EXPECT_FALSE(outcome.empty()) << "the report ends without saying how the run ended: "
                                << (report.empty() ? std::string() : report.back());
  const std::map<std::string, std::string> outcomes = ExpectedOutcomes();
  const auto expected = outcomes.find(deck);
  if (expected != outcomes.end() && expected->second != "any") {
    EXPECT_EQ(outcome, expected->second);
  }

  EXPECT_FALSE(HasNonFinite(files.report)) << "NaN or infinity in the report";
  EXPECT_FALSE(HasNonFinite(files.plot)) << "NaN or infinity in the plot data";
}

// Test names from deck names: letters, digits and underscores only.
std::string DeckTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.rfind('.'));
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileDeck, ::testing::ValuesIn(HostileDecks()), DeckTestName);

}  // namespace
}  // namespace trema
