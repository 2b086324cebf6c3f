/*
 * Writes the frame of the report on the model's report channel: a title page with the program
 * version, the preparer and the input, output and plot file names, then the date and time of the
 * analysis, and the page headers of the data echo and results sections. File names are trimmed,
 * made absolute against the process working directory and split into drive, directory, name and
 * extension by SplitDisplayPath, which accepts both '/' and '\\' as separators. Every line goes
 * through ReportWriter::Write as a format layout with a value list. WriteTitlePage ends by calling
 * WriteDateTimeBlock, so the date block always follows the file names.
 */
#include "report/report_frame.h"

#include <array>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace trema {

namespace {

// Drops only trailing blanks and carriage returns, so a value padded to a fixed field width or
// read with a Windows line ending prints without them; leading blanks stay.
std::string TrimmedText(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\r')) --end;
  return std::string(text.substr(0, end));
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A drive is a letter followed by a colon in the first two positions, as in "C:\x" or "c:x"; a
// path shorter than two characters has none.
bool HasDrive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  const char c = path[0];
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Gives an empty string when the working directory cannot be read, and SplitDisplayPath then
// leaves relative paths as given.
std::string WorkingDirectory() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

// Date layouts, one per month, by month number 1 to 12.
constexpr std::array<const char*, 12> kDateLayouts = {
    "15X,'Date:  January ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  February ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  March ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  April ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  May ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  June ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  July ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  August ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  September ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  October ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  November ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
    "15X,'Date:  December ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
};

}  // namespace

namespace detail {

PathParts SplitDisplayPath(std::string_view path, std::string_view workingDirectory) {
  PathParts parts;
  std::string full = TrimmedText(path);
  if (full.empty()) return parts;
  // With a drive the path is absolute only if a separator follows the colon ("C:\a" yes, "C:a"
  // no); without a drive, only if it starts with a separator.
  const bool absolute = HasDrive(full) ? (full.size() > 2 && IsSeparator(full[2])) : IsSeparator(full[0]);
  // Drive-relative paths such as "C:a" are not joined to the working directory. For example
  // "data/run.inp" with "/home/u" becomes "/home/u/data/run.inp".
  if (!absolute && !HasDrive(full) && !workingDirectory.empty()) {
    std::string base(workingDirectory);
    // The joining separator follows the base: a backslash when the base starts with a drive, a
    // slash otherwise, and none when the base already ends with a separator.
    if (!IsSeparator(base.back())) base += HasDrive(base) ? '\\' : '/';
    full = base + full;
  }
  std::size_t rest = 0;
  if (HasDrive(full)) {
    parts.drive = full.substr(0, 2);
    rest = 2;
  }
  std::size_t nameStart = rest;
  // nameStart ends one past the last separator of either kind, so "/home/u/data/run.inp" gives the
  // directory "/home/u/data/" and the name part "run.inp".
  for (std::size_t i = rest; i < full.size(); ++i) {
    if (IsSeparator(full[i])) nameStart = i + 1;
  }
  parts.directory = full.substr(rest, nameStart - rest);
  const std::string nameAndExtension = full.substr(nameStart);
  const std::size_t dot = nameAndExtension.rfind('.');
  // No point, a leading point (".profile") or the name ".." keep the whole text as the name.
  // Otherwise the last point splits, so "a.tar.gz" gives "a.tar" and ".gz", and substr(dot, 5)
  // cuts ".longer" to ".long".
  if (dot == std::string::npos || dot == 0 || nameAndExtension == "..") {
    parts.name = nameAndExtension;
  } else {
    parts.name = nameAndExtension.substr(0, dot);
    parts.extension = nameAndExtension.substr(dot, 5);
  }
  return parts;
}

}  // namespace detail

void WriteTitlePage(RunContext& context, const AnalysisModel& model) {
  ReportWriter& io = context.io;
  const RunOptions& run = model.run;
  const int report = run.reportChannel;
  io.Write(report,
           "5X,73(,'=',),/,/,20X,'      Trema Version ',A12,/,/,20X,'     D Y N A M I C   R E S P O N S E',/,20X,"
           "'    O F   S H A L L O W   &   D E E P',/,20X,'          F O U N D A T I O N S',/,/,5X,73(,'=',),/,/,"
           "/,5X,'This model was prepared by:',/,5X,A,/,/,/",
           {run.programVersion, TrimmedText(run.preparedBy)});

  // All three names are resolved against the same working directory, which is read once.
  const std::string cwd = WorkingDirectory();
  const detail::PathParts input = detail::SplitDisplayPath(run.inputPathForDisplay, cwd);
  const detail::PathParts output = detail::SplitDisplayPath(run.reportFileName, cwd);
  const detail::PathParts plot = detail::SplitDisplayPath(run.plotFileName, cwd);
  io.Write(report, "5X,'Path to file locations      : ',A,A,/,5X,'Name of input data file     : ',A,A",
           {input.drive, input.directory, input.name, input.extension});
  // The output and plot files show only their name and extension, not their location.
  io.Write(report, "5X,'Name of output file         : ',A,A", {output.name, output.extension});
  io.Write(report, "5X,'Name of plot output file    : ',A,A", {plot.name, plot.extension});
  io.WriteEmptyLine(report);

  WriteDateTimeBlock(context, model);
}

void WriteDateTimeBlock(RunContext& context, const AnalysisModel& model) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int report = model.run.reportChannel;
  context.io.Write(report, "5X,73(,'-',),/,26X,'Time and Date of Analysis',/,5X,73(,'-',),/");
  // tm_mon counts 0 to 11; any other value falls back to the first layout, so the index always
  // stays within kDateLayouts.
  const int month = local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0;
  context.io.Write(report, kDateLayouts[static_cast<std::size_t>(month)],
                 {local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec});
}

void WritePageHeader(RunContext& context, const AnalysisModel& model, int kind, int& status) {
  // status is set to 1 before anything is written, whatever kind is passed.
  status = 1;
  const int report = model.run.reportChannel;
  FieldValues title;
  AppendCells(title, model.run.title);
  context.io.Write(report, "/,/,1X,80A1,/", title);
  // A kind other than kDataEchoHeader or kResultsHeader writes only the title line.
  if (kind == kDataEchoHeader) {
    context.io.Write(report, "22X,'DATA ECHO',/,22X,9(,'*',)");
  } else if (kind == kResultsHeader) {
    context.io.Write(report, "33X,'RESULTS',/,33X,7(,'*',)");
  }
}

}  // namespace trema
