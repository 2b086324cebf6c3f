#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "report/run_context.h"
#include "engine/run_engine.h"

namespace trema {

namespace {

constexpr int kNameLength = 256;
constexpr const char* kNamesFile = "names.dat";

// A file name as used: without trailing blanks, nor the carriage return that
// ends lines written on Windows.
std::string Trimmed(const std::string& name) {
  std::size_t end = name.size();
  while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\r')) --end;
  return name.substr(0, end);
}

std::string Padded(std::string_view name) {
  std::string padded(name.substr(0, kNameLength));
  padded.resize(kNameLength, ' ');
  return padded;
}

bool IsRegularFile(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

// Asks for one file name on the console; an answer that cannot be read
// leaves the name blank.
void AskOnConsole(ReportWriter& io, std::string_view prompt, std::string& name) {
  io.Write(kConsoleChannel, prompt);
  name = std::string(kNameLength, ' ');
  if (io.Read(kConsoleChannel, "A256", {ReadTarget::Text(&name, kNameLength)}) != ReadOutcome::kOk) {
    name = std::string(kNameLength, ' ');
  }
}

// A circular frequency of the frequencies= records: a finite positive
// number in rad/s written whole.
bool ParseExtraOmega(std::string_view text, double& omega) {
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, ec] = std::from_chars(first, last, omega);
  return ec == std::errc() && end == last && std::isfinite(omega) && omega > 0.0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// frequencies=W1,W2,...: circular frequencies separated by commas.
bool AddExtraOmegaList(std::string_view list, RunExtensions& ext) {
  if (list.empty()) return false;
  for (;;) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && IsBlank(item.front())) item.remove_prefix(1);
    while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
    double omega = 0.0;
    if (!ParseExtraOmega(item, omega)) return false;
    ext.extraOmegas.push_back(omega);
    ext.extraLabels.emplace_back();
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return ext.extraOmegas.size() <= static_cast<std::size_t>(kMaxExtraFrequencies);
}

// Largest frequencies file read (bytes): far above kMaxExtraFrequencies lines
// with their labels.
constexpr std::uintmax_t kMaxFrequenciesFileBytes = 1024 * 1024;
constexpr std::size_t kMaxLabelLength = 200;

// frequenciesFile=FILE: one circular frequency per line, optionally followed
// by blanks and a label (kept as given, printable characters only); blank
// lines and lines starting with # are skipped. The file must be a regular
// file of at most 1 MiB; one line that cannot be used refuses it whole.
bool AddExtraOmegaFile(const std::string& name, RunExtensions& ext) {
  struct stat status {};
  if (name.empty() || ::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uintmax_t>(status.st_size) > kMaxFrequenciesFileBytes) {
    return false;
  }
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= kMaxFrequenciesFileBytes) {
    text.append(buffer, got);
  }
  const bool readOk = std::ferror(file) == 0;
  std::fclose(file);
  if (!readOk || text.size() > kMaxFrequenciesFileBytes) return false;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::size_t split = 0;
    while (split < line.size() && !IsBlank(line[split])) ++split;
    double omega = 0.0;
    if (!ParseExtraOmega(line.substr(0, split), omega)) return false;
    std::string_view label = line.substr(split);
    while (!label.empty() && IsBlank(label.front())) label.remove_prefix(1);
    if (label.size() > kMaxLabelLength) return false;
    for (const char c : label) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    ext.extraOmegas.push_back(omega);
    ext.extraLabels.emplace_back(label);
    if (ext.extraOmegas.size() > static_cast<std::size_t>(kMaxExtraFrequencies)) return false;
  }
  return true;
}
// The records of names.dat that name a file the run writes besides its
// channels. Every such record is listed here and nowhere else: the check made
// before anything is opened compares each of them with the run's inputs and
// its other outputs, so a new record cannot name a file that escapes it.
struct OutputRecord {
  std::string_view key;
  std::string RunExtensions::*name;
  const char* role;
};
constexpr std::array<OutputRecord, 4> kOutputRecords = {{
    {"diagnostics", &RunExtensions::diagnosticsFileName, "DIAGNOSTICS"},
    {"results", &RunExtensions::resultsFileName, "RESULTS"},
    {"model", &RunExtensions::modelFileName, "MODEL"},
    {"pileForces", &RunExtensions::pileForcesFileName, "PILE FORCES"},
}};

