// The decks shown in the user documentation (docs/*.md) are files of
// docs/decks/. Every fenced block of a page is a deck, introduced by a marker
// line `<!-- deck: decks/NAME.dat -->`, and must equal its file character for
// character, so that what a reader copies from a page is what is tested here.
// Every deck file is shown on some page, and every one runs through the whole
// engine to a completed analysis without a single input message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace trema {
namespace {

namespace fs = std::filesystem;
using testing::Lines;
using testing::ReadFile;

const fs::path& DocsFolder() {
  static const fs::path folder = fs::path(TREMA_EXAMPLES).parent_path() / "docs";
  return folder;
}

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> DeckNames() {
  std::vector<std::string> names;
  for (const fs::path& file : FilesIn(DocsFolder() / "decks", ".dat")) names.push_back(file.filename().string());
  return names;
}

// One fenced block of a page: the deck its marker names and the block's text.
struct ShownDeck {
  std::string page;
  std::size_t line = 0;  // line of the marker, from 1
  std::string file;      // as written in the marker, relative to docs/
  std::string text;      // the block's lines, each ended by a line feed
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The fenced deck blocks (bare ```) of every page; a block without a marker on the line just
// above it is reported as a failure, as is a marker without a block.
std::vector<ShownDeck> ShownDecks() {
  const std::string marker = "<!-- deck: ";
  std::vector<ShownDeck> shown;
  for (const fs::path& page : FilesIn(DocsFolder(), ".md")) {
    const std::vector<std::string> lines = Lines(ReadFile(page));
    const std::string name = page.filename().string();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // A block whose fence names a language (```sh, ```text) shows a command
      // or a formula, not a deck.
      if (StartsWith(lines[i], "```") && lines[i] != "```") {
        for (++i; i < lines.size() && !StartsWith(lines[i], "```"); ++i) {
        }
        continue;
      }
      if (StartsWith(lines[i], "```")) {
        ADD_FAILURE() << name << ":" << i + 1 << ": a fenced block without a deck marker on the line above it";
        // Skip the block so that its closing fence is not taken for an opening one.
        for (++i; i < lines.size() && !StartsWith(lines[i], "```"); ++i) {
        }
        continue;
      }
      if (!StartsWith(lines[i], marker)) continue;
      ShownDeck deck;
      deck.page = name;
      deck.line = i + 1;
      const std::size_t end = lines[i].find(" -->");
      deck.file = lines[i].substr(marker.size(), end == std::string::npos ? std::string::npos : end - marker.size());
      if (i + 1 >= lines.size() || lines[i + 1] != "```") {
        ADD_FAILURE() << name << ":" << i + 1 << ": the deck marker is not followed by a line holding ```";
        continue;
      }
      std::size_t k = i + 2;
      for (; k < lines.size() && lines[k] != "```"; ++k) deck.text += lines[k] + "\n";
      if (k >= lines.size()) ADD_FAILURE() << name << ":" << i + 1 << ": the fenced block is not closed";
      shown.push_back(deck);
      i = k;
    }
  }
  return shown;
}

TEST(DocDecks, EveryShownDeckEqualsItsFile) {
  const std::vector<ShownDeck> shown = ShownDecks();
  ASSERT_FALSE(shown.empty()) << "no deck is shown in " << DocsFolder();
  for (const ShownDeck& deck : shown) {
    SCOPED_TRACE(deck.page + ":" + std::to_string(deck.line) + " shows " + deck.file);
    const fs::path file = DocsFolder() / deck.file;
    ASSERT_TRUE(fs::exists(file)) << "no file " << file;
    EXPECT_EQ(ReadFile(file), deck.text);
  }
}

TEST(DocDecks, EveryDeckFileIsShownOnAPage) {
  std::set<std::string> shown;
  for (const ShownDeck& deck : ShownDecks()) shown.insert(fs::path(deck.file).filename().string());
  for (const std::string& name : DeckNames()) EXPECT_TRUE(shown.count(name) == 1) << name << " is shown on no page";
}

class DocDeckRuns : public ::testing::TestWithParam<std::string> {};

// The report's words for input that was refused, ignored or misread, and for
// a run that ended without an analysis.
const char* const kInputMessages[] = {
    "UNRECOGNIZED",   "INVALID",          "SUBKEYWORD MUST", "INPUT ERROR",     "ERROR ENCOUNTERED",
    "WILL BE IGNORED", "IGNORED",         "BAD DATA",        "NOT EXECUTE",     "WILL TERMINATE",
    "FATAL ERROR",    "RUN TERMINATED",   "INSUFFICIENT",    "INADMISSABLE",    "ERROR -",
};

TEST_P(DocDeckRuns, CompletesWithoutInputMessages) {
  const std::string deck = ReadFile(DocsFolder() / "decks" / GetParam());
  const testing::RunFiles run = testing::RunDeck(deck);
  const std::vector<std::string> lines = Lines(run.report);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const char* message : kInputMessages) {
      EXPECT_EQ(lines[i].find(message), std::string::npos) << "report line " << i + 1 << ": " << lines[i];
    }
  }
  EXPECT_NE(run.report.find("RESULTS"), std::string::npos) << "the analysis wrote no results";
  EXPECT_NE(run.progress.find("** COMPUTATIONS COMPLETED **"), std::string::npos);
  EXPECT_EQ(run.report.find("NaN"), std::string::npos);
  EXPECT_FALSE(run.plot.empty());
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = fs::path(info.param).stem().string();
  for (char& c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Docs, DocDeckRuns, ::testing::ValuesIn(DeckNames()), TestName);

}  // namespace
}  // namespace trema
