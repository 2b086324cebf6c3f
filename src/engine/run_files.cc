#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

bool IsReadableFile(const std::string& name) {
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

// Tells the console, and the report when it is open, that a run file could
// not be opened.
void ReportOpenFailure(ReportWriter& io, std::string_view role, const std::string& name) {
  const std::string file = Trimmed(name);
  const std::string r(role);
  for (int channel : {kConsoleChannel, kReportChannel}) {
    if (channel == kReportChannel && !io.IsOpen(kReportChannel)) continue;
    if (file.empty()) {
      io.Write(channel, "/,1X,'*** NO NAME GIVEN FOR THE ',A,' FILE ***'", {r});
    } else {
      io.Write(channel, "/,1X,'*** CANNOT OPEN ',A,' FILE: ',A,' ***'", {r, file});
    }
  }
}

// Parses one key=value record; returns false when the key is known but the
// value cannot be used. Unknown keys and records without '=' are ignored.
bool ApplyExtensionRecord(std::string_view key, std::string_view value, RunExtensions& ext) {
  if (key == "diagnostics") {
    ext.diagnosticsFileName = std::string(value);
    return !value.empty();
  }
  if (key == "results") {
    ext.resultsFileName = std::string(value);
    return !value.empty();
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
    if (!ApplyExtensionRecord(std::string_view(text).substr(0, eq), std::string_view(text).substr(eq + 1), ext)) {
      ext.invalidRecords.push_back(text);
    }
  }
}

struct RunFile {
  int channel;
  std::string* name;
  const char* role;
};

}  // namespace

void OpenRunFiles(AnalysisModel& model) {
  ReportWriter& io = model.io;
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
  if (IsReadableFile(kNamesFile)) io.Open(kNamesChannel, kNamesFile);
  io.Read(kNamesChannel, "A12,/,/,/,/,/,A256",
          {ReadTarget::Text(&run.programVersion, 12), ReadTarget::Text(&run.preparedBy, kNameLength)});
  std::size_t readCount = 0;
  while (readCount < records.size()) {
    std::string name(kNameLength, ' ');
    if (io.Read(kNamesChannel, "A256", {ReadTarget::Text(&name, kNameLength)}) != ReadOutcome::kOk) break;
    *records[readCount] = name;
    ++readCount;
  }

  if (readCount == records.size()) {
    ReadExtensionRecords(io, run.extensions);
    io.Close(kNamesChannel);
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

  const std::array<RunFile, 7> files = {{
      {kInputDeckChannel, &run.inputFileName, "INPUT"},
      {kReportChannel, &run.reportFileName, "OUTPUT"},
      {kPlotChannel, &run.plotFileName, "GRAPHIC DATA"},
      {kMassChannel, &run.massFileName, "MASS COMPONENT"},
      {kProgressChannel, &run.progressFileName, "PROGRESS"},
      {kWorkChannel, &run.workFileName, "WORK"},
      {kScratchChannel, &run.scratchFileName, "SCRATCH"},
  }};
  std::array<const RunFile*, 7> failed{};
  std::size_t failedCount = 0;
  for (const RunFile& file : files) {
    const std::string name = Trimmed(*file.name);
    bool opened = false;
    if (file.channel == kInputDeckChannel || file.channel == kMassChannel) {
      // Files that are only read are never created: a missing mass component
      // file leaves its channel closed, so that its reads meet the end.
      opened = !name.empty() && IsReadableFile(name) && io.Open(file.channel, name);
      if (file.channel == kMassChannel) continue;
    } else {
      opened = !name.empty() && io.Open(file.channel, name);
    }
    if (!opened) failed[failedCount++] = &file;
  }
  for (std::size_t i = 0; i < failedCount; ++i) ReportOpenFailure(io, failed[i]->role, *failed[i]->name);
}

bool RunFilesReady(const AnalysisModel& model) {
  for (int channel :
       {kInputDeckChannel, kReportChannel, kPlotChannel, kProgressChannel, kWorkChannel, kScratchChannel}) {
    if (!model.io.IsOpen(channel)) return false;
  }
  return true;
}

bool RefuseInvalidExtensionRecords(AnalysisModel& model) {
  const std::vector<std::string>& invalid = model.run.extensions.invalidRecords;
  for (const std::string& record : invalid) {
    for (int channel : {kConsoleChannel, kReportChannel}) {
      model.io.Write(channel, "/,1X,'*** INVALID RECORD IN NAMES FILE: ',A,' - RUN NOT EXECUTED ***'", {record});
    }
  }
  return !invalid.empty();
}

void CloseRunFiles(AnalysisModel& model) {
  for (int channel : {kWorkChannel, kScratchChannel, kInputDeckChannel, kReportChannel, kPlotChannel,
                      kMassChannel, kProgressChannel}) {
    model.io.Close(channel);
  }
}

}  // namespace trema