// Parses one key=value record; returns false when the key is known but the
// value cannot be used. Unknown keys and records without '=' are ignored.
bool ApplyExtensionRecord(std::string_view key, std::string_view value, RunExtensions& ext) {
  if (key == "frequencies") return AddExtraOmegaList(value, ext);
  if (key == "frequenciesFile") return AddExtraOmegaFile(std::string(value), ext);
  for (const OutputRecord& record : kOutputRecords) {
    if (key == record.key) {
      ext.*record.name = std::string(value);
      return !value.empty();
    }
  }
  if (key == "progress") {
    if (value != "live" && value != "buffered") return false;
    ext.progressBuffered = value == "buffered";
    return true;
  }
  if (key == "check") {
    if (value != "0" && value != "1") return false;
    ext.checkOnly = value == "1";
    return true;
  }
  double* factor = key == "soilModulusFactor"   ? &ext.soilModulusFactor
                   : key == "soilDampingFactor" ? &ext.soilDampingFactor
                                                : nullptr;
  if (factor == nullptr) return true;
  double parsed = 0.0;
  const char* first = value.data();
  const char* last = first + value.size();
  const auto [end, ec] = std::from_chars(first, last, parsed);
  // A factor scales a modulus or a damping ratio: it must be a finite
  // positive number for the modulus, finite and not negative for damping.
  const bool usable = ec == std::errc() && end == last && std::isfinite(parsed) &&
                      (key == "soilModulusFactor" ? parsed > 0.0 : parsed >= 0.0);
  if (usable) *factor = parsed;
  return usable;
}

// Reads the optional key=value records that follow the 14 records of the
// names file, up to its end.
void ReadExtensionRecords(ReportWriter& io, RunExtensions& ext) {
  ext = RunExtensions{};
  for (;;) {
    std::string record(kNameLength, ' ');
    if (io.Read(kNamesChannel, "A256", {ReadTarget::Text(&record, kNameLength)}) != ReadOutcome::kOk) break;
    const std::string text = Trimmed(record);
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    const std::string_view key = std::string_view(text).substr(0, eq);
    // A list that fills the whole record may have been cut at its end (the
    // last number shortened): refused rather than analysed at a wrong speed.
    const bool mayBeCut = key == "frequencies" && text.size() >= static_cast<std::size_t>(kNameLength);
    if (mayBeCut || !ApplyExtensionRecord(key, std::string_view(text).substr(eq + 1), ext)) {
      ext.invalidRecords.push_back(text);
    }
  }
}

struct RunFile {
  int channel;  // -1: a file written without a channel (see kOutputRecords)
  std::string* name;
  const char* role;
  bool output;    // written by the run (else only read)
  bool readBack;  // an output the run reads again (work files)
};

constexpr int kNoChannel = -1;

// The run's files on channels, in the order they are opened.
std::vector<RunFile> RunFilesOf(RunOptions& run) {
  return {
      {kInputDeckChannel, &run.inputFileName, "INPUT", false, true},
      {kReportChannel, &run.reportFileName, "OUTPUT", true, false},
      {kPlotChannel, &run.plotFileName, "GRAPHIC DATA", true, false},
      {kMassChannel, &run.massFileName, "MASS COMPONENT", false, true},
      {kProgressChannel, &run.progressFileName, "PROGRESS", true, false},
      {kWorkChannel, &run.workFileName, "WORK", true, true},
      {kScratchChannel, &run.scratchFileName, "SCRATCH", true, true},
  };
}

// Every file of the run, for the check made before anything is opened: the
// files on channels, then the outputs named by extension records, then the
// names file itself when it was read (`namesFile` holds its name).
std::vector<RunFile> AllFilesOf(RunOptions& run, std::string* namesFile) {
  std::vector<RunFile> files = RunFilesOf(run);
  for (const OutputRecord& record : kOutputRecords) {
    files.push_back({kNoChannel, &(run.extensions.*record.name), record.role, true, false});
  }
  if (namesFile != nullptr) files.push_back({kNoChannel, namesFile, "NAMES", false, false});
  return files;
}

// What a run file name refers to, for the checks made before anything is
// opened: the identity of an existing file (device and inode, through
// symbolic links), else the absolute normalised path a new file would take.
struct FileIdentity {
  std::string name;  // as given, trimmed
  bool exists = false;
  bool regular = false;
  bool directory = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::uintmax_t size = 0;
  // The path a new file would take, worked out when first compared (see
  // Location): resolving it asks the file system about every folder above it.
  mutable std::optional<std::string> location;
};

