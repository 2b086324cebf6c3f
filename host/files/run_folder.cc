#include "files/run_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string_view>
#include <system_error>

#include "files/safe_files.h"

namespace trema::host {

namespace fs = std::filesystem;

fs::path DefaultRunFolder(const fs::path& deck) {
  // The deck's folder without its "." parts (which name the same folder), so
  // that the path made absolute and printed reads <folder>/<deck>_run, never
  // <folder>/./<deck>_run.
  fs::path folder;
  for (const fs::path& part : deck.parent_path()) {
    if (part != ".") folder /= part;
  }
  return folder / (deck.stem().string() + "_run");
}

namespace {

// A names-file record holds at most 256 characters and no line end.
std::string Record(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (text.size() > 256) text.resize(256);
  return text + "\n";
}

constexpr const char* kHostRecord = "trema command-line host";

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Every name a run of the host can leave in a run folder (a soil study
// writes study.json beside its page).
std::vector<std::string> AllOutputNames() {
  std::vector<std::string> names = RunOutputNames(true);
  names.emplace_back("study.json");
  return names;
}

// True when `folder` holds a names file the host wrote (its second record).
bool HostNamesFile(const fs::path& folder) {
  std::string text;
  std::string error;
  if (!ReadRegularFile(folder / kNamesFile, 1 << 16, text, error)) return false;
  std::istringstream in(text);
  std::string first;
  std::string second;
  std::getline(in, first);
  std::getline(in, second);
  while (!second.empty() && (second.back() == '\r' || second.back() == ' ')) second.pop_back();
  return second == kHostRecord;
}

}  // namespace

std::string LinkedFolderProblem(const fs::path& folder, const char* role, const char* option) {
  // "w/", "w/." and "w" name the same last component.
  fs::path last = folder.lexically_normal();
  while (!last.empty() && !last.has_filename() && last != last.parent_path()) last = last.parent_path();
  if (last.empty() || KindOf(last) != EntryKind::kLink) return {};
  return std::string("the ") + role + " " + folder.string() +
         " is a link: trema writes into a folder itself, never through a link; give the folder's own path or " +
         "choose another " + option;
}

std::string NamesFileText(const RunSetup& setup) {
  std::error_code ec;
  fs::path shown = fs::absolute(setup.deck, ec);
  if (ec) shown = setup.deck;
  std::string text;
  text += Record(setup.programVersion);
  text += Record(kHostRecord);
  text += Record("");
  text += Record("");
  text += Record("");
  text += Record(setup.preparedBy);
  text += Record(shown.lexically_normal().string());
  text += Record(kDeckCopy);
  text += Record(kReportFile);
  text += Record(kPlotFile);
  text += Record(kProgressFile);
  text += Record(kMassFile);
  text += Record(kWorkFile);
  text += Record(kScratchFile);
  if (setup.diagnostics) text += Record(std::string("diagnostics=") + kDiagnosticsFile);
  if (setup.checkOnly) text += Record("check=1");
  // 17 significant digits: the engine reads back the very factor asked for.
  char factor[64];
  if (setup.soilModulusFactor != 1.0) {
    std::snprintf(factor, sizeof factor, "soilModulusFactor=%.17g", setup.soilModulusFactor);
    text += Record(factor);
  }
  if (setup.soilDampingFactor != 1.0) {
    std::snprintf(factor, sizeof factor, "soilDampingFactor=%.17g", setup.soilDampingFactor);
    text += Record(factor);
  }
  return text;
}

std::vector<std::string> RunOutputNames(bool csvInRunFolder) {
  std::vector<std::string> names = {kNamesFile, kDeckCopy, kMassFile,  kReportFile, kPlotFile,
                                    kProgressFile, kWorkFile, kScratchFile, kResultsFile};
  if (csvInRunFolder) {
    for (const std::string& name : CsvFileNames()) names.push_back(name);
  }
  names.emplace_back(kHtmlFile);
  return names;
}

std::vector<std::string> CsvFileNames() {
  return {kImpedanceCsv, kResponseCsv, kPointsCsv, kTransmittedForceCsv, kPileForcesCsv, kLoadCasesCsv};
}

std::string ManifestText(const std::vector<std::string>& names) {
  std::string text = "# files written here by the trema command-line host; a later run replaces only these\n";
  for (const std::string& name : names) text += name + "\n";
  return text;
}

std::vector<std::string> ManifestNames(const std::string& text) {
  const std::vector<std::string> known = AllOutputNames();
  std::vector<std::string> names;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (Contains(known, line) && !Contains(names, line)) names.push_back(line);
  }
  return names;
}

namespace {

// Sorts the entries `names` of `folder` (and `earlier`, the names the host
// wrote there before) into the survey: an input under an output's name, a
// directory or special file under a name to write, the host's own earlier
// files and the files it did not write.
void ClassifyEntries(const fs::path& folder, const std::vector<std::string>& names,
                     const std::vector<std::string>& earlier, const std::vector<fs::path>& inputs,
                     const char* folderRole, FolderSurvey& survey) {
  // The deck and the mass file as files (through a link, as the run reads
  // them), to find them under an output's name, by name or as a hard link.
  struct Input {
    const fs::path* path;
    dev_t device;
    ino_t inode;
  };
  std::vector<Input> files;
  for (const fs::path& input : inputs) {
    Input file{&input, 0, 0};
    if (!input.empty() && Identity(input, true, file.device, file.inode)) files.push_back(file);
  }

  std::vector<std::string> all = names;
  for (const std::string& name : earlier) {
    if (!Contains(all, name)) all.push_back(name);
  }
  for (const std::string& name : all) {
    const fs::path entry = folder / name;
    // One look at the entry gives what it is and which file it is.
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) continue;
    for (const Input& file : files) {
      if (file.device == st.st_dev && file.inode == st.st_ino && survey.inputClash.empty()) {
        survey.inputClash = file.path->string() + " is the " + folderRole + "'s " + name;
      }
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      if (Contains(names, name)) survey.special.push_back(name + " is " + KindText(entry));
      continue;
    }
    if (Contains(earlier, name)) {
      survey.owned.push_back(name);
    } else {
      survey.foreign.push_back(name);
    }
  }
}

// True when the first line of `path` (a regular file, not followed) is the
// header row of a CSV file the host writes: a file of an earlier host that
// kept no manifest in its CSV folder.
bool HasCsvHeaderRow(const fs::path& path) {
  if (KindOf(path) != EntryKind::kRegular) return false;
  std::string text;
  std::string error;
  if (!ReadRegularFile(path, kMaxDeckBytes, text, error)) return false;
  const std::string_view first = std::string_view(text).substr(0, text.find('\n'));
  return first.starts_with("frequency [Hz],circular frequency [rad/s]") || first.starts_with("time [s],") ||
         first == "time [s]";
}

}  // namespace

