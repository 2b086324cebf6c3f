#include "fuzz_support.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/run_engine.h"
#include "format/record_file.h"
#include "trema/version.h"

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

// Where the link "dangling" points: beside the private folder, a name no
// names file can give (it holds a '/'), so it must never appear.
std::string DanglingTarget() { return "../" + PrivateFolder().filename().string() + ".made-through-a-link"; }

// True once this process could make the device node "device".
bool deviceMade = false;

void Write(const char* name, std::string_view text) {
  std::ofstream out(PrivateFolder() / name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

std::string_view StandardNames() {
  return TREMA_VERSION "\nfuzz\n\n\n\nfuzz\n/tmp/deck.dat\ndeck.dat\nreport.out\nplot.dat\nprogress.txt\nmass.dat\n"
         "work.tmp\nscratch.tmp\n";
}

void PrepareSpecialEntries() {
  const fs::path& folder = PrivateFolder();
  std::error_code ec;
  struct stat status {};
  const std::string fifo = (folder / "fifo").string();
  if (::lstat(fifo.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) {
    fs::remove_all(fifo, ec);
    if (::mkfifo(fifo.c_str(), 0600) != 0) std::abort();
  }
  // A character device of its own (the null device's numbers, so that a run
  // writing into it harms nothing): made only where the process may make
  // device nodes, and never replaced by a run.
  const std::string device = (folder / "device").string();
  if (::lstat(device.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) {
    fs::remove_all(device, ec);
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) fs::remove_all(device, ec);
  }
  deviceMade = ::lstat(device.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
  if (!fs::is_directory(fs::symlink_status(folder / "dir", ec))) {
    fs::remove_all(folder / "dir", ec);
    fs::create_directory(folder / "dir", ec);
  }
  const std::string outside = DanglingTarget();
  const std::pair<const char*, std::string> links[] = {
      {"link.dat", "deck.dat"}, {"zero", "/dev/zero"}, {"null", "/dev/null"}, {"dangling", outside}};
  for (const auto& [name, target] : links) {
    if (fs::is_symlink(fs::symlink_status(folder / name, ec)) && fs::read_symlink(folder / name, ec) == target) {
      continue;
    }
    fs::remove_all(folder / name, ec);
    fs::create_symlink(target, folder / name, ec);
  }
  // deck.dat is rewritten in place for each run, so the hard link holds.
  struct stat deck {};
  struct stat hard {};
  if (::stat((folder / "deck.dat").c_str(), &deck) != 0 || ::lstat((folder / "hard.dat").c_str(), &hard) != 0 ||
      deck.st_ino != hard.st_ino || deck.st_dev != hard.st_dev) {
    fs::remove_all(folder / "hard.dat", ec);
    fs::create_hard_link(folder / "deck.dat", folder / "hard.dat", ec);
  }
}

void RunInPrivateFolder(std::string_view names, std::string_view deck, std::string_view masses) {
  PrivateFolder();
  Write("names.dat", names);
  Write("deck.dat", deck);
  Write("mass.dat", masses);
  PrepareSpecialEntries();
  // A console dialogue (short names file) must read end of input, never block.
  if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
  // A fresh model and run state for every input, as a host's first call has.
  auto model = std::make_unique<AnalysisModel>();
  auto context = std::make_unique<RunContext>();
  RunEngine(*context, *model);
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

void CheckReadFilesKept(std::string_view names, std::string_view deck, std::string_view masses) {
  const fs::path& folder = PrivateFolder();
  // Records 8 and 12 of the names file name the deck and the mass component
  // file (256 columns, trailing blanks dropped). Only when they name the files
  // written for the run are those files read, and so kept; otherwise an
  // output may rightly carry their names.
  const std::vector<std::string> records = detail::SplitRecords(names);
  const auto named = [&records](std::size_t record) {
    if (records.size() < 14) return std::string();
    std::string name = records[record - 1].substr(0, 256);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  };
  if (ReadAll("names.dat") != names) {
    std::fprintf(stderr, "the run changed the names file\n");
    std::abort();
  }
  const std::string deckName = named(8);
  const bool deckRead = deckName == "deck.dat" || deckName == "link.dat" || deckName == "hard.dat";
  if (deckRead && (ReadAll("deck.dat") != deck || ReadAll("hard.dat") != deck)) {
    std::fprintf(stderr, "the run changed the deck\n");
    std::abort();
  }
  if (named(12) == "mass.dat" && ReadAll("mass.dat") != masses) {
    std::fprintf(stderr, "the run changed the mass component file\n");
    std::abort();
  }
  std::error_code ec;
  struct stat status {};
  if (::lstat((folder / "fifo").c_str(), &status) != 0 || !S_ISFIFO(status.st_mode) ||
      !fs::is_directory(fs::symlink_status(folder / "dir", ec)) ||
      fs::read_symlink(folder / "link.dat", ec) != "deck.dat" || fs::read_symlink(folder / "zero", ec) != "/dev/zero" ||
      fs::read_symlink(folder / "null", ec) != "/dev/null" ||
      (deviceMade && (::lstat((folder / "device").c_str(), &status) != 0 || !S_ISCHR(status.st_mode)))) {
    std::fprintf(stderr, "the run replaced a special entry\n");
    std::abort();
  }
  if (fs::exists(folder / DanglingTarget(), ec)) {
    std::fprintf(stderr, "the run created a file through a link to nothing\n");
    std::abort();
  }
}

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