FileIdentity Identify(const std::string& name) {
  FileIdentity id;
  id.name = name;
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0) {
    id.exists = true;
    id.regular = S_ISREG(status.st_mode);
    id.directory = S_ISDIR(status.st_mode);
    id.device = status.st_dev;
    id.inode = status.st_ino;
    id.size = static_cast<std::uintmax_t>(status.st_size);
  }
  return id;
}

// The absolute normalised path of a name, its existing folders resolved
// through symbolic links.
const std::string& Location(const FileIdentity& id) {
  if (!id.location) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(id.name, ec);
    if (ec) absolute = id.name;
    std::filesystem::path normal = std::filesystem::weakly_canonical(absolute, ec);
    if (ec) normal = absolute.lexically_normal();
    id.location = normal.string();
  }
  return *id.location;
}

// A name of one file in the working directory, which normalising leaves as
// it is: its location is the resolved working directory followed by the
// name, so two such names have the same location exactly when they are equal.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
  if (a.exists || b.exists) return false;
  if (IsPlainName(a.name) && IsPlainName(b.name)) return a.name == b.name;
  return Location(a) == Location(b);
}

// Writes one message on the console and, when it is open, in the report.
void TellConsoleAndReport(ReportWriter& io, std::string_view layout, std::initializer_list<FieldValue> values) {
  io.Write(kConsoleChannel, layout, values);
  if (io.IsOpen(kReportChannel) && !io.WriteFailed(kReportChannel)) io.Write(kReportChannel, layout, values);
}

// Why a run file is not used; told once every file is open, so that the
// report, when it could be opened, holds the reasons too.
struct Refusal {
  enum class Kind { kNoName, kCannotOpen, kNotRegular, kTooLarge, kSameFile };
  Kind kind;
  const RunFile* file;
  const RunFile* other = nullptr;
};

void TellRefusal(ReportWriter& io, const Refusal& refusal) {
  const std::string role(refusal.file->role);
  const std::string file = Trimmed(*refusal.file->name);
  switch (refusal.kind) {
    case Refusal::Kind::kNoName:
      TellConsoleAndReport(io, "/,1X,'*** NO NAME GIVEN FOR THE ',A,' FILE ***'", {role});
      return;
    case Refusal::Kind::kCannotOpen:
      TellConsoleAndReport(io, "/,1X,'*** CANNOT OPEN ',A,' FILE: ',A,' ***'", {role, file});
      return;
    case Refusal::Kind::kNotRegular:
      TellConsoleAndReport(io, "/,1X,'*** ',A,' FILE IS NOT A REGULAR FILE: ',A,' ***'", {role, file});
      return;
    case Refusal::Kind::kTooLarge:
      TellConsoleAndReport(io, "/,1X,'*** ',A,' FILE TOO LARGE: ',A,' (MORE THAN ',I8,' BYTES) ***'",
                           {role, file, static_cast<int>(kMaxDeckBytes)});
      return;
    case Refusal::Kind::kSameFile:
      TellConsoleAndReport(io, "/,1X,'*** ',A,' FILE IS THE SAME FILE AS THE ',A,' FILE: ',A,' ***'",
                           {role, std::string(refusal.other->role), file});
      return;
  }
}

