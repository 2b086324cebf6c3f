#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/run_engine.h"

namespace trema::fuzz {

namespace fs = std::filesystem;

namespace {

const fs::path& PrivateFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "trema-fuzz-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    fs::current_path(made);
    return fs::path(made);
  }();
  return folder;
}

void Write(const char* name, std::string_view text) {
  std::ofstream out(PrivateFolder() / name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

std::string_view StandardNames() {
  return "2026.1\nfuzz\n\n\n\nfuzz\n/tmp/deck.dat\ndeck.dat\nreport.out\nplot.dat\nprogress.txt\nmass.dat\n"
         "work.tmp\nscratch.tmp\n";
}

void RunInPrivateFolder(std::string_view names, std::string_view deck, std::string_view masses) {
  PrivateFolder();
  Write("names.dat", names);
  Write("deck.dat", deck);
  Write("mass.dat", masses);
  // A console dialogue (short names file) must read end of input, never block.
  if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
  auto model = std::make_unique<AnalysisModel>();
  RunEngine(*model);
}

namespace {

std::string ReadAll(const char* name) {
  std::ifstream in(PrivateFolder() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A field the formatter writes for a NaN or an infinity.
bool HasNonFinite(const std::string& text) {
  for (const char* token : {"NaN", "Inf"}) {
    if (text.find(token) != std::string::npos) return true;
  }
  return false;
}

// The non-blank lines of a text, trailing blanks and carriage returns removed.
std::vector<std::string> Messages(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// True when the run's files say how it ended: the fatal-error or stop
// message, a refusal of the data, or a response stage just before the
// completion line of the progress file.
bool OutcomeExplained(const std::string& report, const std::string& progress) {
  const std::vector<std::string> r = Messages(report);
  const std::vector<std::string> p = Messages(progress);
  if (r.empty()) return false;
  const std::string& last = r.back();
  if (last == "*** EXEC   UTION TERMINATED ***" || last == " *** RUN TERMINATED BY 'STOP' KEYWORD ***" ||
      last.find("PROGRAM WILL NOT EXECUTE") != std::string::npos) {
    return true;
  }
  if (p.size() < 2) return false;
  const std::string& stage = p[p.size() - 2];
  return stage == "** RESPONSE TO HARMONIC LOAD **" || stage == "** OUTPUT FOR TRANSIENT LOAD TYPE **" ||
         stage == "** OUTPUT FOR RANDOM VIBRATION **";
}

}  // namespace

void CheckRunFiles() {
  // Every run, whatever its deck, closes the progress file with the
  // completion line.
  const std::string progress = ReadAll("progress.txt");
  constexpr std::string_view kCompleted = "** COMPUTATIONS COMPLETED **\n";
  if (progress.size() < kCompleted.size() ||
      progress.compare(progress.size() - kCompleted.size(), kCompleted.size(), kCompleted) != 0) {
    std::fprintf(stderr, "progress file does not end with the completion line\n");
    std::abort();
  }
  if (!OutcomeExplained(ReadAll("report.out"), progress)) {
    std::fprintf(stderr, "the report does not end with the outcome of the run\n");
    std::abort();
  }
  // The plot data holds numbers only: no NaN or infinity may reach it.
  if (HasNonFinite(ReadAll("plot.dat"))) {
    std::fprintf(stderr, "NaN or infinity in the plot data\n");
    std::abort();
  }
}

}  // namespace trema::fuzz
