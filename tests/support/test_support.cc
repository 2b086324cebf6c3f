/*
 * Implements the helpers for running whole decks in tests. Console backs the engine's console with
 * two anonymous temporary files. TempDir and ScopedCwd give each run its own folder as the working
 * directory. RunDeckIn writes the names file and the deck into that folder, calls RunEngine, and
 * reads the output files back into strings. The line helpers split that text so tests can compare
 * it with the fixed closing-line lists.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engine/run_engine.h"

namespace trema::testing {

namespace fs = std::filesystem;

Console::Console(const std::string& answers) : in_(std::tmpfile()), out_(std::tmpfile()) {
  std::fwrite(answers.data(), 1, answers.size(), in_);
  // Rewinding puts the read position back at the first answer, so the engine reads the answers
  // from the start.
  std::rewind(in_);
}

Console::~Console() {
  std::fclose(in_);
  std::fclose(out_);
}

void Console::Attach(RunContext& context, bool interactive) {
  context.io.SetConsoleStreams(in_, out_);
  context.io.SetConsoleInteractive(interactive);
}

std::string Console::Output() {
  // Flushing and then rewinding returns everything written so far. The read leaves the position at
  // the end, so later writes append and a second call returns the whole output again.
  std::fflush(out_);
  std::rewind(out_);
  std::string text;
  char buffer[512];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, out_)) > 0) text.append(buffer, n);
  return text;
}

TempDir::TempDir() {
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  // create_directory returns false when the name already exists, so a collision just tries another
  // random name, for up to 100 attempts before throwing.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("trema-test-" + std::to_string(rd()));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  const char* keep = std::getenv("TREMA_KEEP_TEST_FILES");
  // Only a value whose first character is '1' keeps the folder.
  if (keep != nullptr && keep[0] == '1') return;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// previous_ is captured before the change of directory, so the destructor can restore it. A failed
// restore is ignored.
ScopedCwd::ScopedCwd(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
ScopedCwd::~ScopedCwd() {
  std::error_code ec;
  fs::current_path(previous_, ec);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Empty text gives no lines, and a final newline adds no empty last line. For example,
  // "a\r\n\nb" gives "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool HasLine(std::string_view text, std::string_view line) {
  for (const std::string& l : Lines(text)) {
    if (l == line) return true;
  }
  return false;
}

int Count(std::string_view text, std::string_view needle) {
  // An empty needle would match at every position, so it counts as zero.
  if (needle.empty()) return 0;
  int n = 0;
  // The search resumes one character past each match, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (std::size_t pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + 1)) ++n;
  return n;
}

LineList Join(std::initializer_list<LineList> parts) {
  LineList all;
  for (const LineList& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

LineList TrimmedLines(const std::string& text) {
  LineList lines = Lines(text);
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  return lines;
}

const LineList kStopMessage = {"1", "", "", " *** RUN TERMINATED BY 'STOP' KEYWORD ***"};
const LineList kFatalMessage = {"1", "", "", "*** FATAL ERROR IN INPUT DATA ***", "*** EXEC   UTION TERMINATED ***"};
const LineList kCompletion = {"", "", "** COMPUTATIONS COMPLETED **"};
const LineList kEndOfWords = {"", "", " *** INPUT ERROR ***    END OF FILE ENCOUNTERED WHILE",
                              "                        READING   1 ALPHANUMERIC WORDS"};
const LineList kEndOfInput = {"", "", " END OF FILE ENCOUNTERED - PROGRAM STOP EXECUTED"};

std::string StandardNamesFile(std::string_view preparedBy) {
  std::string names;
  names += "2026.1\n";
  names += "reserved\nreserved\nreserved\nreserved\n";
  names += std::string(preparedBy) + "\n";
  // The path is absolute in the current directory, so the call must come after the working
  // directory has changed, as it does in RunDeckIn.
  names += (fs::current_path() / "deck.dat").string() + "\n";
  names += "deck.dat\nreport.out\nplot.dat\nprogress.txt\nmass.dat\nwork.tmp\nscratch.tmp\n";
  return names;
}

RunFiles RunDeckIn(RunContext& context, const fs::path& dir, AnalysisModel& model, std::string_view deck, std::string_view massFile) {
  // This comes first so that every relative file name below resolves inside `dir`. The old
  // directory returns when the function exits, even by an exception.
  ScopedCwd cwd(dir);
  WriteFile("names.dat", StandardNamesFile());
  WriteFile("deck.dat", deck);
  if (!massFile.empty()) WriteFile("mass.dat", massFile);
  RunEngine(context, model);
  RunFiles files;
  files.report = ReadFile("report.out");
  files.progress = ReadFile("progress.txt");
  files.plot = ReadFile("plot.dat");
  files.work = ReadFile("work.tmp");
  return files;
}

RunFiles RunDeck(std::string_view deck, std::string_view massFile) {
  // `dir` is declared first, so it is destroyed last, after RunDeckIn has already copied the file
  // contents out.
  TempDir dir;
  auto model = std::make_unique<AnalysisModel>();
  RunContext context;
  return RunDeckIn(context, dir.path(), *model, deck, massFile);
}

std::string TestDeck(std::string_view name) { return ReadFile(fs::path(TREMA_TEST_DECKS) / name); }
std::string ExampleDeck(std::string_view name) { return ReadFile(fs::path(TREMA_EXAMPLES) / name); }

}  // namespace trema::testing