// Checks the run files and opens those marked in `toOpen` (the others are
// only compared with them). A name is refused when it is blank, names
// something other than a regular file, is a deck above the size limit, or
// resolves to the same file as an earlier name where one of the two is
// written: an output never replaces the deck or the mass component file, and
// two outputs never share a file. Refused files leave their channel closed;
// the reasons go to the console and, when it is open, the report.
void CheckAndOpen(ReportWriter& io, const std::vector<RunFile>& files, const std::vector<bool>& toOpen) {
  std::vector<Refusal> refusals;
  std::vector<FileIdentity> ids(files.size());
  std::vector<bool> named(files.size(), false);
  std::vector<bool> usable(files.size(), false);
  std::vector<bool> clashed(files.size(), false);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const RunFile& file = files[i];
    const std::string name = Trimmed(*file.name);
    // The mass component file and the outputs without a channel are optional.
    const bool optional = file.channel == kMassChannel || file.channel == kNoChannel;
    if (name.empty()) {
      if (!optional && toOpen[i]) refusals.push_back({Refusal::Kind::kNoName, &file});
      continue;
    }
    ids[i] = Identify(name);
    named[i] = true;
    if (ids[i].exists && !ids[i].regular) {
      // A directory cannot be opened; a FIFO, device or socket would block
      // the run or feed it endless data. (An output without a channel is
      // never written there either: its writer tells why when the run ends.)
      if (toOpen[i] && file.channel != kNoChannel) {
        refusals.push_back({ids[i].directory ? Refusal::Kind::kCannotOpen : Refusal::Kind::kNotRegular, &file});
      }
      continue;
    }
    usable[i] = true;
    if (file.channel == kInputDeckChannel && toOpen[i]) {
      if (!ids[i].exists) {
        refusals.push_back({Refusal::Kind::kCannotOpen, &file});
        usable[i] = false;
        continue;
      }
      if (ids[i].size > kMaxDeckBytes) {
        refusals.push_back({Refusal::Kind::kTooLarge, &file});
        usable[i] = false;
        continue;
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (!named[j] || clashed[j] || (!file.output && !files[j].output)) continue;
      if (SameFile(ids[i], ids[j])) {
        // The output is refused: of two outputs the later one, of an output
        // and a file the run reads the output, so that a refused name is
        // never opened and its message never lands in a file the run reads.
        const std::size_t refused = file.output ? i : j;
        const std::size_t kept = refused == i ? j : i;
        refusals.push_back({Refusal::Kind::kSameFile, &files[refused], &files[kept]});
        usable[refused] = false;
        clashed[refused] = true;
        // Of two outputs without a channel neither is written: the file
        // they share holds what it held.
        if (files[kept].channel == kNoChannel && files[kept].output) clashed[kept] = true;
        if (refused == i) break;
      }
    }
  }

  for (std::size_t i = 0; i < files.size(); ++i) {
    const RunFile& file = files[i];
    if (!toOpen[i] || !usable[i] || file.channel == kNoChannel) continue;
    if (file.channel == kMassChannel) {
      // A missing mass component file leaves its channel closed, so that its
      // reads meet the end; it is never created.
      if (ids[i].exists && !io.Open(file.channel, ids[i].name)) {
        refusals.push_back({Refusal::Kind::kCannotOpen, &file});
      }
      continue;
    }
    // The report, plot data and progress files are only written: their
    // records are not kept in memory as well.
    const bool opened = file.output ? io.OpenOutput(file.channel, ids[i].name, file.readBack)
                                    : io.Open(file.channel, ids[i].name);
    if (!opened) refusals.push_back({Refusal::Kind::kCannotOpen, &file});
    // A deck saved with a byte-order mark reads as the same deck without it.
    if (opened && file.channel == kInputDeckChannel) io.SkipByteOrderMark(file.channel);
  }
  // Told in the order of the files.
  std::stable_sort(refusals.begin(), refusals.end(),
                   [](const Refusal& a, const Refusal& b) { return a.file < b.file; });
  for (const Refusal& refusal : refusals) TellRefusal(io, refusal);
  // An output without a channel whose name clashes is not written at all
  // (its name is cleared once the refusal is told).
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].channel == kNoChannel && clashed[i]) files[i].name->clear();
  }
  // A run with a refused name does not start: its deck is not read.
  if (!refusals.empty()) io.Close(kInputDeckChannel);
}

}  // namespace