FolderSurvey SurveyRunFolder(const fs::path& folder, const std::vector<std::string>& names,
                             const std::vector<fs::path>& inputs) {
  FolderSurvey survey;
  // What the host wrote here before.
  std::vector<std::string> earlier;
  std::string error;
  if (ReadRegularFile(folder / kManifestFile, 1 << 16, survey.manifest, error)) {
    earlier = ManifestNames(survey.manifest);
  } else if (HostNamesFile(folder)) {
    // A folder of a host that kept no manifest: its standard files, as it
    // wrote them (plain files).
    for (const std::string& name : RunOutputNames(true)) {
      if (KindOf(folder / name) == EntryKind::kRegular) earlier.push_back(name);
    }
  }
  for (const char* own : {kManifestFile, kLockFile}) {
    const EntryKind kind = KindOf(folder / own);
    if (kind == EntryKind::kDirectory || kind == EntryKind::kSpecial) {
      survey.special.push_back(std::string(own) + " is " + KindText(folder / own));
    }
  }
  ClassifyEntries(folder, names, earlier, inputs, "run folder", survey);
  return survey;
}

FolderSurvey SurveyCsvFolder(const fs::path& folder, const std::vector<fs::path>& inputs) {
  FolderSurvey survey;
  const std::vector<std::string> names = CsvFileNames();
  // What the host wrote here before: the CSV files its CSV manifest lists,
  // those the manifest of a run folder lists (the folder may be one), and,
  // in a folder without a CSV manifest, CSV files that begin with the
  // host's header row.
  std::vector<std::string> earlier;
  std::string error;
  const bool csvManifest = ReadRegularFile(folder / kCsvManifestFile, 1 << 16, survey.manifest, error);
  std::string runManifest;
  if (!ReadRegularFile(folder / kManifestFile, 1 << 16, runManifest, error)) runManifest.clear();
  for (const std::string& name : names) {
    const bool listed = (csvManifest && Contains(ManifestNames(survey.manifest), name)) ||
                        Contains(ManifestNames(runManifest), name);
    if (listed || (!csvManifest && HasCsvHeaderRow(folder / name))) earlier.push_back(name);
  }
  const EntryKind kind = KindOf(folder / kCsvManifestFile);
  if (kind == EntryKind::kDirectory || kind == EntryKind::kSpecial) {
    survey.special.push_back(std::string(kCsvManifestFile) + " is " + KindText(folder / kCsvManifestFile));
  }
  ClassifyEntries(folder, names, earlier, inputs, "CSV folder", survey);
  return survey;
}

std::string RemoveEntries(const fs::path& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const fs::path entry = folder / name;
    const EntryKind kind = KindOf(entry);
    if (kind != EntryKind::kRegular && kind != EntryKind::kLink) continue;
    if (::unlink(entry.c_str()) != 0 && errno != ENOENT) {
      return "cannot remove " + entry.string() + ": " + std::strerror(errno);
    }
  }
  return {};
}

void RemoveStaleStaging(const fs::path& folder, const fs::path& own) {
  std::error_code ec;
  std::vector<fs::path> stale;
  const std::string ownName = own.filename().string();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kStagingPrefix, 0) == 0 && name != ownName && KindOf(it->path()) == EntryKind::kDirectory) {
      stale.push_back(it->path());
    }
  }
  for (const fs::path& path : stale) fs::remove_all(path, ec);
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string FolderLock::Acquire(const fs::path& folder, bool wait, const std::function<void()>& onWait) {
  const fs::path path = folder / kLockFile;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    const int error = errno;
    return "cannot open the lock file " + path.string() + ": " +
           (error == ELOOP ? std::string("it is a link") : std::string(std::strerror(error)));
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return "the lock file " + path.string() + " is not a file";
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return {};
  if (errno != EWOULDBLOCK) return "cannot lock " + path.string() + ": " + std::strerror(errno);
  if (!wait) return "another trema run is using the run folder " + folder.string() + " (--no-wait given)";
  onWait();
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) return "cannot lock " + path.string() + ": " + std::strerror(errno);
  }
  return {};
}

}  // namespace trema::host
