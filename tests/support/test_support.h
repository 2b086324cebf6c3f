// Helpers for tests that run whole decks through the engine in a private
// temporary folder.
#ifndef TREMA_TESTS_SUPPORT_TEST_SUPPORT_H_
#define TREMA_TESTS_SUPPORT_TEST_SUPPORT_H_

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema::testing {

// A fresh temporary folder, removed with its files at the end of the scope
// (set TREMA_KEEP_TEST_FILES=1 to keep it).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Changes the working directory for the scope and restores it afterwards.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& dir);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path previous_;
};

// Console streams for the engine that a test fills and reads back: standard
// input holds `answers`, standard output is kept.
class Console {
 public:
  explicit Console(const std::string& answers = "");
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  std::FILE* in() { return in_; }
  // Plays a user at a terminal unless `interactive` is false (a pipe or a file
  // as standard input).
  void Attach(RunContext& context, bool interactive = true);
  // Everything written to the console so far.
  std::string Output();

 private:
  std::FILE* in_;
  std::FILE* out_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view text);
// Lines of a text without their line ends.
std::vector<std::string> Lines(std::string_view text);
// True when some line of `text` equals `line` exactly.
bool HasLine(std::string_view text, std::string_view line);
// Number of occurrences of `needle` in `text`.
int Count(std::string_view text, std::string_view needle);

// Lists of report or progress lines, and joining them.
using LineList = std::vector<std::string>;
LineList Join(std::initializer_list<LineList> parts);
// Lines with their trailing blanks removed.
LineList TrimmedLines(const std::string& text);

// The closing lines of the outcomes of a run.
extern const LineList kStopMessage;     // report: stopped by STOP or the end of input
extern const LineList kFatalMessage;    // report: fatal input error
extern const LineList kCompletion;      // progress file: every run
extern const LineList kEndOfWords;      // report: end of input while a word was read
extern const LineList kEndOfInput;      // report: the dispatcher met the end of input

// The names file a host writes: 14 records naming deck.dat, report.out,
// plot.dat, progress.txt, mass.dat, work.tmp and scratch.tmp.
std::string StandardNamesFile(std::string_view preparedBy = "Test Engineer");

struct RunFiles {
  std::string report;
  std::string progress;
  std::string plot;
  std::string work;
};

// Runs `deck` through RunEngine in `dir` with the standard names file (and
// `massFile` as the mass component file when not empty), using `model`.
RunFiles RunDeckIn(RunContext& context, const std::filesystem::path& dir, AnalysisModel& model, std::string_view deck,
                   std::string_view massFile = {});

// Runs `deck` in a fresh temporary folder with a fresh model.
RunFiles RunDeck(std::string_view deck, std::string_view massFile = {});

// The text of a deck file of tests/decks or examples/.
std::string TestDeck(std::string_view name);
std::string ExampleDeck(std::string_view name);

}  // namespace trema::testing

#endif  // TREMA_TESTS_SUPPORT_TEST_SUPPORT_H_