void OpenRunFiles(RunContext& context, AnalysisModel& model) {
  ReportWriter& io = context.io;
  RunOptions& run = model.run;

  // Every file is opened anew: nothing of a previous run stays attached.
  for (int channel : {kNamesChannel, kInputDeckChannel, kReportChannel, kPlotChannel, kMassChannel,
                      kProgressChannel, kWorkChannel, kScratchChannel}) {
    io.Close(channel);
  }
  std::array<std::string*, 8> records = {&run.inputPathForDisplay, &run.inputFileName, &run.reportFileName,
                                         &run.plotFileName,        &run.progressFileName, &run.massFileName,
                                         &run.workFileName,        &run.scratchFileName};
  run.programVersion = std::string(12, ' ');
  run.preparedBy = std::string(kNameLength, ' ');
  for (std::string* name : records) *name = std::string(kNameLength, ' ');
  run.extensions = RunExtensions{};

  // A missing names file reads like an empty one (it is not created).
  const bool namesRead = IsRegularFile(kNamesFile) && io.Open(kNamesChannel, kNamesFile);
  io.Read(kNamesChannel, "A12,/,/,/,/,/,A256",
          {ReadTarget::Text(&run.programVersion, 12), ReadTarget::Text(&run.preparedBy, kNameLength)});
  std::size_t readCount = 0;
  while (readCount < records.size()) {
    std::string name(kNameLength, ' ');
    if (io.Read(kNamesChannel, "A256", {ReadTarget::Text(&name, kNameLength)}) != ReadOutcome::kOk) break;
    *records[readCount] = name;
    ++readCount;
  }

  std::string namesFile = kNamesFile;
  const std::vector<RunFile> files = AllFilesOf(run, namesRead ? &namesFile : nullptr);

  if (readCount == records.size()) {
    ReadExtensionRecords(io, run.extensions);
    io.SetProgressWrittenBehind(run.extensions.progressBuffered);
    io.Close(kNamesChannel);
  } else if (!io.ConsoleIsInteractive()) {
    // Nobody can answer questions on the console (a pipe, a file or nothing
    // as standard input): the run does not start. Only the progress file, when
    // its name was read, is opened, to carry the completion line.
    io.Close(kNamesChannel);
    io.Write(kConsoleChannel,
             "/,1X,'*** FILE NAMES MISSING IN ',A,' AND NO TERMINAL TO ASK FOR THEM: RUN NOT STARTED ***'",
             {kNamesFile});
    std::vector<bool> toOpen(files.size(), false);
    toOpen[4] = readCount >= 5;  // the progress file
    CheckAndOpen(io, files, toOpen);
    return;
  } else {
    AskOnConsole(io, "/,/,7X,'ENTER A FILE NAME FOR YOUR INPUT FILE.',/,' ENTER >'", run.inputFileName);
    AskOnConsole(io, "/,/,7X,'ENTER A FILE NAME FOR YOUR OUTPUT FILE.',/,' ENTER >'", run.reportFileName);
    AskOnConsole(io, "/,/,7X,'ENTER A FILE NAME FOR YOUR GRAPHIC DATA FILE.',/,' ENTER >'", run.plotFileName);
    // Records that were not read: the title page shows the deck's own name,
    // the other files take fixed names in the working directory.
    if (readCount < 1) run.inputPathForDisplay = run.inputFileName;
    if (readCount < 5) run.progressFileName = Padded(kDefaultProgressFileName);
    if (readCount < 6) run.massFileName = Padded(kDefaultMassFileName);
    if (readCount < 7) run.workFileName = Padded(kDefaultWorkFileName);
    if (readCount < 8) run.scratchFileName = Padded(kDefaultScratchFileName);
  }

  CheckAndOpen(io, files, std::vector<bool>(files.size(), true));
}

bool RunFilesReady(RunContext& context) {
  for (int channel :
       {kInputDeckChannel, kReportChannel, kPlotChannel, kProgressChannel, kWorkChannel, kScratchChannel}) {
    if (!context.io.IsOpen(channel)) return false;
  }
  return true;
}

bool RefuseInvalidExtensionRecords(RunContext& context, const AnalysisModel& model) {
  const std::vector<std::string>& invalid = model.run.extensions.invalidRecords;
  for (const std::string& record : invalid) {
    for (int channel : {kConsoleChannel, kReportChannel}) {
      context.io.Write(channel, "/,1X,'*** INVALID RECORD IN NAMES FILE: ',A,' - RUN NOT EXECUTED ***'", {record});
    }
  }
  return !invalid.empty();
}

void ReportFailedRunFiles(RunContext& context, AnalysisModel& model) {
  ReportWriter& io = context.io;
  RunOptions& run = model.run;
  // The progress file's own failure is told when it closes.
  for (const RunFile& file : RunFilesOf(run)) {
    if (!file.output || file.channel == kProgressChannel || !io.WriteFailed(file.channel)) continue;
    TellConsoleAndReport(io, "/,1X,'*** CANNOT WRITE ',A,' FILE: ',A,' ***'",
                         {std::string(file.role), Trimmed(*file.name)});
  }
}

void CloseRunFiles(RunContext& context, AnalysisModel& model) {
  ReportWriter& io = context.io;
  RunOptions& run = model.run;
  // The work files close first, then the others as they were opened: the
  // progress file, whose completion line a host waits for, last.
  std::vector<RunFile> files = RunFilesOf(run);
  std::stable_partition(files.begin(), files.end(), [](const RunFile& file) {
    return file.channel == kWorkChannel || file.channel == kScratchChannel;
  });
  for (const RunFile& file : files) {
    // Failed writes of the other files were told before the completion line;
    // what is left is a failed progress file and a failed closing.
    const bool toldBefore = file.channel != kProgressChannel && io.WriteFailed(file.channel);
    if (!io.Close(file.channel) && !toldBefore) {
      io.Write(kConsoleChannel, "/,1X,'*** CANNOT WRITE ',A,' FILE: ',A,' ***'",
               {std::string(file.role), Trimmed(*file.name)});
    }
  }
}

}  // namespace trema
